#include "app/PasswordBox.h"

#include <windows.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include "app/resource.h"
#include "common/Secret.h"
#include "run/RunControl.h"
#include "tests/support/DialogHost.h"
#include "tests/support/TestSupport.h"

namespace {

const wchar_t kFirstPrompt[] = L"암호 걸린 압축 파일임. 암호를 넣어 주삼.";
const wchar_t kAgainPrompt[] = L"암호가 틀렸음. 다시 넣어 주삼.";

std::wstring Text(const Secret& secret) { return std::wstring(secret.data(), secret.length()); }

// What the test saw of the box while it was on the screen, and of its field when it went.
struct Seen {
  HWND box = nullptr;
  std::wstring caption;
  std::wstring prompt;
  HWND owner = nullptr;
  bool ownerEnabled = false;
  bool focusInField = false;
  LONG fieldStyle = 0;
  RECT rect = {};
  bool fieldDestroyed = false;
  std::wstring fieldAtEnd;  // the field's text when the control itself was destroyed
  bool gaveUp = false;      // the test had to take the box down itself
};

// How a test answers the box once it is up, as a user would: keys and clicks posted to it, or
// to the dialog under it, `host`.
using Act = std::function<void(HWND box, DialogHost& host)>;

// A box still up this long after the test answered it is taken down with 취소, so that a box
// deaf to its answer fails the test rather than hanging it.
constexpr UINT kGiveUpMs = 10000;

// Catches the box when it opens over `host`'s dialog, looks at it once it is on the screen
// (from a thread timer, which the box's own loop dispatches), then runs `act`.
class BoxDriver {
 public:
  BoxDriver(DialogHost& host, Act act) : host_(host), act_(std::move(act)) {
    current = this;
    host_.OnDialog([this](HWND box) { Caught(box); });
  }
  ~BoxDriver() {
    if (timer_ != 0) KillTimer(nullptr, timer_);
    if (giveUp_ != 0) KillTimer(nullptr, giveUp_);
    host_.OnDialog(nullptr);
    current = nullptr;
  }
  BoxDriver(const BoxDriver&) = delete;
  BoxDriver& operator=(const BoxDriver&) = delete;

  Seen seen;

 private:
  void Caught(HWND box) {
    seen.box = box;
    HWND field = GetDlgItem(box, IDC_PASSWORD);
    fieldProc_ =
        reinterpret_cast<WNDPROC>(SetWindowLongPtrW(field, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(FieldSpy)));
    timer_ = SetTimer(nullptr, 0, USER_TIMER_MINIMUM, Tick);
  }

  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
    if (current != nullptr) current->Step();
  }

  static void CALLBACK GiveUp(HWND, UINT, UINT_PTR timer, DWORD) {
    KillTimer(nullptr, timer);
    if (current == nullptr) return;
    current->giveUp_ = 0;
    if (!IsWindow(current->seen.box)) return;
    current->seen.gaveUp = true;
    PostMessageW(current->seen.box, WM_COMMAND, IDCANCEL, 0);
  }

  void Step() {
    HWND box = seen.box;
    if (!IsWindowVisible(box)) return;
    KillTimer(nullptr, timer_);
    timer_ = 0;
    wchar_t text[256] = L"";
    GetWindowTextW(box, text, 256);
    seen.caption = text;
    GetDlgItemTextW(box, IDC_PASSWORD_PROMPT, text, 256);
    seen.prompt = text;
    seen.owner = GetWindow(box, GW_OWNER);
    seen.ownerEnabled = IsWindowEnabled(host_.dialog()) != FALSE;
    // Another test's program may have taken the activation since the box came up; the box gets
    // it back as from a click on it, and gives the focus back to the control it had.
    if (GetActiveWindow() != box) SetForegroundWindow(box);
    seen.focusInField = GetFocus() == GetDlgItem(box, IDC_PASSWORD);
    seen.fieldStyle = GetWindowLongW(GetDlgItem(box, IDC_PASSWORD), GWL_STYLE);
    GetWindowRect(box, &seen.rect);
    giveUp_ = SetTimer(nullptr, 0, kGiveUpMs, GiveUp);
    act_(box, host_);
  }

