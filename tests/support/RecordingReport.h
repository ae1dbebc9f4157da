#pragma once

#include <functional>
#include <string>
#include <vector>

#include "extract/ExtractReport.h"

// An ExtractReport that writes down what an extractor tells it, with no window involved. Each
// report that the log would show becomes a plain line:
//
//   "a.txt 5"                    a member's line: its name and size
//   "  Damaged", "  ErrorCode 11"   a failure under the member's line, indented, with its code
//   "CannotOpen x.txt", "ExtractFailed x.txt 0x8008", "ArchiveDamaged"
//                                a failure on a line of its own, with its text and code
//   "Stopped"
//
// A line told before Started, when the dialog would not be busy yet, begins "before Started: ".
class RecordingReport : public ExtractReport {
 public:
  std::vector<std::wstring> lines;
  bool started = false;
  ArchiveFormat format = ArchiveFormat::Zip;  // as Started named it
  unsigned totalMembers = 0;  // as Totals gave them
  uint64_t totalBytes = 0;
  bool totalsTold = false;
  uint64_t bytesWritten = 0;
  int stopQuestions = 0;      // questions about a stop once the totals are told
  int countingQuestions = 0;  // ... and before, while they are counted
  // Asked at every StopWanted; no stop when it is empty.
  std::function<bool()> stopWhen;
  // What AskPassword answers, in turn: a password, or nullptr for 취소; past the end, 취소.
  std::vector<const wchar_t*> passwords;
  // Whether each question was asked again after a wrong password.
  std::vector<bool> asked;
  // Asks for a stop instead of answering the question of this number (from 0), -1 for none.
  int stopAtQuestion = -1;

  void Started(ArchiveFormat format) override;
  void Totals(unsigned members, uint64_t bytes) override;
  void MemberBegins(uint64_t) override {}
  void MemberLine(const wchar_t* name, uint64_t size) override;
  void BytesWritten(uint64_t bytes) override { bytesWritten += bytes; }
  void Failed(Failure failure, const wchar_t* text, int code) override;
  bool StopWanted() override;
  void Stopped() override;
  PasswordAnswer AskPassword(bool again, Secret& password) override;

 private:
  void Line(const std::wstring& text);
};

using Extractor = ExtractOutcome (*)(const ExtractJob&, ExtractReport&);

// The code page of each row of the dialog's combo, in order.
unsigned CodePageOfRow(int row);

// What one extractor did alone with an archive.
struct Recorded {
  // The report's lines, then the extractor's outcome: "Done", "NotThisFormat", "LibraryMissing"
  // or "CannotOpen".
  std::vector<std::wstring> lines;
  std::vector<std::wstring> tree;  // everything below the destination, as ListTree gives it
};

// `lines` followed by the outcome of a run that took its archive.
std::vector<std::wstring> Done(std::vector<std::wstring> lines);

// Runs `extract` alone on `archive` into `destination` with the code page of row `codePageRow`,
// reporting to `report` when one is given.
Recorded ExtractWith(Extractor extract, const std::wstring& archive, const std::wstring& destination,
                     int codePageRow = 0, RecordingReport* report = nullptr);
// The same without listing the destination, for one that must not be listed: Wine's Z:\dev,
// whose fd folder leads into the whole file system.
std::vector<std::wstring> RecordedLines(Extractor extract, const std::wstring& archive, const std::wstring& destination,
                                        int codePageRow = 0, RecordingReport* report = nullptr);

// The same into the folder "out" of `folder`.
Recorded ExtractAlone(Extractor extract, const std::wstring& folder, const std::wstring& archive, int codePageRow = 0);

// Stops a run of `extract` on `archive`, whose members are files of `size` bytes at its top, after
// each number of questions about a stop in `stops`, and expects what users must see: the stop
// told last, every member with a line on disk whole, nothing else on disk.
void ExpectStopsLeaveOnlyWhatIsLogged(Extractor extract, const std::wstring& archive, size_t size,
                                      const std::vector<int>& stops);
