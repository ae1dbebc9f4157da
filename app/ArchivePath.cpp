#include "app/ArchivePath.h"

#include <string>

#include "app/resource.h"
#include "common/Text.h"
#include "run/Paths.h"

namespace {

// True while SetArchivePath writes the field, whose change is then not the user's.
bool settingArchive = false;
// What the destination field last got from the archive path.
std::wstring derivedDestination;

std::wstring FieldText(HWND dialog, int id) {
  wchar_t text[kPathChars] = L"";
  GetDlgItemTextW(dialog, id, text, kPathChars);
  return text;
}

void DeriveDestination(HWND dialog, const wchar_t* archive) {
  const std::wstring destination = DestinationFor(archive);
  if (destination.empty()) return;
  SetDlgItemTextW(dialog, IDC_DEST_PATH, destination.c_str());
  derivedDestination = destination;
}

}  // namespace

std::wstring ArchiveFieldPath(HWND dialog) {
  return WithoutSurroundingQuotes(FieldText(dialog, IDC_ARCHIVE_PATH).c_str());
}

void InitArchivePath() {
  settingArchive = false;
  derivedDestination.clear();
}

void SetArchivePath(HWND dialog, const wchar_t* path) {
  settingArchive = true;
  SetDlgItemTextW(dialog, IDC_ARCHIVE_PATH, path);
  settingArchive = false;
  DeriveDestination(dialog, path);
}

void OnArchiveEdited(HWND dialog) {
  if (settingArchive) return;
  const std::wstring destination = FieldText(dialog, IDC_DEST_PATH);
  // A destination the user chose stays.
  if (!destination.empty() && destination != derivedDestination) return;
  DeriveDestination(dialog, ArchiveFieldPath(dialog).c_str());
}
