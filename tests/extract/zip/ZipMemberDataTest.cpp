/*
 * Reads ZIP members through ZipMemberData and compares the result of the open, the data and the
 * result of the finish with what is expected. The steps have a fixed order: Locate makes a member
 * current and fetches its information and extra field, OpenCurrent hands both to the reader, and
 * ReadToEnd reads until done() and then asks Finish for the verdict. ReadMember joins these steps
 * and returns an Outcome. The expected contents are computed anew here, so Lcg, Text and Noise
 * must keep giving the very bytes that the sample archives hold.
 */
#include "extract/zip/ZipMemberData.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "extract/zip/ZipFile.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ZipMaker.h"

namespace {

// The contents that tests/data/zip/samples.py writes, to compare with.
class Lcg {
 public:
  explicit Lcg(uint32_t seed) : x_(seed) {}
  uint32_t Next() {
    // Unsigned arithmetic may wrap here, as just the low 31 bits are kept. From seed 1 the first
    // state is 1103527590, and the value returned, its bits from 16 up, is 16838.
    x_ = (x_ * 1103515245u + 12345u) & 0x7FFFFFFFu;
    return x_ >> 16;
  }

 private:
  uint32_t x_;
};

// The cut at `size` counts bytes, so it may split a character. The seed is fixed, so a shorter
// text is the beginning of a longer one. The first value is 16838, and 16838 % 16 is 6, so the
// first line starts with 000000 and the seventh word.
std::string Text(size_t size) {
  static const char* const kWords[] = {u8"압축", u8"파일",   u8"풀기",  u8"日本語", u8"文字", u8"漢字",
                                       u8"中文", u8"名稱",   "archive", "member",   "data",   "block",
                                       u8"한글", u8"テスト", u8"编码",  "zip"};
  Lcg lcg(1);
  std::string text;
  for (int line = 0; text.size() < size; ++line) {
    char number[16];
    snprintf(number, sizeof number, "%06d", line);
    text += number;
    for (int i = 0; i < 8; ++i) {
      text += ' ';
      text += kWords[lcg.Next() % 16];
    }
    text += '\n';
  }
  return text.substr(0, size);
}

std::string Noise(size_t size) {
  Lcg lcg(2);
  std::string noise(size, '\0');
  for (char& c : noise) c = char(lcg.Next() & 0xFF);
  return noise;
}

// The second noise and the second text repeat the first ones from 43000 bytes back (3000 + 40000).
// That is beyond the 32 KiB window of Deflate but within the 64 KiB of Deflate64, so a window that
// is too small would show. The whole is 153000 bytes.
std::string Far() { return Noise(3000) + Text(40000) + Noise(3000) + Text(107000); }
std::string Small() { return Text(3000); }
std::string Mid() { return Text(70000); }
std::string Noise70k() { return Noise(70000); }
std::string Hello() { return "hello, world\n"; }

constexpr UINT kJapanese = 932;
constexpr UINT kKorean = 949;
const wchar_t kJapanesePassword[] = L"パスワード";

// `open` starts as an error, so that a member that was never opened cannot pass for a good one.
// `data` keeps what was read even when the finish tells of damage.
struct Outcome {
  ZipDataResult open = ZipDataResult::ReadError;
  ZipDataResult finish = ZipDataResult::Unfinished;  // as it is when the open failed
  uint16_t method = 0;
  std::string data;
};

// Makes `member` of the open `zip` current and reads its information and extra field.
bool Locate(unzFile zip, const char* member, unz_file_info64& info, std::vector<uint8_t>& extra) {
  // The length of an extra field is a 16-bit number, so 65535 bytes hold any of them; the vector
  // is cut to the true length below. The name is matched with its case, as stored.
  extra.assign(0xFFFF, 0);
  if (unzLocateFile(zip, member, 1) != UNZ_OK ||
      unzGetCurrentFileInfo64(zip, &info, nullptr, 0, extra.data(), uLong(extra.size()), nullptr, 0) != UNZ_OK) {
    return false;
  }
  extra.resize(info.size_file_extra);
  return true;
}

ZipDataResult OpenCurrent(ZipMemberData& reader, unzFile zip, const unz_file_info64& info,
                          const std::vector<uint8_t>& extra, const wchar_t* password, UINT codePage) {
  // A null password reaches Open as a null pointer, and the code page is then unused; an empty
  // string would still count as a password given. `given` ends with this call, so its address must
  // not be used after Open.
  const ZipPassword given = {password, password ? wcslen(password) : 0, codePage};
  return reader.Open(zip, info, extra.data(), extra.size(), password ? &given : nullptr);
}

// Reads the open member to its end, `block` bytes at a time, and finishes it.
void ReadToEnd(ZipMemberData& reader, size_t block, Outcome& outcome) {
  std::vector<uint8_t> buffer(block);
  // The loop ends on done(), not on a Read of no bytes, so done() has to turn true after damage
  // too, or the loop would not end. Finish comes last because a CRC or an authentication code can
  // be judged only over the whole data.
  while (!reader.done()) {
    const size_t read = reader.Read(buffer.data(), block);
    outcome.data.append(reinterpret_cast<const char*>(buffer.data()), read);
  }
  outcome.finish = reader.Finish();
}

// Reads `member` of `archive` whole through ZipMemberData.
Outcome ReadMember(const std::wstring& archive, const char* member, const wchar_t* password = nullptr,
                   UINT codePage = kJapanese, size_t block = ZipMemberData::kBlockBytes) {
  Outcome outcome;
  ScopedZip zip(OpenZip(archive.c_str()));
  unz_file_info64 info;
  std::vector<uint8_t> extra;
  if (!zip || !Locate(zip.get(), member, info, extra)) {
    ADD_FAILURE() << Utf8(archive) << " has no member " << member;
    return outcome;
  }
  // Declared after `zip`, so that it is destroyed first, while the archive's handle is still
  // there.
  ZipMemberData reader;
  outcome.open = OpenCurrent(reader, zip.get(), info, extra, password, codePage);
  outcome.method = reader.method();
  if (outcome.open == ZipDataResult::Ok) ReadToEnd(reader, block, outcome);
  return outcome;
}

std::wstring Data(const wchar_t* name) { return TestData(std::wstring(L"zip\\") + name); }

// Where the stored bytes of `member` begin in `archive`, and how many there are.
bool StoredBytes(const std::wstring& archive, const char* member, uint64_t& start, uint64_t& size) {
  ScopedZip zip(OpenZip(archive.c_str()));
  unz_file_info64 info;
  std::vector<uint8_t> extra;
  if (!zip || !Locate(zip.get(), member, info, extra) ||
      unzOpenCurrentFile2(zip.get(), nullptr, nullptr, 1) != UNZ_OK) {
    return false;
  }
  // Opened raw and not yet read from, the stream stands at the first stored byte, just past the
  // local header. In an encrypted member that is the salt or the encryption header, not the data.
  start = unzGetCurrentFileZStreamPos64(zip.get());
  size = info.compressed_size;
  unzCloseCurrentFile(zip.get());
  return true;
}

// A copy of `archive` in `temp` with the bits of one byte flipped, `at` bytes into the stored
// bytes of `member` (from their end when negative).
std::wstring FlipByte(const TempFolder& temp, const wchar_t* archive, const char* member, long long at) {
  std::string bytes = ReadBytes(Data(archive));
  uint64_t start = 0;
  uint64_t size = 0;
  EXPECT_TRUE(StoredBytes(Data(archive), member, start, size));
  // With `at` -1 this is start + size - 1, the last stored byte.
  const uint64_t offset = at >= 0 ? start + uint64_t(at) : start + size - uint64_t(-at);
  EXPECT_LT(offset, bytes.size());
  bytes[size_t(offset)] = char(~bytes[size_t(offset)]);
  // `at` is part of the name, so that two copies of one archive fit in one folder:
  // 40000-aes256.zip and -1-aes256.zip.
  const std::wstring copy = temp / (std::to_wstring(at) + L"-" + archive);
  EXPECT_TRUE(WriteBytes(copy, bytes));
  return copy;
}

// A row with a missing or wrong password has `finish` Unfinished, because ReadToEnd is not
// reached. A row that finishes Ok must name its `contents`, since the test calls it without
// looking for null.
struct Case {
  const wchar_t* archive;  // under tests/data/zip
  const char* member;
  const wchar_t* password;
  UINT codePage;
  ZipDataResult open;
  ZipDataResult finish;
  std::string (*contents)() = nullptr;  // what an Ok finish must have read
};

const Case kCases[] = {
    // Deflate64 and bzip2 over several windows and blocks.
    {L"deflate64.zip", u8"見本.txt", nullptr, kJapanese, ZipDataResult::Ok, ZipDataResult::Ok, Far},
    {L"bzip2.zip", u8"样本.txt", nullptr, kJapanese, ZipDataResult::Ok, ZipDataResult::Ok, Far},
    {L"mixed.zip", "first.txt", nullptr, kJapanese, ZipDataResult::Ok, ZipDataResult::Ok, Small},
    // ZipCrypto: its check byte from the CRC (7-Zip) or from the DOS time (Info-ZIP's data
    // descriptor); stored, deflated and Deflate64.
    {L"zipcrypto.zip", "small.txt", L"secret", kJapanese, ZipDataResult::Ok, ZipDataResult::Ok, Small},
    {L"zipcrypto.zip", "hello.txt", L"secret", kJapanese, ZipDataResult::Ok, ZipDataResult::Ok, Hello},
    {L"zipcrypto.zip", "small.txt", L"Secret", kJapanese, ZipDataResult::WrongPassword, ZipDataResult::Unfinished},
    {L"zipcrypto.zip", "small.txt", nullptr, kJapanese, ZipDataResult::NeedsPassword, ZipDataResult::Unfinished},
    {L"zipcrypto_dd.zip", "small.txt", L"secret", kJapanese, ZipDataResult::Ok, ZipDataResult::Ok, Small},
    {L"zipcrypto_dd.zip", "hello.txt", L"secret", kJapanese, ZipDataResult::Ok, ZipDataResult::Ok, Hello},
    {L"zipcrypto_deflate64.zip", "mid.txt", L"secret", kJapanese, ZipDataResult::Ok, ZipDataResult::Ok, Mid},
    // A non-ASCII password: the bytes of the names' code page first, then UTF-8.
    {L"password_cp932.zip", "hello.txt", kJapanesePassword, kJapanese, ZipDataResult::Ok, ZipDataResult::Ok, Hello},
    {L"password_utf8.zip", "hello.txt", kJapanesePassword, kJapanese, ZipDataResult::Ok, ZipDataResult::Ok, Hello},
    {L"password_utf8.zip", "hello.txt", kJapanesePassword, CP_UTF8, ZipDataResult::Ok, ZipDataResult::Ok, Hello},
    {L"password_utf8.zip", "hello.txt", L"パスワー", kJapanese, ZipDataResult::WrongPassword,
     ZipDataResult::Unfinished},
    // Its code page 932 bytes pass the check byte too, but do not decode: the UTF-8 ones are
    // taken.
    {L"password_twin.zip", "small.txt", L"パスワード236", kJapanese, ZipDataResult::Ok, ZipDataResult::Ok, Small},
    // WinZip AES: 128-, 192- and 256-bit keys; AE-2 (no CRC) and AE-1 (a CRC that counts);
    // deflated, stored (a member longer than one buffer of input) and Deflate64 inside.
    {L"aes128.zip", "small.txt", L"secret", kJapanese, ZipDataResult::Ok, ZipDataResult::Ok, Small},
    {L"aes192.zip", "small.txt", L"secret", kJapanese, ZipDataResult::Ok, ZipDataResult::Ok, Small},
    {L"aes256.zip", u8"표본.txt", L"secret", kJapanese, ZipDataResult::Ok, ZipDataResult::Ok, Mid},
    {L"aes256.zip", "noise.bin", L"secret", kJapanese, ZipDataResult::Ok, ZipDataResult::Ok, Noise70k},
    {L"aes256.zip", "hello.txt", L"secret", kJapanese, ZipDataResult::Ok, ZipDataResult::Ok, Hello},
    {L"aes256.zip", u8"표본.txt", L"Secret", kJapanese, ZipDataResult::WrongPassword, ZipDataResult::Unfinished},
    {L"aes256.zip", u8"표본.txt", nullptr, kJapanese, ZipDataResult::NeedsPassword, ZipDataResult::Unfinished},
    {L"aes256_ae1.zip", "small.txt", L"secret", kJapanese, ZipDataResult::Ok, ZipDataResult::Ok, Small},
    {L"aes256_ae1_badcrc.zip", "small.txt", L"secret", kJapanese, ZipDataResult::Ok, ZipDataResult::Damaged},
    {L"aes256_deflate64.zip", "mid.txt", L"secret", kJapanese, ZipDataResult::Ok, ZipDataResult::Ok, Mid},
};

// A password in another code page than the names' is found only by the last form tried, in the
// system's ANSI code page, where an archiver of that system put it.
TEST(ZipData, APasswordOfAnotherPageOpensOnlyInTheSystemsOwn) {
  // The page given is 949, while the password's bytes in the archive are of code page 932. The
  // archive is a fixed file, so a given system gets the same result in each run and an exact one
  // can be expected.
  const Outcome outcome = ReadMember(Data(L"password_cp932.zip"), "hello.txt", kJapanesePassword, kKorean);
  if (GetACP() == 932) {
    EXPECT_EQ(ZipDataResult::Ok, outcome.finish);
  } else {
    EXPECT_EQ(ZipDataResult::WrongPassword, outcome.open);
    EXPECT_EQ(ZipDataResult::Unfinished, outcome.finish);
  }
}

TEST(ZipData, EveryMethodAndEncryption) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(Utf8(c.archive) + " " + c.member + (c.password ? " " + Utf8(c.password) : std::string()) + " cp" +
                 std::to_string(c.codePage));
    const Outcome outcome = ReadMember(Data(c.archive), c.member, c.password, c.codePage);
    EXPECT_EQ(c.open, outcome.open);
    EXPECT_EQ(c.finish, outcome.finish);
    if (c.finish == ZipDataResult::Ok) {
      // Compared inside EXPECT_TRUE, so that a mismatch does not print up to 153000 bytes.
      EXPECT_TRUE(outcome.data == c.contents());
    }
  }
}

