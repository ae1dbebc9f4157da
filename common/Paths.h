#pragma once

#include <windows.h>

#include <string>

// Operations on the disk that the extractors and the dialog share, over zero-terminated UTF-16
// paths; slash and backslash both separate.

// 1 when something exists at `path` and it is a folder (a bare drive counts), else 0.
int IsDirectory(const wchar_t* path);

// 1 when something exists at `path` and it is not a folder, else 0.
int IsExistingFile(const wchar_t* path);

// Creates every missing folder on the way to the file at `path` (at most 259 characters); a
// path that ends in a separator names a folder, which is created too. Failures are passed
// over. Returns IsDirectory(path).
int CreateDirectoryChain(const wchar_t* path);

// The longest path Windows takes in the extended-length form, and the longest in the plain one.
constexpr size_t kLongestPathChars = 32767;
constexpr size_t kLongestPlainPathChars = 259;

// `path` made absolute (from the current folder) in the extended-length form "\\?\C:\..." or
// "\\?\UNC\server\share\...", which passes MAX_PATH; separators become backslashes and ".",
// ".." and trailing dots and spaces are resolved as Windows resolves them in a plain path. False
// when the system cannot make it absolute.
bool ExtendedLengthPath(const std::wstring& path, std::wstring& extended);

// `path` as it can be opened: as it is up to kLongestPlainPathChars, else its extended-length
// form (or as it is when there is none).
std::wstring OpenablePath(const std::wstring& path);

// Gives the folder at `path` (with or without a final separator) the last-write time
// `modified`; false when it cannot be opened or given it.
bool SetFolderTime(std::wstring path, const FILETIME& modified);
