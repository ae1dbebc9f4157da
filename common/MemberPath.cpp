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

bool IsDriveLetter(wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z'); }

bool IsExactDotDot(const wchar_t* part, size_t length) {
  return length == 2 && part[0] == L'.' && part[1] == L'.';
}

// Walks the components of `name`; a ".." that a separator follows passes when the caller says
// the library removes it.
int CheckComponents(const wchar_t* name, bool dotDotCleaned) {
  if (name == nullptr || *name == 0) return 0;
  const wchar_t* part = name;
  for (const wchar_t* p = name;; ++p) {
    if (*p == L':') return 0;
    if (*p != 0 && !IsSeparator(*p)) continue;
    const size_t length = size_t(p - part);
    const bool folderEnd = *p == 0 && length == 0 && p != name;
    if (!folderEnd) {
      const bool cleaned = dotDotCleaned && *p != 0 && IsExactDotDot(part, length);
      if (!cleaned && (IsOnlyDotsAndSpaces(part, length) || IsDeviceName(part, length))) return 0;
    }
    if (*p == 0) return 1;
    part = p + 1;
  }
}

// What the RAR library strips from the start of a name before use: any number of drive
// prefixes, network prefixes and runs of dots and separators that end in a separator.
const wchar_t* SkipRarCleanedPrefix(const wchar_t* name) {
  const wchar_t* start = name;
  for (;;) {
    const wchar_t* s = start;
    if (IsDriveLetter(s[0]) && s[1] == L':') s += 2;
    if (IsSeparator(s[0]) && IsSeparator(s[1])) {
      int separators = 0;
      for (const wchar_t* t = s + 2; *t != 0; ++t) {
        if (IsSeparator(*t) && ++separators == 2) {
          s = t + 1;
          break;
        }
      }
    }
    for (const wchar_t* t = s; *t != 0; ++t) {
      if (IsSeparator(*t)) {
        s = t + 1;
      } else if (*t != L'.') {
        break;
      }
    }
    if (s == start) return start;
    start = s;
  }
}

}  // namespace

int IsSafeMemberPath(const wchar_t* name) { return CheckComponents(name, false); }

int IsSafeRarMemberPath(const wchar_t* name) {
  if (name == nullptr) return 0;
  return CheckComponents(SkipRarCleanedPrefix(name), true);
}

int HasForbiddenCharacter(const wchar_t* name) {
  if (name == nullptr) return 0;
  for (const wchar_t* c = name; *c != 0; ++c) {
    if (*c < 0x20 || wcschr(L"<>\"|?*", *c) != nullptr) return 1;
  }
  return 0;
}
