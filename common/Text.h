#pragma once

#include <cstddef>

// Character rules shared by VELK and UNLHA32.DLL.

// Slash and backslash both separate the components of a path or a member name.
inline bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

// A-Z as a-z, every other character as it is: names and extensions compare without the
// locale's case rules.
inline wchar_t FoldAscii(wchar_t c) { return (c >= L'A' && c <= L'Z') ? wchar_t(c - L'A' + L'a') : c; }
