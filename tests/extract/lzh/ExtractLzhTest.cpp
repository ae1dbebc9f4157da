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

bool LibraryIsLoaded() { return GetModuleHandleW(L"UNLHA32.DLL") != nullptr; }

// The library is loaded only for an archive whose name ends in ".lzh".
TEST(LzhArm, OtherNamesNeverLoadTheLibrary) {
  ProcessLzhLibrary.Unload();
  ASSERT_FALSE(LibraryIsLoaded());
  TempFolder temp;
  CopyFileW(Data(L"cp932.lzh").c_str(), (temp / L"cp932.dat").c_str(), FALSE);
  const Extraction run = ExtractInto(temp.path(), temp / L"cp932.dat");
  ASSERT_EQ(2u, run.events.size());
  EXPECT_EQ(kCannotExtract, run.events[0].text);
  EXPECT_EQ(kFinished, run.events[1].text);
  EXPECT_FALSE(LibraryIsLoaded());
}

// Names in each code page, with trail bytes 0x5C and 0x7C, folders, an empty file and a
// percent sign, from archives written by another tool.
TEST(ExtractLzh, DecodesNamesInEachCodePage) {
  struct Case {
    const wchar_t* archive;
    int row;
    std::vector<std::wstring> lines;
  } cases[] = {
      {L"cp932.lzh", k932,
       {L"表示.txt(88bytes)", L"ポイント.txt(136bytes)", L"ソフト\\(0bytes)", L"ソフト\\能力.txt(168bytes)", L"予定表\\(0bytes)",
        L"予定表\\表示.txt(168bytes)", L"空.txt(0bytes)", L"100%完了.txt(120bytes)"}},
      {L"cp932_level0.lzh", k932,
       {L"表示.txt(88bytes)", L"ポイント.txt(136bytes)", L"ソフト\\(0bytes)", L"ソフト\\能力.txt(168bytes)", L"予定表\\(0bytes)",
        L"予定表\\表示.txt(168bytes)", L"空.txt(0bytes)", L"100%完了.txt(120bytes)"}},
      {L"cp936.lzh", k936,
       {L"東方.txt(88bytes)", L"中文.txt(88bytes)", L"運動\\(0bytes)", L"運動\\誠信.txt(144bytes)", L"空文件.txt(0bytes)",
        L"100%完成.txt(120bytes)"}},
      {L"cp950.lzh", k950,
       {L"許功蓋.txt(112bytes)", L"會議.txt(88bytes)", L"功課\\(0bytes)", L"功課\\蓋章.txt(144bytes)", L"成功\\(0bytes)",
        L"成功\\四年級.txt(168bytes)", L"空檔案.txt(0bytes)", L"100%完成.txt(120bytes)"}},
      {L"cp949.lzh", k949,
       {L"한글.txt(88bytes)", L"쏼라쏼라.txt(136bytes)", L"요리\\(0bytes)", L"요리\\똠얌꿍.txt(168bytes)", L"똠방각하\\(0bytes)",
        L"똠방각하\\한글.txt(192bytes)", L"빈파일.txt(0bytes)", L"100%완료.txt(120bytes)"}},
  };
  for (const Case& c : cases) {
    TempFolder temp;
    const Extraction run = ExtractAlone(TryLzh, temp.path(), Data(c.archive), c.row);
    EXPECT_EQ(Ended(c.lines), run.lines) << Utf8(c.archive);
    for (std::wstring line : c.lines) {
      const std::wstring name = line.substr(0, line.rfind(L'('));
      const std::wstring path = temp / L"out\\" + name;
      if (name.back() == L'\\') {
        EXPECT_TRUE(FolderExists(path)) << Utf8(name);
        continue;
      }
      // Each file holds its own name with slashes, eight times over.
      std::wstring stored = name;
      std::replace(stored.begin(), stored.end(), L'\\', L'/');
      const std::string expected = line.find(L"(0bytes)") != std::wstring::npos ? "" : Utf8(stored) + "\n";
      EXPECT_EQ(expected.empty() ? "" : expected + expected + expected + expected + expected + expected + expected + expected,
                ReadBytes(path))
          << Utf8(name);
    }
  }
}

