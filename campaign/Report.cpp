/*
 * Turns an extractor's callbacks into a list of log events, each holding the finished line of
 * text. Member and failure callbacks format their line at once and append it, so the log keeps the
 * order of the calls. Started has to come before the first member line, whose wording depends on
 * the format. StopWanted answers from its own count of questions and from the bytes reported so
 * far.
 */
#include "campaign/Report.h"

#include <cstdarg>
#include <cwchar>

#include "run/Texts.h"

namespace campaign {

namespace {

// The indent of an error line under a member.
constexpr wchar_t kIndentedError[] = L" 에러 : ";

// A line by the wide printf conventions of the dialog's log, of any length.
std::wstring LineOf(const wchar_t* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  // Measuring uses up the argument list, so it is started again for the writing pass. A negative
  // length, which means that formatting failed, gives an empty line.
  const int length = _vscwprintf(format, arguments);
  va_end(arguments);
  std::wstring line(size_t(length > 0 ? length : 0), L'\0');
  va_start(arguments, format);
  if (length > 0) _vsnwprintf(&line[0], line.size(), format, arguments);
  va_end(arguments);
  return line;
}

std::wstring FailureLine(Failure failure, const wchar_t* text, int code) {
  switch (failure) {
    case Failure::Damaged:
      return kDamagedLine;
    case Failure::ArchiveDamaged:
      return kArchiveDamagedLine;
    case Failure::NeedsPassword:
      return kNeedsPasswordLine;
    case Failure::CannotCreate:
      return kCannotCreateLine;
    case Failure::CannotWrite:
      return kCannotWriteLine;
    case Failure::ErrorCode:
      return LineOf(kErrorCodeLine, code);
    case Failure::OutOfMemory:
      return kOutOfMemoryLine;
    case Failure::CannotOpen:
      return LineOf(kOpenFailedLine, text);
    case Failure::ExtractFailed:
      return LineOf(kExtractFailedLine, text, code);
  }
  return L"";
}

}  // namespace

void CampaignReport::Started(ArchiveFormat format) { format_ = format; }

void CampaignReport::Totals(unsigned, uint64_t bytes) { totalBytes = bytes; }

void CampaignReport::MemberLine(const wchar_t* name, uint64_t size) {
  const wchar_t* line = format_ == ArchiveFormat::Lzh ? kLzhMemberLine : kMemberLine;
  log.push_back({LogEvent::kMember, name, size, LineOf(line, name, size)});
}

void CampaignReport::CannotOpen() { log.push_back({LogEvent::kFailure, L"", 0, kArchiveOpenFailedLine}); }

void CampaignReport::Failed(Failure failure, const wchar_t* text, int code) {
  log.push_back({LogEvent::kFailure, L"", 0, FailureLine(failure, text, code)});
}

bool CampaignReport::StopWanted() {
  questionGap.Mark();
  ++stopQuestions_;
  // With stopAt_ at 3, the first two questions get false and the third true. Having written
  // exactly byteLimit_ bytes does not yet ask for a stop.
  if ((stopAt_ > 0 && stopQuestions_ >= stopAt_) || bytesWritten > byteLimit_) stopAnswered = true;
  return stopAnswered;
}

void CampaignReport::Stopped() { log.push_back({LogEvent::kStop, L"", 0, kStoppedLine}); }

// Leaves the password untouched and gives the same answer to a first and a repeated question.
PasswordAnswer CampaignReport::AskPassword(bool, Secret&) { return PasswordAnswer::Cancelled; }

std::vector<std::wstring> CampaignReport::Lines() const {
  std::vector<std::wstring> lines;
  for (const LogEvent& event : log) lines.push_back(event.text);
  return lines;
}

bool IsIndentedError(const LogEvent& event) {
  return event.kind == LogEvent::kFailure && event.text.compare(0, wcslen(kIndentedError), kIndentedError) == 0;
}

}  // namespace campaign
