#pragma once

#include <windows.h>

#include <cstddef>
#include <string>

// Decodes `size` bytes of a stored member name from `codePage` into UTF-16, the same way for
// every format. Bytes that are not valid in the code page become the system's default
// character, as MultiByteToWideChar gives them. A name decoded from UTF-8 (CP_UTF8) is put in
// normalisation form C: macOS stores Hangul and accented letters decomposed, which Windows
// would show and keep as loose pieces. Empty when the bytes decode to nothing.
std::wstring DecodeStoredName(const char* bytes, size_t size, UINT codePage);
