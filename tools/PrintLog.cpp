// Drives a VELK that runs on this desktop from outside, through window messages, for scripts/run.
// VELK is known by its process id, so no other window can be taken for it.
//   velk_print_log start [ARGUMENTS]   starts velk.exe (beside this program) with ARGUMENTS as its
//                                      command line, waits for its dialog and prints "pid N"
//   velk_print_log wait PID [extract]  presses Extract when asked, then waits for the end of the run
//                                      (the log's last line "종료") or for a message box; prints
//                                      "area X Y W H" (the screen rectangle of the dialog and the
//                                      box), one "box LINE" per line of the box's text and one
//                                      "log LINE" per log line, once all of it is painted
//   velk_print_log close PID           answers every message box with OK, ends the dialog with
//                                      종료 and waits for the process, which is ended if it stays
// Exit status: 0 done (for wait: the run ended, or no run was asked for), 2 (wait) a message box
// is shown, 1 failure (no such VELK, no dialog, or a run or a close that did not end in time).
// UTF-8 output.
#include <windows.h>
#include <shellapi.h>

#include <cwchar>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/resource.h"
#include "common/Scoped.h"
#include "tests/support/TestFiles.h"
#include "tools/RemoteDialog.h"

namespace {

constexpr DWORD kDialogWaitMs = 60000;
constexpr DWORD kRunWaitMs = 180000;
constexpr DWORD kCloseWaitMs = 10000;
constexpr DWORD kPollMs = 100;

void Print(const std::string& text) {
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text.data(), DWORD(text.size()), &written, nullptr);
}

void PrintLines(const char* prefix, const std::wstring& text) {
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find_first_of(L"\r\n", start);
    if (end == std::wstring::npos) end = text.size();
    if (end > start) Print(std::string(prefix) + " " + Utf8(text.substr(start, end - start)) + "\n");
    start = end + 1;
  }
}

bool Running(HANDLE process) { return WaitForSingleObject(process, 0) == WAIT_TIMEOUT; }

// The main dialog of the process once it is shown; null if the process ends first or it does
// not come within `ms`.
HWND WaitForDialog(HANDLE process, DWORD processId, DWORD ms) {
  for (DWORD waited = 0; waited < ms && Running(process); waited += kPollMs) {
    if (HWND dialog = FindVelkDialog(processId)) return dialog;
    Sleep(kPollMs);
  }
  return nullptr;
}

// WM_GETTEXT itself: GetWindowTextW gives another process's control's text as it was created.
std::wstring Text(HWND window) {
  wchar_t text[1024] = L"";
  DWORD_PTR result = 0;
  SendMessageTimeoutW(window, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(text), SMTO_NORMAL, 5000, &result);
  return text;
}

bool HasUpdate(HWND window) {
  if (GetUpdateRect(window, nullptr, FALSE)) return true;
  for (HWND child = GetWindow(window, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
    if (HasUpdate(child)) return true;
  }
  return false;
}

// Returns once the window and its controls are drawn on the screen. A window is painted when
// its thread finds its queue empty, and Wine copies what was painted to the X window when the
// thread waits for messages again, so: no update region left, then a message round trip, then
// a moment for the X server.
void WaitUntilPainted(HWND window) {
  for (DWORD waited = 0; waited < 5000 && HasUpdate(window); waited += kPollMs) Sleep(kPollMs);
  DWORD_PTR result = 0;
  SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &result);
  Sleep(300);
}

void PrintArea(HWND dialog, HWND box) {
  RECT area = {};
  GetWindowRect(dialog, &area);
  if (box != nullptr) {
    RECT boxArea = {};
    GetWindowRect(box, &boxArea);
    UnionRect(&area, &area, &boxArea);
  }
  Print("area " + std::to_string(area.left) + " " + std::to_string(area.top) + " " +
        std::to_string(area.right - area.left) + " " + std::to_string(area.bottom - area.top) + "\n");
}

ScopedHandle OpenVelk(const wchar_t* processId) {
  return ScopedHandle(OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE | PROCESS_QUERY_INFORMATION, FALSE,
                                  DWORD(wcstoul(processId, nullptr, 10))));
}

