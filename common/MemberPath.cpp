/*
 * Screens and rewrites member names as text, one pass over each name, stopping at the first
 * character or component that decides against it.
 */
#include "common/MemberPath.h"

#include <cstddef>
#include <cwchar>

#include "common/Text.h"
#include "common/WindowsNames.h"

namespace {

// Walks the components of `name`.
int CheckComponents(const wchar_t* name) {
  if (name == nullptr || *name == 0) return 0;
  const wchar_t* part = name;
  for (const wchar_t* p = name;; ++p) {
    if (*p == L':') return 0;
    if (*p != 0 && !IsSeparator(*p)) continue;
    const size_t length = size_t(p - part);
    // In "a/" the empty part at the terminator passes. In "a//" or "/a" an empty part ends at a
    // separator, and IsOnlyDotsAndSpaces, true for length 0, refuses it.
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
