#pragma once

#include <windows.h>

// Extracts every member of an LZH archive through UNLHA32.DLL, one member per library
// command, with the names decoded from SelectedCodePage. When the listing ended at damage,
// " 에러 : 파일이 손상됨" follows the last member's line. 1 when the library opened the
// archive (every member then attempted), 0 when it did not ("파일 열기 실패" is logged).
// The library must be loaded. *notThisFormat is never written.
int ExtractLzh(HWND dialog, HWND list, const wchar_t* archive, const wchar_t* destination, int* notThisFormat);

// The LZH arm of the Extract command: for an archive named *.lzh, loads the library (telling
// the user when it is missing) and extracts. 1 when the run is done with the archive; 0 when
// the archive is not LZH-named or the library could not open it, and the command should say
// that it cannot extract it.
int TryLzh(HWND dialog, HWND list, const wchar_t* archive, const wchar_t* destination, int* notThisFormat);
