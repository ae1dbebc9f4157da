/*
 * Parses a command of the form `x -n [-o value] [-i number] archive destination member`.
 * ParseCommand splits the text, lets ParseSwitches take the pairs in the middle and reads the last
 * three values by position. The result is built in a local Command, so the caller's stays
 * untouched unless the whole text is accepted.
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
    // Quotes must enclose a whole value: `"a b"` gives `a b`, `""` an empty value, and `"a"b` is
    // refused.
    if (*p == L'"') {
      for (++p; *p != L'"'; ++p) {
        if (*p == 0) return false;
        value += *p;
      }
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

// A count from 1 in decimal digits, small enough for `unsigned`.
bool ParseOrdinal(const std::wstring& text, unsigned& ordinal) {
  // Nine digits reach 999999999, which fits 32 bits. Refusing a leading zero keeps 0 free to mean
  // that no ordinal was given.
  if (text.empty() || text.size() > 9 || text[0] == L'0') return false;
  ordinal = 0;
  for (const wchar_t c : text) {
    if (c < L'0' || c > L'9') return false;
    ordinal = ordinal * 10 + unsigned(c - L'0');
  }
  return true;
}

// Reads the switches from values[2] to the last three values into `command`.
bool ParseSwitches(const std::vector<std::wstring>& values, Command& command) {
  // The caller's check for five values keeps this from wrapping. With `x -n -o out a b c`, end is
  // 4 and one pair is read at 2.
  const size_t end = values.size() - 3;
  for (size_t at = 2; at < end; at += 2) {
    if (at + 1 >= end || values[at + 1].empty()) return false;
    const std::wstring& value = values[at + 1];
    // A switch given twice fails, as its field is already set.
    if (values[at] == L"-o" && command.output.empty()) {
      command.output = value;
    } else if (values[at] != L"-i" || command.ordinal != 0 || !ParseOrdinal(value, command.ordinal)) {
      return false;
    }
  }
  return true;
}

}  // namespace

bool ParseCommand(const wchar_t* text, Command& command) {
  std::vector<std::wstring> values;
  if (text == nullptr || !SplitValues(text, values)) return false;
  if (values.size() < 5 || values[0] != L"x" || values[1] != L"-n") return false;
  Command parsed;
  if (!ParseSwitches(values, parsed)) return false;
  const size_t end = values.size();
  if (values[end - 3].empty() || values[end - 2].empty() || values[end - 1].empty()) return false;
  parsed.archive = values[end - 3];
  parsed.destination = values[end - 2];
  parsed.member = values[end - 1];
  command = parsed;
  return true;
}

}  // namespace unlha32
