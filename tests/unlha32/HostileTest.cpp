// UNLHA32.DLL on hostile and damaged archives: nothing is written outside the destination, and
// damage costs only what it touches.

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "common/Scoped.h"
#include "tests/support/LzhMaker.h"
#include "tests/support/TestSupport.h"
#include "tests/unlha32/Unlha32Support.h"

namespace {

// --- hostile archives -----------------------------------------------------------------------

struct RegressionCase {
  const wchar_t* archive;
  std::vector<int> results;         // one per listed member, in listing order
  std::vector<std::wstring> tree;   // what the destination holds afterwards
};

const RegressionCase kRegressions[] = {
    // A name from the root, "/tmp/absolute_path.txt": written below the destination.
    {L"abspath.lzh", {UNLHA_OK}, {L"tmp\\", L"tmp\\absolute_path.txt"}},
    // A name with a terminal escape sequence, in /tmp.
    {L"badterm.lzh", {UNLHA_ERROR_UNSAFE_NAME}, {}},
    {L"dir.lzh", {UNLHA_OK}, {L"dir\\"}},
    {L"dotdot.lzh", {UNLHA_ERROR_UNSAFE_NAME, UNLHA_ERROR_UNSAFE_NAME}, {}},
    {L"multiple.lzh",
     {UNLHA_OK, UNLHA_OK, UNLHA_OK, UNLHA_OK, UNLHA_OK},
     {L"file1.txt", L"file2-1.txt", L"file2-2.txt", L"file3.txt", L"file4.txt"}},
    // A link foo.txt -> bar.txt, then a file foo.txt: both commands name foo.txt and get the
    // file, the last member of that name; no link and no bar.txt.
    {L"symlink1.lzh", {UNLHA_OK, UNLHA_OK}, {L"foo.txt"}},
    // A link etc -> ../../etc (or /tmp), then etc/passwd: the link is refused, so passwd lands
    // in an ordinary folder etc inside the destination.
    {L"symlink2.lzh", {UNLHA_ERROR_SYMLINK, UNLHA_OK}, {L"etc\\", L"etc\\passwd"}},
    {L"symlink3.lzh", {UNLHA_ERROR_SYMLINK, UNLHA_OK}, {L"etc\\", L"etc\\passwd"}},
    // An -lh5- member cut short: it fails and leaves nothing, not even a partial file.
    {L"truncated.lzh", {UNLHA_ERROR_DAMAGED_DATA}, {}},
    {L"unixsep.lzh", {UNLHA_OK}, {L"SUBDIR\\", L"SUBDIR\\SUBDIR2\\", L"SUBDIR\\SUBDIR2\\HELLO.TXT"}},
};

TEST(Unlha32, HostileArchivesWriteNothingOutsideTheDestination) {
  SKIP_WITHOUT_FIXTURES();
  for (const RegressionCase& row : kRegressions) {
    const std::wstring archive = LhasaArchive(std::wstring(L"regression\\") + row.archive);
    TempFolder root;
    const std::wstring destination = root / L"dest";
    const Listing listing = List(archive, 932);
    std::vector<int> results;
    for (const LzhEntryInfo& info : listing.entries) results.push_back(Extract(archive, destination, VelkName(info)));
    EXPECT_EQ(results, row.results) << Narrow(row.archive);
    std::vector<std::wstring> inside;
    for (const std::wstring& entry : ListTree(root.path())) {
      ASSERT_EQ(entry.compare(0, 5, L"dest\\"), 0) << Narrow(row.archive) << " wrote " << Narrow(entry);
      if (entry.size() > 5) inside.push_back(entry.substr(5));
    }
    EXPECT_EQ(inside, row.tree) << Narrow(row.archive);
  }
  // Where abspath.lzh's member would be if its name had been taken as it stands.
  EXPECT_FALSE(FileExists(L"\\tmp\\absolute_path.txt"));
  EXPECT_FALSE(FileExists(L"C:\\tmp\\absolute_path.txt"));
}

TEST(Unlha32, SymlinkFileIsTheStoredFileNotALink) {
  SKIP_WITHOUT_FIXTURES();
  TempFolder destination;
  const std::wstring archive = LhasaArchive(L"regression\\symlink1.lzh");
  ASSERT_EQ(Extract(archive, destination.path(), L"foo.txt"), UNLHA_OK);
  const std::string data = ReadBytes(destination / L"foo.txt");
  EXPECT_EQ(data.size(), 12u);
  EXPECT_EQ(Crc16(data), 0x9778);
  EXPECT_FALSE(GetFileAttributesW((destination / L"foo.txt").c_str()) & FILE_ATTRIBUTE_REPARSE_POINT);
}

// --- names that Windows cannot hold as they stand -----------------------------------------------

struct HostileName {
  const char* stored;
  const wchar_t* listed;
  int result;
};

const HostileName kHostileNames[] = {
    {"a:b.txt", L"a_b.txt", UNLHA_OK},
    {"C:\\drive.txt", L"C_\\drive.txt", UNLHA_OK},
    {"what?<>|*\".txt", L"what______.txt", UNLHA_OK},
    {"file.txt:stream", L"file.txt_stream", UNLHA_OK},
    {"dir/b:c.txt", L"dir/b_c.txt", UNLHA_OK},
    {"\x95\x5c:\x8e\xa6.txt", L"表_示.txt", UNLHA_OK},
    {"bell\x07.txt", L"bell\x07.txt", UNLHA_ERROR_UNSAFE_NAME},
    {"..\\up:x.txt", L"..\\up_x.txt", UNLHA_ERROR_UNSAFE_NAME},
    {"CON:", L"CON_", UNLHA_OK},
    {"nul.txt:x", L"_nul.txt_x", UNLHA_OK},
    {"\\\\srv\\share:x", L"srv\\share_x", UNLHA_OK},
};

// The listing gives each name as it will be written, as Windows keeps it and with ':' and
// < > " | ? * as '_', and the command takes that name; what is still unsafe is refused.
TEST(Unlha32, NamesWindowsCannotHoldAreListedAndWrittenWithUnderscores) {
  std::vector<LzhMember> members;
  for (const HostileName& row : kHostileNames) members.push_back({row.stored, "data"});
  TempFolder folder;
  const std::wstring archive = folder / L"names.lzh";
  ASSERT_TRUE(WriteBytes(archive, MakeLzh(members)));
  const Listing listing = List(archive, 932);
  ASSERT_EQ(listing.entries.size(), std::size(kHostileNames));
  const std::wstring destination = folder / L"dest";
  std::vector<std::wstring> written;
  for (size_t i = 0; i < listing.entries.size(); ++i) {
    const HostileName& row = kHostileNames[i];
    EXPECT_EQ(std::wstring(listing.entries[i].name), row.listed) << row.stored;
    EXPECT_EQ(Extract(archive, destination, VelkName(listing.entries[i])), row.result) << row.stored;
    if (row.result == UNLHA_OK) written.push_back(VelkName(listing.entries[i]));
  }
  for (const std::wstring& name : written) EXPECT_EQ(ReadBytes(destination + L"\\" + name), "data") << Narrow(name);
  const std::vector<std::wstring> tree = ListTree(destination);
  const auto isFile = [](const std::wstring& entry) { return entry.back() != L'\\'; };
  EXPECT_EQ(size_t(std::count_if(tree.begin(), tree.end(), isFile)), written.size());
  for (const std::wstring& entry : ListTree(folder.path())) {
    EXPECT_TRUE(entry == L"names.lzh" || entry.compare(0, 5, L"dest\\") == 0) << Narrow(entry);
  }
}

// --- damage made on purpose in copies of a real archive ---------------------------------------

// multiple.lzh: five stored files in level 1 headers.
class DamagedCopy : public ::testing::Test {
 protected:
  void SetUp() override {
    SKIP_WITHOUT_FIXTURES();
    original_ = ReadBytes(LhasaArchive(L"regression\\multiple.lzh"));
    listing_ = List(LhasaArchive(L"regression\\multiple.lzh"), 932);
    ASSERT_EQ(listing_.entries.size(), 5u);
  }
  // Writes the archive with one byte changed and returns its path.
  std::wstring WithByteChanged(size_t offset) {
    std::string bytes = original_;
    bytes[offset] = char(bytes[offset] ^ 0x55);
    const std::wstring path = folder_ / L"damaged.lzh";
    EXPECT_TRUE(WriteBytes(path, bytes));
    return path;
  }
  size_t DataOffset(size_t member) const {
    return listing_.entries[member + 1].headerOffset - listing_.entries[member].packedSize;
  }