TEST(ExtractLzh, TheWrongCodePageGivesOtherNames) {
  for (int row : {k936, k950, k949}) {
    TempFolder temp;
    const Extraction run = ExtractAlone(TryLzh, temp.path(), Data(L"cp932.lzh"), row);
    ASSERT_FALSE(run.lines.empty());
    EXPECT_NE(L"表示.txt(88bytes)", run.lines[0]) << row;
    EXPECT_FALSE(FileExists(temp / L"out\\表示.txt")) << row;
  }
}

TEST(ExtractLzh, ExtractsRealArchivesFromOtherTools) {
  SKIP_WITHOUT_FIXTURES();
  struct Case {
    const wchar_t* archive;
    std::vector<std::wstring> lines;
  } cases[] = {
      {L"lzh/libarchive/test_read_format_lha_filename_cp932.lzh", {L"漢字.txt(8bytes)", L"表.txt(4bytes)"}},
      // UTF-16 names from the header's own extensions, whatever the code page.
      {L"lzh/libarchive/test_read_format_lha_filename_utf16.lzh",
       {L"ÜÖÄüöä\\äöüÄÖÜ.txt(12bytes)", L"ÜÖÄüöä\\(0bytes)", L"ÜÖÄüöä\\テスト.txt(25bytes)", L"テスト\\äöüÄÖÜ.txt(12bytes)",
        L"テスト\\(0bytes)", L"äöüÄÖÜ.txt(12bytes)"}},
  };
  for (const Case& c : cases) {
    TempFolder temp;
    const Extraction run = ExtractAlone(TryLzh, temp.path(), Fixture(c.archive));
    EXPECT_EQ(Ended(c.lines), run.lines) << Utf8(c.archive);
  }
}

