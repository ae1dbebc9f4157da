#include "app/CommandLine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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

// `text` with every "T\" replaced by the temporary folder's path and a backslash.
std::wstring InFolder(const TempFolder& temp, std::wstring text) {
  const std::wstring folder = temp.path() + L"\\";
  for (size_t at = text.find(L"T\\"); at != std::wstring::npos; at = text.find(L"T\\", at + folder.size())) {
    text.replace(at, 2, folder);
  }
  return text;
}

TEST(CommandLine, NamesSeveralArchivesQuotedOrNotByTheFilesThatExist) {
  TempFolder temp;
  ASSERT_TRUE(CreateDirectoryW((temp / L"my files").c_str(), nullptr));
  for (const wchar_t* name : {L"a.zip", L"b.rar", L"my files\\c d.lzh", L"my files\\c", L"압축 파일.zip"}) {
    ASSERT_TRUE(WriteBytes(temp / name, "x"));
  }
  const struct {
    const wchar_t* arguments;  // T\ stands for the temporary folder
    std::vector<const wchar_t*> archives;
  } cases[] = {
      // One archive, as before.
      {L"T\\a.zip", {L"T\\a.zip"}},
      {L"\"T\\my files\\c d.lzh\"", {L"T\\my files\\c d.lzh"}},
      // Explorer's "%1" "%2": each quoted.
      {L"\"T\\a.zip\" \"T\\b.rar\" \"T\\my files\\c d.lzh\"", {L"T\\a.zip", L"T\\b.rar", L"T\\my files\\c d.lzh"}},
      // Unquoted, blanks and all: the longest run of words that names a file, so "my files\c"
      // (a file too) does not end the third path early.
      {L"T\\a.zip T\\my files\\c d.lzh T\\b.rar", {L"T\\a.zip", L"T\\my files\\c d.lzh", L"T\\b.rar"}},
      {L"T\\my files\\c T\\a.zip", {L"T\\my files\\c", L"T\\a.zip"}},
      {L"T\\압축 파일.zip\tT\\a.zip  ", {L"T\\압축 파일.zip", L"T\\a.zip"}},
      // Mixed, and quotes anywhere are removed.
      {L"T\\a.zip \"T\\my files\\c d.lzh\" T\\b.rar", {L"T\\a.zip", L"T\\my files\\c d.lzh", L"T\\b.rar"}},
      {L"T\\\"my\" files\\c\" d\".lzh T\\a.zip", {L"T\\my files\\c d.lzh", L"T\\a.zip"}},
      // The same archive twice is queued twice.
      {L"T\\a.zip T\\a.zip", {L"T\\a.zip", L"T\\a.zip"}},
      // Words that begin no file stay with the word before them, up to the next file.
      {L"T\\a.zip T\\missing one.zip T\\b.rar", {L"T\\a.zip", L"T\\missing one.zip", L"T\\b.rar"}},
      {L"T\\missing.zip T\\a.zip", {L"T\\missing.zip", L"T\\a.zip"}},
      {L"T\\a.zip T\\my", {L"T\\a.zip", L"T\\my"}},
      // Text that names no existing file is one path, as it stands.
      {L"first.zip second.zip", {L"first.zip second.zip"}},
      {L"\"a.zip\" \"b c.zip\"", {L"a.zip b c.zip"}},
      {L"T\\my files", {L"T\\my files"}},
      // Nothing, or nothing but quotes and blanks.
      {L"", {}},
      {L"  \t ", {}},
      {L"\"\"", {}},
      {L"\"\" \"\"", {}},
  };
  for (const auto& c : cases) {
    std::vector<std::wstring> expected;
    for (const wchar_t* archive : c.archives) expected.push_back(InFolder(temp, archive));
    EXPECT_EQ(expected, ArchivesOnCommandLine(InFolder(temp, c.arguments).c_str())) << Utf8(c.arguments);
  }
}

}  // namespace
