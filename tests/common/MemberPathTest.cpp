/*
 * Runs member names through the checks that decide whether a name may be written, and compares the
 * results with two tables. The first table judges names as they come. The second rewrites each
 * name first and judges the result, which shows what a rewrite makes acceptable and what stays
 * refused. The flags are compared as exact 0 and 1.
 */
#include "common/MemberPath.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct NameCase {
  const wchar_t* name;
  int safe;
};

// A device name counts by the part before the first dot, in either case and with trailing spaces
// dropped: "Aux.tar.gz" and "prn /a" are refused, while "CONSOLE.txt" and "COM10" only begin like
// one. Parts of nothing but dots and spaces are refused too, yet "..a" and "a..b.txt" pass, so
// searching for ".." alone would not do.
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

// A name as it is written, and what the checks that follow make of that.
struct WritableCase {
  const wchar_t* name;
  const wchar_t* writable;
  int safe;       // IsSafeMemberPath of the writable name
  int forbidden;  // HasForbiddenCharacter of the writable name
};

// A colon and each of <>"|?* become one underscore, while separators, dots and control characters
// stay. So "C:x.txt" turns into the safe "C_x.txt", but "C:\..\x:y" keeps its ".." and stays
// refused. "NUL:" stops being a device name as "NUL_", whereas "con.txt:x" still has con before
// its dot.
const WritableCase kWritable[] = {
    {L"a.txt", L"a.txt", 1, 0},
    {L"docs\\sub/a.txt", L"docs\\sub/a.txt", 1, 0},
    {L"\u8868:\u793a.txt", L"\u8868_\u793a.txt", 1, 0},
    {L"a:b", L"a_b", 1, 0},
    {L"a.txt::$DATA", L"a.txt__$DATA", 1, 0},
    {L"docs\\b:c.txt", L"docs\\b_c.txt", 1, 0},
    {L"C:\\x.txt", L"C_\\x.txt", 1, 0},
    {L"C:/x.txt", L"C_/x.txt", 1, 0},
    {L"C:x.txt", L"C_x.txt", 1, 0},
    {L"C:", L"C_", 1, 0},
    {L"<>\"|?*.txt", L"______.txt", 1, 0},
    {L"why?/what*/", L"why_/what_/", 1, 0},
    {L"NUL:", L"NUL_", 1, 0},
    {L"bell\x07.txt", L"bell\x07.txt", 1, 1},
    {L"tab\t:x", L"tab\t_x", 1, 1},
    {L"CON", L"CON", 0, 0},
    {L"con.txt:x", L"con.txt_x", 0, 0},
    {L"../a:b", L"../a_b", 0, 0},
    {L"C:\\..\\x:y", L"C_\\..\\x_y", 0, 0},
    {L"/etc/pass:wd", L"/etc/pass_wd", 0, 0},
    {L"\\\\srv\\share\\x", L"\\\\srv\\share\\x", 0, 0},
    {L"\\\\?\\C:\\x", L"\\\\_\\C_\\x", 0, 0},
    {L"", L"", 0, 0},
};

TEST(MemberPath, WritableNames) {
  for (const WritableCase& c : kWritable) {
    const std::wstring writable = WritableMemberName(c.name);
    const std::string shown = testing::PrintToString(std::wstring(c.name));
    EXPECT_EQ(writable, c.writable) << "name: " << shown;
    EXPECT_EQ(IsSafeMemberPath(writable.c_str()), c.safe) << "name: " << shown;
    EXPECT_EQ(HasForbiddenCharacter(writable.c_str()), c.forbidden) << "name: " << shown;
  }
  // Null gives the empty name, which the last row of the table shows to be refused.
  EXPECT_EQ(WritableMemberName(nullptr), L"");
}

}  // namespace
