#include "guess/CodePageGuess.h"

#include <windows.h>

#include <gtest/gtest.h>

#include "tests/support/TestSupport.h"

namespace {

// The text as the code page writes it; empty when the page lacks one of its characters.
std::string EncodeExactly(const std::wstring& text, unsigned codePage) {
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
  for (const std::wstring& name : names) encoded.push_back(EncodeExactly(name, codePage));
  return encoded;
}

std::string Shown(const std::vector<std::string>& names) { return names.empty() ? "(no names)" : names[0]; }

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

TEST(GuessCodePage, RealisticNamesFindTheirCodePageSurely) {
  for (const GuessCase& c : kRealisticNames) {
    const std::vector<std::string> names = EncodeAll(c.names, c.page);
    for (const std::string& name : names) ASSERT_FALSE(name.empty()) << Utf8(c.names[0]);
    const CodePageGuess guess = GuessCodePage(names);
    EXPECT_EQ(c.page, guess.codePage) << Utf8(c.names[0]) << " in " << c.page;
    EXPECT_TRUE(guess.sure) << Utf8(c.names[0]) << " in " << c.page;
  }
}

TEST(GuessCodePage, AsciiNamesAreIgnoredBesideOthers) {
  std::vector<std::string> names = {"readme.txt", "src/main.c", "Makefile"};
  names.push_back(EncodeExactly(L"한글 문서.hwp", 949));
  EXPECT_EQ(949u, GuessCodePage(names).codePage);
}

TEST(GuessCodePage, NamesThatEveryPageReadsAlikeNameNoPage) {
  const std::vector<std::string> cases[] = {{}, {"readme.txt", "src/main.c", "docs/"}};
  for (const std::vector<std::string>& names : cases) {
    const CodePageGuess guess = GuessCodePage(names);
    EXPECT_EQ(0u, guess.codePage) << Shown(names);
    EXPECT_TRUE(guess.sure) << Shown(names);
  }
}

TEST(GuessCodePage, NamesThatNoPageReadsNameNoPageAndAreNotSure) {
  const std::vector<std::string> cases[] = {
      {"\xff\xfe\xfd\xfc"},
      // The first reads in 932 alone, the second in every page but 932.
      {EncodeExactly(L"ｱｲｳ.txt", 932), "\x81\xfd.txt"},
  };
  for (const std::vector<std::string>& names : cases) {
    const CodePageGuess guess = GuessCodePage(names);
    EXPECT_EQ(0u, guess.codePage) << Shown(names);
    EXPECT_FALSE(guess.sure) << Shown(names);
  }
}

// However small the lead of the best page, it is the one taken; it is only not sure.
TEST(GuessCodePage, AnUnclearAnswerIsTheBestPageNotSure) {
  const struct {
    std::vector<std::string> names;
    unsigned page;
  } cases[] = {
      // One two-byte character: 가, 啊, ｰｱ and 陛 alike, 가 a little likelier.
      {{"\xb0\xa1.txt"}, 949},
      // A Korean word of two syllables that reads as two Chinese characters as well.
      {{EncodeExactly(L"훈제.txt", 949)}, 949},
      // Bytes that no text puts there, least unlikely as 936's euro signs.
      {{"\x80\x80\x80\x80.bin"}, 936},
      // Names of two code pages in one archive: the page that reads both best.
      {{EncodeExactly(L"日本語の資料.txt", 932), EncodeExactly(L"中文资料说明.txt", 936)}, 936},
      // Private-use and user-defined areas in most pages, rare characters in Big5.
      {{"\xf0\x40\xf0\x41\xf0\x42"}, 950},
  };
  for (const auto& c : cases) {
    const CodePageGuess guess = GuessCodePage(c.names);
    EXPECT_EQ(c.page, guess.codePage) << Shown(c.names);
    EXPECT_FALSE(guess.sure) << Shown(c.names);
  }
}

// What macOS's archiver writes: UTF-8 in normalisation form D, without the UTF-8 flag, with
// "__MACOSX/" entries, "._" names and ".DS_Store".
TEST(GuessCodePage, MacArchivesAreUtf8) {
  // 사진 (photo) and résumé.pdf, decomposed.
  const std::string photo = "\xe1\x84\x89\xe1\x85\xa1\xe1\x84\x8c\xe1\x85\xb5\xe1\x86\xab";
  const std::string resume = "re\xcc\x81sume\xcc\x81.pdf";
  // データ/パレット.key: voiced kana as kana and mark.
  const std::string data = "\xe3\x83\x86\xe3\x82\x99\xe3\x83\xbc\xe3\x82\xbf";
  const std::string palette = "\xe3\x83\x8f\xe3\x82\x9a\xe3\x83\xac\xe3\x83\x83\xe3\x83\x88.key";
  const std::vector<std::string> cases[] = {
      {photo + "/", photo + "/" + resume, photo + "/.DS_Store", "__MACOSX/", "__MACOSX/" + photo + "/",
       "__MACOSX/" + photo + "/._" + resume},
      {resume},
      {resume, "__MACOSX/", "__MACOSX/._" + resume},
      {"Cafe\xcc\x81 Cre\xcc\x80me/menu.pdf", "__MACOSX/Cafe\xcc\x81 Cre\xcc\x80me/._menu.pdf"},
      {data + "/" + palette, "__MACOSX/" + data + "/._" + palette},
      // Names that the Chinese pages read as well, told apart by what macOS added.
      {EncodeExactly(L"系统.txt", CP_UTF8), "__MACOSX/", "__MACOSX/._" + EncodeExactly(L"系统.txt", CP_UTF8)},
  };
  for (const std::vector<std::string>& names : cases) {
    const CodePageGuess guess = GuessCodePage(names);
    EXPECT_EQ(unsigned(CP_UTF8), guess.codePage) << names[0];
    EXPECT_TRUE(guess.sure) << names[0];
  }
  // "._" names from another system keep their page.
  const std::string japanese = EncodeExactly(L"写真/旅行.jpg", 932);
  EXPECT_EQ(932u, GuessCodePage({japanese, "._" + japanese}).codePage);
}

// Old Japanese systems wrote katakana in half-width forms, whose bytes the other pages read as
// pairs.
TEST(GuessCodePage, HalfWidthKatakanaIsJapanese) {
  const wchar_t* names[] = {
      L"ﾃﾞｰﾀ.txt",     L"ﾃﾞｰﾀA.txt",       L"ﾃﾞｰﾀ_2019.xls",   L"DATA_ﾃﾞｰﾀ.csv", L"ｱﾙﾊﾞﾑ01.jpg",
      L"ﾌｧｲﾙ.txt",     L"ｼｽﾃﾑ.doc",        L"ﾃｽﾄA.txt",        L"Aﾃｽﾄ.txt",      L"ｶﾀｶﾅ.txt",
      L"ｴｸｾﾙ.xls",     L"ﾊﾞｯｸｱｯﾌﾟ.zip",    L"ﾌｫﾙﾀﾞ/ﾌｧｲﾙ.txt",  L"ﾄﾞｷｭﾒﾝﾄ.doc",   L"ｺﾋﾟｰ.txt",
      L"ﾏﾆｭｱﾙ_v2.pdf", L"ｹﾞｰﾑ_save.dat",   L"ｻﾝﾌﾟﾙ ﾃﾞｰﾀ.csv",  L"ﾒｰﾙ.eml",       L"ﾈｯﾄﾜｰｸ設定.txt",
  };
  for (const wchar_t* name : names) {
    const std::string bytes = EncodeExactly(name, 932);
    ASSERT_FALSE(bytes.empty()) << Utf8(name);
    EXPECT_EQ(932u, GuessCodePage({bytes}).codePage) << Utf8(name);
  }
}

}  // namespace
