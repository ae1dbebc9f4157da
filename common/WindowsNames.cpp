/*
 * Turns a member name into one that Windows keeps unchanged, component by component, and holds the
 * tests for device names and for parts of only dots and spaces. The rewriting uses the same device
 * test as the screen for safe paths, so the two agree on what a device is.
 */
#include "common/WindowsNames.h"

#include "common/Text.h"

namespace {

// `length` characters of `text` equal `word` (zero-terminated), A-Z and a-z alike.
bool SameLetters(const wchar_t* text, size_t length, const wchar_t* word) {
  for (size_t i = 0; i < length; ++i) {
    if (word[i] == 0 || FoldAscii(text[i]) != FoldAscii(word[i])) return false;
  }
  // The loop has shown that `word` has at least `length` characters, so this read stays inside it.
  return word[length] == 0;
}

// Appends the component of `length` characters at `part` to `kept`, as Windows keeps it.
void AppendKept(std::wstring& kept, const wchar_t* part, size_t length) {
  const size_t start = kept.size();
  kept.append(part, length);
  // ".." is the folder above, which no rule makes a name of: the screen refuses it.
  if (length == 2 && part[0] == L'.' && part[1] == L'.') return;
  for (size_t end = kept.size(); end > start && (kept[end - 1] == L'.' || kept[end - 1] == L' '); --end) {
    kept[end - 1] = L'_';
  }
  // Tested after the trailing characters are replaced one for one: "con." is already "con_" and
  // passes, while "nul.txt" becomes "_nul.txt".
  if (IsDeviceName(kept.data() + start, length)) kept.insert(start, 1, L'_');
}

}  // namespace

std::wstring WindowsMemberName(const wchar_t* name) {
  std::wstring kept;
  if (name == nullptr) return kept;
  const wchar_t* part = name;
  for (const wchar_t* p = name;; ++p) {
    if (*p != 0 && !IsSeparator(*p)) continue;
    const size_t length = size_t(p - part);
    // An empty or "." component goes together with its separator, so "/a//.\b" becomes "a/b".
    const bool here = length == 0 || (length == 1 && *part == L'.');
    if (!here) {
      AppendKept(kept, part, length);
      if (*p != 0) kept += *p;
    }
    if (*p == 0) return kept;
    part = p + 1;
  }
}

// Only the part before the first dot counts, less its trailing spaces: "COM1 .txt" is tested as
// "COM1".
bool IsDeviceName(const wchar_t* part, size_t length) {
  size_t base = 0;
  while (base < length && part[base] != L'.') ++base;
  while (base > 0 && part[base - 1] == L' ') --base;
  static const wchar_t* const kPlain[] = {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"};
  for (const wchar_t* device : kPlain) {
    if (SameLetters(part, base, device)) return true;
  }
  // Also makes part[3] readable below.
  if (base != 4) return false;
  const bool com = SameLetters(part, 3, L"COM");
  const bool lpt = SameLetters(part, 3, L"LPT");
  const wchar_t digit = part[3];
  const bool deviceDigit = (digit >= L'1' && digit <= L'9') || digit == 0x00B9 || digit == 0x00B2 ||
                           digit == 0x00B3;
  return (com || lpt) && deviceDigit;
}

bool IsOnlyDotsAndSpaces(const wchar_t* part, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    if (part[i] != L'.' && part[i] != L' ') return false;
  }
  return true;
}