  std::string original_;
  Listing listing_;
  TempFolder folder_;
  TempFolder destination_;
};

TEST_F(DamagedCopy, CrcMismatchKeepsTheFileThatWasThere) {
  const std::wstring archive = WithByteChanged(DataOffset(3));
  ASSERT_TRUE(WriteBytes(destination_ / L"file3.txt", "old"));
  EXPECT_EQ(Extract(archive, destination_.path(), L"file3.txt"), UNLHA_ERROR_CRC_MISMATCH);
  EXPECT_EQ(ReadBytes(destination_ / L"file3.txt"), "old");
  EXPECT_EQ(ListTree(destination_.path()), std::vector<std::wstring>{L"file3.txt"});
  EXPECT_EQ(Extract(archive, destination_.path(), L"file4.txt"), UNLHA_OK);
}

TEST_F(DamagedCopy, DamagedHeaderEndsTheListingAfterTheMembersBeforeIt) {
  // A byte of file3.txt's name: its level 1 checksum no longer matches.
  const std::wstring archive = WithByteChanged(listing_.entries[3].headerOffset + 22);
  const Listing listing = List(archive, 932);
  EXPECT_EQ(listing.entries.size(), 3u);
  EXPECT_EQ(listing.end, UNLHA_ERROR_DAMAGED_HEADER);
  EXPECT_EQ(Extract(archive, destination_.path(), L"file2-2.txt"), UNLHA_OK);
  EXPECT_EQ(Extract(archive, destination_.path(), L"file4.txt"), UNLHA_ERROR_MEMBER_NOT_FOUND);
}

// Opening steps over a damaged first header, as over a self-extractor's code, and the listing
// ends in damage; over the code alone it ends clean.
TEST_F(DamagedCopy, TheFirstHeaderIsSoughtPastDamageAndTheListingSaysSo) {
  const std::string damaged = ReadBytes(WithByteChanged(22));
  const std::string stub = SelfExtractorStub();
  const struct {
    const char* what;
    std::string archive;
    size_t first;  // the first member listed
    int end;
  } rows[] = {
      {"a damaged first header", damaged, 1, UNLHA_ERROR_DAMAGED_HEADER},
      {"a damaged first header after a self-extractor's code", stub + damaged, 1, UNLHA_ERROR_DAMAGED_HEADER},
      {"a self-extractor's code", stub + original_, 0, UNLHA_NO_MORE_MEMBERS},
  };
  for (const auto& row : rows) {
    const std::wstring path = folder_ / L"copy.lzh";
    ASSERT_TRUE(WriteBytes(path, row.archive));
    const Listing listing = List(path, 932);
    ASSERT_EQ(listing.entries.size(), listing_.entries.size() - row.first) << row.what;
    EXPECT_EQ(std::wstring(listing.entries[0].name), listing_.entries[row.first].name) << row.what;
    EXPECT_EQ(listing.end, row.end) << row.what;
    // So does a listing of a pattern that matches nothing.
    EXPECT_EQ(List(path, 932, L"*.doc").end, row.end) << row.what;
    EXPECT_EQ(Extract(path, destination_.path(), L"file4.txt"), UNLHA_OK) << row.what;
  }
}

TEST_F(DamagedCopy, ExtractingAgainReplacesAReadOnlyFile) {
  const std::wstring target = destination_ / L"file1.txt";
  ASSERT_TRUE(WriteBytes(target, "something else entirely"));
  SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_READONLY);
  const std::wstring archive = LhasaArchive(L"regression\\multiple.lzh");
  EXPECT_EQ(Extract(archive, destination_.path(), L"file1.txt"), UNLHA_OK);
  EXPECT_EQ(Crc16(ReadBytes(target)), listing_.entries[0].crc);
  EXPECT_EQ(ListTree(destination_.path()), std::vector<std::wstring>{L"file1.txt"});
}

