#include "run/RunControl.h"

#include "run/Log.h"

namespace {

bool CanTakeFocus(HWND dialog, HWND control) {
  return control != nullptr && IsChild(dialog, control) && IsWindowEnabled(control) && IsWindowVisible(control);
}

// Disabling the focused control leaves the dialog without focus, and then Tab, Esc and the
// mnemonics do nothing: give it back to the control that had it, else to Extract.
void RestoreFocus(const RunWindows& windows, HWND before) {
  if (CanTakeFocus(windows.dialog, GetFocus())) return;
  HWND target = CanTakeFocus(windows.dialog, before) ? before : windows.extract;
  SendMessageW(windows.dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(target), TRUE);
}

}  // namespace

void SetBusy(const RunWindows& windows, RunControl& control, bool busy) {
  const bool runEnds = control.busy && !busy;
  if (busy && !control.busy) control.focusBeforeRun = GetFocus();
  control.busy = busy;
  for (HWND window : windows.idleOnly) EnableWindow(window, busy ? FALSE : TRUE);
  EnableWindow(windows.stop, busy ? TRUE : FALSE);
  HoldLogPainting(windows.log, busy);
  if (runEnds) RestoreFocus(windows, control.focusBeforeRun);
}

void PumpMessages(HWND window) {
  MSG message;
  while (PeekMessageW(&message, window, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}
