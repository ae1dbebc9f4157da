/*
 * Finds the shown dialogs of another process and copies the text of a list-view there into this
 * one. Both finders hand a Search to EnumWindows, whose callback MatchDialog stores the first
 * match and ends the enumeration; with no match the result stays null. RemoteLogLines needs only
 * the list's window handle and reuses one buffer in the owner's process for each item.
 */
#include "tools/RemoteDialog.h"

#include <commctrl.h>

#include "app/resource.h"

namespace {

struct Search {
  DWORD processId;
  HWND mainDialog;  // null while the main dialog itself is looked for
  HWND found;
};

// A null title accepts any caption. Texts are cut to 15 characters, so a longer title would never
// match.
bool IsShownDialog(HWND window, const wchar_t* title) {
  wchar_t name[16] = L"";
  wchar_t text[16] = L"";
  GetClassNameW(window, name, 16);
  GetWindowTextW(window, text, 16);
  // A dialog becomes visible once its initialisation is over.
  return lstrcmpW(name, L"#32770") == 0 && (title == nullptr || lstrcmpW(text, title) == 0) && IsWindowVisible(window);
}

BOOL CALLBACK MatchDialog(HWND window, LPARAM data) {
  auto* search = reinterpret_cast<Search*>(data);
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  if (process != search->processId) return TRUE;
  const bool wanted = search->mainDialog == nullptr ? IsShownDialog(window, L"" VELK_CAPTION)
                                                    : window != search->mainDialog && IsShownDialog(window, nullptr);
  if (!wanted) return TRUE;
  search->found = window;
  return FALSE;
}

constexpr int kLineChars = 2048;

// One item record followed by its text buffer, in memory of the list's process.
struct RemoteItem {
  LVITEMW item;
  wchar_t text[kLineChars];
};

}  // namespace

HWND FindVelkDialog(DWORD processId) {
  Search search = {processId, nullptr, nullptr};
  EnumWindows(MatchDialog, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

HWND FindOtherDialog(DWORD processId, HWND mainDialog) {
  Search search = {processId, mainDialog, nullptr};
  EnumWindows(MatchDialog, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

std::vector<std::wstring> RemoteLogLines(HWND list) {
  std::vector<std::wstring> lines;
  DWORD processId = 0;
  GetWindowThreadProcessId(list, &processId);
  // When the process can't be opened, the result is empty, just as for an empty log.
  HANDLE process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, processId);
  if (process == nullptr) return lines;
  auto* remote = static_cast<RemoteItem*>(
      VirtualAllocEx(process, nullptr, sizeof(RemoteItem), MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
  if (remote != nullptr) {
    const int count = int(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
      LVITEMW item = {};
      item.iSubItem = 0;
      // Only an address is computed here: `remote` is valid in the list's process and must not be
      // dereferenced in this one.
      item.pszText = remote->text;
      item.cchTextMax = kLineChars;
      WriteProcessMemory(process, &remote->item, &item, sizeof item, nullptr);
      const LRESULT length = SendMessageW(list, LVM_GETITEMTEXTW, i, reinterpret_cast<LPARAM>(&remote->item));
      // The length leaves out the terminating null, so an item without text still adds an empty
      // line.
      std::wstring line(size_t(length), L'\0');
      ReadProcessMemory(process, remote->text, &line[0], line.size() * sizeof(wchar_t), nullptr);
      lines.push_back(line);
    }
    VirtualFreeEx(process, remote, 0, MEM_RELEASE);
  }
  CloseHandle(process);
  return lines;
}
