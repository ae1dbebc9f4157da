// The archives of RarWriter read back through the real RAR library, and the library's guard
// against NTFS stream names that hold a path.

#include "tests/support/RarWriter.h"

#include "tests/support/TestSupport.h"

#include <windows.h>

#include <unrar/dll.hpp>

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

// Bytes that differ from member to member and are not all text, so that misplaced data or a
// wrong length shows in the contents, not only in the checksum.
std::string Pattern(size_t size, uint32_t seed) {
  std::string bytes(size, '\0');
  for (char& byte : bytes) {
    seed = seed * 1103515245u + 12345u;
    byte = char(seed >> 24);
  }
  return bytes;
}

struct Extracted {
  std::wstring name;
  uint64_t size = 0;
  bool folder = false;
  int result = -1;
};

struct Walk {
  unsigned openResult = 0;
  std::vector<Extracted> members;
  int endCode = 0;  // what the header read that ended the walk gave
};

using RarHandle = std::unique_ptr<void, decltype(&RARCloseArchive)>;

// Opens the archive for extraction by its UTF-16 path and extracts every member into
// `destination`, in stored order, as VELK does.
Walk ExtractAll(const std::wstring& archive, const std::wstring& destination) {
  Walk walk;
  std::wstring archiveName = archive;
  RAROpenArchiveDataEx request = {};
  request.ArcNameW = &archiveName[0];
  request.OpenMode = RAR_OM_EXTRACT;
  RarHandle handle(RAROpenArchiveEx(&request), &RARCloseArchive);
  walk.openResult = request.OpenResult;
  if (handle == nullptr) return walk;

  std::wstring folder = destination;
  RARHeaderDataEx header = {};
  while ((walk.endCode = RARReadHeaderEx(handle.get(), &header)) == ERAR_SUCCESS) {
    Extracted member;
    member.name = header.FileNameW;
    member.size = (uint64_t(header.UnpSizeHigh) << 32) | header.UnpSize;
    member.folder = (header.Flags & RHDF_DIRECTORY) != 0;
    member.result = RARProcessFileW(handle.get(), RAR_EXTRACT, &folder[0], nullptr);
    walk.members.push_back(member);
  }
  return walk;
}

// Creates base\relative and the folders on the way to it; gives its path.
std::wstring MakeFolder(const std::wstring& base, const std::wstring& relative) {
  std::wstring path = base;
  for (size_t start = 0; start <= relative.size();) {
    size_t end = relative.find(L'\\', start);
    if (end == std::wstring::npos) end = relative.size();
    path += L"\\" + relative.substr(start, end - start);
    CreateDirectoryW(path.c_str(), nullptr);
    start = end + 1;
  }
  return path;
}

struct Format {
  const char* label;
  std::string (*make)(const std::vector<RarMember>&);
};

void PrintTo(const Format& format, std::ostream* out) { *out << format.label; }

class RarWriterTest : public ::testing::TestWithParam<Format> {
 protected:
  // Writes the archive as folder\test.rar and extracts it into folder\out.
  Walk WriteAndExtract(const std::wstring& folder, const std::vector<RarMember>& members) {
    return WriteAndExtract(folder, GetParam().make(members));
  }

  Walk WriteAndExtract(const std::wstring& folder, const std::string& archive) {
    EXPECT_TRUE(WriteBytes(folder + L"\\test.rar", archive));
    return ExtractAll(folder + L"\\test.rar", folder + L"\\out");
  }

  TempFolder temp_;
};

struct NameCase {
  const wchar_t* name;
  size_t size;
  bool folder;
};

