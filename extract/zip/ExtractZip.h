#pragma once

#include <windows.h>

// Extracts a ZIP archive into `destination`, decoding member names from SelectedCodePage (or
// UTF-8 for members flagged so), one log line per file written. Returns 0 with
// *notThisFormat set to 1 when the file cannot be opened as a ZIP archive; 1 once the archive
// was opened, whatever then happened to its members.
int ExtractZip(HWND dialog, HWND list, const wchar_t* archive, const wchar_t* destination, int* notThisFormat);
