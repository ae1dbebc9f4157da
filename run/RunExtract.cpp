#include "run/RunExtract.h"

#include <cwchar>

#include "common/Paths.h"
#include "extract/lzh/ExtractLzh.h"
#include "extract/rar/ExtractRar.h"
#include "extract/zip/ExtractZip.h"
#include "run/DialogReport.h"
#include "run/Log.h"
#include "run/Texts.h"

namespace {

void ShowMessage(HWND dialog, const wchar_t* text) { MessageBoxW(dialog, text, kBoxCaption, MB_OK); }

bool IsBlank(const std::wstring& text) { return text.find_first_not_of(L' ') == std::wstring::npos; }

// Offers the archive to the extractors in turn, until one of them takes it.
ExtractOutcome OfferToExtractors(const ExtractJob& job, ExtractReport& report) {
  for (auto extract : {ExtractZip, ExtractRar, ExtractLzh}) {
    const ExtractOutcome outcome = extract(job, report);
    if (outcome != ExtractOutcome::NotThisFormat) return outcome;
  }
  return ExtractOutcome::NotThisFormat;
}

}  // namespace

void RunExtract(const RunWindows& windows, RunControl& control, const ExtractRequest& request) {
  control.stopRequested = false;
  control.pumpGap.Begin();
  Progress(windows.progressText).Clear();

  if (request.archive.empty()) {
    ShowMessage(windows.dialog, kNoArchiveBox);
    return;
  }
  if (!IsExistingFile(request.archive.c_str())) {
    ShowMessage(windows.dialog, kBadArchivePathBox);
    return;
  }
  // An empty destination would put the members in the current folder or at the root of the
  // current drive, wherever that happens to be.
  if (IsBlank(request.destination)) {
    ShowMessage(windows.dialog, kNoDestinationBox);
    return;
  }
  const ExtractJob job = {request.archive.c_str(), request.destination.c_str(), request.codePage};
  DialogReport report(windows, control);
  const ExtractOutcome outcome = OfferToExtractors(job, report);
  // Only a run that never started ends in a box, so the dialog is idle under it.
  if (outcome == ExtractOutcome::CannotOpen) LogLine(windows.log, kArchiveOpenFailedLine);
  if (outcome == ExtractOutcome::LibraryMissing) ShowMessage(windows.dialog, kLzhLibraryMissingBox);
  if (outcome == ExtractOutcome::NotThisFormat || outcome == ExtractOutcome::CannotOpen) {
    ShowMessage(windows.dialog, kCannotExtractBox);
  }
  report.Finish();
  control.pumpGap.Mark();
}
