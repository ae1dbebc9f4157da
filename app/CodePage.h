#pragma once

#include <windows.h>

// The code-page combo: its rows, the row the guess or the user selects, and the preview of the
// chosen archive's names under it.

// Fills the combo from the table and selects its first row.
void FillCodePages(HWND combo);

// The code page of the selected row.
unsigned SelectedCodePage(HWND dialog);

// Selects the row of `codePage`; a code page of no row leaves the selection as it is.
void SelectCodePage(HWND dialog, unsigned codePage);

// Previews the chosen archive's names under the selected row, saying so when neither the
// user's pick nor a sure guess stands behind it, and how many archives follow it.
void PreviewSelectedRow(HWND dialog);

// The user picked a row (CBN_SELCHANGE): it stands until another archive is set, for the
// archives that follow the chosen one too; the preview follows it.
void OnCodePagePicked(HWND dialog);
