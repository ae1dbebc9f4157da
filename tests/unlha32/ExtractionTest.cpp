// UNLHA32.DLL's command: every member of real archives from other tools, deep destinations,
// an archive held between commands and a member larger than any buffer.

#include <windows.h>
#include <psapi.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/LzhMaker.h"
#include "tests/support/TestSupport.h"
#include "tests/unlha32/Unlha32Support.h"

namespace {

// Members of lhasa's archives that must not extract, and why.
struct RefusedMember {
  const wchar_t* archive;
  const wchar_t* member;
  int result;
};

const RefusedMember kRefused[] = {
    {L"unlha32\\lh2.lzh", L"*", UNLHA_ERROR_UNSUPPORTED_METHOD},
    {L"unlha32\\lh3.lzh", L"*", UNLHA_ERROR_UNSUPPORTED_METHOD},
    // LHARK's own method, stored under the name -lh7-.
    {L"lhark04d\\lh7.lzh", L"*", UNLHA_ERROR_UNSUPPORTED_METHOD},
    {L"lhark04d\\lh7_long.lzh", L"*", UNLHA_ERROR_UNSUPPORTED_METHOD},
    // 4.4 GiB of zeros: more than a 32-bit decoder counts.
    {L"morphos_lha_2717\\h2_huge.lzh", L"*", UNLHA_ERROR_TOO_LARGE},
    // LH/2 stores a folder's extended attributes as a file of the folder's name, so the folder
    // that the next member needs cannot be made.
    {L"lh2_222\\easubdir.lzh", L"subdir\\subdir2\\hello.txt", UNLHA_ERROR_CANNOT_CREATE},
};

// MacLHA members whose MacBinary header is dropped: the file is the member's data fork.
struct DataFork {
  const wchar_t* archive;
  uint32_t size;
  uint16_t crc;
};

// gpl-2.gz and gpl-2 have these sizes and CRCs in the other tools' archives; hello.txt was
// made in TeachText, with no line feed.
const DataFork kDataForks[] = {
    {L"maclha_224\\l1_lh0.lzh", 6829, 0xb6d5},  {L"maclha_224\\l2_lh0.lzh", 6829, 0xb6d5},
    {L"maclha_224\\l1_lh1.lzh", 18092, 0xa33a}, {L"maclha_224\\l2_lh1.lzh", 18092, 0xa33a},
    {L"maclha_224\\l1_lh5.lzh", 18092, 0xa33a}, {L"maclha_224\\l2_lh5.lzh", 18092, 0xa33a},
    {L"maclha_224\\l1_subdir.lzh", 11, 0x39c1},   {L"maclha_224\\l2_subdir.lzh", 11, 0x39c1},
    {L"maclha_224\\l1_full_subdir.lzh", 11, 0x39c1}, {L"maclha_224\\l2_full_subdir.lzh", 11, 0x39c1},
};

int ExpectedResult(const std::wstring& archive, const LzhEntryInfo& info) {
  for (const RefusedMember& refused : kRefused) {
    if (archive == refused.archive && (std::wstring(refused.member) == L"*" || VelkName(info) == refused.member)) {
      return refused.result;
    }
  }
  return info.kind == UNLHA_KIND_SYMLINK ? UNLHA_ERROR_SYMLINK : UNLHA_OK;
}

void CheckExtracted(const std::wstring& archive, const LzhEntryInfo& info, const std::wstring& path) {
  const std::string where = Describe(archive, info);
  if (info.kind == UNLHA_KIND_FOLDER) {
    EXPECT_TRUE(FolderExists(path)) << where;
    return;
  }
  ASSERT_TRUE(FileExists(path)) << where;
  const std::string data = ReadBytes(path);
  uint32_t size = info.size;
  uint16_t crc = info.crc;
  for (const DataFork& fork : kDataForks) {
    if (archive == fork.archive) {
      size = fork.size;
      crc = fork.crc;
    }
  }
  EXPECT_EQ(data.size(), size) << where;
  EXPECT_EQ(Crc16(data), crc) << where;
}

TEST(Unlha32, ExtractsEveryLhasaArchive) {
  SKIP_WITHOUT_FIXTURES();
  int extracted = 0;
  for (const std::wstring& relative : LhasaArchives()) {
    if (relative.compare(0, 11, L"regression\\") == 0) continue;
    const Listing listing = List(LhasaArchive(relative), 932);
    TempFolder destination;
    for (const LzhEntryInfo& info : listing.entries) {
      const int expected = ExpectedResult(relative, info);
      const int result = Extract(LhasaArchive(relative), destination.path(), VelkName(info));
      EXPECT_EQ(result, expected) << Describe(relative, info);
      if (result == UNLHA_OK && expected == UNLHA_OK) {
        CheckExtracted(relative, info, destination / VelkName(info));
        ++extracted;
      }
    }
  }
  EXPECT_GT(extracted, 240);
}

// The library keeps the archive of its last command open for the next one, until the command
// for its last member.
TEST(Unlha32, AnArchiveHeldBetweenCommandsIsReadAnewWhenItChanges) {
  SKIP_WITHOUT_FIXTURES();
  TempFolder folder;
  const std::wstring archive = folder / L"archive.lzh";
  const std::wstring out = folder / L"out";
  ASSERT_TRUE(WriteBytes(archive, ReadBytes(LhasaArchive(L"regression\\multiple.lzh"))));
  Unlha().setCodePage(932);
  EXPECT_EQ(Extract(archive, out, L"file1.txt"), UNLHA_OK);
  ASSERT_TRUE(WriteBytes(archive, ReadBytes(LibarchiveArchive(L"filename_cp932"))));
  EXPECT_EQ(Extract(archive, out, L"file2-1.txt"), UNLHA_ERROR_MEMBER_NOT_FOUND);
  EXPECT_EQ(Extract(archive, out, L"漢字.txt"), UNLHA_OK);
  EXPECT_EQ(Extract(archive, out, L"表.txt"), UNLHA_OK);
  // After the last member nothing holds the file: a new one can take its name at once.
  ASSERT_TRUE(DeleteFileW(archive.c_str()));
  ASSERT_TRUE(WriteBytes(archive, ReadBytes(LhasaArchive(L"regression\\multiple.lzh"))));
  EXPECT_EQ(Extract(archive, out, L"file4.txt"), UNLHA_OK);
  EXPECT_EQ(ListTree(out), (std::vector<std::wstring>{L"file1.txt", L"file4.txt", L"漢字.txt", L"表.txt"}));
}

TEST(Unlha32, ExtractsBelowADestinationDeeperThanMaxPath) {
  SKIP_WITHOUT_FIXTURES();
  TempFolder root;
  std::wstring destination = root.path();
  while (destination.size() < MAX_PATH + 20) destination += L"\\folder-of-some-length";
  const std::wstring archive = LhasaArchive(L"lha213\\subdir.lzh");
  const Listing listing = List(archive, 932);
  ASSERT_FALSE(listing.entries.empty());
  const LzhEntryInfo& last = listing.entries.back();
  ASSERT_EQ(Extract(archive, destination, VelkName(last)), UNLHA_OK);
  const std::wstring extended = L"\\\\?\\" + destination + L"\\" + VelkName(last);
  EXPECT_TRUE(FileExists(extended));
  DeleteFileW(extended.c_str());
  for (std::wstring folder = extended.substr(0, extended.rfind(L'\\')); folder.size() > root.path().size() + 4;
       folder = folder.substr(0, folder.rfind(L'\\'))) {
    RemoveDirectoryW(folder.c_str());
  }
}

// Member paths that pass MAX_PATH under the destination, folders too, and one of 1000
// characters, which the record cuts but the command takes; checked as any other name.
TEST(Unlha32, WritesMemberPathsLongerThanMaxPath) {
  const std::string deep = std::string(90, 'a') + "/" + std::string(90, 'b') + "/" + std::string(90, 'c');
  std::string deeper = deep;
  while (deeper.size() < 1000) deeper += "/" + std::string(99, 'd');
  const struct {
    std::string stored;
    std::string data;
    const char* method;
    std::wstring written;  // under the destination; empty when refused
    int result;
  } rows[] = {
      {deep + "/", "", "-lhd-", Widen(deep + "/"), UNLHA_OK},
      {deep + "/near.txt", "near", "-lh0-", Widen(deep + "/near.txt"), UNLHA_OK},
      {deep + "/dots. ./t.txt", "dots", "-lh0-", Widen(deep + "/dots___/t.txt"), UNLHA_OK},
      {deeper + "/far.txt", "far", "-lh0-", Widen(deeper + "/far.txt"), UNLHA_OK},
      {deep + "/../../../../escape.txt", "out", "-lh0-", L"", UNLHA_ERROR_UNSAFE_NAME},
  };
  std::vector<LzhMember> members;
  for (const auto& row : rows) members.push_back({row.stored, row.data, {}, row.method});
  TempFolder root;
  const std::wstring archive = root / L"long.lzh";
  ASSERT_TRUE(WriteBytes(archive, MakeLzh(members)));
  const std::wstring destination = root / L"dest";
  const std::wstring extended = L"\\\\?\\" + destination + L"\\";
  const Listing listing = List(archive, 932);
  ASSERT_EQ(listing.entries.size(), std::size(rows));
  for (size_t i = 0; i < std::size(rows); ++i) {
    const auto& row = rows[i];
    // Listed as written, a refused name as stored.
    const std::wstring name = row.written.empty() ? Widen(row.stored) : row.written;
    EXPECT_EQ(std::wstring(listing.entries[i].name), name.substr(0, UNLHA_MAX_NAME)) << row.stored;
    std::wstring member = name;
    std::replace(member.begin(), member.end(), L'/', L'\\');
    ASSERT_GT(destination.size() + 1 + member.size(), 300u) << row.stored;
    EXPECT_EQ(Extract(archive, destination, member), row.result) << row.stored;
    if (row.written.empty()) continue;
    std::wstring path = extended + row.written;
    std::replace(path.begin(), path.end(), L'/', L'\\');
    if (row.data.empty()) {
      EXPECT_TRUE(FolderExists(path)) << row.stored;
    } else {
      EXPECT_EQ(ReadBytes(path), row.data) << row.stored;
    }
  }
  EXPECT_FALSE(FileExists(root / L"escape.txt"));
  RemoveTree(extended.substr(0, extended.size() - 1));
}

// --- a member far larger than any buffer -------------------------------------------------------

// The same pseudo-random bytes on every pass, block by block.
class NoiseSource {
 public:
  void Fill(std::vector<char>& block) {
    for (char& byte : block) {
      state_ = state_ * 1103515245 + 12345;
      byte = char(state_ >> 24);
    }
  }

