#pragma once

#include <windows.h>

// The dialog procedure of the main dialog IDD_MAIN.
INT_PTR CALLBACK MainDialog(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