  static LRESULT CALLBACK FieldSpy(HWND field, UINT message, WPARAM wParam, LPARAM lParam) {
    BoxDriver* driver = current;
    if (message == WM_DESTROY && driver != nullptr) {
      std::wstring text(size_t(GetWindowTextLengthW(field)) + 1, L'\0');
      text.resize(size_t(GetWindowTextW(field, &text[0], int(text.size()))));
      driver->seen.fieldDestroyed = true;
      driver->seen.fieldAtEnd = text;
    }
    return CallWindowProcW(fieldProc_, field, message, wParam, lParam);
  }

  static thread_local BoxDriver* current;
  static thread_local WNDPROC fieldProc_;
  DialogHost& host_;
  Act act_;
  UINT_PTR timer_ = 0;
  UINT_PTR giveUp_ = 0;
};

thread_local BoxDriver* BoxDriver::current = nullptr;
thread_local WNDPROC BoxDriver::fieldProc_ = nullptr;

// The main dialog busy as in a run: Stop enabled, the fields and Extract disabled.
class Busy {
 public:
  explicit Busy(DialogHost& host) : host_(host) { host_.SetBusy(true); }
  // A test may have destroyed the dialog, and its state with it.
  ~Busy() {
    if (IsWindow(host_.dialog())) host_.SetBusy(false);
  }
  Busy(const Busy&) = delete;
  Busy& operator=(const Busy&) = delete;

 private:
  DialogHost& host_;
};

// The stop test of a run over `host`'s dialog: its Stop button.
std::function<bool()> StopPressedOn(DialogHost& host) {
  return [&host] { return IsWindow(host.dialog()) && host.state().run.stopRequested; };
}

struct Asked {
  PasswordAnswer answer;
  Seen seen;
};

// Asks over `host`'s dialog, busy as in a run, and answers with `act` once the box is up.
// `password` starts with an old text, which every answer must replace. Unless another stop test
// is given, the dialog's Stop button stops the box.
Asked Ask(DialogHost& host, bool again, const Act& act, Secret& password, std::function<bool()> stopWanted = {}) {
  if (!stopWanted) stopWanted = StopPressedOn(host);
  host.state().run.stopRequested = false;
  password = Secret(L"old", 3);
  Busy busy(host);
  BoxDriver driver(host, act);
  const PasswordAnswer answer = AskPassword(host.dialog(), again, stopWanted, password);
  EXPECT_FALSE(driver.seen.gaveUp) << "the box did not close on its answer";
  return {answer, driver.seen};
}

// Keys as the keyboard delivers them to the box's field. They go to the field itself, not to
// whatever has the focus: other tests' programs on the same desktop can take the activation
// (and with it this thread's focus) at any moment.
void Type(HWND box, const std::wstring& text) {
  for (wchar_t unit : text) PostMessageW(GetDlgItem(box, IDC_PASSWORD), WM_CHAR, unit, 1);
}
void Press(HWND box, UINT key) {
  HWND field = GetDlgItem(box, IDC_PASSWORD);
  const LPARAM scan = LPARAM(MapVirtualKeyW(key, MAPVK_VK_TO_VSC)) << 16;
  PostMessageW(field, WM_KEYDOWN, key, scan | 1);
  PostMessageW(field, WM_KEYUP, key, scan | 1 | (LPARAM(3) << 30));
}
// A click on one of the box's buttons, as the button reports it.
void Click(HWND box, int id) {
  PostMessageW(box, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(box, id)));
}

const char* Name(PasswordAnswer answer) {
  switch (answer) {
    case PasswordAnswer::Given:
      return "Given";
    case PasswordAnswer::Cancelled:
      return "Cancelled";
    case PasswordAnswer::Stopped:
      return "Stopped";
  }
  return "?";
}

TEST(PasswordBox, ComesUpCentredOverTheMainDialogWhichStaysEnabledWithTheFocusInAPasswordField) {
  DialogHost host;
  Secret password;
  const Asked asked = Ask(host, false, [](HWND box, DialogHost&) { Click(box, IDCANCEL); }, password);
  ASSERT_NE(nullptr, asked.seen.box) << "the box never came up";
  EXPECT_EQ(L"VELK", asked.seen.caption);
  EXPECT_EQ(kFirstPrompt, asked.seen.prompt);
  EXPECT_EQ(host.dialog(), asked.seen.owner);
  EXPECT_TRUE(asked.seen.ownerEnabled);
  EXPECT_TRUE(asked.seen.focusInField);
  EXPECT_NE(0, asked.seen.fieldStyle & ES_PASSWORD);

  RECT owner;
  GetWindowRect(host.dialog(), &owner);
  const RECT& box = asked.seen.rect;
  EXPECT_LE(std::abs((box.left + box.right) - (owner.left + owner.right)), 1);
  EXPECT_LE(std::abs((box.top + box.bottom) - (owner.top + owner.bottom)), 1);
  EXPECT_FALSE(IsWindow(asked.seen.box));
}