// Overwrites two bytes in place, low byte first, so `at` + 1 must lie inside the string: 93
// becomes 5D 00.
void Write16(std::string& bytes, size_t at, uint16_t value) {
  bytes[at] = char(value & 0xFF);
  bytes[at + 1] = char(value >> 8);
}

// A one-member archive whose member says it is compressed with `method` and has the flags
// `flags`: minizip's writer takes only the methods it can write, so a stored member's headers
// are changed.
bool MakeZipOf(const std::wstring& path, const std::string& data, uint16_t method, uint16_t flags = 0) {
  if (!MakeZip(path, {{"member.bin", data, 0}})) return false;
  std::string bytes = ReadBytes(path);
  // The first find of each signature is taken. The data lies before the central directory, so it
  // must not contain the second signature itself.
  const size_t local = bytes.find("PK\x03\x04");
  const size_t central = bytes.find("PK\x01\x02");
  if (local == std::string::npos || central == std::string::npos) return false;
  // Flags and method stand at 6 and 8 in the local header and two bytes further on in the central
  // one. Both headers are changed, since a reader may compare them; the sizes and the CRC stay
  // those of the stored data.
  Write16(bytes, local + 6, flags);
  Write16(bytes, local + 8, method);
  Write16(bytes, central + 8, flags);
  Write16(bytes, central + 10, method);
  return WriteBytes(path, bytes);
}