const NameCase kNames[] = {
    {L"readme.txt", 17, false},
    {L"empty.bin", 0, false},
    {L"big.bin", 1500000, false},  // more than the library's 1 MB copy buffer
    {L"\u65e5\u672c\u8a9e\u306e\u30d5\u30a1\u30a4\u30eb.txt", 40, false},  // Japanese
    {L"\u8868\u793a.txt", 10, false},  // its code page 932 bytes hold a 0x5C trail byte
    {L"\ud55c\uad6d\uc5b4 \ud30c\uc77c.txt", 25, false},  // Korean, with a space
    {L"docs\\sub\\a.txt", 5, false},
    {L"\u6587\u66f8\\\u8aac\u660e.txt", 8, false},  // a Japanese folder and file
    {L"\U0001F600 smile.txt", 3, false},  // a surrogate pair
    {L"empty folder", 0, true},
    {L"\ud3f4\ub354\\\ud558\uc704", 0, true},  // a Korean folder in a Korean folder
};

TEST_P(RarWriterTest, NamesSizesAndContentsComeBack) {
  std::vector<RarMember> members;
  for (size_t i = 0; i < std::size(kNames); ++i) {
    RarMember member;
    member.name = kNames[i].name;
    member.data = Pattern(kNames[i].size, uint32_t(i));
    member.folder = kNames[i].folder;
    members.push_back(member);
  }
  const Walk walk = WriteAndExtract(temp_.path(), members);

  ASSERT_EQ(walk.openResult, 0u);
  EXPECT_EQ(walk.endCode, ERAR_END_ARCHIVE);
  ASSERT_EQ(walk.members.size(), std::size(kNames));
  for (size_t i = 0; i < std::size(kNames); ++i) {
    const NameCase& row = kNames[i];
    const Extracted& member = walk.members[i];
    SCOPED_TRACE(testing::Message() << "member " << i);
    EXPECT_EQ(member.name, row.name);
    EXPECT_EQ(member.size, row.size);
    EXPECT_EQ(member.folder, row.folder);
    EXPECT_EQ(member.result, 0);
    const std::wstring onDisk = temp_ / (std::wstring(L"out\\") + row.name);
    if (row.folder) {
      EXPECT_TRUE(FolderExists(onDisk));
    } else {
      EXPECT_EQ(ReadBytes(onDisk), members[i].data);
    }
  }
}

// Success above means something only if the library checks the data against our checksum.
TEST_P(RarWriterTest, DamagedDataIsReported) {
  RarMember member;
  member.name = L"a.txt";
  member.data = "the stored bytes of a.txt";
  std::string archive = GetParam().make({member});
  archive[archive.find(member.data) + 4] ^= 1;

  const Walk walk = WriteAndExtract(temp_.path(), archive);

  ASSERT_EQ(walk.members.size(), 1u);
  EXPECT_EQ(walk.members[0].result, ERAR_BAD_DATA);
}

// Stream names as the library reads them from a stream header. It appends the name to the host
// file's path, and Windows folds each ".." there into the folder before it.
const wchar_t* const kStreamNames[] = {
    L":..\\..\\evil.txt",          // lands beside the host file
    L":..\\..\\..\\evil.txt",      // in the destination's parent
    L":..\\..\\..\\..\\evil.txt",  // two folders above the destination
    L":../../../evil.txt",
    L":x\\..\\..\\..\\evil.txt",
    L"..\\evil.txt",  // no leading ':'
    L"..\\..\\..\\evil.txt",
    L":Zone.Identifier",  // an ordinary stream: whatever Wine makes of it stays inside
};

TEST_P(RarWriterTest, StreamNamesWithPathsWriteNothingOutside) {
  for (size_t i = 0; i < std::size(kStreamNames); ++i) {
    SCOPED_TRACE(testing::Message() << "stream name " << i);
    RarMember host;
    host.name = L"a.txt";
    host.data = "host file";
    host.streamName = kStreamNames[i];
    host.streamData = "stream bytes";
    const std::wstring root = MakeFolder(temp_.path(), L"stream" + std::to_wstring(i));
    const Walk walk = WriteAndExtract(MakeFolder(root, L"up1\\up2"), {host});

    ASSERT_EQ(walk.members.size(), 1u);
    EXPECT_EQ(walk.members[0].result, 0);
    EXPECT_EQ(walk.endCode, ERAR_END_ARCHIVE);
    EXPECT_EQ(ReadBytes(root + L"\\up1\\up2\\out\\a.txt"), host.data);
    // A file named evil.txt anywhere, inside the destination too, is a stream written under a
    // path; nothing at all may appear outside the destination.
    for (const std::wstring& entry : ListTree(root)) {
      const bool inside = entry.rfind(L"up1\\up2\\out\\", 0) == 0;
      EXPECT_TRUE(inside || entry == L"up1\\" || entry == L"up1\\up2\\" ||
                  entry == L"up1\\up2\\test.rar")
          << Utf8(entry);
      EXPECT_EQ(entry.find(L"evil"), std::wstring::npos) << Utf8(entry);
    }
  }
}

