/*
 * Remembers the chosen archive so that choosing the same path again neither rereads its names nor
 * loses the user's row. A new choice flows from names to guess to selected row to preview, in that
 * order, since the preview reads the selection.
 */
#include "app/ChosenArchive.h"

#include <string>

#include "app/ArchivePath.h"
#include "app/CodePage.h"
#include "app/DialogState.h"
#include "common/Paths.h"

void OnArchivesChosen(HWND dialog, const std::vector<std::wstring>& paths) {
  ChosenArchive& chosen = StateOf(dialog).chosen;
  const std::wstring& path = paths.front();
  if (chosen.path != path) {
    // Resetting the whole record also drops the pick made for the previous archive.
    chosen = ChosenArchive();
    chosen.path = path;
    ReadArchiveNames(path.c_str(), chosen.names);
    chosen.guess = GuessCodePage(NamesToGuess(chosen.names));
  }
  chosen.following = QueueAfterFirst(paths);
  // A pick left standing would override the separate guess of each following archive in
  // QueuedRequests.
  if (!chosen.following.empty()) chosen.picked = false;
  if (!chosen.picked) SelectCodePage(dialog, chosen.guess.codePage);
  PreviewSelectedRow(dialog);
}

void OnArchiveChosen(HWND dialog, const wchar_t* path) { OnArchivesChosen(dialog, {path}); }

void OnArchiveFieldLeft(HWND dialog) {
  const std::wstring path = ArchiveFieldPath(dialog);
  if (path != StateOf(dialog).chosen.path && IsExistingFile(path.c_str())) OnArchiveChosen(dialog, path.c_str());
}