TEST(PasswordBox, StaysOnTheScreenWhenItsOwnerIsNot) {
  struct Case {
    const char* how;
    std::function<void(HWND)> place;
  } cases[] = {
      {"half off the top left",
       [](HWND owner) { SetWindowPos(owner, nullptr, -400, -300, 0, 0, SWP_NOSIZE | SWP_NOZORDER); }},
      {"half off the bottom right",
       [](HWND owner) {
         RECT screen;
         GetWindowRect(GetDesktopWindow(), &screen);
         SetWindowPos(owner, nullptr, screen.right - 100, screen.bottom - 80, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
       }},
      {"minimised", [](HWND owner) { ShowWindow(owner, SW_MINIMIZE); }},
  };
  for (const Case& c : cases) {
    DialogHost host;
    c.place(host.dialog());
    Secret password;
    const Asked asked = Ask(host, false, [](HWND box, DialogHost&) { Click(box, IDCANCEL); }, password);
    MONITORINFO monitor = {};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromRect(&asked.seen.rect, MONITOR_DEFAULTTONEAREST), &monitor);
    const RECT& work = monitor.rcWork;
    const RECT& box = asked.seen.rect;
    EXPECT_TRUE(box.left >= work.left && box.top >= work.top && box.right <= work.right && box.bottom <= work.bottom)
        << c.how << ": " << box.left << "," << box.top << " " << box.right << "," << box.bottom;
  }
}

TEST(PasswordBox, BothTextsFitOnTheirLineInTheDialogsFont) {
  DialogHost host;
  Secret password;
  for (bool again : {false, true}) {
    SIZE needed = {};
    RECT room = {};
    Ask(host, again,
        [&](HWND box, DialogHost&) {
          HWND prompt = GetDlgItem(box, IDC_PASSWORD_PROMPT);
          wchar_t text[256] = L"";
          GetWindowTextW(prompt, text, 256);
          HDC dc = GetDC(prompt);
          HGDIOBJ font = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(prompt, WM_GETFONT, 0, 0)));
          GetTextExtentPoint32W(dc, text, lstrlenW(text), &needed);
          SelectObject(dc, font);
          ReleaseDC(prompt, dc);
          GetClientRect(prompt, &room);
          Press(box, VK_ESCAPE);
        },
        password);
    EXPECT_GT(needed.cx, 0);
    EXPECT_LE(needed.cx, room.right) << "again " << again;
    EXPECT_LE(needed.cy, room.bottom) << "again " << again;
  }
}

TEST(PasswordBox, GivesBackExactlyWhatWasTypedAndEmptiesTheField) {
  const std::wstring longPassword = std::wstring(150, L'x') + std::wstring(150, L'밀');
  struct Case {
    std::wstring typed;
    bool byEnter;  // else a click on 확인
  } cases[] = {
      {L"hunter2", true},
      {L"P@ss w0rd!~\"'\\", false},
      {L"비밀번호", true},
      {L"암호 걸린 zip 123", false},
      {L"𠀀𠀁 한자 漢字 かな", true},
      {longPassword, true},
      {L"", false},
  };
  DialogHost host;
  for (const Case& c : cases) {
    Secret password;
    const Asked asked = Ask(
        host, false,
        [&](HWND box, DialogHost&) {
          Type(box, c.typed);
          if (c.byEnter) {
            Press(box, VK_RETURN);
          } else {
            Click(box, IDOK);
          }
        },
        password);
    EXPECT_EQ(PasswordAnswer::Given, asked.answer) << Name(asked.answer) << " " << Utf8(c.typed);
    EXPECT_EQ(c.typed, Text(password)) << Utf8(c.typed);
    EXPECT_TRUE(asked.seen.fieldDestroyed);
    EXPECT_EQ(L"", asked.seen.fieldAtEnd) << Utf8(c.typed);
    EXPECT_FALSE(IsWindow(asked.seen.box));
  }
}

