// UNLHA32.DLL's exports and their arguments: the entry points, the one command shape, the
// result text, the archive handles and the code page.

#include <gtest/gtest.h>

#include <array>
#include <cwchar>
#include <map>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"
#include "tests/unlha32/Unlha32Support.h"

namespace {

// The entry points that every variant of the library has.
std::vector<const void*> NineButExtractMem(const Library& library) {
  // The casts let function pointers of different types share one list; they are only compared with
  // null. The list leaves out extractMem, which one of the variants lacks.
  return {(void*)library.open, (void*)library.close, (void*)library.findFirst, (void*)library.findNext,
          (void*)library.findFirstA, (void*)library.findNextA, (void*)library.setCodePage, (void*)library.command};
}

TEST(Unlha32, ExportsTheNineEntryPointsAndTheProgressOne) {
  const Library& full = Unlha();
  ASSERT_NE(full.module, nullptr);
  EXPECT_TRUE(full.resolved);
  for (const void* entry : NineButExtractMem(full)) EXPECT_NE(entry, nullptr);
  EXPECT_NE(full.extractMem, nullptr);
  EXPECT_NE(full.setProgress, nullptr);
}

// A library without UnlhaExtractMemW is refused; one without the optional progress export is
// taken, with its slot null.
TEST(Unlha32, ResolveRequiresTheNineAndNotTheProgressExport) {
  const struct {
    const wchar_t* folder;
    bool resolved;
    bool extractMem;
    bool setProgress;
  } rows[] = {
      {L"nomem", false, false, true},
      {L"noprogress", true, true, false},
  };
  for (const auto& row : rows) {
    // The variants share the file name UNLHA32.DLL and differ by folder, so each is loaded by its
    // full path.
    const Library variant(ProgramFolder() + L"\\" + row.folder + L"\\UNLHA32.DLL");
    ASSERT_NE(variant.module, nullptr) << Narrow(row.folder);
    EXPECT_EQ(variant.resolved, row.resolved) << Narrow(row.folder);
    EXPECT_EQ(variant.extractMem != nullptr, row.extractMem) << Narrow(row.folder);
    EXPECT_EQ(variant.setProgress != nullptr, row.setProgress) << Narrow(row.folder);
    // Holds for the refused variant too: in the nomem row resolved is false, yet setProgress and
    // these entry points must be filled in. One missing export must not end the lookup of the
    // others.
    for (const void* entry : NineButExtractMem(variant)) EXPECT_NE(entry, nullptr) << Narrow(row.folder);
  }
}

TEST(Unlha32, EntryPointsLeftUnprovidedSaySo) {
  char buffer[16];
  DWORD written = 0;
  // The handle is null here and in the next call, yet the answer must be "not supported" and not
  // "bad handle": these entry points refuse before they look at their arguments.
  EXPECT_EQ(Unlha().findFirstA(nullptr, "*.*", buffer), UNLHA_ERROR_NOT_SUPPORTED);
  EXPECT_EQ(Unlha().findNextA(nullptr, buffer), UNLHA_ERROR_NOT_SUPPORTED);
  EXPECT_EQ(Unlha().extractMem(nullptr, L"x a.lzh", buffer, sizeof buffer, &written), UNLHA_ERROR_NOT_SUPPORTED);
}

// --- the command, the handles and the other arguments ------------------------------------------

struct CommandCase {
  const wchar_t* command;  // %A: multiple.lzh, %D: the destination, %R: a file that is no archive
  int result;
};

// Most rows change one thing in the first, accepted command. A command of the right shape reports
// what went wrong with the archive or the member; any other shape is a bad command, whatever the
// files are. Case counts: FILE1.TXT is not found, and X is no command. A backslash before a
// closing quote does not escape it, so a destination may end in one. Where -i has no number, the
// archive's path stands in the place of its value and the command is refused.
const CommandCase kCommands[] = {
    {L"x -n \"%A\" \"%D\" \"file1.txt\"", UNLHA_OK},
    {L"x -n %A %D file1.txt", UNLHA_OK},
    {L"  x\t-n  \"%A\"\t\"%D\"   \"file1.txt\"  ", UNLHA_OK},
    {L"x -n \"%A\" \"%D\\\" \"file1.txt\"", UNLHA_OK},
    {L"x -n \"%A\" \"%D\" file1.txt", UNLHA_OK},
    {L"x -n \"%A\" \"%D\" \"FILE1.TXT\"", UNLHA_ERROR_MEMBER_NOT_FOUND},
    {L"x -n \"%A\" \"%D\" \"file9.txt\"", UNLHA_ERROR_MEMBER_NOT_FOUND},
    {L"x -n \"%A.missing\" \"%D\" \"file1.txt\"", UNLHA_ERROR_CANNOT_OPEN},
    {L"x -n \"%R\" \"%D\" \"file1.txt\"", UNLHA_ERROR_NOT_LZH},
    {L"", UNLHA_ERROR_BAD_COMMAND},
    {L"   ", UNLHA_ERROR_BAD_COMMAND},
    {L"x", UNLHA_ERROR_BAD_COMMAND},
    {L"x -n", UNLHA_ERROR_BAD_COMMAND},
    {L"x -n \"%A\" \"%D\"", UNLHA_ERROR_BAD_COMMAND},
    {L"x -n \"%A\" \"%D\" \"file1.txt\" \"file2-1.txt\"", UNLHA_ERROR_BAD_COMMAND},
    {L"e -n \"%A\" \"%D\" \"file1.txt\"", UNLHA_ERROR_BAD_COMMAND},
    {L"X -n \"%A\" \"%D\" \"file1.txt\"", UNLHA_ERROR_BAD_COMMAND},
    {L"x -o \"%A\" \"%D\" \"file1.txt\"", UNLHA_ERROR_BAD_COMMAND},
    {L"x \"%A\" \"%D\" \"file1.txt\" -n", UNLHA_ERROR_BAD_COMMAND},
    {L"x -n \"%A \"%D\" \"file1.txt\"", UNLHA_ERROR_BAD_COMMAND},
    {L"x -n \"%A\" \"%D\" \"file1.txt", UNLHA_ERROR_BAD_COMMAND},
    {L"x -n \"%A\"x \"%D\" \"file1.txt\"", UNLHA_ERROR_BAD_COMMAND},
    {L"x -n %A\" %D file1.txt", UNLHA_ERROR_BAD_COMMAND},
    {L"x -n \"\" \"%D\" \"file1.txt\"", UNLHA_ERROR_BAD_COMMAND},
    {L"x -n \"%A\" \"\" \"file1.txt\"", UNLHA_ERROR_BAD_COMMAND},
    {L"x -n \"%A\" \"%D\" \"\"", UNLHA_ERROR_BAD_COMMAND},
    // The switches between -n and the archive, each with its value.
    {L"x -n -i 1 \"%A\" \"%D\" \"file1.txt\"", UNLHA_OK},
    {L"x -n -o \"file1.txt\" \"%A\" \"%D\" \"file2-1.txt\"", UNLHA_OK},
    {L"x -n -o file1.txt -i 1 \"%A\" \"%D\" \"file2-1.txt\"", UNLHA_OK},
    {L"x -n -i 2 \"%A\" \"%D\" \"file1.txt\"", UNLHA_ERROR_MEMBER_NOT_FOUND},
    {L"x -n -i 0 \"%A\" \"%D\" \"file1.txt\"", UNLHA_ERROR_BAD_COMMAND},
    {L"x -n -i 01 \"%A\" \"%D\" \"file1.txt\"", UNLHA_ERROR_BAD_COMMAND},
    {L"x -n -i one \"%A\" \"%D\" \"file1.txt\"", UNLHA_ERROR_BAD_COMMAND},
    {L"x -n -i 1 -i 1 \"%A\" \"%D\" \"file1.txt\"", UNLHA_ERROR_BAD_COMMAND},
    {L"x -n -o \"\" \"%A\" \"%D\" \"file1.txt\"", UNLHA_ERROR_BAD_COMMAND},
    {L"x -n -o a.txt -o b.txt \"%A\" \"%D\" \"file1.txt\"", UNLHA_ERROR_BAD_COMMAND},
    {L"x -n -q 1 \"%A\" \"%D\" \"file1.txt\"", UNLHA_ERROR_BAD_COMMAND},
    {L"x -n -i \"%A\" \"%D\" \"file1.txt\"", UNLHA_ERROR_BAD_COMMAND},
    {L"x -n \"%A\" \"%D\" \"file1.txt\" -i 1", UNLHA_ERROR_BAD_COMMAND},
    {L"x -i 1 -n \"%A\" \"%D\" \"file1.txt\"", UNLHA_ERROR_BAD_COMMAND},
};

// Replaces each key wherever it stands, also inside a longer word: with %A as C:\m.lzh,
// "%A.missing" becomes "C:\m.lzh.missing". Keys are taken in the map's sorted order, and a later
// key is also looked for in the text that an earlier one brought in.
std::wstring Substituted(std::wstring text, const std::map<std::wstring, std::wstring>& values) {
  for (const auto& value : values) {
    for (size_t at = text.find(value.first); at != std::wstring::npos; at = text.find(value.first, at)) {
      text.replace(at, value.first.size(), value.second);
      // Goes on behind the inserted value, so that a value containing its own key is not replaced
      // again without end.
      at += value.second.size();
    }
  }
  return text;
}

TEST(Unlha32, RunsOnlyTheOneCommandShape) {
  SKIP_WITHOUT_FIXTURES();
  // The library keeps its code page from call to call, so the test sets the one it needs and does
  // not depend on what ran before.
  Unlha().setCodePage(932);
  for (const CommandCase& row : kCommands) {
    // A new folder for each row: a file1.txt left by an earlier row would hide a failure, or look
    // like output from a refused command.
    TempFolder destination;
    const std::wstring command = Substituted(row.command, {{L"%A", LhasaArchive(L"regression\\multiple.lzh")},
                                                           {L"%D", destination.path()},
                                                           {L"%R", LhasaArchive(L"README.md")}});
    wchar_t output[256];
    EXPECT_EQ(Unlha().command(nullptr, command.c_str(), output, 256), row.result) << Narrow(command);
    // The -o rows write file2-1.txt under the name file1.txt, so this one check serves them as
    // well.
    EXPECT_EQ(FileExists(destination / L"file1.txt"), row.result == UNLHA_OK) << Narrow(command);
  }
  // With a null buffer of size 0 there is no room even for the terminator, so the library must
  // leave the text out.
  EXPECT_EQ(Unlha().command(nullptr, nullptr, nullptr, 0), UNLHA_ERROR_BAD_COMMAND);
}

TEST(Unlha32, ResultTextStaysInsideTheOutputBuffer) {
  for (DWORD size : {1u, 2u, 5u}) {
    // The buffer is larger than the size passed, and its '#' filling shows any write past that
    // size. For size 5 the text is cut to four characters, the terminator is at index 4, and
    // indexes 5 to 7 must still hold '#'. Size 1 leaves room for the terminator alone.
    std::array<wchar_t, 8> output;
    output.fill(L'#');
    Unlha().command(nullptr, L"nonsense", output.data(), size);
    EXPECT_EQ(output[size - 1], L'\0') << size;
    EXPECT_EQ(wcslen(output.data()), size - 1) << size;
    for (size_t i = size; i < output.size(); ++i) EXPECT_EQ(output[i], L'#') << size;
  }
}

TEST(Unlha32, OpensOnlyLzhArchives) {
  SKIP_WITHOUT_FIXTURES();
  TempFolder folder;
  ASSERT_TRUE(WriteBytes(folder / L"empty.lzh", ""));
  // A lone zero byte is the mark that ends an LZH archive, here with no member before it.
  ASSERT_TRUE(WriteBytes(folder / L"zero.lzh", std::string(1, '\0')));
  const std::wstring zip = Fixture(L"zip/jszip/test/ref/invalid/crc32.zip");
  // Checked first because open gives null for a missing file too, and the zip row would then pass
  // without testing anything.
  ASSERT_TRUE(FileExists(zip));
  for (const std::wstring& path : {folder / L"missing.lzh", folder.path(), folder / L"empty.lzh",
                                   folder / L"zero.lzh", LhasaArchive(L"README.md"), zip}) {
    EXPECT_EQ(Unlha().open(nullptr, path.c_str(), 4194304), nullptr) << Narrow(path);
  }
  EXPECT_EQ(Unlha().open(nullptr, nullptr, 4194304), nullptr);
}

TEST(Unlha32, RefusesHandlesItDidNotGive) {
  SKIP_WITHOUT_FIXTURES();
  LzhEntryInfo info;
  UnlhaHandle handle = Unlha().open(nullptr, LhasaArchive(L"regression\\multiple.lzh").c_str(), 4194304);
  ASSERT_NE(handle, nullptr);
  // Tried while the handle is still open, so that the null record is the only thing wrong with the
  // call.
  EXPECT_EQ(Unlha().findFirst(handle, L"*.*", nullptr), UNLHA_ERROR_BAD_ARGUMENT);
  EXPECT_EQ(Unlha().close(handle), UNLHA_OK);
  // The second close must be answered with an error, so the library has to know which handles are
  // still open before it uses one.
  EXPECT_EQ(Unlha().close(handle), UNLHA_ERROR_BAD_HANDLE);
  EXPECT_EQ(Unlha().findFirst(handle, L"*.*", &info), UNLHA_ERROR_BAD_HANDLE);
  EXPECT_EQ(Unlha().findNext(nullptr, &info), UNLHA_ERROR_BAD_HANDLE);
  // The address of a local variable is readable memory, but open never returned it; being non-null
  // is not enough to pass as a handle.
  EXPECT_EQ(Unlha().close(reinterpret_cast<UnlhaHandle>(&info)), UNLHA_ERROR_BAD_HANDLE);
}

TEST(Unlha32, KeepsTheCodePageWhenGivenOneTheSystemLacks) {
  SKIP_WITHOUT_FIXTURES();
  const std::wstring archive = LibarchiveArchive(L"filename_cp932");
  EXPECT_EQ(Unlha().setCodePage(932), UNLHA_OK);
  // The refused call must leave 932 in force. The archive is opened only afterwards, so its name
  // comes out as 漢字.txt only if the earlier setting survived.
  EXPECT_EQ(Unlha().setCodePage(12345), UNLHA_ERROR_BAD_CODE_PAGE);
  UnlhaHandle handle = Unlha().open(nullptr, archive.c_str(), 4194304);
  ASSERT_NE(handle, nullptr);
  LzhEntryInfo info;
  // A null pattern is accepted and gives the first member.
  EXPECT_EQ(Unlha().findFirst(handle, nullptr, &info), UNLHA_OK);
  EXPECT_EQ(std::wstring(info.name), L"漢字.txt");
  Unlha().close(handle);
}

}  // namespace
