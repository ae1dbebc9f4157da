#pragma once

#include <windows.h>

#include <functional>
#include <vector>

#include "extract/ExtractReport.h"
#include "run/LongestGap.h"

// The busy state of the dialog and the stop request, which the dialog and the run it started
// share.

// The windows of the dialog that a run uses, named by the dialog when it starts.
struct RunWindows {
  HWND dialog = nullptr;
  HWND log = nullptr;           // the progress log
  HWND progressText = nullptr;  // the text beside "진행율 :"
  HWND progressBar = nullptr;   // the bar beside that text
  HWND stop = nullptr;          // enabled while busy
  HWND extract = nullptr;       // takes the focus back when the control that had it cannot
  std::vector<HWND> idleOnly;   // enabled only while idle: the path fields, the pickers, Close, Extract
  // Asks the user for the archive's password over the dialog, `again` after a wrong one, until
  // answered or until `stopWanted` says the run is to stop.
  std::function<PasswordAnswer(bool again, const std::function<bool()>& stopWanted, Secret& password)> askPassword;
};

// One per dialog, for the life of the dialog.
struct RunControl {
  // Set by Stop and by closing during a run, on the dialog's thread like the run itself (their
  // messages come through the run's pump), cleared when a run starts; it stays set after a
  // stopped run until the next one.
  bool stopRequested = false;
  // From the moment an extractor has opened its archive until it returns.
  bool busy = false;
  HWND focusBeforeRun = nullptr;  // the control that had the focus when the dialog became busy
  // The longest time the last run (from Extract to its last line) went without looking at the
  // queue; each pump of the run marks it.
  LongestGap pumpGap;
};

// Busy: the idle-only controls disabled, Stop enabled, and the log repainted only now and then
// (HoldLogPainting); a focused control that is disabled hands the focus to Stop. Idle: the other
// way round. When a busy dialog becomes idle, the focus goes back to the control that had it, or
// to Extract when that one cannot take it.
void SetBusy(const RunWindows& windows, RunControl& control, bool busy);

// Dispatches the messages waiting in the thread's queue and returns when none is left. Never
// waits. Keys for the dialog go through its keyboard handling (Tab, Space, the buttons' Alt
// letters), except Esc: during a run it asks for the stop, as Stop does, instead of closing.
// Marks the run's pump gap.
void PumpMessages(const RunWindows& windows, RunControl& control);
