/*
 * Wildcard matching without recursion: a mismatch goes back only to the latest '*'.
 */
#include "unlha32/Pattern.h"

#include "common/Text.h"

namespace unlha32 {
namespace {

// Case and separator kind ignored.
wchar_t Folded(wchar_t c) { return IsSeparator(c) ? L'/' : FoldAscii(c); }

}  // namespace

bool MatchesPattern(const std::wstring& pattern, const std::wstring& name) {
  // Matched literally, "*.*" would refuse names without a dot.
  if (pattern.empty() || pattern == L"*" || pattern == L"*.*") return true;
  size_t p = 0, n = 0, star = std::wstring::npos, resume = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == L'*') {
      star = ++p;
      resume = n;
    } else if (p < pattern.size() && (pattern[p] == L'?' || Folded(pattern[p]) == Folded(name[n]))) {
      ++p;
      ++n;
    } else if (star != std::wstring::npos) {
      // The '*' takes one more character: "*ab" on "aab" fails at n = 1, then retries 'a' from
      // there.
      p = star;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == L'*') ++p;
  // Anything left besides '*' still needs a character.
  return p == pattern.size();
}

}  // namespace unlha32
