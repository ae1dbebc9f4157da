#pragma once

#include <windows.h>

#include <string>
#include <vector>

// VELK's windows in another process, found and read from outside through window messages.

// The main dialog of process `processId` once it is shown, else null.
HWND FindVelkDialog(DWORD processId);

// A shown dialog of process `processId` other than its main dialog (a message box, for
// instance), else null.
HWND FindOtherDialog(DWORD processId, HWND mainDialog);

// The lines of a progress log that belongs to another process. The list-view copies an item's
// text to the buffer that its LVITEMW names, so the record and the buffer are placed in memory
// of the list's own process and read back from there.
std::vector<std::wstring> RemoteLogLines(HWND list);
