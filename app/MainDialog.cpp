#include "app/MainDialog.h"

#include <commctrl.h>
#include <commdlg.h>
#include <shellapi.h>

#include <utility>

#include "app/About.h"
#include "app/ArchivePath.h"
#include "app/ArchiveQueue.h"
#include "app/ChosenArchive.h"
#include "app/CodePage.h"
#include "app/DialogState.h"
#include "app/PasswordBox.h"
#include "app/PathChars.h"
#include "app/PickFolder.h"
#include "app/Preview.h"
#include "app/resource.h"
#include "run/Log.h"
#include "run/RunControl.h"
#include "run/RunExtract.h"

namespace {

// Pairs of label and pattern; the literal's own terminator closes the list.
const wchar_t kArchiveFilter[] =
    L"지원하는 파일\0*.ZIP;*.RAR;*.LZH;*.LHA;*.ALZ\0"
    L"ZIP파일\0*.ZIP\0"
    L"RAR파일\0*.RAR\0"
    L"LZH파일\0*.LZH;*.LHA\0"
    L"ALZ파일\0*.ALZ\0"
    L"모든파일\0*.*\0";

// Puts the first archive in the fields and lets its names choose and preview the code page;
// the others follow it.
void ChooseArchives(HWND dialog, const std::vector<std::wstring>& paths) {
  SetArchivePath(dialog, paths.front().c_str());
  OnArchivesChosen(dialog, paths);
}

// The fields as they stand when Extract is pressed; the run keeps them for its whole length.
ExtractRequest ReadRequest(HWND dialog) {
  ExtractRequest request;
  request.archive = ArchiveFieldPath(dialog);
  request.destination = FieldText(dialog, IDC_DEST_PATH);
  request.codePage = SelectedCodePage(dialog);
  return request;
}

// The archives that follow the chosen one go with it while the field holds it.
std::vector<ExtractRequest> ReadRequests(HWND dialog) {
  const ExtractRequest first = ReadRequest(dialog);
  const ChosenArchive& chosen = StateOf(dialog).chosen;
  if (first.archive != chosen.path) return {first};
  return QueuedRequests(first, chosen.following, chosen.picked);
}

void Extract(HWND dialog) {
  HidePreview(dialog);
  DialogState& state = StateOf(dialog);
  RunExtract(state.windows, state.run, ReadRequests(dialog));
  if (state.closeAfterRun != 0) EndDialog(dialog, state.closeAfterRun);
}

// Closing during a run stops the run first, so nothing goes on writing unseen; the dialog ends
// once the run has returned. No button is IDOK: it is Enter on a control that is not a button,
// which never ends a run.
INT_PTR Close(HWND dialog, int command) {
  DialogState& state = StateOf(dialog);
  if (!state.run.busy) {
    EndDialog(dialog, command);
  } else if (command != IDOK) {
    state.run.stopRequested = true;
    state.closeAfterRun = command;
  }
  return TRUE;
}

RunWindows WindowsOf(HWND dialog) {
  RunWindows windows;
  windows.dialog = dialog;
  windows.log = GetDlgItem(dialog, IDC_LOG_LIST);
  windows.progressText = GetDlgItem(dialog, IDC_PROGRESS_TEXT);
  windows.progressBar = GetDlgItem(dialog, IDC_PROGRESS_BAR);
  windows.stop = GetDlgItem(dialog, IDC_STOP);
  windows.extract = GetDlgItem(dialog, IDC_EXTRACT);
  for (int id : {IDC_ARCHIVE_PATH, IDC_DEST_PATH, IDC_BROWSE_ARCHIVE, IDC_BROWSE_DEST, IDCANCEL, IDC_EXTRACT}) {
    windows.idleOnly.push_back(GetDlgItem(dialog, id));
  }
  windows.askPassword = [dialog](bool again, const std::function<bool()>& stopWanted, Secret& password) {
    return AskPassword(dialog, again, stopWanted, password);
  };
  return windows;
}

INT_PTR OnInitDialog(HWND dialog, const DialogStartUp* startUp) {
  auto* state = new DialogState;
  state->startUp = startUp;
  state->windows = WindowsOf(dialog);
  SetWindowLongPtrW(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(state));
  SendMessageW(dialog, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(startUp->largeIcon));
  SendMessageW(dialog, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(startUp->smallIcon));
  CentreWindow(dialog);
  DragAcceptFiles(dialog, TRUE);
  InitPreview(dialog);
  const std::vector<std::wstring>& archives = startUp->archives;
  if (!archives.empty()) SetArchivePath(dialog, archives.front().c_str());
  InitLogList(state->windows.log);
  SetBusy(state->windows, state->run, false);
  FillCodePages(GetDlgItem(dialog, IDC_CODE_PAGE));
  // After the rows are there, so the dialog shows the guessed row from its first paint.
  if (!archives.empty()) OnArchivesChosen(dialog, archives);
  return TRUE;
}

// Called at WM_NCDESTROY, when the child windows are already gone. Setting the pointer to 0 makes
// MainDialog ignore any message that still follows.
void OnDestroy(HWND dialog) {
  delete &StateOf(dialog);
  SetWindowLongPtrW(dialog, DWLP_USER, 0);
}

void OpenDestination(HWND dialog) {
  ShellExecuteW(nullptr, L"open", FieldText(dialog, IDC_DEST_PATH).c_str(), nullptr, nullptr, SW_SHOW);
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
  if (GetOpenFileNameW(&open)) ChooseArchives(dialog, {file});
}

void BrowseDestination(HWND dialog) {
  const std::wstring chosen = PickFolder(dialog, FieldText(dialog, IDC_DEST_PATH).c_str(), L"압축풀 경로 선택");
  // The derived record is not updated, so a folder that differs from it counts as the user's
  // choice and survives edits of the archive path. ChooseArchive can still replace it.
  if (!chosen.empty()) SetDlgItemTextW(dialog, IDC_DEST_PATH, chosen.c_str());
}

INT_PTR OnCommand(HWND dialog, int command, int notification) {
  switch (command) {
    case IDOK:
    case IDCANCEL:
      return Close(dialog, command);
    case IDC_ARCHIVE_PATH:
      if (notification == EN_CHANGE) OnArchiveEdited(dialog);
      if (notification == EN_KILLFOCUS) OnArchiveFieldLeft(dialog);
      return FALSE;
    case IDC_CODE_PAGE:
      if (notification == CBN_SELCHANGE) OnCodePagePicked(dialog);
      if (notification == CBN_DROPDOWN) HidePreview(dialog);
      return FALSE;
    case IDC_OPEN_DEST:
      OpenDestination(dialog);
      return FALSE;
    case IDC_STOP:
      StateOf(dialog).run.stopRequested = true;
      return FALSE;
    case IDC_ABOUT:
      ShowAbout(dialog, StateOf(dialog).startUp->homePage.c_str());
      return FALSE;
    case IDC_HOME_PAGE:
      OpenHomePage(dialog, StateOf(dialog).startUp->homePage.c_str());
      return FALSE;
    case IDC_BROWSE_ARCHIVE:
      BrowseArchive(dialog);
      return FALSE;
    case IDC_BROWSE_DEST:
      BrowseDestination(dialog);
      return FALSE;
    case IDC_EXTRACT:
      Extract(dialog);
      return FALSE;
    default:
      return FALSE;
  }
}

// The dropped files in their order, a longer name cut to the path buffer.
INT_PTR OnDropFiles(HWND dialog, HDROP drop) {
  std::vector<std::wstring> names;
  const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
  for (UINT i = 0; i < count; ++i) {
    wchar_t name[kPathChars] = L"";
    DragQueryFileW(drop, i, name, kPathChars);
    names.push_back(name);
  }
  DragFinish(drop);
  if (!names.empty()) ChooseArchives(dialog, names);
  return FALSE;
}

}  // namespace

