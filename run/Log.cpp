#include "run/Log.h"

#include <commctrl.h>
#include <windowsx.h>

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <memory>
#include <vector>

#include "common/Scoped.h"

namespace {

constexpr int kLineChars = 2048;

// What LVSCW_AUTOSIZE adds to a text's width.
constexpr int kColumnPadding = 12;

// A held list is brought up to date at most this often, and not sooner than this many times
// the last refresh took, so that refreshing costs the run about 1%: under Wine, drawing the
// themed list once takes about 10 ms. A slow refresh delays the next one by a second at most.
constexpr ULONGLONG kRefreshIntervalMs = 100;
constexpr ULONGLONG kRefreshCostFactor = 100;
constexpr ULONGLONG kLongestRefreshIntervalMs = 1000;

// The texts of the lines, one after another with their terminators, in blocks that never
// move, and where each line starts. A line costs its text and one offset.
class LineStore {
 public:
  size_t size() const { return starts_.size(); }

  const wchar_t* operator[](size_t index) const {
    const uint32_t start = starts_[index];
    return blocks_[start / kBlockChars].get() + start % kBlockChars;
  }

  // `length` is at most kLineChars - 1, so a line always fits a block of its own.
  void Append(const wchar_t* text, size_t length) {
    if (used_ + length + 1 > kBlockChars) {
      blocks_.emplace_back(new wchar_t[kBlockChars]);
      used_ = 0;
    }
    wchar_t* at = blocks_.back().get() + used_;
    wmemcpy(at, text, length);
    at[length] = 0;
    starts_.push_back(uint32_t((blocks_.size() - 1) * kBlockChars + used_));
    used_ += length + 1;
  }

