#include "guess/CodePageGuess.h"

#include <windows.h>

#include <gtest/gtest.h>

#include "tests/support/TestSupport.h"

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

}  // namespace
