// UNLHA32.DLL's find calls: the members it lists and the names it decodes, on real archives
// from other tools.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "common/MemberPath.h"
#include "common/WindowsNames.h"
#include "tests/support/TestSupport.h"
#include "tests/unlha32/Unlha32Support.h"

namespace {

// --- lhasa's test archives and its header dumps ---------------------------------------------

std::wstring Decoded(const std::string& bytes, UINT codePage) {
  // The first call has no output buffer and returns only the length in UTF-16 units; the second
  // fills a string of exactly that size. The byte count is passed, so no terminator is counted. An
  // empty input gives length 0 and the second call is skipped.
  const int length = MultiByteToWideChar(codePage, 0, bytes.data(), int(bytes.size()), nullptr, 0);
  std::wstring text(size_t(length), L'\0');
  if (length > 0) MultiByteToWideChar(codePage, 0, bytes.data(), int(bytes.size()), &text[0], length);
  return text;
}

// One record of lhasa's -hdr dump.
struct DumpedMember {
  std::string name;  // path + filename as lhasa reports them
  std::string method;
  uint64_t packedSize = 0;
  uint64_t size = 0;
  // The -1 here and in timestamp cannot be mistaken for a real value: levels start at 0, and the
  // comparison of times asks for a timestamp of at least 0.
  int level = -1;
  uint16_t crc = 0;
  long long timestamp = -1;
};

// Parses "key: value" lines; records end at "--"; a line without a key continues the value
// before it (a name with a line feed in it).
std::vector<DumpedMember> ReadDump(const std::string& text) {
  // Lines gather in `fields` until a separator, and `flush` then turns them into one member.
  // `lastKey` remembers which field a continuation line belongs to.
  std::vector<DumpedMember> members;
  std::map<std::string, std::string> fields;
  std::string lastKey;
  std::istringstream lines(text);
  std::string line;
  auto flush = [&] {
    // Keeps a separator with no fields before it, or a dump that ends in "--", from adding a blank
    // member.
    if (fields.empty()) return;
    DumpedMember member;
    member.name = fields["path"] + fields["filename"];
    member.method = fields["compress_method"];
    // A missing or non-numeric field makes stoull throw, so a dump in another form fails the test
    // instead of being compared as zeros.
    member.packedSize = std::stoull(fields["compressed_length"]);
    member.size = std::stoull(fields["length"]);
    member.level = std::stoi(fields["header_level"]);
    // The dump writes the CRC in hexadecimal, hence base 16.
    member.crc = uint16_t(std::stoul(fields["crc"], nullptr, 16));
    // Asks with count because operator[] would insert an empty string, on which stoll throws; a
    // record without the field keeps -1.
    if (fields.count("timestamp")) member.timestamp = std::stoll(fields["timestamp"]);
    members.push_back(member);
    fields.clear();
  };
  while (std::getline(lines, line)) {
    if (line == "--") {
      flush();
      continue;
    }
    // The first ": " splits the line, so a value that holds ": " itself stays whole.
    const size_t colon = line.find(": ");
    // A key is made of small ASCII letters and underscores only: "header_level: 1" gives the key
    // "header_level" and the value "1", while a line such as "Read me: now" counts as the rest of
    // a name.
    const bool keyed = colon != std::string::npos && colon > 0 &&
                       std::all_of(line.begin(), line.begin() + colon, [](char c) { return islower(c) || c == '_'; });
    if (keyed) {
      lastKey = line.substr(0, colon);
      fields[lastKey] = line.substr(colon + 2);
    } else if (!lastKey.empty()) {
      // getline dropped the line feed, which is part of the name, so it is put back.
      fields[lastKey] += "\n" + line;
    }
  }
  // Adds the last record when no "--" follows it; after a closing "--" the fields are empty and
  // this does nothing.
  flush();
  return members;
}

// Looks at ASCII letters only, as Lowered does, so the two agree on which names can change case.
bool HasLowerCase(const std::wstring& text) {
  return std::any_of(text.begin(), text.end(), [](wchar_t c) { return c >= L'a' && c <= L'z'; });
}

std::wstring Lowered(std::wstring text) {
  for (wchar_t& c : text) {
    if (c >= L'A' && c <= L'Z') c = wchar_t(c - L'A' + L'a');
  }
  return text;
}

// lhasa reports "/" for every separator and lower-cases a name that has no small letter; ours
// are as Windows keeps them (a leading separator gone).
bool SameName(const LzhEntryInfo& info, const std::string& dumped) {
  // Works on a copy with "/" as separator; the entry keeps its own form, which later calls may
  // need.
  std::wstring ours = info.name;
  std::replace(ours.begin(), ours.end(), L'\\', L'/');
  // The dumped bytes go through the same code page as the listing, then through the name rules the
  // DLL is expected to apply, so both sides are compared in their final form.
  const std::wstring expected = WritableMemberName(WindowsMemberName(Decoded(dumped, 932).c_str()).c_str());
  // The second test accepts "HELLO.TXT" against a dumped "hello.txt", but "Hello.txt" has small
  // letters and must match exactly.
  return ours == expected || (!HasLowerCase(ours) && Lowered(ours) == expected);
}

// Limits a 64-bit size from the dump to the largest 32-bit value, which the listing is expected to
// show for larger members: 5 GiB becomes 4294967295.
uint32_t Saturated(uint64_t value) { return value > UINT32_MAX ? UINT32_MAX : uint32_t(value); }

TEST(Unlha32, ListingsMatchLhasaHeaderDumps) {
  SKIP_WITHOUT_FIXTURES();
  int compared = 0;
  for (const std::wstring& relative : LhasaArchives()) {
    const std::wstring dumpPath = Fixture(L"lzh/lhasa/output/" + relative + L"-hdr.txt");
    const Listing listing = List(LhasaArchive(relative), 932);
    EXPECT_TRUE(listing.opened) << Narrow(relative);
    EXPECT_EQ(listing.end, UNLHA_NO_MORE_MEMBERS) << Narrow(relative);
    // Without a dump there is nothing to compare, so the archive need only open, list at least one
    // member and end without damage.
    if (!FileExists(dumpPath)) {
      EXPECT_FALSE(listing.entries.empty()) << Narrow(relative);
      continue;
    }
    const std::vector<DumpedMember> dumped = ReadDump(ReadBytes(dumpPath));
    EXPECT_EQ(listing.entries.size(), dumped.size()) << Narrow(relative);
    // Stops at the shorter list: a difference in count was reported just above, and indexing past
    // either end would be undefined.
    for (size_t i = 0; i < std::min(listing.entries.size(), dumped.size()); ++i) {
      const LzhEntryInfo& ours = listing.entries[i];
      const DumpedMember& theirs = dumped[i];
      const std::string where = Describe(relative, ours);
      EXPECT_TRUE(SameName(ours, theirs.name)) << where << " vs " << theirs.name;
      // The method is read as exactly five characters, such as "-lh5-", without relying on a
      // terminator after them.
      EXPECT_EQ(std::string(ours.method, 5), theirs.method) << where;
      EXPECT_EQ(ours.size, Saturated(theirs.size)) << where;
      EXPECT_EQ(ours.packedSize, Saturated(theirs.packedSize)) << where;
      EXPECT_EQ(ours.headerLevel, theirs.level) << where;
      EXPECT_EQ(ours.crc, theirs.crc) << where;
      // Level 0 and 1 times are local times that lhasa converted in its own time zone.
      if (ours.headerLevel >= 2 && theirs.timestamp >= 0) {
        EXPECT_EQ(ours.modifiedTime, theirs.timestamp) << where;
      }
      ++compared;
    }
  }
  // Guards against a pass that proves nothing, for instance when no dump is found and every
  // archive takes the early continue.
  EXPECT_GT(compared, 250);
}

// --- names in East-Asian code pages ------------------------------------------------------------

// Made with jlha (tests/data/lzh/README.md): every file holds its own path with "/" and a line
// feed, eight times; the empty files hold nothing.
struct CodePageCase {
  const wchar_t* archive;
  UINT codePage;
  std::vector<std::wstring> names;  // as listed, with '/' for every separator
};

// Many of these names hold characters whose second byte is 0x5C, the backslash: 表 is 95 5C in code
// page 932 and 功 is A5 5C in 950. Splitting the raw bytes would break such a character in two. The
// second byte of ポ, 7C, is likewise "|" and must not become an underscore.
const CodePageCase kCodePages[] = {
    {L"cp932.lzh", 932,
     {L"表示.txt", L"ポイント.txt", L"ソフト/", L"ソフト/能力.txt", L"予定表/", L"予定表/表示.txt", L"空.txt",
      L"100%完了.txt"}},
    {L"cp932_level0.lzh", 932,
     {L"表示.txt", L"ポイント.txt", L"ソフト/", L"ソフト/能力.txt", L"予定表/", L"予定表/表示.txt", L"空.txt",
      L"100%完了.txt"}},
    {L"cp936.lzh", 936, {L"東方.txt", L"中文.txt", L"運動/", L"運動/誠信.txt", L"空文件.txt", L"100%完成.txt"}},
    {L"cp936_level1_lh0.lzh", 936,
     {L"東方.txt", L"中文.txt", L"運動/", L"運動/誠信.txt", L"空文件.txt", L"100%完成.txt"}},
    {L"cp950.lzh", 950,
     {L"許功蓋.txt", L"會議.txt", L"功課/", L"功課/蓋章.txt", L"成功/", L"成功/四年級.txt", L"空檔案.txt",
      L"100%完成.txt"}},
    {L"cp950_level0_lh0.lzh", 950,
     {L"許功蓋.txt", L"會議.txt", L"功課/", L"功課/蓋章.txt", L"成功/", L"成功/四年級.txt", L"空檔案.txt",
      L"100%完成.txt"}},
    {L"cp949.lzh", 949,
     {L"한글.txt", L"쏼라쏼라.txt", L"요리/", L"요리/똠얌꿍.txt", L"똠방각하/", L"똠방각하/한글.txt",
      L"빈파일.txt", L"100%완료.txt"}},
};

TEST(Unlha32, NamesAreDecodedWithTheCodePageBeforeTheyAreSplit) {
  for (const CodePageCase& row : kCodePages) {
    const std::wstring archive = TestData(std::wstring(L"lzh/") + row.archive);
    // The listing also leaves this code page set, and the Extract calls below decode the member
    // names with it.
    const Listing listing = List(archive, row.codePage);
    std::vector<std::wstring> names;
    for (const LzhEntryInfo& info : listing.entries) names.push_back(Slashed(info.name));
    EXPECT_EQ(names, row.names) << Narrow(row.archive);

    TempFolder destination;
    std::vector<std::wstring> expectedTree;
    for (const LzhEntryInfo& info : listing.entries) {
      const std::wstring name = VelkName(info);
      EXPECT_EQ(Extract(archive, destination.path(), name), UNLHA_OK) << Narrow(row.archive) << " " << Narrow(name);
      expectedTree.push_back(name);
      // A folder belongs in the expected tree but has no content to read.
      if (info.kind == UNLHA_KIND_FOLDER) continue;
      std::string content;
      // Builds the path line eight times; for an empty file the loop does not run and the expected
      // content stays empty.
      for (int i = 0; i < 8 && info.size > 0; ++i) content += Narrow(Slashed(name)) + "\n";
      EXPECT_EQ(ReadBytes(destination / name), content) << Narrow(name);
    }
    // The archive's order is not that of the tree, so the expected names are sorted before the two
    // are compared.
    std::sort(expectedTree.begin(), expectedTree.end());
    EXPECT_EQ(ListTree(destination.path()), expectedTree) << Narrow(row.archive);
  }
}


TEST(Unlha32, TrailBytesOfBackslashStayInTheirCharacters) {
  SKIP_WITHOUT_FIXTURES();
  const std::wstring archive = LibarchiveArchive(L"filename_cp932");
  const Listing listing = List(archive, 932);
  ASSERT_EQ(listing.entries.size(), 2u);
  EXPECT_EQ(std::wstring(listing.entries[0].name), L"漢字.txt");
  EXPECT_EQ(std::wstring(listing.entries[1].name), L"表.txt");
  TempFolder destination;
  for (const LzhEntryInfo& info : listing.entries) EXPECT_EQ(Extract(archive, destination.path(), info.name), UNLHA_OK);
  EXPECT_EQ(ListTree(destination.path()), (std::vector<std::wstring>{L"漢字.txt", L"表.txt"}));
  EXPECT_EQ(ReadBytes(destination / L"表.txt").size(), 4u);
}

TEST(Unlha32, ListedNamesSelectTheirMembersUnderAnyCodePage) {
  SKIP_WITHOUT_FIXTURES();
  const std::wstring archive = LibarchiveArchive(L"filename_cp932");
  const Listing japanese = List(archive, 932);
  // This listing has to come second: it leaves 936 set, and the extractions below pass names as
  // decoded under 936.
  const Listing chinese = List(archive, 936);
  ASSERT_EQ(chinese.entries.size(), japanese.entries.size());
  TempFolder destination;
  for (size_t i = 0; i < chinese.entries.size(); ++i) {
    EXPECT_NE(std::wstring(chinese.entries[i].name), japanese.entries[i].name);
    EXPECT_EQ(Extract(archive, destination.path(), chinese.entries[i].name), UNLHA_OK);
    // The name is misread under 936, so the CRC of the written file is what shows that the right
    // member was selected.
    EXPECT_EQ(Crc16(ReadBytes(destination / chinese.entries[i].name)), chinese.entries[i].crc);
  }
}

// Four members have UTF-16 names (0x44, 0x45) for every part; ÜÖÄüöä/テスト.txt has only a
// UTF-16 folder and テスト/ only a code-page folder, so those parts follow the code page.
TEST(Unlha32, Utf16NameHeadersOverrideTheCodePage) {
  SKIP_WITHOUT_FIXTURES();
  const std::vector<std::wstring> expected = {L"ÜÖÄüöä/äöüÄÖÜ.txt", L"ÜÖÄüöä/", L"ÜÖÄüöä/テスト.txt",
                                              L"テスト/äöüÄÖÜ.txt", L"テスト/", L"äöüÄÖÜ.txt"};
  const std::wstring archive = LibarchiveArchive(L"filename_utf16");
  const Listing japanese = List(archive, 932);
  std::vector<std::wstring> names;
  for (const LzhEntryInfo& info : japanese.entries) names.push_back(info.name);
  EXPECT_EQ(names, expected);
  const Listing korean = List(archive, 949);
  ASSERT_EQ(korean.entries.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    // Indexes 2 and 4 are the two members with a part in the code page. The comparison below works
    // both ways: these two must differ under 949, and the other four must not.
    const bool allUtf16 = i != 2 && i != 4;
    EXPECT_EQ(korean.entries[i].name == expected[i], allUtf16) << i;
  }
  // The first seven characters, six letters and the separator, come from the UTF-16 folder header
  // and survive the wrong code page.
  EXPECT_EQ(std::wstring(korean.entries[2].name).substr(0, 7), L"ÜÖÄüöä/");
  // Commands decode names with the code page set last, as the listing did.
  Unlha().setCodePage(932);
  TempFolder destination;
  for (const LzhEntryInfo& info : japanese.entries) {
    // Files come before their own folder entries here, so extracting a folder that already exists
    // must succeed too.
    EXPECT_EQ(Extract(archive, destination.path(), VelkName(info)), UNLHA_OK) << Narrow(info.name);
  }
  EXPECT_EQ(ReadBytes(destination / L"ÜÖÄüöä\\テスト.txt").size(), 25u);
}

// --- libarchive's header-level archives: the same tree stored six ways -----------------------

struct HeaderCase {
  const wchar_t* archive;
  std::vector<std::wstring> names;
  // The status that ends the listing; members read before a damaged header are still expected in
  // `names`.
  int end;
};

// Has to stay above kHeaders, which copies it during initialisation; within one source file such
// objects are initialised in order.
const std::vector<std::wstring> kUnixTree = {L"dir/",           L"dir2/", L"dir2/symlink1",
                                             L"dir2/symlink2", L"file1", L"file2"};

const HeaderCase kHeaders[] = {
    {L"header0", kUnixTree, UNLHA_NO_MORE_MEMBERS},
    {L"header1", kUnixTree, UNLHA_NO_MORE_MEMBERS},
    {L"header2", kUnixTree, UNLHA_NO_MORE_MEMBERS},
    {L"header3", {L"dir/", L"dir2/", L"file1", L"file2"}, UNLHA_NO_MORE_MEMBERS},
    {L"lh0", kUnixTree, UNLHA_NO_MORE_MEMBERS},
    {L"lh6", kUnixTree, UNLHA_NO_MORE_MEMBERS},
    {L"lh7", kUnixTree, UNLHA_NO_MORE_MEMBERS},
    // Text after the last member.
    {L"withjunk", kUnixTree, UNLHA_NO_MORE_MEMBERS},
    {L"bugfix_0", {L"f"}, UNLHA_NO_MORE_MEMBERS},
    // Three copies of the tree, then a header whose size runs past the file.
    {L"oversize_header", {}, UNLHA_ERROR_DAMAGED_HEADER},
    // A link mode on a stored file without a target, then a header too short for its name.
    {L"symlink_missing_target", {L"bad_symlink"}, UNLHA_ERROR_DAMAGED_HEADER},
};

TEST(Unlha32, HeaderLevelsAndExtensionsOfLibarchiveArchives) {
  SKIP_WITHOUT_FIXTURES();
  for (const HeaderCase& row : kHeaders) {
    const std::wstring archive = LibarchiveArchive(row.archive);
    const Listing listing = List(archive, 932);
    std::vector<std::wstring> names;
    for (const LzhEntryInfo& info : listing.entries) names.push_back(Slashed(info.name));
    std::vector<std::wstring> expected = row.names;
    // The table leaves this row's names empty; three copies of the six-name tree make 18 expected
    // entries.
    if (std::wstring(row.archive) == L"oversize_header") {
      for (int copy = 0; copy < 3; ++copy) expected.insert(expected.end(), kUnixTree.begin(), kUnixTree.end());
    }
    EXPECT_EQ(names, expected) << Narrow(row.archive);
    EXPECT_EQ(listing.end, row.end) << Narrow(row.archive);
    TempFolder destination;
    for (const LzhEntryInfo& info : listing.entries) {
      const int result = Extract(archive, destination.path(), VelkName(info));
      // Links are told by name, which covers symlink1, symlink2 and bad_symlink. Each must be
      // refused, even the one that has no target.
      const bool link = Slashed(info.name).find(L"symlink") != std::wstring::npos;
      EXPECT_EQ(result, link ? UNLHA_ERROR_SYMLINK : UNLHA_OK) << Narrow(row.archive) << " " << Narrow(info.name);
      // In the archive with three copies, each name is extracted three times over the earlier
      // file, and the content must match every time.
      if (result == UNLHA_OK && info.kind == UNLHA_KIND_FILE) {
        EXPECT_EQ(Crc16(ReadBytes(destination / VelkName(info))), info.crc) << Narrow(info.name);
      }
    }
  }
}

// --- patterns and the order of the find calls ---------------------------------------------------

struct PatternCase {
  // May be null, which like an empty pattern lists every member.
  const wchar_t* pattern;
  size_t matches;
};

TEST(Unlha32, FindPatternsMatchNamesWithWildcards) {
  SKIP_WITHOUT_FIXTURES();
  // Matching ignores case, and "?" stands for exactly one character: "FILE?.TXT" finds file1,
  // file3 and file4, but not file2-1 or file2-2.
  const PatternCase rows[] = {{L"*.*", 5},      {L"*", 5},          {L"", 5},       {nullptr, 5},
                              {L"file2*", 2},   {L"FILE?.TXT", 3},  {L"*4.txt", 1}, {L"file2-?.txt", 2},
                              {L"*.doc", 0},    {L"file1.txt", 1}};
  for (const PatternCase& row : rows) {
    const Listing listing = List(LhasaArchive(L"regression\\multiple.lzh"), 932, row.pattern);
    EXPECT_EQ(listing.entries.size(), row.matches) << (row.pattern ? Narrow(row.pattern) : "null");
    // A pattern without matches, such as "*.doc", still ends as a normal listing and not as an
    // error.
    EXPECT_EQ(listing.end, UNLHA_NO_MORE_MEMBERS);
  }
}

TEST(Unlha32, FindFirstStartsOverEachTime) {
  SKIP_WITHOUT_FIXTURES();
  UnlhaHandle handle = Unlha().open(nullptr, LhasaArchive(L"regression\\multiple.lzh").c_str(), 4194304);
  ASSERT_NE(handle, nullptr);
  LzhEntryInfo info;
  // The first pass leaves the search at the second member. On the same open handle, findFirst must
  // then return file1.txt again and findNext go on from there.
  for (int pass = 0; pass < 2; ++pass) {
    ASSERT_EQ(Unlha().findFirst(handle, L"*.*", &info), UNLHA_OK);
    EXPECT_EQ(std::wstring(info.name), L"file1.txt");
    ASSERT_EQ(Unlha().findNext(handle, &info), UNLHA_OK);
    EXPECT_EQ(std::wstring(info.name), L"file2-1.txt");
  }
  Unlha().close(handle);
}

}  // namespace
