#include "app/ChosenArchive.h"

#include <string>

#include "app/ArchivePath.h"
#include "app/CodePage.h"
#include "app/DialogState.h"
#include "common/Paths.h"

void OnArchiveChosen(HWND dialog, const wchar_t* path) {
  ChosenArchive& chosen = StateOf(dialog).chosen;
  if (chosen.path != path) {
    chosen = ChosenArchive();
    chosen.path = path;
    ReadArchiveNames(path, chosen.names);
    chosen.guess = GuessCodePage(NamesToGuess(chosen.names));
  }
  if (!chosen.picked) SelectCodePage(dialog, chosen.guess.codePage);
  PreviewSelectedRow(dialog);
}

void OnArchiveFieldLeft(HWND dialog) {
  const std::wstring path = ArchiveFieldPath(dialog);
  if (path != StateOf(dialog).chosen.path && IsExistingFile(path.c_str())) OnArchiveChosen(dialog, path.c_str());
}
