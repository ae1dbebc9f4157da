#pragma once

#include <windows.h>

// The Extract command of the main dialog: reads the archive path, the destination and the
// code page from the dialog, tests the archive path, and offers the archive to the ZIP, RAR
// and LZH extractors in turn. Every run that gets past the input tests ends with "종료".
void RunExtract(HWND dialog);
