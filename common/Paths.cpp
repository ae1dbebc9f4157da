#include "common/Paths.h"

#include <windows.h>

#include <cwchar>
#include <string>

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

bool Append(wchar_t* buffer, size_t& length, const wchar_t* text, size_t count) {
  if (length + count >= size_t(kPathChars)) return false;
  wmemcpy(buffer + length, text, count);
  length += count;
  buffer[length] = 0;
  return true;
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

int HasExtension(const wchar_t* path, const wchar_t* extension) {
  if (path == nullptr || extension == nullptr) return 0;
  const wchar_t* dot = wcsrchr(path, L'.');
  if (dot == nullptr) return 0;
  for (;; ++dot, ++extension) {
    if (FoldAscii(*dot) != FoldAscii(*extension)) return 0;
    if (*dot == 0) return 1;
  }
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

  wchar_t rebuilt[kPathChars] = L"";
  size_t length = 0;
  const wchar_t* root = RootOf(path);
  size_t start = 0;
  while (start < folders.size()) {
    size_t end = start;
    while (end < folders.size() && !IsSeparator(folders[end])) ++end;
    if (end > start) {
      const bool fits = length == 0 ? Append(rebuilt, length, root, wcslen(root))
                                    : Append(rebuilt, length, L"\\", 1);
      if (!fits || !Append(rebuilt, length, folders.data() + start, end - start)) break;
      CreateDirectoryW(rebuilt, nullptr);
    }
    start = end + 1;
  }
  return IsDirectory(path);
}
