#pragma once

#include <windows.h>

#include "extract/ExtractReport.h"
#include "run/Progress.h"
#include "run/RunControl.h"

// What an extractor reports, shown in the dialog: the busy state from Started on, the progress
// log's lines (a member's line as its format writes it), the progress text and bar, and the
// dialog answering now and then while a stop is asked about. One per run, which may go through
// several archives; the windows and the control outlive it.
class DialogReport : public ExtractReport {
 public:
  DialogReport(const RunWindows& windows, RunControl& control);
  DialogReport(const DialogReport&) = delete;
  DialogReport& operator=(const DialogReport&) = delete;

  void Started(ArchiveFormat format) override;
  void Totals(unsigned members, uint64_t bytes) override;
  void MemberBegins(uint64_t size) override;
  void MemberLine(const wchar_t* name, uint64_t size) override;
  void BytesWritten(uint64_t bytes) override;
  void Failed(Failure failure, const wchar_t* text, int code) override;
  bool StopWanted() override;
  void Stopped() override;
  PasswordAnswer AskPassword(bool again, Secret& password) override;

  // The run is over: the dialog is idle again, the progress text shows the final count of a run
  // that started, and the log ends with "종료".
  void Finish();
  // Whether the stop is reported.
  bool stopped() const { return stopped_; }

 private:
  const RunWindows& windows_;
  RunControl& control_;
  Progress progress_;
  ArchiveFormat format_ = ArchiveFormat::Zip;
  ULONGLONG lastPump_ = 0;
  bool stopped_ = false;
};
