#pragma once

#include <windows.h>

#include <cstdint>

// The progress text beside "진행율 :": members done of the total and the share of the bytes,
// e.g. "1234 / 20001 (37%)", brought up to date at most every 100 ms while a run goes on; and
// when the run ends, the final count with the members that got an error line and whether the
// run was stopped, e.g. "20001 / 20001 (100%), 에러 3". It stays until the next run.
class Progress {
 public:
  // Shows nothing until Start; `text` is the static control that shows it.
  explicit Progress(HWND text) : text_(text) {}

  // Empties the text; a run calls it first.
  void Clear();
  // An extractor has opened its archive: `members` and `bytes` (uncompressed) are its totals, 0
  // when they are not known.
  void Start(unsigned members, uint64_t bytes);
  // The next member begins; `size` is its declared uncompressed size.
  void Member(uint64_t size);
  // `bytes` more of the current member were written.
  void Bytes(uint64_t bytes);
  // The current member got an error line (counted once for each member).
  void Error();
  void Stopped() { stopped_ = true; }
  // Shows the final text of a run that started; does nothing otherwise.
  void Finish();

 private:
  unsigned Percent() const;
  void Show(bool final);
  void ShowNowAndThen();

  HWND text_;
  bool started_ = false;
  unsigned totalMembers_ = 0;
  uint64_t totalBytes_ = 0;
  unsigned members_ = 0;        // members begun
  uint64_t bytesBefore_ = 0;    // declared sizes of the members before the current one
  uint64_t currentSize_ = 0;    // declared size of the current member
  uint64_t currentBytes_ = 0;   // written of it so far
  unsigned errors_ = 0;
  bool currentFailed_ = false;  // the current member's error is counted already
  bool stopped_ = false;
  ULONGLONG lastUpdate_ = 0;
};
