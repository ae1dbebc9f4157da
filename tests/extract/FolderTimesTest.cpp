// Folders made from folder entries get their stored times once their content is written, in
// every format: the files written into a folder after it was made (which change a folder's
// time) leave it with the time of its entry, as a file of the same stored time has it.

#include "extract/FolderTimes.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "extract/alz/ExtractAlz.h"
#include "extract/lzh/ExtractLzh.h"
#include "extract/rar/ExtractRar.h"
#include "extract/zip/ExtractZip.h"
#include "tests/support/AlzMaker.h"
#include "tests/support/LzhMaker.h"
#include "tests/support/RarWriter.h"
#include "tests/support/RecordingReport.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ZipMaker.h"

namespace {

// 2019-03-04 05:06:08 in the DOS form, local time.
constexpr unsigned long kDosDate = (39ul << 25) | (3ul << 21) | (4ul << 16) | (5ul << 11) | (6ul << 5) | 4ul;
// 2001-09-09 01:46:40 UTC, in an extended-timestamp field.
const std::string kUnixTimeField = std::string("\x55\x54\x05\x00\x01", 5) + std::string("\x00\xca\x9a\x3b", 4);
constexpr uint64_t kUnixTimeTicks = 116444736000000000ull + 1000000000ull * 10000000ull;

uint64_t NowTicks() {
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  return (uint64_t(now.dwHighDateTime) << 32) | now.dwLowDateTime;
}

ZipEntry ZipFolder(const std::string& name, bool unixTime = false) {
  ZipEntry entry{name, ""};
  entry.dosDate = kDosDate;
  if (unixTime) entry.extra = kUnixTimeField;
  return entry;
}

// An ALZ folder entry with or without its final separator, which the flag alone makes a folder's.
AlzMember AlzFolder(const std::string& name) { return {name, "", kAlzStored, true, 0x10, uint32_t(kDosDate)}; }

AlzMember AlzFile(const std::string& name) {
  return {name, "content of " + name, kAlzDeflate, false, 0x20, uint32_t(kDosDate)};
}

ZipEntry ZipFile(const std::string& name) {
  ZipEntry entry{name, "content of " + name};
  entry.dosDate = kDosDate;
  return entry;
}

struct Case {
  const char* what;
  Extractor extract;
  std::wstring archive;  // its name
  std::function<bool(const std::wstring&)> make;
  // Each folder made from an entry, and what its time must be: a file's of the same stored time
  // (relative to the destination), or the ticks given.
  struct Folder {
    std::wstring folder;
    std::wstring sameAs;
    uint64_t ticks;
  };
  std::vector<Folder> folders;
};

std::vector<Case> Cases() {
  const auto rar = [](std::string (*make)(const std::vector<RarMember>&)) {
    return [make](const std::wstring& path) {
      std::vector<RarMember> members = {{L"docs", ""},      {L"docs\\a.txt", "a"},      {L"docs\\sub\\b.txt", "b"},
                                        {L"docs\\sub", ""}, {L"docs\\sub\\c.txt", "c"}, {L"other\\d.txt", "d"},
                                        {L"other", ""},     {L"docs\\late.txt", "late"}};
      for (RarMember& member : members) member.folder = member.data.empty();
      return WriteBytes(path, make(members));
    };
  };
  const std::vector<Case::Folder> rarFolders = {
      {L"docs", L"docs\\a.txt", 0}, {L"docs\\sub", L"docs\\sub\\b.txt", 0}, {L"other", L"other\\d.txt", 0}};
  return {
      // The folder entry before its content, after it, and with an extended timestamp.
      {"zip",
       ExtractZip,
       L"folders.zip",
       [](const std::wstring& path) {
         return MakeZip(
             path, {ZipFolder("docs/"), ZipFile("docs/a.txt"), ZipFile("docs/sub/b.txt"), ZipFolder("docs/sub/", true),
                    ZipFile("docs/sub/c.txt"), ZipFile("other/d.txt"), ZipFolder("other/"), ZipFile("docs/late.txt")});
       },
       {{L"docs", L"docs\\a.txt", 0}, {L"docs\\sub", L"", kUnixTimeTicks}, {L"other", L"other\\d.txt", 0}}},
      {"rar4", ExtractRar, L"folders.rar", rar(MakeRar4), rarFolders},
      {"rar5", ExtractRar, L"folders.rar", rar(MakeRar5), rarFolders},
      {"alz",
       ExtractAlz,
       L"folders.alz",
       [](const std::wstring& path) {
         return WriteBytes(path, MakeAlz({AlzFolder("docs\\"), AlzFile("docs\\a.txt"), AlzFile("docs\\sub\\b.txt"),
                                          AlzFolder("docs\\sub"), AlzFile("docs\\sub\\c.txt"), AlzFile("other\\d.txt"),
                                          AlzFolder("other\\"), AlzFile("docs\\late.txt")}));
       },
       {{L"docs", L"docs\\a.txt", 0}, {L"docs\\sub", L"docs\\sub\\b.txt", 0}, {L"other", L"other\\d.txt", 0}}},
      {"lzh",
       ExtractLzh,
       L"folders.lzh",
       [](const std::wstring& path) {
         return WriteBytes(path, MakeLzh({{"docs\\", "", {}, "-lhd-"},
                                          {"docs\\a.txt", "a"},
                                          {"docs\\sub\\b.txt", "b"},
                                          {"docs\\sub\\", "", {}, "-lhd-"},
                                          {"docs\\sub\\c.txt", "c"},
                                          {"other\\d.txt", "d"},
                                          {"other\\", "", {}, "-lhd-"},
                                          {"docs\\late.txt", "late"}}));
       },
       {{L"docs", L"docs\\a.txt", 0}, {L"docs\\sub", L"docs\\sub\\b.txt", 0}, {L"other", L"other\\d.txt", 0}}},
  };
}

TEST(FolderTimes, AFolderGetsItsStoredTimeAfterItsContent) {
  const uint64_t now = NowTicks();
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.what);
    TempFolder temp;
    ASSERT_TRUE(c.make(temp / c.archive));
    const Recorded run = ExtractAlone(c.extract, temp.path(), temp / c.archive);
    EXPECT_EQ((std::vector<std::wstring>{L"docs\\", L"docs\\a.txt", L"docs\\late.txt", L"docs\\sub\\",
                                         L"docs\\sub\\b.txt", L"docs\\sub\\c.txt", L"other\\", L"other\\d.txt"}),
              run.tree);
    for (const Case::Folder& folder : c.folders) {
      SCOPED_TRACE(Utf8(folder.folder));
      const uint64_t expected = folder.sameAs.empty() ? folder.ticks : ModifiedTicks(temp / L"out\\" + folder.sameAs);
      // A stored time, long before the run.
      EXPECT_LT(expected, now - 24ull * 3600 * 10000000);
      EXPECT_EQ(expected, ModifiedTicks(temp / L"out\\" + folder.folder));
    }
  }
}

