#include <windows.h>
#include <oleacc.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/resource.h"
#include "tests/support/DialogHost.h"
#include "tests/support/Keyboard.h"
#include "tests/support/TestSupport.h"
#include "tests/support/Texts.h"
#include "tests/support/ZipMaker.h"

namespace {

// Presses keys in turn, each on the control that has the focus by then, and writes down where
// the focus is after each, and whether the dialog is busy. It works through whatever loop
// dispatches the thread's messages: the dialog's own, or a run's pump.
class KeyPresser {
 public:
  KeyPresser(HWND dialog, std::vector<WORD> keys, bool alt = false)
      : dialog_(dialog), keys_(std::move(keys)), alt_(alt) {
    static const ATOM windowClass = [] {
      WNDCLASSW type = {};
      type.lpfnWndProc = Proc;
      type.lpszClassName = L"VelkKeyPresser";
      return RegisterClassW(&type);
    }();
    window_ = CreateWindowExW(0, MAKEINTATOM(windowClass), L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  }
  ~KeyPresser() { DestroyWindow(window_); }
  KeyPresser(const KeyPresser&) = delete;
  KeyPresser& operator=(const KeyPresser&) = delete;

  // Queues the first key; the others follow as each one has been handled.
  void Start() { PostMessageW(window_, WM_APP, 0, 0); }
  // The id of the focused control after each key, the first entry before the first key.
  const std::vector<int>& focus() const { return focus_; }
  // Whether Stop was enabled (a run was busy) when each key had been handled.
  const std::vector<bool>& busy() const { return busy_; }

 private:
  static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_APP) return DefWindowProcW(window, message, wParam, lParam);
    auto* presser = reinterpret_cast<KeyPresser*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    presser->Step();
    return 0;
  }

  void Step() {
    HWND focus = GetFocus();
    focus_.push_back(focus != nullptr ? GetDlgCtrlID(focus) : 0);
    busy_.push_back(IsWindowEnabled(GetDlgItem(dialog_, IDC_STOP)) != FALSE);
    if (next_ == keys_.size()) return;
    PostKey(focus != nullptr ? focus : dialog_, keys_[next_++], alt_);
    PostMessageW(window_, WM_APP, 0, 0);
  }

  HWND dialog_;
  std::vector<WORD> keys_;
  bool alt_;
  size_t next_ = 0;
  HWND window_ = nullptr;
  std::vector<int> focus_;
  std::vector<bool> busy_;
};

std::vector<int> Rotated(const std::vector<int>& order, size_t times) {
  std::vector<int> seen;
  for (size_t i = 0; i <= times; ++i) seen.push_back(order[i % order.size()]);
  return seen;
}

// Every control that takes the focus, in the order of the template.
const std::vector<int> kTabOrder = {IDC_ARCHIVE_PATH, IDC_BROWSE_ARCHIVE, IDC_DEST_PATH, IDC_BROWSE_DEST,
                                    IDC_OPEN_DEST,    IDC_CODE_PAGE,      IDC_EXTRACT,   IDC_STOP,
                                    IDC_LOG_LIST,     IDCANCEL,           IDC_HOME_PAGE, IDC_ABOUT};

std::vector<int> Without(std::vector<int> order, const std::vector<int>& gone) {
  for (int id : gone) order.erase(std::find(order.begin(), order.end(), id));
  return order;
}

TEST(Keyboard, TabAndShiftTabGoThroughTheControlsInTheTemplatesOrder) {
  struct Case {
    const char* what;
    bool stopEnabled;  // as during a run, with everything else enabled as in the idle dialog
    bool shift;
    std::vector<int> order;
  } cases[] = {
      {"Tab, idle", false, false, Without(kTabOrder, {IDC_STOP})},
      {"Shift+Tab, idle", false, true, {IDC_ARCHIVE_PATH, IDC_ABOUT, IDC_HOME_PAGE, IDCANCEL, IDC_LOG_LIST,
                                        IDC_EXTRACT, IDC_CODE_PAGE, IDC_OPEN_DEST, IDC_BROWSE_DEST, IDC_DEST_PATH,
                                        IDC_BROWSE_ARCHIVE}},
      {"Tab, Stop enabled too", true, false, kTabOrder},
  };
  for (const Case& c : cases) {
    DialogHost host;
    ShowWindow(host.dialog(), SW_SHOW);
    EnableWindow(host.item(IDC_STOP), c.stopEnabled);
    SetFocus(host.item(IDC_ARCHIVE_PATH));
    const size_t presses = c.order.size() + 1;
    KeyPresser presser(host.dialog(), std::vector<WORD>(presses, VK_TAB));
    {
      const KeysHeld held(c.shift ? std::vector<BYTE>{VK_SHIFT} : std::vector<BYTE>{});
      presser.Start();
      RunDialogLoop(host.dialog());
    }
    EXPECT_EQ(Rotated(c.order, presses), presser.focus()) << c.what;
  }
}

