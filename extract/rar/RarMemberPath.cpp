#include "extract/rar/RarMemberPath.h"

#include <windows.h>

#include <cwchar>
#include <string>

#include "common/MemberPath.h"
#include "common/WindowsNames.h"

// The library's name rules from its pathfn.cpp and its look at the disk from filefn.cpp
// (UnRAR 6.2.6), which it exports with C++ linkage.
wchar_t* ConvertPath(const wchar_t* SrcPath, wchar_t* DestPath, size_t DestSize);
void MakeNameCompatible(wchar_t* Name, size_t MaxSize);
void MakeNameUsable(wchar_t* Name, bool Extended);
unsigned GetFileAttr(const wchar_t* Name);

namespace {

// The destination as the library puts it in front of a member: a backslash added unless it is
// empty or already ends in one.
bool JoinDestination(const wchar_t* destination, const wchar_t* name, wchar_t (&path)[kRarPathChars]) {
  const size_t length = wcslen(destination);
  const bool separator = length > 0 && destination[length - 1] != L'\\';
  const int written = _snwprintf(path, kRarPathChars, L"%s%s%s", destination, separator ? L"\\" : L"", name);
  return written >= 0 && size_t(written) < kRarPathChars;
}

}  // namespace

const wchar_t* RarMemberPath(const wchar_t* destination, const wchar_t* name, wchar_t (&path)[kRarPathChars]) {
  wchar_t folder[kRarPathChars];
  if (!JoinDestination(destination, L"", folder)) return nullptr;
  // The destination comes out as the library would put it in front of the member's part.
  MakeNameCompatible(folder, kRarPathChars);
  // The library's prefixes and climbs go; then the member's part is named as the other formats'.
  std::wstring member = WindowsMemberName(ConvertPath(name, nullptr, 0));
  MakeNameUsable(&member[0], true);
  if (!IsSafeMemberPath(member.c_str()) || !JoinDestination(folder, member.c_str(), path)) return nullptr;
  return path + wcslen(folder);
}

int IsFileOnDisk(const wchar_t* path) {
  const unsigned attributes = GetFileAttr(path);
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY) ? 1 : 0;
}
