/*
 * Turns an extractor's reports into log lines, progress updates and a dialog that still answers
 * during the run. Started marks the dialog busy and keeps the format, which later picks the
 * wording of member lines; sizes and byte counts go to the progress display. While members are
 * extracted, messages are pumped from StopWanted, so the dialog answers only as often as that is
 * called. Finish ends the run, stopped or not.
 */
#include "run/DialogReport.h"

#include "run/Log.h"
#include "run/Texts.h"

namespace {

// A pump costs about 0.12 ms under Wine; once per 10 ms keeps the dialog answering without
// slowing the run.
constexpr ULONGLONG kPumpIntervalMs = 10;

}  // namespace

DialogReport::DialogReport(const RunWindows& windows, RunControl& control)
    : windows_(windows), control_(control), progress_(windows.progressText, windows.progressBar) {}

void DialogReport::Started(ArchiveFormat format) {
  format_ = format;
  SetBusy(windows_, control_, true);
  progress_.Start(0, 0);
}

void DialogReport::Totals(unsigned members, uint64_t bytes) { progress_.Totals(members, bytes); }

void DialogReport::MemberBegins(uint64_t size) { progress_.Member(size); }

void DialogReport::MemberLine(const wchar_t* name, uint64_t size) {
  LogLine(windows_.log, format_ == ArchiveFormat::Lzh ? kLzhMemberLine : kMemberLine, name, size);
}

void DialogReport::BytesWritten(uint64_t bytes) { progress_.Bytes(bytes); }

// `text` is used only for CannotOpen and ExtractFailed, `code` only for ErrorCode and
// ExtractFailed.
void DialogReport::Failed(Failure failure, const wchar_t* text, int code) {
  progress_.Error();
  switch (failure) {
    case Failure::Damaged:
      LogLine(windows_.log, kDamagedLine);
      break;
    case Failure::ArchiveDamaged:
      LogLine(windows_.log, kArchiveDamagedLine);
      break;
    case Failure::NeedsPassword:
      LogLine(windows_.log, kNeedsPasswordLine);
      break;
    case Failure::CannotCreate:
      LogLine(windows_.log, kCannotCreateLine);
      break;
    case Failure::CannotWrite:
      LogLine(windows_.log, kCannotWriteLine);
      break;
    case Failure::ErrorCode:
      LogLine(windows_.log, kErrorCodeLine, code);
      break;
    case Failure::OutOfMemory:
      LogLine(windows_.log, kOutOfMemoryLine);
      break;
    case Failure::CannotOpen:
      LogLine(windows_.log, kOpenFailedLine, text);
      break;
    case Failure::ExtractFailed:
      LogLine(windows_.log, kExtractFailedLine, text, code);
      break;
  }
}

bool DialogReport::StopWanted() {
  const ULONGLONG now = GetTickCount64();
  // lastPump_ starts at 0, so the first call normally pumps. After a pump at tick 1000, a call at
  // 1009 only reads the flag and one at 1010 pumps again.
  if (now - lastPump_ >= kPumpIntervalMs) {
    lastPump_ = now;
    progress_.Refresh();
    RefreshLog(windows_.log);
    PumpMessages(windows_, control_);
  }
  // Read after the pump, so that a stop set by a message handled there counts at once.
  return control_.stopRequested;
}

PasswordAnswer DialogReport::AskPassword(bool again, Secret& password) {
  // The box runs the dialog's messages between two questions.
  return windows_.askPassword(again,
                              [this] {
                                control_.pumpGap.Mark();
                                return control_.stopRequested;
                              },
                              password);
}

void DialogReport::Stopped() {
  stopped_ = true;
  progress_.Stopped();
  LogLine(windows_.log, kStoppedLine);
}

void DialogReport::Finish() {
  // A run that ended before Started may never have become busy; the finished line is logged even
  // then.
  if (control_.busy) SetBusy(windows_, control_, false);
  progress_.Finish();
  LogLine(windows_.log, kFinishedLine);
}
