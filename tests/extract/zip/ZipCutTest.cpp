// A ZIP archive cut or overwritten while it is extracted: the members that its central directory
// listed when the run began and that can no longer be read are named, each with its damage.

#include "extract/zip/ExtractZip.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "common/Scoped.h"
#include "tests/support/RecordingReport.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ZipMaker.h"

namespace {

constexpr size_t kMembers = 60;
constexpr size_t kMemberBytes = 100;

// The name of member `i`, the first in Japanese (stored in code page 932, read under row 0).
std::wstring MemberName(size_t i) { return (i == 0 ? L"最初" : L"m" + std::to_wstring(i)) + L".txt"; }

// Cuts the file at `path` to nothing, or overwrites it with zeros, through a handle of its own
// while the extractor has it open.
bool Spoil(const std::wstring& path, bool cut) {
  ScopedFileHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  LARGE_INTEGER size;
  if (!file || !GetFileSizeEx(file.get(), &size)) return false;
  if (cut) return SetEndOfFile(file.get()) != FALSE;
  const std::string zeros(size_t(size.QuadPart), '\0');
  DWORD written = 0;
  return WriteFile(file.get(), zeros.data(), DWORD(zeros.size()), &written, nullptr) && written == zeros.size();
}

TEST(ZipCut, TheMembersAfterTheCutAreNamed) {
  std::vector<ZipEntry> entries;
  for (size_t i = 0; i < kMembers; ++i) {
    entries.push_back({Encode(MemberName(i), 932), std::string(kMemberBytes, char('a' + i % 26)), 0});
  }
  for (const bool cut : {true, false}) {
    TempFolder temp;
    const std::wstring archive = temp / L"a.zip";
    ASSERT_TRUE(MakeZip(archive, entries));
    RecordingReport report;
    // Spoilt once the totals are counted, as the first member is being read.
    bool spoilt = false;
    report.stopWhen = [&] {
      if (!spoilt && report.totalsTold) spoilt = Spoil(archive, cut);
      return false;
    };
    const Recorded run = ExtractWith(ExtractZip, archive, temp / L"out", 0, &report);
    ASSERT_TRUE(spoilt) << cut;
    // The first member came out whole; every later one has its line and its damage.
    std::vector<std::wstring> lines = {MemberName(0) + L" 100"};
    for (size_t i = 1; i < kMembers; ++i) {
      lines.push_back(MemberName(i) + L" 100");
      lines.push_back(L"  Damaged");
    }
    EXPECT_EQ(Done(lines), run.lines) << cut;
    EXPECT_EQ(std::vector<std::wstring>{MemberName(0)}, run.tree) << cut;
    EXPECT_EQ(std::string(kMemberBytes, 'a'), ReadBytes(temp / (L"out\\" + MemberName(0)))) << cut;
  }
}

}  // namespace
