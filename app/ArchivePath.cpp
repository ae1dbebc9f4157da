/*
 * Keeps the destination field in step with the archive field until the user changes the
 * destination. Both a path set by the program and one typed by the user end in DeriveDestination,
 * which writes the field and records what it wrote. That record is how a later edit tells a
 * derived destination from a chosen one.
 */
#include "app/ArchivePath.h"

#include <string>

#include "app/DialogState.h"
#include "app/PathChars.h"
#include "app/resource.h"

namespace {

void DeriveDestination(HWND dialog, const wchar_t* archive) {
  const std::wstring destination = DestinationFor(archive);
  // With no dot in the path, both the field and the record stay, so they still match at the next
  // edit.
  if (destination.empty()) return;
  SetDlgItemTextW(dialog, IDC_DEST_PATH, destination.c_str());
  StateOf(dialog).archiveField.derivedDestination = destination;
}

}  // namespace

std::wstring WithoutSurroundingQuotes(const wchar_t* text) {
  std::wstring path(text);
  // Emptiness is tested again below because a lone quote is already gone after this line.
  if (!path.empty() && path.back() == L'"') path.pop_back();
  if (!path.empty() && path.front() == L'"') path.erase(0, 1);
  return path;
}

std::wstring DestinationFor(const wchar_t* path) {
  std::wstring destination(path);
  // "D:\a..zip" has its last dot at 5; the loop steps back to 4, giving "D:\a\". Windows drops
  // trailing dots from folder names.
  size_t dot = destination.rfind(L'.');
  if (dot == std::wstring::npos) return L"";
  while (dot > 0 && destination[dot - 1] == L'.') --dot;
  destination.resize(dot);
  return destination + L'\\';
}

std::wstring FieldText(HWND dialog, int id) {
  wchar_t text[kPathChars] = L"";
  GetDlgItemTextW(dialog, id, text, kPathChars);
  return text;
}

std::wstring ArchiveFieldPath(HWND dialog) {
  return WithoutSurroundingQuotes(FieldText(dialog, IDC_ARCHIVE_PATH).c_str());
}

void SetArchivePath(HWND dialog, const wchar_t* path) {
  ArchiveField& field = StateOf(dialog).archiveField;
  // Setting the text sends EN_CHANGE before the call returns, and the flag makes OnArchiveEdited
  // ignore it.
  field.setting = true;
  SetDlgItemTextW(dialog, IDC_ARCHIVE_PATH, path);
  field.setting = false;
  DeriveDestination(dialog, path);
}

void OnArchiveEdited(HWND dialog) {
  const ArchiveField& field = StateOf(dialog).archiveField;
  if (field.setting) return;
  const std::wstring destination = FieldText(dialog, IDC_DEST_PATH);
  // A destination the user chose stays.
  if (!destination.empty() && destination != field.derivedDestination) return;
  DeriveDestination(dialog, ArchiveFieldPath(dialog).c_str());
}
