#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "app/ArchiveQueue.h"
#include "guess/ArchiveNames.h"
#include "guess/CodePageGuess.h"

// The archive chosen last, from whichever way it was set, and what its names say of their code
// page.

// The archive chosen last, its stored names, what they say of their code page, whether the
// user picked a row for it, and the archives chosen with it; in the dialog's state.
struct ChosenArchive {
  std::wstring path;
  std::vector<StoredName> names;
  CodePageGuess guess = {0, true};
  bool picked = false;
  std::vector<QueuedArchive> following;  // extracted after it by the same Extract
};

// Archives were set (command line, drop, open-file dialog, or typed), the first of `paths` in
// the archive field: reads its stored names, selects the row that reads them best unless the
// user picked one for this same archive, and previews the names under the selected row, saying
// so when the guess was not sure. The others follow it, each with the row its names point to,
// and the balloon says how many; with several, a row the user picked before does not stand.
void OnArchivesChosen(HWND dialog, const std::vector<std::wstring>& paths);

// One archive was set: OnArchivesChosen with it alone.
void OnArchiveChosen(HWND dialog, const wchar_t* path);

// The archive field lost the focus: a path typed there that names an existing file other than
// the last one chosen is chosen now.
void OnArchiveFieldLeft(HWND dialog);
