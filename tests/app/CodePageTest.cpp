/*
 * Checks how the dialog picks a code page row for an archive's stored names and previews them in a
 * balloon. Each test builds or loads an archive whose names are in a known code page, hands it to
 * a hosted dialog by drop, typed path or command line, and reads back the selected row or the
 * balloon. A starting row is often set first, so that a guess can be told from a combo nobody
 * touched. The dialog remembers the current archive and the user's pick, so the order of drops and
 * picks within a test matters.
 */
#include "app/CodePage.h"

#include <windows.h>
#include <commctrl.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include "app/MainDialog.h"
#include "app/resource.h"
#include "tests/support/AlzMaker.h"
#include "tests/support/DialogHost.h"
#include "tests/support/LzhMaker.h"
#include "tests/support/TestSupport.h"
#include "tests/support/Texts.h"
#include "tests/support/ZipMaker.h"

namespace {

// The values are used as combo indexes, so their order must match the order of the combo's rows.
enum Row { k932, k936, k950, k949, kUtf8 };

// A ZIP archive of `names` stored in `codePage` (UTF-8 flag set when `flagged`).
std::wstring MakeNamedZip(const TempFolder& temp, const wchar_t* file, const std::vector<std::wstring>& names,
                          UINT codePage, bool flagged = false) {
  std::vector<ZipEntry> entries;
  for (const std::wstring& name : names) entries.push_back({Encode(name, codePage), "x", 8, flagged});
  const std::wstring path = temp / file;
  // ASSERT_TRUE returns without a value and so cannot stand in a function that returns the path; a
  // failure here is recorded and the test goes on.
  EXPECT_TRUE(MakeZip(path, entries));
  return path;
}

TEST(CodePageChoice, ADroppedArchiveSelectsTheRowItsNamesPointTo) {
  TempFolder temp;
  struct Case {
    const wchar_t* file;
    std::vector<std::wstring> names;
    UINT codePage;
    int row;  // expected; the combo starts at 950's row, which the guess leaves where it says nothing
  } cases[] = {
      {L"ja.zip", {L"資料/報告書.txt", L"資料/写真.jpg", L"議事録.docx"}, 932, k932},
      {L"zh.zip", {L"新建文件夹/说明.txt", L"照片/北京旅游.jpg", L"会议记录.doc"}, 936, k936},
      {L"ko.zip", {L"새 폴더/사진.jpg", L"한글 문서.hwp", L"사업계획서.hwp"}, 949, k949},
      {L"mac.zip", {L"\x1112\x1161\x11AB\x1100\x1173\x11AF.txt", L"\x1109\x1161\x110C\x1175\x11AB.jpg"}, CP_UTF8, kUtf8},
      // Names that say nothing: ASCII only, or flagged UTF-8 (which no row changes).
      {L"ascii.zip", {L"readme.txt", L"src/main.c"}, 932, k950},
      {L"flagged.zip", {L"資料/報告書.txt"}, CP_UTF8, k950},
  };
  for (const Case& c : cases) {
    // The flag hangs on the file's name: renaming the flagged.zip case would store its names
    // without it.
    const std::wstring path = MakeNamedZip(temp, c.file, c.names, c.codePage, std::wstring(c.file) == L"flagged.zip");
    DialogHost host;
    // CB_SETCURSEL sends the dialog no CBN_SELCHANGE, so this moves the row without counting as
    // the user's pick, unlike PickCodePage.
    SendMessageW(host.item(IDC_CODE_PAGE), CB_SETCURSEL, k950, 0);
    host.Drop({path});
    EXPECT_EQ(c.row, host.SelectedRow()) << Utf8(c.file);
  }
  // A file that is no archive leaves the combo alone and shows nothing.
  ASSERT_TRUE(WriteBytes(temp / L"notes.zip", "just text"));
  DialogHost host;
  SendMessageW(host.item(IDC_CODE_PAGE), CB_SETCURSEL, k949, 0);
  host.Drop({temp / L"notes.zip"});
  EXPECT_EQ(k949, host.SelectedRow());
  EXPECT_TRUE(host.TakeEvents().empty());
}

TEST(CodePageChoice, LzhNamesAreReadFromTheirHeaders) {
  const struct {
    const wchar_t* archive;
    int row;
  } cases[] = {{L"cp932.lzh", k932}, {L"cp936.lzh", k936}, {L"cp950.lzh", k950}, {L"cp949.lzh", k949},
               {L"cp950_level0_lh0.lzh", k950}};
  for (const auto& c : cases) {
    DialogHost host;
    // UTF-8 is no case's expected row, so a guess that did nothing would fail every case.
    SendMessageW(host.item(IDC_CODE_PAGE), CB_SETCURSEL, kUtf8, 0);
    host.Drop({TestData(std::wstring(L"lzh/") + c.archive)});
    EXPECT_EQ(c.row, host.SelectedRow()) << Utf8(c.archive);
  }
}

TEST(CodePageChoice, AlzNamesAreReadFromTheirHeaders) {
  const struct {
    const wchar_t* file;
    std::vector<std::wstring> names;
    UINT codePage;
    int row;
  } cases[] = {{L"ko.alz", {L"새 폴더\\사진.jpg", L"한글 문서.hwp", L"사업계획서.hwp"}, 949, k949},
               {L"ja.alz", {L"資料\\報告書.txt", L"資料\\写真.jpg", L"議事録.docx"}, 932, k932}};
  for (const auto& c : cases) {
    TempFolder temp;
    std::vector<AlzMember> members;
    for (const std::wstring& name : c.names) members.push_back({Encode(name, c.codePage), "x"});
    ASSERT_TRUE(WriteBytes(temp / c.file, MakeAlz(members)));
    DialogHost host;
    // Neither case expects 950, so the row has to move for the test to pass.
    SendMessageW(host.item(IDC_CODE_PAGE), CB_SETCURSEL, k950, 0);
    host.Drop({temp / c.file});
    EXPECT_EQ(c.row, host.SelectedRow()) << Utf8(c.file);
  }
}

// An LZH archive under another name, or behind a self-extractor's program, chooses its row too.
TEST(CodePageChoice, LzhNamesAreReadWhateverTheFileIsNamed) {
  const std::string archive = ReadBytes(TestData(L"lzh/cp936.lzh"));
  TempFolder temp;
  ASSERT_TRUE(WriteBytes(temp / L"cp936.lha", archive));
  // The archive's headers start only after the stub's bytes, so they have to be searched for
  // beyond the start of the file.
  ASSERT_TRUE(WriteBytes(temp / L"setup.exe", ProgramStub() + archive));
  for (const wchar_t* name : {L"cp936.lha", L"setup.exe"}) {
    DialogHost host;
    SendMessageW(host.item(IDC_CODE_PAGE), CB_SETCURSEL, kUtf8, 0);
    host.Drop({temp / name});
    EXPECT_EQ(k936, host.SelectedRow()) << Utf8(name);
  }
}

TEST(CodePageChoice, TheUsersPickStandsUntilAnotherArchiveIsSet) {
  TempFolder temp;
  const std::wstring zh = MakeNamedZip(temp, L"zh.zip", {L"新建文件夹/说明.txt", L"照片/北京旅游.jpg"}, 936);
  const std::wstring ko = MakeNamedZip(temp, L"ko.zip", {L"새 폴더/사진.jpg", L"한글 문서.hwp"}, 949);
  DialogHost host;
  host.Drop({zh});
  EXPECT_EQ(k936, host.SelectedRow());
  host.PickCodePage(k950);
  host.Drop({zh});
  // Dropping the same path again is no new archive, so the pick of 950 outlives a guess that gave
  // 936 before. The next drop has another path and is guessed afresh.
  EXPECT_EQ(k950, host.SelectedRow());
  host.Drop({ko});
  EXPECT_EQ(k949, host.SelectedRow());
}

TEST(CodePageChoice, ATypedPathIsGuessedWhenTheFieldLosesTheFocus) {
  TempFolder temp;
  const std::wstring ja = MakeNamedZip(temp, L"ja.zip", {L"資料/報告書.txt", L"資料/写真.jpg"}, 932);
  DialogHost host;
  SendMessageW(host.item(IDC_CODE_PAGE), CB_SETCURSEL, k949, 0);
  // The quotes are part of the typed text, as in a path pasted from elsewhere, and must come off
  // before the file can be opened. Setting the text alone guesses nothing yet.
  host.SetText(IDC_ARCHIVE_PATH, L"\"" + ja + L"\"");
  EXPECT_EQ(k949, host.SelectedRow());
  // Sends the notification the edit control would send on losing the focus. SendMessageW returns
  // after the dialog has handled it, so the row can be checked at once.
  SendMessageW(host.dialog(), WM_COMMAND, MAKEWPARAM(IDC_ARCHIVE_PATH, EN_KILLFOCUS),
               reinterpret_cast<LPARAM>(host.item(IDC_ARCHIVE_PATH)));
  EXPECT_EQ(k932, host.SelectedRow());
  // The same path again is no new archive: a row picked since stays.
  host.PickCodePage(k936);
  SendMessageW(host.dialog(), WM_COMMAND, MAKEWPARAM(IDC_ARCHIVE_PATH, EN_KILLFOCUS),
               reinterpret_cast<LPARAM>(host.item(IDC_ARCHIVE_PATH)));
  EXPECT_EQ(k936, host.SelectedRow());
}

TEST(CodePageChoice, TheCommandLinesArchiveIsGuessedBeforeTheFirstPaint) {
  TempFolder temp;
  const std::wstring ko = MakeNamedZip(temp, L"ko.zip", {L"새 폴더/사진.jpg", L"한글 문서.hwp"}, 949);
  DialogHost host(ko.c_str());
  // No message is sent in between: the row must be right as soon as the host is constructed.
  EXPECT_EQ(k949, host.SelectedRow());
}

TEST(CodePageChoice, ThePreviewShowsTheNamesUnderTheSelectedRow) {
  TempFolder temp;
  const std::wstring zh = MakeNamedZip(temp, L"zh.zip", {L"readme.txt", L"去年/旅游Ａ.jpg", L"照片/北京.jpg"}, 936);
  DialogHost host;
  host.Drop({zh});
  EXPECT_EQ(k936, host.SelectedRow());
  // readme.txt is left out, since an ASCII name reads the same under every row and would not help
  // the user choose. The others keep the archive's order.
  EXPECT_EQ(L"去年/旅游Ａ.jpg\r\n照片/北京.jpg", host.BalloonText());
  // Under 950 the same bytes read otherwise; Ａ (A3 C1) is no Big5 character at all.
  host.PickCodePage(k950);
  const std::wstring big5 = host.BalloonText();
  // U+FFFD marks bytes that 950 cannot decode, and the balloon adds a line of its own saying that
  // some are unreadable.
  EXPECT_NE(std::wstring::npos, big5.find(L'\xFFFD')) << Utf8(big5);
  EXPECT_NE(std::wstring::npos, big5.find(L"읽을 수 없는")) << Utf8(big5);
  EXPECT_EQ(std::wstring::npos, big5.find(L"北京")) << Utf8(big5);
  // Back under 936, the names read right again.
  host.PickCodePage(k936);
  EXPECT_EQ(L"去年/旅游Ａ.jpg\r\n照片/北京.jpg", host.BalloonText());
  // The preview never writes to the log.
  EXPECT_TRUE(host.Lines().empty());
}

TEST(CodePageChoice, AMacArchivePreselectsUtf8) {
  // 사진/résumé.pdf as macOS's archiver writes it: decomposed UTF-8 without the flag, with its
  // resource forks under __MACOSX/ and the folder's .DS_Store.
  const std::string photo = "\xe1\x84\x89\xe1\x85\xa1\xe1\x84\x8c\xe1\x85\xb5\xe1\x86\xab";
  const std::string resume = "re\xcc\x81sume\xcc\x81.pdf";
  TempFolder temp;
  // The entry named __MACOSX/ alone is pure ASCII, so six entries give five lines in the balloon.
  // The .DS_Store entry is shown because its folder's name is not ASCII.
  ASSERT_TRUE(MakeZip(temp / L"mac.zip", {{photo + "/", ""},
                                          {photo + "/" + resume, "pdf"},
                                          {photo + "/.DS_Store", "ds"},
                                          {"__MACOSX/", ""},
                                          {"__MACOSX/" + photo + "/", ""},
                                          {"__MACOSX/" + photo + "/._" + resume, "fork"}}));
  DialogHost host;
  host.Drop({temp / L"mac.zip"});
  EXPECT_EQ(kUtf8, host.SelectedRow());
  // Each row's item data holds its code page, so this ties the enum's last index to CP_UTF8.
  EXPECT_EQ(CP_UTF8, UINT(SendMessageW(host.item(IDC_CODE_PAGE), CB_GETITEMDATA, kUtf8, 0)));
  // The names show composed though they are stored decomposed: U+1109 U+1161 becomes 사, and e
  // followed by U+0301 becomes é.
  EXPECT_EQ(L"사진/\r\n사진/résumé.pdf\r\n사진/.DS_Store\r\n__MACOSX/사진/\r\n__MACOSX/사진/._résumé.pdf",
            host.BalloonText());
}

TEST(CodePageChoice, AnUnsureGuessSelectsTheBestRowAndSaysSo) {
  TempFolder temp;
  // One name of two syllables is too little evidence for a sure guess. The best row is selected
  // all the same, and the doubt goes on the balloon's last line.
  const std::wstring ko = MakeNamedZip(temp, L"ko.zip", {L"훈제.txt"}, 949);
  DialogHost host;
  // Starts away from 949, so the check below shows that even an unsure guess moves the row.
  SendMessageW(host.item(IDC_CODE_PAGE), CB_SETCURSEL, k932, 0);
  host.Drop({ko});
  EXPECT_EQ(k949, host.SelectedRow());
  EXPECT_EQ(std::wstring(L"훈제.txt\r\n") + kUnsureLine, host.BalloonText());
  // A row the user picked is no guess.
  host.PickCodePage(k936);
  // Same archive and same names, but the row is now the user's choice, so the note must go.
  EXPECT_EQ(std::wstring::npos, host.BalloonText().find(kUnsureLine));
  // A clear guess says nothing of the kind.
  const std::wstring ja = MakeNamedZip(temp, L"ja.zip", {L"資料/報告書.txt", L"資料/写真.jpg"}, 932);
  host.Drop({ja});
  EXPECT_EQ(L"資料/報告書.txt\r\n資料/写真.jpg", host.BalloonText());
}

TEST(CodePageChoice, ANameWithItsUnicodePathShowsItWhateverTheRow) {
  TempFolder temp;
  // These bytes are in 949 while the other names are in 936. Were they counted in the guess, they
  // would speak against the row expected below.
  const std::string korean = Encode(L"사진.jpg", 949);
  const std::string chinese = Encode(L"照片/北京.jpg", 936);
  // The decomposed form, as some writers give it, shows composed.
  const std::string decomposed = "\xe1\x84\x89\xe1\x85\xa1\xe1\x84\x8c\xe1\x85\xb5\xe1\x86\xab.jpg";
  ASSERT_TRUE(MakeZip(temp / L"unicode.zip", {{korean, "a", 8, false, nullptr, 0, UnicodePathField(korean, decomposed)},
                                              {chinese, "b"},
                                              {Encode(L"照片/长城.jpg", 936), "c"}}));
  DialogHost host;
  host.Drop({temp / L"unicode.zip"});
  // The row is guessed from the other names alone.
  EXPECT_EQ(k936, host.SelectedRow());
  EXPECT_EQ(L"사진.jpg\r\n照片/北京.jpg\r\n照片/长城.jpg", host.BalloonText());
  host.PickCodePage(k932);
  const std::wstring japanese = host.BalloonText();
  // Position 0 means the first line is still the Unicode path's name under 932, while the missing
  // 北京 shows that names without such a field are decoded anew with the row.
  EXPECT_EQ(0u, japanese.find(L"사진.jpg\r\n")) << Utf8(japanese);
  EXPECT_EQ(std::wstring::npos, japanese.find(L"北京")) << Utf8(japanese);
}

}  // namespace