 private:
  static constexpr size_t kBlockChars = 32 * 1024;
  std::vector<std::unique_ptr<wchar_t[]>> blocks_;
  std::vector<uint32_t> starts_;
  size_t used_ = kBlockChars;
};

struct DcDeleter {
  void operator()(HDC dc) const { DeleteDC(dc); }
};

// What the log keeps beside its list, for as long as the list exists. The list holds it as
// its user data: under Wine a window property, as SetWindowSubclass keeps its own, costs a
// call to the server for every message.
struct LogState {
  WNDPROC listProc = nullptr;  // the list's own window procedure
  LineStore lines;
  // A memory DC with the list's font, so that each new line is measured once, on its own.
  Scoped<HDC, DcDeleter> measuring;
  int widest = 0;  // the widest line in pixels
  bool held = false;
  size_t shown = 0;  // the lines there were at the last refresh of a held list
  ULONGLONG nextRefresh = 0;
  LogLineObserver observer = nullptr;
  void* observerContext = nullptr;
};

LogState* StateOf(HWND list) { return reinterpret_cast<LogState*>(GetWindowLongPtrW(list, GWLP_USERDATA)); }

// The selected lines, or all of them, each ended by CRLF.
std::wstring LinesText(HWND list, const LogState& state, bool all) {
  std::wstring text;
  const auto append = [&](size_t index) {
    text += state.lines[index];
    text += L"\r\n";
  };
  if (all) {
    for (size_t index = 0; index < state.lines.size(); ++index) append(index);
    return text;
  }
  for (int index = -1; (index = int(SendMessageW(list, LVM_GETNEXTITEM, index, LVNI_SELECTED))) >= 0;) {
    if (size_t(index) < state.lines.size()) append(size_t(index));
  }
  return text;
}

// Puts `text` on the clipboard as Unicode text; does nothing when it is empty or another
// program holds the clipboard open.
void CopyToClipboard(HWND owner, const std::wstring& text) {
  if (text.empty()) return;
  const size_t bytes = (text.size() + 1) * sizeof(wchar_t);
  ScopedGlobal memory(GlobalAlloc(GMEM_MOVEABLE, bytes));
  if (!memory || !OpenClipboard(owner)) return;
  memcpy(GlobalLock(memory.get()), text.c_str(), bytes);
  GlobalUnlock(memory.get());
  EmptyClipboard();
  if (SetClipboardData(CF_UNICODETEXT, memory.get()) != nullptr) memory.release();
  CloseClipboard();
}

void SelectAll(HWND list) {
  LVITEMW item = {};
  item.stateMask = LVIS_SELECTED;
  item.state = LVIS_SELECTED;
  SendMessageW(list, LVM_SETITEMSTATE, WPARAM(-1), reinterpret_cast<LPARAM>(&item));
}

// Ctrl+C and Ctrl+A; false for any other key, which the list handles itself.
bool OnKey(HWND list, const LogState& state, WPARAM key) {
  if (GetKeyState(VK_CONTROL) >= 0 || GetKeyState(VK_MENU) < 0) return false;
  if (key == 'C') CopyToClipboard(list, LinesText(list, state, false));
  if (key == 'A') SelectAll(list);
  return key == 'C' || key == 'A';
}

// Where the menu opens: at the click, or, from the keyboard (Shift+F10), below the focused
// line, else at the list's corner.
POINT MenuPlace(HWND list, LPARAM position) {
  POINT place = {GET_X_LPARAM(position), GET_Y_LPARAM(position)};
  if (place.x != -1 || place.y != -1) return place;
  RECT line = {};
  line.left = LVIR_LABEL;
  const int focused = int(SendMessageW(list, LVM_GETNEXTITEM, WPARAM(-1), LVNI_FOCUSED));
  if (focused < 0 || !SendMessageW(list, LVM_GETITEMRECT, focused, reinterpret_cast<LPARAM>(&line))) line = {};
  place = {line.left, line.bottom};
  ClientToScreen(list, &place);
  return place;
}

// The right-click menu: 복사 for the selected lines, 모두 복사 for every line.
void ShowMenu(HWND list, LPARAM position) {
  enum Command : UINT { kCopy = 1, kCopyAll };
  ScopedMenu menu(CreatePopupMenu());
  if (!menu) return;
  const bool anySelected = SendMessageW(list, LVM_GETSELECTEDCOUNT, 0, 0) > 0;
  const bool anyLine = StateOf(list)->lines.size() > 0;
  AppendMenuW(menu.get(), MF_STRING | (anySelected ? MF_ENABLED : MF_GRAYED), kCopy, L"복사");
  AppendMenuW(menu.get(), MF_STRING | (anyLine ? MF_ENABLED : MF_GRAYED), kCopyAll, L"모두 복사");
  const POINT place = MenuPlace(list, position);
  const UINT command = UINT(TrackPopupMenu(menu.get(), TPM_RETURNCMD | TPM_RIGHTBUTTON, place.x, place.y, 0, list, nullptr));
  // The menu's loop dispatched messages: the list may be gone.
  const LogState* state = IsWindow(list) ? StateOf(list) : nullptr;
  if (state != nullptr && (command == kCopy || command == kCopyAll)) {
    CopyToClipboard(list, LinesText(list, *state, command == kCopyAll));
  }
}

// The log's keys and menu; frees the log's state with its list.
LRESULT CALLBACK LogListProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam) {
  LogState* state = StateOf(list);
  const WNDPROC listProc = state->listProc;
  switch (message) {
    case WM_KEYDOWN:
      if (OnKey(list, *state, wParam)) return 0;
      break;
    case WM_CONTEXTMENU:
      ShowMenu(list, lParam);
      return 0;
    case WM_NCDESTROY:
      SetWindowLongPtrW(list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(listProc));
      SetWindowLongPtrW(list, GWLP_USERDATA, 0);
      delete state;
      break;
  }
  return CallWindowProcW(listProc, list, message, wParam, lParam);
}

int ColumnWidth(HWND list) { return int(SendMessageW(list, LVM_GETCOLUMNWIDTH, 0, 0)); }

// The column fills the list, or is as wide as the widest line when that is wider. The list's
// own LVSCW_AUTOSIZE would ask for the text of every line.
void FitColumn(HWND list, const LogState& state) {
  RECT client;
  GetClientRect(list, &client);
  const int lines = state.lines.size() > 0 ? state.widest + kColumnPadding : 0;
  const int width = std::max(int(client.right), lines);
  if (width != ColumnWidth(list)) SendMessageW(list, LVM_SETCOLUMNWIDTH, 0, width);
}

void ScrollToEnd(HWND list, const LogState& state) {
  if (state.lines.size() > 0) SendMessageW(list, LVM_ENSUREVISIBLE, state.lines.size() - 1, FALSE);
}

// Lets the list take its new lines, its column width and its scroll position with its window
// kept from drawing meanwhile (what WM_SETREDRAW does for other windows; the list-view only
// stops itself), then has it drawn once: at once when `now`, else on its next WM_PAINT. Each
// step would otherwise redraw the scroll bars, which under Wine costs milliseconds each time.
void ShowLines(HWND list, LogState& state, bool now) {
  DefWindowProcW(list, WM_SETREDRAW, FALSE, 0);
  SendMessageW(list, WM_SETREDRAW, TRUE, 0);
  SendMessageW(list, LVM_SETITEMCOUNT, state.lines.size(), LVSICF_NOINVALIDATEALL | LVSICF_NOSCROLL);
  FitColumn(list, state);
  ScrollToEnd(list, state);
  DefWindowProcW(list, WM_SETREDRAW, TRUE, 0);
  RedrawWindow(list, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | (now ? RDW_UPDATENOW : 0));
}

