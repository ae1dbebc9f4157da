#pragma once

#include <string>

// Path operations on zero-terminated UTF-16 paths; slash and backslash both separate.

// 1 when something exists at `path` and it is a folder (a bare drive counts), else 0.
int IsDirectory(const wchar_t* path);

// 1 when something exists at `path` and it is not a folder, else 0.
int IsExistingFile(const wchar_t* path);

// 1 when the text from the path's last "." to its end equals `extension` (with its dot),
// only A-Z folded to a-z; 0 otherwise and for a null argument.
int HasExtension(const wchar_t* path, const wchar_t* extension);

// Creates every missing folder on the way to the file at `path` (at most 259 characters); a
// path that ends in a separator names a folder, which is created too. Failures are passed
// over. Returns IsDirectory(path).
int CreateDirectoryChain(const wchar_t* path);

// `text` without one double quote at its start and one at its end, where they stand: the form
// in which Explorer's "Copy as path" hands a path over. Windows paths hold no double quotes.
std::wstring WithoutSurroundingQuotes(const wchar_t* text);

// The destination folder for the archive at `path`: when the path holds a dot, the text before
// its last dot (and any dots just before that one) plus a backslash; empty when it holds none.
std::wstring DestinationFor(const wchar_t* path);
