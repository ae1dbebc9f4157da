#pragma once

#include <windows.h>

// Set by the entry point before the dialog starts and read by its initialisation. The icons
// stay loaded for the life of the process; the archive text, empty for none, is owned by the
// entry point and lives until the dialog has ended.
extern HICON LargeIcon;
extern HICON SmallIcon;
extern const wchar_t* CommandLineArchive;

// What the process sets up before the main dialog starts: the common controls, the two icons
// from `instance`'s resources, and `archive` (empty for none) as CommandLineArchive, which the
// caller keeps alive until the dialog has ended.
void PrepareStartUp(HINSTANCE instance, const wchar_t* archive);

// The dialog procedure of the main dialog IDD_MAIN.
INT_PTR CALLBACK MainDialog(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Moves `window`, keeping its size, to the middle of the whole desktop (not the work area).
void CentreWindow(HWND window);
