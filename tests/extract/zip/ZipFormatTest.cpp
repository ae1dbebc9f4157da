/*
 * Checks UnicodePathName, which gives the UTF-8 name held in an extra field of id 0x7075, or an
 * empty string when no such field counts. The first test builds extra fields byte by byte, so that
 * a case can spoil one property at a time. The second walks the central directories of real
 * archives with minizip and compares the names found, member by member. A field is tied to its
 * member by a CRC-32, so the stored name is passed along with the extra field.
 */
#include "extract/zip/ZipFormat.h"

#include <zlib.h>

#include <gtest/gtest.h>

#include "extract/zip/ZipFile.h"
#include "tests/support/TestSupport.h"

namespace {

// Four bytes, lowest first, as ZIP stores its numbers, whatever the byte order of the machine:
// 0x5F000000 becomes 00 00 00 5F.
std::string Little32(uint32_t value) {
  std::string bytes;
  for (int shift = 0; shift < 32; shift += 8) bytes += char(value >> shift);
  return bytes;
}

uint32_t Crc(const std::string& bytes) {
  return uint32_t(crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), uInt(bytes.size())));
}

// One extra field: its id, its size (as given, or the size of `data`), and `data`.
std::string Field(uint16_t id, const std::string& data, int size = -1) {
  // A size that is given is written even if untrue. `good` has 15 bytes, so the "cut short" case
  // states 16 and its data ends one byte early.
  const size_t stated = size < 0 ? data.size() : size_t(size);
  return std::string{char(id), char(id >> 8), char(stated), char(stated >> 8)} + data;
}

TEST(UnicodePathName, OnlyAFieldOfVersionOneForTheStoredNameCounts) {
  const std::string stored = "\xc6\xdf\xb8\xf6.txt";  // 七个.txt in GBK
  const std::string utf8 = "\xe4\xb8\x83\xe4\xb8\xaa.txt";
  // The CRC is of the GBK bytes as stored, not of the UTF-8 name that follows it.
  const std::string good = "\x01" + Little32(Crc(stored)) + utf8;
  const std::string timestamp = Field(0x5455, std::string("\x03", 1) + Little32(0x5F000000));
  const struct {
    const char* what;
    std::string extra;
    std::string expected;
  } cases[] = {
      {"good", Field(0x7075, good), utf8},
      {"after another field", timestamp + Field(0x7075, good), utf8},
      {"stale CRC", Field(0x7075, "\x01" + Little32(Crc(stored) ^ 1) + utf8), ""},
      {"version 2", Field(0x7075, "\x02" + Little32(Crc(stored)) + utf8), ""},
      {"cut short", Field(0x7075, good, int(good.size()) + 1), ""},
      {"header cut short", Field(0x7075, good).substr(0, 3), ""},
      {"no name", Field(0x7075, "\x01" + Little32(Crc(stored))), ""},
      {"a name that is no UTF-8", Field(0x7075, "\x01" + Little32(Crc(stored)) + stored), ""},
      {"a zero byte in the name", Field(0x7075, "\x01" + Little32(Crc(stored)) + std::string("a\0b", 3)), ""},
      {"no such field", timestamp, ""},
      {"empty", "", ""},
      {"the first that counts", Field(0x7075, "\x02" + Little32(Crc(stored)) + "v2") + Field(0x7075, good), utf8},
  };
  // In the last case the version 2 field must not end the search, as the good one stands behind
  // it.
  for (const auto& c : cases) {
    const auto* extra = reinterpret_cast<const unsigned char*>(c.extra.data());
    EXPECT_EQ(c.expected, UnicodePathName(extra, c.extra.size(), stored.data(), stored.size())) << c.what;
  }
}

// The extra field of every member of the archive, read from its central directory, with the
// member's Unicode Path name.
std::vector<std::string> UnicodePathNames(const std::wstring& archive) {
  ScopedZip zip(OpenZip(archive.c_str()));
  EXPECT_TRUE(zip) << Utf8(archive);
  std::vector<std::string> found;
  if (!zip) return found;
  // Name and extra field lengths are 16-bit numbers in ZIP, so 65536 bytes hold the longest. The
  // buffers are reused, so the lengths in `info` must go along: bytes of a longer earlier member
  // may remain behind the current ones.
  std::vector<char> name(0x10000);
  std::vector<unsigned char> extra(0x10000);
  for (int status = unzGoToFirstFile(zip.get()); status == UNZ_OK; status = unzGoToNextFile(zip.get())) {
    unz_file_info64 info;
    EXPECT_EQ(UNZ_OK, unzGetCurrentFileInfo64(zip.get(), &info, name.data(), uLong(name.size()), extra.data(),
                                              uLong(extra.size()), nullptr, 0));
    found.push_back(UnicodePathName(extra.data(), info.size_file_extra, name.data(), info.size_filename));
  }
  return found;
}

TEST(UnicodePathName, FieldsThatOtherToolsWroteAreRead) {
  SKIP_WITHOUT_FIXTURES();
  const std::string rooms = "\xe4\xb8\x83\xe4\xb8\xaa\xe6\x88\xbf\xe9\x97\xb4.txt";  // 七个房间.txt
  const struct {
    const wchar_t* archive;
    std::vector<std::string> expected;
  } cases[] = {
      // A GBK name with its field.
      {L"zip/zip2/tests/data/chinese.zip", {rooms}},
      // Four fields on one member: an empty name, version 2, a stale CRC, and the good one.
      {L"zip/yauzl/test/success/unicode-path-extra-field.zip", {rooms}},
      // Names in CP437, two of whose fields are stale.
      {L"zip/libarchive/test_read_format_zip_7075_utf8_paths.zip", {"", "", "", "File 4 - \xc3\xa5.txt"}},
      {L"zip/jszip/test/ref/winrar_utf8_in_name.zip", {"\xe2\x82\xac" "15.txt"}},
      {L"zip/zip2/tests/data/non_utf8.zip", {"", ""}},
  };
  for (const auto& c : cases) EXPECT_EQ(c.expected, UnicodePathNames(Fixture(c.archive))) << Utf8(c.archive);
}

}  // namespace
