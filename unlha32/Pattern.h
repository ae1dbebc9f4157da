#pragma once

#include <string>

namespace unlha32 {

// True when `name` matches `pattern` of the find calls: '*' any run of characters, '?' any one,
// A-Z and a-z alike, '/' and '\' alike. "*.*", "*" and an empty pattern match every name.
bool MatchesPattern(const std::wstring& pattern, const std::wstring& name);

}  // namespace unlha32
