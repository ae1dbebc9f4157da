#include "app/MainDialog.h"

#include <commctrl.h>
#include <commdlg.h>
#include <shellapi.h>

#include "app/ArchivePath.h"
#include "app/PickFolder.h"
#include "app/resource.h"
#include "common/Text.h"
#include "run/Log.h"
#include "run/RunControl.h"
#include "run/RunExtract.h"

HICON LargeIcon = nullptr;
HICON SmallIcon = nullptr;
const wchar_t* CommandLineArchive = L"";

namespace {

struct CodePageRow {
  const wchar_t* label;
  unsigned codePage;
};

const CodePageRow CodePageTable[] = {
    {L"일본어", 932},
    {L"중국어(간체)", 936},
    {L"중국어(번체)", 950},
    {L"한글(CP949)", 949},
};

// Pairs of label and pattern; the literal's own terminator closes the list.
const wchar_t kArchiveFilter[] =
    L"지원하는 파일\0*.ZIP;*.RAR;*.LZH\0"
    L"ZIP파일\0*.ZIP\0"
    L"RAR파일\0*.RAR\0"
    L"LZH파일\0*.LZH\0"
    L"모든파일\0*.*\0";

const wchar_t kAboutText[] =
    L"이 프로그램은 외국어(일본어/중국어)로 된 .ZIP/.RAR./.LZH 파일의 압축을 해제하는 프로그램 입니다."
    L"\r\n\r\n홈페이지 : " VELK_HOME_PAGE;

void FillCodePages(HWND combo) {
  for (const CodePageRow& row : CodePageTable) {
    const LRESULT index = SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row.label));
    SendMessageW(combo, CB_SETITEMDATA, index, row.codePage);
  }
  SendMessageW(combo, CB_SETCURSEL, 0, 0);
}

INT_PTR OnInitDialog(HWND dialog) {
  SendMessageW(dialog, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(LargeIcon));
  SendMessageW(dialog, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(SmallIcon));
  CentreWindow(dialog);
  DragAcceptFiles(dialog, TRUE);
  if (*CommandLineArchive != 0) SetArchivePath(dialog, CommandLineArchive);
  InitLogList(GetDlgItem(dialog, IDC_LOG_LIST));
  SetBusy(dialog, 0);
  FillCodePages(GetDlgItem(dialog, IDC_CODE_PAGE));
  return TRUE;
}

void OpenDestination(HWND dialog) {
  wchar_t destination[kPathChars] = L"";
  GetDlgItemTextW(dialog, IDC_DEST_PATH, destination, kPathChars);
  ShellExecuteW(nullptr, L"open", destination, nullptr, nullptr, SW_SHOW);
}

void BrowseArchive(HWND dialog) {
  // Twice the capacity that the dialog is told, as a margin.
  wchar_t file[2 * kPathChars] = L"";
  OPENFILENAMEW open = {};
  open.lStructSize = OPENFILENAME_SIZE_VERSION_400W;
  open.hwndOwner = dialog;
  open.lpstrFilter = kArchiveFilter;
  open.nFilterIndex = 1;
  open.lpstrFile = file;
  open.nMaxFile = kPathChars;
  open.lpstrTitle = L"파일 선택";
  open.Flags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST;
  if (GetOpenFileNameW(&open)) SetArchivePath(dialog, file);
}

void BrowseDestination(HWND dialog) {
  wchar_t destination[kPathChars] = L"";
  GetDlgItemTextW(dialog, IDC_DEST_PATH, destination, kPathChars);
  const wchar_t* chosen = PickFolder(dialog, destination, L"압축풀 경로 선택");
  if (*chosen != 0) SetDlgItemTextW(dialog, IDC_DEST_PATH, chosen);
}

INT_PTR OnCommand(HWND dialog, int command) {
  switch (command) {
    case IDOK:
    case IDCANCEL:
      EndDialog(dialog, command);
      return TRUE;
    case IDC_OPEN_DEST:
      OpenDestination(dialog);
      return FALSE;
    case IDC_STOP:
      StopRequested = 1;
      return FALSE;
    case IDC_ABOUT:
      MessageBoxW(dialog, kAboutText, L"VELK", MB_OK | MB_ICONWARNING);
      return FALSE;
    case IDC_HOME_PAGE:
      ShellExecuteW(dialog, L"open", VELK_HOME_PAGE, L"", L"", SW_SHOW);
      return FALSE;
    case IDC_BROWSE_ARCHIVE:
      BrowseArchive(dialog);
      return FALSE;
    case IDC_BROWSE_DEST:
      BrowseDestination(dialog);
      return FALSE;
    case IDC_EXTRACT:
      RunExtract(dialog);
      return FALSE;
    default:
      return FALSE;
  }
}

// Only the first of the dropped files counts; a longer name is cut to the path buffer.
INT_PTR OnDropFiles(HWND dialog, HDROP drop) {
  wchar_t name[kPathChars] = L"";
  DragQueryFileW(drop, 0, name, kPathChars);
  SetArchivePath(dialog, name);
  DragFinish(drop);
  return FALSE;
}

}  // namespace

void PrepareStartUp(HINSTANCE instance, const wchar_t* archive) {
  INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_LISTVIEW_CLASSES};
  InitCommonControlsEx(&controls);
  LargeIcon = LoadIconW(instance, MAKEINTRESOURCEW(IDI_LARGE));
  SmallIcon = LoadIconW(instance, MAKEINTRESOURCEW(IDI_SMALL));
  CommandLineArchive = archive;
}

void CentreWindow(HWND window) {
  RECT desktop;
  RECT rect;
  GetWindowRect(GetDesktopWindow(), &desktop);
  GetWindowRect(window, &rect);
  const int width = rect.right - rect.left;
  const int height = rect.bottom - rect.top;
  MoveWindow(window, (desktop.right - width) / 2, (desktop.bottom - height) / 2, width, height, TRUE);
}

INT_PTR CALLBACK MainDialog(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      return OnInitDialog(dialog);
    case WM_COMMAND:
      return OnCommand(dialog, LOWORD(wParam));
    case WM_DROPFILES:
      return OnDropFiles(dialog, reinterpret_cast<HDROP>(wParam));
    case WM_NOTIFY:
      return wParam == IDC_LOG_LIST ? AnswerLogList(reinterpret_cast<const NMHDR*>(lParam)) : FALSE;
    default:
      return FALSE;
  }
}
