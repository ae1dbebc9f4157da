#pragma once

#include <windows.h>

#include <string>

// Shows the folder browser owned by `owner`, titled `title`, with `startFolder` selected, and
// returns the chosen folder's path: empty when the user cancelled or the choice has no
// file-system path.
std::wstring PickFolder(HWND owner, const wchar_t* startFolder, const wchar_t* title);

// The browser's callback: selects the start folder (`data`, a zero-terminated path) when the
// browser opens and shows each newly selected folder's path as the status text. Always returns 0.
int CALLBACK PickFolderCallback(HWND browser, UINT message, LPARAM lParam, LPARAM data);
