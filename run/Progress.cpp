#include "run/Progress.h"

#include <cwchar>

#include "run/Controls.h"

namespace {

// Often enough to look alive, rarely enough to cost nothing: a repaint of the text under Wine
// costs about as much as writing a small member.
constexpr ULONGLONG kUpdateIntervalMs = 100;

struct Run {
  HWND text = nullptr;  // null when no run has started progress
  unsigned totalMembers = 0;
  unsigned long long totalBytes = 0;
  unsigned members = 0;                 // members begun
  unsigned long long bytesBefore = 0;   // declared sizes of the members before the current one
  unsigned long long currentSize = 0;   // declared size of the current member
  unsigned long long currentBytes = 0;  // written of it so far
  unsigned errors = 0;
  bool currentFailed = false;  // the current member's error is counted already
  bool stopped = false;
  ULONGLONG lastUpdate = 0;
};

Run run;

unsigned Percent() {
  const unsigned long long current = run.currentBytes < run.currentSize ? run.currentBytes : run.currentSize;
  const unsigned long long done = run.bytesBefore + current;
  if (done >= run.totalBytes) return 100;
  return unsigned(done * 100 / run.totalBytes);
}

void Show(bool final) {
  wchar_t text[128];
  int length = run.totalMembers != 0 ? _snwprintf(text, 128, L"%u / %u", run.members, run.totalMembers)
                                     : _snwprintf(text, 128, L"%u", run.members);
  if (run.totalBytes != 0) length += _snwprintf(text + length, 128 - length, L" (%u%%)", Percent());
  if (final && run.errors != 0) length += _snwprintf(text + length, 128 - length, L", 에러 %u", run.errors);
  if (final && run.stopped) _snwprintf(text + length, 128 - length, L", 중지");
  text[127] = 0;
  SetWindowTextW(run.text, text);
  run.lastUpdate = GetTickCount64();
}

void ShowNowAndThen() {
  if (run.text != nullptr && GetTickCount64() - run.lastUpdate >= kUpdateIntervalMs) Show(false);
}

}  // namespace

void ClearProgress(HWND dialog) {
  run = Run();
  SetDlgItemTextW(dialog, IDC_PROGRESS_TEXT, L"");
}

void StartProgress(HWND dialog, unsigned members, unsigned long long bytes) {
  run = Run();
  run.text = GetDlgItem(dialog, IDC_PROGRESS_TEXT);
  run.totalMembers = members;
  run.totalBytes = bytes;
  Show(false);
}

void ProgressMember(unsigned long long size) {
  run.bytesBefore += run.currentSize;
  run.currentSize = size;
  run.currentBytes = 0;
  run.currentFailed = false;
  ++run.members;
  ShowNowAndThen();
}

void ProgressBytes(unsigned long long bytes) {
  run.currentBytes += bytes;
  ShowNowAndThen();
}

void ProgressError() {
  if (run.currentFailed) return;
  run.currentFailed = true;
  ++run.errors;
}

void ProgressStopped() { run.stopped = true; }

void FinishProgress() {
  if (run.text == nullptr) return;
  // A run that went through every member is done with all of their bytes.
  if (!run.stopped && run.members >= run.totalMembers) run.currentBytes = run.currentSize;
  Show(true);
}