TEST(ExtractLzh, ExtractsArchivesTheTestsMake) {
  struct Case {
    const char* what;
    std::vector<LzhMember> members;
    std::vector<std::wstring> lines;
    std::vector<std::wstring> tree;
  } cases[] = {
      {"slashes become backslashes", {{"dir/sub/a.txt", "abc"}}, {L"dir\\sub\\a.txt(3bytes)"},
       {L"dir\\", L"dir\\sub\\", L"dir\\sub\\a.txt"}},
      {"the library lists a quote as it writes it, as '_'",
       {{"say \"hi\".txt", "q"}, {"after.txt", "a"}},
       {L"say _hi_.txt(1bytes)", L"after.txt(1bytes)"},
       {L"after.txt", L"say _hi_.txt"}},
      {"unsafe names are refused by the library, a device's is written with '_' in front",
       {{"../evil.txt", "e"}, {"CON", "c"}, {"ok.txt", "o"}},
       {L"압축풀기 실패:..\\evil.txt(0x8008)", L"_CON(1bytes)", L"ok.txt(1bytes)"},
       {L"_CON", L"ok.txt"}},
  };
  for (const Case& c : cases) {
    TempFolder temp;
    ASSERT_TRUE(WriteBytes(temp / L"made.lzh", MakeLzh(c.members)));
    const Extraction run = ExtractAlone(TryLzh, temp.path(), temp / L"made.lzh");
    EXPECT_EQ(Ended(c.lines), run.lines) << c.what;
    EXPECT_EQ(c.tree, run.tree) << c.what;
    for (const DialogEvent& event : run.events) {
      EXPECT_NE(DialogEvent::kBox, event.kind) << c.what;
      EXPECT_EQ(event.text != kFinished, event.busy) << c.what;
    }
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

TEST(ExtractLzh, AFileTheLibraryCannotOpen) {
  TempFolder temp;
  ASSERT_TRUE(WriteBytes(temp / L"BOOK.LZH", "not an archive at all"));
  const Extraction run = ExtractInto(temp.path(), temp / L"BOOK.LZH");
  ASSERT_EQ(3u, run.events.size());
  EXPECT_EQ(kArchiveOpenFailed, run.events[0].text);
  EXPECT_EQ(DialogEvent::kBox, run.events[1].kind);
  EXPECT_EQ(kCannotExtract, run.events[1].text);
  EXPECT_EQ(kFinished, run.events[2].text);
  for (const DialogEvent& event : run.events) EXPECT_FALSE(event.busy);
  EXPECT_FALSE(FolderExists(temp / L"out"));
}

TEST(ExtractLzh, FailedMembersGetTheLibrarysCode) {
  SKIP_WITHOUT_FIXTURES();
  TempFolder temp;
  const Extraction run = ExtractAlone(TryLzh, temp.path(), Fixture(L"lzh/lhasa/archives/regression/truncated.lzh"));
  ASSERT_EQ(2u, run.lines.size());
  EXPECT_EQ(0u, run.lines[0].find(L"압축풀기 실패:")) << Utf8(run.lines[0]);
  EXPECT_NE(std::wstring::npos, run.lines[0].find(L"(0x800")) << Utf8(run.lines[0]);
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
  const std::wstring aLine = L"a.txt(3bytes)", bLine = L"b.txt(4bytes)", cLine = L"c.txt(2bytes)";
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
      {"the middle header's checksum", WithByteChanged(clean, second + 1), {aLine, kArchiveDamaged}},
      {"a byte of the middle header's name", WithByteChanged(clean, second + 22), {aLine, kArchiveDamaged}},
      {"the last header's checksum", WithByteChanged(clean, third + 1), {aLine, bLine, kArchiveDamaged}},
      {"garbage between members", clean.substr(0, second) + "garbage" + clean.substr(second), {aLine, kArchiveDamaged}},
      {"the last header cut short by the end of the file", clean.substr(0, third + 10), {aLine, bLine, kArchiveDamaged}},
      {"the first header's checksum", WithByteChanged(clean, 1), {bLine, cLine, kArchiveDamaged}},
      {"the first header's checksum after a self-extractor's code", stub + WithByteChanged(clean, 1),
       {bLine, cLine, kArchiveDamaged}},
      {"the first header's size", level2, {bLine, cLine, kArchiveDamaged}},
  };
  for (const Case& c : cases) {
    TempFolder temp;
    ASSERT_TRUE(WriteBytes(temp / L"made.lzh", c.archive));
    const Extraction run = ExtractAlone(TryLzh, temp.path(), temp / L"made.lzh");
    EXPECT_EQ(Ended(c.lines), run.lines) << c.what;
    EXPECT_TRUE(run.boxes.empty()) << c.what;
    EXPECT_EQ(c.lines.back() == kArchiveDamaged,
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
      lines[stubbed] = ExtractAlone(TryLzh, temp.path(), temp / L"copy.lzh").lines;
    }
    EXPECT_EQ(lines[0], lines[1]) << Utf8(archive);
    EXPECT_EQ(lines[1].end(), std::find(lines[1].begin(), lines[1].end(), kArchiveDamaged)) << Utf8(archive);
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
  const Extraction run = ExtractWith(TryLzh, temp / L"big.lzh", temp / L"out\\", 0, &report);
  EXPECT_EQ(Ended({kStopped}), run.lines);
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
      {{"dir/", "dropped", {}, "-lhd-"}, L"dir\\(0bytes)"},
  };
  for (const auto& c : made) {
    ASSERT_TRUE(WriteBytes(temp / L"made.lzh", MakeLzh({c.member})));
    EXPECT_EQ(Ended({c.line}), ExtractAlone(TryLzh, temp.path(), temp / L"made.lzh").lines);
  }
  // A MacBinary member of 7040 bytes is written as its data fork.
  const Extraction mac = ExtractAlone(TryLzh, temp.path(), Fixture(L"lzh/lhasa/archives/maclha_224/l1_lh0.lzh"));
  ASSERT_EQ(2u, mac.lines.size());
  EXPECT_NE(std::wstring::npos, mac.lines[0].find(L"(6829bytes)")) << Utf8(mac.lines[0]);
}

}  // namespace
