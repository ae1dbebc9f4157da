#pragma once

#include <windows.h>

#include <cstdint>

#include "campaign/Format.h"

namespace campaign {

// The child: runs mutants `first` to `first + count - 1` of `format`, for at most `seconds`,
// under its own watchdog, and tells the parent on the console, one line each:
//   begin INDEX SIZE ARCHIVE   before a mutant's run (the mutant is on disk by then)
//   finding INDEX CLASS SIZE   for each class of finding in its run
//   end INDEX GAP              after it, with the longest time in ms between two questions
//                              about a stop, where the dialog would answer
//   done NEXT BASES CUTS       at the end: the index after the last mutant run
// and "hang ...", "oversize ..." or "crash CODE" before the process ends on a mutant.
int Batch(Format format, uint64_t seed, uint64_t first, uint64_t count, DWORD seconds);

}  // namespace campaign
