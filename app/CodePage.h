#pragma once

#include <windows.h>

// The code-page combo: its rows, the guess from the archive's names, and the preview of them.

// Fills the combo from the table and selects its first row.
void FillCodePages(HWND combo);

// Forgets the archive of an earlier dialog. Call when the dialog starts.
void InitCodePage(HWND dialog);

// An archive was set (command line, drop, open-file dialog, or typed): reads its stored names,
// selects the row that reads them best unless the user picked one for this same archive,
// and previews the names under the selected row, saying so when the guess was not sure.
void OnArchiveChosen(HWND dialog, const wchar_t* path);

// The archive field lost the focus: a path typed there that names an existing file other than
// the last one chosen is chosen now.
void OnArchiveFieldLeft(HWND dialog);

// The user picked a row (CBN_SELCHANGE): it stands until another archive is set; the preview
// follows it.
void OnCodePagePicked(HWND dialog);
