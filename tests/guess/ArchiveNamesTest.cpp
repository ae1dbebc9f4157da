/*
 * Checks what ReadArchiveNames hands to the code-page guess for ZIP, LZH and ALZ archives. A test
 * builds an archive in a temporary folder or takes a stored one, reads its names, and compares the
 * stored bytes, and the Unicode name beside them where there is one, with what went in. Several
 * tests then pass the result through NamesToGuess to GuessCodePage, so that reading, filtering and
 * guessing are checked as one chain. Tests that need archives of other tools are skipped when the
 * fixtures are absent.
 */
#include "guess/ArchiveNames.h"

#include <windows.h>
#include <zlib.h>

#include <gtest/gtest.h>

#include "guess/CodePageGuess.h"
#include "tests/support/AlzMaker.h"
#include "tests/support/LzhMaker.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ZipMaker.h"

namespace {

// Drops the utf8 half and keeps the order, so that a whole archive can be compared with one list
// of expected bytes.
std::vector<std::string> Bytes(const std::vector<StoredName>& names) {
  std::vector<std::string> bytes;
  for (const StoredName& name : names) bytes.push_back(name.bytes);
  return bytes;
}

// Of the five members, the two with the flag must be missing from the result, even last.txt, whose
// plain ASCII name would read the same in any page. The folder entry stays, since its name is
// evidence for the guess too.
TEST(ReadArchiveNames, ZipNamesAreTheStoredOnesWithoutTheUtf8Flag) {
  TempFolder temp;
  const std::string japanese = Encode(L"資料/報告書.txt", 932);
  const std::string flagged = Encode(L"한글 문서.hwp", CP_UTF8);
  ASSERT_TRUE(MakeZip(temp / L"names.zip", {{"readme.txt", "a"},
                                            {flagged, "b", 8, true},
                                            {Encode(L"資料/", 932), ""},
                                            {japanese, "c", 0},
                                            {"last.txt", "d", 8, true}}));
  // The entry already in the list must be gone afterwards: a call that appended would fail the
  // comparison below.
  std::vector<StoredName> names = {{"left over", ""}};
  ASSERT_TRUE(ReadArchiveNames((temp / L"names.zip").c_str(), names));
  EXPECT_EQ((std::vector<std::string>{"readme.txt", Encode(L"資料/", 932), japanese}), Bytes(names));
  for (const StoredName& name : names) EXPECT_EQ("", name.utf8) << name.bytes;
  EXPECT_EQ(932u, GuessCodePage(NamesToGuess(names)).codePage);
}

// The field counts only when it belongs to the name it is stored with. The first member gets its
// utf8 from it, the second keeps utf8 empty, and both keep their stored bytes. NamesToGuess then
// passes on only the name without utf8.
TEST(ReadArchiveNames, ANameWithItsUnicodePathNeedsNoGuessing) {
  TempFolder temp;
  const std::string korean = Encode(L"사진.jpg", 949);
  const std::string chinese = Encode(L"说明.txt", 936);
  const std::string utf8 = Encode(L"사진.jpg", CP_UTF8);
  // The second field is stale: written for another stored name.
  ASSERT_TRUE(MakeZip(temp / L"unicode.zip", {{korean, "a", 8, false, nullptr, 0, UnicodePathField(korean, utf8)},
                                              {chinese, "b", 8, false, nullptr, 0, UnicodePathField(korean, utf8)}}));
  std::vector<StoredName> names;
  ASSERT_TRUE(ReadArchiveNames((temp / L"unicode.zip").c_str(), names));
  ASSERT_EQ(2u, names.size());
  EXPECT_EQ(korean, names[0].bytes);
  EXPECT_EQ(utf8, names[0].utf8);
  EXPECT_EQ(chinese, names[1].bytes);
  EXPECT_EQ("", names[1].utf8);
  EXPECT_EQ((std::vector<std::string>{chinese}), NamesToGuess(names));
}

// Each case reaches one limit alone. 1100 names of 8 bytes are only 8800 bytes, so the count stops
// them at 1000. 1000 names of 300 bytes stop at 873, which make 261900 bytes; one more would make
// 262200, over 262144, and is left out whole.
TEST(ReadArchiveNames, StopsAtAThousandNamesOr256KiB) {
  struct Case {
    size_t members;
    size_t nameBytes;
    size_t expected;
  } cases[] = {{1100, 8, 1000}, {1000, 300, 262144 / 300}};
  for (const Case& c : cases) {
    TempFolder temp;
    std::vector<ZipEntry> entries;
    for (size_t i = 0; i < c.members; ++i) {
      // The number in front makes each name unique, so the last name read shows exactly where
      // reading stopped. Even "1099-" fits in 8 bytes, so resize pads and never cuts the number.
      std::string name = std::to_string(i) + "-";
      name.resize(c.nameBytes, 'n');
      entries.push_back({name, "", 0});
    }
    ASSERT_TRUE(MakeZip(temp / L"many.zip", entries));
    std::vector<StoredName> names;
    ASSERT_TRUE(ReadArchiveNames((temp / L"many.zip").c_str(), names));
    // Must end the test on a mismatch, because back() on an empty list is undefined.
    ASSERT_EQ(c.expected, names.size()) << c.nameBytes;
    EXPECT_EQ(entries[c.expected - 1].name, names.back().bytes);
  }
}

TEST(ReadArchiveNames, LzhNamesAreTheStoredOnes) {
  std::vector<StoredName> names;
  ASSERT_TRUE(ReadArchiveNames(TestData(L"lzh/cp949.lzh").c_str(), names));
  // Without this, an empty result would pass the loop below unchecked.
  ASSERT_FALSE(names.empty());
  for (const StoredName& name : names) EXPECT_EQ("", name.utf8) << name.bytes;
  EXPECT_EQ(949u, GuessCodePage(NamesToGuess(names)).codePage);
}

// ALZ names as their headers store them, folders and encrypted members too, whatever the
// file is called; the parts of a split set after the first are not needed.
TEST(ReadArchiveNames, AlzNamesAreTheStoredOnes) {
  TempFolder temp;
  const std::vector<std::string> stored = {Encode(L"새 폴더\\", 949), Encode(L"새 폴더\\사진.jpg", 949),
                                           Encode(L"한글 문서.hwp", 949), "readme.txt"};
  // The third member has a password, yet its name is expected like the others: ReadArchiveNames is
  // given no password.
  const std::string archive = MakeAlz({{stored[0], "", kAlzStored, true},
                                       {stored[1], std::string(200000, 'p'), kAlzStored},
                                       {stored[2], "h", kAlzDeflate, false, 0x20, 0, "secret"},
                                       {stored[3], "r"}});
  ASSERT_TRUE(WriteBytes(temp / L"korean.dat", archive));
  // The second member's 200000 stored bytes don't fit in a part of 150000, so the first part ends
  // inside its data and the headers of the last two members lie beyond it. Hence two names are
  // expected from set.alz and four from the whole archive.
  ASSERT_TRUE(WriteBytes(temp / L"set.alz", SplitAlz(archive, 150000)[0]));
  for (const wchar_t* file : {L"korean.dat", L"set.alz"}) {
    std::vector<StoredName> names;
    ASSERT_TRUE(ReadArchiveNames((temp / file).c_str(), names)) << Utf8(file);
    const size_t listed = std::wstring(file) == L"set.alz" ? 2 : 4;
    EXPECT_EQ(std::vector<std::string>(stored.begin(), stored.begin() + listed), Bytes(names)) << Utf8(file);
    EXPECT_EQ(949u, GuessCodePage(NamesToGuess(names)).codePage) << Utf8(file);
  }
}

// The archive is known by its first header: another name, or a self-extractor's program in
// front of it, reads the same names.
TEST(ReadArchiveNames, LzhNamesAreReadWhateverTheFileIsNamed) {
  const std::string archive = ReadBytes(TestData(L"lzh/cp949.lzh"));
  // The names read under the archive's own name are the reference for every row below.
  std::vector<StoredName> asItself;
  ASSERT_TRUE(ReadArchiveNames(TestData(L"lzh/cp949.lzh").c_str(), asItself));
  const struct {
    const wchar_t* name;
    std::string bytes;
  } rows[] = {{L"cp949.lha", archive},
              {L"cp949.dat", archive},
              {L"setup.exe", ProgramStub() + archive},
              {L"decoder.exe", SelfExtractorStub() + archive}};
  for (const auto& row : rows) {
    TempFolder temp;
    ASSERT_TRUE(WriteBytes(temp / row.name, row.bytes));
    std::vector<StoredName> names;
    ASSERT_TRUE(ReadArchiveNames((temp / row.name).c_str(), names)) << Utf8(row.name);
    EXPECT_EQ(Bytes(asItself), Bytes(names)) << Utf8(row.name);
  }
  // A program with no archive behind it must fail even when it is called .lzh, and the failure
  // must still empty the list.
  TempFolder temp;
  ASSERT_TRUE(WriteBytes(temp / L"stub.lzh", ProgramStub()));
  std::vector<StoredName> names = {{"left over", ""}};
  EXPECT_FALSE(ReadArchiveNames((temp / L"stub.lzh").c_str(), names));
  EXPECT_TRUE(names.empty());
}

TEST(ReadArchiveNames, AFileThatIsNoArchiveIsFalse) {
  TempFolder temp;
  ASSERT_TRUE(WriteBytes(temp / L"text.zip", "hello, this is not an archive"));
  std::vector<StoredName> names = {{"left over", ""}};
  EXPECT_FALSE(ReadArchiveNames((temp / L"text.zip").c_str(), names));
  EXPECT_TRUE(names.empty());
  // A file that can't be opened gives the same plain false as one with the wrong content.
  EXPECT_FALSE(ReadArchiveNames((temp / L"missing.zip").c_str(), names));
}

TEST(ReadArchiveNames, ArchivesFromOtherToolsPointToTheirPages) {
  SKIP_WITHOUT_FIXTURES();
  const struct {
    const wchar_t* archive;
    // Both fields matter: page 0 and sure means that there is nothing to guess, while a page that
    // is not sure is only the best of poor candidates.
    CodePageGuess expected;
  } cases[] = {
      {L"zip/libarchive/test_read_format_zip_filename_cp932.zip", {932, true}},
      // Its one name has its Unicode Path: nothing is left to guess from.
      {L"zip/zip2/tests/data/chinese.zip", {0, true}},
      // Russian names in CP866, which none of the pages reads as text.
      {L"zip/libarchive/test_read_format_zip_filename_cp866.zip", {936, false}},
      // Every name carries the UTF-8 flag.
      {L"zip/libarchive/test_read_format_zip_filename_utf8_jp.zip", {0, true}},
  };
  for (const auto& c : cases) {
    std::vector<StoredName> names;
    ASSERT_TRUE(ReadArchiveNames(Fixture(c.archive).c_str(), names)) << Utf8(c.archive);
    const CodePageGuess guess = GuessCodePage(NamesToGuess(names));
    EXPECT_EQ(c.expected.codePage, guess.codePage) << Utf8(c.archive);
    EXPECT_EQ(c.expected.sure, guess.sure) << Utf8(c.archive);
  }
}

TEST(ReadArchiveNames, UnicodePathsOfOtherToolsAreRead) {
  SKIP_WITHOUT_FIXTURES();
  std::vector<StoredName> names;
  ASSERT_TRUE(ReadArchiveNames(Fixture(L"zip/zip2/tests/data/chinese.zip").c_str(), names));
  ASSERT_EQ(1u, names.size());
  EXPECT_EQ(Encode(L"七个房间.txt", 936), names[0].bytes);
  EXPECT_EQ(Encode(L"七个房间.txt", CP_UTF8), names[0].utf8);
  // Two of its fields are stale.
  ASSERT_TRUE(ReadArchiveNames(Fixture(L"zip/libarchive/test_read_format_zip_7075_utf8_paths.zip").c_str(), names));
  // The list still held one name from the first archive, so four also shows that the second call
  // replaced it; appending would give five.
  ASSERT_EQ(4u, names.size());
  EXPECT_EQ((std::vector<std::string>{"", "", "", Encode(L"File 4 - å.txt", CP_UTF8)}),
            (std::vector<std::string>{names[0].utf8, names[1].utf8, names[2].utf8, names[3].utf8}));
}

}  // namespace
