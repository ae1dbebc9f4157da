/*
 * Splits the whole command text into values first, then checks their count, the two fixed words
 * and the three names, and only then assigns the result.
 */
#include "unlha32/Command.h"

#include <vector>

namespace unlha32 {
namespace {

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t'; }

// Splits the text into values; false at a stray or unclosed quotation mark.
bool SplitValues(const wchar_t* text, std::vector<std::wstring>& values) {
  const wchar_t* p = text;
  for (;;) {
    while (IsBlank(*p)) ++p;
    if (*p == 0) return true;
    std::wstring value;
    if (*p == L'"') {
      for (++p; *p != L'"'; ++p) {
        if (*p == 0) return false;
        value += *p;
      }
      // Past the closing mark, `"a b"c` fails at `c`, while `""` gives an empty value that
      // ParseCommand judges.
      ++p;
      if (*p != 0 && !IsBlank(*p)) return false;
    } else {
      for (; *p != 0 && !IsBlank(*p); ++p) {
        if (*p == L'"') return false;
        value += *p;
      }
    }
    values.push_back(value);
  }
}

}  // namespace

bool ParseCommand(const wchar_t* text, Command& command) {
  std::vector<std::wstring> values;
  if (text == nullptr || !SplitValues(text, values)) return false;
  // The count is tested first, which keeps every index here and below in range.
  if (values.size() != 5 || values[0] != L"x" || values[1] != L"-n") return false;
  if (values[2].empty() || values[3].empty() || values[4].empty()) return false;
  command = {values[2], values[3], values[4]};
  return true;
}

}  // namespace unlha32
