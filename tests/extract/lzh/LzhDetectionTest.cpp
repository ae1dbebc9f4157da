#include "extract/lzh/LzhDetection.h"

#include <gtest/gtest.h>

#include "common/Scoped.h"
#include "extract/lzh/ExtractLzh.h"
#include "extract/lzh/LzhLibrary.h"
#include "tests/support/DialogHost.h"
#include "tests/support/LzhMaker.h"
#include "tests/support/RecordingReport.h"
#include "tests/support/TestSupport.h"
#include "tests/support/Texts.h"

namespace {

// How far into a file LZH tools look for its first header.
constexpr size_t kLeadIn = 64 * 1024;

bool LibraryIsLoaded() { return GetModuleHandleW(L"UNLHA32.DLL") != nullptr; }

std::wstring Data(const wchar_t* name) { return TestData(std::wstring(L"lzh/") + name); }

std::wstring ThisProgram() {
  wchar_t path[MAX_PATH];
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  return path;
}

// The build puts velk.exe and UNLHA32.DLL beside the test programs.
std::wstring BesideThisProgram(const wchar_t* name) {
  const std::wstring program = ThisProgram();
  return program.substr(0, program.rfind(L'\\') + 1) + name;
}

std::wstring InSystemFolder(const wchar_t* name) {
  wchar_t folder[MAX_PATH];
  GetSystemDirectoryW(folder, MAX_PATH);
  return std::wstring(folder) + L"\\" + name;
}

// The program stub padded with zeros to `size` bytes: the same program, with more after it.
std::string StubOf(size_t size) {
  std::string stub = ProgramStub();
  stub.resize(size, '\0');
  return stub;
}

const std::string kArchive = MakeLzh({{"readme.txt", "read me"}, {"setup.ini", "[setup]"}});

// Through the Extract command, after the ZIP and RAR arms have refused them.
TEST(LzhDetection, ArchivesAreTakenWhateverTheirName) {
  const struct {
    const char* what;
    const wchar_t* name;
    std::string bytes;
  } rows[] = {
      {"the other extension of LZH", L"book.lha", kArchive},
      {"in capitals", L"BOOK.LHA", kArchive},
      {"renamed", L"book.dat", kArchive},
      {"without an extension", L"book", kArchive},
      {"a self-extractor", L"setup.exe", ProgramStub() + kArchive},
      {"a self-extractor whose decoder names the methods", L"setup.exe", SelfExtractorStub() + kArchive},
      {"the first header at the last place looked at", L"late.exe", StubOf(kLeadIn - 1) + kArchive},
  };
  for (const auto& row : rows) {
    TempFolder temp;
    ASSERT_TRUE(WriteBytes(temp / row.name, row.bytes));
    EXPECT_TRUE(IsLzhArchive((temp / row.name).c_str())) << row.what;
    const Extraction run = ExtractInto(temp.path(), temp / row.name);
    EXPECT_EQ(Ended({L"readme.txt(7bytes)", L"setup.ini(7bytes)"}), run.lines) << row.what;
    EXPECT_TRUE(run.boxes.empty()) << row.what;
    EXPECT_EQ("read me", ReadBytes(temp / L"out\\readme.txt")) << row.what;
    EXPECT_EQ("[setup]", ReadBytes(temp / L"out\\setup.ini")) << row.what;
  }
}

// Another tool's archive, renamed or behind a program, gives the lines that it gives as itself.
TEST(LzhDetection, ArchivesOfAnotherToolComeOutAsUnderTheirOwnName) {
  const std::string original = ReadBytes(Data(L"cp932.lzh"));
  ASSERT_FALSE(original.empty());
  TempFolder temp;
  const Recorded asItself = ExtractAlone(ExtractLzh, temp.path(), Data(L"cp932.lzh"));
  ASSERT_GT(asItself.lines.size(), 1u);
  const struct {
    const wchar_t* name;
    std::string bytes;
  } rows[] = {{L"cp932.dat", original}, {L"cp932.exe", ProgramStub() + original}};
  for (const auto& row : rows) {
    TempFolder other;
    ASSERT_TRUE(WriteBytes(other / row.name, row.bytes));
    const Recorded run = ExtractAlone(ExtractLzh, other.path(), other / row.name);
    EXPECT_EQ(asItself.lines, run.lines) << Utf8(row.name);
    EXPECT_EQ(asItself.tree, run.tree) << Utf8(row.name);
  }
}

// The stub is a program that Windows runs, and UNLHA32.DLL lists the archive after it from its
// first header on.
TEST(LzhDetection, ASelfExtractorRunsAndTheLibraryListsItsArchive) {
  TempFolder temp;
  const std::wstring program = temp / L"setup.exe";
  ASSERT_TRUE(WriteBytes(program, ProgramStub() + kArchive));
  STARTUPINFOW startUp = {};
  startUp.cb = sizeof startUp;
  PROCESS_INFORMATION started = {};
  std::wstring commandLine = L"\"" + program + L"\"";
  ASSERT_TRUE(CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                             &startUp, &started));
  const ScopedHandle process(started.hProcess), thread(started.hThread);
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(process.get(), 60000));
  DWORD exitCode = 0;
  EXPECT_TRUE(GetExitCodeProcess(process.get(), &exitCode));
  EXPECT_EQ(42u, exitCode);

  ASSERT_EQ(1, ProcessLzhLibrary.Load());
  const LzhListing listing = ProcessLzhLibrary.List(program.c_str(), 932);
  ASSERT_TRUE(listing.opened);
  ASSERT_EQ(2u, listing.members.size());
  EXPECT_STREQ(L"readme.txt", listing.members[0].name);
  EXPECT_STREQ(L"setup.ini", listing.members[1].name);
  EXPECT_FALSE(listing.damaged);
}

