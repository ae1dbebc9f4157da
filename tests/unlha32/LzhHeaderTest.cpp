// The LZH header reader on its own: each member's name as stored, beside the name as decoded.

#include "unlha32/LzhHeader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/LzhMaker.h"
#include "tests/support/TestSupport.h"

namespace {

using unlha32::Member;

// Every member that the reader finds, in order.
std::vector<Member> ReadAll(const std::wstring& path, UINT codePage) {
  std::vector<Member> members;
  unlha32::ArchiveFile file;
  unlha32::FirstMember first;
  if (!file.Open(path) || !unlha32::FindFirstMember(file, codePage, first)) return members;
  uint64_t offset = first.offset;
  Member member;
  while (unlha32::ReadMember(file, offset, codePage, member) == unlha32::HeaderStatus::kMember) {
    members.push_back(member);
    offset = member.nextHeader();
  }
  return members;
}

std::string Utf16Bytes(const std::wstring& text) {
  std::string bytes;
  for (wchar_t unit : text) bytes += {char(unit & 0xFF), char(unit >> 8)};
  return bytes;
}

std::string Little32(uint32_t value) {
  return {char(value), char(value >> 8), char(value >> 16), char(value >> 24)};
}

// 予定表\表示.txt in code page 932, where 予, 表 and 表 end in the byte of '\'.
const char kTrailBytes[] = "\x97\x5c\x92\xe8\x95\x5c\\\x95\x5c\x8e\xa6.txt";

struct StoredCase {
  const char* what;
  LzhMember member;
  std::string stored;
  std::wstring name;  // decoded with code page 932
  bool encodingKnown;
  UINT statedCodePage;
};

const StoredCase kStored[] = {
    {"a level 0 name keeps its bytes and its separator", {kTrailBytes, "x"}, kTrailBytes, L"予定表\\表示.txt", false, 0},
    {"a folder's 0xFF separators become '/' and one joins the file",
     {"\x94\x5c\x97\xcd.txt", "x", {std::string("\x02") + "\x83\x5c\x83\x74\x83\x67\xff" + "a\xff"}},
     "\x83\x5c\x83\x74\x83\x67/a/\x94\x5c\x97\xcd.txt", L"ソフト/a/能力.txt", false, 0},
    {"a folder without a final separator still gets one",
     {"b.txt", "x", {std::string("\x02") + "a\xff" "dir"}}, "a/dir/b.txt", L"a/dir/b.txt", false, 0},
    {"nothing after a zero byte", {std::string("c.txt\0comment", 13), "x"}, "c.txt", L"c.txt", false, 0},
    {"a UTF-16 name replaces the stored one and says nothing of the code page",
     {"\x95\x5c.txt", "x", {"\x44" + Utf16Bytes(L"ÜÖ.txt")}}, "", L"ÜÖ.txt", true, 0},
    {"a UTF-16 folder with a file name in the code page",
     {"\x95\x5c.txt", "x", {std::string("\x02") + "dir\xff", "\x45" + Utf16Bytes(L"Ä\xFFFF")}}, "\x95\x5c.txt",
     L"Ä/表.txt", false, 0},
    {"UTF-16 for both", {"f", "x", {"\x44" + Utf16Bytes(L"ö"), "\x45" + Utf16Bytes(L"Ä")}}, "", L"Ä/ö", true, 0},
    {"a code page named by the header", {"\x95\x5c.txt", "x", {"\x46" + Little32(949)}}, "\x95\x5c.txt", L"表.txt", true, 949},
};

TEST(LzhReader, StoredNamesBesideDecodedOnes) {
  for (const StoredCase& row : kStored) {
    TempFolder folder;
    ASSERT_TRUE(WriteBytes(folder / L"made.lzh", MakeLzh({row.member})));
    const std::vector<Member> members = ReadAll(folder / L"made.lzh", 932);
    ASSERT_EQ(members.size(), 1u) << row.what;
    EXPECT_EQ(members[0].storedName, row.stored) << row.what;
    EXPECT_EQ(members[0].name, row.name) << row.what;
    EXPECT_EQ(members[0].nameEncodingKnown, row.encodingKnown) << row.what;
    EXPECT_EQ(members[0].statedCodePage, row.statedCodePage) << row.what;
  }
}

// jlha's archives (tests/data/lzh/README.md): the same folder stored with 0xFF in level 2 and
// with '\' in level 0, where the folder's own last byte is a trail byte 0x5C too.
TEST(LzhReader, StoredNamesOfJlhaArchives) {
  const std::vector<std::string> level2 = {
      "\x95\x5c\x8e\xa6.txt",          "\x83\x7c\x83\x43\x83\x93\x83\x67.txt",
      "\x83\x5c\x83\x74\x83\x67/",      "\x83\x5c\x83\x74\x83\x67/\x94\x5c\x97\xcd.txt",
      "\x97\x5c\x92\xe8\x95\x5c/",      "\x97\x5c\x92\xe8\x95\x5c/\x95\x5c\x8e\xa6.txt",
      "\x8b\xf3.txt",                  "100%\x8a\xae\x97\xb9.txt"};
  std::vector<std::string> level0 = level2;
  for (std::string& name : level0) {
    const size_t slash = name.find('/');
    if (slash != std::string::npos) name[slash] = '\\';
  }
  for (const auto& archive : {std::make_pair(L"cp932.lzh", level2), std::make_pair(L"cp932_level0.lzh", level0)}) {
    std::vector<std::string> stored;
    for (const Member& member : ReadAll(TestData(std::wstring(L"lzh/") + archive.first), 932)) {
      stored.push_back(member.storedName);
      EXPECT_FALSE(member.nameEncodingKnown);
      EXPECT_EQ(member.statedCodePage, 0u);
    }
    EXPECT_EQ(stored, archive.second) << Utf8(archive.first);
  }
}

// LHA for Windows' names (libarchive's test archive): every header names code page 932. Four
// members have UTF-16 names for every part; ÜÖÄüöä/テスト.txt has a UTF-16 folder and a file
// name in the code page, and テスト/ only a folder in the code page.
TEST(LzhReader, UnicodeNamesOfALibarchiveArchive) {
  SKIP_WITHOUT_FIXTURES();
  const std::vector<Member> members =
      ReadAll(Fixture(L"lzh/libarchive/test_read_format_lha_filename_utf16.lzh"), 949);
  std::vector<std::string> stored;
  for (const Member& member : members) {
    stored.push_back(member.storedName);
    EXPECT_TRUE(member.nameEncodingKnown);
    EXPECT_EQ(member.statedCodePage, 932u);
  }
  EXPECT_EQ(stored, (std::vector<std::string>{"", "", "\x83\x65\x83\x58\x83\x67.txt", "", "\x83\x65\x83\x58\x83\x67/", ""}));
}

}  // namespace
