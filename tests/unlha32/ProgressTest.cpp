// UNLHA32.DLL's progress callback: UnlhaW reports what it has written while it writes a member,
// ends with the size on disk, and abandons the member when the callback asks to stop.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/LzhMaker.h"
#include "tests/support/TestSupport.h"
#include "tests/unlha32/Unlha32Support.h"

namespace {

// The largest step accepted between two neighbouring reports, and the divisor that gives the
// fewest reports a member of a known size may produce.
constexpr uint64_t kBlock = 64 * 1024;

// A folder entry that carries data, and an empty file.
std::wstring MadeArchive(const TempFolder& folder) {
  const std::wstring path = folder / L"made.lzh";
  // EXPECT is used because gtest's ASSERT macros need a function that returns nothing; a failed
  // write is recorded and the path is returned all the same.
  EXPECT_TRUE(WriteBytes(path, MakeLzh({{"folder", "data of a folder", {}, "-lhd-"}, {"empty.txt", ""}})));
  return path;
}

struct WrittenCase {
  const char* what;
  std::wstring archive;  // empty: the archive of MadeArchive
  const wchar_t* member;
  uint64_t onDisk;       // the size of what is on disk
};

TEST(Unlha32Progress, ReportsEveryBlockAndEndsWithTheSizeOnDisk) {
  SKIP_WITHOUT_FIXTURES();
  TempFolder folder;
  const std::wstring made = MadeArchive(folder);
  const WrittenCase rows[] = {
      {"2 MiB in -lh1-", LhasaArchive(L"lengths\\lh1-2m.lzh"), L"*", 2 * 1024 * 1024},
      {"a MacBinary member of 7040 bytes, written as its data fork", LhasaArchive(L"maclha_224\\l1_lh0.lzh"), L"*",
       6829},
      {"a folder entry with data", made, L"folder\\", 0},
      {"an empty file", made, L"empty.txt", 0},
  };
  Unlha().setCodePage(932);
  for (const WrittenCase& row : rows) {
    std::wstring member = row.member;
    // A star stands for the archive's first member, whose name comes from a listing. An empty
    // listing makes at(0) throw, which fails the test.
    if (member == L"*") member = VelkName(List(row.archive, 932).entries.at(0));
    TempFolder destination;
    // Made anew for each row, so front() and back() belong to this extraction alone.
    ProgressRecorder progress;
    ASSERT_EQ(Extract(row.archive, destination.path(), member), UNLHA_OK) << row.what;
    const std::wstring path = destination / member;
    if (member.back() == L'\\') {
      EXPECT_TRUE(FolderExists(path)) << row.what;
      EXPECT_EQ(ListTree(destination.path()), std::vector<std::wstring>{member}) << row.what;
    } else {
      EXPECT_EQ(ReadBytes(path).size(), row.onDisk) << row.what;
    }
    ASSERT_FALSE(progress.reports.empty()) << row.what;
    EXPECT_EQ(progress.reports.front(), 0u) << row.what;
    EXPECT_EQ(progress.reports.back(), row.onDisk) << row.what;
    // The division rounds up, and the 1 is for the opening report of 0. 2 MiB needs at least 1 +
    // 32 = 33 reports, 6829 bytes need 2, and an empty file needs 1, which is then both the first
    // and the last.
    EXPECT_GE(progress.reports.size(), 1 + (row.onDisk + kBlock - 1) / kBlock) << row.what;
    for (size_t i = 1; i < progress.reports.size(); ++i) {
      // The order is checked first and ends the test on failure, since the unsigned subtraction
      // below would wrap if a report went backwards.
      ASSERT_GE(progress.reports[i], progress.reports[i - 1]) << row.what;
      ASSERT_LE(progress.reports[i] - progress.reports[i - 1], kBlock) << row.what;
    }
  }
}

TEST(Unlha32Progress, StopAbandonsTheMemberAndKeepsTheFileThatWasThere) {
  SKIP_WITHOUT_FIXTURES();
  const std::wstring archive = LhasaArchive(L"lengths\\lh1-2m.lzh");
  const std::wstring member = VelkName(List(archive, 932).entries.at(0));
  TempFolder destination;
  {
    // Half of the 2 MiB member, so the stop comes after data has been written. The recorder keeps
    // asking to stop in the second extraction too.
    ProgressRecorder progress(1024 * 1024);
    EXPECT_EQ(Extract(archive, destination.path(), member), UNLHA_ERROR_STOPPED);
    EXPECT_GE(progress.reports.back(), 1024u * 1024);
    EXPECT_TRUE(ListTree(destination.path()).empty());
    // The old file is put there after the first stop has been shown to leave the folder empty; the
    // second stop must leave its content and add no other file.
    ASSERT_TRUE(WriteBytes(destination / member, "old"));
    EXPECT_EQ(Extract(archive, destination.path(), member), UNLHA_ERROR_STOPPED);
    EXPECT_EQ(ReadBytes(destination / member), "old");
    EXPECT_EQ(ListTree(destination.path()), std::vector<std::wstring>{member});
  }
  // Without the callback the same command runs to its end.
  EXPECT_EQ(Extract(archive, destination.path(), member), UNLHA_OK);
  EXPECT_EQ(ReadBytes(destination / member).size(), 2u * 1024 * 1024);
}

// The first report comes before the member's folders are made, so a stop there leaves nothing.
TEST(Unlha32Progress, StopAtTheFirstReportMakesNothing) {
  SKIP_WITHOUT_FIXTURES();
  const std::wstring archive = LhasaArchive(L"lha213\\subdir.lzh");
  const Listing listing = List(archive, 932);
  ASSERT_FALSE(listing.entries.empty());
  TempFolder destination;
  // With a limit of 0 even a report of 0 bytes asks to stop.
  ProgressRecorder progress(0);
  for (const LzhEntryInfo& info : listing.entries) {
    EXPECT_EQ(Extract(archive, destination.path(), VelkName(info)), UNLHA_ERROR_STOPPED) << Describe(archive, info);
  }
  // One recorder hears every member, so exactly one report of 0 is expected for each.
  EXPECT_EQ(progress.reports, std::vector<uint64_t>(listing.entries.size(), 0));
  EXPECT_TRUE(ListTree(destination.path()).empty());
}

TEST(Unlha32Progress, AClearedCallbackHearsNothing) {
  SKIP_WITHOUT_FIXTURES();
  TempFolder destination;
  ProgressRecorder progress(0);
  // The callback is null while the context is still valid, so an empty list shows that the
  // callback pointer alone decides.
  ASSERT_EQ(Unlha().setProgress(nullptr, &progress), UNLHA_OK);
  EXPECT_EQ(Extract(LhasaArchive(L"regression\\multiple.lzh"), destination.path(), L"file1.txt"), UNLHA_OK);
  EXPECT_TRUE(progress.reports.empty());
}

}  // namespace
