#include "extract/zip/ExtractZip.h"

#include <algorithm>

#include <gtest/gtest.h>
#include <zlib.h>

#include "app/resource.h"
#include "tests/support/DialogHost.h"
#include "tests/support/RecordingReport.h"
#include "tests/support/Texts.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ZipMaker.h"

namespace {

enum CodePageRow { k932, k936, k950, k949, kUtf8 };

TEST(ExtractZip, NotAZipIsLeftToTheNextFormat) {
  TempFolder temp;
  ASSERT_TRUE(WriteBytes(temp / L"text.zip", "hello"));
  RecordingReport report;
  // Nothing told, and never started: the dialog would not turn busy.
  EXPECT_EQ(std::vector<std::wstring>{L"NotThisFormat"},
            ExtractWith(ExtractZip, temp / L"text.zip", temp / L"out", 0, &report).lines);
  EXPECT_FALSE(report.started);
}

// Names whose double-byte characters have trail bytes 0x5C or 0x7C, which must not be read as
// a separator or a bar; 949 has no such bytes and uses letter trail bytes.
struct NameCase {
  int row;
  std::string stored;
  std::wstring name;
};

const NameCase kCodePageNames[] = {
    {k932, "\x95\x5c\x8e\xa6/\x83\x5c\x83\x74\x83\x67.txt", L"表示\\ソフト.txt"},
    {k932, "\x83\x7c\x83\x43\x83\x93\x83\x67.txt", L"ポイント.txt"},
    {k936, "\xd5\x5c\x81\x5c/\x83\x7c\x96\x7c.txt", L"誠乗\\億東.txt"},
    {k950, "\xb3\x5c\xa5\x5c\xbb\x5c/\xb7\x7c\xb0\x7c.txt", L"許功蓋\\會院.txt"},
    {k949, "\xc7\xd1\xb1\xdb/\x9c\x58\xb6\xf3.txt", L"한글\\쏼라.txt"},
};

TEST(ExtractZip, NamesAreDecodedFromTheChosenCodePage) {
  for (const NameCase& c : kCodePageNames) {
    for (int row : {k932, k936, k950, k949}) {
      TempFolder temp;
      // A wrongly decoded name may hold characters that file names cannot, which ends the walk.
      ASSERT_TRUE(MakeZip(temp / L"names.zip", {{"plain.txt", "ascii"}, {c.stored, "data"}}));
      const Recorded run = ExtractAlone(ExtractZip, temp.path(), temp / L"names.zip", row);
      const std::wstring shown = run.lines.size() < 2 ? L"" : run.lines[1];
      std::wstring logged = c.name;
      std::replace(logged.begin(), logged.end(), L'\\', L'/');
      if (row == c.row) {
        EXPECT_EQ(Done({L"plain.txt 5", logged + L" 4"}), run.lines);
        EXPECT_EQ("data", ReadBytes(temp / L"out\\" + c.name));
      } else {
        EXPECT_NE(logged + L" 4", shown) << "row " << row;
        EXPECT_FALSE(FileExists(temp / L"out\\" + c.name)) << "row " << row;
      }
      EXPECT_EQ("ascii", ReadBytes(temp / L"out\\plain.txt")) << "row " << row;
    }
  }
}

TEST(ExtractZip, ExtractsRealArchivesFromOtherTools) {
  SKIP_WITHOUT_FIXTURES();
  struct Case {
    const wchar_t* archive;
    int row;
    std::vector<std::wstring> lines;
    std::vector<std::wstring> files;  // below the destination
    bool asks = false;                // for the password, once: nothing else comes up over the dialog
  } cases[] = {
      {L"zip/libarchive/test_read_format_zip_filename_cp932.zip", k932,
       {L"表だよ/一覧表.txt 5", L"表だよ/漢字.txt 5"},
       {L"表だよ\\", L"表だよ\\一覧表.txt", L"表だよ\\漢字.txt"}},
      {L"zip/zip2/tests/data/chinese.zip", k936, {L"七个房间.txt 47893"}, {L"七个房间.txt"}},
      {L"zip/zip2/tests/data/non_utf8.zip", k936, {L"中文 16", L"擔暥 18"}, {L"中文", L"擔暥"}},
      {L"zip/zip2/tests/data/non_utf8.zip", k932, {L"ﾖﾐﾎﾄ 16", L"日文 18"}, {L"日文", L"ﾖﾐﾎﾄ"}},
      {L"zip/libarchive/test_read_format_zip_filename_utf8_jp.zip", k949,
       {L"表だよ/一覧表.txt 5", L"表だよ/漢字.txt 5"},
       {L"表だよ\\", L"表だよ\\一覧表.txt", L"表だよ\\漢字.txt"}},
      {L"zip/libarchive/test_read_format_zip_zip64a.zip", k932, {L"- 6"}, {L"-"}},
      {L"zip/libarchive/test_read_format_zip_zip64b.zip", k932, {L"- 6"}, {L"-"}},
      // The drive's colon is written as '_', so the name stays below the destination.
      {L"zip/yauzl/test/failure/absolute path C xt.zip", k932, {L"C_/xt 5", L"b.txt 5"},
       {L"C_\\", L"C_\\xt", L"b.txt"}},
      // A leading separator goes, as the other tools write it: below the destination.
      {L"zip/yauzl/test/failure/absolute path atxt.zip", k932, {L"atxt 5", L"b.txt 5"}, {L"atxt", L"b.txt"}},
      {L"zip/yauzl/test/failure/invalid relative path xt.zip", k932, {L"CannotOpen ../xt", L"b.txt 5"}, {L"b.txt"}},
      // No password given: each encrypted member says so, and nothing is written.
      {L"zip/libarchive/test_read_format_zip_traditional_encryption_data.zip", k932,
       {L"bar.txt 495", L"  NeedsPassword", L"foo.txt 495", L"  NeedsPassword"}, {}, true},
      {L"zip/jszip/test/ref/invalid/crc32.zip", k932, {L"Hello.txt 12", L"  Damaged"}, {L"Hello.txt"}},
      {L"zip/libarchive/test_read_format_zip_bzip2.zipx", k932, {L"vimrc 912"}, {L"vimrc"}},
  };
  for (const Case& c : cases) {
    TempFolder temp;
    RecordingReport report;
    const Recorded run = ExtractWith(ExtractZip, Fixture(c.archive), temp / L"out\\", c.row, &report);
    EXPECT_EQ(Done(c.lines), run.lines) << Utf8(c.archive);
    EXPECT_EQ(c.files, run.tree) << Utf8(c.archive);
    EXPECT_EQ(c.asks ? std::vector<bool>{false} : std::vector<bool>{}, report.asked) << Utf8(c.archive);
    EXPECT_EQ(ArchiveFormat::Zip, report.format) << Utf8(c.archive);
  }
}

TEST(ExtractZip, WritesFoldersEmptyFilesAndPercentSigns) {
  TempFolder temp;
  ASSERT_TRUE(MakeZip(temp / L"a.zip", {{"a/", ""},
                                        {"a/b/c.txt", "abc"},
                                        {"empty.txt", ""},
                                        {"100%s%d%n.txt", "%"},
                                        {"stored.txt", "kept as it is", 0},
                                        {"a\\back.txt", "backslash"}}));
  const Recorded run = ExtractAlone(ExtractZip, temp.path(), temp / L"a.zip");
  EXPECT_EQ(Done({L"a/b/c.txt 3", L"empty.txt 0", L"100%s%d%n.txt 1", L"stored.txt 13", L"a\\back.txt 9"}), run.lines);
  EXPECT_EQ((std::vector<std::wstring>{L"100%s%d%n.txt", L"a\\", L"a\\b\\", L"a\\b\\c.txt", L"a\\back.txt",
                                       L"empty.txt", L"stored.txt"}),
            run.tree);
  EXPECT_EQ("abc", ReadBytes(temp / L"out\\a\\b\\c.txt"));
  EXPECT_EQ("kept as it is", ReadBytes(temp / L"out\\stored.txt"));
}

TEST(ExtractZip, ExtractingAgainOverwritesAndAFolderInTheWayIsPassedOver) {
  TempFolder temp;
  ASSERT_TRUE(MakeZip(temp / L"a.zip", {{"x.txt", "new"}, {"taken", "file"}, {"y.txt", "y"}}));
  ASSERT_TRUE(CreateDirectoryW((temp / L"out").c_str(), nullptr));
  ASSERT_TRUE(WriteBytes(temp / L"out\\x.txt", "an older and longer text"));
  ASSERT_TRUE(CreateDirectoryW((temp / L"out\\taken").c_str(), nullptr));
  const Recorded run = ExtractAlone(ExtractZip, temp.path(), temp / L"a.zip");
  EXPECT_EQ(Done({L"x.txt 3", L"y.txt 1"}), run.lines);
  EXPECT_EQ("new", ReadBytes(temp / L"out\\x.txt"));
  EXPECT_TRUE(FolderExists(temp / L"out\\taken"));
}

TEST(ExtractZip, TakesDestinationsWithAndWithoutTheirBackslash) {
  for (const wchar_t* suffix : {L"out", L"out\\", L"out/"}) {
    TempFolder temp;
    ASSERT_TRUE(MakeZip(temp / L"a.zip", {{"f.txt", "f"}}));
    EXPECT_EQ(Done({L"f.txt 1"}), ExtractWith(ExtractZip, temp / L"a.zip", temp.path() + L"\\" + suffix).lines)
        << Utf8(suffix);
    EXPECT_EQ("f", ReadBytes(temp / L"out\\f.txt")) << Utf8(suffix);
  }
}

// Names that would leave the destination are passed over with their line and the next member is
// still written; names that Windows would not open as a plain file there are written as Windows
// keeps them (a device's name with '_' in front, a trailing dot or space as '_', leading and
// empty components dropped), each line showing the name written.
TEST(ExtractZip, UnsafeNamesArePassedOver) {
  const struct {
    const char* stored;
    const wchar_t* written;  // null when it is passed over
  } names[] = {
      {"../evil.txt", nullptr},      {"a/../../evil.txt", nullptr},  {"/evil.txt", L"evil.txt"},
      {"\\evil.txt", L"evil (2).txt"}, {"CON", L"_CON"},               {"con.txt", L"_con.txt"},
      {"x/NUL.txt", L"x/_NUL.txt"},   {"aux", L"_aux"},               {"COM1.log", L"_COM1.log"},
      {"lpt9", L"_lpt9"},             {"a/.. /evil.txt", L"a/___/evil.txt"}, {"a/. /b.txt", L"a/__/b.txt"},
      {"a/.../b", L"a/___/b"},        {"a//b.txt", L"a/b.txt"},        {"..\\evil.txt", nullptr},
      {"a\\..\\..\\evil", nullptr},   {"prn.tar.gz", L"_prn.tar.gz"},  {" /x.txt", L"_/x.txt"},
  };
  TempFolder temp;
  std::vector<ZipEntry> entries;
  std::vector<std::wstring> expected;
  for (const auto& name : names) {
    entries.push_back({name.stored, "evil"});
    expected.push_back(name.written != nullptr ? name.written + std::wstring(L" 4") : L"CannotOpen " + Widen(name.stored));
  }
  // A drive's or a stream's colon is written as '_': the names stay below the destination.
  for (const char* name : {"C:evil.txt", "C:/evil.txt", "a:b.txt", "x.txt:stream"}) entries.push_back({name, "colon"});
  for (const wchar_t* name : {L"C_evil.txt", L"C_/evil.txt", L"a_b.txt", L"x.txt_stream"}) {
    expected.push_back(name + std::wstring(L" 5"));
  }
  entries.push_back({"good.txt", "good"});
  expected.push_back(L"good.txt 4");
  ASSERT_TRUE(CreateDirectoryW((temp / L"deep").c_str(), nullptr));
  ASSERT_TRUE(MakeZip(temp / L"evil.zip", entries));
  EXPECT_EQ(Done(expected), ExtractWith(ExtractZip, temp / L"evil.zip", temp / L"deep\\out\\").lines);
  EXPECT_EQ((std::vector<std::wstring>{
                L"deep\\", L"deep\\out\\", L"deep\\out\\C_\\", L"deep\\out\\C_\\evil.txt", L"deep\\out\\C_evil.txt",
                L"deep\\out\\_COM1.log", L"deep\\out\\_CON", L"deep\\out\\_\\", L"deep\\out\\_\\x.txt",
                L"deep\\out\\_aux", L"deep\\out\\_con.txt", L"deep\\out\\_lpt9", L"deep\\out\\_prn.tar.gz",
                L"deep\\out\\a\\", L"deep\\out\\a\\__\\", L"deep\\out\\a\\__\\b.txt", L"deep\\out\\a\\___\\",
                L"deep\\out\\a\\___\\b", L"deep\\out\\a\\___\\evil.txt", L"deep\\out\\a\\b.txt",
                L"deep\\out\\a_b.txt", L"deep\\out\\evil (2).txt", L"deep\\out\\evil.txt", L"deep\\out\\good.txt",
                L"deep\\out\\x.txt_stream", L"deep\\out\\x\\", L"deep\\out\\x\\_NUL.txt", L"evil.zip"}),
            ListTree(temp.path()));
}

// Names and paths as long as Windows allows are written, past MAX_PATH through the
// extended-length form (a name of 254 characters, whose path passes 259; a deep path of 300);
// only a path past 32 767 characters is passed over with its line.
TEST(ExtractZip, LongNamesAndPathsAreWritten) {
  TempFolder temp;
  std::string utf8Name;
  for (int i = 0; i < 86; ++i) utf8Name += "\xed\x95\x9c";  // 한: 90 characters, 262 bytes
  utf8Name += ".txt";
  std::string cp932Name;
  for (int i = 0; i < 140; ++i) cp932Name += "\x95\x5c";                      // 表, 280 bytes
  std::string deep;
  for (int i = 0; i < 12; ++i) deep += std::string(24, char('a' + i)) + "/";  // 300 characters of folders
  const std::string tooLong = std::string(40000, 'x');
  ASSERT_TRUE(MakeZip(temp / L"long.zip", {{std::string(250, 'n') + ".txt", "n"},
                                           {utf8Name, "u", 8, true},
                                           {cp932Name, "j"},
                                           {deep + "deep.txt", "d"},
                                           {tooLong, "t"},
                                           {"ok.txt", "z"}}));
  const Recorded run = ExtractAlone(ExtractZip, temp.path(), temp / L"long.zip");
  std::wstring wideDeep = Widen(deep);
  const std::wstring shown932(140, L'表');
  EXPECT_EQ(Done({Widen(std::string(250, 'n') + ".txt") + L" 1", Widen(utf8Name) + L" 1", shown932 + L" 1",
                  wideDeep + L"deep.txt 1", L"CannotOpen " + Widen(tooLong), L"ok.txt 1"}),
            run.lines);
  std::wstring onDisk = wideDeep;
  for (wchar_t& c : onDisk) c = c == L'/' ? L'\\' : c;
  EXPECT_EQ("d", ReadBytes(L"\\\\?\\" + temp.path() + L"\\out\\" + onDisk + L"deep.txt"));
  EXPECT_EQ("j", ReadBytes(L"\\\\?\\" + temp.path() + L"\\out\\" + shown932));
}

TEST(ExtractZip, Utf8FlaggedNamesIgnoreTheChosenCodePage) {
  TempFolder temp;
  ASSERT_TRUE(MakeZip(temp / L"u.zip", {{"\xe8\xa1\xa8\xe7\xa4\xba.txt", "u", 8, true},
                                        {"\xe8\xa1\xa8\xe7\xa4\xba-raw.txt", "r", 8, false}}));
  for (int row : {k932, k936}) {
    TempFolder out;
    const Extraction run = ExtractInto(out.path(), temp / L"u.zip", row);
    ASSERT_FALSE(run.lines.empty());
    EXPECT_EQ(L"表示.txt,1bytes", run.lines[0]) << row;
    EXPECT_EQ("u", ReadBytes(out / L"out\\表示.txt")) << row;
    EXPECT_FALSE(FileExists(out / L"out\\表示-raw.txt")) << row;
  }
}

TEST(ExtractZip, Utf8NamesComeOutComposed) {
  // 한글.txt as macOS stores it: each syllable as its jamo (NFD), with no UTF-8 flag; and once
  // more with the flag.
  const std::wstring decomposed = L"\x1112\x1161\x11AB\x1100\x1173\x11AF";
  TempFolder temp;
  ASSERT_TRUE(MakeZip(temp / L"mac.zip", {{Utf8(decomposed + L".txt"), "mac"}, {Utf8(L"폴더/" + decomposed + L"2.txt"), "f", 8, true}}));
  const Recorded run = ExtractAlone(ExtractZip, temp.path(), temp / L"mac.zip", kUtf8);
  EXPECT_EQ(Done({L"한글.txt 3", L"폴더/한글2.txt 1"}), run.lines);
  EXPECT_EQ((std::vector<std::wstring>{L"폴더\\", L"폴더\\한글2.txt", L"한글.txt"}), run.tree);
  // Under a CJK row the unflagged name is read as that page would, the flagged one stays UTF-8.
  const Recorded korean = ExtractAlone(ExtractZip, temp.path(), temp / L"mac.zip", k949);
  ASSERT_EQ(3u, korean.lines.size());
  EXPECT_NE(L"한글.txt 3", korean.lines[0]);
  EXPECT_EQ(L"폴더/한글2.txt 1", korean.lines[1]);
}

// A name that the writer's code page could not hold arrives as '?', and its exact form in the
// Unicode Path field; a field left from before the name changed (its CRC is another name's)
// is not taken.
TEST(ExtractZip, TheUnicodePathFieldNamesTheMemberWhateverTheRow) {
  TempFolder temp;
  const std::string stored = "\x95\x5c?.txt";  // 表 in 932, and a Hangul syllable the page lacks
  ASSERT_TRUE(MakeZip(temp / L"u.zip",
                      {{stored, "kept", 8, false, nullptr, 0, UnicodePathField(stored, "\xe8\xa1\xa8\xed\x95\x9c.txt")},
                       {"stale.txt", "old", 8, false, nullptr, 0, UnicodePathField("other.txt", "\xed\x95\x9c.txt")}}));
  for (int row : {k932, k949}) {
    TempFolder out;
    const Recorded run = ExtractAlone(ExtractZip, out.path(), temp / L"u.zip", row);
    EXPECT_EQ(Done({L"表한.txt 4", L"stale.txt 3"}), run.lines) << row;
    EXPECT_EQ("kept", ReadBytes(out / L"out\\表한.txt")) << row;
  }
}

// Without a password (취소), each encrypted member gets its line and the reason under it, nothing
// of it is written, and the others are; the question is asked once for the run.
TEST(ExtractZip, EncryptedMembersWithoutThePasswordAreSkippedAndTheWalkGoesOn) {
  TempFolder temp;
  ASSERT_TRUE(MakeZip(temp / L"e.zip", {{"secret.txt", "secret data", 8, false, "pass"},
                                        {"stored secret.txt", "secret", 0, false, "pass"},
                                        {"open.txt", "open"}}));
  RecordingReport report;
  const Recorded run = ExtractWith(ExtractZip, temp / L"e.zip", temp / L"out", 0, &report);
  EXPECT_EQ(Done({L"secret.txt 11", L"  NeedsPassword", L"stored secret.txt 6", L"  NeedsPassword", L"open.txt 4"}),
            run.lines);
  EXPECT_EQ((std::vector<std::wstring>{L"open.txt"}), run.tree);
  EXPECT_EQ(std::vector<bool>{false}, report.asked);
}

// The password is asked for at the first encrypted member and serves the rest; a wrong one is
// asked for again, and so is one that does not open a member with a password of its own.
TEST(ExtractZip, PasswordsAreAskedForOnceAndAgainWhenWrong) {
  TempFolder temp;
  ASSERT_TRUE(MakeZip(temp / L"p.zip", {{"one.txt", "first secret", 8, false, "one"},
                                        {"open.txt", "open"},
                                        {"again.txt", "same password", 0, false, "one"},
                                        {"two.txt", "second secret", 8, false, "two"}}));
  const struct {
    const char* what;
    std::vector<const wchar_t*> answers;
    std::vector<bool> asked;
    std::vector<std::wstring> lines;
    std::vector<std::wstring> tree;
  } cases[] = {
      {"right, then the second one",
       {L"one", L"two"},
       {false, true},
       {L"one.txt 12", L"open.txt 4", L"again.txt 13", L"two.txt 13"},
       {L"again.txt", L"one.txt", L"open.txt", L"two.txt"}},
      {"wrong, right, then cancelled at the second",
       {L"wrong", L"one", nullptr},
       {false, true, true},
       {L"one.txt 12", L"open.txt 4", L"again.txt 13", L"two.txt 13", L"  NeedsPassword"},
       {L"again.txt", L"one.txt", L"open.txt"}},
  };
  for (const auto& c : cases) {
    TempFolder out;
    RecordingReport report;
    report.passwords = c.answers;
    const Recorded run = ExtractWith(ExtractZip, temp / L"p.zip", out / L"out", 0, &report);
    EXPECT_EQ(Done(c.lines), run.lines) << c.what;
    EXPECT_EQ(c.tree, run.tree) << c.what;
    EXPECT_EQ(c.asked, report.asked) << c.what;
    EXPECT_EQ("first secret", ReadBytes(out / L"out\\one.txt")) << c.what;
  }
}

// Stop while the question is up ends the run as it would between members.
TEST(ExtractZip, AStopWhileThePasswordIsAskedForEndsTheRun) {
  TempFolder temp;
  ASSERT_TRUE(MakeZip(temp / L"s.zip", {{"open.txt", "open"}, {"one.txt", "first secret", 8, false, "one"},
                                        {"after.txt", "after"}}));
  RecordingReport report;
  report.stopAtQuestion = 0;
  const Recorded run = ExtractWith(ExtractZip, temp / L"s.zip", temp / L"out", 0, &report);
  EXPECT_EQ(Done({L"open.txt 4", L"Stopped"}), run.lines);
  EXPECT_EQ((std::vector<std::wstring>{L"open.txt"}), run.tree);
}

// Archives in every common method and encryption, made by 7-Zip and Info-ZIP zip (see
// tests/data/zip/README.md), come out whole with the password given.
TEST(ExtractZip, EveryCommonMethodAndEncryption) {
  const struct {
    const wchar_t* archive;
    const wchar_t* password;
    std::vector<std::wstring> lines;
  } cases[] = {
      {L"mixed.zip", nullptr, {L"first.txt 3000", L"second.txt 70000", L"third.txt 3000"}},
      {L"deflate64.zip", nullptr, {L"見本.txt 153000"}},
      {L"bzip2.zip", nullptr, {L"样本.txt 153000"}},
      {L"zipcrypto.zip", L"secret", {L"hello.txt 13", L"small.txt 3000"}},
      {L"aes256.zip", L"secret", {L"hello.txt 13", L"noise.bin 70000", L"표본.txt 70000"}},
      {L"aes128.zip", L"secret", {L"small.txt 3000"}},
      {L"aes256_deflate64.zip", L"secret", {L"mid.txt 70000"}},
      {L"ppmd.zip", nullptr, {L"CannotOpen small.txt (method 98: PPMd)"}},
  };
  for (const auto& c : cases) {
    TempFolder temp;
    RecordingReport report;
    if (c.password != nullptr) report.passwords = {c.password};
    const Recorded run = ExtractWith(ExtractZip, TestData(std::wstring(L"zip/") + c.archive), temp / L"out", 0, &report);
    EXPECT_EQ(Done(c.lines), run.lines) << Utf8(c.archive);
  }
}

// Flips one byte of `bytes` at the first place where `marker` stands.
std::string Flipped(std::string bytes, const std::string& marker, size_t offset = 0) {
  const size_t at = bytes.find(marker);
  if (at != std::string::npos) bytes[at + offset] ^= 0x20;
  return bytes;
}

// Sets the declared uncompressed size of the member `name` in its local and central headers.
std::string WithSize(std::string bytes, const std::string& name, uint32_t size) {
  const char field[4] = {char(size), char(size >> 8), char(size >> 16), char(size >> 24)};
  for (size_t at = bytes.find(name); at != std::string::npos; at = bytes.find(name, at + 1)) {
    if (bytes.compare(at - 30, 4, "PK\x03\x04") == 0) bytes.replace(at - 30 + 22, 4, field, 4);
    if (bytes.compare(at - 46, 4, "PK\x01\x02") == 0) bytes.replace(at - 46 + 24, 4, field, 4);
  }
  return bytes;
}

TEST(ExtractZip, DamageIsReported) {
  TempFolder temp;
  ASSERT_TRUE(MakeZip(temp / L"good.zip", {{"one.txt", "first member, stored", 0},
                                           {"two.txt", std::string(20000, 'z') + "tail", 8},
                                           {"three.txt", "third", 0}}));
  const std::string good = ReadBytes(temp / L"good.zip");
  const size_t secondCentral = good.find("PK\x01\x02", good.find("PK\x01\x02") + 4);
  std::string badEntry = good;
  badEntry[secondCentral + 3] = 9;
  std::string badData = good;
  // Inside the deflated data of two.txt, which follows its name in its local header.
  const size_t twoData = good.find("two.txt") + 7;
  for (size_t i = 4; i < 40; ++i) badData[twoData + i] ^= 0x5A;
  struct Case {
    const wchar_t* name;
    std::string bytes;
    std::vector<std::wstring> lines;
    size_t twoBytes;  // what is kept of two.txt
  } cases[] = {
      // The stored data differs from its CRC: the file is kept, the walk goes on.
      {L"crc.zip", Flipped(good, "first member"),
       {L"one.txt,20bytes", kDamaged, L"two.txt,20004bytes", L"three.txt,5bytes"}, 20004},
      // The data ends before the declared size, which the reader's own check never sees.
      {L"longer.zip", WithSize(good, "two.txt", 30004),
       {L"one.txt,20bytes", L"two.txt,30004bytes", kDamaged, L"three.txt,5bytes"}, 20004},
      // The reader stops at the declared size; what was written is not the stored data.
      {L"shorter.zip", WithSize(good, "two.txt", 10004),
       {L"one.txt,20bytes", L"two.txt,10004bytes", kDamaged, L"three.txt,5bytes"}, 10004},
      // The inflater fails part-way: what came is kept with its line, and the walk goes on.
      {L"inflate.zip", badData, {L"one.txt,20bytes", L"two.txt,20004bytes", kDamaged, L"three.txt,5bytes"},
       std::string::npos},
      // The second central-directory entry cannot be read: the archive is damaged there, and the
      // line says so on its own, not under one.txt, which is whole.
      {L"entry.zip", badEntry, {L"one.txt,20bytes", kArchiveDamaged}, std::string::npos},
  };
  for (const Case& c : cases) {
    TempFolder out;
    ASSERT_TRUE(WriteBytes(temp / c.name, c.bytes));
    const Extraction run = ExtractInto(out.path(), temp / c.name);
    EXPECT_EQ(Ended(c.lines), run.lines) << Utf8(c.name);
    if (c.twoBytes != std::string::npos) {
      EXPECT_EQ(c.twoBytes, ReadBytes(out / L"out\\two.txt").size()) << Utf8(c.name);
    }
  }
}

// Sets the method of the member `name` in its local and central headers.
std::string WithMethod(std::string bytes, const std::string& name, char method) {
  for (size_t at = bytes.find(name); at != std::string::npos; at = bytes.find(name, at + 1)) {
    if (bytes.compare(at - 30, 4, "PK\x03\x04") == 0) bytes[at - 30 + 8] = method;
    if (bytes.compare(at - 46, 4, "PK\x01\x02") == 0) bytes[at - 46 + 10] = method;
  }
  return bytes;
}

TEST(ExtractZip, AnUnsupportedMethodFailsAloneWithItsName) {
  TempFolder temp;
  ASSERT_TRUE(MakeZip(temp / L"m.zip", {{"first.txt", "1"}, {"bz.txt", "BZh9 not really", 0}, {"after.txt", "2"}}));
  const struct {
    char method;
    const wchar_t* line;
  } cases[] = {{14, L"bz.txt (method 14: LZMA)"}, {93, L"bz.txt (method 93: Zstandard)"}, {77, L"bz.txt (method 77)"}};
  for (const auto& c : cases) {
    ASSERT_TRUE(WriteBytes(temp / L"m.zip", WithMethod(ReadBytes(temp / L"m.zip"), "bz.txt", c.method)));
    TempFolder out;
    const Recorded run = ExtractAlone(ExtractZip, out.path(), temp / L"m.zip");
    EXPECT_EQ(Done({L"first.txt 1", L"CannotOpen " + std::wstring(c.line), L"after.txt 1"}), run.lines)
        << int(c.method);
  }
}

// The last write time of the file at `path`, in FILETIME ticks; 0 when it cannot be read.
uint64_t ModifiedTicks(const std::wstring& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return 0;
  return (uint64_t(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
}

std::string Little(uint64_t value, int bytes) {
  std::string text;
  for (int i = 0; i < bytes; ++i) text += char(value >> (8 * i));
  return text;
}

// An NTFS extra field with the three times, and an extended timestamp with the modification time.
std::string NtfsField(uint64_t modified) {
  return Little(0x000A, 2) + Little(32, 2) + Little(0, 4) + Little(1, 2) + Little(24, 2) + Little(modified, 8) +
         Little(modified + 1, 8) + Little(modified + 2, 8);
}
std::string TimestampField(int32_t seconds) { return Little(0x5455, 2) + Little(5, 2) + "\x01" + Little(uint32_t(seconds), 4); }

TEST(ExtractZip, FilesKeepTheirMembersTimes) {
  constexpr uint64_t kUnixEpoch = 116444736000000000ULL;
  constexpr uint64_t kSecond = 10000000;
  // 2019-06-15 13:45:30 as a DOS date and time; the writer's local time.
  constexpr unsigned long kDos = ((2019 - 1980) << 25) | (6 << 21) | (15 << 16) | (13 << 11) | (45 << 5) | 15;
  FILETIME dosLocal;
  FILETIME dosUtc;
  ASSERT_TRUE(DosDateTimeToFileTime(WORD(kDos >> 16), WORD(kDos), &dosLocal));
  ASSERT_TRUE(LocalFileTimeToFileTime(&dosLocal, &dosUtc));
  const uint64_t dos = (uint64_t(dosUtc.dwHighDateTime) << 32) | dosUtc.dwLowDateTime;
  const uint64_t ntfs = 132000000000000000ULL + 1234567;
  const int32_t unix = 1700000000;
  struct Case {
    const char* name;
    std::string extra;
    uint64_t expected;
  } cases[] = {
      {"dos.txt", "", dos},
      {"unix.txt", TimestampField(unix), kUnixEpoch + uint64_t(unix) * kSecond},
      {"ntfs.txt", NtfsField(ntfs), ntfs},
      // NTFS times are exact; they win over the extended timestamp, in either order.
      {"both.txt", TimestampField(unix) + NtfsField(ntfs), ntfs},
      {"other.txt", Little(0x7075, 2) + Little(3, 2) + "abc" + TimestampField(unix), kUnixEpoch + uint64_t(unix) * kSecond},
      // A field cut short is passed over for the DOS time.
      {"cut.txt", Little(0x000A, 2) + Little(40, 2) + Little(0, 4), dos},
  };
  std::vector<ZipEntry> entries;
  for (const Case& c : cases) {
    ZipEntry entry{c.name, std::string(5000, 'd')};
    entry.dosDate = kDos;
    entry.extra = c.extra;
    entries.push_back(entry);
  }
  TempFolder temp;
  ASSERT_TRUE(MakeZip(temp / L"t.zip", entries));
  const Recorded run = ExtractAlone(ExtractZip, temp.path(), temp / L"t.zip");
  ASSERT_EQ(std::size(cases) + 1, run.lines.size());
  for (const Case& c : cases) {
    EXPECT_EQ(c.expected, ModifiedTicks(temp / (L"out\\" + Widen(c.name)))) << c.name;
  }
}

// Characters Windows allows in no name are written as '_', and the line shows the name as
// written; control characters are refused.
TEST(ExtractZip, NamesWindowsForbidsAreWrittenWithUnderscores) {
  TempFolder temp;
  std::vector<ZipEntry> entries;
  std::vector<std::wstring> expected;
  const struct {
    const char* stored;
    const wchar_t* written;
  } written[] = {{"a<b.txt", L"a_b.txt"},      {"c>d.txt", L"c_d.txt"}, {"e\"f.txt", L"e_f.txt"},
                 {"g|h.txt", L"g_h.txt"},      {"bad?name.txt", L"bad_name.txt"}, {"i*j.txt", L"i_j.txt"},
                 {"dir|x/in.txt", L"dir_x/in.txt"}};
  for (const auto& c : written) {
    entries.push_back({c.stored, "x"});
    expected.push_back(c.written + std::wstring(L" 1"));
  }
  for (const char* name : {"tab\tname.txt", "bell\x01.txt", "unit\x1f.txt"}) {
    entries.push_back({name, "x"});
    expected.push_back(L"CannotOpen " + Widen(name));
  }
  entries.push_back({"after.txt", "2"});
  expected.push_back(L"after.txt 1");
  ASSERT_TRUE(MakeZip(temp / L"c.zip", entries));
  const Recorded run = ExtractAlone(ExtractZip, temp.path(), temp / L"c.zip");
  EXPECT_EQ(Done(expected), run.lines);
  EXPECT_EQ((std::vector<std::wstring>{L"a_b.txt", L"after.txt", L"bad_name.txt", L"c_d.txt", L"dir_x\\",
                                       L"dir_x\\in.txt", L"e_f.txt", L"g_h.txt", L"i_j.txt"}),
            run.tree);
}

TEST(ExtractZip, AFileThatCannotBeCreatedFailsAloneAndTheWalkGoesOn) {
  TempFolder temp;
  // The second member's folder goes beside the first member, a file, as "taken (2)"; a file
  // that was there before the run is in its way.
  ASSERT_TRUE(MakeZip(temp / L"c.zip", {{"taken", "1"}, {"taken/inside.txt", "2"}, {"after.txt", "3"}}));
  ASSERT_TRUE(CreateDirectoryW((temp / L"out").c_str(), nullptr));
  ASSERT_TRUE(WriteBytes(temp / L"out\\taken (2)", "before"));
  const Recorded run = ExtractAlone(ExtractZip, temp.path(), temp / L"c.zip");
  EXPECT_EQ(Done({L"taken 1", L"CannotOpen " + temp.path() + L"\\out\\taken (2)/inside.txt", L"after.txt 1"}),
            run.lines);
  EXPECT_EQ((std::vector<std::wstring>{L"after.txt", L"taken", L"taken (2)"}), run.tree);
}

// A file held open by another program without sharing cannot be replaced: that member gets its
// line, and the members after it are still written.
TEST(ExtractZip, ALockedFileFailsAloneAndTheWalkGoesOn) {
  TempFolder temp;
  ASSERT_TRUE(MakeZip(temp / L"l.zip", {{"locked.txt", "new"}, {"after.txt", "3"}}));
  ASSERT_TRUE(CreateDirectoryW((temp / L"out").c_str(), nullptr));
  ASSERT_TRUE(WriteBytes(temp / L"out\\locked.txt", "old"));
  HANDLE held = CreateFileW((temp / L"out\\locked.txt").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, held);
  const Recorded run = ExtractAlone(ExtractZip, temp.path(), temp / L"l.zip");
  CloseHandle(held);
  EXPECT_EQ(Done({L"CannotOpen " + temp.path() + L"\\out\\locked.txt", L"after.txt 1"}), run.lines);
  EXPECT_EQ("old", ReadBytes(temp / L"out\\locked.txt"));
  EXPECT_EQ("3", ReadBytes(temp / L"out\\after.txt"));
}

// Many small members, written by the pool's threads: the lines come in archive order, each
// once its file is written, and a member that cannot be created gets its line where it stands.
TEST(ExtractZip, ABurstOfSmallFilesIsLoggedInOrderWithAFailureInItsPlace) {
  TempFolder temp;
  std::vector<ZipEntry> entries;
  std::vector<std::wstring> lines;
  for (int i = 0; i < 300; ++i) {
    const std::string name = "many/" + std::to_string(i) + ".txt";
    entries.push_back({name, std::string(size_t(100 + i), char('a' + i % 26))});
    lines.push_back(Widen(name) + L" " + std::to_wstring(100 + i));
  }
  ASSERT_TRUE(CreateDirectoryW((temp / L"out").c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryW((temp / L"out\\many").c_str(), nullptr));
  ASSERT_TRUE(WriteBytes(temp / L"out\\many\\150.txt", "old"));
  HANDLE held = CreateFileW((temp / L"out\\many\\150.txt").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, held);
  lines[150] = L"CannotOpen " + temp.path() + L"\\out\\many/150.txt";
  ASSERT_TRUE(MakeZip(temp / L"many.zip", entries));
  const Recorded run = ExtractAlone(ExtractZip, temp.path(), temp / L"many.zip");
  CloseHandle(held);
  EXPECT_EQ(Done(lines), run.lines);
  EXPECT_EQ(301u, run.tree.size());
  EXPECT_EQ(std::string(399, char('a' + 299 % 26)), ReadBytes(temp / L"out\\many\\299.txt"));
}

// Stop in the middle of a burst: every member logged is on disk whole, nothing else is, and the
// stop comes last.
TEST(ExtractZip, StopDuringABurstLeavesOnlyWhatIsLogged) {
  TempFolder temp;
  std::vector<ZipEntry> entries;
  for (int i = 0; i < 400; ++i) entries.push_back({std::to_string(i) + ".txt", std::string(2000, 'x')});
  ASSERT_TRUE(MakeZip(temp / L"burst.zip", entries));
  ExpectStopsLeaveOnlyWhatIsLogged(ExtractZip, temp / L"burst.zip", 2000, {1, 37, 200});
}

TEST(ExtractZip, AShortWriteIsReportedAndTheWalkGoesOn) {
  // Under Wine, Z:\dev\full is Linux's /dev/full, which refuses every write as a full disk
  // does; it is a device, which is never deleted, and so is /dev/null.
  TempFolder temp;
  ASSERT_TRUE(MakeZip(temp / L"w.zip", {{"full", std::string(100000, 'w')}, {"null", "2"}}));
  EXPECT_EQ(Done({L"full 100000", L"  CannotWrite", L"null 1", L"  CannotWrite"}),
            RecordedLines(ExtractZip, temp / L"w.zip", L"Z:\\dev"));
}

TEST(ExtractZip, StopDuringALargeMemberLeavesNoCutFile) {
  TempFolder temp;
  const unsigned long long size = 64ull << 20;
  ASSERT_TRUE(MakeZipOfZeros(temp / L"big.zip", "big.bin", size, {{"after.txt", "later"}}));
  DialogHost host;
  host.ExtractAndStopAtFirstLine(temp / L"big.zip", temp / L"out");
  EXPECT_EQ(Ended({L"big.bin,67108864bytes", kStopped}), host.Lines());
  EXPECT_FALSE(FileExists(temp / L"out\\big.bin"));
  EXPECT_FALSE(FileExists(temp / L"out\\after.txt"));
  EXPECT_TRUE(host.state().run.stopRequested);
  EXPECT_FALSE(host.IsEnabled(IDC_STOP));
  EXPECT_TRUE(host.IsEnabled(IDC_EXTRACT));
}

TEST(ExtractZip, SizesOver4GiBAreShownWhole) {
  TempFolder temp;
  const unsigned long long size = 5ull << 30;
  ASSERT_TRUE(MakeZipOfZeros(temp / L"huge.zip", "huge.bin", size));
  DialogHost host;
  host.ExtractAndStopAtFirstLine(temp / L"huge.zip", temp / L"out");
  EXPECT_EQ(Ended({L"huge.bin,5368709120bytes", kStopped}), host.Lines());
}

}  // namespace
