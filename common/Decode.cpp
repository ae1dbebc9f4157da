#include "common/Decode.h"

namespace {

std::wstring Decoded(const char* bytes, int size, UINT codePage) {
  const int units = MultiByteToWideChar(codePage, 0, bytes, size, nullptr, 0);
  std::wstring text(size_t(units > 0 ? units : 0), L'\0');
  if (units > 0) MultiByteToWideChar(codePage, 0, bytes, size, &text[0], units);
  return text;
}

// The text in form C; as it was when the system cannot normalise it.
std::wstring Composed(const std::wstring& text) {
  const int guess = NormalizeString(NormalizationC, text.data(), int(text.size()), nullptr, 0);
  if (guess <= 0) return text;
  std::wstring composed(size_t(guess), L'\0');
  const int units = NormalizeString(NormalizationC, text.data(), int(text.size()), &composed[0], guess);
  if (units <= 0) return text;
  composed.resize(size_t(units));
  return composed;
}

}  // namespace

std::wstring DecodeStoredName(const char* bytes, size_t size, UINT codePage) {
  if (size == 0) return L"";
  const std::wstring text = Decoded(bytes, int(size), codePage);
  return codePage == CP_UTF8 ? Composed(text) : text;
}
