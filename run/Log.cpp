#include "run/Log.h"

#include <commctrl.h>

#include <cstdarg>
#include <cstdio>

namespace {

constexpr int kLineChars = 2048;

// What LVSCW_AUTOSIZE adds to a text's width, so that a line that fits the column
// as it is needs no new sizing.
constexpr int kColumnPadding = 12;

constexpr ULONGLONG kRepaintIntervalMs = 250;

HWND heldList = nullptr;
ULONGLONG lastRepaint = 0;

void Repaint(HWND list) {
  SendMessageW(list, WM_SETREDRAW, TRUE, 0);
  RedrawWindow(list, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

int ColumnWidth(HWND list) { return int(SendMessageW(list, LVM_GETCOLUMNWIDTH, 0, 0)); }

// The wider of the longest line and the header. Sizing by the header makes the only column
// fill the list, so lines wider than the list need the column sized to them instead.
void FitColumn(HWND list) {
  SendMessageW(list, LVM_SETCOLUMNWIDTH, 0, LVSCW_AUTOSIZE_USEHEADER);
  const int byHeader = ColumnWidth(list);
  SendMessageW(list, LVM_SETCOLUMNWIDTH, 0, LVSCW_AUTOSIZE);
  if (ColumnWidth(list) < byHeader) SendMessageW(list, LVM_SETCOLUMNWIDTH, 0, byHeader);
}

}  // namespace

void InitLogList(HWND list) {
  wchar_t heading[] = L"메시지";
  LVCOLUMNW column = {};
  column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
  column.fmt = LVCFMT_LEFT;
  column.cx = 100;
  column.pszText = heading;
  column.iSubItem = 0;
  SendMessageW(list, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&column));
  FitColumn(list);
}

void LogLine(HWND list, const wchar_t* format, ...) {
  wchar_t line[kLineChars];
  va_list arguments;
  va_start(arguments, format);
  // The MSVCRT form: "%s" is a wide string here, whatever the C runtime's C99 mode.
  _vsnwprintf(line, kLineChars - 1, format, arguments);
  va_end(arguments);
  line[kLineChars - 1] = 0;

  const int index = int(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
  LVITEMW item = {};
  item.mask = LVIF_TEXT;
  item.iItem = index;
  item.iSubItem = 0;
  item.pszText = line;
  SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
  SendMessageW(list, LVM_ENSUREVISIBLE, index, FALSE);

  // Sizing measures every line, so a long log would grow quadratically slow; the column only
  // ever needs to widen when a line is wider than all before it.
  const int width = int(SendMessageW(list, LVM_GETSTRINGWIDTHW, 0, reinterpret_cast<LPARAM>(line)));
  if (width + kColumnPadding > ColumnWidth(list)) FitColumn(list);
  RefreshLog();
}

void HoldLogPainting(HWND list, int hold) {
  if (hold) {
    SendMessageW(list, WM_SETREDRAW, FALSE, 0);
    heldList = list;
    lastRepaint = GetTickCount64();
    return;
  }
  heldList = nullptr;
  // A scroll bar that came meanwhile narrows the list: fit the column to what it is now.
  FitColumn(list);
  Repaint(list);
}

void RefreshLog() {
  if (heldList == nullptr) return;
  const ULONGLONG now = GetTickCount64();
  if (now - lastRepaint < kRepaintIntervalMs) return;
  lastRepaint = now;
  Repaint(heldList);
  SendMessageW(heldList, WM_SETREDRAW, FALSE, 0);
}

int LogLineCount(HWND list) { return int(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0)); }

std::wstring LogLineAt(HWND list, int index) {
  wchar_t text[kLineChars] = L"";
  LVITEMW item = {};
  item.iSubItem = 0;
  item.pszText = text;
  item.cchTextMax = kLineChars;
  SendMessageW(list, LVM_GETITEMTEXTW, index, reinterpret_cast<LPARAM>(&item));
  return text;
}
