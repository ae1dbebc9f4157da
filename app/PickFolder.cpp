/*
 * Runs the shell's folder browser and turns the chosen item into a path; while SHBrowseForFolderW
 * runs, it calls PickFolderCallback, handing it the start folder's text.
 */
#include "app/PickFolder.h"

#include <shlobj.h>

#include "app/PathChars.h"

int CALLBACK PickFolderCallback(HWND browser, UINT message, LPARAM lParam, LPARAM data) {
  wchar_t path[kPathChars] = L"";
  switch (message) {
    case BFFM_INITIALIZED:
      // TRUE marks `data` as a path string; FALSE would mean an item ID list.
      SendMessageW(browser, BFFM_SETSELECTIONW, TRUE, data);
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

std::wstring PickFolder(HWND owner, const wchar_t* startFolder, const wchar_t* title) {
  const std::wstring start(startFolder);
  BROWSEINFOW browse = {};
  browse.hwndOwner = owner;
  browse.lpszTitle = title;
  browse.ulFlags = BIF_RETURNONLYFSDIRS | BIF_STATUSTEXT | BIF_NEWDIALOGSTYLE;
  browse.lpfn = PickFolderCallback;
  // Only the pointer is passed, so `start` must outlive the SHBrowseForFolderW call.
  browse.lParam = reinterpret_cast<LPARAM>(start.c_str());
  PIDLIST_ABSOLUTE item = SHBrowseForFolderW(&browse);
  if (item == nullptr) return L"";
  wchar_t picked[kPathChars] = L"";
  if (!SHGetPathFromIDListW(item, picked)) picked[0] = 0;
  // The item list is the caller's to free, once its path is read.
  CoTaskMemFree(item);
  return picked;
}
