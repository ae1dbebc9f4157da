#pragma once

#include <windows.h>

// Set to 1 by the Stop button, cleared when a run starts, read by the extractors after each
// unit of work. It stays 1 after a stopped run until the next run.
extern int StopRequested;

// The code page chosen for member names, stored at the start of every run (932, 936, 950, 949).
extern unsigned SelectedCodePage;

// Busy (non-zero): the path fields, the pickers, Close and Extract disabled, Stop enabled.
// Idle (0): the other way round. The other controls are left alone; the log is repainted only
// now and then while busy (HoldLogPainting). When a busy dialog becomes idle, the focus goes
// back to the control that had it, or to Extract when that one cannot take it.
void SetBusy(HWND dialog, int busy);

// Dispatches the messages waiting in the thread's queue for `window` and its children (every
// message of the thread when `window` is null) and returns when none is left. Never waits.
// A held log is brought up to date first, when it is due.
void PumpMessages(HWND window);
