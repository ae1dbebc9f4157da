#include "common/WindowsNames.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <string>

#include "common/MemberPath.h"

namespace {

// A stored name (decoded), the name the rule keeps of it, the name written (after
// WritableMemberName too; null when it is the kept one), and whether the screen lets it through.
struct Row {
  const wchar_t* stored;
  const wchar_t* kept;
  const wchar_t* written;
  bool safe;
};

const Row kRows[] = {
    // The dots and spaces that end a component become '_', in any component.
    {L"\u5831\u544a\u66f8.", L"\u5831\u544a\u66f8_", nullptr, true},
    {L"\u8cc7\u6599 /b.txt", L"\u8cc7\u6599_/b.txt", nullptr, true},
    {L"\u30e1\u30e2 ", L"\u30e1\u30e2_", nullptr, true},
    {L"\u7d9a\u304f...", L"\u7d9a\u304f___", nullptr, true},
    {L"a. ", L"a__", nullptr, true},
    {L"a .", L"a__", nullptr, true},
    {L"a..", L"a__", nullptr, true},
    {L"b .", L"b__", nullptr, true},
    {L"docs./", L"docs_/", nullptr, true},
    {L"docs \\sub.\\a.txt.", L"docs_\\sub_\\a.txt_", nullptr, true},
    {L"x .y ", L"x .y_", nullptr, true},
    // A device's name gets '_' in front, in any case, with or without an extension, as a folder.
    {L"CON.txt", L"_CON.txt", nullptr, true},
    {L"\u8cc7\u6599/Con.txt", L"\u8cc7\u6599/_Con.txt", nullptr, true},
    {L"prn/readme.txt", L"_prn/readme.txt", nullptr, true},
    {L"aux", L"_aux", nullptr, true},
    {L"NUL", L"_NUL", nullptr, true},
    {L"nul.tar.gz", L"_nul.tar.gz", nullptr, true},
    {L"COM1", L"_COM1", nullptr, true},
    {L"a/com9/b.txt", L"a/_com9/b.txt", nullptr, true},
    {L"lpt9.log", L"_lpt9.log", nullptr, true},
    {L"LPT1\\", L"_LPT1\\", nullptr, true},
    {L"COM\u00b9.txt", L"_COM\u00b9.txt", nullptr, true},
    {L"LPT\u00b2", L"_LPT\u00b2", nullptr, true},
    {L"com\u00b3", L"_com\u00b3", nullptr, true},
    {L"CONIN$", L"_CONIN$", nullptr, true},
    {L"conout$.txt", L"_conout$.txt", nullptr, true},
    {L"CON .txt", L"_CON .txt", nullptr, true},
    // With its trailing dot or space made '_', a device's name is one no more.
    {L"CON.", L"CON_", nullptr, true},
    {L"NUL ", L"NUL_", nullptr, true},
    {L"CON .", L"CON__", nullptr, true},
    {L"CON.txt.", L"_CON.txt_", nullptr, true},
    // Names that only look like a device's.
    {L"CONSOLE.txt", L"CONSOLE.txt", nullptr, true},
    {L"COM10", L"COM10", nullptr, true},
    {L"LPT0.txt", L"LPT0.txt", nullptr, true},
    {L"COM", L"COM", nullptr, true},
    {L"xNUL", L"xNUL", nullptr, true},
    // Empty and "." components go with their separators: the member stays in the destination.
    {L"/a.txt", L"a.txt", nullptr, true},
    {L"\\a.txt", L"a.txt", nullptr, true},
    {L"./a.txt", L"a.txt", nullptr, true},
    {L".\\a.txt", L"a.txt", nullptr, true},
    {L"a/./b", L"a/b", nullptr, true},
    {L"a//b.txt", L"a/b.txt", nullptr, true},
    {L".//./a", L"a", nullptr, true},
    {L"a/.", L"a/", nullptr, true},
    {L"a//", L"a/", nullptr, true},
    {L"/etc/passwd", L"etc/passwd", nullptr, true},
    {L"\\\\srv\\share\\x", L"srv\\share\\x", nullptr, true},
    {L"/./CON", L"_CON", nullptr, true},
    // Nothing is left to write.
    {L".", L"", nullptr, false},
    {L"./", L"", nullptr, false},
    {L"/", L"", nullptr, false},
    {L"", L"", nullptr, false},
    // ".." stays, and is refused; the other components of dots and spaces are all '_'.
    {L"..", L"..", nullptr, false},
    {L"../evil.txt", L"../evil.txt", nullptr, false},
    {L"/../evil.txt", L"../evil.txt", nullptr, false},
    {L"./..\\evil.txt", L"..\\evil.txt", nullptr, false},
    {L"a/../../evil.txt", L"a/../../evil.txt", nullptr, false},
    {L"a/.. /b.txt", L"a/___/b.txt", nullptr, true},
    {L"a/. /b.txt", L"a/__/b.txt", nullptr, true},
    {L"a/.../b.txt", L"a/___/b.txt", nullptr, true},
    {L"a/ /b.txt", L"a/_/b.txt", nullptr, true},
    {L".. /x", L"___/x", nullptr, true},
    {L"v/ ..", L"v/___", nullptr, true},
    {L"u/ . /x", L"u/___/x", nullptr, true},
    {L"..\\CON", L"..\\_CON", nullptr, false},
    // ':' stays for the screen; WritableMemberName writes it as '_', before or after the rule.
    {L"C:\\x.txt", L"C:\\x.txt", L"C_\\x.txt", true},
    {L"a.txt:evil", L"a.txt:evil", L"a.txt_evil", true},
    {L"a.txt:evil.", L"a.txt:evil_", L"a.txt_evil_", true},
    {L"/C:/x.", L"C:/x_", L"C_/x_", true},
    {L"CON:", L"CON:", L"CON_", true},
    {L"CON.txt:x", L"_CON.txt:x", L"_CON.txt_x", true},
    {L"why?/what*/", L"why?/what*/", L"why_/what_/", true},
    {L"\\\\?\\C:\\x", L"?\\C:\\x", L"_\\C_\\x", true},
    {L"\\\\.\\PhysicalDrive0", L"PhysicalDrive0", nullptr, true},
    {L"../a:b", L"../a:b", L"../a_b", false},
    // Control characters stay, and are refused.
    {L"bell\x07.", L"bell\x07_", nullptr, false},
    {L"/tab\t", L"tab\t", nullptr, false},
};

TEST(WindowsNames, KeepsTheNamesWindowsWouldChange) {
  for (const Row& row : kRows) {
    const std::string shown = testing::PrintToString(std::wstring(row.stored));
    const std::wstring kept = WindowsMemberName(row.stored);
    EXPECT_EQ(kept, row.kept) << "name: " << shown;
    const std::wstring written = WritableMemberName(kept.c_str());
    EXPECT_EQ(written, row.written != nullptr ? row.written : row.kept) << "name: " << shown;
    EXPECT_EQ(WindowsMemberName(WritableMemberName(row.stored).c_str()), written) << "name: " << shown;
    // What is written is kept as it is: the rule made all it could of it at once.
    EXPECT_EQ(WindowsMemberName(written.c_str()), written) << "name: " << shown;
    EXPECT_EQ(IsSafeMemberPath(written.c_str()) && !HasForbiddenCharacter(written.c_str()), row.safe)
        << "name: " << shown;
  }
  EXPECT_EQ(WindowsMemberName(nullptr), L"");
}

// The names written before the rule are written as they were.
TEST(WindowsNames, ChangesNoNameThatWindowsKeeps) {
  const wchar_t* const kKept[] = {
      L"a.txt",       L"docs/a.txt", L"docs\\sub\\a.txt", L"docs/",      L"\u8868\u793a.txt", L"a..b.txt",
      L"..a",         L".hidden",    L" lead.txt",        L"a .b",       L"CONSOLE.txt",      L"COM10",
      L"LPT0.txt",    L"C:\\x.txt",  L"a:b",              L"NUL:",       L"<>\"|?*.txt",      L"why?/what*/",
      L"\u8868:\u793a", L"a.txt::$DATA",
  };
  for (const wchar_t* name : kKept) {
    const std::wstring written = WritableMemberName(name);
    ASSERT_TRUE(IsSafeMemberPath(written.c_str())) << testing::PrintToString(std::wstring(name));
    EXPECT_EQ(WindowsMemberName(written.c_str()), written) << testing::PrintToString(std::wstring(name));
  }
}

TEST(WindowsNames, TellsADeviceByItsBaseName) {
  const struct {
    const wchar_t* part;
    bool device;
  } rows[] = {
      {L"CON", true},      {L"con.txt", true},  {L"Aux.tar.gz", true}, {L"NUL  .txt", true}, {L"PRN.", true},
      {L"COM1", true},     {L"lpt9", true},     {L"COM\u00b9", true},  {L"CONOUT$", true},   {L"CONIN$.log", true},
      {L"CON_", false},    {L"CONS", false},    {L"COM0", false},      {L"COM10", false},    {L"LPT", false},
      {L" CON", false},    {L"_CON.txt", false}, {L"COM\u2074", false}, {L"", false},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(IsDeviceName(row.part, wcslen(row.part)), row.device) << testing::PrintToString(std::wstring(row.part));
  }
  // Only the given length is looked at.
  EXPECT_TRUE(IsDeviceName(L"NUL/x", 3));
  EXPECT_FALSE(IsDeviceName(L"NULL", 4));
}

}  // namespace
