#include "extract/rar/RarMemberPath.h"

#include <windows.h>
#include <gtest/gtest.h>
#include <unrar/dll.hpp>

#include <memory>

#include "tests/support/RarWriter.h"
#include "tests/support/TestSupport.h"

namespace {

struct PathCase {
  const wchar_t* destination;
  const wchar_t* name;        // as the library gives it
  const wchar_t* path;        // where it is written; null when it is refused
};

const PathCase kPaths[] = {
    {L"D:\\out", L"a.txt", L"D:\\out\\a.txt"},
    {L"D:\\out\\", L"docs\\sub\\a.txt", L"D:\\out\\docs\\sub\\a.txt"},
    {L"D:\\out/", L"a.txt", L"D:\\out/\\a.txt"},
    {L"", L"a.txt", L"a.txt"},
    {L"D:\\out", L"docs\\", L"D:\\out\\docs\\"},
    {L"D:\\out", L"\u8868\u793a.txt", L"D:\\out\\\u8868\u793a.txt"},
    {L"D:\\out", L"..a", L"D:\\out\\..a"},
    {L"D:\\out", L"a..b.txt", L"D:\\out\\a..b.txt"},
    {L"D:\\out", L"CONSOLE.txt", L"D:\\out\\CONSOLE.txt"},
    {L"D:\\out", L"COM10", L"D:\\out\\COM10"},
    // Prefixes and climbs that the library removes.
    {L"D:\\out", L"\\etc\\passwd", L"D:\\out\\etc\\passwd"},
    {L"D:\\out", L"C:\\x.txt", L"D:\\out\\x.txt"},
    {L"D:\\out", L"C:x.txt", L"D:\\out\\x.txt"},
    {L"D:\\out", L"1:b.txt", L"D:\\out\\b.txt"},
    {L"D:\\out", L"\\\\srv\\share\\x.txt", L"D:\\out\\x.txt"},
    {L"D:\\out", L"..\\..\\evil.txt", L"D:\\out\\evil.txt"},
    {L"D:\\out", L"a\\..\\..\\evil.txt", L"D:\\out\\evil.txt"},
    {L"D:\\out", L"C:\\..\\x:y", L"D:\\out\\y"},
    // Trailing dots and spaces as '_', devices renamed, characters Windows refuses replaced.
    {L"D:\\out", L"name. ", L"D:\\out\\name__"},
    {L"D:\\out", L"dir. \\file.txt ", L"D:\\out\\dir__\\file.txt_"},
    {L"D:\\out", L"CON", L"D:\\out\\_CON"},
    {L"D:\\out", L"con.txt", L"D:\\out\\_con.txt"},
    {L"D:\\out", L"x\\NUL.txt", L"D:\\out\\x\\_NUL.txt"},
    {L"D:\\out", L"Aux.tar.gz", L"D:\\out\\_Aux.tar.gz"},
    {L"D:\\out", L"prn \\a", L"D:\\out\\prn_\\a"},
    {L"D:\\out", L"lpt9.log", L"D:\\out\\_lpt9.log"},
    {L"D:\\out", L"..\\CON", L"D:\\out\\_CON"},
    {L"D:\\out", L"r13<>|.txt", L"D:\\out\\r13___.txt"},
    {L"D:\\out", L"why?\"*.txt", L"D:\\out\\why___.txt"},
    {L"D:\\out", L"a\x01" L"b", L"D:\\out\\a_b"},
    {L"D:\\out", L"docs\\b:c.txt", L"D:\\out\\docs\\b_c.txt"},
    {L"D:\\out", L"a.txt:stream", L"D:\\out\\a.txt_stream"},
    {L"D:\\o<u>t", L"a?b", L"D:\\o<u>t\\a_b"},
    {L"D:\\CON\\", L"a.txt", L"D:\\_CON\\a.txt"},
    // Components of dots and spaces, empty ones and "." as the other formats name them, and the
    // devices that the library does not know.
    {L"D:\\out", L"a\\.\\b", L"D:\\out\\a\\b"},
    {L"D:\\out", L"a\\.. \\b.txt", L"D:\\out\\a\\___\\b.txt"},
    {L"D:\\out", L"a\\. \\b.txt", L"D:\\out\\a\\__\\b.txt"},
    {L"D:\\out", L"a\\...\\b.txt", L"D:\\out\\a\\___\\b.txt"},
    {L"D:\\out", L"a\\ \\b.txt", L"D:\\out\\a\\_\\b.txt"},
    {L"D:\\out", L"a\\\\b.txt", L"D:\\out\\a\\b.txt"},
    {L"D:\\out", L"COM\u00b9", L"D:\\out\\_COM\u00b9"},
    {L"D:\\out", L"CONOUT$", L"D:\\out\\_CONOUT$"},
    {L"D:\\out", L"NUL .txt", L"D:\\out\\_NUL .txt"},
    {L"D:\\out", L"\\\\..\\.. \\x", L"D:\\out\\___\\x"},
    {L"D:\\out", L"\\\\..\\NUL .x\\y.txt", L"D:\\out\\_NUL .x\\y.txt"},
    {L"", L".. \\x", L"___\\x"},
    // Refused: what is left is no ordinary name below the destination.
    {L"D:\\out", L"", nullptr},
    {L"D:\\out", L"..", nullptr},
    {L"D:\\out", L".", nullptr},
    {L"D:\\out", L"a\\..", nullptr},
    {L"D:\\out", L":x", nullptr},
};

TEST(RarMemberPath, GivesTheLibrarysPathForATableOfNames) {
  for (const PathCase& c : kPaths) {
    wchar_t path[kRarPathChars] = L"";
    const bool accepted = RarMemberPath(c.destination, c.name, path) != nullptr;
    EXPECT_EQ(c.path != nullptr, accepted) << Utf8(c.destination) << " + " << Utf8(c.name);
    if (c.path != nullptr) {
      EXPECT_EQ(std::wstring(c.path), path) << Utf8(c.destination) << " + " << Utf8(c.name);
    }
  }
}

// The member's part of the path is the name as it is written, which the log shows.
TEST(RarMemberPath, GivesTheMembersPartAsWritten) {
  const struct {
    const wchar_t* destination;
    const wchar_t* name;
    const wchar_t* member;
  } cases[] = {
      {L"D:\\out", L"docs\\a.txt", L"docs\\a.txt"},
      {L"D:\\out\\", L"..\\..\\evil.txt", L"evil.txt"},
      {L"D:\\out/", L"C:\\x.txt", L"x.txt"},
      {L"", L"r13<>|.txt", L"r13___.txt"},
      {L"D:\\CON\\", L"dir. \\con.txt ", L"dir__\\_con.txt_"},
      {L"D:\\o<u>t", L"a?b", L"a_b"},
  };
  for (const auto& c : cases) {
    wchar_t path[kRarPathChars];
    const wchar_t* member = RarMemberPath(c.destination, c.name, path);
    ASSERT_NE(nullptr, member) << Utf8(c.name);
    EXPECT_EQ(std::wstring(c.member), member) << Utf8(c.name);
  }
}

// Handed the path, the library writes the member there; and but for a trailing dot or space,
// which the library drops, that path is the one the library makes for itself: extracted by the
// library alone, with no path handed to it, such a member turns up there too.
TEST(RarMemberPath, IsWhereTheLibraryWritesByItself) {
  const struct {
    const wchar_t* name;
    bool alone;  // the library alone writes it there too
  } names[] = {{L"a.txt", true},        {L"docs\\sub\\a.txt", true}, {L"..\\..\\evil.txt", true},
               {L"C:\\x.txt", true},    {L"name. ", false},         {L"dir. \\file.txt ", false},
               {L"CON", true},          {L"x\\NUL.txt", true},      {L"prn \\a", false},
               {L"Aux.tar.gz", true},   {L"r13<>|.txt", true},      {L"why?\"*.txt", true},
               {L"\\\\srv\\share\\x.txt", true}, {L"a\\..\\..\\evil2.txt", true}, {L"..a", true}};
  for (const auto& make : {MakeRar4, MakeRar5}) {
    for (const auto& entry : names) {
      const wchar_t* name = entry.name;
      for (const bool handed : {true, false}) {
        if (!handed && !entry.alone) continue;
        TempFolder temp;
        ASSERT_TRUE(WriteBytes(temp / L"one.rar", make({{name, "data"}})));
        std::wstring archive = temp / L"one.rar";
        std::wstring destination = temp / L"out";
        RAROpenArchiveDataEx request = {};
        request.ArcNameW = &archive[0];
        request.OpenMode = RAR_OM_EXTRACT;
        std::unique_ptr<void, decltype(&RARCloseArchive)> rar(RAROpenArchiveEx(&request), &RARCloseArchive);
        ASSERT_EQ(0u, request.OpenResult);
        RARHeaderDataEx header = {};
        ASSERT_EQ(0, RARReadHeaderEx(rar.get(), &header));
        wchar_t path[kRarPathChars];
        EXPECT_NE(nullptr, RarMemberPath(destination.c_str(), header.FileNameW, path)) << Utf8(name);
        RARProcessFileW(rar.get(), RAR_EXTRACT, handed ? nullptr : &destination[0], handed ? path : nullptr);
        rar.reset();
        EXPECT_EQ("data", ReadBytes(path)) << Utf8(name) << " -> " << Utf8(path) << (handed ? " handed" : " alone");
      }
    }
  }
}

}  // namespace
