#pragma once

#include <string>
#include <vector>

#include "run/RunControl.h"

// What the user asked for, read from the dialog's fields when Extract was pressed: for one
// archive, or for each archive of a queue.
struct ExtractRequest {
  std::wstring archive;      // without the quotes of "Copy as path"
  std::wstring destination;
  unsigned codePage = 0;     // of the selected row, or the one guessed for a queued archive
};

// The Extract command over `requests`, one archive after another: clears the stop request, the
// progress text and bar, then tests each request and offers its archive to the ZIP, RAR, ALZ and
// LZH extractors in turn, telling the user in a box when the inputs are wrong or none of them
// takes it. A single archive's run that gets past the input tests ends with "종료". With several,
// a line naming each archive comes before its members, a stop ends the queue, and the queue ends
// with one "종료".
void RunExtract(const RunWindows& windows, RunControl& control, const std::vector<ExtractRequest>& requests);
