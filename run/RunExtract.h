#pragma once

#include <string>

#include "run/RunControl.h"

// What the user asked for, read from the dialog's fields when Extract was pressed.
struct ExtractRequest {
  std::wstring archive;      // without the quotes of "Copy as path"
  std::wstring destination;
  unsigned codePage = 0;     // of the selected row
};

// The Extract command: clears the stop request and the progress text, tests the request, and
// offers the archive to the ZIP, RAR, ALZ and LZH extractors in turn, telling the user in a box when
// the inputs are wrong or none of them takes it. Every run that gets past the input tests ends
// with "종료".
void RunExtract(const RunWindows& windows, RunControl& control, const ExtractRequest& request);
