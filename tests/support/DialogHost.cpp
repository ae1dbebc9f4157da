/*
 * Runs the real main dialog on the test's thread and records what it does. Two callbacks feed
 * `events_` in the order things happen: the CBT hook, which reaches the host through the
 * thread-local `current`, and the log observer, which gets it as its context. Commands are sent,
 * so a call such as Extract returns once the dialog has handled it, and a box opened meanwhile has
 * to be answered from the hook. Posted commands wait for a message loop. Afterwards the Take
 * methods remove what they return from the record.
 */
#include "tests/support/DialogHost.h"

#include <commctrl.h>
#include <shlobj.h>

#include <cstring>

#include "app/MainDialog.h"
#include "app/resource.h"
#include "run/Log.h"
#include "tests/support/Texts.h"
#include "tests/support/TestSupport.h"

namespace {

// A hook procedure gets no context pointer, so this is how it finds the host. It holds just one,
// so a thread can have only one DialogHost at a time.
thread_local DialogHost* current = nullptr;

constexpr int kMessageBoxTextId = 0xFFFF;

bool IsDialogClass(HWND window) {
  wchar_t name[16] = L"";
  GetClassNameW(window, name, 16);
  return lstrcmpW(name, L"#32770") == 0;
}

BOOL CALLBACK FindIcon(HWND child, LPARAM found) {
  wchar_t name[16] = L"";
  GetClassNameW(child, name, 16);
  const LONG style = GetWindowLongW(child, GWL_STYLE);
  // The box itself is not visible yet when it is caught, so look at the icon's own style.
  if (lstrcmpiW(name, L"Static") == 0 && (style & SS_TYPEMASK) == SS_ICON && (style & WS_VISIBLE) != 0 &&
      SendMessageW(child, STM_GETICON, 0, 0) != 0) {
    *reinterpret_cast<bool*>(found) = true;
    return FALSE;
  }
  return TRUE;
}

}  // namespace

HDROP MakeDrop(const std::vector<std::wstring>& names) {
  std::wstring list;
  for (const std::wstring& name : names) list += name + L'\0';
  // The names "a" and "bc" make a, 0, b, c, 0, 0: six characters behind the DROPFILES block.
  list += L'\0';
  const size_t bytes = sizeof(DROPFILES) + list.size() * sizeof(wchar_t);
  HGLOBAL memory = GlobalAlloc(GHND, bytes);
  auto* drop = static_cast<DROPFILES*>(GlobalLock(memory));
  drop->pFiles = sizeof(DROPFILES);
  drop->fWide = TRUE;
  memcpy(drop + 1, list.data(), list.size() * sizeof(wchar_t));
  GlobalUnlock(memory);
  return static_cast<HDROP>(memory);
}

std::wstring AboutText(const std::wstring& homePage) {
  HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(VS_VERSION_INFO), RT_VERSION);
  // VerQueryValueW needs a writable copy.
  std::vector<char> info(SizeofResource(nullptr, found));
  memcpy(info.data(), LockResource(LoadResource(nullptr, found)), info.size());
  void* value = nullptr;
  UINT length = 0;
  // The block name stands for Korean (0412) and Unicode (04b0) and must match the version
  // resource, or `value` stays null.
  VerQueryValueW(info.data(), L"\\StringFileInfo\\041204b0\\ProductVersion", &value, &length);
  const std::wstring version = value != nullptr ? static_cast<const wchar_t*>(value) : L"(none)";
  return kAboutStart + version + (homePage.empty() ? kAboutGuide : kAboutHomePage + homePage);
}

UINT MessageBoxIcon(HWND box) {
  bool found = false;
  EnumChildWindows(box, FindIcon, reinterpret_cast<LPARAM>(&found));
  return found ? MB_ICONWARNING : 0;
}

std::wstring MessageBoxText(HWND box) {
  wchar_t text[4096] = L"";
  GetDlgItemTextW(box, kMessageBoxTextId, text, 4096);
  return text;
}

DialogHost::DialogHost(const wchar_t* commandLineArchive)
    : DialogHost(*commandLineArchive != 0 ? std::vector<std::wstring>{commandLineArchive} : std::vector<std::wstring>{}) {}

