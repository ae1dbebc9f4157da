#pragma once

#include <windows.h>

#include <string>
#include <vector>

// A balloon at the code-page combo that shows how the archive's names come out under the
// selected row, before anything is extracted. It never touches the log or moves a control.

// The timer of the dialog that takes the balloon down again.
constexpr UINT_PTR kPreviewTimer = 1;
// Posted to the dialog when the balloon is to be shown once the dialog is on screen.
constexpr UINT kShowPreviewMessage = WM_APP + 1;

// Creates the balloon for `dialog`'s code-page combo. Call once, when the dialog starts.
void InitPreview(HWND dialog);

// Sets the balloon to the names decoded with `codePage`, titled `label`: up to five, the first
// with bytes beyond ASCII (else the first ones), each cut to a readable length, undecodable
// bytes shown as U+FFFD with a line that says so. Shows it for a few seconds; a hover over the
// combo shows it again. With no names the balloon is taken down and shows nothing.
void ShowPreview(HWND dialog, const wchar_t* label, UINT codePage, const std::vector<std::string>& names);

// Takes the balloon down (its timer ran out, or the user clicked it).
void HidePreview(HWND dialog);

// Shows the balloon whose text ShowPreview set while the dialog was not yet on screen.
void ShowPendingPreview(HWND dialog);

// What the balloon would show: the text, one name a line. Exposed for its tests.
std::wstring PreviewText(UINT codePage, const std::vector<std::string>& names);