// A run stopped in the middle gives the folders made so far their times all the same.
TEST(FolderTimes, AStoppedRunGivesTheFoldersTheirTimes) {
  TempFolder temp;
  std::vector<ZipEntry> entries = {ZipFolder("many/", true)};
  for (int i = 0; i < 300; ++i) entries.push_back(ZipFile("many/" + std::to_string(i) + ".txt"));
  ASSERT_TRUE(MakeZip(temp / L"many.zip", entries));
  RecordingReport report;
  report.stopWhen = [&] { return report.stopQuestions > 100; };
  const Recorded run = ExtractWith(ExtractZip, temp / L"many.zip", temp / L"out\\", 0, &report);
  ASSERT_GT(run.tree.size(), 2u);
  ASSERT_LT(run.tree.size(), 301u);
  EXPECT_EQ(kUnixTimeTicks, ModifiedTicks(temp / L"out\\many"));
}

// The last time given for a folder counts; a folder that is gone meanwhile is passed over.
TEST(FolderTimes, ApplyGivesEachFolderItsTime) {
  TempFolder temp;
  ASSERT_TRUE(CreateDirectoryW((temp / L"a").c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryW((temp / L"a\\b").c_str(), nullptr));
  const FILETIME outer = {0xD53E8000, 0x01A8E79F};  // 2000-01-01
  const FILETIME inner = {0x00000000, 0x01C00000};
  FolderTimes times;
  times.Remember(temp / L"a\\", outer);
  times.Remember(temp / L"a\\b\\", {1, 1});
  times.Remember(temp / L"a\\b\\", inner);
  times.Remember(temp / L"gone\\", outer);
  times.Apply();
  EXPECT_EQ((uint64_t(outer.dwHighDateTime) << 32) | outer.dwLowDateTime, ModifiedTicks(temp / L"a"));
  EXPECT_EQ((uint64_t(inner.dwHighDateTime) << 32) | inner.dwLowDateTime, ModifiedTicks(temp / L"a\\b"));
  EXPECT_FALSE(FolderExists(temp / L"gone"));
}

}  // namespace
