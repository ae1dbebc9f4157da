#include "app/MainDialog.h"

#include <windows.h>
#include <commctrl.h>
#include <shlobj.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>

#include "app/CodePage.h"
#include "app/resource.h"
#include "tests/support/DialogHost.h"
#include "tests/support/TestSupport.h"
#include "tests/support/Texts.h"
#include "tests/support/ZipMaker.h"

namespace {


// Controls of the system's open-file dialog and folder browser.
constexpr int kFileNameBox = 0x47c;
constexpr int kFileTypeBox = 0x470;
constexpr int kBrowserTitle = 0x3742;
constexpr int kBrowserStatus = 0x3743;

std::wstring WindowText(HWND window) {
  wchar_t text[1024] = L"";
  GetWindowTextW(window, text, 1024);
  return text;
}

std::wstring ItemText(HWND dialog, int id) { return WindowText(GetDlgItem(dialog, id)); }

// Calls `step` from the message loops that run while it lives (through a thread timer), again
// and again until it returns true. That is how a test acts inside a modal loop, and waits for
// the dialog there to be ready: a dialog becomes visible only when its WM_INITDIALOG is over,
// and code inside that may itself pump messages.
class Repeating {
 public:
  explicit Repeating(std::function<bool()> step) {
    step_ = std::move(step);
    timer_ = SetTimer(nullptr, 0, USER_TIMER_MINIMUM, Tick);
  }
  ~Repeating() {
    KillTimer(nullptr, timer_);
    step_ = nullptr;
  }
  Repeating(const Repeating&) = delete;
  Repeating& operator=(const Repeating&) = delete;

