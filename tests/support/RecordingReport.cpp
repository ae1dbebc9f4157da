/*
 * Turns the calls an extractor makes during a run into plain text lines, and drives such runs so
 * that tests can compare the lines and the files on disk with what they expect. The report's
 * callbacks append to `lines` or update counters; Started and Totals set flags that change how
 * later calls are recorded. RecordedLines runs the extractor and adds its outcome as the last
 * line, and ExtractWith lists the destination as well. A report passed to a second run keeps its
 * lines, flags and counts, so a fresh one is needed for a clean record.
 */
#include "tests/support/RecordingReport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>

#include "tests/support/TestSupport.h"

namespace {

const wchar_t* OutcomeName(ExtractOutcome outcome) {
  switch (outcome) {
    case ExtractOutcome::NotThisFormat:
      return L"NotThisFormat";
    case ExtractOutcome::Done:
      return L"Done";
    case ExtractOutcome::LibraryMissing:
      return L"LibraryMissing";
    case ExtractOutcome::CannotOpen:
      return L"CannotOpen";
  }
  return L"?";
}

// 32776 gives "0x8008"; the longest result, "0x" and eight digits, fits the buffer with its
// terminator.
std::wstring Hex(int code) {
  wchar_t text[16];
  swprintf(text, 16, L"0x%x", code);
  return text;
}

// The failure's line in the record's own words.
std::wstring FailureLine(Failure failure, const wchar_t* text, int code) {
  // `text` is read only for CannotOpen and ExtractFailed, where it must not be null. `code` is
  // written in decimal for ErrorCode and in hexadecimal for ExtractFailed.
  switch (failure) {
    case Failure::Damaged:
      return L"  Damaged";
    case Failure::NeedsPassword:
      return L"  NeedsPassword";
    case Failure::CannotCreate:
      return L"  CannotCreate";
    case Failure::CannotWrite:
      return L"  CannotWrite";
    case Failure::ErrorCode:
      return L"  ErrorCode " + std::to_wstring(code);
    case Failure::OutOfMemory:
      return L"  OutOfMemory";
    case Failure::CannotOpen:
      return L"CannotOpen " + std::wstring(text);
    case Failure::ExtractFailed:
      return L"ExtractFailed " + std::wstring(text) + L" " + Hex(code);
    case Failure::ArchiveDamaged:
      return L"ArchiveDamaged";
  }
  return L"?";
}

}  // namespace

void RecordingReport::Started(ArchiveFormat named) {
  started = true;
  format = named;
}

void RecordingReport::Totals(unsigned members, uint64_t bytes) {
  totalMembers = members;
  totalBytes = bytes;
  totalsTold = true;
}

void RecordingReport::Line(const std::wstring& text) { lines.push_back(started ? text : L"before Started: " + text); }

void RecordingReport::MemberLine(const wchar_t* name, uint64_t size) { Line(name + (L" " + std::to_wstring(size))); }

void RecordingReport::Failed(Failure failure, const wchar_t* text, int code) { Line(FailureLine(failure, text, code)); }

bool RecordingReport::StopWanted() {
  // Counted before stopWhen is asked, so a condition on stopQuestions sees the current question
  // included.
  ++(totalsTold ? stopQuestions : countingQuestions);
  // Calling an empty std::function throws, hence the test first.
  return stopWhen && stopWhen();
}

void RecordingReport::Stopped() { Line(L"Stopped"); }

PasswordAnswer RecordingReport::AskPassword(bool again, Secret& password) {
  // Taken before the push, so the first question is number 0, and a question that ends in a stop
  // or a cancel is still in `asked`.
  const size_t question = asked.size();
  asked.push_back(again);
  if (int(question) == stopAtQuestion) return PasswordAnswer::Stopped;
  if (question >= passwords.size() || passwords[question] == nullptr) return PasswordAnswer::Cancelled;
  password = Secret(passwords[question], wcslen(passwords[question]));
  return PasswordAnswer::Given;
}

// `row` must be 0 to 4: it indexes the table directly.
unsigned CodePageOfRow(int row) {
  static const unsigned kRows[] = {932, 936, 950, 949, 65001};
  return kRows[row];
}

std::vector<std::wstring> Done(std::vector<std::wstring> lines) {
  lines.push_back(OutcomeName(ExtractOutcome::Done));
  return lines;
}

std::vector<std::wstring> RecordedLines(Extractor extract, const std::wstring& archive, const std::wstring& destination,
                                        int codePageRow, RecordingReport* given) {
  RecordingReport own;
  RecordingReport& report = given != nullptr ? *given : own;
  const ExtractJob job = {archive.c_str(), destination.c_str(), CodePageOfRow(codePageRow)};
  const ExtractOutcome outcome = extract(job, report);
  // A copy, so the outcome added below does not get into the report's own lines.
  std::vector<std::wstring> lines = report.lines;
  lines.push_back(OutcomeName(outcome));
  return lines;
}

Recorded ExtractWith(Extractor extract, const std::wstring& archive, const std::wstring& destination, int codePageRow,
                     RecordingReport* report) {
  // A braced list is evaluated from left to right, so the extraction has finished before ListTree
  // looks at the destination.
  return {RecordedLines(extract, archive, destination, codePageRow, report), ListTree(destination)};
}

Recorded ExtractAlone(Extractor extract, const std::wstring& folder, const std::wstring& archive, int codePageRow) {
  return ExtractWith(extract, archive, folder + L"\\out\\", codePageRow);
}

void ExpectStopsLeaveOnlyWhatIsLogged(Extractor extract, const std::wstring& archive, size_t size,
                                      const std::vector<int>& stops) {
  const std::wstring sizeText = L" " + std::to_wstring(size);
  for (int stopAt : stops) {
    TempFolder out;
    RecordingReport report;
    // With stopAt 2, questions 1 and 2 are answered no and question 3 asks for the stop.
    report.stopWhen = [&] { return report.stopQuestions > stopAt; };
    const Recorded run = ExtractWith(extract, archive, out / L"out", 0, &report);
    ASSERT_GE(run.lines.size(), 2u) << stopAt;
    EXPECT_EQ(L"Stopped", run.lines[run.lines.size() - 2]) << stopAt;
    EXPECT_EQ(L"Done", run.lines.back()) << stopAt;
    std::vector<std::wstring> logged;
    // The last two lines, "Stopped" and the outcome, were checked above; the rest must be member
    // lines.
    for (size_t i = 0; i + 2 < run.lines.size(); ++i) {
      // The last space is the one before the size, as a name may hold spaces: "a b.txt 5" gives "a
      // b.txt". A failure line such as "  Damaged" does not end in the size and fails the check
      // below.
      const size_t space = run.lines[i].rfind(L' ');
      ASSERT_NE(std::wstring::npos, space) << Utf8(run.lines[i]);
      EXPECT_EQ(sizeText, run.lines[i].substr(space)) << stopAt;
      logged.push_back(run.lines[i].substr(0, space));
    }
    // Lines come in the order of extraction, but ListTree sorts its paths.
    std::sort(logged.begin(), logged.end());
    EXPECT_EQ(logged, run.tree) << stopAt;
    for (const std::wstring& file : run.tree) EXPECT_EQ(size, ReadBytes(out / L"out\\" + file).size()) << stopAt;
  }
}