// --- a member that declares far more than its packed data holds ------------------------------

constexpr uint32_t kRunawaySize = 512u << 20;
constexpr uint64_t kBlock = 64 * 1024;

// `bytes` with the member whose header starts at `header` declaring `size` bytes, its header's
// checksum (levels 0 and 1) or CRC (level 2's extended header 0) made to match.
std::string WithDeclaredSize(std::string bytes, size_t header, uint32_t size) {
  for (int i = 0; i < 4; ++i) bytes[header + 11 + i] = char(size >> (8 * i));
  const uint8_t level = uint8_t(bytes[header + 20]);
  if (level <= 1) {
    const size_t length = uint8_t(bytes[header]);
    unsigned sum = 0;
    for (size_t i = 2; i < length + 2; ++i) sum += uint8_t(bytes[header + i]);
    bytes[header + 1] = char(sum);
    return bytes;
  }
  const size_t length = uint8_t(bytes[header]) | (uint8_t(bytes[header + 1]) << 8);
  for (size_t at = header + 24;;) {
    const size_t next = uint8_t(bytes[at]) | (uint8_t(bytes[at + 1]) << 8);
    if (next == 0) break;
    if (bytes[at + 2] == 0) {
      bytes[at + 3] = bytes[at + 4] = 0;
      const uint16_t crc = Crc16(bytes.substr(header, length));
      bytes[at + 3] = char(crc);
      bytes[at + 4] = char(crc >> 8);
      break;
    }
    at += next;
  }
  return bytes;
}

