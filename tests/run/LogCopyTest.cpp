#include "run/Log.h"

#include <windows.h>
#include <commctrl.h>
#include <windowsx.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/resource.h"
#include "tests/support/DialogHost.h"
#include "tests/support/Keyboard.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ZipMaker.h"

namespace {

// Left on the clipboard before each copy, so that a copy that puts nothing there shows.
const wchar_t kBefore[] = L"(before)";

std::wstring ClipboardText() {
  std::wstring text;
  if (!OpenClipboard(nullptr)) return L"(the clipboard could not be opened)";
  if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
    text = static_cast<const wchar_t*>(GlobalLock(data));
    GlobalUnlock(data);
  }
  CloseClipboard();
  return text;
}

void SetClipboardText(const std::wstring& text) {
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  const size_t bytes = (text.size() + 1) * sizeof(wchar_t);
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
  memcpy(GlobalLock(memory), text.c_str(), bytes);
  GlobalUnlock(memory);
  SetClipboardData(CF_UNICODETEXT, memory);
  CloseClipboard();
}

// The log's lines in the tests, with names as archives bring them.
const std::vector<std::wstring> kLines = {L"表示.txt,88bytes", L" 에러 : 파일이 손상됨", L"ソフト\\能力.txt,168bytes",
                                          L"中文\\說明書.txt,5bytes", L"종료"};

std::wstring Joined(const std::vector<int>& rows) {
  std::wstring text;
  for (int row : rows) text += kLines[size_t(row)] + L"\r\n";
  return text;
}

void Select(HWND list, const std::vector<int>& rows) {
  for (int row : rows) ListView_SetItemState(list, row, LVIS_SELECTED, LVIS_SELECTED);
}

// A shown dialog whose log holds kLines.
class LogCopy : public ::testing::Test {
 protected:
  void SetUp() override {
    ShowWindow(host_.dialog(), SW_SHOW);
    for (const std::wstring& line : kLines) LogLine(list(), L"%s", line.c_str());
    SetFocus(list());
    SetClipboardText(kBefore);
  }
  HWND list() const { return host_.item(IDC_LOG_LIST); }
  // Presses Ctrl and each key on the log, through the dialog's message loop.
  void PressWithCtrl(const std::vector<WORD>& keys) {
    const KeysHeld ctrl({VK_CONTROL, VK_LCONTROL});
    for (WORD key : keys) PostKey(list(), key);
    RunDialogLoop(host_.dialog());
  }

  DialogHost host_;
};

TEST_F(LogCopy, CtrlCCopiesTheSelectedLinesAndCtrlASelectsThemAll) {
  struct Case {
    const char* what;
    std::vector<int> selected;
    std::vector<WORD> keys;
    std::wstring copied;
  } cases[] = {
      {"one line", {2}, {'C'}, Joined({2})},
      {"lines apart, in the log's order", {3, 0}, {'C'}, Joined({0, 3})},
      {"Ctrl+A, then Ctrl+C", {1}, {'A', 'C'}, Joined({0, 1, 2, 3, 4})},
      {"nothing selected", {}, {'C'}, kBefore},
      {"Ctrl+A alone", {}, {'A'}, kBefore},
  };
  for (const Case& c : cases) {
    ListView_SetItemState(list(), -1, 0, LVIS_SELECTED);
    Select(list(), c.selected);
    SetClipboardText(kBefore);
    PressWithCtrl(c.keys);
    EXPECT_EQ(c.copied, ClipboardText()) << c.what;
  }
  // Ctrl+A left every line selected.
  EXPECT_EQ(int(kLines.size()), ListView_GetSelectedCount(list()));
}

// The log's right-click menu, caught as it opens: its items, and the keys pressed in it.
struct MenuSeen {
  std::vector<std::wstring> items;
  std::vector<bool> enabled;
};

thread_local MenuSeen* menuSeen = nullptr;
thread_local std::vector<WORD> menuKeys;

