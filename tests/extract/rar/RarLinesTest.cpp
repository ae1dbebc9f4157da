// Each RAR member's line against what is on disk: the size logged is the size written, a folder
// is a folder, and what goes wrong is said in the program's words, the walk going on after it.

#include "extract/rar/ExtractRar.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "tests/support/RarWriter.h"
#include "tests/support/RecordingReport.h"
#include "tests/support/TestSupport.h"

namespace {

std::wstring Rar(const wchar_t* name) { return Fixture(std::wstring(L"rar/") + name); }

RarMember File(const wchar_t* name, const std::string& data) {
  RarMember member;
  member.name = name;
  member.data = data;
  return member;
}

RarMember Encrypted(const wchar_t* name, const std::string& data, bool damaged = false) {
  RarMember member = File(name, data);
  member.password = L"열쇠 key";
  member.damaged = damaged;
  return member;
}

struct LinesCase {
  const char* what;
  std::string archive;  // RAR 5 unless made otherwise
  std::vector<const wchar_t*> passwords;
  std::vector<std::wstring> lines;
  std::vector<std::wstring> tree;
  std::vector<bool> asked = {};
};

// What the members come to: every file in the tree holds the data of its name's member.
void ExpectLines(const LinesCase& c, const std::vector<RarMember>& members) {
  TempFolder temp;
  ASSERT_TRUE(WriteBytes(temp / L"a.rar", c.archive)) << c.what;
  RecordingReport report;
  report.passwords = c.passwords;
  const Recorded run = ExtractWith(ExtractRar, temp / L"a.rar", temp / L"out", 0, &report);
  EXPECT_EQ(Done(c.lines), run.lines) << c.what;
  EXPECT_EQ(c.tree, run.tree) << c.what;
  EXPECT_EQ(c.asked, report.asked) << c.what;
  for (const RarMember& member : members) {
    std::wstring name = member.name;
    while (!name.empty() && name.back() == L'\\') name.pop_back();
    if (member.folder || !FileExists(temp / (L"out\\" + name))) continue;
    EXPECT_EQ(member.data, ReadBytes(temp / (L"out\\" + name))) << c.what;
  }
}

TEST(RarLines, EachLineIsWhatIsOnDisk) {
  const std::string twenty = "twenty bytes of text";
  RarMember unknown = File(L"size_unknown.txt", twenty);
  unknown.unknownSize = true;
  RarMember folderWithData = File(L"data.bin", std::string(64, 'd'));
  folderWithData.folder = true;
  folderWithData.dataInFolder = true;
  const RarMember separator = File(L"name.txt\\", "named");
  RarMember folderSeparator = File(L"docs\\", "");
  folderSeparator.folder = true;
  RarMember huge = File(L"huge.bin", std::string(32, 'h'));
  huge.dictionary = 15;
  const RarMember after = File(L"after.txt", "after");
  const std::vector<RarMember> encrypted = {Encrypted(L"a.txt", "first"), Encrypted(L"b.txt", "second", true),
                                            Encrypted(L"c.txt", "third"), Encrypted(L"d.txt", "fourth")};
  const std::vector<std::wstring> damagedLines = {L"a.txt 5", L"b.txt 6", L"  Damaged", L"c.txt 5", L"d.txt 6"};
  const std::vector<std::wstring> damagedTree = {L"a.txt", L"c.txt", L"d.txt"};
  struct Row {
    LinesCase c;
    std::vector<RarMember> members;
  } rows[] = {
      // A member packed without knowing its size has the size that it came to.
      {{"size unknown",
        MakeRar5({unknown, after}),
        {},
        {L"size_unknown.txt 20", L"after.txt 5"},
        {L"after.txt", L"size_unknown.txt"}},
       {unknown, after}},
      // A folder is a folder, whatever data its header carries.
      {{"a folder with data",
        MakeRar5({folderWithData, after}),
        {},
        {L"data.bin 0", L"after.txt 5"},
        {L"after.txt", L"data.bin\\"}},
       {folderWithData, after}},
      {{"a folder with data, solid",
        MakeSolidRar5({folderWithData, after}),
        {},
        {L"data.bin 0", L"after.txt 5"},
        {L"after.txt", L"data.bin\\"}},
       {folderWithData, after}},
      // A file's name ending in a separator names the file, and no empty folder is left.
      {{"a file named as a folder",
        MakeRar5({separator, after}),
        {},
        {L"name.txt 5", L"after.txt 5"},
        {L"after.txt", L"name.txt"}},
       {separator, after}},
      {{"a folder named with a separator at its end",
        MakeRar5({folderSeparator, after}),
        {},
        {L"docs 0", L"after.txt 5"},
        {L"after.txt", L"docs\\"}},
       {folderSeparator, after}},
      // A 4 GiB dictionary does not fit in a 32-bit process: the member says so, the next comes out.
      {{"a dictionary too large",
        MakeRar5({huge, after}),
        {},
        {L"huge.bin 32", L"  OutOfMemory", L"after.txt 5"},
        {L"after.txt"}},
       {huge, after}},
      // RAR 5 checks the password: with the right one a member that fails its CRC is damaged,
      // asked for once, and the members after it come out, in a solid archive too.
      {{"a damaged encrypted member", MakeRar5(encrypted), {L"열쇠 key"}, damagedLines, damagedTree, {false}},
       encrypted},
      {{"a damaged encrypted member, solid",
        MakeSolidRar5(encrypted),
        {L"열쇠 key"},
        damagedLines,
        damagedTree,
        {false}},
       encrypted},
      // A wrong password is still asked for again.
      {{"a wrong password first",
        MakeSolidRar5(encrypted),
        {L"wrong", L"열쇠 key"},
        damagedLines,
        damagedTree,
        {false, true}},
       encrypted},
  };
  for (const Row& row : rows) ExpectLines(row.c, row.members);
}

// The archives that RAR made, each with one byte of a later member's packed data changed, and
// the right password. RAR 5 says the password is right: only b.txt is damaged. RAR 4 says
// nothing, but the password brought out a.txt of the same solid stream, whose rest the change
// breaks, or foo.txt, whose salt bar.txt shares: the same key. For a member of another salt the
// password is asked for again, and the one that opened b.txt, given again, says that d.txt is
// damaged.
TEST(RarLines, DamageUnderTheRightPasswordIsDamage) {
  SKIP_WITHOUT_FIXTURES();
  struct Case {
    const wchar_t* archive;
    std::vector<const wchar_t*> passwords;
    std::vector<bool> asked;
    size_t changed;  // the offset of the byte changed
    std::vector<std::wstring> lines;
    std::vector<std::wstring> tree;
    const char* firstText;  // what the first file holds
  } cases[] = {
      {L"test_read_format_rar5_solid_encrypted.rar", {L"password"}, {false},
       0x9e + 87 + 8,
       {L"a.txt 18", L"b.txt 18", L"  Damaged", L"c.txt 18", L"d.txt 18"},
       {L"a.txt", L"c.txt", L"d.txt"},
       "This is from a.txt"},
      {L"test_read_format_rar4_solid_encrypted.rar", {L"password"}, {false},
       0x76 + 50 + 5,
       {L"a.txt 18", L"b.txt 18", L"  Damaged", L"c.txt 18", L"  Damaged", L"d.txt 18", L"  Damaged"},
       {L"a.txt"},
       "This is from a.txt"},
      // Not solid; bar.txt's data from 0x92.
      {L"test_read_format_rar_encryption_data.rar", {L"12345678"}, {false},
       0x92 + 5,
       {L"foo.txt 16", L"bar.txt 16", L"  Damaged"},
       {L"foo.txt"},
       "data of foo.txt\n"},
      // Not solid; d.txt's data from 0x110.
      {L"test_read_format_rar4_encrypted.rar", {L"password", L"password"}, {false, true},
       0x110 + 5,
       {L"a.txt 18", L"b.txt 18", L"c.txt 18", L"d.txt 18", L"  Damaged"},
       {L"a.txt", L"b.txt", L"c.txt"},
       "This is from a.txt"},
  };
  for (const Case& c : cases) {
    TempFolder temp;
    std::string bytes = ReadBytes(Rar(c.archive));
    ASSERT_LT(c.changed, bytes.size());
    bytes[c.changed] ^= 0x01;
    ASSERT_TRUE(WriteBytes(temp / L"a.rar", bytes));
    RecordingReport report;
    report.passwords = c.passwords;
    const Recorded run = ExtractWith(ExtractRar, temp / L"a.rar", temp / L"out", 0, &report);
    EXPECT_EQ(Done(c.lines), run.lines) << Utf8(c.archive);
    EXPECT_EQ(c.tree, run.tree) << Utf8(c.archive);
    EXPECT_EQ(c.asked, report.asked) << Utf8(c.archive);
    ASSERT_FALSE(run.tree.empty()) << Utf8(c.archive);
    EXPECT_EQ(c.firstText, ReadBytes(temp / L"out\\" + run.tree[0])) << Utf8(c.archive);
  }
}

}  // namespace
