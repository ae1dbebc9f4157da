#include "run/RunControl.h"

#include "run/Controls.h"
#include "run/Log.h"

int StopRequested = 0;
unsigned SelectedCodePage = 936;

namespace {

// Whether the dialog is busy, and the control that had the focus when it became so.
bool isBusy = false;
HWND focusBeforeRun = nullptr;

bool CanTakeFocus(HWND dialog, HWND control) {
  return control != nullptr && IsChild(dialog, control) && IsWindowEnabled(control) && IsWindowVisible(control);
}

// Disabling the focused control leaves the dialog without focus, and then Tab, Esc and the
// mnemonics do nothing: give it back to the control that had it, else to Extract.
void RestoreFocus(HWND dialog) {
  if (CanTakeFocus(dialog, GetFocus())) return;
  HWND target = CanTakeFocus(dialog, focusBeforeRun) ? focusBeforeRun : GetDlgItem(dialog, IDC_EXTRACT);
  SendMessageW(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(target), TRUE);
}

}  // namespace

void SetBusy(HWND dialog, int busy) {
  const bool runEnds = isBusy && !busy;
  if (busy && !isBusy) focusBeforeRun = GetFocus();
  isBusy = busy != 0;
  const BOOL idle = busy ? FALSE : TRUE;
  EnableWindow(GetDlgItem(dialog, IDC_ARCHIVE_PATH), idle);
  EnableWindow(GetDlgItem(dialog, IDC_DEST_PATH), idle);
  EnableWindow(GetDlgItem(dialog, IDC_BROWSE_ARCHIVE), idle);
  EnableWindow(GetDlgItem(dialog, IDC_BROWSE_DEST), idle);
  EnableWindow(GetDlgItem(dialog, IDCANCEL), idle);
  EnableWindow(GetDlgItem(dialog, IDC_EXTRACT), idle);
  EnableWindow(GetDlgItem(dialog, IDC_STOP), busy ? TRUE : FALSE);
  HoldLogPainting(GetDlgItem(dialog, IDC_LOG_LIST), busy);
  if (runEnds) RestoreFocus(dialog);
}

void PumpMessages(HWND window) {
  RefreshLog();
  MSG message;
  while (PeekMessageW(&message, window, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}