// Files that are no archive, under the names of archives: each gets the box, and the LZH library
// is never loaded for them.
TEST(LzhDetection, NoArchiveGetsTheBoxWithoutTheLibrary) {
  const std::string methods = "Methods: -lh0- -lh1- -lh5- -lh6- -lh7- -lhd- -lzs- -lz5- -pm0- -pm2-\r\n";
  const struct {
    const char* what;
    const wchar_t* name;
    std::string bytes;
  } rows[] = {
      {"a text", L"BOOK.LZH", "not an archive at all"},
      {"a text naming the methods", L"methods.lha", std::string(200, ' ') + methods + methods},
      {"an empty file", L"empty.lzh", ""},
      {"the stub alone", L"stub.exe", ProgramStub()},
      {"an archive past the part looked at", L"late.exe", StubOf(kLeadIn) + kArchive},
  };
  ProcessLzhLibrary.Unload();
  ASSERT_FALSE(LibraryIsLoaded());
  for (const auto& row : rows) {
    TempFolder temp;
    const std::wstring file = temp / row.name;
    ASSERT_TRUE(WriteBytes(file, row.bytes)) << row.what;
    EXPECT_FALSE(IsLzhArchive(file.c_str())) << row.what;
    const Extraction run = ExtractInto(temp.path(), file);
    ASSERT_EQ(2u, run.events.size()) << row.what;
    EXPECT_EQ(DialogEvent::kBox, run.events[0].kind) << row.what;
    EXPECT_EQ(kCannotExtract, run.events[0].text) << row.what;
    EXPECT_EQ(kFinished, run.events[1].text) << row.what;
    for (const DialogEvent& event : run.events) EXPECT_FALSE(event.busy) << row.what;
    EXPECT_FALSE(FolderExists(temp / L"out")) << row.what;
    // The arm says so by its outcome alone.
    RecordingReport report;
    EXPECT_EQ(std::vector<std::wstring>{L"NotThisFormat"},
              ExtractWith(ExtractLzh, file, temp / L"out\\", 0, &report).lines)
        << row.what;
    EXPECT_FALSE(report.started) << row.what;
    EXPECT_FALSE(LibraryIsLoaded()) << row.what;
  }
}

// Programs hold method ids in their code and tables (UNLHA32.DLL names every method it knows),
// but the headers those would start fail their checks: the LZH arm takes none of them, under
// any name, and never loads the library for them.
TEST(LzhDetection, ProgramsAreNotTakenForArchives) {
  const struct {
    const wchar_t* name;
    std::wstring program;
  } rows[] = {
      {L"program.lzh", ThisProgram()},
      {L"velk.lzh", BesideThisProgram(L"velk.exe")},
      {L"library.lzh", BesideThisProgram(L"UNLHA32.DLL")},
      {L"kernel32.lzh", InSystemFolder(L"kernel32.dll")},
      {L"user32.lha", InSystemFolder(L"user32.dll")},
      {L"notepad.exe", InSystemFolder(L"notepad.exe")},
  };
  ProcessLzhLibrary.Unload();
  ASSERT_FALSE(LibraryIsLoaded());
  for (const auto& row : rows) {
    TempFolder temp;
    const std::wstring file = temp / row.name;
    ASSERT_TRUE(CopyFileW(row.program.c_str(), file.c_str(), FALSE)) << Utf8(row.program);
    EXPECT_FALSE(IsLzhArchive(file.c_str())) << Utf8(row.program);
    RecordingReport report;
    EXPECT_EQ(std::vector<std::wstring>{L"NotThisFormat"},
              ExtractWith(ExtractLzh, file, temp / L"out\\", 0, &report).lines)
        << Utf8(row.program);
    EXPECT_FALSE(report.started) << Utf8(row.program);
    EXPECT_FALSE(FolderExists(temp / L"out")) << Utf8(row.program);
    EXPECT_FALSE(LibraryIsLoaded()) << Utf8(row.program);
  }
}

TEST(LzhDetection, AMissingFileIsNoArchive) {
  TempFolder temp;
  EXPECT_FALSE(IsLzhArchive((temp / L"missing.lzh").c_str()));
  EXPECT_FALSE(IsLzhArchive(temp.path().c_str()));
}

}  // namespace
