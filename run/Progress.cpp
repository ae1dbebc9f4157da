#include "run/Progress.h"

#include <cwchar>

namespace {

// Often enough to look alive, rarely enough to cost nothing: a repaint of the text under Wine
// costs about as much as writing a small member.
constexpr ULONGLONG kUpdateIntervalMs = 100;

constexpr int kTextChars = 128;

}  // namespace

unsigned Progress::Percent() const {
  const uint64_t current = currentBytes_ < currentSize_ ? currentBytes_ : currentSize_;
  const uint64_t done = bytesBefore_ + current;
  if (done >= totalBytes_) return 100;
  return unsigned(done * 100 / totalBytes_);
}

void Progress::Show(bool final) {
  wchar_t text[kTextChars];
  int length = totalMembers_ != 0 ? _snwprintf(text, kTextChars, L"%u / %u", members_, totalMembers_)
                                  : _snwprintf(text, kTextChars, L"%u", members_);
  if (totalBytes_ != 0) length += _snwprintf(text + length, kTextChars - length, L" (%u%%)", Percent());
  if (final && errors_ != 0) length += _snwprintf(text + length, kTextChars - length, L", 에러 %u", errors_);
  if (final && stopped_) _snwprintf(text + length, kTextChars - length, L", 중지");
  text[kTextChars - 1] = 0;
  SetWindowTextW(text_, text);
  lastUpdate_ = GetTickCount64();
}

void Progress::ShowNowAndThen() {
  if (started_ && GetTickCount64() - lastUpdate_ >= kUpdateIntervalMs) Show(false);
}

void Progress::Clear() { SetWindowTextW(text_, L""); }

void Progress::Start(unsigned members, uint64_t bytes) {
  *this = Progress(text_);
  started_ = true;
  totalMembers_ = members;
  totalBytes_ = bytes;
  Show(false);
}

void Progress::Member(uint64_t size) {
  bytesBefore_ += currentSize_;
  currentSize_ = size;
  currentBytes_ = 0;
  currentFailed_ = false;
  ++members_;
  ShowNowAndThen();
}

void Progress::Bytes(uint64_t bytes) {
  currentBytes_ += bytes;
  ShowNowAndThen();
}

void Progress::Error() {
  if (currentFailed_) return;
  currentFailed_ = true;
  ++errors_;
}

void Progress::Finish() {
  if (!started_) return;
  // A run that went through every member is done with all of their bytes.
  if (!stopped_ && members_ >= totalMembers_) currentBytes_ = currentSize_;
  Show(true);
}