 private:
  static void CALLBACK Tick(HWND, UINT, UINT_PTR timer, DWORD) {
    if (step_ && step_()) {
      KillTimer(nullptr, timer);
      step_ = nullptr;
    }
  }
  static thread_local std::function<bool()> step_;
  UINT_PTR timer_;
};

thread_local std::function<bool()> Repeating::step_;

bool IsReady(HWND dialog) { return dialog != nullptr && IsWindowVisible(dialog); }

TEST(MainDialog, StartsIdleCentredWithItsIconsAndTheFocusOnTheArchiveField) {
  DialogHost host;
  ASSERT_NE(nullptr, host.startUp().largeIcon);
  ASSERT_NE(nullptr, host.startUp().smallIcon);
  HWND dialog = host.dialog();
  EXPECT_EQ(host.startUp().largeIcon, reinterpret_cast<HICON>(SendMessageW(dialog, WM_GETICON, ICON_BIG, 0)));
  EXPECT_EQ(host.startUp().smallIcon, reinterpret_cast<HICON>(SendMessageW(dialog, WM_GETICON, ICON_SMALL, 0)));

  RECT desktop;
  RECT rect;
  GetWindowRect(GetDesktopWindow(), &desktop);
  GetWindowRect(dialog, &rect);
  EXPECT_EQ((desktop.right - (rect.right - rect.left)) / 2, rect.left);
  EXPECT_EQ((desktop.bottom - (rect.bottom - rect.top)) / 2, rect.top);

  EXPECT_NE(0, GetWindowLongW(dialog, GWL_EXSTYLE) & WS_EX_ACCEPTFILES);
  EXPECT_EQ(host.item(IDC_ARCHIVE_PATH), GetFocus());
  EXPECT_EQ(L"", host.Text(IDC_ARCHIVE_PATH));
  EXPECT_EQ(L"", host.Text(IDC_DEST_PATH));
  EXPECT_TRUE(host.IsEnabled(IDC_EXTRACT));
  EXPECT_FALSE(host.IsEnabled(IDC_STOP));
}

TEST(MainDialog, TheCodePageRowsAreInTableOrderAndJapaneseIsSelected) {
  struct Row {
    const wchar_t* label;
    unsigned codePage;
  } rows[] = {{L"일본어", 932},      {L"중국어(간체)", 936}, {L"중국어(번체)", 950},
              {L"한글(CP949)", 949}, {L"유니코드(UTF-8)", 65001}};
  DialogHost host;
  HWND combo = host.item(IDC_CODE_PAGE);
  EXPECT_EQ(0, SendMessageW(combo, CB_GETCURSEL, 0, 0));
  EXPECT_EQ(L"일본어", WindowText(combo));
  ASSERT_EQ(5, SendMessageW(combo, CB_GETCOUNT, 0, 0));
  for (int i = 0; i < 5; ++i) {
    wchar_t label[64] = L"";
    SendMessageW(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(label));
    EXPECT_EQ(std::wstring(rows[i].label), label) << i;
    EXPECT_EQ(rows[i].codePage, unsigned(SendMessageW(combo, CB_GETITEMDATA, i, 0))) << i;
    // A run takes the selected row's code page before it tests the archive field.
    host.Extract(L"", L"", i);
    EXPECT_EQ(rows[i].codePage, SelectedCodePage(host.dialog())) << i;
    EXPECT_EQ(std::vector<std::wstring>{kChooseFirst}, host.TakeBoxes());
  }
}

TEST(MainDialog, TheCommandLineArchiveFillsBothFields) {
  struct Case {
    const wchar_t* archive;
    const wchar_t* archiveField;
    const wchar_t* destinationField;
  } cases[] = {
      {L"", L"", L""},
      {L"C:\\my files\\photos.zip", L"C:\\my files\\photos.zip", L"C:\\my files\\photos\\"},
      {L"a.zip b.zip", L"a.zip b.zip", L"a.zip b\\"},
      {L"C:\\down\\pics", L"C:\\down\\pics", L""},
  };
  for (const Case& c : cases) {
    DialogHost host(c.archive);
    EXPECT_EQ(c.archiveField, host.Text(IDC_ARCHIVE_PATH)) << Utf8(c.archive);
    EXPECT_EQ(c.destinationField, host.Text(IDC_DEST_PATH)) << Utf8(c.archive);
  }
}

TEST(MainDialog, ADropPutsItsFirstFileInTheFields) {
  const std::wstring longName = L"C:\\" + std::wstring(300, L'x') + L".zip";
  struct Case {
    std::vector<std::wstring> names;
    std::wstring archiveField;
    std::wstring destinationField;
  } cases[] = {
      {{L"C:\\in\\first.zip", L"C:\\in\\second.rar", L"C:\\in\\third.lzh"}, L"C:\\in\\first.zip", L"C:\\in\\first\\"},
      {{L"C:\\in\\one..lzh"}, L"C:\\in\\one..lzh", L"C:\\in\\one\\"},
      // No dot: the destination keeps what it had.
      {{L"C:\\in\\archive", L"C:\\in\\b.zip"}, L"C:\\in\\archive", L"D:\\kept\\"},
      // A name longer than the path buffer is cut to 259 characters, here before its dot.
      {{longName}, longName.substr(0, 259), L"D:\\kept\\"},
  };
  for (const Case& c : cases) {
    DialogHost host;
    host.SetText(IDC_ARCHIVE_PATH, L"D:\\kept.zip");
    host.SetText(IDC_DEST_PATH, L"D:\\kept\\");
    HDROP drop = MakeDrop(c.names);
    EXPECT_EQ(FALSE, SendMessageW(host.dialog(), WM_DROPFILES, reinterpret_cast<WPARAM>(drop), 0));
    EXPECT_EQ(c.archiveField, host.Text(IDC_ARCHIVE_PATH)) << Utf8(c.names[0]);
    EXPECT_EQ(c.destinationField, host.Text(IDC_DEST_PATH)) << Utf8(c.names[0]);
    // The drop has been released.
    EXPECT_EQ(UINT(GMEM_INVALID_HANDLE), GlobalFlags(drop));
  }
}

TEST(MainDialog, CancelledPickersChangeNothing) {
  DialogHost host;
  host.SetText(IDC_ARCHIVE_PATH, L"C:\\typed\\a.zip");
  host.SetText(IDC_DEST_PATH, L"C:\\typed\\out\\");
  host.Command(IDC_BROWSE_ARCHIVE);
  host.Command(IDC_BROWSE_DEST);
  const std::vector<DialogEvent> events = host.TakeEvents();
  ASSERT_EQ(2u, events.size());
  EXPECT_EQ(L"파일 선택", events[0].caption);
  EXPECT_EQ(DialogEvent::kBox, events[1].kind);
  EXPECT_EQ(L"C:\\typed\\a.zip", host.Text(IDC_ARCHIVE_PATH));
  EXPECT_EQ(L"C:\\typed\\out\\", host.Text(IDC_DEST_PATH));
}

TEST(MainDialog, TheOpenFileDialogOffersTheFilterAndFillsBothFields) {
  TempFolder temp;
  ASSERT_TRUE(MakeZip(temp / L"사진 모음.zip", {{"a.txt", "a"}}));
  DialogHost host;
  host.SetText(IDC_DEST_PATH, L"C:\\before\\");
  std::vector<std::wstring> types;
  LRESULT selectedType = -1;
  HWND picker = nullptr;
  host.OnDialog([&](HWND window) { picker = window; });
  Repeating choose([&] {
    if (!IsReady(picker)) return false;
    HWND typeBox = GetDlgItem(picker, kFileTypeBox);
    for (LRESULT i = 0, count = SendMessageW(typeBox, CB_GETCOUNT, 0, 0); i < count; ++i) {
      wchar_t label[128] = L"";
      SendMessageW(typeBox, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(label));
      types.push_back(label);
    }
    selectedType = SendMessageW(typeBox, CB_GETCURSEL, 0, 0);
    SetDlgItemTextW(picker, kFileNameBox, (temp / L"사진 모음.zip").c_str());
    PostMessageW(picker, WM_COMMAND, IDOK, 0);
    return true;
  });
  host.Command(IDC_BROWSE_ARCHIVE);
  const std::vector<DialogEvent> events = host.TakeEvents();
  ASSERT_EQ(1u, events.size());
  EXPECT_EQ(L"파일 선택", events[0].caption);
  EXPECT_EQ((std::vector<std::wstring>{L"지원하는 파일", L"ZIP파일", L"RAR파일", L"LZH파일", L"ALZ파일", L"모든파일"}),
            types);
  EXPECT_EQ(0, selectedType);
  EXPECT_EQ(temp / L"사진 모음.zip", host.Text(IDC_ARCHIVE_PATH));
  EXPECT_EQ(temp / L"사진 모음\\", host.Text(IDC_DEST_PATH));
}

BOOL CALLBACK KeepListView(HWND window, LPARAM found) {
  wchar_t kind[64] = L"";
  GetClassNameW(window, kind, 64);
  if (wcscmp(kind, WC_LISTVIEWW) != 0) return TRUE;
  *reinterpret_cast<HWND*>(found) = window;
  return FALSE;
}

// The list view of the open-file dialog, wherever in its window it lies.
HWND FileList(HWND picker) {
  HWND found = nullptr;
  EnumChildWindows(picker, KeepListView, reinterpret_cast<LPARAM>(&found));
  return found;
}

std::vector<std::wstring> ListedFiles(HWND list) {
  std::vector<std::wstring> names;
  for (int i = 0, count = ListView_GetItemCount(list); i < count; ++i) {
    wchar_t name[MAX_PATH] = L"";
    ListView_GetItemText(list, i, 0, name, MAX_PATH);
    names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The dialog opens in the temporary folder, then shows its archives under the first type and
// its LZH archives, of either extension, under LZH파일.
TEST(MainDialog, TheOpenFileDialogListsLzhArchivesOfBothExtensions) {
  TempFolder temp;
  for (const wchar_t* name : {L"a.lha", L"b.LZH", L"c.zip", L"d.rar", L"e.txt"}) ASSERT_TRUE(WriteBytes(temp / name, "x"));
  DialogHost host;
  HWND picker = nullptr;
  host.OnDialog([&](HWND window) { picker = window; });
  enum Step { kOpenFolder, kReadFirstType, kReadLzhType } step = kOpenFolder;
  std::vector<std::wstring> firstType, lzhType;
  int ticks = 0;
  Repeating act([&] {
    if (!IsReady(picker)) return false;
    HWND list = FileList(picker);
    HWND typeBox = GetDlgItem(picker, kFileTypeBox);
    // Wine fills the list a few ticks after a change of folder or type; after some 20 s the
    // lists are left to the assertions.
    const bool giveUp = ++ticks > 2000;
    switch (step) {
      case kOpenFolder:
        SetDlgItemTextW(picker, kFileNameBox, (temp.path() + L"\\").c_str());
        SendMessageW(picker, WM_COMMAND, IDOK, 0);
        step = kReadFirstType;
        return false;
      case kReadFirstType:
        firstType = ListedFiles(list);
        if (firstType.size() < 4 && !giveUp) return false;
        // As a pick from the drop-down list tells it.
        SendMessageW(typeBox, CB_SETCURSEL, 3, 0);
        for (WORD notification : {CBN_SELCHANGE, CBN_SELENDOK}) {
          SendMessageW(picker, WM_COMMAND, MAKEWPARAM(kFileTypeBox, notification), reinterpret_cast<LPARAM>(typeBox));
        }
        step = kReadLzhType;
        return false;
      case kReadLzhType:
        lzhType = ListedFiles(list);
        if (lzhType.size() != 2 && !giveUp) return false;
        PostMessageW(picker, WM_COMMAND, IDCANCEL, 0);
        return true;
    }
    return true;
  });
  host.Command(IDC_BROWSE_ARCHIVE);
  EXPECT_EQ((std::vector<std::wstring>{L"a.lha", L"b.LZH", L"c.zip", L"d.rar"}), firstType);
  EXPECT_EQ((std::vector<std::wstring>{L"a.lha", L"b.LZH"}), lzhType);
  EXPECT_EQ(L"", host.Text(IDC_ARCHIVE_PATH));
}

// Folders that every Wine prefix has: Wine's browser selects a folder under the user's profile
// (where the temporary folder is) by its path only now and then.
TEST(MainDialog, TheFolderBrowserStartsAtTheDestinationAndShowsTheSelectedFolder) {
  const std::wstring start = L"C:\\windows\\system32";
  const std::wstring other = L"C:\\windows\\Fonts";
  DialogHost host;
  host.SetText(IDC_DEST_PATH, start + L"\\");
  std::wstring title;
  std::wstring statusAtStart;
  std::wstring statusAfterChange;
  HWND browser = nullptr;
  host.OnDialog([&](HWND window) { browser = window; });
  Repeating choose([&] {
    if (!IsReady(browser)) return false;
    title = ItemText(browser, kBrowserTitle);
    statusAtStart = ItemText(browser, kBrowserStatus);
    SendMessageW(browser, BFFM_SETSELECTIONW, TRUE, reinterpret_cast<LPARAM>(other.c_str()));
    statusAfterChange = ItemText(browser, kBrowserStatus);
    PostMessageW(browser, WM_COMMAND, IDOK, 0);
    return true;
  });
  host.Command(IDC_BROWSE_DEST);
  EXPECT_EQ(L"압축풀 경로 선택", title);
  EXPECT_EQ(start, statusAtStart);
  EXPECT_EQ(other, statusAfterChange);
  // The chosen folder comes back without a final backslash.
  EXPECT_EQ(other, host.Text(IDC_DEST_PATH));

  // Type another destination, open the browser again and cancel: the typed text stays.
  host.SetText(IDC_DEST_PATH, L"D:\\typed\\");
  host.OnDialog([](HWND window) { PostMessageW(window, WM_COMMAND, IDCANCEL, 0); });
  host.Command(IDC_BROWSE_DEST);
  EXPECT_EQ(L"D:\\typed\\", host.Text(IDC_DEST_PATH));
}

TEST(MainDialog, TheAboutBoxIsTheOnlyBoxWithTheWarningIcon) {
  DialogHost host;
  host.Command(IDC_ABOUT);
  host.Extract(L"", L"");
  const std::vector<DialogEvent> events = host.TakeEvents();
  ASSERT_EQ(2u, events.size());
  EXPECT_EQ(AboutText(VELK_HOME_PAGE), events[0].text);
  EXPECT_EQ(kBoxCaption, events[0].caption);
  EXPECT_EQ(UINT(MB_ICONWARNING), events[0].style);
  EXPECT_EQ(kChooseFirst, events[1].text);
  EXPECT_EQ(0u, events[1].style);
}

TEST(MainDialog, CommandsAndDropsDuringARunAreHandledWhileItKeepsItsPaths) {
  TempFolder temp;
  // Large enough to be written block by block on the run's thread, its line first, for long
  // enough that the dialog answers meanwhile.
  ASSERT_TRUE(MakeZipOfZeros(temp / L"a.zip", "one.txt", 32ull << 20, {{"two.txt", "2"}}));
  DialogHost host;
  host.SetText(IDC_ARCHIVE_PATH, temp / L"a.zip");
  host.SetText(IDC_DEST_PATH, temp / L"out\\");
  // Queued at the first line, they arrive through the run's message pump.
  host.OnNextMemberLine([&] {
    host.PostCommand(IDC_ABOUT);
    PostMessageW(host.dialog(), WM_DROPFILES, reinterpret_cast<WPARAM>(MakeDrop({temp / L"dropped.rar"})), 0);
  });
  host.Extract();

  const std::vector<DialogEvent> events = host.TakeEvents();
  ASSERT_EQ(4u, events.size());
  EXPECT_EQ(L"one.txt,33554432bytes", events[0].text);
  EXPECT_EQ(DialogEvent::kBox, events[1].kind);
  EXPECT_EQ(AboutText(VELK_HOME_PAGE), events[1].text);
  EXPECT_EQ(L"two.txt,1bytes", events[2].text);
  EXPECT_EQ(kFinished, events[3].text);
  EXPECT_TRUE(events[0].busy);
  EXPECT_TRUE(events[1].busy);
  EXPECT_TRUE(events[2].busy);
  EXPECT_FALSE(events[3].busy);
  EXPECT_EQ((std::vector<std::wstring>{L"one.txt", L"two.txt"}), ListTree(temp / L"out"));
  EXPECT_EQ(temp / L"dropped.rar", host.Text(IDC_ARCHIVE_PATH));
  EXPECT_EQ(temp / L"dropped\\", host.Text(IDC_DEST_PATH));
  EXPECT_TRUE(host.IsEnabled(IDC_EXTRACT));
  EXPECT_TRUE(host.IsEnabled(IDCANCEL));
  EXPECT_FALSE(host.IsEnabled(IDC_STOP));
}

TEST(MainDialog, ATypedArchiveTakesTheDestinationAlongUntilTheUserChoosesOne) {
  struct Step {
    int field;
    const wchar_t* text;
    const wchar_t* destination;  // the destination field afterwards
  } steps[] = {
      {IDC_ARCHIVE_PATH, L"C:\\down\\one.zip", L"C:\\down\\one\\"},
      // A second archive never lands in the first one's folder.
      {IDC_ARCHIVE_PATH, L"C:\\down\\two.zip", L"C:\\down\\two\\"},
      // Explorer's "Copy as path" puts the path in quotes.
      {IDC_ARCHIVE_PATH, L"\"C:\\my files\\three.rar\"", L"C:\\my files\\three\\"},
      // Without a dot nothing is derived, and the destination still follows afterwards.
      {IDC_ARCHIVE_PATH, L"C:\\down\\four", L"C:\\my files\\three\\"},
      {IDC_ARCHIVE_PATH, L"C:\\down\\four.lzh", L"C:\\down\\four\\"},
      // The user's own destination stays, whatever archive comes next.
      {IDC_DEST_PATH, L"D:\\mine\\", L"D:\\mine\\"},
      {IDC_ARCHIVE_PATH, L"C:\\down\\five.zip", L"D:\\mine\\"},
      // Until it is emptied.
      {IDC_DEST_PATH, L"", L""},
      {IDC_ARCHIVE_PATH, L"C:\\down\\six.zip", L"C:\\down\\six\\"},
  };
  DialogHost host;
  for (const Step& step : steps) {
    host.SetText(step.field, step.text);
    EXPECT_EQ(step.destination, host.Text(IDC_DEST_PATH)) << Utf8(step.text);
  }
  // A path that the dialog itself puts in the field sets the destination as always.
  PostMessageW(host.dialog(), WM_DROPFILES, reinterpret_cast<WPARAM>(MakeDrop({L"C:\\down\\seven.zip"})), 0);
  host.SetText(IDC_DEST_PATH, L"D:\\mine\\");
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
  EXPECT_EQ(L"C:\\down\\seven\\", host.Text(IDC_DEST_PATH));
}

TEST(MainDialog, ClosingDuringARunStopsItAndEndsTheDialogAfterIt) {
  TempFolder temp;
  ASSERT_TRUE(MakeZipOfZeros(temp / L"big.zip", "big.bin", 64ull << 20, {{"after.txt", "later"}}));
  struct Close {
    const char* how;
    UINT message;
    WPARAM wParam;
  } closes[] = {
      {"WM_CLOSE (Alt+F4)", WM_CLOSE, 0},
      {"the caption's close button", WM_SYSCOMMAND, SC_CLOSE},
      // 종료(&C) is disabled and Esc stops the run only: this comes from another program.
      {"IDCANCEL sent from outside", WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED)},
  };
  for (const Close& close : closes) {
    TempFolder out;
    DialogHost host;
    ShowWindow(host.dialog(), SW_SHOWNA);
    host.SetText(IDC_ARCHIVE_PATH, temp / L"big.zip");
    host.SetText(IDC_DEST_PATH, out.path());
    host.OnNextMemberLine([&] { PostMessageW(host.dialog(), close.message, close.wParam, 0); });
    host.Extract();
    EXPECT_EQ(Ended({L"big.bin,67108864bytes", kStopped}), host.Lines()) << close.how;
    EXPECT_FALSE(IsWindowVisible(host.dialog())) << close.how;
    EXPECT_EQ((std::vector<std::wstring>{}), ListTree(out.path())) << close.how;
  }
}

// Closing during a burst of small files waits for the writers: the dialog ends once the run has
// returned, and what is on disk is what the log says.
TEST(MainDialog, ClosingDuringABurstOfSmallFilesWaitsForTheWriters) {
  TempFolder temp;
  std::vector<ZipEntry> entries;
  for (int i = 0; i < 2000; ++i) entries.push_back({std::to_string(i) + ".txt", std::string(3000, 'y')});
  ASSERT_TRUE(MakeZip(temp / L"burst.zip", entries));
  TempFolder out;
  DialogHost host;
  ShowWindow(host.dialog(), SW_SHOWNA);
  host.SetText(IDC_ARCHIVE_PATH, temp / L"burst.zip");
  host.SetText(IDC_DEST_PATH, out.path());
  host.OnNextMemberLine([&] { PostMessageW(host.dialog(), WM_CLOSE, 0, 0); });
  host.Extract();
  const std::vector<std::wstring> lines = host.Lines();
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(kStopped, lines[lines.size() - 2]);
  EXPECT_FALSE(IsWindowVisible(host.dialog()));
  EXPECT_EQ(lines.size() - 2, ListTree(out.path()).size());
}

TEST(MainDialog, TheFocusComesBackWhenARunEnds) {
  TempFolder temp;
  ASSERT_TRUE(MakeZip(temp / L"a.zip", {{"one.txt", "1"}}));
  struct Case {
    int before;      // the focused control when Extract is pressed
    bool clickStop;  // Stop is clicked during the run, which takes the focus
    int after;
  } cases[] = {
      {IDC_EXTRACT, false, IDC_EXTRACT},
      {IDC_ARCHIVE_PATH, false, IDC_ARCHIVE_PATH},
      {IDC_DEST_PATH, false, IDC_DEST_PATH},
      {IDC_CODE_PAGE, false, IDC_CODE_PAGE},
      {IDC_EXTRACT, true, IDC_EXTRACT},
  };
  for (const Case& c : cases) {
    DialogHost host;
    ShowWindow(host.dialog(), SW_SHOW);
    host.SetText(IDC_ARCHIVE_PATH, temp / L"a.zip");
    host.SetText(IDC_DEST_PATH, temp / L"out");
    SetFocus(host.item(c.before));
    // Arrives through the run's pump, while Stop is enabled.
    if (c.clickStop) PostMessageW(host.dialog(), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(host.item(IDC_STOP)), TRUE);
    host.Extract();
    EXPECT_EQ(host.item(c.after), GetFocus()) << c.before << (c.clickStop ? " with Stop" : "");
  }
}

// The modal dialog, driven from inside its own loop: once it is shown, the focus goes to a
// control and a key is posted to it, which the dialog manager turns into a command.
thread_local HWND modalDialog = nullptr;

BOOL CALLBACK EndThreadDialog(HWND window, LPARAM) {
  EndDialog(window, -1);
  return FALSE;
}

// Ends a dialog that the key did not end, or that never had the focus for the key, so that the
// test fails instead of waiting forever.
void CALLBACK GiveUp(HWND, UINT, UINT_PTR timer, DWORD) {
  KillTimer(nullptr, timer);
  if (IsWindow(modalDialog)) {
    EndDialog(modalDialog, -1);
  } else {
    EnumThreadWindows(GetCurrentThreadId(), EndThreadDialog, 0);
  }
}

TEST(MainDialog, EnterAndEscEndTheModalDialog) {
  struct KeyPress {
    int focus;
    WPARAM key;
    INT_PTR result;
  } presses[] = {
      {IDC_ARCHIVE_PATH, VK_RETURN, IDOK},     {IDC_DEST_PATH, VK_RETURN, IDOK},
      {IDC_ARCHIVE_PATH, VK_ESCAPE, IDCANCEL}, {IDC_DEST_PATH, VK_ESCAPE, IDCANCEL},
      {IDC_CODE_PAGE, VK_RETURN, IDOK},        {IDC_CODE_PAGE, VK_ESCAPE, IDCANCEL},
  };
  const DialogStartUp startUp = PrepareStartUp(GetModuleHandleW(nullptr), {});
  for (const KeyPress& press : presses) {
    int focusAtStart = 0;
    modalDialog = nullptr;
    const UINT_PTR giveUp = SetTimer(nullptr, 0, 30000, GiveUp);
    Repeating pressKey([&] {
      HWND focus = GetFocus();
      if (focus == nullptr || !IsReady(GetAncestor(focus, GA_ROOT))) return false;
      focusAtStart = GetDlgCtrlID(focus);
      modalDialog = GetAncestor(focus, GA_ROOT);
      HWND target = GetDlgItem(modalDialog, press.focus);
      SetFocus(target);
      PostMessageW(target, WM_KEYDOWN, press.key, 1);
      PostMessageW(target, WM_KEYUP, press.key, 0xC0000001);
      return true;
    });
    const INT_PTR result =
        DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_MAIN), nullptr, MainDialog,
                        reinterpret_cast<LPARAM>(&startUp));
    KillTimer(nullptr, giveUp);
    EXPECT_EQ(press.result, result) << press.focus << " " << press.key;
    EXPECT_EQ(IDC_ARCHIVE_PATH, focusAtStart);
  }
}

TEST(MainDialog, OpeningTheDestinationShowsItsFolder) {
  TempFolder temp;
  const std::wstring name = L"열어 볼 폴더 " + std::to_wstring(GetCurrentProcessId());
  ASSERT_TRUE(CreateDirectoryW((temp / name).c_str(), nullptr));
  DialogHost host;
  host.SetText(IDC_DEST_PATH, temp / name + L"\\");
  host.Command(IDC_OPEN_DEST);
  HWND folder = AwaitOtherProcessWindow(name);
  ASSERT_NE(nullptr, folder);
  CloseOtherProcess(folder);
  EXPECT_TRUE(host.TakeEvents().empty());
}

}  // namespace
