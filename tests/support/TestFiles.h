#pragma once

// What the tests, the benchmarks and the campaign share besides the archive makers, without
// googletest: the test archives' folders, temporary folders, files and trees on disk, and text
// conversions. Paths may be as long as Windows allows: each call goes through the
// extended-length form (ExtendedPath).

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

// ---- the test archives ----

// A path under the shared fixtures folder, e.g. Fixture(L"zip/zip2/tests/data/chinese.zip").
std::wstring Fixture(const std::wstring& relative);
// True when the shared fixtures folder is there; a clone on its own does not have it.
bool HaveFixtures();
// A path under this repository's tests/data folder.
std::wstring TestData(const std::wstring& relative);

// ---- files and trees ----

// A new empty folder under the temporary folder, removed with everything in it at the end.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  // The folder's path, without a final backslash.
  const std::wstring& path() const { return path_; }
  // path() + "\" + relative.
  std::wstring operator/(const std::wstring& relative) const;

 private:
  std::wstring path_;
};

// `path` in the extended-length form ("\\?\C:\..."), made full first as Windows reads a path
// (either separator, "." and "..", trailing dots and spaces). A path in that form already, or a
// device's ("\\.\CON"), is given back as it is: after the prefix no part is read again.
std::wstring ExtendedPath(const std::wstring& path);

// Removes `path` and everything below it, never through a link. False when something stays.
bool RemoveTree(const std::wstring& path);
bool WriteBytes(const std::wstring& path, const std::string& bytes);
// The whole file; empty when it cannot be read.
std::string ReadBytes(const std::wstring& path);
bool FileExists(const std::wstring& path);
bool FolderExists(const std::wstring& path);

// One thing below a folder, as ListEntries gives it.
struct TreeEntry {
  std::wstring path;  // relative to the folder, backslashes between parts; a folder's ends in "\"
  bool folder = false;
  bool link = false;     // a reparse point: listed, never followed
  uint64_t size = 0;     // 0 for a folder
  uint64_t written = 0;  // the last write, in FILETIME ticks
};

// Everything below `root`, sorted by path; links are listed and not followed.
std::vector<TreeEntry> ListEntries(const std::wstring& root);
// The paths of ListEntries alone.
std::vector<std::wstring> ListTree(const std::wstring& root);

// ---- text ----

std::string Utf8(const std::wstring& text);
// `text` as the bytes of `codePage`, as an archiver of that system stores a name.
std::string Encode(const std::wstring& text, unsigned codePage);
std::wstring Widen(const std::string& utf8);
