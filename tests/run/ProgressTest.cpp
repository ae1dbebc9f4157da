#include "run/Progress.h"

#include <windows.h>
#include <commctrl.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/resource.h"
#include "tests/support/DialogHost.h"
#include "tests/support/ProgressWatch.h"
#include "tests/support/TestSupport.h"

namespace {

constexpr int kBarSteps = 10000;

int BarPosition(const DialogHost& host) { return int(SendMessageW(host.item(IDC_PROGRESS_BAR), PBM_GETPOS, 0, 0)); }

// The percentage in a progress text ("12 / 3001 (99%)" gives 99), -1 for none.
int SeenPercent(const std::wstring& text) {
  const size_t open = text.find(L'(');
  return open == std::wstring::npos ? -1 : int(wcstol(text.c_str() + open + 1, nullptr, 10));
}

// What the text and the bar show after the calls of a run, on the real dialog's controls.
TEST(Progress, TheTextAndTheBarShowTheMembersAndTheShareOfTheBytes) {
  const struct {
    const char* what;
    std::function<void(Progress&)> calls;  // after Clear
    const wchar_t* text;
    int bar;
  } rows[] = {
      {"opened", [](Progress& p) { p.Start(3, 400); }, L"0 / 3 (0%)", 0},
      {"totals counted after opening, then a member written",
       [](Progress& p) {
         p.Start(0, 0);
         p.Totals(3, 400);
         p.Member(300);
         p.Bytes(300);
         p.Finish();
       },
       L"1 / 3 (75%)", 7500},
      {"every member written",
       [](Progress& p) {
         p.Start(3, 400);
         p.Member(300);
         p.Bytes(300);
         p.Member(0);
         p.Member(100);
         p.Bytes(100);
         p.Finish();
       },
       L"3 / 3 (100%)", kBarSteps},
      {"every member through, bytes untold",
       [](Progress& p) {
         p.Start(2, 200);
         p.Member(100);
         p.Member(100);
         p.Finish();
       },
       L"2 / 2 (100%)", kBarSteps},
      {"stopped",
       [](Progress& p) {
         p.Start(2, 1000);
         p.Member(1000);
         p.Bytes(250);
         p.Stopped();
         p.Finish();
       },
       L"1 / 2 (25%), 중지", 2500},
      {"errors, once a member",
       [](Progress& p) {
         p.Start(2, 2);
         p.Member(1);
         p.Error();
         p.Error();
         p.Member(1);
         p.Error();
         p.Finish();
       },
       L"2 / 2 (100%), 에러 2", kBarSteps},
      {"no totals",
       [](Progress& p) {
         p.Start(0, 0);
         p.Member(5);
         p.Member(5);
         p.Finish();
       },
       L"2", 0},
      {"members alone: empty files",
       [](Progress& p) {
         p.Start(2, 0);
         p.Member(0);
         p.Finish();
       },
       L"1 / 2", kBarSteps / 2},
      {"the bar, finer than the percentage, while the text waits for its turn",
       [](Progress& p) {
         p.Start(2, 10000);
         p.Member(9990);
         p.Bytes(9990);
         p.Member(10);
         p.Bytes(5);
         // The update is due a while after the last one.
         Sleep(150);
         p.Refresh();
       },
       L"2 / 2 (99%)", 9995},
      {"cleared",
       [](Progress& p) {
         p.Start(1, 10);
         p.Member(10);
         p.Finish();
         p.Clear();
       },
       L"", 0},
      // Several archives in one run: the text follows the one at hand, the end sums them up.
      {"the next archive opened",
       [](Progress& p) {
         p.Start(2, 100);
         p.Member(50);
         p.Member(50);
         p.Start(3, 300);
       },
       L"0 / 3 (0%)", 0},
      {"a queue through",
       [](Progress& p) {
         p.Start(2, 100);
         p.Member(50);
         p.Bytes(50);
         p.Member(50);
         p.Error();
         p.Start(3, 300);
         p.Member(300);
         p.Bytes(300);
         p.Member(0);
         p.Error();
         p.Member(0);
         p.Finish();
       },
       L"5 / 5 (100%), 에러 2", kBarSteps},
      {"a queue stopped in its second archive",
       [](Progress& p) {
         p.Start(1, 100);
         p.Member(100);
         p.Bytes(100);
         p.Start(1, 300);
         p.Member(300);
         p.Bytes(100);
         p.Stopped();
         p.Finish();
       },
       L"2 / 2 (50%), 중지", 5000},
      {"a queue with an archive of unknown totals: it counts as what it held",
       [](Progress& p) {
         p.Start(0, 0);
         p.Member(10);
         p.Bytes(10);
         p.Member(20);
         p.Bytes(20);
         p.Start(1, 70);
         p.Member(70);
         p.Bytes(70);
         p.Finish();
       },
       L"3 / 3 (100%)", kBarSteps},
  };
  for (const auto& row : rows) {
    DialogHost host;
    Progress progress(host.item(IDC_PROGRESS_TEXT), host.item(IDC_PROGRESS_BAR));
    progress.Clear();
    row.calls(progress);
    EXPECT_EQ(row.text, host.Text(IDC_PROGRESS_TEXT)) << row.what;
    EXPECT_EQ(row.bar, BarPosition(host)) << row.what;
    PBRANGE range = {};
    SendMessageW(host.item(IDC_PROGRESS_BAR), PBM_GETRANGE, FALSE, reinterpret_cast<LPARAM>(&range));
    EXPECT_EQ(0, range.iLow) << row.what;
    EXPECT_EQ(kBarSteps, range.iHigh) << row.what;
  }
}

// The bar stands on the progress line, after the text, above the log and within its right edge.
TEST(Progress, TheBarStandsBesideTheText) {
  DialogHost host;
  wchar_t name[64] = L"";
  GetClassNameW(host.item(IDC_PROGRESS_BAR), name, 64);
  EXPECT_EQ(std::wstring(PROGRESS_CLASSW), name);
  RECT text;
  RECT bar;
  RECT log;
  GetWindowRect(host.item(IDC_PROGRESS_TEXT), &text);
  GetWindowRect(host.item(IDC_PROGRESS_BAR), &bar);
  GetWindowRect(host.item(IDC_LOG_LIST), &log);
  EXPECT_LT(text.right, bar.left);
  EXPECT_LE(bar.top, text.top);
  EXPECT_GE(bar.bottom, text.bottom);
  EXPECT_LT(bar.bottom, log.top);
  EXPECT_LE(bar.right, log.right);
  EXPECT_GT(bar.right - bar.left, 100);
}

// While the files of many small members are written, by the writer threads too, the text and
// the bar move whenever the dialog answers, and end at the member count. How often they move
// is the progress benchmark's figure; here they must pass through several counts on the way.
TEST(Progress, TheTextAndTheBarMoveWhileTheFilesAreWritten) {
  TempFolder temp;
  const std::vector<ProgressShape> shapes = MakeProgressShapes(temp.path());
  ASSERT_EQ(3u, shapes.size());
  for (const ProgressShape& shape : shapes) {
    TempFolder out;
    DialogHost host;
    std::vector<ProgressSeen> seen;
    {
      const ProgressWatch watch(host);
      host.Extract(shape.path, out.path());
      seen = watch.seen();
    }
    const std::wstring total = std::to_wstring(shape.members);
    EXPECT_EQ(total + L" / " + total + L" (100%)", host.Text(IDC_PROGRESS_TEXT)) << shape.about;
    EXPECT_EQ(kBarSteps, BarPosition(host)) << shape.about;
    unsigned members = 0;
    int bar = 0;
    std::vector<unsigned> counts;
    for (const ProgressSeen& at : seen) {
      // Nothing shown yet, or no totals yet while the members are counted.
      if (at.text.empty() || at.text == L"0") continue;
      EXPECT_LE(members, SeenMembers(at.text)) << shape.about << ": " << Utf8(at.text);
      EXPECT_LE(bar, at.bar) << shape.about << ": " << Utf8(at.text);
      // The same share, the bar's finer.
      EXPECT_EQ(SeenPercent(at.text), at.bar / (kBarSteps / 100)) << shape.about << ": " << Utf8(at.text);
      members = SeenMembers(at.text);
      bar = at.bar;
      if (members > 1 && members < shape.members && (counts.empty() || counts.back() != members)) counts.push_back(members);
    }
    EXPECT_GE(counts.size(), 3u) << shape.about;
  }
}

}  // namespace