// A copy of `archive` whose 0x9901 fields (both headers) have `version` and `strength`.
std::wstring WithAesField(const TempFolder& temp, const wchar_t* archive, uint16_t version, uint8_t strength) {
  std::string bytes = ReadBytes(Data(archive));
  // The id 0x9901 and the size 7, low bytes first. The length 4 is given because the last byte is
  // zero, which would end a plain literal. Counted from here, the version is at 4 and the strength
  // at 8.
  const std::string field("\x01\x99\x07\x00", 4);
  for (size_t at = bytes.find(field); at != std::string::npos; at = bytes.find(field, at + 1)) {
    Write16(bytes, at + 4, version);
    bytes[at + 8] = char(strength);
  }
  // Version and strength are in the name, so that the three copies of aes128.zip do not overwrite
  // one another.
  const std::wstring copy = temp / (std::to_wstring(version) + L"-" + std::to_wstring(strength) + L"-" + archive);
  EXPECT_TRUE(WriteBytes(copy, bytes));
  return copy;
}

TEST(ZipData, UnsupportedMethodsAreNamedWithoutAskingForAPassword) {
  TempFolder temp;
  ASSERT_TRUE(MakeZipOf(temp / L"zstd.zip", "\x28\xb5\x2f\xfd data", 93));
  struct {
    std::wstring archive;
    const char* member;
    uint16_t method;
  } cases[] = {
      {Data(L"ppmd.zip"), "small.txt", 98},
      {Data(L"aes256_lzma.zip"), "small.txt", 14},
      {temp / L"zstd.zip", "member.bin", 93},
  };
  for (const auto& c : cases) {
    // No password is given, yet the encrypted LZMA member must answer UnsupportedMethod, not
    // NeedsPassword. Its method is the 14 inside its AES field, not the 99 of its headers.
    const Outcome outcome = ReadMember(c.archive, c.member);
    EXPECT_EQ(ZipDataResult::UnsupportedMethod, outcome.open) << c.member;
    EXPECT_EQ(c.method, outcome.method) << c.member;
  }
}

