#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "extract/ExtractReport.h"
#include "run/LongestGap.h"

namespace campaign {

// A line of the log, with what it stands for.
struct LogEvent {
  enum Kind { kMember, kFailure, kStop } kind;
  std::wstring name;  // a member's name as its line gives it
  uint64_t size = 0;  // a member's size as its line gives it
  std::wstring text;  // the line as the dialog's log shows it
};

// What an extractor tells the campaign: the log's lines, the bytes written and the stop. The
// encrypted members go without a password. It wants a stop from question `stopAt` of
// StopWanted on (never for 0), and once more than `byteLimit` bytes were written, so that the
// run ends; a stop once wanted stays wanted, as the dialog's request does.
class CampaignReport : public ExtractReport {
 public:
  CampaignReport(int stopAt, uint64_t byteLimit) : stopAt_(stopAt), byteLimit_(byteLimit) { questionGap.Begin(); }

  std::vector<LogEvent> log;
  uint64_t totalBytes = 0;    // as Totals gave it
  uint64_t bytesWritten = 0;  // all that BytesWritten heard
  bool stopAnswered = false;  // StopWanted said yes
  // The longest time between two questions of StopWanted, where the dialog would pump, from
  // the report's making to the last question; Mark it once more when the run returns.
  LongestGap questionGap;

  void Started(ArchiveFormat format) override;
  void Totals(unsigned members, uint64_t bytes) override;
  void MemberBegins(uint64_t) override {}
  void MemberLine(const wchar_t* name, uint64_t size) override;
  void BytesWritten(uint64_t bytes) override { bytesWritten += bytes; }
  void Failed(Failure failure, const wchar_t* text, int code) override;
  bool StopWanted() override;
  void Stopped() override;
  PasswordAnswer AskPassword(bool again, Secret& password) override;

  // The line that the dialog logs when the library cannot open the archive.
  void CannotOpen();
  // The texts of the log's lines, in order.
  std::vector<std::wstring> Lines() const;

 private:
  const int stopAt_;
  const uint64_t byteLimit_;
  int stopQuestions_ = 0;
  ArchiveFormat format_ = ArchiveFormat::Zip;
};

// Whether a failure's line stands under its member's (" 에러 : ..."), rather than after the
// members or in their place.
bool IsIndentedError(const LogEvent& event);

}  // namespace campaign
