#include "run/RunControl.h"

#include "run/Controls.h"
#include "run/Log.h"

int StopRequested = 0;
unsigned SelectedCodePage = 936;

void SetBusy(HWND dialog, int busy) {
  const BOOL idle = busy ? FALSE : TRUE;
  EnableWindow(GetDlgItem(dialog, IDC_ARCHIVE_PATH), idle);
  EnableWindow(GetDlgItem(dialog, IDC_DEST_PATH), idle);
  EnableWindow(GetDlgItem(dialog, IDC_BROWSE_ARCHIVE), idle);
  EnableWindow(GetDlgItem(dialog, IDC_BROWSE_DEST), idle);
  EnableWindow(GetDlgItem(dialog, IDCANCEL), idle);
  EnableWindow(GetDlgItem(dialog, IDC_EXTRACT), idle);
  EnableWindow(GetDlgItem(dialog, IDC_STOP), busy ? TRUE : FALSE);
  HoldLogPainting(GetDlgItem(dialog, IDC_LOG_LIST), busy);
}

void PumpMessages(HWND window) {
  RefreshLog();
  MSG message;
  while (PeekMessageW(&message, window, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}
