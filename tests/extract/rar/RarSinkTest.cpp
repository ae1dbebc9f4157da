// The RAR files written by VELK rather than by the library, through the real extractor: small
// ones by the writer threads, large ones here, each through the one owner of output files. (The
// sink's own header is not included: its RarMember is not the test writer's.)

#include "extract/rar/ExtractRar.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/RarWriter.h"
#include "tests/support/RecordingReport.h"
#include "tests/support/TestSupport.h"

namespace {

constexpr DWORD kShown = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;

// Read-only, hidden and system files of a first run, small and large, are replaced by a second
// run as any file is, each with its time.
TEST(RarSink, ASecondRunReplacesReadOnlyHiddenAndSystemFiles) {
  const DWORD kinds[] = {FILE_ATTRIBUTE_READONLY, FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM, kShown};
  for (const auto& make : {MakeRar4, MakeRar5}) {
    std::vector<RarMember> first;
    std::vector<RarMember> second;
    for (const DWORD kind : kinds) {
      for (const size_t size : {size_t(10), size_t(3) << 20}) {
        const std::wstring name = std::to_wstring(kind) + (size == 10 ? L".txt" : L".bin");
        first.push_back({name, std::string(size, '1')});
        first.back().attributes = kind | FILE_ATTRIBUTE_ARCHIVE;
        second.push_back({name, std::string(size, '2')});
        second.back().attributes = kind | FILE_ATTRIBUTE_ARCHIVE;
      }
    }
    TempFolder temp;
    ASSERT_TRUE(WriteBytes(temp / L"first.rar", make(first)));
    ASSERT_TRUE(WriteBytes(temp / L"second.rar", make(second)));
    ExtractAlone(ExtractRar, temp.path(), temp / L"first.rar");
    std::vector<uint64_t> times;
    for (const RarMember& member : first) times.push_back(ModifiedTicks(temp / L"out\\" + member.name));
    const Recorded run = ExtractAlone(ExtractRar, temp.path(), temp / L"second.rar");
    EXPECT_EQ(second.size(), run.tree.size());
    for (size_t i = 0; i < second.size(); ++i) {
      const std::wstring path = temp / L"out\\" + second[i].name;
      SCOPED_TRACE(Utf8(path));
      EXPECT_TRUE(second[i].data == ReadBytes(path));
      EXPECT_EQ(second[i].attributes & kShown, GetFileAttributesW(path.c_str()) & kShown);
      // The writer gives every member the same stored time.
      EXPECT_EQ(times[i], ModifiedTicks(path));
    }
  }
}

// A run stopped in the middle of a large member that replaces a read-only file leaves nothing
// cut at its path.
TEST(RarSink, AStopInALargeMemberOverAReadOnlyFileLeavesNothingCut) {
  for (const auto& make : {MakeRar4, MakeRar5}) {
    std::vector<RarMember> members = {{L"large.bin", std::string(16u << 20, 'r')}};
    members[0].attributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE;
    TempFolder temp;
    ASSERT_TRUE(WriteBytes(temp / L"large.rar", make(members)));
    ExtractAlone(ExtractRar, temp.path(), temp / L"large.rar");
    ASSERT_EQ(DWORD(FILE_ATTRIBUTE_READONLY), GetFileAttributesW((temp / L"out\\large.bin").c_str()) & kShown);
    RecordingReport report;
    report.stopWhen = [&] { return report.bytesWritten > 0; };
    ExtractWith(ExtractRar, temp / L"large.rar", temp / L"out\\", 0, &report);
    ASSERT_GT(report.bytesWritten, 0u);
    ASSERT_LT(report.bytesWritten, members[0].data.size());
    EXPECT_TRUE(ListTree(temp / L"out").empty());
  }
}

}  // namespace
