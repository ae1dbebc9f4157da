// The stored names of RAR archives, read for the code-page guess and the preview through the RAR
// library: RAR 4 names as their headers store them, with RAR's Unicode name beside them when
// they have one, over all volumes; none of RAR 5. The same on every system.

#include "guess/ArchiveNames.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "guess/CodePageGuess.h"
#include "tests/support/RarWriter.h"
#include "tests/support/TestSupport.h"

namespace {

// What archivers of each system store: the names of a small project in the system's page, and
// one with a character that the page lacks, stored with RAR's Unicode name too.
struct Page {
  unsigned codePage;
  std::vector<std::wstring> names;
  std::wstring unicode;
};

const Page kPages[] = {
    {932, {L"設計書\\仕様書_第二版.doc", L"設計書\\議事録（三月）.txt", L"画像\\表紙のデザイン.png"}, L"説明書 ภาษาไทย.txt"},
    {936, {L"项目资料\\会议记录.doc", L"项目资料\\设计说明书.txt", L"图片\\封面设计.png"}, L"说明 ภาษาไทย.txt"},
    {950, {L"專案資料\\會議記錄.doc", L"專案資料\\設計說明書.txt", L"圖片\\封面設計.png"}, L"說明 ภาษาไทย.txt"},
    {949, {L"프로젝트 자료\\회의록.doc", L"프로젝트 자료\\설계 설명서.txt", L"그림\\표지 디자인.png"}, L"설명서 ภาษาไทย.txt"},
    {CP_UTF8, {L"프로젝트 자료/회의록.doc", L"設計書/仕様書.txt"}, L""},
};

std::vector<RarMember> Members(const Page& page) {
  std::vector<RarMember> members;
  for (const std::wstring& name : page.names) {
    RarMember member{name, "x"};
    member.codePage = page.codePage;
    members.push_back(member);
  }
  if (!page.unicode.empty()) {
    RarMember member{page.unicode, "y"};
    member.codePage = page.codePage;
    member.unicodeName = true;
    members.push_back(member);
  }
  return members;
}

TEST(ReadArchiveNames, Rar4NamesAreTheStoredOnesAndPointToTheirPage) {
  for (const Page& page : kPages) {
    for (bool volumes : {false, true}) {
      SCOPED_TRACE(testing::Message() << page.codePage << (volumes ? " volumes" : ""));
      TempFolder temp;
      std::vector<RarMember> members = Members(page);
      // The set as WinRAR makes it, solid, each member after the first in a volume of its own.
      if (volumes) {
        for (size_t i = 0; i + 1 < members.size(); ++i) members[i].volumeBreak = RarMember::Break::After;
        members.front().volumeBreak = RarMember::Break::Inside;
      }
      const std::vector<std::string> parts = MakeRar4Volumes(members, volumes);
      for (size_t i = 0; i < parts.size(); ++i) {
        ASSERT_TRUE(WriteBytes(temp / (L"set.part" + std::to_wstring(i + 1) + L".rar"), parts[i]));
      }
      std::vector<StoredName> names = {{"left over", ""}};
      ASSERT_TRUE(ReadArchiveNames((temp / L"set.part1.rar").c_str(), names));
      ASSERT_EQ(members.size(), names.size());
      for (size_t i = 0; i < members.size(); ++i) {
        EXPECT_EQ(Encode(members[i].name, page.codePage), names[i].bytes) << i;
        EXPECT_EQ(members[i].unicodeName ? Utf8(members[i].name) : "", names[i].utf8) << i;
      }
      EXPECT_EQ(page.codePage, GuessCodePage(NamesToGuess(names)).codePage);
    }
  }
}

TEST(ReadArchiveNames, Rar5NamesNeedNoGuessing) {
  TempFolder temp;
  ASSERT_TRUE(WriteBytes(temp / L"rar5.rar", MakeRar5({{L"設計書\\仕様書.doc", "x"}, {L"회의록.txt", "y"}})));
  std::vector<StoredName> names = {{"left over", ""}};
  ASSERT_TRUE(ReadArchiveNames((temp / L"rar5.rar").c_str(), names));
  EXPECT_TRUE(names.empty());
  const CodePageGuess guess = GuessCodePage(NamesToGuess(names));
  EXPECT_EQ(0u, guess.codePage);
  EXPECT_TRUE(guess.sure);
}

TEST(ReadArchiveNames, RarArchivesFromOtherTools) {
  SKIP_WITHOUT_FIXTURES();
  // Five names with RAR's Unicode name, and one in UTF-8 from a Unix archiver without it.
  std::vector<StoredName> names;
  ASSERT_TRUE(ReadArchiveNames(Fixture(L"rar/test_read_format_rar_unicode.rar").c_str(), names));
  ASSERT_EQ(6u, names.size());
  EXPECT_EQ(Utf8(L"表だよ\\漢字長いファイル名long-filename-in-漢字.txt"), names[1].utf8);
  EXPECT_EQ(Encode(L"表だよ\\漢字長いファイル名long-filename-in-漢字.txt", 932), names[1].bytes);
  EXPECT_EQ((std::vector<std::string>{Utf8(L"abcdefghijklmnopqrsテスト.txt")}), NamesToGuess(names));
  EXPECT_EQ(unsigned(CP_UTF8), GuessCodePage(NamesToGuess(names)).codePage);
  // Encrypted headers give no names without the password, which is not asked for.
  EXPECT_FALSE(ReadArchiveNames(Fixture(L"rar/test_read_format_rar4_encrypted_filenames.rar").c_str(), names));
  EXPECT_TRUE(names.empty());
}

}  // namespace
