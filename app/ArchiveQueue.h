#pragma once

#include <string>
#include <vector>

#include "run/RunExtract.h"

// Archives set together, by a drop of several files or a command line that names several: the
// first goes into the archive field, the others follow it, and one Extract runs them all, one
// after another.

// An archive that follows the one in the archive field.
struct QueuedArchive {
  std::wstring path;
  unsigned codePage = 0;  // what its names point to; 0 when they say nothing
};

// The archives of `paths` after the first, in order, each with the code page its names point to.
std::vector<QueuedArchive> QueueAfterFirst(const std::vector<std::wstring>& paths);

// The balloon's line that says how many archives follow, for `following` of them.
std::wstring QueueNote(size_t following);

// One Extract's requests: `first`, as the fields give it, then one for each archive of
// `following`, into the folder derived from its own path (or, when none can be derived, the
// destination of `first`), with the code page its names point to; with that of `first` when
// the user `picked` a row after the queue was made, or when its names say nothing.
std::vector<ExtractRequest> QueuedRequests(const ExtractRequest& first, const std::vector<QueuedArchive>& following,
                                           bool picked);
