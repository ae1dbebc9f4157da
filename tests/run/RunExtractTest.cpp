#include <windows.h>
#include <commctrl.h>
#include <gtest/gtest.h>

#include "app/CodePage.h"
#include "app/resource.h"
#include "tests/support/DialogHost.h"
#include "tests/support/RarWriter.h"
#include "tests/support/TestSupport.h"
#include "tests/support/Texts.h"
#include "tests/support/ZipMaker.h"

namespace {

TEST(RunExtract, InputTestsShowABoxAndLogNothing) {
  TempFolder temp;
  ASSERT_TRUE(WriteBytes(temp / L"file.txt", "x"));
  struct Case {
    std::wstring archive;
    const wchar_t* box;
  } cases[] = {
      {L"", kChooseFirst},
      {temp.path(), kBadPath},
      {temp.path() + L"\\", kBadPath},
      {temp / L"missing.zip", kBadPath},
  };
  for (const Case& c : cases) {
    DialogHost host;
    host.SelectCodePage(2);
    host.state().run.stopRequested = true;
    host.Extract(c.archive, temp / L"out\\", 2);
    const std::vector<DialogEvent> events = host.TakeEvents();
    ASSERT_EQ(1u, events.size()) << Utf8(c.archive);
    EXPECT_EQ(DialogEvent::kBox, events[0].kind);
    EXPECT_EQ(c.box, events[0].text);
    EXPECT_EQ(kBoxCaption, events[0].caption);
    EXPECT_EQ(0u, events[0].style);
    EXPECT_FALSE(events[0].busy);
    EXPECT_TRUE(host.Lines().empty());
    EXPECT_FALSE(host.IsEnabled(IDC_STOP));
    // The stop request is cleared and the code page read before the inputs are tested.
    EXPECT_FALSE(host.state().run.stopRequested);
    EXPECT_EQ(950u, SelectedCodePage(host.dialog()));
  }
  EXPECT_FALSE(FolderExists(temp / L"out"));
}

TEST(RunExtract, ABlankDestinationShowsABoxAndWritesNothing) {
  TempFolder temp;
  // Unwritten, it would land in the current folder or at the root of the current drive.
  const std::wstring name = L"velk-blank-destination-" + std::to_wstring(GetCurrentProcessId()) + L".txt";
  ASSERT_TRUE(MakeZip(temp / L"a.zip", {{Utf8(name), "f"}}));
  wchar_t previous[MAX_PATH];
  GetCurrentDirectoryW(MAX_PATH, previous);
  SetCurrentDirectoryW(temp.path().c_str());
  for (const wchar_t* destination : {L"", L" ", L"   "}) {
    DialogHost host;
    host.Extract(temp / L"a.zip", destination);
    const std::vector<DialogEvent> events = host.TakeEvents();
    ASSERT_EQ(1u, events.size());
    EXPECT_EQ(kNoDestination, events[0].text);
    EXPECT_EQ(kBoxCaption, events[0].caption);
    EXPECT_EQ(0u, events[0].style);
    EXPECT_TRUE(host.Lines().empty());
  }
  SetCurrentDirectoryW(previous);
  EXPECT_EQ((std::vector<std::wstring>{L"a.zip"}), ListTree(temp.path()));
  EXPECT_FALSE(FileExists(temp.path().substr(0, 3) + name));
}

TEST(RunExtract, AnArchivePathInQuotesIsReadWithoutThem) {
  TempFolder temp;
  ASSERT_TRUE(MakeZip(temp / L"a b.zip", {{"f.txt", "f"}}));
  DialogHost host;
  host.Extract(L"\"" + (temp / L"a b.zip") + L"\"", temp / L"out");
  EXPECT_EQ(Ended({L"f.txt,1bytes"}), host.Lines());
  EXPECT_EQ("f", ReadBytes(temp / L"out\\f.txt"));
}

TEST(RunExtract, AFileNoExtractorTakesGetsTheBoxThenTheEnd) {
  TempFolder temp;
  for (const wchar_t* name : {L"notes.zip", L"notes.rar", L"notes.lzh.txt", L"notes"}) {
    ASSERT_TRUE(WriteBytes(temp / name, "just some text, not an archive\r\n"));
    DialogHost host;
    host.Extract(temp / name, temp / L"out\\");
    const std::vector<DialogEvent> events = host.TakeEvents();
    ASSERT_EQ(2u, events.size()) << Utf8(name);
    EXPECT_EQ(DialogEvent::kBox, events[0].kind);
    EXPECT_EQ(kCannotExtract, events[0].text);
    EXPECT_FALSE(events[0].busy);
    EXPECT_EQ(DialogEvent::kLine, events[1].kind);
    EXPECT_EQ(kFinished, events[1].text);
    EXPECT_FALSE(events[1].busy);
  }
}

TEST(RunExtract, RunsAppendBelowEachOtherAndBusyLastsWhileTheExtractorWorks) {
  TempFolder temp;
  ASSERT_TRUE(MakeZip(temp / L"a.zip", {{"one.txt", "1"}, {"two.txt", "22"}}));
  DialogHost host;
  for (int run = 0; run < 2; ++run) host.Extract(temp / L"a.zip", temp / L"out");
  const std::vector<std::wstring> once = {L"one.txt,1bytes", L"two.txt,2bytes", kFinished};
  std::vector<std::wstring> twice = once;
  twice.insert(twice.end(), once.begin(), once.end());
  EXPECT_EQ(twice, host.Lines());

  for (const DialogEvent& event : host.TakeEvents()) {
    EXPECT_EQ(event.text != kFinished, event.busy) << Utf8(event.text);
  }
  EXPECT_TRUE(host.IsEnabled(IDC_EXTRACT));
  EXPECT_TRUE(host.IsEnabled(IDC_ARCHIVE_PATH));
  EXPECT_FALSE(host.IsEnabled(IDC_STOP));
}

// ZIP and RAR count their members before the first one, and the dialog answers meanwhile: a
// stop then ends the run before any member, with no totals shown.
TEST(RunExtract, AStopWhileTheMembersAreCountedEndsTheRunThere) {
  TempFolder temp;
  ASSERT_TRUE(MakeZip(temp / L"a.zip", {{"one.txt", "1"}, {"two.txt", "22"}}));
  ASSERT_TRUE(WriteBytes(temp / L"a.rar", MakeRar5({{L"one.txt", "1"}, {L"two.txt", "22"}})));
  for (const wchar_t* archive : {L"a.zip", L"a.rar"}) {
    TempFolder out;
    DialogHost host;
    host.ExtractAndStop(temp / archive, out / L"out");
    EXPECT_EQ(Ended({kStopped}), host.Lines()) << Utf8(archive);
    EXPECT_EQ(L"0, 중지", host.Text(IDC_PROGRESS_TEXT)) << Utf8(archive);
    EXPECT_TRUE(ListTree(out.path()).empty()) << Utf8(archive);
    EXPECT_FALSE(host.IsEnabled(IDC_STOP)) << Utf8(archive);
  }
}

TEST(RunExtract, TheProgressTextSumsUpEachRunAndTheNextRunClearsIt) {
  TempFolder temp;
  ASSERT_TRUE(MakeZip(temp / L"good.zip", {{"a.txt", std::string(300, 'a')}, {"dir/", ""}, {"b.txt", std::string(100, 'b')}}));
  ASSERT_TRUE(MakeZip(temp / L"errors.zip", {{"../up.txt", "u"}, {"ok.txt", "ok"}, {"a\x01b.txt", "p"}}));
  ASSERT_TRUE(MakeZipOfZeros(temp / L"big.zip", "big.bin", 64ull << 20, {{"after.txt", "later"}}));
  DialogHost host;
  host.Extract(temp / L"good.zip", temp / L"out");
  EXPECT_EQ(L"3 / 3 (100%)", host.Text(IDC_PROGRESS_TEXT));
  host.Extract(temp / L"errors.zip", temp / L"out");
  EXPECT_EQ(L"3 / 3 (100%), 에러 2", host.Text(IDC_PROGRESS_TEXT));
  host.ExtractAndStopAtFirstLine(temp / L"big.zip", temp / L"out");
  const std::wstring stopped = host.Text(IDC_PROGRESS_TEXT);
  EXPECT_EQ(L"1 / 2 (", stopped.substr(0, 7));
  EXPECT_EQ(L"%), 중지", stopped.substr(stopped.size() - 6));
  EXPECT_NE(L"1 / 2 (100%), 중지", stopped);
  host.Extract(L"", L"");
  EXPECT_EQ(L"", host.Text(IDC_PROGRESS_TEXT));
}

// The password box comes up over the dialog during the run: a wrong password is asked for again
// with its own text, the right one opens the members, and 취소 skips them with their lines.
TEST(RunExtract, ThePasswordBoxAsksDuringTheRun) {
  TempFolder temp;
  ASSERT_TRUE(MakeZip(temp / L"p.zip", {{"open.txt", "open"}, {"one.txt", "first secret", 8, false, "s3cret"}}));
  const struct {
    const char* what;
    std::vector<const wchar_t*> typed;  // null for 취소
    std::vector<std::wstring> prompts;
    std::vector<std::wstring> lines;
  } cases[] = {
      {"wrong, then right",
       {L"wrong", L"s3cret"},
       {L"암호 걸린 압축 파일임. 암호를 넣어 주삼.", L"암호가 틀렸음. 다시 넣어 주삼."},
       {L"open.txt,4bytes", L"one.txt,12bytes"}},
      {"cancelled", {nullptr}, {L"암호 걸린 압축 파일임. 암호를 넣어 주삼."}, {L"open.txt,4bytes", L"one.txt,12bytes", kNeedsPassword}},
  };
  for (const auto& c : cases) {
    TempFolder out;
    DialogHost host;
    std::vector<std::wstring> prompts;
    size_t answered = 0;
    host.OnDialog([&](HWND box) {
      wchar_t prompt[256] = L"";
      GetDlgItemTextW(box, IDC_PASSWORD_PROMPT, prompt, 256);
      prompts.push_back(prompt);
      const wchar_t* typed = answered < c.typed.size() ? c.typed[answered] : nullptr;
      ++answered;
      if (typed != nullptr) SetDlgItemTextW(box, IDC_PASSWORD, typed);
      PostMessageW(box, WM_COMMAND, typed != nullptr ? IDOK : IDCANCEL, 0);
    });
    host.Extract(temp / L"p.zip", out / L"out");
    EXPECT_EQ(c.prompts, prompts) << c.what;
    EXPECT_EQ(Ended(c.lines), host.Lines()) << c.what;
    // The password is never in the log.
    for (const std::wstring& line : host.Lines()) EXPECT_EQ(std::wstring::npos, line.find(L"s3cret")) << c.what;
  }
}

// A run makes each member's folders when it needs them, whatever order the members come in
// and whether the folders are there already from a run before.
TEST(RunExtract, MembersGetTheirFoldersInAnyOrder) {
  TempFolder temp;
  ASSERT_TRUE(MakeZip(temp / L"a.zip", {{"a/1.txt", "1"},
                                        {"b/c/1.txt", "2"},
                                        {"a/2.txt", "3"},
                                        {"b/", ""},
                                        {"a/d/", ""},
                                        {"b\\c\\2.txt", "4"},
                                        {"top.txt", "5"}}));
  const std::vector<std::wstring> once = {L"a/1.txt,1bytes", L"b/c/1.txt,1bytes", L"a/2.txt,1bytes",
                                          L"b\\c\\2.txt,1bytes", L"top.txt,1bytes", kFinished};
  const std::vector<std::wstring> tree = {L"a\\",         L"a\\1.txt",   L"a\\2.txt",   L"a\\d\\",
                                          L"b\\",         L"b\\c\\",     L"b\\c\\1.txt", L"b\\c\\2.txt",
                                          L"top.txt"};
  DialogHost host;
  for (int run = 1; run <= 2; ++run) {
    host.Extract(temp / L"a.zip", temp / L"out\\");
    EXPECT_EQ(size_t(run) * once.size(), host.Lines().size());
    EXPECT_EQ(tree, ListTree(temp / L"out")) << run;
  }
  EXPECT_EQ("4", ReadBytes(temp / L"out\\b\\c\\2.txt"));
}

// A folder entry whose folder a file stands in the way of is written as a file would be: its
// open fails, which is logged, and the walk goes on. The folder goes beside the member "f", a
// file of the run, as "f (2)"; a file from before the run stands there.
TEST(RunExtract, AFolderEntryThatCannotBeMadeFailsAlone) {
  TempFolder temp;
  ASSERT_TRUE(MakeZip(temp / L"a.zip", {{"f", "file"}, {"f/", ""}, {"after.txt", "x"}}));
  ASSERT_TRUE(CreateDirectoryW((temp / L"out").c_str(), nullptr));
  ASSERT_TRUE(WriteBytes(temp / L"out\\f (2)", "before"));
  const Extraction run = ExtractInto(temp.path(), temp / L"a.zip");
  EXPECT_EQ(Ended({L"f,4bytes", kOpenFailed + temp.path() + L"\\out\\f (2)/", L"after.txt,1bytes"}), run.lines);
  EXPECT_EQ((std::vector<std::wstring>{L"after.txt", L"f", L"f (2)"}), run.tree);
}

}  // namespace
