#include "app/MainDialog.h"

#include "app/resource.h"
#include "run/Log.h"
#include "run/RunControl.h"
#include "run/RunExtract.h"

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

void FillCodePages(HWND combo) {
  for (const CodePageRow& row : CodePageTable) {
    const LRESULT index = SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row.label));
    SendMessageW(combo, CB_SETITEMDATA, index, row.codePage);
  }
  SendMessageW(combo, CB_SETCURSEL, 0, 0);
}

INT_PTR OnInitDialog(HWND dialog) {
  InitLogList(GetDlgItem(dialog, IDC_LOG_LIST));
  SetBusy(dialog, 0);
  FillCodePages(GetDlgItem(dialog, IDC_CODE_PAGE));
  return TRUE;
}

INT_PTR OnCommand(HWND dialog, int command) {
  switch (command) {
    case IDOK:
    case IDCANCEL:
      EndDialog(dialog, command);
      return TRUE;
    case IDC_STOP:
      StopRequested = 1;
      return FALSE;
    case IDC_EXTRACT:
      RunExtract(dialog);
      return FALSE;
    default:
      return FALSE;
  }
}

}  // namespace

INT_PTR CALLBACK MainDialog(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      return OnInitDialog(dialog);
    case WM_COMMAND:
      return OnCommand(dialog, LOWORD(wParam));
    default:
      return FALSE;
  }
}
