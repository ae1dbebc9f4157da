#pragma once

#include <windows.h>

// Extracts a RAR archive (RAR 4 or 5, solid or multi-volume from its first volume) into
// `destination` through the UnRAR library, which decodes the member names itself; one log line
// per member and an error line under each member that failed or is not on disk afterwards. The
// dialog is pumped while a member is written, and Stop ends that member at once, leaving
// nothing of it. Returns 0 with *notThisFormat set to 1 when the library cannot open the file
// as a RAR archive; 1 once it was opened.
int ExtractRar(HWND dialog, HWND list, const wchar_t* archive, const wchar_t* destination, int* notThisFormat);
