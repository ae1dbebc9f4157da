#include "app/PasswordBox.h"

#include <algorithm>

#include "app/resource.h"
#include "run/Log.h"

namespace {

const wchar_t kFirstPrompt[] = L"암호 걸린 압축 파일임. 암호를 넣어 주삼.";
const wchar_t kAgainPrompt[] = L"암호가 틀렸음. 다시 넣어 주삼.";

// The longest the loop sleeps before it asks the stop test again. The dialog's Stop comes as a
// message that the loop dispatches, but the test is the caller's, whose answer may change
// without one.
constexpr DWORD kStopPollMs = 100;

// What the box shows, and the button that answered it: 0 until then, then IDOK or IDCANCEL.
struct BoxState {
  const wchar_t* prompt;
  int answer;
};

// `value` moved into [low, high]; low when the range is empty (a box wider than the screen
// keeps its left edge on it).
int Clamp(int value, int low, int high) { return std::max(low, std::min(value, high)); }

// In the middle of the owner, kept on the work area of its monitor; a minimised owner is off
// the screen, so then the middle of that work area.
void CentreOnOwner(HWND box, HWND owner) {
  MONITORINFO monitor = {};
  monitor.cbSize = sizeof monitor;
  GetMonitorInfoW(MonitorFromWindow(owner != nullptr ? owner : box, MONITOR_DEFAULTTONEAREST), &monitor);
  const RECT& work = monitor.rcWork;
  RECT around = work;
  if (owner != nullptr && !IsIconic(owner)) GetWindowRect(owner, &around);
  RECT rect;
  GetWindowRect(box, &rect);
  const int width = rect.right - rect.left;
  const int height = rect.bottom - rect.top;
  const int x = Clamp(around.left + (around.right - around.left - width) / 2, work.left, work.right - width);
  const int y = Clamp(around.top + (around.bottom - around.top - height) / 2, work.top, work.bottom - height);
  SetWindowPos(box, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The field's text, read straight into the secret: the one copy made outside the control.
Secret ReadField(HWND box) {
  HWND field = GetDlgItem(box, IDC_PASSWORD);
  Secret text(static_cast<size_t>(GetWindowTextLengthW(field)));
  text.set_length(static_cast<size_t>(GetWindowTextW(field, text.buffer(), static_cast<int>(text.capacity() + 1))));
  return text;
}

INT_PTR OnInitDialog(HWND box, BoxState* state) {
  SetWindowLongPtrW(box, DWLP_USER, reinterpret_cast<LONG_PTR>(state));
  SetDlgItemTextW(box, IDC_PASSWORD_PROMPT, state->prompt);
  CentreOnOwner(box, GetWindow(box, GW_OWNER));
  SetFocus(GetDlgItem(box, IDC_PASSWORD));
  return FALSE;
}

INT_PTR OnCommand(HWND box, int command) {
  if (command != IDOK && command != IDCANCEL) return FALSE;
  reinterpret_cast<BoxState*>(GetWindowLongPtrW(box, DWLP_USER))->answer = command;
  return TRUE;
}

INT_PTR CALLBACK PasswordBox(HWND box, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      return OnInitDialog(box, reinterpret_cast<BoxState*>(lParam));
    case WM_COMMAND:
      return OnCommand(box, LOWORD(wParam));
    case WM_DESTROY:
      // Every way the box goes, its owner's end too, empties the field (and with it the
      // control's undo buffer) before the control is destroyed.
      SetDlgItemTextW(box, IDC_PASSWORD, L"");
      return FALSE;
    default:
      return FALSE;
  }
}

// Runs the box's messages, and the owner's, until it is answered or the run is to stop.
PasswordAnswer WaitForAnswer(HWND box, const BoxState& state, const std::function<bool()>& stopWanted) {
  for (;;) {
    if ((stopWanted && stopWanted()) || !IsWindow(box)) return PasswordAnswer::Stopped;
    if (state.answer != 0) return state.answer == IDOK ? PasswordAnswer::Given : PasswordAnswer::Cancelled;
    MSG message;
    if (!PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      // The lines logged before the question are on the screen while the user thinks.
      RefreshLog(GetDlgItem(GetWindow(box, GW_OWNER), IDC_LOG_LIST));
      MsgWaitForMultipleObjectsEx(0, nullptr, kStopPollMs, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
      continue;
    }
    if (message.message == WM_QUIT) {
      // The loops further out must see it too.
      PostQuitMessage(static_cast<int>(message.wParam));
      return PasswordAnswer::Stopped;
    }
    if (!IsDialogMessageW(box, &message)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }
}

}  // namespace

PasswordAnswer AskPassword(HWND owner, bool again, const std::function<bool()>& stopWanted, Secret& password) {
  password.reset();
  BoxState state = {again ? kAgainPrompt : kFirstPrompt, 0};
  HWND box = CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_PASSWORD), owner, PasswordBox,
                                reinterpret_cast<LPARAM>(&state));
  if (box == nullptr) return PasswordAnswer::Cancelled;
  const PasswordAnswer answer = WaitForAnswer(box, state, stopWanted);
  if (answer == PasswordAnswer::Given) password = ReadField(box);
  if (IsWindow(box)) DestroyWindow(box);
  return answer;
}