LRESULT CALLBACK CatchMenu(int code, WPARAM wParam, LPARAM lParam) {
  const auto* sent = reinterpret_cast<const CWPSTRUCT*>(lParam);
  if (code == HC_ACTION && sent->message == WM_INITMENUPOPUP && menuSeen != nullptr) {
    HMENU menu = reinterpret_cast<HMENU>(sent->wParam);
    for (int i = 0, count = GetMenuItemCount(menu); i < count; ++i) {
      wchar_t text[64] = L"";
      GetMenuStringW(menu, UINT(i), text, 64, MF_BYPOSITION);
      menuSeen->items.push_back(text);
      menuSeen->enabled.push_back((GetMenuState(menu, UINT(i), MF_BYPOSITION) & (MF_GRAYED | MF_DISABLED)) == 0);
    }
    // The menu's own loop takes them once it is shown.
    for (WORD key : menuKeys) PostKey(sent->hwnd, key);
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

// Opens the log's menu as a right-click at `place` (client coordinates of the list) does, or
// with Shift+F10 when `place` is null, presses `keys` in it, and says what it showed.
MenuSeen OpenMenu(HWND list, const POINT* place, const std::vector<WORD>& keys) {
  MenuSeen seen;
  menuSeen = &seen;
  menuKeys = keys;
  HHOOK hook = SetWindowsHookExW(WH_CALLWNDPROC, CatchMenu, nullptr, GetCurrentThreadId());
  if (place != nullptr) {
    POINT screen = *place;
    ClientToScreen(list, &screen);
    SendMessageW(list, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(list), MAKELPARAM(screen.x, screen.y));
  } else {
    const KeysHeld shift({VK_SHIFT, VK_LSHIFT});
    PostKey(list, VK_F10);
    RunDialogLoop(GetParent(list));
  }
  UnhookWindowsHookEx(hook);
  menuSeen = nullptr;
  return seen;
}

const std::vector<std::wstring> kMenuItems = {L"복사", L"모두 복사"};

TEST_F(LogCopy, TheMenuCopiesTheSelectedLinesOrAll) {
  struct Case {
    const char* what;
    std::vector<int> selected;
    std::vector<WORD> keys;  // pressed in the menu
    std::vector<bool> enabled;
    std::wstring copied;
  } cases[] = {
      {"복사", {1, 4}, {VK_DOWN, VK_RETURN}, {true, true}, Joined({1, 4})},
      {"모두 복사", {1}, {VK_DOWN, VK_DOWN, VK_RETURN}, {true, true}, Joined({0, 1, 2, 3, 4})},
      {"closed with Esc", {1}, {VK_ESCAPE}, {true, true}, kBefore},
      {"nothing selected: 복사 is greyed", {}, {VK_ESCAPE}, {false, true}, kBefore},
  };
  for (const Case& c : cases) {
    ListView_SetItemState(list(), -1, 0, LVIS_SELECTED);
    Select(list(), c.selected);
    SetClipboardText(kBefore);
    const POINT place = {20, 20};
    const MenuSeen seen = OpenMenu(list(), &place, c.keys);
    EXPECT_EQ(kMenuItems, seen.items) << c.what;
    EXPECT_EQ(c.enabled, seen.enabled) << c.what;
    EXPECT_EQ(c.copied, ClipboardText()) << c.what;
  }
}

TEST_F(LogCopy, TheMenuOpensFromTheKeyboardToo) {
  Select(list(), {3});
  ListView_SetItemState(list(), 3, LVIS_FOCUSED, LVIS_FOCUSED);
  const MenuSeen seen = OpenMenu(list(), nullptr, {VK_DOWN, VK_RETURN});
  EXPECT_EQ(kMenuItems, seen.items);
  EXPECT_EQ(Joined({3}), ClipboardText());
}

TEST(LogCopyEmpty, AnEmptyLogOffersNothingToCopy) {
  DialogHost host;
  ShowWindow(host.dialog(), SW_SHOW);
  SetClipboardText(kBefore);
  const MenuSeen seen = OpenMenu(host.item(IDC_LOG_LIST), nullptr, {VK_ESCAPE});
  EXPECT_EQ(kMenuItems, seen.items);
  EXPECT_EQ((std::vector<bool>{false, false}), seen.enabled);
  EXPECT_EQ(kBefore, ClipboardText());
}

// During a run the keys reach the log through the run's pump, and the copy holds the lines
// logged so far.
TEST(LogCopyDuringARun, CtrlAAndCtrlCCopyTheLinesSoFar) {
  TempFolder temp;
  ASSERT_TRUE(MakeZipOfZeros(temp / L"big.zip", "big.bin", 32ull << 20, {{"after.txt", "later"}}));
  DialogHost host;
  ShowWindow(host.dialog(), SW_SHOW);
  host.SetText(IDC_ARCHIVE_PATH, temp / L"big.zip");
  host.SetText(IDC_DEST_PATH, temp / L"out");
  SetFocus(host.item(IDC_LOG_LIST));
  SetClipboardText(kBefore);
  {
    const KeysHeld ctrl({VK_CONTROL, VK_LCONTROL});
    host.OnNextMemberLine([&] {
      PostKey(host.item(IDC_LOG_LIST), 'A');
      PostKey(host.item(IDC_LOG_LIST), 'C');
    });
    host.Extract();
  }
  EXPECT_EQ(L"big.bin,33554432bytes\r\n", ClipboardText());
  EXPECT_EQ(Ended({L"big.bin,33554432bytes", L"after.txt,5bytes"}), host.Lines());
}

}  // namespace
