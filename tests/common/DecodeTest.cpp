#include "common/Decode.h"

#include <gtest/gtest.h>

#include "tests/support/TestSupport.h"

namespace {

TEST(DecodeForShowing, WhatTheCodePageCannotReadShowsAsReplacementCharacters) {
  const struct {
    std::string bytes;
    UINT codePage;
    std::wstring shown;
    bool clean;
  } cases[] = {
      {"\xd5\xd5\xc6\xac.jpg", 936, L"照片.jpg", true},
      {"", 936, L"", true},
      // Ａ (A3 C1 in GBK) is no Big5 character: its lead byte alone is lost, its trail read again.
      {"\xa3\xc1.jpg", 950, L"\xFFFD\xFFFD.jpg", false},
      // A trail byte that is a backslash after a lead byte that makes nothing with it.
      {"\x81\x5c" "a", 949, L"\xFFFD\\a", false},
      // A lead byte at the end.
      {"ab\xb0", 949, L"ab\xFFFD", false},
      // UTF-8 from macOS, decomposed, comes out composed, around a byte that is no UTF-8.
      {"\xe1\x84\x92\xe1\x85\xa1\xe1\x86\xab.txt", CP_UTF8, L"한.txt", true},
      {"\xe1\x84\x92\xe1\x85\xa1\xe1\x86\xab\xff.txt", CP_UTF8, L"한\xFFFD.txt", false},
  };
  for (const auto& c : cases) {
    std::wstring shown = L"left over";
    EXPECT_EQ(c.clean, DecodeForShowing(c.bytes.data(), c.bytes.size(), c.codePage, shown)) << Utf8(c.shown);
    EXPECT_EQ(c.shown, shown) << Utf8(c.shown);
  }
}

}  // namespace
