/*
 * Converts stored name bytes to UTF-16 in two ways. DecodeStoredName converts the whole name at
 * once, while DecodeForShowing first tests it strictly and goes character by character only when
 * that test fails. Both compose text that came from UTF-8.
 */
#include "common/Decode.h"

namespace {

constexpr wchar_t kUndecodable = 0xFFFD;

std::wstring Decoded(const char* bytes, int size, UINT codePage) {
  const int units = MultiByteToWideChar(codePage, 0, bytes, size, nullptr, 0);
  std::wstring text(size_t(units > 0 ? units : 0), L'\0');
  if (units > 0) MultiByteToWideChar(codePage, 0, bytes, size, &text[0], units);
  return text;
}

}  // namespace

std::wstring Composed(const std::wstring& text) {
  const int guess = NormalizeString(NormalizationC, text.data(), int(text.size()), nullptr, 0);
  if (guess <= 0) return text;
  std::wstring composed(size_t(guess), L'\0');
  // The first call gives only an estimate of the length, so the result is trimmed to what this
  // call wrote. Three Hangul jamo, U+1112 U+1161 U+11AB, become the single U+D55C.
  const int units = NormalizeString(NormalizationC, text.data(), int(text.size()), &composed[0], guess);
  if (units <= 0) return text;
  composed.resize(size_t(units));
  return composed;
}

std::wstring DecodeStoredName(const char* bytes, size_t size, UINT codePage) {
  if (size == 0) return L"";
  const std::wstring text = Decoded(bytes, int(size), codePage);
  return codePage == CP_UTF8 ? Composed(text) : text;
}

bool DecodeForShowing(const char* bytes, size_t size, UINT codePage, std::wstring& shown) {
  // An empty name is let through first, because MultiByteToWideChar fails on a length of 0.
  if (size == 0 || MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes, int(size), nullptr, 0) > 0) {
    shown = DecodeStoredName(bytes, size, codePage);
    return true;
  }
  shown.clear();
  // A lead byte with its trail, or one byte; what fails stands for itself alone, so a trail
  // byte that is ASCII (a dot, a backslash) is read again.
  for (size_t at = 0; at < size;) {
    size_t length = 1;
    const auto lead = static_cast<unsigned char>(bytes[at]);
    if (codePage == CP_UTF8) {
      length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    } else if (IsDBCSLeadByteEx(codePage, lead)) {
      length = 2;
    }
    // Two units hold a surrogate pair, the most that one character needs.
    wchar_t units[2];
    const int decoded =
        at + length <= size ? MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes + at, int(length), units, 2) : 0;
    if (decoded > 0) {
      shown.append(units, size_t(decoded));
      at += length;
    } else {
      shown += kUndecodable;
      // Moves on by one byte, not by length: E3 41 42 in UTF-8 gives U+FFFD, then A and B.
      ++at;
    }
  }
  if (codePage == CP_UTF8) shown = Composed(shown);
  return false;
}
