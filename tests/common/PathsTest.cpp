/*
 * Tries the folder helpers on a real temporary folder: telling files from folders, and making the
 * folders that lead to a path. The rule behind most expectations is that a last part without a
 * separator after it is taken for a file's name and not made. The results are compared as exact 0
 * and 1, and the tree shows what was really created.
 */
#include "common/Paths.h"

#include <gtest/gtest.h>

#include "tests/support/TestSupport.h"

namespace {

TEST(IsDirectoryAndIsExistingFile, TellFilesFromFolders) {
  TempFolder temp;
  ASSERT_TRUE(WriteBytes(temp / L"file.txt", "x"));
  struct Case {
    std::wstring path;
    int directory;
    int file;
  } cases[] = {
      {temp.path(), 1, 0},
      {temp.path() + L"\\", 1, 0},
      {temp / L"file.txt", 0, 1},
      {temp / L"missing", 0, 0},
      {temp / L"missing\\deeper", 0, 0},
      {L"C:", 1, 0},
      {L"", 0, 0},
  };
  // A path that leads nowhere, the empty one included, is neither a file nor a folder, so one
  // answer cannot be had by negating the other.
  for (const Case& c : cases) {
    EXPECT_EQ(c.directory, IsDirectory(c.path.c_str())) << Utf8(c.path);
    EXPECT_EQ(c.file, IsExistingFile(c.path.c_str())) << Utf8(c.path);
  }
}

TEST(CreateDirectoryChain, MakesEveryFolderOnTheWay) {
  struct Case {
    const wchar_t* path;  // below the temporary folder
    std::vector<std::wstring> tree;
    // Here 1 goes with a path that ends in a separator and whose last folder is there. "out\new"
    // gives 0 and makes only "out", and repeated separators count as one.
    int result;
  } cases[] = {
      {L"out\\docs\\a.txt", {L"out\\", L"out\\docs\\"}, 0},
      {L"out\\docs/img/", {L"out\\", L"out\\docs\\", L"out\\docs\\img\\"}, 1},
      {L"out//x\\\\y/f", {L"out\\", L"out\\x\\", L"out\\x\\y\\"}, 0},
      {L"out\\new", {L"out\\"}, 0},
      {L"\uD55C\uAE00\\\u8868\u793A\\f.txt", {L"\uD55C\uAE00\\", L"\uD55C\uAE00\\\u8868\u793A\\"}, 0},
  };
  for (const Case& c : cases) {
    TempFolder temp;
    const std::wstring path = temp / c.path;
    EXPECT_EQ(c.result, CreateDirectoryChain(path.c_str())) << Utf8(c.path);
    EXPECT_EQ(c.tree, ListTree(temp.path())) << Utf8(c.path);
  }
}

TEST(CreateDirectoryChain, ExistingFoldersAndObstacles) {
  TempFolder temp;
  const std::wstring existing = temp / L"a\\b\\f.txt";
  CreateDirectoryChain(existing.c_str());
  // Folders that exist already are no failure, and the result is the same as on the first call.
  EXPECT_EQ(0, CreateDirectoryChain(existing.c_str()));
  EXPECT_EQ(1, CreateDirectoryChain((temp / L"a\\b\\").c_str()));

  // A file in the way is passed over; the folders after it cannot be made.
  ASSERT_TRUE(WriteBytes(temp / L"blocked", "x"));
  EXPECT_EQ(0, CreateDirectoryChain((temp / L"blocked\\deeper\\").c_str()));
  EXPECT_FALSE(FolderExists(temp / L"blocked\\deeper"));
  // A file where the last folder would be is no folder either.
  EXPECT_EQ(0, CreateDirectoryChain((temp / L"blocked\\").c_str()));
  EXPECT_EQ(0, CreateDirectoryChain((temp / L"blocked/").c_str()));
  EXPECT_TRUE(FileExists(temp / L"blocked"));
}

TEST(CreateDirectoryChain, RelativePathsStartAtTheCurrentFolder) {
  TempFolder temp;
  wchar_t previous[MAX_PATH];
  GetCurrentDirectoryW(MAX_PATH, previous);
  ASSERT_TRUE(SetCurrentDirectoryW(temp.path().c_str()));
  // A lone name with no separator is made a folder itself, unlike the last part of a longer path.
  EXPECT_EQ(1, CreateDirectoryChain(L"name"));
  EXPECT_EQ(0, CreateDirectoryChain(L"rel/sub/file"));
  // The current folder belongs to the whole process and cannot be deleted while it is in use, so
  // it is put back before the temporary folder goes. The checks before this must not be ASSERTs,
  // which would leave the test without restoring it.
  SetCurrentDirectoryW(previous);
  EXPECT_EQ((std::vector<std::wstring>{L"name\\", L"rel\\", L"rel\\sub\\"}), ListTree(temp.path()));
}

}  // namespace