TEST(ZipData, EncryptionsNotKnownAreTold) {
  TempFolder temp;
  // PKWARE's strong encryption: flags 0 and 6.
  ASSERT_TRUE(MakeZipOf(temp / L"strong.zip", std::string(64, 'x'), 8, 0x41));
  // Method 99 without the field that tells the AES key and the method inside.
  ASSERT_TRUE(MakeZipOf(temp / L"nofield.zip", std::string(64, 'x'), 99, 0x01));
  // Strengths 1 to 3 are the three key lengths, and versions 1 and 2 are AE-1 and AE-2, so
  // strength 4 and version 3 are unknown. The Ok row shows that rewriting the field does not by
  // itself stop the open; its finish is not checked, as version 1 makes the CRC count.
  struct {
    std::wstring archive;
    const char* member;
    ZipDataResult open;
  } cases[] = {
      {temp / L"strong.zip", "member.bin", ZipDataResult::UnsupportedEncryption},
      {WithAesField(temp, L"aes128.zip", 2, 4), "small.txt", ZipDataResult::UnsupportedEncryption},
      {WithAesField(temp, L"aes128.zip", 3, 1), "small.txt", ZipDataResult::UnsupportedEncryption},
      {WithAesField(temp, L"aes128.zip", 1, 1), "small.txt", ZipDataResult::Ok},
      {temp / L"nofield.zip", "member.bin", ZipDataResult::Damaged},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.open, ReadMember(c.archive, c.member, L"secret").open) << Utf8(c.archive);
  }
}

