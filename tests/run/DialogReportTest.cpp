/*
 * Runs DialogReport against a real dialog from DialogHost and compares what reaches the log with
 * the expected text. The first test is a table: each row's reports are sent between Started and
 * Finish, then the same host is asked for its lines, its events and the state of the Stop button.
 * The second test calls Finish with no Started before it. Both read the host only after Finish,
 * since the end line is part of what they check.
 */
#include "run/DialogReport.h"

#include <gtest/gtest.h>

#include <functional>

#include "tests/support/DialogHost.h"
#include "tests/support/TestSupport.h"
#include "tests/support/Texts.h"

namespace {

// What each report becomes in the real dialog's log: a member's line as its format writes it,
// each failure's line, the stop, and the end line once the run is over. The lines come while
// the dialog is busy, the end line once it is idle again.
TEST(DialogReport, EachReportHasItsLine) {
  const struct {
    const char* what;
    ArchiveFormat format;
    std::function<void(ExtractReport&)> tell;  // after Started
    // The loop appends kFinished, so a row leaves it out. Codes differ in base: ErrorCode 11 is
    // expected in decimal, as "11)", and ExtractFailed's in hex, as "(0x8008)".
    std::vector<std::wstring> lines;          // before the end line
  } rows[] = {
      {"a ZIP member", ArchiveFormat::Zip, [](ExtractReport& r) { r.MemberLine(L"a.txt", 5); }, {L"a.txt,5bytes"}},
      {"a RAR member", ArchiveFormat::Rar, [](ExtractReport& r) { r.MemberLine(L"dir\\a.txt", 0); },
       {L"dir\\a.txt,0bytes"}},
      {"an ALZ member", ArchiveFormat::Alz, [](ExtractReport& r) { r.MemberLine(L"폴더\\a.txt", 5); },
       {L"폴더\\a.txt,5bytes"}},
      {"an LZH member", ArchiveFormat::Lzh, [](ExtractReport& r) { r.MemberLine(L"a.txt", 5); }, {L"a.txt(5bytes)"}},
      {"a name with format characters, over 4 GiB", ArchiveFormat::Lzh,
       [](ExtractReport& r) { r.MemberLine(L"100%s%d.txt", 5368709120ull); }, {L"100%s%d.txt(5368709120bytes)"}},
      {"damaged", ArchiveFormat::Zip, [](ExtractReport& r) { r.Failed(Failure::Damaged); }, {kDamaged}},
      {"no password", ArchiveFormat::Rar, [](ExtractReport& r) { r.Failed(Failure::NeedsPassword); },
       {kNeedsPassword}},
      {"cannot create", ArchiveFormat::Rar, [](ExtractReport& r) { r.Failed(Failure::CannotCreate); }, {kCannotCreate}},
      {"cannot write", ArchiveFormat::Zip, [](ExtractReport& r) { r.Failed(Failure::CannotWrite); }, {kCannotWrite}},
      {"a library's code", ArchiveFormat::Rar, [](ExtractReport& r) { r.Failed(Failure::ErrorCode, L"", 11); },
       {kErrorCode + std::wstring(L"11)")}},
      {"out of memory", ArchiveFormat::Rar, [](ExtractReport& r) { r.Failed(Failure::OutOfMemory); }, {kOutOfMemory}},
      {"cannot open", ArchiveFormat::Zip, [](ExtractReport& r) { r.Failed(Failure::CannotOpen, L"x\\100%s.txt", 0); },
       {kOpenFailed + std::wstring(L"x\\100%s.txt")}},
      {"the LZH library failed", ArchiveFormat::Lzh,
       [](ExtractReport& r) { r.Failed(Failure::ExtractFailed, L"..\\up.txt", 0x8008); },
       {kExtractFailed + std::wstring(L"..\\up.txt(0x8008)")}},
      {"the archive damaged", ArchiveFormat::Zip, [](ExtractReport& r) { r.Failed(Failure::ArchiveDamaged); },
       {kArchiveDamaged}},
      {"stopped", ArchiveFormat::Lzh, [](ExtractReport& r) { r.Stopped(); }, {kStopped}},
      {"a member and what went wrong with it", ArchiveFormat::Rar,
       [](ExtractReport& r) {
         // The failure must come between its own member and the next one, so the order is checked
         // as well as the text.
         r.MemberLine(L"a.txt", 3);
         r.Failed(Failure::Damaged);
         r.MemberLine(L"b.txt", 4);
       },
       {L"a.txt,3bytes", kDamaged, L"b.txt,4bytes"}},
  };
  for (const auto& row : rows) {
    // A new dialog for each row keeps one row's lines out of the next row's comparison.
    DialogHost host;
    {
      // The report is built on the host's state, so the host is declared first and outlives it;
      // the inner scope ends the report before the log is read.
      DialogReport report(host.state().windows, host.state().run);
      report.Started(row.format);
      report.Totals(2, 10);
      row.tell(report);
      report.Finish();
    }
    std::vector<std::wstring> lines = row.lines;
    lines.push_back(kFinished);
    EXPECT_EQ(lines, host.Lines()) << row.what;
    for (const DialogEvent& event : host.TakeEvents()) {
      // For "a.txt,5bytes" both sides must be true, for the end line both false.
      EXPECT_EQ(event.text != kFinished, event.busy) << row.what << ": " << Utf8(event.text);
    }
    EXPECT_FALSE(host.IsEnabled(IDC_STOP)) << row.what;
  }
}

// A run that never started (no extractor took the archive) ends with the end line alone, idle.
TEST(DialogReport, ARunThatNeverStartedGetsTheEndLineAlone) {
  DialogHost host;
  DialogReport(host.state().windows, host.state().run).Finish();
  const std::vector<DialogEvent> events = host.TakeEvents();
  // Stops the test here on a wrong count, because events[0] is read next.
  ASSERT_EQ(1u, events.size());
  EXPECT_EQ(kFinished, events[0].text);
  EXPECT_FALSE(events[0].busy);
  EXPECT_EQ(L"", host.Text(IDC_PROGRESS_TEXT));
}

}  // namespace
