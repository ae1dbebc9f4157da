#pragma once

#include <windows.h>

#include <functional>

#include "common/Secret.h"
#include "extract/ExtractReport.h"

// The box that asks for an archive's password during a run.
//   1. It is modeless and owned by the main dialog, which stays enabled, so that Stop and
//      closing the dialog still work while the box is up; its own message loop dispatches the
//      owner's messages as the run's pump does.
//   2. The caller's stop test is polled after every message and at least every 100 ms.
//   3. The typed text is read once, straight into the caller's Secret, and the field is
//      emptied before the box goes away.

// Asks for the archive's password in a box centred on `owner` (kept on the screen), and returns
// when the user has answered or the run is to stop. `again` shows the text for a wrong password
// instead of the first one. `stopWanted`, unless empty, is called on this thread while the box
// is up; when it returns true the box closes with Stopped. `password` is replaced: it
// holds the typed text on Given and is empty otherwise. While it waits, a held log is brought up
// to date as the run's pump would. A WM_QUIT taken from the queue is posted again.
PasswordAnswer AskPassword(HWND owner, bool again, const std::function<bool()>& stopWanted, Secret& password);