TEST(ZipData, PasswordsOfMinizipsWriter) {
  TempFolder temp;
  // 암호 in code page 949.
  ASSERT_TRUE(MakeZip(temp / L"korean.zip", {{"stored.txt", Small(), 0, false, "\xbe\xcf\xc8\xa3"},
                                             {"deflated.txt", Mid(), 8, false, "\xbe\xcf\xc8\xa3"}}));
  for (const char* member : {"stored.txt", "deflated.txt"}) {
    EXPECT_EQ(ZipDataResult::Ok, ReadMember(temp / L"korean.zip", member, L"암호", kKorean).finish) << member;
    // The writer's header is random: 1 time in 256 the UTF-8 bytes pass its check byte, and the
    // password is found wrong only at the end. A Korean system finds it in its ANSI code page.
    const Outcome other = ReadMember(temp / L"korean.zip", member, L"암호", kJapanese);
    if (GetACP() == 949) {
      EXPECT_EQ(ZipDataResult::Ok, other.finish) << member;
    } else {
      // A wrong password shows at the open, or it passes the check byte by chance and shows at the
      // finish. A stored member has no compressed stream that could break, so there the CRC has to
      // tell.
      EXPECT_TRUE(other.open == ZipDataResult::WrongPassword || other.finish == ZipDataResult::WrongPassword) << member;
    }
  }
}

