#include "run/RunExtract.h"

#include <cwchar>

#include "common/Paths.h"
#include "extract/alz/ExtractAlz.h"
#include "extract/lzh/ExtractLzh.h"
#include "extract/rar/ExtractRar.h"
#include "extract/zip/ExtractZip.h"
#include "run/DialogReport.h"
#include "run/Log.h"
#include "run/Progress.h"
#include "run/Texts.h"

namespace {

// A box comes up over an idle dialog, between the archives of a queue too.
void ShowMessage(const RunWindows& windows, RunControl& control, const wchar_t* text) {
  if (control.busy) SetBusy(windows, control, false);
  MessageBoxW(windows.dialog, text, kBoxCaption, MB_OK);
}

bool IsBlank(const std::wstring& text) { return text.find_first_not_of(L' ') == std::wstring::npos; }

// The box that refuses `request`, or null when it can run.
const wchar_t* RefusalOf(const ExtractRequest& request) {
  if (request.archive.empty()) return kNoArchiveBox;
  if (!IsExistingFile(request.archive.c_str())) return kBadArchivePathBox;
  // An empty destination would put the members in the current folder or at the root of the
  // current drive, wherever that happens to be.
  if (IsBlank(request.destination)) return kNoDestinationBox;
  return nullptr;
}

// Offers the archive to the extractors in turn, until one of them takes it.
ExtractOutcome OfferToExtractors(const ExtractJob& job, ExtractReport& report) {
  for (auto extract : {ExtractZip, ExtractRar, ExtractAlz, ExtractLzh}) {
    const ExtractOutcome outcome = extract(job, report);
    if (outcome != ExtractOutcome::NotThisFormat) return outcome;
  }
  return ExtractOutcome::NotThisFormat;
}

// Tests the request and runs it; false when it was refused.
bool ExtractOne(const RunWindows& windows, RunControl& control, DialogReport& report, const ExtractRequest& request) {
  if (const wchar_t* refusal = RefusalOf(request)) {
    ShowMessage(windows, control, refusal);
    return false;
  }
  const ExtractJob job = {request.archive.c_str(), request.destination.c_str(), request.codePage};
  const ExtractOutcome outcome = OfferToExtractors(job, report);
  if (outcome == ExtractOutcome::CannotOpen) LogLine(windows.log, kArchiveOpenFailedLine);
  if (outcome == ExtractOutcome::LibraryMissing) ShowMessage(windows, control, kLzhLibraryMissingBox);
  if (outcome == ExtractOutcome::NotThisFormat || outcome == ExtractOutcome::CannotOpen) {
    ShowMessage(windows, control, kCannotExtractBox);
  }
  return true;
}

const wchar_t* FileNameOf(const std::wstring& path) {
  const size_t separator = path.find_last_of(L"\\/");
  return path.c_str() + (separator == std::wstring::npos ? 0 : separator + 1);
}

}  // namespace

void RunExtract(const RunWindows& windows, RunControl& control, const std::vector<ExtractRequest>& requests) {
  control.stopRequested = false;
  control.pumpGap.Begin();
  Progress(windows.progressText, windows.progressBar).Clear();
  DialogReport report(windows, control);
  const bool queue = requests.size() > 1;
  bool ran = false;
  for (const ExtractRequest& request : requests) {
    if (queue) LogLine(windows.log, kArchiveLine, FileNameOf(request.archive));
    ran = ExtractOne(windows, control, report, request) || ran;
    if (!control.stopRequested) continue;
    // A stop that came after the extractor's last question still ends the queue, and says so.
    if (&request != &requests.back() && !report.stopped()) report.Stopped();
    break;
  }
  if (ran || queue) report.Finish();
  control.pumpGap.Mark();
}
