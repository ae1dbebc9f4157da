#pragma once

#include <windows.h>

#include <string>

// The archive field and the destination that follows it.

// Forgets what earlier dialogs derived. Call when the dialog starts, before SetArchivePath.
void InitArchivePath();

// Puts `path` into the archive field and, when a destination can be derived from it
// (DestinationFor), that destination into the destination field.
void SetArchivePath(HWND dialog, const wchar_t* path);

// The archive field's path, without the quotes that "Copy as path" puts around it.
std::wstring ArchiveFieldPath(HWND dialog);

// The archive field changed (EN_CHANGE). When the change was typed or pasted and the
// destination still holds what was derived from the archive before (or is empty), the
// destination is derived from the new path, read without its surrounding quotes.
void OnArchiveEdited(HWND dialog);
