/*
 * Runs IsSafeMemberPath over a table of names and over null, expecting 1 for a path that stays
 * below its folder and 0 for the rest.
 */
#include "common/MemberPath.h"

#include <gtest/gtest.h>

namespace {

struct NameCase {
  const wchar_t* name;
  int safe;
};

// Names are judged part by part, with either slash as separator. A device name counts up to its
// first dot and in any letter case, so Aux.tar.gz is refused while CONSOLE.txt and COM10 pass.
// Dots alone are refused as a part, but a..b.txt and ..a are plain names.
const NameCase kNames[] = {
    {L"a.txt", 1},
    {L"docs/a.txt", 1},
    {L"docs\\sub\\a.txt", 1},
    {L"docs/", 1},
    {L"\u8868\u793a.txt", 1},
    {L"a..b.txt", 1},
    {L"..a", 1},
    {L"CONSOLE.txt", 1},
    {L"COM10", 1},
    {L"LPT0.txt", 1},
    {L"", 0},
    {L"/etc/passwd", 0},
    {L"\\evil.txt", 0},
    {L"C:/x.txt", 0},
    {L"C:x.txt", 0},
    {L"\\\\srv\\share\\x.txt", 0},
    {L"../evil.txt", 0},
    {L"..\\..\\evil.txt", 0},
    {L"a/../../evil.txt", 0},
    {L"a/..", 0},
    {L"..", 0},
    {L".", 0},
    {L"a/./b", 0},
    {L"a/.. /b.txt", 0},
    {L"a\\.. \\b.txt", 0},
    {L"a/. /b.txt", 0},
    {L"a/.../b.txt", 0},
    {L"a/ /b.txt", 0},
    {L"a//b.txt", 0},
    {L"a//", 0},
    {L"a:b.txt", 0},
    {L"1:b.txt", 0},
    {L"C:\\..\\x:y", 0},
    {L"docs\\b:c.txt", 0},
    {L"a.txt:stream", 0},
    {L"dir/a.txt::$DATA", 0},
    {L"CON", 0},
    {L"con.txt", 0},
    {L"x/NUL.txt", 0},
    {L"x\\nul", 0},
    {L"Aux.tar.gz", 0},
    {L"prn /a", 0},
    {L"COM1", 0},
    {L"lpt9.log", 0},
    {L"COM\u00b9", 0},
    {L"CONOUT$", 0},
    {L"..\\CON", 0},
};

TEST(MemberPath, JudgesATableOfNames) {
  for (const NameCase& c : kNames) {
    EXPECT_EQ(c.safe, IsSafeMemberPath(c.name)) << "name: " << testing::PrintToString(std::wstring(c.name));
  }
}

TEST(MemberPath, NullIsNotSafe) {
  EXPECT_EQ(0, IsSafeMemberPath(nullptr));
}

}  // namespace
