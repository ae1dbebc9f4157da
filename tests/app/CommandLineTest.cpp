#include "app/CommandLine.h"

#include <gtest/gtest.h>

#include "tests/support/TestSupport.h"

namespace {

struct CommandLineCase {
  const wchar_t* commandLine;
  const wchar_t* arguments;  // what is left after the program's path
  const wchar_t* archive;    // the same with every double quote removed
};

const CommandLineCase kCommandLines[] = {
    // One quoted path with a blank.
    {L"\"C:\\Program Files\\VELK\\velk.exe\" \"C:\\my files\\a.zip\"", L"\"C:\\my files\\a.zip\"",
     L"C:\\my files\\a.zip"},
    // Two names: one text, the blank kept.
    {L"velk.exe a.zip b.zip", L"a.zip b.zip", L"a.zip b.zip"},
    {L"\"C:\\VELK\\velk.exe\" \"a.zip\" \"b c.zip\"", L"\"a.zip\" \"b c.zip\"", L"a.zip b c.zip"},
    // No argument, with and without blanks after the path.
    {L"velk.exe", L"", L""},
    {L"\"C:\\Program Files\\VELK\\velk.exe\"", L"", L""},
    {L"\"C:\\Program Files\\VELK\\velk.exe\"   ", L"", L""},
    {L"velk.exe \t ", L"", L""},
    {L"", L"", L""},
    // Quotes inside the text are removed wherever they stand.
    {L"velk.exe C:\\\"my\" files\\a\".zip", L"C:\\\"my\" files\\a\".zip", L"C:\\my files\\a.zip"},
    {L"velk.exe \"\"", L"\"\"", L""},
    // A quoted path ends at its closing quote, even with no blank after it.
    {L"\"C:\\VELK\\velk.exe\"a.zip", L"a.zip", L"a.zip"},
    // An unclosed quote runs to the end of the line.
    {L"\"C:\\VELK\\velk.exe a.zip", L"", L""},
    // An unquoted path ends at any character up to U+0020, and all of them after it are skipped.
    {L"velk.exe\ta.zip", L"a.zip", L"a.zip"},
    {L"velk.exe \x01\x1f\x20 a.zip", L"a.zip", L"a.zip"},
    // A quote inside an unquoted path does not start a quoted part.
    {L"C:\\VE\"LK\\velk.exe a.zip", L"a.zip", L"a.zip"},
    // Blanks at the end stay; characters above U+0020 are kept as they are.
    {L"velk.exe a.zip  ", L"a.zip  ", L"a.zip  "},
    {L"velk.exe \x3000\x5727\x7e2e.zip", L"\x3000\x5727\x7e2e.zip", L"\x3000\x5727\x7e2e.zip"},
};

TEST(CommandLine, SkipsTheProgramPathAndRemovesEveryQuote) {
  for (const CommandLineCase& c : kCommandLines) {
    const wchar_t* arguments = CommandLineArguments(c.commandLine);
    EXPECT_EQ(std::wstring(c.arguments), arguments) << Utf8(c.commandLine);
    EXPECT_EQ(std::wstring(c.archive), WithoutAnyQuotes(arguments)) << Utf8(c.commandLine);
  }
}

}  // namespace