// The text after the first `skip` items of this program's command line, as it was given.
const wchar_t* ArgumentsAfter(int skip) {
  const wchar_t* rest = GetCommandLineW();
  for (int i = 0; i < skip; ++i) rest = CommandLineArguments(rest);
  return rest;
}

int Start() {
  wchar_t path[MAX_PATH] = L"";
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring commandLine = path;
  commandLine = L"\"" + commandLine.substr(0, commandLine.find_last_of(L'\\') + 1) + L"velk.exe\"";
  const std::wstring arguments = ArgumentsAfter(2);
  if (!arguments.empty()) commandLine += L" " + arguments;
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info = {};
  if (!CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) {
    return 1;
  }
  ScopedHandle process(info.hProcess);
  ScopedHandle thread(info.hThread);
  if (WaitForDialog(process.get(), info.dwProcessId, kDialogWaitMs) == nullptr) {
    TerminateProcess(process.get(), 1);
    return 1;
  }
  Print("pid " + std::to_string(info.dwProcessId) + "\n");
  return 0;
}

int Wait(const wchar_t* processId, bool extract) {
  ScopedHandle process = OpenVelk(processId);
  if (!process) return 1;
  const DWORD id = GetProcessId(process.get());
  HWND dialog = WaitForDialog(process.get(), id, kDialogWaitMs);
  if (dialog == nullptr) return 1;
  HWND log = GetDlgItem(dialog, IDC_LOG_LIST);
  if (extract) PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDC_EXTRACT, BN_CLICKED), LPARAM(GetDlgItem(dialog, IDC_EXTRACT)));
  HWND box = nullptr;
  bool ended = !extract;
  for (DWORD waited = 0; !ended && waited < kRunWaitMs && Running(process.get()); waited += kPollMs) {
    box = FindOtherDialog(id, dialog);
    if (box != nullptr) break;
    const std::vector<std::wstring> lines = RemoteLogLines(log);
    ended = !lines.empty() && lines.back() == L"종료";
    if (!ended) Sleep(kPollMs);
  }
  if (box == nullptr && !ended) return 1;
  WaitUntilPainted(dialog);
  if (box != nullptr) WaitUntilPainted(box);
  PrintArea(dialog, box);
  // A message box's text, or the password box's question.
  if (box != nullptr) {
    HWND password = GetDlgItem(box, IDC_PASSWORD_PROMPT);
    PrintLines("box", Text(password != nullptr ? password : GetDlgItem(box, 0xFFFF)));
  }
  for (const std::wstring& line : RemoteLogLines(log)) PrintLines("log", line);
  return box != nullptr ? 2 : 0;
}

int Close(const wchar_t* processId) {
  ScopedHandle process = OpenVelk(processId);
  if (!process) return 1;
  const DWORD id = GetProcessId(process.get());
  HWND dialog = FindVelkDialog(id);
  for (DWORD waited = 0; waited < kCloseWaitMs && Running(process.get()); waited += kPollMs) {
    if (HWND box = FindOtherDialog(id, dialog)) {
      // The password box is cancelled: an empty password would only be asked for again.
      PostMessageW(box, WM_COMMAND, GetDlgItem(box, IDC_PASSWORD) != nullptr ? IDCANCEL : IDOK, 0);
    } else if (dialog != nullptr) {
      PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), LPARAM(GetDlgItem(dialog, IDCANCEL)));
    }
    Sleep(kPollMs);
  }
  if (!Running(process.get())) return 0;
  TerminateProcess(process.get(), 1);
  return 1;
}

}  // namespace

int main() {
  int count = 0;
  wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  if (arguments == nullptr) return 1;
  const std::vector<std::wstring> argv(arguments, arguments + count);
  LocalFree(arguments);
  const std::wstring command = count > 1 ? argv[1] : L"";
  if (command == L"start") return Start();
  if (command == L"wait" && count > 2) return Wait(argv[2].c_str(), count > 3 && argv[3] == L"extract");
  if (command == L"close" && count > 2) return Close(argv[2].c_str());
  return 1;
}
