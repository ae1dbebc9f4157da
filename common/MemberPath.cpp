#include "common/MemberPath.h"

#include <cstddef>
#include <cwchar>

#include "common/Text.h"

namespace {

// `length` characters of `text` equal `word` (zero-terminated), A-Z and a-z alike.
bool SameLetters(const wchar_t* text, size_t length, const wchar_t* word) {
  for (size_t i = 0; i < length; ++i) {
    if (word[i] == 0 || FoldAscii(text[i]) != FoldAscii(word[i])) return false;
  }
  return word[length] == 0;
}

// Windows resolves these names to devices in any folder, with or without an extension and
// with trailing spaces before the extension.
bool IsDeviceName(const wchar_t* part, size_t length) {
  size_t base = 0;
  while (base < length && part[base] != L'.') ++base;
  while (base > 0 && part[base - 1] == L' ') --base;
  static const wchar_t* const kPlain[] = {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"};
  for (const wchar_t* device : kPlain) {
    if (SameLetters(part, base, device)) return true;
  }
  if (base != 4) return false;
  const bool com = SameLetters(part, 3, L"COM");
  const bool lpt = SameLetters(part, 3, L"LPT");
  const wchar_t digit = part[3];
  const bool deviceDigit = (digit >= L'1' && digit <= L'9') || digit == 0x00B9 || digit == 0x00B2 ||
                           digit == 0x00B3;
  return (com || lpt) && deviceDigit;
}

// Windows drops trailing dots and spaces from a component, so a component made of nothing
// else (".", "..", ".. ") would name the folder itself or the one above it.
bool IsOnlyDotsAndSpaces(const wchar_t* part, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    if (part[i] != L'.' && part[i] != L' ') return false;
  }
  return true;
}

// Walks the components of `name`.
int CheckComponents(const wchar_t* name) {
  if (name == nullptr || *name == 0) return 0;
  const wchar_t* part = name;
  for (const wchar_t* p = name;; ++p) {
    if (*p == L':') return 0;
    if (*p != 0 && !IsSeparator(*p)) continue;
    const size_t length = size_t(p - part);
    const bool folderEnd = *p == 0 && length == 0 && p != name;
    if (!folderEnd && (IsOnlyDotsAndSpaces(part, length) || IsDeviceName(part, length))) return 0;
    if (*p == 0) return 1;
    part = p + 1;
  }
}

}  // namespace

int IsSafeMemberPath(const wchar_t* name) { return CheckComponents(name); }

int HasForbiddenCharacter(const wchar_t* name) {
  if (name == nullptr) return 0;
  for (const wchar_t* c = name; *c != 0; ++c) {
    if (*c < 0x20 || wcschr(L"<>\"|?*", *c) != nullptr) return 1;
  }
  return 0;
}

std::wstring WritableMemberName(const wchar_t* name) {
  std::wstring writable = name != nullptr ? name : L"";
  for (wchar_t& c : writable) {
    if (wcschr(L":<>\"|?*", c) != nullptr) c = L'_';
  }
  return writable;
}
