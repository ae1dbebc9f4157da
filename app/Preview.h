#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "guess/ArchiveNames.h"

// A balloon at the code-page combo that shows how the archive's names come out under the
// selected row, before anything is extracted. It never touches the log or moves a control.

// The dialog's timer for the balloon: it waits for the dialog to be on screen, then takes the
// balloon down again after a few seconds.
constexpr UINT_PTR kPreviewTimer = 1;

// The balloon of a dialog, in the dialog's state. It is the dialog's own window and goes with it.
struct PreviewBalloon {
  HWND window = nullptr;
  bool pending = false;  // waiting for the dialog to be on screen
};

// Creates the balloon for `dialog`'s code-page combo. Call once, when the dialog starts.
void InitPreview(HWND dialog);

// Sets the balloon to the names decoded with `codePage`, titled `label`: up to five, the first
// with bytes beyond ASCII (else the first ones), each cut to a readable length, undecodable
// bytes shown as U+FFFD with a line that says so; a name with its own UTF-8 form shows that.
// Unless `sure`, a line says that another row may read them better; `note`, unless empty, comes
// last, untitled when there are no names. Shows it for a few seconds; a hover over the combo
// shows it again. With no names and no note the balloon is taken down and shows nothing.
void ShowPreview(HWND dialog, const wchar_t* label, UINT codePage, const std::vector<StoredName>& names, bool sure,
                 const std::wstring& note);

// Takes the balloon down (the user clicked it, or opened the combo).
void HidePreview(HWND dialog);

// The balloon's timer fired: shows the balloon that waited for the dialog to be on screen, or
// takes it down once its time is over.
void OnPreviewTimer(HWND dialog);

// What the balloon would show: the text, one name a line. Exposed for its tests.
std::wstring PreviewText(UINT codePage, const std::vector<StoredName>& names, bool sure);
