#pragma once

#include <windows.h>

// Puts `path` into the archive field and, when a destination can be derived from it
// (DestinationFor), that destination into the destination field.
void SetArchivePath(HWND dialog, const wchar_t* path);
