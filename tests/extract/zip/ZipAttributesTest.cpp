// The attributes of ZIP members on the files written from them, through the real extractor:
// read-only, hidden and system from members made on Windows or MS-DOS, none from a Unix mode;
// a read-only file with its time, replaced by a second run as any file is.

#include "extract/zip/ZipAttributes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "extract/zip/ExtractZip.h"
#include "tests/support/RecordingReport.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ZipMaker.h"

namespace {

constexpr DWORD kShown = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
constexpr DWORD kRo = FILE_ATTRIBUTE_READONLY;
constexpr DWORD kHidden = FILE_ATTRIBUTE_HIDDEN;
constexpr DWORD kSystem = FILE_ATTRIBUTE_SYSTEM;
constexpr DWORD kArchive = FILE_ATTRIBUTE_ARCHIVE;

// The systems of "version made by", in its high byte.
constexpr unsigned kFat = 0;
constexpr unsigned kUnix = 3;
constexpr unsigned kNtfs = 11;
constexpr unsigned kVfat = 14;
constexpr unsigned kMac = 19;

// An extended-timestamp field with `seconds` since 1970, and the FILETIME ticks of it.
std::string UnixTimeField(uint32_t seconds) {
  std::string field("\x55\x54\x05\x00\x01", 5);
  for (int shift = 0; shift < 32; shift += 8) field += char(seconds >> shift);
  return field;
}
uint64_t Ticks(uint32_t seconds) { return 116444736000000000ull + uint64_t(seconds) * 10000000ull; }

constexpr uint32_t kFirstTime = 1000000000;   // 2001-09-09
constexpr uint32_t kSecondTime = 1500000000;  // 2017-07-14

// Past what the writer threads take, so that the walk writes it itself.
const size_t kLargeBytes = (1 << 20) + 1000;

DWORD ShownAttributes(const std::wstring& path) { return GetFileAttributesW(path.c_str()) & kShown; }

ZipEntry Member(const std::string& name, std::string data, unsigned host, unsigned long external, uint32_t time) {
  ZipEntry entry{name, std::move(data)};
  entry.versionMadeBy = (host << 8) | 20;
  entry.externalAttributes = external;
  entry.extra = UnixTimeField(time);
  return entry;
}

TEST(ZipAttributes, WindowsMembersKeepReadOnlyHiddenAndSystemAndUnixModesNone) {
  const struct {
    const char* name;
    unsigned host;
    unsigned long external;
    DWORD shown;  // of kShown, on the file
  } rows[] = {
      {"fat-ro", kFat, kRo | kArchive, kRo},
      {"fat-hidden-system", kFat, kHidden | kSystem | kArchive, kHidden | kSystem},
      {"fat-archive", kFat, kArchive, 0},
      {"fat-none", kFat, 0, 0},
      {"ntfs-ro-hidden", kNtfs, kRo | kHidden, kRo | kHidden},
      {"ntfs-all", kNtfs, kRo | kHidden | kSystem | kArchive, kShown},
      {"vfat-system", kVfat, kSystem, kSystem},
      // Info-ZIP on Unix puts the mode in the high half and marks a file without write
      // permission read-only in the low byte; neither makes the file read-only here.
      {"unix-0444", kUnix, (0100444ul << 16) | kRo, 0},
      {"unix-0644-hidden", kUnix, (0100644ul << 16) | kHidden, 0},
      {"mac", kMac, (0100444ul << 16) | kRo | kHidden | kSystem, 0},
  };
  std::vector<ZipEntry> entries;
  for (const auto& row : rows) {
    entries.push_back(Member(std::string(row.name) + ".txt", row.name, row.host, row.external, kFirstTime));
    entries.push_back(
        Member(std::string(row.name) + ".bin", std::string(kLargeBytes, 'x'), row.host, row.external, kFirstTime));
  }
  TempFolder temp;
  ASSERT_TRUE(MakeZip(temp / L"attributes.zip", entries));
  const Recorded run = ExtractAlone(ExtractZip, temp.path(), temp / L"attributes.zip");
  EXPECT_EQ(2 * std::size(rows), run.tree.size());
  for (const auto& row : rows) {
    for (const wchar_t* extension : {L".txt", L".bin"}) {
      const std::wstring path = temp / L"out\\" + Widen(row.name) + extension;
      SCOPED_TRACE(Utf8(path));
      EXPECT_EQ(row.shown, ShownAttributes(path));
      // A read-only file gets its time all the same.
      EXPECT_EQ(Ticks(kFirstTime), ModifiedTicks(path));
    }
    EXPECT_EQ(row.name, ReadBytes(temp / L"out\\" + Widen(row.name) + L".txt"));
  }
}

// The files of a first run, read-only, hidden and system, are replaced by a second run as any
// file is, and take the second run's data, time and attributes.
TEST(ZipAttributes, ASecondRunReplacesReadOnlyHiddenAndSystemFiles) {
  const struct {
    const char* name;
    DWORD first;
    DWORD second;
  } rows[] = {
      {"ro", kRo, kRo},
      {"hidden", kHidden, 0},
      {"system", kSystem, kRo | kSystem},
      {"all", kShown, kShown},
  };
  std::vector<ZipEntry> first;
  std::vector<ZipEntry> second;
  for (const auto& row : rows) {
    for (const size_t size : {size_t(10), kLargeBytes}) {
      const std::string name = std::string(row.name) + (size == 10 ? ".txt" : ".bin");
      first.push_back(Member(name, std::string(size, '1'), kNtfs, row.first, kFirstTime));
      second.push_back(Member(name, std::string(size, '2'), kNtfs, row.second, kSecondTime));
    }
  }
  TempFolder temp;
  ASSERT_TRUE(MakeZip(temp / L"first.zip", first));
  ASSERT_TRUE(MakeZip(temp / L"second.zip", second));
  ExtractAlone(ExtractZip, temp.path(), temp / L"first.zip");
  for (const ZipEntry& entry : first) {
    ASSERT_EQ(Ticks(kFirstTime), ModifiedTicks(temp / L"out\\" + Widen(entry.name))) << entry.name;
  }
  const Recorded run = ExtractAlone(ExtractZip, temp.path(), temp / L"second.zip");
  EXPECT_EQ(second.size(), run.tree.size());
  for (const auto& row : rows) {
    for (const wchar_t* extension : {L".txt", L".bin"}) {
      const std::wstring path = temp / L"out\\" + Widen(row.name) + extension;
      SCOPED_TRACE(Utf8(path));
      const std::string data = ReadBytes(path);
      EXPECT_EQ(std::string(data.size(), '2'), data);
      EXPECT_EQ(Ticks(kSecondTime), ModifiedTicks(path));
      EXPECT_EQ(row.second, ShownAttributes(path));
    }
  }
}

// A run stopped in the middle of a large member that replaces a read-only file leaves nothing
// cut at its path.
TEST(ZipAttributes, AStopInALargeMemberOverAReadOnlyFileLeavesNothingCut) {
  TempFolder temp;
  const std::string large(8u << 20, 'r');
  ASSERT_TRUE(MakeZip(temp / L"large.zip", {Member("large.bin", large, kFat, kRo, kFirstTime)}));
  ExtractAlone(ExtractZip, temp.path(), temp / L"large.zip");
  ASSERT_EQ(kRo, ShownAttributes(temp / L"out\\large.bin"));
  RecordingReport report;
  report.stopWhen = [&] { return report.bytesWritten > 0; };
  ExtractWith(ExtractZip, temp / L"large.zip", temp / L"out\\", 0, &report);
  ASSERT_GT(report.bytesWritten, 0u);
  ASSERT_LT(report.bytesWritten, large.size());
  EXPECT_TRUE(ListTree(temp / L"out").empty());
}

}  // namespace
