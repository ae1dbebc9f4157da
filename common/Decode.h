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

// Decodes `size` bytes of a stored member name from `codePage` for showing: as
// DecodeStoredName does when the code page reads every byte; else, character by character,
// every byte that the code page cannot read becomes one U+FFFD, so that what can be read
// still shows. Returns false, with `shown` holding that text, when there was any such byte.
bool DecodeForShowing(const char* bytes, size_t size, UINT codePage, std::wstring& shown);

// `text` in normalisation form C; as it is when the system cannot normalise it.
std::wstring Composed(const std::wstring& text);