TEST(PasswordBox, CancelledByTheCancelButtonEscOrTheCloseButton) {
  struct Case {
    const char* how;
    Act act;
  } cases[] = {
      {"취소", [](HWND box, DialogHost&) { Click(box, IDCANCEL); }},
      {"Esc", [](HWND box, DialogHost&) { Press(box, VK_ESCAPE); }},
      {"close button", [](HWND box, DialogHost&) { PostMessageW(box, WM_SYSCOMMAND, SC_CLOSE, 0); }},
  };
  DialogHost host;
  for (const Case& c : cases) {
    Secret password;
    const Asked asked = Ask(
        host, false,
        [&](HWND box, DialogHost& owner) {
          Type(box, L"반쯤 쓴 암호");
          c.act(box, owner);
        },
        password);
    EXPECT_EQ(PasswordAnswer::Cancelled, asked.answer) << Name(asked.answer) << " " << c.how;
    EXPECT_TRUE(password.empty()) << c.how;
    EXPECT_EQ(L"", asked.seen.fieldAtEnd) << c.how;
    EXPECT_FALSE(IsWindow(asked.seen.box)) << c.how;
  }
}

TEST(PasswordBox, AskedAgainSaysThePasswordWasWrong) {
  DialogHost host;
  Secret password;
  const Asked asked = Ask(
      host, true,
      [](HWND box, DialogHost&) {
        Type(box, L"second try");
        Press(box, VK_RETURN);
      },
      password);
  EXPECT_EQ(kAgainPrompt, asked.seen.prompt);
  EXPECT_EQ(PasswordAnswer::Given, asked.answer) << Name(asked.answer);
  EXPECT_EQ(L"second try", Text(password));
}

// A stop flag that another thread sets while the box waits for the user.
struct StopElsewhere {
  std::atomic<bool> stop{false};
  std::thread thread;
};

TEST(PasswordBox, StopClosesTheBoxWhateverWasTyped) {
  struct Case {
    const char* how;
    Act act;
  } cases[] = {
      // The main dialog's own Stop button, clicked while the box is up.
      {"Stop", [](HWND, DialogHost& host) { host.PostCommand(IDC_STOP); }},
      // A run's owner going away takes the box with it.
      {"owner destroyed", [](HWND, DialogHost& host) { DestroyWindow(host.dialog()); }},
  };
  for (const Case& c : cases) {
    DialogHost host;
    Secret password;
    const Asked asked = Ask(
        host, false,
        [&](HWND box, DialogHost& owner) {
          Type(box, L"typed");
          c.act(box, owner);
        },
        password);
    EXPECT_EQ(PasswordAnswer::Stopped, asked.answer) << Name(asked.answer) << " " << c.how;
    EXPECT_TRUE(password.empty()) << c.how;
    EXPECT_TRUE(asked.seen.fieldDestroyed) << c.how;
    EXPECT_EQ(L"", asked.seen.fieldAtEnd) << c.how;
    EXPECT_FALSE(IsWindow(asked.seen.box)) << c.how;
  }
}

TEST(PasswordBox, AQuitClosesTheBoxAndIsLeftForTheLoopsFurtherOut) {
  DialogHost host;
  Secret password;
  const Asked asked = Ask(host, false, [](HWND, DialogHost&) { PostQuitMessage(7); }, password);
  EXPECT_EQ(PasswordAnswer::Stopped, asked.answer) << Name(asked.answer);
  EXPECT_FALSE(IsWindow(asked.seen.box));
  MSG quit;
  ASSERT_TRUE(PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(7u, quit.wParam);
}

TEST(PasswordBox, AStopSetOnAnotherThreadIsSeenWithNothingInTheQueue) {
  DialogHost host;
  Secret password;
  StopElsewhere elsewhere;
  const Asked asked = Ask(
      host, false,
      [&](HWND, DialogHost&) {
        elsewhere.thread = std::thread([&elsewhere] {
          Sleep(300);
          elsewhere.stop = true;
        });
      },
      password, [&elsewhere] { return elsewhere.stop.load(); });
  elsewhere.thread.join();
  EXPECT_EQ(PasswordAnswer::Stopped, asked.answer) << Name(asked.answer);
  EXPECT_TRUE(password.empty());
  EXPECT_FALSE(IsWindow(asked.seen.box));
}

}  // namespace