struct Listed {
  std::wstring name;
  bool splitBefore;
  unsigned redirType;
  std::wstring redirName;
};

// The headers as the library lists them, members continued from an earlier volume included.
std::vector<Listed> ListAll(const std::wstring& archive) {
  std::vector<Listed> listed;
  std::wstring archiveName = archive;
  RAROpenArchiveDataEx request = {};
  request.ArcNameW = &archiveName[0];
  request.OpenMode = RAR_OM_LIST_INCSPLIT;
  RarHandle handle(RAROpenArchiveEx(&request), &RARCloseArchive);
  if (handle == nullptr) return listed;
  wchar_t redirName[1024];
  RARHeaderDataEx header = {};
  header.RedirName = redirName;
  header.RedirNameSize = 1024;
  while (RARReadHeaderEx(handle.get(), &header) == ERAR_SUCCESS) {
    listed.push_back({header.FileNameW, (header.Flags & RHDF_SPLITBEFORE) != 0, header.RedirType,
                      header.RedirType != 0 ? redirName : L""});
    RARProcessFileW(handle.get(), RAR_SKIP, nullptr, nullptr);
  }
  return listed;
}

// A member marked as continued, and the links: a Unix symbolic link in RAR 4 (its target is its
// data), a hard link in RAR 5 (its target is in the header).
TEST(RarWriter, WritesLinksAndContinuedMembersAsTheLibraryReadsThem) {
  TempFolder temp;
  RarMember symlink;
  symlink.name = L"link";
  symlink.symlinkTo = L"target.txt";
  RarMember hardLink;
  hardLink.name = L"link";
  hardLink.hardLinkTo = L"dir\\target.txt";
  RarMember continued;
  continued.name = L"b.txt";
  continued.data = "b";
  continued.splitBefore = true;
  ASSERT_TRUE(WriteBytes(temp / L"4.rar", MakeRar4({symlink, continued})));
  ASSERT_TRUE(WriteBytes(temp / L"5.rar", MakeRar5({hardLink, continued})));
  const std::vector<Listed> four = ListAll(temp / L"4.rar");
  ASSERT_EQ(2u, four.size());
  EXPECT_EQ(L"link", four[0].name);
  EXPECT_EQ(1u, four[0].redirType);  // FSREDIR_UNIXSYMLINK
  EXPECT_FALSE(four[0].splitBefore);
  EXPECT_EQ(L"b.txt", four[1].name);
  EXPECT_TRUE(four[1].splitBefore);
  const std::vector<Listed> five = ListAll(temp / L"5.rar");
  ASSERT_EQ(2u, five.size());
  EXPECT_EQ(4u, five[0].redirType);  // FSREDIR_HARDLINK
  EXPECT_EQ(L"dir\\target.txt", five[0].redirName);
  EXPECT_FALSE(five[0].splitBefore);
  EXPECT_TRUE(five[1].splitBefore);
  EXPECT_EQ(0u, five[1].redirType);
}

INSTANTIATE_TEST_SUITE_P(Formats, RarWriterTest,
                         ::testing::Values(Format{"Rar4", MakeRar4}, Format{"Rar5", MakeRar5}),
                         [](const ::testing::TestParamInfo<Format>& info) {
                           return std::string(info.param.label);
                         });

}  // namespace