// A held list paints only here, so it is drawn at once and then held again.
void Refresh(HWND list, LogState& state) {
  LARGE_INTEGER start, end, frequency;
  QueryPerformanceCounter(&start);
  state.shown = state.lines.size();
  ShowLines(list, state, true);
  SendMessageW(list, WM_SETREDRAW, FALSE, 0);
  QueryPerformanceCounter(&end);
  QueryPerformanceFrequency(&frequency);
  const ULONGLONG costMs = ULONGLONG((end.QuadPart - start.QuadPart) * 1000 / frequency.QuadPart);
  state.nextRefresh =
      GetTickCount64() + std::clamp(kRefreshCostFactor * costMs, kRefreshIntervalMs, kLongestRefreshIntervalMs);
}

int MeasureLine(const LogState& state, const wchar_t* line, size_t length) {
  SIZE size = {};
  GetTextExtentPoint32W(state.measuring.get(), line, int(length), &size);
  return size.cx;
}

}  // namespace

void InitLogList(HWND list) {
  auto* state = new LogState;
  state->measuring.reset(CreateCompatibleDC(nullptr));
  SelectObject(state->measuring.get(), reinterpret_cast<HFONT>(SendMessageW(list, WM_GETFONT, 0, 0)));
  SetWindowLongPtrW(list, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(state));
  state->listProc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(LogListProc)));

  wchar_t heading[] = L"메시지";
  LVCOLUMNW column = {};
  column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
  column.fmt = LVCFMT_LEFT;
  column.cx = 100;
  column.pszText = heading;
  column.iSubItem = 0;
  SendMessageW(list, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&column));
  FitColumn(list, *state);
}

void LogLine(HWND list, const wchar_t* format, ...) {
  wchar_t line[kLineChars];
  va_list arguments;
  va_start(arguments, format);
  // The MSVCRT form: "%s" is a wide string here, whatever the C runtime's C99 mode.
  _vsnwprintf(line, kLineChars - 1, format, arguments);
  va_end(arguments);
  line[kLineChars - 1] = 0;

  LogState* state = StateOf(list);
  if (state == nullptr) return;
  const size_t length = wcslen(line);
  state->lines.Append(line, length);
  state->widest = std::max(state->widest, MeasureLine(*state, line, length));
  if (state->held) {
    // A held list only counts the line: it paints nothing and leaves its scroll bars alone.
    SendMessageW(list, LVM_SETITEMCOUNT, state->lines.size(), LVSICF_NOINVALIDATEALL | LVSICF_NOSCROLL);
  } else {
    ShowLines(list, *state, false);
  }
  if (state->observer != nullptr) state->observer(state->observerContext, line);
}

INT_PTR AnswerLogList(const NMHDR* notification) {
  if (notification->code != LVN_GETDISPINFOW) return FALSE;
  const LogState* state = StateOf(notification->hwndFrom);
  LVITEMW& item = reinterpret_cast<NMLVDISPINFOW*>(const_cast<NMHDR*>(notification))->item;
  if (state == nullptr || !(item.mask & LVIF_TEXT) || item.pszText == nullptr || item.cchTextMax <= 0) return TRUE;
  const bool known = item.iItem >= 0 && size_t(item.iItem) < state->lines.size() && item.iSubItem == 0;
  lstrcpynW(item.pszText, known ? state->lines[size_t(item.iItem)] : L"", item.cchTextMax);
  return TRUE;
}

void HoldLogPainting(HWND list, int hold) {
  LogState* state = StateOf(list);
  if (state == nullptr) return;
  if (hold) {
    if (state->held) return;
    state->held = true;
    state->shown = state->lines.size();
    state->nextRefresh = GetTickCount64() + kRefreshIntervalMs;
    SendMessageW(list, WM_SETREDRAW, FALSE, 0);
    return;
  }
  if (!state->held) return;
  state->held = false;
  ShowLines(list, *state, false);
}

void RefreshLog(HWND list) {
  LogState* state = StateOf(list);
  // A list that is not on the screen has nothing to show until it is released.
  if (state == nullptr || !state->held || !IsWindowVisible(list)) return;
  if (state->shown == state->lines.size() || GetTickCount64() < state->nextRefresh) return;
  Refresh(list, *state);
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

void SetLogLineObserver(HWND list, LogLineObserver observer, void* context) {
  LogState* state = StateOf(list);
  if (state == nullptr) return;
  state->observer = observer;
  state->observerContext = context;
}
