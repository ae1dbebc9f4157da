/*
 * Checks LacksEndBlock against RAR 4 and RAR 5 volumes built in memory, whole, cut short, padded
 * or with a damaged checksum. Each row of the table pairs a volume with the expected answer, and
 * one loop hands over only the volume's leading and trailing bytes. An answer of 0 also covers
 * input where no end is demanded: a RAR 4 archive not marked as a volume, a leading program, or
 * nothing.
 */
#include "extract/rar/RarVolumeEnd.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string>

#include "tests/support/RarWriter.h"

namespace {

std::string Bytes(const std::initializer_list<int>& values) {
  std::string bytes;
  for (int value : values) bytes += char(value);
  return bytes;
}

TEST(RarVolumeEnd, TellsAMissingEndFromTheFirstAndLastBytes) {
  // The explicit length keeps the final zero byte, where a plain C string would stop after seven.
  const std::string signature5("Rar!\x1a\x07\x01\x00", 8);
  const std::string five = MakeRar5({{L"a.txt", "a"}});
  const std::string four = MakeRar4({{L"a.txt", "a"}});
  std::string badCrc5 = five;
  // The end block is the last 8 bytes here, so this flips a bit in its leading checksum and leaves
  // the length unchanged.
  badCrc5[five.size() - 8] ^= 1;
  std::string badCrc4 = AsVolume4(four);
  // A RAR 4 end block takes 7 bytes; indexing by four's size relies on AsVolume4 keeping the
  // length.
  badCrc4[four.size() - 7] ^= 1;
  struct Case {
    const char* what;
    std::string volume;
    int lacks;
  } cases[] = {
      {"RAR 5 whole", five, 0},
      {"RAR 5 one byte short", WithoutLast(five, 1), 1},
      {"RAR 5 with zeros after its end", five + std::string(20, '\0'), 0},
      {"RAR 5 with other bytes after its end", five + "x", 1},
      {"RAR 5 whose end has a wrong checksum", badCrc5, 1},
      // The end of a volume that another follows, with RAR's padding.
      {"RAR 5 volume", signature5 + Bytes({0x8b, 0x47, 0x51, 0x26, 0x03, 0x05, 0x04, 0x01}) + std::string(9, '\0'), 0},
      {"RAR 4 without its end", WithoutLast(four, 7), 0},
      {"RAR 4 volume whole", AsVolume4(four), 0},
      {"RAR 4 volume without its end", AsVolume4(WithoutLast(four, 7)), 1},
      {"RAR 4 volume whose end has a wrong checksum", badCrc4, 1},
      // An end block with the archive's checksum, the volume's number and room for a recovery
      // volume's record, as RAR writes in a volume.
      {"RAR 4 volume with a long end", AsVolume4(WithoutLast(four, 7)) +
           Bytes({0x5e, 0x96, 0x7b, 0x0f, 0x40, 0x14, 0x00, 0xbc, 0xad, 0x2f, 0xce, 0x00, 0x00}) + std::string(7, '\0'),
       0},
      {"a program before the archive", "MZ" + five, 0},
      {"nothing", "", 0},
  };
  for (const Case& c : cases) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(c.volume.data());
    // Short volumes are passed whole as both head and tail, so the two ranges may overlap; an
    // empty one gives two zero lengths.
    const size_t head = std::min(c.volume.size(), kVolumeHeadBytes);
    const size_t tail = std::min(c.volume.size(), kVolumeTailBytes);
    EXPECT_EQ(c.lacks, LacksEndBlock(bytes, head, bytes + c.volume.size() - tail, tail)) << c.what;
  }
}

}  // namespace