TEST(ZipData, EmptyMembers) {
  TempFolder temp;
  ASSERT_TRUE(
      MakeZip(temp / L"empty.zip",
              {{"folder/", "", 0}, {"stored", "", 0}, {"deflated", "", 8}, {"encrypted", "", 8, false, "secret"}}));
  // The deflated member still stores the end of its stream, and the encrypted one its 12-byte
  // header, though neither holds data. The password is passed for the unencrypted members too and
  // must not disturb them.
  for (const char* member : {"folder/", "stored", "deflated", "encrypted"}) {
    const Outcome outcome = ReadMember(temp / L"empty.zip", member, L"secret");
    EXPECT_EQ(ZipDataResult::Ok, outcome.finish) << member;
    EXPECT_TRUE(outcome.data.empty()) << member;
  }
}

TEST(ZipData, DamageIsTold) {
  TempFolder temp;
  struct {
    std::wstring archive;
    const char* member;
    const wchar_t* password;
  } cases[] = {
      // AE-2 keeps no CRC: only the authentication code sees a changed byte of stored data,
      // or a changed code.
      {FlipByte(temp, L"aes256.zip", "noise.bin", 40000), "noise.bin", L"secret"},
      {FlipByte(temp, L"aes256.zip", "hello.txt", -1), "hello.txt", L"secret"},
      {FlipByte(temp, L"deflate64.zip", u8"見本.txt", 10000), u8"見本.txt", nullptr},
      {FlipByte(temp, L"bzip2.zip", u8"样本.txt", 10000), u8"样本.txt", nullptr},
  };
  // The open succeeds because the changed bytes lie past what it checks: in noise.bin the salt and
  // the password check take the first 18 stored bytes, and byte 40000 is data. The verdict has to
  // come from Finish.
  for (const auto& c : cases) {
    const Outcome outcome = ReadMember(c.archive, c.member, c.password);
    EXPECT_EQ(ZipDataResult::Ok, outcome.open) << c.member;
    EXPECT_EQ(ZipDataResult::Damaged, outcome.finish) << c.member;
  }
}

TEST(ZipData, AWrongPasswordThatPassesTheCheckByteIsStillWrong) {
  // One wrong ZipCrypto password in 256 has the right check byte; the data then fails.
  int passed = 0;
  // Some 7 or 8 of 2000 passwords can be expected to pass (2000 / 256), and the loop stops at the
  // second. Archive and passwords are fixed, so the same ones pass in each run.
  for (int i = 0; i < 2000 && passed < 2; ++i) {
    const std::wstring password = L"wrong" + std::to_wstring(i);
    const Outcome outcome = ReadMember(Data(L"zipcrypto.zip"), "small.txt", password.c_str());
    if (outcome.open != ZipDataResult::Ok) {
      EXPECT_EQ(ZipDataResult::WrongPassword, outcome.open);
      continue;
    }
    ++passed;
    // Data that fails after a right check byte has to be laid to the password, not told as
    // Damaged.
    EXPECT_EQ(ZipDataResult::WrongPassword, outcome.finish) << Utf8(password);
  }
  // Without this the test would also succeed if no password had reached the check of the finish.
  EXPECT_EQ(2, passed);
}

TEST(ZipData, NoMoreThanTheDeclaredSize) {
  SKIP_WITHOUT_FIXTURES();
  const std::wstring archive = Fixture(L"zip/libarchive/test_read_format_zip_size_exceeds_declared_deflate.zip");
  const Outcome first = ReadMember(archive, "first");
  EXPECT_EQ(ZipDataResult::Damaged, first.finish);
  // Reading stops at the ten bytes declared, and the member counts as damaged. The second member
  // of the same archive must not suffer from it.
  EXPECT_EQ(10u, first.data.size());
  EXPECT_EQ(ZipDataResult::Ok, ReadMember(archive, "second").finish);
}

