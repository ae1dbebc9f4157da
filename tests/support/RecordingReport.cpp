/*
 * Stands in for the user and the log during an extraction: what the extractor reports becomes a
 * list of events, and its questions about stopping and passwords are answered from values the test
 * sets beforehand. ExtractWith runs an extractor against such a report and gathers the events,
 * their texts and the resulting file tree. The stop check at the end builds on it to compare the
 * log with the disk.
 */
#include "tests/support/RecordingReport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>

#include "tests/support/TestSupport.h"
#include "tests/support/Texts.h"

void RecordingReport::Started(unsigned members, uint64_t bytes) {
  started = true;
  totalMembers = members;
  totalBytes = bytes;
}

// Each event keeps the value `started` has at that moment, so a test can tell lines logged before
// Started from later ones.
void RecordingReport::Line(const std::wstring& text) { events.push_back({DialogEvent::kLine, text, started, L"", 0}); }

void RecordingReport::MemberLine(const wchar_t* name, uint64_t size, LineShape shape) {
  const std::wstring bytes = std::to_wstring(size) + L"bytes";
  // 12 bytes of "a.txt" give "a.txt,12bytes" or "a.txt(12bytes)". The inner parentheses make a
  // wstring first, as two plain pointers cannot be added.
  Line(shape == LineShape::SizeAfterComma ? name + (L"," + bytes) : name + (L"(" + bytes + L")"));
}

// `text` is read for CannotOpen and ExtractFailed alone, where it must not be null; `code` for
// ErrorCode (in decimal) and ExtractFailed (in hex).
void RecordingReport::Failed(Failure failure, const wchar_t* text, int code) {
  switch (failure) {
    case Failure::Damaged:
      return Line(kDamaged);
    case Failure::ArchiveDamaged:
      return Line(kArchiveDamaged);
    case Failure::NeedsPassword:
      return Line(kNeedsPassword);
    case Failure::CannotCreate:
      return Line(kCannotCreate);
    case Failure::CannotWrite:
      return Line(kCannotWrite);
    case Failure::ErrorCode:
      return Line(kErrorCode + std::to_wstring(code) + L")");
    case Failure::CannotOpen:
      return Line(kOpenFailed + std::wstring(text));
    case Failure::ExtractFailed: {
      wchar_t hex[16];
      swprintf(hex, 16, L"(0x%x)", code);
      return Line(kExtractFailed + std::wstring(text) + hex);
    }
    case Failure::ArchiveCannotOpen:
      return Line(kArchiveOpenFailed);
  }
}

bool RecordingReport::StopWanted() {
  // Counted before stopWhen is called, so stopWhen sees 1 at the first question.
  ++stopQuestions;
  return stopWhen && stopWhen();
}

void RecordingReport::Stopped() { Line(kStopped); }

// Questions are numbered from 0 by the size of `asked`. The stop is tested before the passwords; a
// null entry or the list's end cancels. `password` is set only when the answer is Given.
PasswordAnswer RecordingReport::AskPassword(bool again, Secret& password) {
  const size_t question = asked.size();
  asked.push_back(again);
  if (int(question) == stopAtQuestion) return PasswordAnswer::Stopped;
  if (question >= passwords.size() || passwords[question] == nullptr) return PasswordAnswer::Cancelled;
  password = Secret(passwords[question], wcslen(passwords[question]));
  return PasswordAnswer::Given;
}

std::vector<std::wstring> RecordingReport::Lines() const {
  std::vector<std::wstring> lines;
  for (const DialogEvent& event : events) lines.push_back(event.text);
  return lines;
}

// `row` must be 0 to 4; row 0 is Japanese, row 4 is UTF-8.
unsigned CodePageOfRow(int row) {
  static const unsigned kRows[] = {932, 936, 950, 949, 65001};
  return kRows[row];
}

Extraction ExtractWith(Extractor extract, const std::wstring& archive, const std::wstring& destination, int codePageRow,
                       RecordingReport* given) {
  RecordingReport own;
  RecordingReport& report = given != nullptr ? *given : own;
  const ExtractJob job = {archive.c_str(), destination.c_str(), CodePageOfRow(codePageRow)};
  const ExtractOutcome outcome = extract(job, report);
  Extraction run;
  run.events = report.events;
  // Added to the copy, not to the caller's report, and left out when the extractor declines the
  // format.
  if (outcome != ExtractOutcome::NotThisFormat) run.events.push_back({DialogEvent::kLine, kFinished, false, L"", 0});
  for (const DialogEvent& event : run.events) run.lines.push_back(event.text);
  run.tree = ListTree(destination);
  return run;
}

Extraction ExtractAlone(Extractor extract, const std::wstring& folder, const std::wstring& archive, int codePageRow) {
  return ExtractWith(extract, archive, folder + L"\\out\\", codePageRow);
}

void ExpectStopsLeaveOnlyWhatIsLogged(Extractor extract, const std::wstring& archive, size_t size,
                                      const std::vector<int>& stops) {
  const std::wstring sizeText = L"," + std::to_wstring(size) + L"bytes";
  for (int stopAt : stops) {
    TempFolder out;
    RecordingReport report;
    // With stopAt 2 the first two questions get false and the third true.
    report.stopWhen = [&] { return report.stopQuestions > stopAt; };
    const Extraction run = ExtractWith(extract, archive, out / L"out", 0, &report);
    ASSERT_GE(run.lines.size(), 2u) << stopAt;
    EXPECT_EQ(kStopped, run.lines[run.lines.size() - 2]) << stopAt;
    std::vector<std::wstring> logged;
    // The last two lines, kStopped and kFinished, are left out. Each other line must hold a comma,
    // and the name must not, since the first comma splits it.
    for (size_t i = 0; i + 2 < run.lines.size(); ++i) {
      EXPECT_EQ(sizeText, run.lines[i].substr(run.lines[i].find(L','))) << stopAt;
      logged.push_back(run.lines[i].substr(0, run.lines[i].find(L',')));
    }
    // Log order is extraction order, so it is sorted to match the tree.
    std::sort(logged.begin(), logged.end());
    EXPECT_EQ(logged, run.tree) << stopAt;
    // The full size shows that no file was left half written.
    for (const std::wstring& file : run.tree) EXPECT_EQ(size, ReadBytes(out / L"out\\" + file).size()) << stopAt;
  }
}