 private:
  uint32_t state_ = 12345;
};

constexpr size_t kNoiseBlock = 1 << 16;

// Writes a level 0 archive of one stored member of `blocks` blocks of noise, without holding
// the data; returns the member's CRC-16.
uint16_t WriteStoredArchive(const std::wstring& path, const std::string& name, uint32_t blocks) {
  std::vector<char> block(kNoiseBlock);
  uint16_t crc = 0;
  NoiseSource first;
  for (uint32_t i = 0; i < blocks; ++i) {
    first.Fill(block);
    crc = Crc16Update(crc, block.data(), block.size());
  }
  const uint32_t size = blocks * uint32_t(kNoiseBlock);
  std::string header = "-lh0-";
  for (uint32_t value : {size, size, 0x58210000u}) {  // the time is 2024-01-01 00:00:00
    for (int i = 0; i < 4; ++i) header += char(value >> (8 * i));
  }
  header += std::string{char(0x20), char(0), char(name.size())} + name + char(crc & 0xFF) + char(crc >> 8);
  unsigned sum = 0;
  for (unsigned char byte : header) sum += byte;
  header = std::string{char(header.size()), char(sum)} + header;
  FILE* file = _wfopen(path.c_str(), L"wb");
  if (file == nullptr) return crc;
  fwrite(header.data(), 1, header.size(), file);
  NoiseSource second;
  for (uint32_t i = 0; i < blocks; ++i) {
    second.Fill(block);
    fwrite(block.data(), 1, block.size(), file);
  }
  fputc(0, file);
  fclose(file);
  return crc;
}

uint16_t FileCrc16(const std::wstring& path, uint64_t& size) {
  FILE* file = _wfopen(path.c_str(), L"rb");
  uint16_t crc = 0;
  size = 0;
  if (file == nullptr) return crc;
  std::vector<char> block(kNoiseBlock);
  size_t read;
  while ((read = fread(block.data(), 1, block.size(), file)) > 0) {
    crc = Crc16Update(crc, block.data(), read);
    size += read;
  }
  fclose(file);
  return crc;
}

SIZE_T PeakWorkingSet() {
  PROCESS_MEMORY_COUNTERS counters = {};
  GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
  return counters.PeakWorkingSetSize;
}

TEST(Unlha32, StreamsAMemberWithoutHoldingIt) {
  constexpr uint32_t kBlocks = 512;  // 32 MiB
  TempFolder folder;
  const std::wstring archive = folder / L"big.lzh";
  const uint16_t crc = WriteStoredArchive(archive, "BIG.BIN", kBlocks);
  const SIZE_T before = PeakWorkingSet();
  ASSERT_EQ(Extract(archive, folder / L"out", L"BIG.BIN"), UNLHA_OK);
  const SIZE_T growth = PeakWorkingSet() - before;
  EXPECT_LT(growth, SIZE_T(8) << 20);
  uint64_t size = 0;
  EXPECT_EQ(FileCrc16(folder / L"out\\BIG.BIN", size), crc);
  EXPECT_EQ(size, uint64_t(kBlocks) * kNoiseBlock);
}

// --- attributes and times of the files --------------------------------------------------------

constexpr DWORD kShownAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;

// A member made on MS-DOS or its kin gives its file the read-only, hidden and system attributes
// of its header (the base header's byte, or extended header 0x40 where there is one), and the
// file still gets the member's time; other systems give none. A second command replaces such a
// file as it replaces any.
TEST(Unlha32, MembersFromMsDosGiveTheirFilesTheirAttributes) {
  const struct {
    const char* name;
    unsigned char attributes;
    char system;               // of a level-2 header; 0 for level 0, which names none
    std::string dosExtension;  // the data of extended header 0x40, if any
    DWORD shown;
  } rows[] = {
      {"level0-ro", 0x21, 0, "", FILE_ATTRIBUTE_READONLY},
      {"level0-hidden-system", 0x26, 0, "", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM},
      {"level0-archive", 0x20, 0, "", 0},
      {"msdos-all", 0x27, 'M', "", kShownAttributes},
      {"msdos-extension", 0x20, 'M', std::string("\x03\x00", 2), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN},
      {"windows-nt-hidden", 0x22, 'W', "", FILE_ATTRIBUTE_HIDDEN},
      {"unix", 0x27, 'U', "", 0},
      // Amiga's protection bits stand where MS-DOS keeps its attributes.
      {"amiga", 0x02, 'A', std::string("\x02\x00", 2), 0},
  };
  std::vector<LzhMember> members = {{"plain.txt", "plain"}};
  for (const auto& row : rows) {
    LzhMember member{std::string(row.name) + ".txt", row.name};
    member.attributes = row.attributes;
    // An extended header makes the header a level-2 one, which names its system: the code
    // page's (0x46, 932) where no 0x40 is wanted.
    if (row.system != 0) {
      member.system = row.system;
      member.extensions.push_back(row.dosExtension.empty() ? std::string("\x46\xa4\x03\x00\x00", 5)
                                                           : "\x40" + row.dosExtension);
    }
    members.push_back(member);
  }
  TempFolder folder;
  const std::wstring archive = folder / L"attributes.lzh";
  ASSERT_TRUE(WriteBytes(archive, MakeLzh(members)));
  Unlha().setCodePage(932);
  for (int run = 0; run < 2; ++run) {
    for (const LzhMember& member : members) {
      ASSERT_EQ(Extract(archive, folder / L"out", Widen(member.name)), UNLHA_OK) << member.name << ", run " << run;
    }
    for (const auto& row : rows) {
      const std::wstring path = folder / L"out\\" + Widen(row.name) + L".txt";
      SCOPED_TRACE(Utf8(path) + ", run " + std::to_string(run));
      EXPECT_EQ(row.shown, GetFileAttributesW(path.c_str()) & kShownAttributes);
      EXPECT_EQ(row.name, ReadBytes(path));
    }
    // A read-only file has its time as any other: level 0's in local time, level 2's in UTC
    // (2025-01-01 00:00).
    EXPECT_EQ(ModifiedTicks(folder / L"out\\plain.txt"), ModifiedTicks(folder / L"out\\level0-ro.txt"));
    EXPECT_EQ(116444736000000000ull + 1735689600ull * 10000000ull, ModifiedTicks(folder / L"out\\msdos-all.txt"));
  }
}

// Two members of one name, and a folder: -i picks one by its place among those of its name, -o
// writes it under another name, taken as a member's name is (a trailing dot as '_'), so that a
// caller can write members side by side that Windows would take as one file.
TEST(Unlha32, TheCommandPicksAMemberOfANameAndWritesItUnderAnother) {
  TempFolder folder;
  const std::wstring archive = folder / L"twins.lzh";
  ASSERT_TRUE(WriteBytes(archive, MakeLzh({{"a.txt", "first"}, {"a.txt", "second"}, {"dir/", "", {}, "-lhd-"}})));
  const struct {
    const wchar_t* switches;
    const wchar_t* member;
    int result;
    const wchar_t* written;  // under the destination, with what it holds
    const char* data;        // null for a folder
  } rows[] = {
      {L"", L"a.txt", UNLHA_OK, L"a.txt", "second"},
      {L"-i 1", L"a.txt", UNLHA_OK, L"a.txt", "first"},
      {L"-i 2", L"a.txt", UNLHA_OK, L"a.txt", "second"},
      {L"-i 1 -o \"a (2).txt\"", L"a.txt", UNLHA_OK, L"a (2).txt", "first"},
      {L"-o \"sub\\b.\"", L"a.txt", UNLHA_OK, L"sub\\b_", "second"},
      {L"-o \"dir (2)\\\"", L"dir\\", UNLHA_OK, L"dir (2)\\", nullptr},
      {L"-i 3", L"a.txt", UNLHA_ERROR_MEMBER_NOT_FOUND, nullptr, nullptr},
      {L"-o \"..\\up.txt\"", L"a.txt", UNLHA_ERROR_UNSAFE_NAME, nullptr, nullptr},
  };
  for (const auto& row : rows) {
    TempFolder destination;
    const std::wstring command = std::wstring(L"x -n ") + row.switches + L" \"" + archive + L"\" \"" + destination.path() +
                                 L"\" \"" + row.member + L"\"";
    wchar_t output[256];
    EXPECT_EQ(Unlha().command(nullptr, command.c_str(), output, 256), row.result) << Narrow(command);
    std::vector<std::wstring> tree;
    if (row.written != nullptr) {
      tree.push_back(row.written);
      const size_t folderEnd = tree.back().find(L'\\');
      if (folderEnd != std::wstring::npos && folderEnd + 1 < tree.back().size()) {
        tree.insert(tree.begin(), tree.back().substr(0, folderEnd + 1));
      }
    }
    EXPECT_EQ(ListTree(destination.path()), tree) << Narrow(command);
    if (row.data != nullptr) EXPECT_EQ(ReadBytes(destination / row.written), row.data) << Narrow(command);
  }
}

}  // namespace
