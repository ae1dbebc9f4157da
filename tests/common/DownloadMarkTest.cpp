// The download mark through the real extractors: every file written from a marked archive gets
// the archive's Zone.Identifier stream, small files from the writer threads, large ones, files
// that a library writes itself and files that replace others; an archive without it gives none.
// Under Wine a stream is a file "name:Zone.Identifier" beside its file, which the tree shows.

#include "common/DownloadMark.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "common/Scoped.h"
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

const std::string kMark =
    "[ZoneTransfer]\r\nZoneId=3\r\nReferrerUrl=https://mail.example.org/\r\n"
    "HostUrl=https://mail.example.org/attachment/42/archive\r\n";
const wchar_t kStream[] = L":Zone.Identifier";
// 2024-05-06 07:08:10, local time.
constexpr unsigned long kDosDate = (44ul << 25) | (5ul << 21) | (6ul << 16) | (7ul << 11) | (8ul << 5) | 5ul;
// Past what the writer threads take.
const std::string kLarge(3 << 20, 'L');

struct Format {
  const char* what;
  Extractor extract;
  const wchar_t* extension;
  std::function<bool(const std::wstring&)> make;
  std::vector<std::wstring> files;   // the members' files, as written
  std::vector<std::wstring> others;  // what else the tree holds: folders, streams of the archive's own
};

std::vector<Format> Formats() {
  const auto rar = [](std::string (*make)(const std::vector<RarMember>&)) {
    return [make](const std::wstring& path) {
      // The member with a stream of its own is written by the library, and so is every later one.
      std::vector<RarMember> members = {
          {L"small.txt", "small"}, {L"folder\\large.bin", kLarge}, {L"streams.txt", "host"}, {L"after.txt", "after"}};
      members[2].streamName = L":note";
      members[2].streamData = "note";
      return WriteBytes(path, make(members));
    };
  };
  const std::vector<std::wstring> rarFiles = {L"small.txt", L"folder\\large.bin", L"streams.txt", L"after.txt"};
  return {
      {"zip",
       ExtractZip,
       L".zip",
       [](const std::wstring& path) {
         std::vector<ZipEntry> entries = {{"small.txt", "small"}, {"folder/large.bin", kLarge}, {"folder/", ""}};
         for (ZipEntry& entry : entries) entry.dosDate = kDosDate;
         return MakeZip(path, entries);
       },
       {L"small.txt", L"folder\\large.bin"},
       {L"folder\\"}},
      {"rar4", ExtractRar, L".rar", rar(MakeRar4), rarFiles, {L"folder\\", L"streams.txt:note"}},
      {"rar5", ExtractRar, L".rar", rar(MakeRar5), rarFiles, {L"folder\\", L"streams.txt:note"}},
      {"alz",
       ExtractAlz,
       L".alz",
       [](const std::wstring& path) {
         std::vector<AlzMember> members = {{"small.txt", "small"}, {"folder\\", "", kAlzStored, true},
                                           {"folder\\large.bin", kLarge}};
         for (AlzMember& member : members) member.dosTime = kDosDate;
         return WriteBytes(path, MakeAlz(members));
       },
       {L"small.txt", L"folder\\large.bin"},
       {L"folder\\"}},
      {"lzh",
       ExtractLzh,
       L".lzh",
       [](const std::wstring& path) {
         return WriteBytes(path, MakeLzh({{"small.txt", "small"}, {"folder\\large.bin", kLarge}}));
       },
       {L"small.txt", L"folder\\large.bin"},
       {L"folder\\"}},
  };
}

std::vector<std::wstring> Sorted(std::vector<std::wstring> names) {
  std::sort(names.begin(), names.end());
  return names;
}

// The format's archive twice in `temp`: plain, and marked as a browser marks what it saves.
struct Archives {
  std::wstring plain;
  std::wstring marked;
};
Archives MakeArchives(const Format& format, const TempFolder& temp) {
  const Archives archives = {temp / (L"plain" + std::wstring(format.extension)),
                             temp / (L"marked" + std::wstring(format.extension))};
  EXPECT_TRUE(format.make(archives.plain));
  EXPECT_TRUE(format.make(archives.marked));
  EXPECT_TRUE(WriteBytes(archives.marked + kStream, kMark));
  return archives;
}

TEST(DownloadMark, EveryFileFromAMarkedArchiveGetsItAndNoneOtherwise) {
  for (const Format& format : Formats()) {
    SCOPED_TRACE(format.what);
    TempFolder temp;
    const Archives archives = MakeArchives(format, temp);
    EXPECT_EQ(kMark, ReadDownloadMark(archives.marked));
    EXPECT_EQ("", ReadDownloadMark(archives.plain));

    std::vector<std::wstring> tree = format.files;
    tree.insert(tree.end(), format.others.begin(), format.others.end());
    EXPECT_EQ(Sorted(tree), ExtractWith(format.extract, archives.plain, temp / L"plain\\").tree);
    for (const std::wstring& file : format.files) tree.push_back(file + kStream);
    EXPECT_EQ(Sorted(tree), ExtractWith(format.extract, archives.marked, temp / L"marked\\").tree);
    for (const std::wstring& file : format.files) {
      SCOPED_TRACE(Utf8(file));
      EXPECT_EQ(kMark, ReadBytes(temp / L"marked\\" + file + kStream));
      // Marked or not, a file is the same, to its time.
      EXPECT_TRUE(ReadBytes(temp / L"plain\\" + file) == ReadBytes(temp / L"marked\\" + file));
      EXPECT_EQ(ModifiedTicks(temp / L"plain\\" + file), ModifiedTicks(temp / L"marked\\" + file));
    }
  }
}

// The files of a run without the mark are replaced by those of a marked archive, which bring it.
TEST(DownloadMark, FilesReplacedFromAMarkedArchiveGetIt) {
  for (const Format& format : Formats()) {
    SCOPED_TRACE(format.what);
    TempFolder temp;
    const Archives archives = MakeArchives(format, temp);
    ExtractWith(format.extract, archives.plain, temp / L"out\\");
    for (const std::wstring& file : format.files) ASSERT_TRUE(WriteBytes(temp / L"out\\" + file, "old"));
    ExtractWith(format.extract, archives.marked, temp / L"out\\");
    for (const std::wstring& file : format.files) {
      SCOPED_TRACE(Utf8(file));
      EXPECT_EQ(kMark, ReadBytes(temp / L"out\\" + file + kStream));
      EXPECT_NE("old", ReadBytes(temp / L"out\\" + file));
    }
  }
}

// A read-only file that a library wrote keeps its attributes and its time when it is marked.
TEST(DownloadMark, AFinishedReadOnlyFileIsMarkedAsItIs) {
  TempFolder temp;
  const std::wstring path = temp / L"done.txt";
  ASSERT_TRUE(WriteBytes(path, "done"));
  const FILETIME time = {0xD53E8000, 0x01A8E79F};  // 2000-01-01
  {
    ScopedFileHandle file(
        CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(SetFileTime(file.get(), nullptr, nullptr, &time));
  }
  ASSERT_TRUE(SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
  EXPECT_TRUE(MarkFinishedFile(path, kMark));
  EXPECT_EQ(kMark, ReadBytes(path + kStream));
  EXPECT_EQ("done", ReadBytes(path));
  EXPECT_EQ((uint64_t(time.dwHighDateTime) << 32) | time.dwLowDateTime, ModifiedTicks(path));
  EXPECT_EQ(
      DWORD(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN),
      GetFileAttributesW(path.c_str()) & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
  SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
}

}  // namespace
