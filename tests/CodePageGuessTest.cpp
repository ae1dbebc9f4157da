#include "guess/CodePageGuess.h"

#include <windows.h>

#include <gtest/gtest.h>

#include "tests/support/TestSupport.h"
#include "tests/support/ZipMaker.h"

namespace {

// The text as the code page writes it; empty when the page lacks one of its characters.
std::string Encode(const std::wstring& text, unsigned codePage) {
  const DWORD flags = codePage == CP_UTF8 ? 0 : WC_NO_BEST_FIT_CHARS;
  BOOL lossy = FALSE;
  BOOL* lossyOut = codePage == CP_UTF8 ? nullptr : &lossy;
  const int length = WideCharToMultiByte(codePage, flags, text.data(), int(text.size()), nullptr, 0, nullptr, lossyOut);
  std::string bytes(size_t(length), '\0');
  WideCharToMultiByte(codePage, flags, text.data(), int(text.size()), &bytes[0], length, nullptr, lossyOut);
  return lossy || length == 0 ? std::string() : bytes;
}

std::vector<std::string> EncodeAll(const std::vector<std::wstring>& names, unsigned codePage) {
  std::vector<std::string> encoded;
  for (const std::wstring& name : names) encoded.push_back(Encode(name, codePage));
  return encoded;
}

// Names stored in a code page, which the guess must find.
struct GuessCase {
  std::vector<std::wstring> names;
  unsigned page;
};

const GuessCase kRealisticNames[] = {
    {{L"資料/報告書.txt"}, 932},
    {{L"新しいフォルダー/写真.jpg"}, 932},
    {{L"議事録_2019年度.docx"}, 932},
    {{L"ﾃﾞｰﾀ/ｻﾝﾌﾟﾙ.txt", L"ﾃﾞｰﾀ/ﾒﾓ.txt", L"ﾃﾞｰﾀ/ｹﾞｰﾑ.txt"}, 932},
    {{L"新建文件夹/说明.txt"}, 936},
    {{L"会议记录（第二次）.doc"}, 936},
    {{L"照片/北京旅游.jpg"}, 936},
    {{L"說明文件.doc"}, 950},
    {{L"資料夾/會議記錄.txt"}, 950},
    {{L"臺灣風景照片.jpg"}, 950},
    {{L"한글 문서.hwp"}, 949},
    {{L"새 폴더/사진.jpg"}, 949},
    {{L"2019년 사업계획서(최종).hwp"}, 949},
    // Names that also happen to be valid UTF-8 (as "ϵͳ", "Ŀ¼", "ȯȣ").
    {{L"系统.txt", L"目录/学习.doc"}, 936},
    {{L"환호.jpg", L"획책/침탈.hwp"}, 949},
    // Names written by systems that store UTF-8 without setting the flag; macOS decomposes Hangul.
    {{L"한글 문서.hwp"}, CP_UTF8},
    {{L"\u1112\u1161\u11AB\u1100\u1173\u11AF \u1106\u116E\u11AB\u1109\u1165.hwp"}, CP_UTF8},
    {{L"資料/報告書.txt"}, CP_UTF8},
    {{L"新建文件夹/说明.txt"}, CP_UTF8},
    {{L"Übersicht/Café Crème.txt"}, CP_UTF8},
    {{L"Документы/Привет.txt"}, CP_UTF8},
};

TEST(GuessCodePage, RealisticNamesFindTheirCodePage) {
  for (const GuessCase& c : kRealisticNames) {
    const std::vector<std::string> names = EncodeAll(c.names, c.page);
    for (const std::string& name : names) ASSERT_FALSE(name.empty()) << Utf8(c.names[0]);
    EXPECT_EQ(c.page, GuessCodePage(names)) << Utf8(c.names[0]) << " in " << c.page;
  }
}

TEST(GuessCodePage, AsciiNamesAreIgnoredBesideOthers) {
  std::vector<std::string> names = {"readme.txt", "src/main.c", "Makefile"};
  names.push_back(Encode(L"한글 문서.hwp", 949));
  EXPECT_EQ(949u, GuessCodePage(names));
}

TEST(GuessCodePage, NoClearAnswerIsZero) {
  const std::vector<std::string> cases[] = {
      {},
      {"readme.txt", "src/main.c", "docs/"},
      // One two-byte character: 啊, 가, ｰｱ and 陛 alike.
      {"\xb0\xa1.txt"},
      // Bytes that no page reads as text.
      {"\xff\xfe\xfd\xfc"},
      {"\x80\x80\x80\x80.bin"},
      {"\xa0\xa0\xa0"},
      // Private-use and user-defined areas.
      {"\xf0\x40\xf0\x41\xf0\x42"},
      {"\xfe\xa1\xfe\xa2\xfe\xa3"},
      // Names of two code pages in one archive.
      {Encode(L"日本語の資料.txt", 932), Encode(L"中文资料说明.txt", 936)},
  };
  for (const std::vector<std::string>& names : cases) {
    EXPECT_EQ(0u, GuessCodePage(names)) << (names.empty() ? std::string("(no names)") : names[0]);
  }
}

TEST(ReadZipNames, TakesTheStoredNamesWithoutTheUtf8Flag) {
  TempFolder temp;
  const std::string japanese = Encode(L"資料/報告書.txt", 932);
  const std::string flagged = Encode(L"한글 문서.hwp", CP_UTF8);
  ASSERT_TRUE(MakeZip(temp / L"names.zip", {{"readme.txt", "a"},
                                            {flagged, "b", 8, true},
                                            {Encode(L"資料/", 932), ""},
                                            {japanese, "c", 0},
                                            {"last.txt", "d", 8, true}}));
  std::vector<std::string> names = {"left over"};
  ASSERT_TRUE(ReadZipNames((temp / L"names.zip").c_str(), names));
  EXPECT_EQ((std::vector<std::string>{"readme.txt", Encode(L"資料/", 932), japanese}), names);
  EXPECT_EQ(932u, GuessCodePage(names));
}

TEST(ReadZipNames, StopsAtAThousandNamesOr256KiB) {
  struct Case {
    size_t members;
    size_t nameBytes;
    size_t expected;
  } cases[] = {{1100, 8, 1000}, {1000, 300, 262144 / 300}};
  for (const Case& c : cases) {
    TempFolder temp;
    std::vector<ZipEntry> entries;
    for (size_t i = 0; i < c.members; ++i) {
      std::string name = std::to_string(i) + "-";
      name.resize(c.nameBytes, 'n');
      entries.push_back({name, "", 0});
    }
    ASSERT_TRUE(MakeZip(temp / L"many.zip", entries));
    std::vector<std::string> names;
    ASSERT_TRUE(ReadZipNames((temp / L"many.zip").c_str(), names));
    ASSERT_EQ(c.expected, names.size()) << c.nameBytes;
    EXPECT_EQ(entries[c.expected - 1].name, names.back());
  }
}

TEST(ReadZipNames, AFileThatIsNoZipIsFalse) {
  TempFolder temp;
  ASSERT_TRUE(WriteBytes(temp / L"text.zip", "hello, this is not an archive"));
  std::vector<std::string> names = {"left over"};
  EXPECT_FALSE(ReadZipNames((temp / L"text.zip").c_str(), names));
  EXPECT_TRUE(names.empty());
  EXPECT_FALSE(ReadZipNames((temp / L"missing.zip").c_str(), names));
}

TEST(ReadZipNames, ArchivesFromOtherTools) {
  SKIP_WITHOUT_FIXTURES();
  const struct {
    const wchar_t* archive;
    unsigned expected;
  } cases[] = {
      {L"zip/libarchive/test_read_format_zip_filename_cp932.zip", 932},
      {L"zip/zip2/tests/data/chinese.zip", 936},
      // Russian names in CP866, which none of the pages reads as text.
      {L"zip/libarchive/test_read_format_zip_filename_cp866.zip", 0},
      // Every name carries the UTF-8 flag.
      {L"zip/libarchive/test_read_format_zip_filename_utf8_jp.zip", 0},
  };
  for (const auto& c : cases) {
    std::vector<std::string> names;
    ASSERT_TRUE(ReadZipNames(Fixture(c.archive).c_str(), names)) << Utf8(c.archive);
    EXPECT_EQ(c.expected, GuessCodePage(names)) << Utf8(c.archive);
  }
}

}  // namespace
