#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "guess/ArchiveNames.h"
#include "guess/CodePageGuess.h"

// The archive chosen last, from whichever way it was set, and what its names say of their code
// page.

// The archive chosen last, its stored names, what they say of their code page, and whether the
// user picked a row for it; in the dialog's state.
struct ChosenArchive {
  std::wstring path;
  std::vector<StoredName> names;
  CodePageGuess guess = {0, true};
  bool picked = false;
};

// An archive was set (command line, drop, open-file dialog, or typed): reads its stored names,
// selects the row that reads them best unless the user picked one for this same archive,
// and previews the names under the selected row, saying so when the guess was not sure.
void OnArchiveChosen(HWND dialog, const wchar_t* path);

// The archive field lost the focus: a path typed there that names an existing file other than
// the last one chosen is chosen now.
void OnArchiveFieldLeft(HWND dialog);
