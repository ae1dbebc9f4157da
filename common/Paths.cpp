#include "common/Paths.h"

#include <windows.h>

#include <cwchar>
#include <string>

#include "common/Scoped.h"
#include "common/Text.h"

namespace {

// The root that the first folder of the rebuilt path starts from. A single leading backslash
// is kept, so folders are made where the caller will then create the file.
const wchar_t* RootOf(const wchar_t* path) {
  if (path[0] == L'/') return L"/";
  if (path[0] == L'\\' && path[1] == L'\\') return L"\\\\";
  if (path[0] == L'\\') return L"\\";
  return L"";
}


}  // namespace

int IsDirectory(const wchar_t* path) {
  const DWORD attributes = GetFileAttributesW(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) ? 1 : 0;
}

int IsExistingFile(const wchar_t* path) {
  const DWORD attributes = GetFileAttributesW(path);
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY) ? 1 : 0;
}

int CreateDirectoryChain(const wchar_t* path) {
  std::wstring folders(path);
  const size_t last = folders.find_last_of(L"\\/");
  if (last != std::wstring::npos) folders.resize(last);

  // A folder's parents exist when it does, and most folders asked for have their parents
  // already: make the deepest one first. Under Wine a look-up of a name that is not there
  // reads the whole folder, so no folder is tested before it is made; one that is there
  // already refuses to be made again, cheaply.
  if (!folders.empty() && (CreateDirectoryW(folders.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS)) {
    return IsDirectory(path);
  }

  std::wstring rebuilt;
  size_t start = 0;
  while (start < folders.size()) {
    size_t end = start;
    while (end < folders.size() && !IsSeparator(folders[end])) ++end;
    if (end > start) {
      rebuilt += rebuilt.empty() ? RootOf(path) : L"\\";
      rebuilt.append(folders, start, end - start);
      if (rebuilt.size() > kLongestPathChars) break;
      CreateDirectoryW(rebuilt.c_str(), nullptr);
    }
    start = end + 1;
  }
  return IsDirectory(path);
}

bool ExtendedLengthPath(const std::wstring& path, std::wstring& extended) {
  const DWORD size = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (size == 0) return false;
  std::wstring full(size, L'\0');
  const DWORD length = GetFullPathNameW(path.c_str(), size, &full[0], nullptr);
  if (length == 0 || length >= size) return false;
  full.resize(length);
  if (full.compare(0, 4, L"\\\\?\\") == 0) {
    extended = full;
  } else if (full.compare(0, 2, L"\\\\") == 0) {
    extended = L"\\\\?\\UNC\\" + full.substr(2);
  } else {
    extended = L"\\\\?\\" + full;
  }
  return true;
}

std::wstring OpenablePath(const std::wstring& path) {
  std::wstring extended;
  if (path.size() <= kLongestPlainPathChars || !ExtendedLengthPath(path, extended)) return path;
  // A folder's final separator is dropped by GetFullPathNameW; it tells a folder entry.
  if (IsSeparator(path.back()) && extended.back() != L'\\') extended += L'\\';
  return extended;
}

bool SetFolderTime(std::wstring path, const FILETIME& modified) {
  while (!path.empty() && IsSeparator(path.back())) path.pop_back();
  ScopedFileHandle folder(CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  return folder && SetFileTime(folder.get(), nullptr, nullptr, &modified);
}
