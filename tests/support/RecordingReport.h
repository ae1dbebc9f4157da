#pragma once

#include <functional>
#include <string>
#include <vector>

#include "extract/ExtractReport.h"
#include "tests/support/DialogHost.h"

// An ExtractReport that writes down what an extractor says, each line as the progress log
// would show it (spelled with the tests' own copies of the texts), with whether the extractor
// had started (the dialog would be busy). No window is involved.
class RecordingReport : public ExtractReport {
 public:
  std::vector<DialogEvent> events;
  bool started = false;
  int stopQuestions = 0;
  unsigned totalMembers = 0;
  uint64_t totalBytes = 0;
  uint64_t bytesWritten = 0;
  // Asked at every StopWanted; no stop when it is empty.
  std::function<bool()> stopWhen;
  // What AskPassword answers, in turn: a password, or nullptr for 취소; past the end, 취소.
  std::vector<const wchar_t*> passwords;
  // Whether each question was asked again after a wrong password.
  std::vector<bool> asked;
  // Asks for a stop instead of answering the question of this number (from 0), -1 for none.
  int stopAtQuestion = -1;

  void Started(unsigned members, uint64_t bytes) override;
  void MemberBegins(uint64_t) override {}
  void MemberLine(const wchar_t* name, uint64_t size, LineShape shape) override;
  void BytesWritten(uint64_t bytes) override { bytesWritten += bytes; }
  void Failed(Failure failure, const wchar_t* text, int code) override;
  bool StopWanted() override;
  void Stopped() override;
  PasswordAnswer AskPassword(bool again, Secret& password) override;

  std::vector<std::wstring> Lines() const;

 private:
  void Line(const std::wstring& text);
};

using Extractor = ExtractOutcome (*)(const ExtractJob&, ExtractReport&);

// The code page of each row of the dialog's combo, in order.
unsigned CodePageOfRow(int row);

// Runs `extract` alone on `archive` into `destination` with the code page of row `codePageRow`,
// reporting to `report` when one is given. The lines end with the line that ends every run (as
// Ended gives it), unless the extractor did not take the archive (NotThisFormat); the tree is
// what lies below the destination.
Extraction ExtractWith(Extractor extract, const std::wstring& archive, const std::wstring& destination,
                       int codePageRow = 0, RecordingReport* report = nullptr);

// The same into the folder "out" of `folder`.
Extraction ExtractAlone(Extractor extract, const std::wstring& folder, const std::wstring& archive, int codePageRow = 0);

// Stops a run of `extract` on `archive`, whose members are files of `size` bytes at its top, after
// each number of questions about a stop in `stops`, and expects what users must see: the stop
// logged last, every member logged on disk whole, nothing else on disk.
void ExpectStopsLeaveOnlyWhatIsLogged(Extractor extract, const std::wstring& archive, size_t size,
                                      const std::vector<int>& stops);
