#pragma once

#include <windows.h>

// The progress text beside "진행율 :": members done of the total and the share of the bytes,
// e.g. "1234 / 20001 (37%)", brought up to date at most every 100 ms while a run goes on; and
// when the run ends, the final count with the members that got an error line and whether the
// run was stopped, e.g. "20001 / 20001 (100%), 에러 3". It stays until the next run.

// Empties the text; a run calls it first.
void ClearProgress(HWND dialog);

// An extractor has opened its archive: `members` and `bytes` (uncompressed) are its totals, 0
// when they are not known.
void StartProgress(HWND dialog, unsigned members, unsigned long long bytes);

// The next member begins; `size` is its declared uncompressed size.
void ProgressMember(unsigned long long size);

// `bytes` more of the current member were written.
void ProgressBytes(unsigned long long bytes);

// The current member got an error line (counted once for each member).
void ProgressError();

// The run was stopped.
void ProgressStopped();

// Shows the final text of a run that started progress; does nothing otherwise.
void FinishProgress();
