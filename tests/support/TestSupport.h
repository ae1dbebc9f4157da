#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

// A path under the shared fixtures folder, e.g. Fixture(L"zip/zip2/tests/data/chinese.zip").
std::wstring Fixture(const std::wstring& relative);
// True when the shared fixtures folder is there; a clone on its own does not have it.
bool HaveFixtures();

// Put first in a test that reads the shared fixtures: without the folder the test is skipped,
// naming the folder, and the tests that need nothing from it still run.
#define SKIP_WITHOUT_FIXTURES() \
  if (!HaveFixtures()) GTEST_SKIP() << "the shared test archives are missing: " << Utf8(Fixture(L""))
// A path under this repository's tests/data folder.
std::wstring TestData(const std::wstring& relative);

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

void RemoveTree(const std::wstring& path);
bool WriteBytes(const std::wstring& path, const std::string& bytes);
std::string ReadBytes(const std::wstring& path);
bool FileExists(const std::wstring& path);
bool FolderExists(const std::wstring& path);
// Every file and folder below `root`, as paths relative to it with backslashes, sorted; folders end in "\".
std::vector<std::wstring> ListTree(const std::wstring& root);

std::string Utf8(const std::wstring& text);
// `text` as the bytes of `codePage`, as an archiver of that system stores a name.
std::string Encode(const std::wstring& text, unsigned codePage);
std::wstring Widen(const std::string& utf8);

// The last-write time of the file or folder at `path`, as FILETIME ticks; 0 when there is none.
uint64_t ModifiedTicks(const std::wstring& path);
