#include "extract/lzh/ExtractLzh.h"

#include <gtest/gtest.h>

#include "app/resource.h"
#include "extract/lzh/LzhLibrary.h"
#include "tests/support/DialogHost.h"
#include "tests/support/LzhMaker.h"
#include "tests/support/RecordingReport.h"
#include "tests/support/TestSupport.h"
#include "tests/support/Texts.h"

namespace {

enum CodePageRow { k932, k936, k950, k949 };

std::wstring Data(const wchar_t* name) { return TestData(std::wstring(L"lzh/") + name); }

// Names in each code page, with trail bytes 0x5C and 0x7C, folders, an empty file and a
// percent sign, from archives written by another tool.
TEST(ExtractLzh, DecodesNamesInEachCodePage) {
  struct Case {
    const wchar_t* archive;
    int row;
    std::vector<std::wstring> lines;
  } cases[] = {
      {L"cp932.lzh", k932,
       {L"表示.txt 88", L"ポイント.txt 136", L"ソフト\\ 0", L"ソフト\\能力.txt 168", L"予定表\\ 0",
        L"予定表\\表示.txt 168", L"空.txt 0", L"100%完了.txt 120"}},
      {L"cp932_level0.lzh", k932,
       {L"表示.txt 88", L"ポイント.txt 136", L"ソフト\\ 0", L"ソフト\\能力.txt 168", L"予定表\\ 0",
        L"予定表\\表示.txt 168", L"空.txt 0", L"100%完了.txt 120"}},
      {L"cp936.lzh", k936,
       {L"東方.txt 88", L"中文.txt 88", L"運動\\ 0", L"運動\\誠信.txt 144", L"空文件.txt 0",
        L"100%完成.txt 120"}},
      {L"cp950.lzh", k950,
       {L"許功蓋.txt 112", L"會議.txt 88", L"功課\\ 0", L"功課\\蓋章.txt 144", L"成功\\ 0",
        L"成功\\四年級.txt 168", L"空檔案.txt 0", L"100%完成.txt 120"}},
      {L"cp949.lzh", k949,
       {L"한글.txt 88", L"쏼라쏼라.txt 136", L"요리\\ 0", L"요리\\똠얌꿍.txt 168", L"똠방각하\\ 0",
        L"똠방각하\\한글.txt 192", L"빈파일.txt 0", L"100%완료.txt 120"}},
  };
  for (const Case& c : cases) {
    TempFolder temp;
    const Recorded run = ExtractAlone(ExtractLzh, temp.path(), Data(c.archive), c.row);
    EXPECT_EQ(Done(c.lines), run.lines) << Utf8(c.archive);
    for (std::wstring line : c.lines) {
      const std::wstring name = line.substr(0, line.rfind(L' '));
      const std::wstring path = temp / L"out\\" + name;
      if (name.back() == L'\\') {
        EXPECT_TRUE(FolderExists(path)) << Utf8(name);
        continue;
      }
      // Each file holds its own name with slashes, eight times over.
      std::wstring stored = name;
      std::replace(stored.begin(), stored.end(), L'\\', L'/');
      const std::string expected = line == name + L" 0" ? "" : Utf8(stored) + "\n";
      EXPECT_EQ(expected.empty() ? "" : expected + expected + expected + expected + expected + expected + expected + expected,
                ReadBytes(path))
          << Utf8(name);
    }
  }
}

TEST(ExtractLzh, TheWrongCodePageGivesOtherNames) {
  for (int row : {k936, k950, k949}) {
    TempFolder temp;
    const Recorded run = ExtractAlone(ExtractLzh, temp.path(), Data(L"cp932.lzh"), row);
    ASSERT_FALSE(run.lines.empty());
    EXPECT_NE(L"表示.txt 88", run.lines[0]) << row;
    EXPECT_FALSE(FileExists(temp / L"out\\表示.txt")) << row;
  }
}

TEST(ExtractLzh, ExtractsRealArchivesFromOtherTools) {
  SKIP_WITHOUT_FIXTURES();
  struct Case {
    const wchar_t* archive;
    std::vector<std::wstring> lines;
  } cases[] = {
      {L"lzh/libarchive/test_read_format_lha_filename_cp932.lzh", {L"漢字.txt 8", L"表.txt 4"}},
      // UTF-16 names from the header's own extensions, whatever the code page.
      {L"lzh/libarchive/test_read_format_lha_filename_utf16.lzh",
       {L"ÜÖÄüöä\\äöüÄÖÜ.txt 12", L"ÜÖÄüöä\\ 0", L"ÜÖÄüöä\\テスト.txt 25", L"テスト\\äöüÄÖÜ.txt 12",
        L"テスト\\ 0", L"äöüÄÖÜ.txt 12"}},
  };
  for (const Case& c : cases) {
    TempFolder temp;
    const Recorded run = ExtractAlone(ExtractLzh, temp.path(), Fixture(c.archive));
    EXPECT_EQ(Done(c.lines), run.lines) << Utf8(c.archive);
  }
}

TEST(ExtractLzh, ExtractsArchivesTheTestsMake) {
  struct Case {
    const char* what;
    std::vector<LzhMember> members;
    std::vector<std::wstring> lines;
    std::vector<std::wstring> tree;
  } cases[] = {
      {"slashes become backslashes", {{"dir/sub/a.txt", "abc"}}, {L"dir\\sub\\a.txt 3"},
       {L"dir\\", L"dir\\sub\\", L"dir\\sub\\a.txt"}},
      {"the library lists a quote as it writes it, as '_'",
       {{"say \"hi\".txt", "q"}, {"after.txt", "a"}},
       {L"say _hi_.txt 1", L"after.txt 1"},
       {L"after.txt", L"say _hi_.txt"}},
      {"unsafe names are refused by the library, a device's is written with '_' in front",
       {{"../evil.txt", "e"}, {"CON", "c"}, {"ok.txt", "o"}},
       {L"ExtractFailed ..\\evil.txt 0x8008", L"_CON 1", L"ok.txt 1"},
       {L"_CON", L"ok.txt"}},
  };
  for (const Case& c : cases) {
    TempFolder temp;
    ASSERT_TRUE(WriteBytes(temp / L"made.lzh", MakeLzh(c.members)));
    RecordingReport report;
    const Recorded run = ExtractWith(ExtractLzh, temp / L"made.lzh", temp / L"out\\", 0, &report);
    // Every line is told after Started, when the dialog is busy (else it would say so).
    EXPECT_EQ(Done(c.lines), run.lines) << c.what;
    EXPECT_EQ(c.tree, run.tree) << c.what;
    EXPECT_TRUE(report.started) << c.what;
    EXPECT_EQ(ArchiveFormat::Lzh, report.format) << c.what;
    // Nothing would have come up over the dialog.
    EXPECT_TRUE(report.asked.empty()) << c.what;
  }
}

TEST(ExtractLzh, Utf8NamesComeOutComposedAndTheProgressAddsUp) {
  // 한글.txt as macOS writes it, each syllable as its jamo.
  const std::wstring decomposed = L"\x1112\x1161\x11AB\x1100\x1173\x11AF.txt";
  TempFolder temp;
  ASSERT_TRUE(WriteBytes(temp / L"mac.lzh", MakeLzh({{Utf8(decomposed), "mac"}, {"../up.txt", "u"}})));
  DialogHost host;
  host.Extract(temp / L"mac.lzh", temp / L"out", 4);
  EXPECT_EQ(Ended({L"한글.txt(3bytes)", L"압축풀기 실패:..\\up.txt(0x8008)"}), host.Lines());
  EXPECT_EQ((std::vector<std::wstring>{L"한글.txt"}), ListTree(temp / L"out"));
  EXPECT_EQ(L"2 / 2 (100%), 에러 1", host.Text(IDC_PROGRESS_TEXT));
}

// Archive and destination paths near their limit and a long name would make a command longer
// than the library takes; it is not cut and passed on.
TEST(ExtractLzh, ACommandThatWouldBeCutIsNotPassedOn) {
  TempFolder temp;
  std::wstring deep = temp.path();
  while (deep.size() < 235) {
    deep += L"\\" + std::wstring(20, L'd');
    ASSERT_TRUE(CreateDirectoryW(deep.c_str(), nullptr));
  }
  const std::wstring archive = deep + L"\\" + std::wstring(254 - deep.size() - 5, L'a') + L".lzh";
  const std::string longName = std::string(527, 'n') + ".txt";
  ASSERT_TRUE(WriteBytes(archive, MakeLzh({{longName, "l"}, {"after.txt", "a"}})));
  DialogHost host;
  host.Extract(archive, deep + L"\\" + std::wstring(254 - deep.size(), L'o') + L"\\");
  EXPECT_EQ(Ended({kOpenFailed + Widen(longName), L"after.txt(1bytes)"}), host.Lines());
}

TEST(ExtractLzh, FailedMembersGetTheLibrarysCode) {
  SKIP_WITHOUT_FIXTURES();
  TempFolder temp;
  const Recorded run = ExtractAlone(ExtractLzh, temp.path(), Fixture(L"lzh/lhasa/archives/regression/truncated.lzh"));
  ASSERT_EQ(2u, run.lines.size());
  EXPECT_EQ(0u, run.lines[0].find(L"ExtractFailed ")) << Utf8(run.lines[0]);
  EXPECT_NE(std::wstring::npos, run.lines[0].find(L" 0x800")) << Utf8(run.lines[0]);
  EXPECT_EQ(L"Done", run.lines[1]);
  EXPECT_TRUE(run.tree.empty());
}

TEST(ExtractLzh, StopIsHonouredBetweenMembers) {
  TempFolder temp;
  DialogHost host;
  host.ExtractAndStop(Data(L"cp932.lzh"), temp / L"out");
  EXPECT_EQ(Ended({kStopped}), host.Lines());
  EXPECT_TRUE(ListTree(temp / L"out").empty());
}

std::string WithByteChanged(std::string bytes, size_t at) {
  bytes[at] = char(bytes[at] ^ 0x55);
  return bytes;
}

// A damaged header ends the listing, or is stepped over on the way to the first member; either
// way members are lost, and the log says so after the members that were extracted.
TEST(ExtractLzh, DamageIsLoggedAfterTheMembers) {
  const LzhMember a = {"a.txt", "aaa"}, b = {"b.txt", "bbbb"}, c = {"c.txt", "cc"};
  const std::wstring aLine = L"a.txt 3", bLine = L"b.txt 4", cLine = L"c.txt 2", damaged = L"ArchiveDamaged";
  const std::string clean = MakeLzh({a, b, c});
  const size_t second = MakeLzh({a}).size() - 1;
  const size_t third = MakeLzh({a, b}).size() - 1;
  const std::string stub = SelfExtractorStub();
  // The first header in level 2, with a size too small for its extended headers.
  std::string level2 = MakeLzh({{"a.txt", "aaa", {"\x3f" "comment"}}, b, c});
  level2[0] = 26;
  level2[1] = 0;
  struct Case {
    const char* what;
    std::string archive;
    std::vector<std::wstring> lines;
  } cases[] = {
      {"a clean archive", clean, {aLine, bLine, cLine}},
      {"a clean archive after a self-extractor's code", stub + clean, {aLine, bLine, cLine}},
      {"the middle header's checksum", WithByteChanged(clean, second + 1), {aLine, damaged}},
      {"a byte of the middle header's name", WithByteChanged(clean, second + 22), {aLine, damaged}},
      {"the last header's checksum", WithByteChanged(clean, third + 1), {aLine, bLine, damaged}},
      {"garbage between members", clean.substr(0, second) + "garbage" + clean.substr(second), {aLine, damaged}},
      {"the last header cut short by the end of the file", clean.substr(0, third + 10), {aLine, bLine, damaged}},
      {"the first header's checksum", WithByteChanged(clean, 1), {bLine, cLine, damaged}},
      {"the first header's checksum after a self-extractor's code", stub + WithByteChanged(clean, 1),
       {bLine, cLine, damaged}},
      {"the first header's size", level2, {bLine, cLine, damaged}},
  };
  for (const Case& c : cases) {
    TempFolder temp;
    ASSERT_TRUE(WriteBytes(temp / L"made.lzh", c.archive));
    RecordingReport report;
    const Recorded run = ExtractWith(ExtractLzh, temp / L"made.lzh", temp / L"out\\", 0, &report);
    EXPECT_EQ(Done(c.lines), run.lines) << c.what;
    EXPECT_TRUE(report.asked.empty()) << c.what;
    EXPECT_EQ(c.lines.back() == damaged,
              ProcessLzhLibrary.List((temp / L"made.lzh").c_str(), CodePageOfRow(0)).damaged)
        << c.what;
  }
}

// Archives of other tools behind a self-extractor's code: the same lines as without it.
TEST(ExtractLzh, ASelfExtractorsCodeIsNoDamage) {
  SKIP_WITHOUT_FIXTURES();
  for (const wchar_t* archive : {L"lha213/subdir.lzh", L"lha_amiga_212/level0.lzh", L"lha_amiga_212/level1.lzh",
                                 L"lha_unix114i/h2_subdir.lzh", L"lha_os2_208/h3_subdir.lzh", L"larc333/lz5.lzs",
                                 L"generated/pm1/pm1.pma"}) {
    const std::string bytes = ReadBytes(Fixture(std::wstring(L"lzh/lhasa/archives/") + archive));
    ASSERT_FALSE(bytes.empty()) << Utf8(archive);
    std::vector<std::wstring> lines[2];
    for (int stubbed = 0; stubbed < 2; ++stubbed) {
      TempFolder temp;
      ASSERT_TRUE(WriteBytes(temp / L"copy.lzh", stubbed ? SelfExtractorStub() + bytes : bytes));
      lines[stubbed] = ExtractAlone(ExtractLzh, temp.path(), temp / L"copy.lzh").lines;
    }
    EXPECT_EQ(lines[0], lines[1]) << Utf8(archive);
    EXPECT_EQ(lines[1].end(), std::find(lines[1].begin(), lines[1].end(), L"ArchiveDamaged")) << Utf8(archive);
    EXPECT_GT(lines[1].size(), 1u) << Utf8(archive);
  }
}

// The library reports each block a member writes: Stop ends a long member at once and leaves
// nothing of it, and a member's line gives what is on disk.
TEST(ExtractLzh, StopWithinAMemberLeavesNothingOfIt) {
  TempFolder temp;
  ASSERT_TRUE(WriteBytes(temp / L"big.lzh", MakeLzh({{"big.bin", std::string(8 << 20, 'b')}, {"after.txt", "a"}})));
  RecordingReport report;
  report.stopWhen = [&] { return report.bytesWritten > 0; };
  const Recorded run = ExtractWith(ExtractLzh, temp / L"big.lzh", temp / L"out\\", 0, &report);
  EXPECT_EQ(Done({L"Stopped"}), run.lines);
  EXPECT_LT(report.bytesWritten, 8u << 20);
  EXPECT_TRUE(run.tree.empty());
}

TEST(ExtractLzh, TheLineGivesWhatIsOnDisk) {
  SKIP_WITHOUT_FIXTURES();
  TempFolder temp;
  const struct {
    LzhMember member;
    std::wstring line;
  } made[] = {
      // A folder entry that carries data makes its folder and drops the data.
      {{"dir/", "dropped", {}, "-lhd-"}, L"dir\\ 0"},
  };
  for (const auto& c : made) {
    ASSERT_TRUE(WriteBytes(temp / L"made.lzh", MakeLzh({c.member})));
    EXPECT_EQ(Done({c.line}), ExtractAlone(ExtractLzh, temp.path(), temp / L"made.lzh").lines);
  }
  // A MacBinary member of 7040 bytes is written as its data fork.
  const Recorded mac = ExtractAlone(ExtractLzh, temp.path(), Fixture(L"lzh/lhasa/archives/maclha_224/l1_lh0.lzh"));
  ASSERT_EQ(2u, mac.lines.size());
  EXPECT_EQ(L" 6829", mac.lines[0].substr(mac.lines[0].rfind(L' '))) << Utf8(mac.lines[0]);
}

}  // namespace
