/*
 * Checks how UNLHA32.DLL is loaded, used for listings and let go: one test drives an LzhLibrary of
 * its own, the other runs two extractions and then unloads the shared ProcessLzhLibrary.
 */
#include "extract/lzh/LzhLibrary.h"

#include <gtest/gtest.h>

#include "tests/support/DialogHost.h"
#include "tests/support/LzhMaker.h"
#include "tests/support/TestSupport.h"

namespace {

enum CodePageRow { k932, k936, k950, k949 };

std::wstring Data(const wchar_t* name) { return TestData(std::wstring(L"lzh/") + name); }

bool LibraryIsLoaded() { return GetModuleHandleW(L"UNLHA32.DLL") != nullptr; }

TEST(LzhLibrary, LoadsOnceAndListsAfresh) {
  TempFolder temp;
  ASSERT_TRUE(WriteBytes(temp / L"two.lzh", MakeLzh({{"a/b.txt", "1"}, {"c.txt", "22"}})));

  ASSERT_TRUE(WriteBytes(temp / L"bad.lzh", "no archive"));
  {
    LzhLibrary library;
    // Before Load, even a good archive comes back as not opened.
    EXPECT_FALSE(library.List((temp / L"two.lzh").c_str(), 932).opened);
    ASSERT_EQ(1, library.Load());
    ASSERT_EQ(1, library.Load());
    const LzhListing two = library.List((temp / L"two.lzh").c_str(), 932);
    ASSERT_TRUE(two.opened);
    ASSERT_EQ(2u, two.members.size());
    // The member stored as a/b.txt is listed with a backslash.
    EXPECT_STREQ(L"a\\b.txt", two.members[0].name);
    EXPECT_EQ(2u, two.members[1].size);
    EXPECT_FALSE(two.damaged);
    // The same object has just listed two members; none of them may linger in this result.
    const LzhListing bad = library.List((temp / L"bad.lzh").c_str(), 932);
    EXPECT_FALSE(bad.opened);
    EXPECT_TRUE(bad.members.empty());
  }
}

// Had the second run loaded the library again, one free would leave it loaded.
TEST(LzhLibrary, ASecondRunDoesNotLoadAgain) {
  TempFolder temp;
  for (int run = 0; run < 2; ++run) ExtractInto(temp.path(), Data(L"cp936.lzh"), k936);
  // Without this, the check after Unload would also pass if the runs had loaded nothing.
  ASSERT_TRUE(LibraryIsLoaded());
  ProcessLzhLibrary.Unload();
  EXPECT_FALSE(LibraryIsLoaded());
}

}  // namespace