TEST(ZipData, ArchivesFromOtherTools) {
  SKIP_WITHOUT_FIXTURES();
  // `size` counts the bytes handed out, so the members that end as Damaged still have theirs, 5
  // and 12. A failed open gives 0 bytes but still tells the method, which for the AES member is
  // the 8 inside.
  struct {
    const wchar_t* archive;
    const char* member;
    const wchar_t* password;
    ZipDataResult open;
    ZipDataResult finish;
    uint16_t method;
    uint64_t size;
  } cases[] = {
      {L"zip/libarchive/test_read_format_zip_traditional_encryption_data.zip", "bar.txt", L"12345678",
       ZipDataResult::Ok, ZipDataResult::Ok, 8, 495},
      {L"zip/libarchive/test_read_format_zip_traditional_encryption_data.zip", "foo.txt", L"12345678",
       ZipDataResult::Ok, ZipDataResult::Ok, 8, 495},
      {L"zip/libarchive/test_read_format_zip_traditional_encryption_data.zip", "foo.txt", L"1234567",
       ZipDataResult::WrongPassword, ZipDataResult::Unfinished, 8, 0},
      {L"zip/libarchive/test_read_format_zip_winzip_aes128.zip", "README", L"password", ZipDataResult::Ok,
       ZipDataResult::Ok, 8, 6818},
      {L"zip/libarchive/test_read_format_zip_winzip_aes128.zip", "README", L"12345678", ZipDataResult::WrongPassword,
       ZipDataResult::Unfinished, 8, 0},
      {L"zip/libarchive/test_read_format_zip_bzip2.zipx", "vimrc", nullptr, ZipDataResult::Ok, ZipDataResult::Ok, 12,
       912},
      {L"zip/libarchive/test_read_format_zip_lzma.zipx", "vimrc", nullptr, ZipDataResult::UnsupportedMethod,
       ZipDataResult::Unfinished, 14, 0},
      {L"zip/libarchive/test_read_format_zip_uncompressed_size_off_by_4gib.zip", "hello.txt", nullptr,
       ZipDataResult::Ok, ZipDataResult::Damaged, 0, 5},
      {L"zip/jszip/test/ref/invalid/crc32.zip", "Hello.txt", nullptr, ZipDataResult::Ok, ZipDataResult::Damaged, 0, 12},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf8(c.archive) + " " + c.member);
    const Outcome outcome = ReadMember(Fixture(c.archive), c.member, c.password);
    EXPECT_EQ(c.open, outcome.open);
    EXPECT_EQ(c.finish, outcome.finish);
    EXPECT_EQ(c.method, outcome.method);
    EXPECT_EQ(c.size, outcome.data.size());
  }
}

TEST(ZipData, ABzip2MemberBetweenTwoDeflatedOnes) {
  ScopedZip zip(OpenZip(Data(L"mixed.zip").c_str()));
  ASSERT_TRUE(zip);
  // One reader and one handle serve the three members, so an Open must clear what the method
  // before it left behind. Reading must not move the archive's place in its directory either, as
  // the walk goes on from there.
  ZipMemberData reader;
  std::vector<std::string> contents;
  std::vector<uint16_t> methods;
  for (int result = unzGoToFirstFile(zip.get()); result == UNZ_OK; result = unzGoToNextFile(zip.get())) {
    unz_file_info64 info;
    std::vector<uint8_t> extra(0xFFFF);
    ASSERT_EQ(UNZ_OK,
              unzGetCurrentFileInfo64(zip.get(), &info, nullptr, 0, extra.data(), uLong(extra.size()), nullptr, 0));
    extra.resize(info.size_file_extra);
    Outcome outcome;
    ASSERT_EQ(ZipDataResult::Ok, OpenCurrent(reader, zip.get(), info, extra, nullptr, kJapanese));
    methods.push_back(reader.method());
    ReadToEnd(reader, ZipMemberData::kBlockBytes, outcome);
    EXPECT_EQ(ZipDataResult::Ok, outcome.finish);
    contents.push_back(outcome.data);
  }
  // The outer parentheses keep the commas inside the braces from splitting the macro's arguments.
  EXPECT_EQ((std::vector<uint16_t>{8, 12, 8}), methods);
  EXPECT_TRUE((std::vector<std::string>{Small(), Mid(), Small()}) == contents);
}

