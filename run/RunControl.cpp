#include "run/RunControl.h"

#include "run/Log.h"

namespace {

bool CanTakeFocus(HWND dialog, HWND control) {
  return control != nullptr && IsChild(dialog, control) && IsWindowEnabled(control) && IsWindowVisible(control);
}

// Disabling the focused control leaves the dialog without focus, and then Tab, Esc and the
// mnemonics do nothing: give it to `wanted`, else to `fallback`.
void KeepFocus(HWND dialog, HWND wanted, HWND fallback) {
  if (CanTakeFocus(dialog, GetFocus())) return;
  HWND target = CanTakeFocus(dialog, wanted) ? wanted : fallback;
  SendMessageW(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(target), TRUE);
}

// Esc pressed in the dialog, where the control that has it does not take the key itself (an
// open combo list closes on it).
bool IsEscForDialog(HWND dialog, const MSG& message) {
  if (message.message != WM_KEYDOWN || message.wParam != VK_ESCAPE) return false;
  if (message.hwnd != dialog && !IsChild(dialog, message.hwnd)) return false;
  const LRESULT wants = SendMessageW(message.hwnd, WM_GETDLGCODE, message.wParam, reinterpret_cast<LPARAM>(&message));
  return (wants & (DLGC_WANTALLKEYS | DLGC_WANTMESSAGE)) == 0;
}

}  // namespace

void SetBusy(const RunWindows& windows, RunControl& control, bool busy) {
  const bool runStarts = busy && !control.busy;
  const bool runEnds = control.busy && !busy;
  if (runStarts) control.focusBeforeRun = GetFocus();
  control.busy = busy;
  EnableWindow(windows.stop, busy ? TRUE : FALSE);
  for (HWND window : windows.idleOnly) EnableWindow(window, busy ? FALSE : TRUE);
  HoldLogPainting(windows.log, busy);
  if (runStarts && IsChild(windows.dialog, control.focusBeforeRun)) KeepFocus(windows.dialog, windows.stop, windows.stop);
  if (runEnds) KeepFocus(windows.dialog, control.focusBeforeRun, windows.extract);
}

void PumpMessages(const RunWindows& windows, RunControl& control) {
  control.pumpGap.Mark();
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (control.busy && IsEscForDialog(windows.dialog, message)) {
      control.stopRequested = true;
      continue;
    }
    if (IsDialogMessageW(windows.dialog, &message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}