// The big member keeps the run going long enough for the keys to arrive through its pump.
class KeyboardDuringARun : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    archives_ = new TempFolder;
    ASSERT_TRUE(MakeZipOfZeros(*archives_ / L"big.zip", "big.bin", 32ull << 20, {{"after.txt", "later"}}));
  }
  static void TearDownTestSuite() {
    delete archives_;
    archives_ = nullptr;
  }
  // Shows the dialog with the big archive and `out` in its fields, and `focus` focused.
  static void Prepare(DialogHost& host, const TempFolder& out, int focus) {
    ShowWindow(host.dialog(), SW_SHOW);
    host.SetText(IDC_ARCHIVE_PATH, *archives_ / L"big.zip");
    host.SetText(IDC_DEST_PATH, out.path());
    SetFocus(host.item(focus));
  }

 private:
  static TempFolder* archives_;
};

TempFolder* KeyboardDuringARun::archives_ = nullptr;

const std::vector<std::wstring> kStoppedRun = Ended({L"big.bin,33554432bytes", kStopped});
const std::vector<std::wstring> kWholeRun = Ended({L"big.bin,33554432bytes", L"after.txt,5bytes"});

TEST_F(KeyboardDuringARun, KeysStopTheRunOrNotButNeverEndTheDialog) {
  struct Case {
    const char* how;
    int focus;      // before the run
    int duringRun;  // where the focus is while the run goes on
    WORD key;
    bool alt;
    bool stops;
  } cases[] = {
      // Extract hands the focus to Stop when it is disabled.
      {"Alt+S", IDC_EXTRACT, IDC_STOP, 'S', true, true},
      {"Space on Stop", IDC_EXTRACT, IDC_STOP, VK_SPACE, false, true},
      {"Enter on Stop", IDC_EXTRACT, IDC_STOP, VK_RETURN, false, true},
      {"Esc on Stop", IDC_EXTRACT, IDC_STOP, VK_ESCAPE, false, true},
      {"Enter on the log", IDC_LOG_LIST, IDC_LOG_LIST, VK_RETURN, false, false},
      {"Enter on the code page", IDC_CODE_PAGE, IDC_CODE_PAGE, VK_RETURN, false, false},
      {"Esc on the log", IDC_LOG_LIST, IDC_LOG_LIST, VK_ESCAPE, false, true},
      {"Esc on the code page", IDC_CODE_PAGE, IDC_CODE_PAGE, VK_ESCAPE, false, true},
  };
  for (const Case& c : cases) {
    TempFolder out;
    DialogHost host;
    Prepare(host, out, c.focus);
    KeyPresser presser(host.dialog(), {c.key}, c.alt);
    host.OnNextMemberLine([&] { presser.Start(); });
    host.Extract();
    EXPECT_EQ((std::vector<int>{c.duringRun, c.duringRun}), presser.focus()) << c.how;
    EXPECT_EQ((std::vector<bool>{true, true}), presser.busy()) << c.how;
    EXPECT_EQ(c.stops ? kStoppedRun : kWholeRun, host.Lines()) << c.how;
    EXPECT_TRUE(host.TakeBoxes().empty()) << c.how;
    EXPECT_TRUE(IsWindowVisible(host.dialog())) << c.how;
    EXPECT_EQ(host.item(c.focus), GetFocus()) << c.how;
    if (c.focus == IDC_EXTRACT) continue;
    // Idle again, the same key ends the dialog.
    KeyPresser after(host.dialog(), {c.key});
    after.Start();
    RunDialogLoop(host.dialog());
    EXPECT_FALSE(IsWindowVisible(host.dialog())) << c.how;
  }
}

TEST_F(KeyboardDuringARun, TabGoesThroughTheControlsThatARunLeavesEnabled) {
  TempFolder out;
  DialogHost host;
  Prepare(host, out, IDC_ARCHIVE_PATH);
  const std::vector<int> order = {IDC_STOP, IDC_LOG_LIST, IDC_HOME_PAGE, IDC_ABOUT, IDC_OPEN_DEST, IDC_CODE_PAGE};
  // Then Space on Stop, which the last Tab reached.
  std::vector<WORD> keys(order.size(), VK_TAB);
  keys.push_back(VK_SPACE);
  KeyPresser presser(host.dialog(), keys);
  host.OnNextMemberLine([&] { presser.Start(); });
  host.Extract();
  std::vector<int> focus = Rotated(order, order.size());
  focus.push_back(IDC_STOP);
  EXPECT_EQ(focus, presser.focus());
  EXPECT_EQ(std::vector<bool>(keys.size() + 1, true), presser.busy());
  EXPECT_EQ(kStoppedRun, host.Lines());
}

// Screen readers take a list's name from its own text, or from the label before it.
TEST(Keyboard, ScreenReadersNameTheLogAsItsLabelDoes) {
  DialogHost host;
  IAccessible* accessible = nullptr;
  ASSERT_EQ(S_OK, AccessibleObjectFromWindow(host.item(IDC_LOG_LIST), DWORD(OBJID_CLIENT), IID_IAccessible,
                                             reinterpret_cast<void**>(&accessible)));
  VARIANT self;
  VariantInit(&self);
  self.vt = VT_I4;
  self.lVal = CHILDID_SELF;
  BSTR name = nullptr;
  EXPECT_EQ(S_OK, accessible->get_accName(self, &name));
  EXPECT_EQ(L"메시지", std::wstring(name != nullptr ? name : L""));
  SysFreeString(name);
  accessible->Release();
}

}  // namespace