DialogStartUp PrepareStartUp(HINSTANCE instance, std::vector<std::wstring> archives) {
  INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_LISTVIEW_CLASSES | ICC_BAR_CLASSES | ICC_PROGRESS_CLASS};
  InitCommonControlsEx(&controls);
  DialogStartUp startUp;
  startUp.largeIcon = LoadIconW(instance, MAKEINTRESOURCEW(IDI_LARGE));
  startUp.smallIcon = LoadIconW(instance, MAKEINTRESOURCEW(IDI_SMALL));
  startUp.archives = std::move(archives);
  startUp.homePage = VELK_HOME_PAGE;
  return startUp;
}

void CentreWindow(HWND window) {
  RECT desktop;
  RECT rect;
  GetWindowRect(GetDesktopWindow(), &desktop);
  GetWindowRect(window, &rect);
  const int width = rect.right - rect.left;
  const int height = rect.bottom - rect.top;
  // On a 1920 by 1080 desktop a 600 by 400 window goes to (660, 340). One wider than the desktop
  // gets a negative x, and both its sides stick out equally.
  MoveWindow(window, (desktop.right - width) / 2, (desktop.bottom - height) / 2, width, height, TRUE);
}

INT_PTR CALLBACK MainDialog(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  // Handled ahead of the state test below, because this message is what creates the state.
  if (message == WM_INITDIALOG) return OnInitDialog(dialog, reinterpret_cast<const DialogStartUp*>(lParam));
  // The few messages before WM_INITDIALOG find no state yet and need none.
  if (GetWindowLongPtrW(dialog, DWLP_USER) == 0) return FALSE;
  switch (message) {
    case WM_COMMAND:
      return OnCommand(dialog, LOWORD(wParam), HIWORD(wParam));
    case WM_CLOSE:
      // Otherwise the system's handling closes through IDCANCEL, which a run disables.
      return StateOf(dialog).run.busy ? Close(dialog, IDCANCEL) : FALSE;
    case WM_NCDESTROY:
      OnDestroy(dialog);
      return FALSE;
    case WM_DROPFILES:
      return OnDropFiles(dialog, reinterpret_cast<HDROP>(wParam));
    case WM_TIMER:
      if (wParam == kPreviewTimer) OnPreviewTimer(dialog);
      return FALSE;
    case WM_NOTIFY:
      return wParam == IDC_LOG_LIST ? AnswerLogList(reinterpret_cast<const NMHDR*>(lParam)) : FALSE;
    default:
      return FALSE;
  }
}
