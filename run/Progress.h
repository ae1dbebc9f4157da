#pragma once

#include <windows.h>

#include <cstdint>

// The progress text beside "진행율 :": members done of the total and the share of the bytes,
// e.g. "1234 / 20001 (37%)", and the progress bar beside it with the same share, brought up to
// date at most every 100 ms while a run goes on; and when the run ends, the final count with the
// members that got an error line and whether the run was stopped, e.g. "20001 / 20001 (100%),
// 에러 3". When a run goes through several archives, the text follows the archive at hand and the
// final count sums up all of them. It stays until the next run.
class Progress {
 public:
  // Shows nothing until Start; `text` is the static control that shows it, `bar` the progress bar.
  Progress(HWND text, HWND bar) : text_(text), bar_(bar) {}

  // Empties the text and the bar; a run calls it first.
  void Clear();
  // An extractor has opened its archive: `members` and `bytes` (uncompressed) are its totals, 0
  // when they are not known. The archive before it in the same run, if any, is summed up.
  void Start(unsigned members, uint64_t bytes);
  // The totals of the archive started last, counted after it opened.
  void Totals(unsigned members, uint64_t bytes);
  // The next member begins; `size` is its declared uncompressed size.
  void Member(uint64_t size);
  // `bytes` more of the current member were written.
  void Bytes(uint64_t bytes);
  // The current member got an error line (counted once for each member).
  void Error();
  void Stopped() { stopped_ = true; }
  // Shows what the text and the bar are behind with, when their update is due; a run calls it
  // while it waits, so that they stay live.
  void Refresh();
  // Shows the final text of a run that started; does nothing otherwise.
  void Finish();

 private:
  // What the text and the bar show.
  struct Figures {
    unsigned members = 0;
    unsigned totalMembers = 0;
    uint64_t doneBytes = 0;
    uint64_t totalBytes = 0;
  };

  // The archive at hand as it stands; when it has `ended` after every member, unstopped, it is
  // done with all of their bytes.
  Figures Current(bool ended) const;
  // Adds the archive at hand, ended, to those before it.
  void SumUp();
  void Show(const Figures& figures, bool final);

  // The archive at hand.
  struct Archive {
    unsigned totalMembers = 0;
    uint64_t totalBytes = 0;
    unsigned members = 0;        // members begun
    uint64_t bytesBefore = 0;    // declared sizes of the members before the current one
    uint64_t currentSize = 0;    // declared size of the current member
    uint64_t currentBytes = 0;   // written of it so far
    bool currentFailed = false;  // the current member's error is counted already
  };

  HWND text_;
  HWND bar_;
  bool started_ = false;
  Archive archive_;
  unsigned errors_ = 0;         // in the whole run
  bool stopped_ = false;
  unsigned summed_ = 0;         // archives before the one at hand
  Figures before_;              // their figures, added up
  bool behind_ = false;         // the figures changed since they were shown
  ULONGLONG lastUpdate_ = 0;
};
