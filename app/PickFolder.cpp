#include "app/PickFolder.h"

#include <shlobj.h>

#include "common/Text.h"

namespace {

// The callback gets no data of its own, so the start folder waits here for it.
wchar_t startFolderBuffer[kPathChars];
wchar_t pickedFolder[kPathChars];

}  // namespace

int CALLBACK PickFolderCallback(HWND browser, UINT message, LPARAM lParam, LPARAM) {
  wchar_t path[kPathChars] = L"";
  switch (message) {
    case BFFM_INITIALIZED:
      lstrcpynW(path, startFolderBuffer, kPathChars);
      SendMessageW(browser, BFFM_SETSELECTIONW, TRUE, reinterpret_cast<LPARAM>(path));
      break;
    case BFFM_SELCHANGED:
      if (SHGetPathFromIDListW(reinterpret_cast<PCIDLIST_ABSOLUTE>(lParam), path)) {
        SendMessageW(browser, BFFM_SETSTATUSTEXTW, 0, reinterpret_cast<LPARAM>(path));
      }
      break;
    default:
      break;
  }
  return 0;
}

const wchar_t* PickFolder(HWND owner, const wchar_t* startFolder, const wchar_t* title) {
  lstrcpynW(startFolderBuffer, startFolder, kPathChars);
  pickedFolder[0] = 0;
  BROWSEINFOW browse = {};
  browse.hwndOwner = owner;
  browse.lpszTitle = title;
  browse.ulFlags = BIF_RETURNONLYFSDIRS | BIF_STATUSTEXT | BIF_NEWDIALOGSTYLE;
  browse.lpfn = PickFolderCallback;
  PIDLIST_ABSOLUTE item = SHBrowseForFolderW(&browse);
  if (item != nullptr) {
    if (!SHGetPathFromIDListW(item, pickedFolder)) pickedFolder[0] = 0;
    CoTaskMemFree(item);
  }
  return pickedFolder;
}
