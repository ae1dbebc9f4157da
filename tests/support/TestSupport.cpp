/*
 * Finds and closes windows that belong to other processes, and reads a path's last-write time. The
 * wait polls EnumWindows, whose callback leaves its match in a struct passed through the LPARAM.
 * The window found can then be handed to CloseOtherProcess.
 */
#include "tests/support/TestSupport.h"

#include <string>

namespace {

struct WindowSearch {
  std::wstring titleStart;
  HWND found;
};

BOOL CALLBACK FindOtherProcessWindow(HWND window, LPARAM search) {
  auto* wanted = reinterpret_cast<WindowSearch*>(search);
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  wchar_t title[1024] = L"";
  GetWindowTextW(window, title, 1024);
  if (process == GetCurrentProcessId() || !IsWindowVisible(window) ||
      std::wstring(title).compare(0, wanted->titleStart.size(), wanted->titleStart) != 0) {
    return TRUE;
  }
  wanted->found = window;
  // FALSE ends the enumeration, so the first match is the one kept.
  return FALSE;
}

}  // namespace

HWND AwaitOtherProcessWindow(const std::wstring& titleStart) {
  WindowSearch search = {titleStart, nullptr};
  for (int attempt = 0; attempt < 600 && search.found == nullptr; ++attempt) {
    EnumWindows(FindOtherProcessWindow, reinterpret_cast<LPARAM>(&search));
    if (search.found == nullptr) Sleep(100);
  }
  return search.found;
}

void CloseOtherProcess(HWND window) {
  DWORD id = 0;
  GetWindowThreadProcessId(window, &id);
  // Opened before WM_CLOSE is posted: once the window is gone its process could no longer be
  // found, and the open handle keeps the id from being reused.
  HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, id);
  PostMessageW(window, WM_CLOSE, 0, 0);
  if (process == nullptr) return;
  if (WaitForSingleObject(process, 30000) != WAIT_OBJECT_0) TerminateProcess(process, 1);
  CloseHandle(process);
}

uint64_t ModifiedTicks(const std::wstring& path) {
  WIN32_FILE_ATTRIBUTE_DATA data = {};
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return 0;
  return (uint64_t(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
}
