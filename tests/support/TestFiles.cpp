#include "tests/support/TestFiles.h"

#include <algorithm>
#include <cstdio>

#include "common/Scoped.h"

namespace {

// "/data/x" becomes "Z:\data\x"; a path that starts with a drive letter only has its slashes
// turned.
std::wstring WindowsPath(std::wstring path) {
  std::replace(path.begin(), path.end(), L'/', L'\\');
  // Wine maps drive Z: to the Unix root.
  if (!path.empty() && path[0] == L'\\') path = L"Z:" + path;
  return path;
}

// `root` extended, without the final backslash, so that a relative path follows a "\".
std::wstring ExtendedRoot(const std::wstring& root) {
  std::wstring extended = ExtendedPath(root);
  while (!extended.empty() && extended.back() == L'\\') extended.pop_back();
  return extended;
}

// Widened before the shift, since a 32-bit value cannot be shifted by 32: high 1 and low 2 give
// 4294967298.
uint64_t FromHalves(DWORD high, DWORD low) { return (uint64_t(high) << 32) | low; }

// `relative` is empty or ends in a backslash, which is why a folder's entry.path gets one: "a\"
// searches root\a\*. A folder that cannot be searched adds no entries and reports no error.
void ListInto(const std::wstring& root, const std::wstring& relative, std::vector<TreeEntry>& out) {
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((root + L"\\" + relative + L"*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    const std::wstring name = found.cFileName;
    // Descending into these would list the same folders again and again. In a do-while loop
    // `continue` still runs the condition, so the search moves on.
    if (name == L"." || name == L"..") continue;
    TreeEntry entry;
    entry.folder = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    entry.link = (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    entry.path = relative + name + (entry.folder ? L"\\" : L"");
    entry.size = entry.folder ? 0 : FromHalves(found.nFileSizeHigh, found.nFileSizeLow);
    entry.written = FromHalves(found.ftLastWriteTime.dwHighDateTime, found.ftLastWriteTime.dwLowDateTime);
    out.push_back(entry);
    // Wine shows a link to a folder as a reparse point; what it leads to is not the tree's.
    if (entry.folder && !entry.link) ListInto(root, entry.path, out);
  } while (FindNextFileW(search, &found));
  FindClose(search);
}

}  // namespace

std::wstring Fixture(const std::wstring& relative) {
  return WindowsPath(std::wstring(VELK_FIXTURES) + L"/" + relative);
}

bool HaveFixtures() { return FolderExists(Fixture(L"")); }

std::wstring TestData(const std::wstring& relative) {
  return WindowsPath(std::wstring(VELK_TEST_DATA) + L"/" + relative);
}

TempFolder::TempFolder() {
  wchar_t base[MAX_PATH];
  GetTempPathW(MAX_PATH, base);
  // Shared by every TempFolder of the process, while the process id keeps concurrent test programs
  // apart. A name that a former run left behind makes CreateDirectoryW fail, and the next number
  // is tried.
  static unsigned counter = 0;
  for (;;) {
    wchar_t name[MAX_PATH];
    _snwprintf(name, MAX_PATH, L"%svelk-test-%lu-%u", base, GetCurrentProcessId(), ++counter);
    // _snwprintf writes no terminator when the text fills the buffer.
    name[MAX_PATH - 1] = 0;
    if (CreateDirectoryW(name, nullptr)) {
      path_ = name;
      return;
    }
  }
}

TempFolder::~TempFolder() { RemoveTree(path_); }

std::wstring TempFolder::operator/(const std::wstring& relative) const { return path_ + L"\\" + relative; }

std::wstring ExtendedPath(const std::wstring& path) {
  // Already extended, so applying this function twice does no harm.
  if (path.compare(0, 4, L"\\\\?\\") == 0) return path;
  const DWORD length = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (length == 0) return path;
  std::wstring full(length, L'\0');
  // The first call counts the terminator and the second does not: for "C:\a" they give 5 and 4, so
  // the resize drops the extra character.
  full.resize(GetFullPathNameW(path.c_str(), length, &full[0], nullptr));
  // A device such as NUL comes back as \\.\NUL. This must be tested before the network case, which
  // would match its two leading backslashes too.
  if (full.compare(0, 4, L"\\\\.\\") == 0) return full;
  // \\server\share\a becomes \\?\UNC\server\share\a.
  if (full.compare(0, 2, L"\\\\") == 0) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

bool RemoveTree(const std::wstring& path) {
  const std::wstring root = ExtendedRoot(path);
  std::vector<TreeEntry> entries;
  ListInto(root, L"", entries);
  // Deepest first, so folders are empty when they are removed.
  std::sort(entries.begin(), entries.end(), [](const TreeEntry& a, const TreeEntry& b) { return a.path > b.path; });
  for (const TreeEntry& entry : entries) {
    const std::wstring full = root + L"\\" + entry.path;
    // DeleteFileW refuses a read-only file, so the attributes are reset first.
    SetFileAttributesW(full.c_str(), entry.folder ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL);
    if (!entry.folder) {
      DeleteFileW(full.c_str());
    } else if (!RemoveDirectoryW(full.c_str()) && entry.link) {
      // A link to a folder that RemoveDirectoryW will not take is deleted as a file. Its target's
      // contents were never listed, so they stay.
      DeleteFileW(full.c_str());
    }
  }
  RemoveDirectoryW(root.c_str());
  // Single failures above are not checked: whatever remains keeps the root from being removed and
  // shows here. A path that never existed gives true.
  return GetFileAttributesW(root.c_str()) == INVALID_FILE_ATTRIBUTES;
}

// Replaces an existing file, but does not create missing folders on the way.
bool WriteBytes(const std::wstring& path, const std::string& bytes) {
  // Shared as the C library shares a file: a library may hold an archive open between calls.
  ScopedFileHandle file(CreateFileW(ExtendedPath(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, CREATE_ALWAYS, 0, nullptr));
  if (!file) return false;
  DWORD written = 0;
  // A short write counts as a failure. So does a string of 4 GiB or more, whose size the DWORD
  // cuts so that `written` cannot equal it.
  return WriteFile(file.get(), bytes.data(), DWORD(bytes.size()), &written, nullptr) && written == bytes.size();
}

// A file that cannot be opened gives an empty string, just as an empty file does; FileExists tells
// them apart.
std::string ReadBytes(const std::wstring& path) {
  std::string bytes;
  ScopedFileHandle file(CreateFileW(ExtendedPath(path).c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0,
                                    nullptr));
  if (!file) return bytes;
  char block[65536];
  DWORD read = 0;
  while (ReadFile(file.get(), block, sizeof block, &read, nullptr) && read > 0) bytes.append(block, read);
  return bytes;
}

bool FileExists(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(ExtendedPath(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool FolderExists(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(ExtendedPath(path).c_str());
  // INVALID_FILE_ATTRIBUTES has every bit set, so without the first test a missing path would pass
  // for a folder.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::vector<TreeEntry> ListEntries(const std::wstring& root) {
  std::vector<TreeEntry> entries;
  ListInto(ExtendedRoot(root), L"", entries);
  // Search order depends on the file system; sorting makes lists comparable. A folder comes before
  // its contents, as "a\" is a prefix of "a\b.txt".
  std::sort(entries.begin(), entries.end(), [](const TreeEntry& a, const TreeEntry& b) { return a.path < b.path; });
  return entries;
}

std::vector<std::wstring> ListTree(const std::wstring& root) {
  std::vector<std::wstring> paths;
  for (const TreeEntry& entry : ListEntries(root)) paths.push_back(entry.path);
  return paths;
}

// The length is passed explicitly, so no terminator is counted and embedded nulls survive. Empty
// text gives length 0 and skips the second call.
std::string Utf8(const std::wstring& text) {
  const int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(size_t(length), '\0');
  if (length > 0) WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), &out[0], length, nullptr, nullptr);
  return out;
}

std::wstring Widen(const std::string& utf8) {
  const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
  std::wstring out(size_t(length), L'\0');
  if (length > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), &out[0], length);
  return out;
}

// With no flags set, a character that the code page lacks is replaced rather than refused. A
// failed conversion, as for an unknown code page, gives an empty string.
std::string Encode(const std::wstring& text, unsigned codePage) {
  const int length = WideCharToMultiByte(codePage, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
  std::string bytes(size_t(length > 0 ? length : 0), '\0');
  if (length > 0) WideCharToMultiByte(codePage, 0, text.data(), int(text.size()), &bytes[0], length, nullptr, nullptr);
  return bytes;
}
