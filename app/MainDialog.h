#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "app/DialogState.h"

// What the process sets up before the main dialog starts: the common controls, and the start-up
// record with the two icons from `instance`'s resources and `archives` (none, one, or a queue)
// as the command line's. The caller hands the record to the dialog as its creation parameter
// and keeps it until the dialog has ended.
DialogStartUp PrepareStartUp(HINSTANCE instance, std::vector<std::wstring> archives);

// The dialog procedure of the main dialog IDD_MAIN; its creation parameter is a DialogStartUp.
INT_PTR CALLBACK MainDialog(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Moves `window`, keeping its size, to the middle of the whole desktop (not the work area).
void CentreWindow(HWND window);