// Bytes that -lzs- decodes into something: there is no archive of that method at hand.
std::string MadeLzsArchive() {
  std::string data;
  uint32_t noise = 7;
  while (data.size() < 4096) {
    noise = noise * 1103515245 + 12345;
    data += char(noise >> 24);
  }
  return MakeLzh({{"noise.bin", data, {}, "-lzs-"}});
}

// One archive of each method, whose first member is made to declare 512 MiB: the decoder runs
// out of packed data long before, and the member must fail as soon as it does, not once it has
// written 512 MiB of whatever the decoder makes of nothing.
TEST(Unlha32, AMemberThatDeclaresMoreThanItsDataFailsWhenTheDataEnds) {
  SKIP_WITHOUT_FIXTURES();
  const struct {
    const char* method;
    std::wstring archive;  // empty: MadeLzsArchive
  } rows[] = {
      {"-lh0-", L"lh2_222\\readonly.lzh"},       {"-lh1-", L"morphos_lha_2717\\h1_lh1.lzh"},
      {"-lh4-", L"lha_amiga_122\\lh4.lzh"},      {"-lh5-", L"lhmelt_16536\\h0_lh5.lzh"},
      {"-lh6-", L"explzh_723\\h1_lh6.lzh"},      {"-lh7-", L"lhmelt_16536\\h0_lh7.lzh"},
      {"-lhx-", L"unlha32\\h2_lhx.lzh"},         {"-lz4-", L"larc333\\lz4.lzs"},
      {"-lz5-", L"larc333\\lz5.lzs"},            {"-lzs-", L""},
      {"-pm0-", L"pmarc124\\pm0.pma"},           {"-pm1-", L"pmarc124\\pm1.pma"},
      {"-pm2-", L"pmarc2\\pm2.pma"},
  };
  Unlha().setCodePage(932);
  for (const auto& row : rows) {
    TempFolder folder;
    const std::wstring good = folder / L"good.lzh";
    ASSERT_TRUE(WriteBytes(good, row.archive.empty() ? MadeLzsArchive() : ReadBytes(LhasaArchive(row.archive))));
    const Listing listing = List(good, 932);
    ASSERT_FALSE(listing.entries.empty()) << row.method;
    const LzhEntryInfo& first = listing.entries[0];
    ASSERT_EQ(std::string(first.method, 5), row.method);
    const std::wstring runaway = folder / L"runaway.lzh";
    ASSERT_TRUE(WriteBytes(runaway, WithDeclaredSize(ReadBytes(good), first.headerOffset, kRunawaySize)));
    ASSERT_EQ(List(runaway, 932).entries.at(0).size, kRunawaySize) << row.method;

    TempFolder destination;
    // Stopped at 16 MiB should the member run away all the same, to fail in good time.
    ProgressRecorder progress(16u << 20);
    EXPECT_EQ(Extract(runaway, destination.path(), VelkName(first)), UNLHA_ERROR_DAMAGED_DATA) << row.method;
    EXPECT_LE(progress.reports.back(), first.size + 2 * kBlock) << row.method;
    EXPECT_TRUE(ListTree(destination.path()).empty()) << row.method;
  }
}

// --- a destination that holds devices -------------------------------------------------------

// Under Wine, Z:\dev is Linux's /dev: a member named after a device there is refused, and the
// device is neither written, nor replaced by a file put beside it, nor deleted.
TEST(Unlha32, AMemberNamedAfterADeviceInTheDestinationIsRefused) {
  TempFolder folder;
  const std::wstring archive = folder / L"devices.lzh";
  ASSERT_TRUE(WriteBytes(archive, MakeLzh({{"null", "data"}, {"full", "data"}})));
  for (const wchar_t* device : {L"null", L"full"}) {
    EXPECT_EQ(Extract(archive, L"Z:\\dev", device), UNLHA_ERROR_CANNOT_CREATE) << Narrow(device);
    ScopedFileHandle opened(CreateFileW((std::wstring(L"Z:\\dev\\") + device).c_str(), 0,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr));
    EXPECT_EQ(opened ? GetFileType(opened.get()) : FILE_TYPE_UNKNOWN, DWORD(FILE_TYPE_CHAR)) << Narrow(device);
  }
  WIN32_FIND_DATAW found;
  const HANDLE search = FindFirstFileW(L"Z:\\dev\\~*.tmp", &found);
  if (search != INVALID_HANDLE_VALUE) FindClose(search);
  EXPECT_EQ(search, INVALID_HANDLE_VALUE) << Narrow(found.cFileName);
}

}  // namespace