DialogHost::DialogHost(std::vector<std::wstring> commandLineArchives)
    : startUp_(PrepareStartUp(GetModuleHandleW(nullptr), std::move(commandLineArchives))) {
  // Set before the dialog is created, as the hook catches nothing while this is null. A box opened
  // during creation is caught with `dialog_` still null, and so recorded as not busy.
  current = this;
  hook_ = SetWindowsHookExW(WH_CBT, HookProc, nullptr, GetCurrentThreadId());
  dialog_ = CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_MAIN), nullptr, MainDialog,
                               reinterpret_cast<LPARAM>(&startUp_));
  SetLogLineObserver(item(IDC_LOG_LIST), LineLogged, this);
}

DialogHost::~DialogHost() {
  // The hook is still in place here, so a box opened while the window is destroyed gets its
  // answer. The queue is emptied afterwards so that leftover messages do not reach the next test
  // on this thread.
  DestroyWindow(dialog_);
  UnhookWindowsHookEx(hook_);
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
  current = nullptr;
}

std::wstring DialogHost::Text(int id) const {
  wchar_t text[4096] = L"";
  GetDlgItemTextW(dialog_, id, text, 4096);
  return text;
}

void DialogHost::SetBusy(bool busy) const { ::SetBusy(state().windows, state().run, busy); }

void DialogHost::SetText(int id, const std::wstring& text) { SetDlgItemTextW(dialog_, id, text.c_str()); }

void DialogHost::SelectCodePage(int row) { SendMessageW(item(IDC_CODE_PAGE), CB_SETCURSEL, row, 0); }

void DialogHost::PickCodePage(int row) {
  SelectCodePage(row);
  // CB_SETCURSEL sends no CBN_SELCHANGE, so the dialog is told by hand.
  SendMessageW(dialog_, WM_COMMAND, MAKEWPARAM(IDC_CODE_PAGE, CBN_SELCHANGE), reinterpret_cast<LPARAM>(item(IDC_CODE_PAGE)));
}

int DialogHost::SelectedRow() const { return int(SendMessageW(item(IDC_CODE_PAGE), CB_GETCURSEL, 0, 0)); }

void DialogHost::Drop(const std::vector<std::wstring>& paths) {
  SendMessageW(dialog_, WM_DROPFILES, reinterpret_cast<WPARAM>(MakeDrop(paths)), 0);
}

void DialogHost::Command(int id) {
  SendMessageW(dialog_, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(item(id)));
}

void DialogHost::PostCommand(int id) {
  PostMessageW(dialog_, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(item(id)));
}

void DialogHost::Extract(const std::wstring& archive, const std::wstring& destination, int codePageRow) {
  SetText(IDC_ARCHIVE_PATH, archive);
  SetText(IDC_DEST_PATH, destination);
  SelectCodePage(codePageRow);
  Extract();
}

void DialogHost::ExtractAndStop(const std::wstring& archive, const std::wstring& destination) {
  SetText(IDC_ARCHIVE_PATH, archive);
  SetText(IDC_DEST_PATH, destination);
  // Posted first, because Extract returns only after the command has been handled.
  PostCommand(IDC_STOP);
  Extract();
}

void DialogHost::ExtractAndStopAtFirstLine(const std::wstring& archive, const std::wstring& destination) {
  SetText(IDC_ARCHIVE_PATH, archive);
  SetText(IDC_DEST_PATH, destination);
  StopAtNextMemberLine();
  Extract();
}

void DialogHost::StopAtNextMemberLine() {
  OnNextMemberLine([this] { PostCommand(IDC_STOP); });
}

std::vector<std::wstring> DialogHost::Lines() const {
  std::vector<std::wstring> lines;
  HWND list = item(IDC_LOG_LIST);
  for (int i = 0, count = LogLineCount(list); i < count; ++i) lines.push_back(LogLineAt(list, i));
  return lines;
}