TEST(ZipData, AnyBlockSizeGivesTheSameData) {
  struct {
    const wchar_t* archive;
    const char* member;
    const wchar_t* password;
    std::string (*contents)();
  } cases[] = {
      {L"deflate64.zip", u8"見本.txt", nullptr, Far},
      {L"bzip2.zip", u8"样本.txt", nullptr, Far},
      {L"aes256.zip", "noise.bin", L"secret", Noise70k},
      {L"aes256_deflate64.zip", "mid.txt", L"secret", Mid},
  };
  for (const auto& c : cases) {
    // Blocks of one byte cut the output at each possible place, 4097 falls out of step with powers
    // of two, and 262144 is more than any of these members holds.
    for (size_t block : {size_t(1), size_t(4097), size_t(256 * 1024)}) {
      const Outcome outcome = ReadMember(Data(c.archive), c.member, c.password, kJapanese, block);
      EXPECT_EQ(ZipDataResult::Ok, outcome.finish) << c.member << " in blocks of " << block;
      EXPECT_TRUE(outcome.data == c.contents()) << c.member << " in blocks of " << block;
    }
  }
}

TEST(ZipData, AMemberLeftHalfwayCanBeReadAgain) {
  struct {
    const wchar_t* archive;
    const char* member;
    const wchar_t* password;
  } cases[] = {
      {L"deflate64.zip", u8"見本.txt", nullptr},
      {L"aes256_deflate64.zip", "mid.txt", L"secret"},
      {L"bzip2.zip", u8"样本.txt", nullptr},
  };
  for (const auto& [archive, member, password] : cases) {
    SCOPED_TRACE(member);
    ScopedZip zip(OpenZip(Data(archive).c_str()));
    unz_file_info64 info;
    std::vector<uint8_t> extra;
    ASSERT_TRUE(zip && Locate(zip.get(), member, info, extra));
    std::vector<uint8_t> block(ZipMemberData::kBlockBytes);
    {
      // Destroyed with its data open and its fiber, if any, halfway through the stream.
      ZipMemberData left;
      ASSERT_EQ(ZipDataResult::Ok, OpenCurrent(left, zip.get(), info, extra, password, kJapanese));
      left.Read(block.data(), block.size());
    }
    ZipMemberData reader;
    ASSERT_EQ(ZipDataResult::Ok, OpenCurrent(reader, zip.get(), info, extra, password, kJapanese));
    // These members must hold more than one such Read gives, or done() would be true and Finish
    // would have a verdict instead of Unfinished.
    EXPECT_GT(reader.Read(block.data(), block.size()), 0u);
    EXPECT_FALSE(reader.done());
    EXPECT_EQ(ZipDataResult::Unfinished, reader.Finish());
    // The same reader, finished early, must start again from the member's beginning, as the total
    // below shows. `info` and `extra` are still right because the current member has not changed.
    ASSERT_EQ(ZipDataResult::Ok, OpenCurrent(reader, zip.get(), info, extra, password, kJapanese));
    Outcome outcome;
    ReadToEnd(reader, block.size(), outcome);
    EXPECT_EQ(ZipDataResult::Ok, outcome.finish);
    EXPECT_EQ(info.uncompressed_size, outcome.data.size());
  }
}

TEST(ZipData, ARightPasswordAfterAWrongOne) {
  for (const wchar_t* archive : {L"zipcrypto.zip", L"aes128.zip"}) {
    ScopedZip zip(OpenZip(Data(archive).c_str()));
    unz_file_info64 info;
    std::vector<uint8_t> extra;
    ASSERT_TRUE(zip && Locate(zip.get(), "small.txt", info, extra));
    ZipMemberData reader;
    EXPECT_EQ(ZipDataResult::WrongPassword, OpenCurrent(reader, zip.get(), info, extra, L"Secret", kJapanese));
    // A failed open leaves the reader done, so a loop on done() would end at once. The next open
    // follows without a Finish or a new Locate.
    EXPECT_TRUE(reader.done());
    ASSERT_EQ(ZipDataResult::Ok, OpenCurrent(reader, zip.get(), info, extra, L"secret", kJapanese));
    Outcome outcome;
    ReadToEnd(reader, ZipMemberData::kBlockBytes, outcome);
    EXPECT_EQ(ZipDataResult::Ok, outcome.finish) << Utf8(archive);
    EXPECT_TRUE(outcome.data == Small()) << Utf8(archive);
  }
}

}  // namespace
