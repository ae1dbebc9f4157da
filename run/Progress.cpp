#include "run/Progress.h"

#include <commctrl.h>

#include <cwchar>

namespace {

// Often enough to look alive, rarely enough to cost nothing: a repaint of the text under Wine
// costs about as much as writing a small member.
constexpr ULONGLONG kUpdateIntervalMs = 100;

constexpr int kTextChars = 128;

// Finer than the percentage, so that the bar moves while the small files after a large one are
// written.
constexpr unsigned kBarSteps = 10000;

// `part` of `whole` in `steps`: all of them once the part is whole.
unsigned Share(uint64_t part, uint64_t whole, unsigned steps) {
  if (part >= whole) return steps;
  return unsigned(part * steps / whole);
}

}  // namespace

Progress::Figures Progress::Current(bool ended) const {
  const Archive& at = archive_;
  uint64_t current = at.currentBytes < at.currentSize ? at.currentBytes : at.currentSize;
  if (ended && !stopped_ && at.members >= at.totalMembers) current = at.currentSize;
  return {at.members, at.totalMembers, at.bytesBefore + current, at.totalBytes};
}

void Progress::SumUp() {
  const Figures ended = Current(true);
  before_.members += ended.members;
  // An archive whose totals were not known counts as what was found in it.
  before_.totalMembers += ended.totalMembers != 0 ? ended.totalMembers : ended.members;
  before_.doneBytes += ended.doneBytes;
  before_.totalBytes += ended.totalBytes != 0 ? ended.totalBytes : ended.doneBytes;
  ++summed_;
}

void Progress::Show(const Figures& figures, bool final) {
  wchar_t text[kTextChars];
  int length = figures.totalMembers != 0
                   ? _snwprintf(text, kTextChars, L"%u / %u", figures.members, figures.totalMembers)
                   : _snwprintf(text, kTextChars, L"%u", figures.members);
  if (figures.totalBytes != 0) {
    length += _snwprintf(text + length, kTextChars - length, L" (%u%%)", Share(figures.doneBytes, figures.totalBytes, 100));
  }
  if (final && errors_ != 0) length += _snwprintf(text + length, kTextChars - length, L", 에러 %u", errors_);
  if (final && stopped_) _snwprintf(text + length, kTextChars - length, L", 중지");
  text[kTextChars - 1] = 0;
  SetWindowTextW(text_, text);
  unsigned bar = 0;
  if (figures.totalBytes != 0) {
    bar = Share(figures.doneBytes, figures.totalBytes, kBarSteps);
  } else if (figures.totalMembers != 0) {
    bar = Share(figures.members, figures.totalMembers, kBarSteps);
  }
  SendMessageW(bar_, PBM_SETPOS, bar, 0);
  behind_ = false;
  lastUpdate_ = GetTickCount64();
}

void Progress::Refresh() {
  if (started_ && behind_ && GetTickCount64() - lastUpdate_ >= kUpdateIntervalMs) Show(Current(false), false);
}

void Progress::Clear() {
  SetWindowTextW(text_, L"");
  SendMessageW(bar_, PBM_SETRANGE32, 0, kBarSteps);
  SendMessageW(bar_, PBM_SETPOS, 0, 0);
}

void Progress::Start(unsigned members, uint64_t bytes) {
  if (started_) SumUp();
  started_ = true;
  archive_ = Archive{members, bytes};
  Show(Current(false), false);
}

void Progress::Totals(unsigned members, uint64_t bytes) {
  archive_.totalMembers = members;
  archive_.totalBytes = bytes;
  Show(Current(false), false);
}

void Progress::Member(uint64_t size) {
  archive_.bytesBefore += archive_.currentSize;
  archive_.currentSize = size;
  archive_.currentBytes = 0;
  archive_.currentFailed = false;
  ++archive_.members;
  behind_ = true;
  Refresh();
}

void Progress::Bytes(uint64_t bytes) {
  archive_.currentBytes += bytes;
  behind_ = true;
  Refresh();
}

void Progress::Error() {
  if (archive_.currentFailed) return;
  archive_.currentFailed = true;
  ++errors_;
}

void Progress::Finish() {
  if (!started_) return;
  if (summed_ == 0) {
    Show(Current(true), true);
    return;
  }
  SumUp();
  Show(before_, true);
}