std::wstring DialogHost::BalloonText() const {
  wchar_t text[1024] = L"";
  TTTOOLINFOW tool = {};
  tool.cbSize = sizeof tool;
  // The tooltip control finds a tool by this window and the id together; if no tool matches,
  // `text` stays empty.
  tool.hwnd = dialog_;
  tool.uId = reinterpret_cast<UINT_PTR>(item(IDC_CODE_PAGE));
  tool.lpszText = text;
  SendMessageW(state().preview.window, TTM_GETTEXTW, 1024, reinterpret_cast<LPARAM>(&tool));
  return text;
}

std::vector<DialogEvent> DialogHost::TakeEvents() {
  std::vector<DialogEvent> taken;
  taken.swap(events_);
  return taken;
}

// Lines stay recorded in their order for a later TakeEvents, which no longer sees the boxes taken
// here.
std::vector<std::wstring> DialogHost::TakeBoxes() {
  std::vector<std::wstring> boxes;
  std::vector<DialogEvent> rest;
  for (DialogEvent& event : events_) {
    if (event.kind == DialogEvent::kBox) {
      boxes.push_back(event.text);
    } else {
      rest.push_back(std::move(event));
    }
  }
  events_.swap(rest);
  return boxes;
}

void DialogHost::Caught(HWND window) {
  // A box may be activated again before our answer reaches it.
  if (window == lastCaught_) return;
  lastCaught_ = window;
  wchar_t caption[256] = L"";
  GetWindowTextW(window, caption, 256);
  const bool isMessageBox = GetDlgItem(window, kMessageBoxTextId) != nullptr;
  events_.push_back({DialogEvent::kBox, isMessageBox ? MessageBoxText(window) : std::wstring(),
                     IsWindowEnabled(item(IDC_STOP)) != FALSE, caption, MessageBoxIcon(window)});
  if (onDialog_) {
    onDialog_(window);
  } else {
    // Posted, not sent: the box is only just being activated, and takes this in its own message
    // loop afterwards.
    PostMessageW(window, WM_COMMAND, isMessageBox ? IDOK : IDCANCEL, 0);
  }
}

// The main dialog has the same window class as the boxes, so it is told apart by its dialog
// procedure; otherwise its own activation would be recorded and answered with Cancel. The class is
// checked first, since DWLP_DLGPROC has a meaning only for dialogs.
LRESULT CALLBACK DialogHost::HookProc(int code, WPARAM wParam, LPARAM lParam) {
  HWND window = reinterpret_cast<HWND>(wParam);
  // Wine reports here the activation of other processes' windows too; those belong to other
  // tests running at the same time and are left alone.
  if (code == HCBT_ACTIVATE && current != nullptr && GetWindowThreadProcessId(window, nullptr) == GetCurrentThreadId() &&
      IsDialogClass(window) && reinterpret_cast<DLGPROC>(GetWindowLongPtrW(window, DWLP_DLGPROC)) != MainDialog) {
    current->Caught(window);
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

void DialogHost::LineLogged(void* context, const wchar_t* line) {
  auto* host = static_cast<DialogHost*>(context);
  const bool busy = host->IsEnabled(IDC_STOP);
  host->events_.push_back({DialogEvent::kLine, line, busy, L"", 0});
  if (busy && host->onMemberLine_) {
    // Cleared before it runs, so the handler is called once and may install another for a later
    // line. Lines logged while idle do not use it up.
    const std::function<void()> handler = std::move(host->onMemberLine_);
    host->onMemberLine_ = nullptr;
    handler();
  }
}

Extraction ExtractInto(const std::wstring& folder, const std::wstring& archive, int codePageRow) {
  DialogHost host;
  host.Extract(archive, folder + L"\\out\\", codePageRow);
  Extraction run;
  run.events = host.TakeEvents();
  run.lines = host.Lines();
  // The boxes are copied rather than fetched with TakeBoxes, so that `events` keeps lines and
  // boxes together in order.
  for (const DialogEvent& event : run.events) {
    if (event.kind == DialogEvent::kBox) run.boxes.push_back(event.text);
  }
  run.tree = ListTree(folder + L"\\out");
  run.progress = host.Text(IDC_PROGRESS_TEXT);
  return run;
}

// Works on its own copy, so a list that the caller passes by name stays as it was.
std::vector<std::wstring> Ended(std::vector<std::wstring> lines) {
  lines.push_back(kFinished);
  return lines;
}
