/*
 * Checks that the destination is the path up to its last dot, even one in a folder's name, without
 * further dots before it and with a backslash added; a path without a dot gives an empty text.
 */
#include "app/ArchivePath.h"

#include <gtest/gtest.h>

#include "tests/support/TestSupport.h"

namespace {

TEST(DestinationFor, IsTheArchivePathWithoutItsExtension) {
  struct Case {
    const wchar_t* archive;
    const wchar_t* destination;
  } cases[] = {
      {L"C:\\down\\pics.zip", L"C:\\down\\pics\\"},
      {L"C:\\down\\pics..zip", L"C:\\down\\pics\\"},
      {L"C:\\down\\pics.tar.gz", L"C:\\down\\pics.tar\\"},
      {L"C:\\down.old\\pics", L"C:\\down\\"},
      {L"C:\\down\\.zip", L"C:\\down\\\\"},
      {L"...zip", L"\\"},
      {L"C:\\down\\pics", L""},
      {L"", L""},
  };
  for (const Case& c : cases) EXPECT_EQ(c.destination, DestinationFor(c.archive)) << Utf8(c.archive);
}

}  // namespace
