#pragma once

#include <windows.h>

#include <string>

// The archive field and the destination that follows it.

// What the archive field keeps between its changes, in the dialog's state.
struct ArchiveField {
  bool setting = false;            // SetArchivePath is writing the field: the change is not the user's
  std::wstring derivedDestination;  // what the destination field last got from the archive path
};

// `text` without one double quote at its start and one at its end, where they stand: the form
// in which Explorer's "Copy as path" hands a path over. Windows paths hold no double quotes.
std::wstring WithoutSurroundingQuotes(const wchar_t* text);

// The destination folder for the archive at `path`: when the path holds a dot, the text before
// its last dot (and any dots just before that one) plus a backslash; empty when it holds none.
std::wstring DestinationFor(const wchar_t* path);

// Puts `path` into the archive field and, when a destination can be derived from it
// (DestinationFor), that destination into the destination field.
void SetArchivePath(HWND dialog, const wchar_t* path);

// The archive field's path, without the quotes that "Copy as path" puts around it.
std::wstring ArchiveFieldPath(HWND dialog);

// The text of the dialog's field `id`, up to the 259 characters a path field holds.
std::wstring FieldText(HWND dialog, int id);

// The archive field changed (EN_CHANGE). When the change was typed or pasted and the
// destination still holds what was derived from the archive before (or is empty), the
// destination is derived from the new path, read without its surrounding quotes.
void OnArchiveEdited(HWND dialog);
