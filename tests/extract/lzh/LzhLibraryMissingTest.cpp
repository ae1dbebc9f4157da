// Built twice: into a folder without UNLHA32.DLL, and beside a UNLHA32.DLL that lacks one of
// the nine entry points. Either way the library is not usable.
#include <gtest/gtest.h>

#include "extract/lzh/LzhLibrary.h"
#include "tests/support/DialogHost.h"
#include "tests/support/LzhMaker.h"
#include "tests/support/TestSupport.h"
#include "tests/support/Texts.h"

namespace {

TEST(LzhLibraryMissing, LoadFailsAndLeavesNothingLoaded) {
  LzhLibrary library;
  EXPECT_EQ(0, library.Load());
  EXPECT_EQ(nullptr, GetModuleHandleW(L"UNLHA32.DLL"));
  // A later load tries again from the start, and fails the same way.
  EXPECT_EQ(0, library.Load());
  EXPECT_FALSE(library.List(L"C:\\any.lzh", 932).opened);
}

TEST(LzhLibraryMissing, TheUserIsToldOnceAndTheRunEnds) {
  TempFolder temp;
  ASSERT_TRUE(WriteBytes(temp / L"a.lzh", MakeLzh({{"a.txt", "a"}})));
  for (int run = 0; run < 2; ++run) {
    DialogHost host;
    host.Extract(temp / L"a.lzh", temp / L"out\\");
    const std::vector<DialogEvent> events = host.TakeEvents();
    ASSERT_EQ(2u, events.size());
    EXPECT_EQ(DialogEvent::kBox, events[0].kind);
    EXPECT_EQ(kLzhLibraryMissing, events[0].text);
    EXPECT_EQ(kBoxCaption, events[0].caption);
    EXPECT_EQ(0u, events[0].style);
    EXPECT_EQ(kFinished, events[1].text);
    EXPECT_FALSE(FolderExists(temp / L"out"));
  }
}

#ifdef VELK_NO_LIBRARY_HERE
// A library planted in the current folder, as beside a downloaded archive, is never loaded.
TEST(LzhLibraryMissing, TheCurrentFolderIsNotSearched) {
  wchar_t program[MAX_PATH];
  GetModuleFileNameW(nullptr, program, MAX_PATH);
  std::wstring real = program;
  real = real.substr(0, real.rfind(L'\\'));
  real = real.substr(0, real.rfind(L'\\')) + L"\\UNLHA32.DLL";
  TempFolder planted;
  ASSERT_TRUE(CopyFileW(real.c_str(), (planted / L"UNLHA32.DLL").c_str(), FALSE));
  wchar_t previous[MAX_PATH];
  GetCurrentDirectoryW(MAX_PATH, previous);
  SetCurrentDirectoryW(planted.path().c_str());
  LzhLibrary library;
  EXPECT_EQ(0, library.Load());
  SetCurrentDirectoryW(previous);
  EXPECT_EQ(nullptr, GetModuleHandleW(L"UNLHA32.DLL"));
}
#endif

}  // namespace
