// UNLHA32.DLL through its exports, as VELK loads it, on real archives from other tools.

#include "unlha32/Unlha32.h"

#include <gtest/gtest.h>
#include <psapi.h>

#include <algorithm>
#include <array>
#include <cwchar>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"

namespace {

// Cuts the program's full path at its last backslash, so the folder comes back without a final
// separator and callers add their own.
std::wstring ProgramFolder() {
  wchar_t path[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder(path, length);
  return folder.substr(0, folder.rfind(L'\\'));
}

// The library's entry points, resolved by name from a DLL file.
struct Library {
  // The entry pointers get their null defaults before this body runs, so leaving early when the
  // DLL did not load keeps them all null.
  explicit Library(const std::wstring& path) : module(LoadLibraryW(path.c_str())) {
    if (module == nullptr) return;
    Resolve(open, "UnlhaOpenArchiveW");
    Resolve(close, "UnlhaCloseArchive");
    Resolve(findFirst, "UnlhaFindFirstW");
    Resolve(findNext, "UnlhaFindNextW");
    Resolve(findFirstA, "UnlhaFindFirstA");
    Resolve(findNextA, "UnlhaFindNextA");
    Resolve(extractMem, "UnlhaExtractMemW");
    Resolve(setCodePage, "UnlhaSetCP");
    Resolve(command, "UnlhaW");
  }
  // Copying is deleted because a second owner would free the same module again.
  ~Library() {
    if (module != nullptr) FreeLibrary(module);
  }
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;

  // GetProcAddress gives every entry point one type; a plain function type in between keeps
  // the compiler from warning about the cast to the real one.
  template <typename Entry>
  void Resolve(Entry& entry, const char* name) {
    // A name the DLL lacks gives a null pointer here and no error. The test of the variant without
    // UnlhaExtractMemW depends on that.
    entry = reinterpret_cast<Entry>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
  }

  HMODULE module;
  // The types come from the library's own declarations, so a changed signature reaches these
  // pointers by itself. decltype does not evaluate its operand, so naming the functions here needs
  // no import library.
  decltype(&UnlhaOpenArchiveW) open = nullptr;
  decltype(&UnlhaCloseArchive) close = nullptr;
  decltype(&UnlhaFindFirstW) findFirst = nullptr;
  decltype(&UnlhaFindNextW) findNext = nullptr;
  decltype(&UnlhaFindFirstA) findFirstA = nullptr;
  decltype(&UnlhaFindNextA) findNextA = nullptr;
  decltype(&UnlhaExtractMemW) extractMem = nullptr;
  decltype(&UnlhaSetCP) setCodePage = nullptr;
  decltype(&UnlhaW) command = nullptr;
};

// The DLL beside this program, as VELK finds it beside velk.exe.
const Library& Unlha() {
  // Loaded on the first call and kept until the program ends. State inside the DLL, such as the
  // code page, therefore passes from one test to the next, and a test that depends on it must set
  // it.
  static const Library library(ProgramFolder() + L"\\UNLHA32.DLL");
  return library;
}

struct Listing {
  bool opened = false;
  std::vector<LzhEntryInfo> entries;
  int end = 0;  // the find result that ended the listing
};

// Lists the archive the way VELK's binding does: code page, open, "*.*", find until non-zero.
Listing List(const std::wstring& archive, UINT codePage, const wchar_t* pattern = L"*.*") {
  Listing listing;
  // The code page stays set after the listing, so an Extract that follows decodes names in the
  // same way. With two listings in a row, the later one decides.
  Unlha().setCodePage(codePage);
  UnlhaHandle handle = Unlha().open(nullptr, archive.c_str(), 4194304);
  if (handle == nullptr) return listing;
  listing.opened = true;
  LzhEntryInfo info;
  // The loop ends only through the break. An archive without a match ends on the result of
  // findFirst, with no entries and that result in end, while a damaged one keeps the entries read
  // before the error.
  for (int result = Unlha().findFirst(handle, pattern, &info);; result = Unlha().findNext(handle, &info)) {
    if (result != UNLHA_OK) {
      listing.end = result;
      break;
    }
    listing.entries.push_back(info);
  }
  Unlha().close(handle);
  return listing;
}

// A name as VELK passes it back: slashes turned into backslashes.
std::wstring VelkName(const LzhEntryInfo& info) {
  std::wstring name = info.name;
  std::replace(name.begin(), name.end(), L'/', L'\\');
  return name;
}

int Extract(const std::wstring& archive, const std::wstring& destination, const std::wstring& member) {
  // The quotes keep a path with spaces together as one argument. The library's text output is
  // dropped; callers judge by the returned code.
  const std::wstring command = L"x -n \"" + archive + L"\" \"" + destination + L"\" \"" + member + L"\"";
  wchar_t output[4096];
  return Unlha().command(nullptr, command.c_str(), output, 4096);
}

// CRC-16 (reflected polynomial 0xA001) of LZH data, computed here apart from the library.
uint16_t Crc16Update(uint16_t crc, const char* data, size_t length) {
  // Built once, on the first call. Each entry is what eight single-bit steps make of one byte
  // value: 0x80 is shifted right seven times to 1, and the eighth step turns that into 0xA001, so
  // table[0x80] is 0xA001.
  static const std::array<uint16_t, 256> table = [] {
    std::array<uint16_t, 256> entries{};
    for (unsigned i = 0; i < 256; ++i) {
      unsigned value = i;
      for (int bit = 0; bit < 8; ++bit) value = (value & 1) ? (value >> 1) ^ 0xA001 : value >> 1;
      entries[i] = uint16_t(value);
    }
    return entries;
  }();
  // The low byte of the running value picks the table entry and the high byte moves down. As the
  // result is also the starting value for more data, feeding blocks one after another gives the
  // same CRC as one call over the whole.
  for (size_t i = 0; i < length; ++i) crc = uint16_t((crc >> 8) ^ table[(crc ^ uint8_t(data[i])) & 0xFF]);
  return crc;
}

// LZH checksums start from 0, so a whole buffer is a single update from there.
uint16_t Crc16(const std::string& bytes) { return Crc16Update(0, bytes.data(), bytes.size()); }

std::string Narrow(const std::wstring& text) { return Utf8(text); }

std::wstring Decoded(const std::string& bytes, UINT codePage) {
  // The first call only measures. Empty input gives length 0, and the second call is then skipped,
  // leaving an empty string. With flags of 0, bytes that the code page cannot decode do not make
  // the call fail.
  const int length = MultiByteToWideChar(codePage, 0, bytes.data(), int(bytes.size()), nullptr, 0);
  std::wstring text(size_t(length), L'\0');
  if (length > 0) MultiByteToWideChar(codePage, 0, bytes.data(), int(bytes.size()), &text[0], length);
  return text;
}

// --- lhasa's test archives and its header dumps ---------------------------------------------

std::wstring LhasaArchive(const std::wstring& relative) { return Fixture(L"lzh/lhasa/archives/" + relative); }

std::wstring LibarchiveArchive(const std::wstring& name) {
  return Fixture(L"lzh/libarchive/test_read_format_lha_" + name + L".lzh");
}

// Every archive of lhasa's suite, as paths relative to its archives folder.
std::vector<std::wstring> LhasaArchives() {
  std::vector<std::wstring> archives;
  for (const std::wstring& entry : ListTree(LhasaArchive(L""))) {
    // The last four characters are compared with their case as it stands, and a name needs at
    // least one character before them. Folders drop out because ListTree ends their names with a
    // backslash.
    const std::wstring extension = entry.size() > 4 ? entry.substr(entry.size() - 4) : L"";
    if (extension == L".lzh" || extension == L".lzs" || extension == L".pma") archives.push_back(entry);
  }
  return archives;
}

// One record of lhasa's -hdr dump.
struct DumpedMember {
  std::string name;  // path + filename as lhasa reports them
  std::string method;
  uint64_t packedSize = 0;
  uint64_t size = 0;
  int level = -1;
  uint16_t crc = 0;
  // Stays at -1 when the dump gives no time, and the comparison of times is then left out.
  long long timestamp = -1;
};

// Parses "key: value" lines; records end at "--"; a line without a key continues the value
// before it (a name with a line feed in it).
std::vector<DumpedMember> ReadDump(const std::string& text) {
  std::vector<DumpedMember> members;
  std::map<std::string, std::string> fields;
  std::string lastKey;
  std::istringstream lines(text);
  std::string line;
  // Turns the collected fields into a member and empties them for the next record. With nothing
  // collected it adds nothing, so a dump that ends in "--" gets no extra member from the last
  // call. A missing path or filename counts as empty text, but a missing number makes the
  // conversion throw, so an incomplete record cannot pass as zeros.
  auto flush = [&] {
    if (fields.empty()) return;
    DumpedMember member;
    member.name = fields["path"] + fields["filename"];
    member.method = fields["compress_method"];
    member.packedSize = std::stoull(fields["compressed_length"]);
    member.size = std::stoull(fields["length"]);
    member.level = std::stoi(fields["header_level"]);
    // The dump writes the CRC in hexadecimal, hence base 16; the other numbers are decimal.
    member.crc = uint16_t(std::stoul(fields["crc"], nullptr, 16));
    if (fields.count("timestamp")) member.timestamp = std::stoll(fields["timestamp"]);
    members.push_back(member);
    fields.clear();
  };
  while (std::getline(lines, line)) {
    if (line == "--") {
      flush();
      continue;
    }
    const size_t colon = line.find(": ");
    // A key is one or more small letters or underscores before the first ": ". "header_level: 2"
    // gives the key header_level and the value 2, while a line such as "Read me: first" has a
    // capital and a space before the colon and is joined to the value before it.
    const bool keyed = colon != std::string::npos && colon > 0 &&
                       std::all_of(line.begin(), line.begin() + colon, [](char c) { return islower(c) || c == '_'; });
    if (keyed) {
      lastKey = line.substr(0, colon);
      fields[lastKey] = line.substr(colon + 2);
    } else if (!lastKey.empty()) {
      // getline removed the line feed, so it is put back between the parts of the value.
      fields[lastKey] += "\n" + line;
    }
  }
  flush();
  return members;
}

bool HasLowerCase(const std::wstring& text) {
  // ASCII letters alone count, here and in Lowered, so the outcome does not depend on the locale
  // and Japanese characters pass through unchanged.
  return std::any_of(text.begin(), text.end(), [](wchar_t c) { return c >= L'a' && c <= L'z'; });
}

std::wstring Lowered(std::wstring text) {
  for (wchar_t& c : text) {
    if (c >= L'A' && c <= L'Z') c = wchar_t(c - L'A' + L'a');
  }
  return text;
}

// lhasa reports "/" for every separator and lower-cases a name that has no small letter.
bool SameName(const LzhEntryInfo& info, const std::string& dumped) {
  std::wstring ours = info.name;
  std::replace(ours.begin(), ours.end(), L'\\', L'/');
  // 932 is also the code page of the listing that is compared, so both sides are decoded alike.
  // HELLO.TXT then matches a dumped hello.txt, but Hello.txt does not, because it already has
  // small letters and must be equal as it stands.
  const std::wstring expected = Decoded(dumped, 932);
  return ours == expected || (!HasLowerCase(ours) && Lowered(ours) == expected);
}

// Listed sizes have 32 bits while the dump's have 64. A member of 4.4 GiB is expected to show
// 4294967295, not the remainder that a plain cast would leave.
uint32_t Saturated(uint64_t value) { return value > UINT32_MAX ? UINT32_MAX : uint32_t(value); }

std::string Describe(const std::wstring& archive, const LzhEntryInfo& info) {
  return Narrow(archive) + " member " + Narrow(info.name);
}

TEST(Unlha32, ExportsTheNineEntryPointsAndTheTestVariantLacksOne) {
  const Library& full = Unlha();
  ASSERT_NE(full.module, nullptr);
  // The casts give pointers of different function types one type, so that a single list can hold
  // them.
  for (const void* entry : {(void*)full.open, (void*)full.close, (void*)full.findFirst, (void*)full.findNext,
                            (void*)full.findFirstA, (void*)full.findNextA, (void*)full.extractMem,
                            (void*)full.setCodePage, (void*)full.command}) {
    EXPECT_NE(entry, nullptr);
  }
  // A second DLL under the same file name in its own folder. It is unloaded at the end of this
  // test, while the shared one stays loaded.
  const Library partial(ProgramFolder() + L"\\nomem\\UNLHA32.DLL");
  ASSERT_NE(partial.module, nullptr);
  EXPECT_EQ(partial.extractMem, nullptr);
  for (const void* entry : {(void*)partial.open, (void*)partial.close, (void*)partial.findFirst,
                            (void*)partial.findNext, (void*)partial.findFirstA, (void*)partial.findNextA,
                            (void*)partial.setCodePage, (void*)partial.command}) {
    EXPECT_NE(entry, nullptr);
  }
}

TEST(Unlha32, EntryPointsLeftUnprovidedSaySo) {
  char buffer[16];
  DWORD written = 0;
  // The handles are null, yet the answer is that the function is not supported: these entry points
  // must refuse before they look at their arguments. findNext, by contrast, reports a null handle
  // as a bad one.
  EXPECT_EQ(Unlha().findFirstA(nullptr, "*.*", buffer), UNLHA_ERROR_NOT_SUPPORTED);
  EXPECT_EQ(Unlha().findNextA(nullptr, buffer), UNLHA_ERROR_NOT_SUPPORTED);
  EXPECT_EQ(Unlha().extractMem(nullptr, L"x a.lzh", buffer, sizeof buffer, &written), UNLHA_ERROR_NOT_SUPPORTED);
}

TEST(Unlha32, ListingsMatchLhasaHeaderDumps) {
  // Counts the members compared, so that the test cannot pass by finding no archives or no dumps.
  int compared = 0;
  for (const std::wstring& relative : LhasaArchives()) {
    const std::wstring dumpPath = Fixture(L"lzh/lhasa/output/" + relative + L"-hdr.txt");
    const Listing listing = List(LhasaArchive(relative), 932);
    EXPECT_TRUE(listing.opened) << Narrow(relative);
    EXPECT_EQ(listing.end, UNLHA_NO_MORE_MEMBERS) << Narrow(relative);
    // An archive without a dump is still required to open, to list at least one member and to end
    // normally; there is just nothing to compare its members with.
    if (!FileExists(dumpPath)) {
      EXPECT_FALSE(listing.entries.empty()) << Narrow(relative);
      continue;
    }
    const std::vector<DumpedMember> dumped = ReadDump(ReadBytes(dumpPath));
    EXPECT_EQ(listing.entries.size(), dumped.size()) << Narrow(relative);
    // A difference in count has been reported above. Stopping at the shorter list lets the members
    // that both have be compared without reading past either end.
    for (size_t i = 0; i < std::min(listing.entries.size(), dumped.size()); ++i) {
      const LzhEntryInfo& ours = listing.entries[i];
      const DumpedMember& theirs = dumped[i];
      const std::string where = Describe(relative, ours);
      EXPECT_TRUE(SameName(ours, theirs.name)) << where << " vs " << theirs.name;
      // Exactly five characters are taken, the length of a method name such as -lh5-, so the
      // comparison needs no terminating zero.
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
  EXPECT_GT(compared, 250);
}

// Members of lhasa's archives that must not extract, and why.
struct RefusedMember {
  // Spelled as ListTree gives it, with backslashes, since it is compared character by character.
  const wchar_t* archive;
  // A star covers every member of the archive; otherwise the name has the backslashes that
  // VelkName produces.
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
    // Names from the root of the archiver's disk ("\\subdir\\...", "/Untitled/...").
    {L"lhmelt_16536\\h0_subdir.lzh", L"*", UNLHA_ERROR_UNSAFE_NAME},
    {L"lhmelt_16536\\h1_subdir.lzh", L"*", UNLHA_ERROR_UNSAFE_NAME},
    {L"lhmelt_16536\\h2_subdir.lzh", L"*", UNLHA_ERROR_UNSAFE_NAME},
    {L"maclha_224\\l1_full_subdir.lzh", L"*", UNLHA_ERROR_UNSAFE_NAME},
    {L"maclha_224\\l2_full_subdir.lzh", L"*", UNLHA_ERROR_UNSAFE_NAME},
    {L"tascal_lha_051h\\abspath.lzh", L"*", UNLHA_ERROR_UNSAFE_NAME},
    // LH/2 stores a folder's extended attributes as a file of the folder's name, so the folder
    // that the next member needs cannot be made.
    {L"lh2_222\\easubdir.lzh", L"subdir\\subdir2\\hello.txt", UNLHA_ERROR_CANNOT_CREATE},
};

// MacLHA members whose MacBinary header is dropped: the file is the member's data fork.
struct DataFork {
  // No member is named, so the size and CRC hold for every file that is extracted from the
  // archive.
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
};

// The table is asked first, so its result wins over the general rule that a symbolic link is
// refused and everything else extracts.
int ExpectedResult(const std::wstring& archive, const LzhEntryInfo& info) {
  for (const RefusedMember& refused : kRefused) {
    // The member is put into a wstring because comparing two plain pointers would compare
    // addresses, not text.
    if (archive == refused.archive && (std::wstring(refused.member) == L"*" || VelkName(info) == refused.member)) {
      return refused.result;
    }
  }
  return info.kind == UNLHA_KIND_SYMLINK ? UNLHA_ERROR_SYMLINK : UNLHA_OK;
}

void CheckExtracted(const std::wstring& archive, const LzhEntryInfo& info, const std::wstring& path) {
  const std::string where = Describe(archive, info);
  // A folder has no data to check, and returning here also keeps the data fork sizes away from the
  // folders of the subdir archives.
  if (info.kind == UNLHA_KIND_FOLDER) {
    EXPECT_TRUE(FolderExists(path)) << where;
    return;
  }
  // A missing file ends this function alone; the caller goes on with the next member.
  ASSERT_TRUE(FileExists(path)) << where;
  const std::string data = ReadBytes(path);
  // The header's size and CRC describe the member as stored. For a data fork archive they are
  // replaced, because what lands on disk is only a part of that.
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
  int extracted = 0;
  for (const std::wstring& relative : LhasaArchives()) {
    // The eleven characters are the folder name and its backslash. These archives have a test of
    // their own, with a result for each member.
    if (relative.compare(0, 11, L"regression\\") == 0) continue;
    const Listing listing = List(LhasaArchive(relative), 932);
    // One destination serves the whole archive, so later members meet the folders and files that
    // earlier ones made, as in a full extraction.
    TempFolder destination;
    for (const LzhEntryInfo& info : listing.entries) {
      const int expected = ExpectedResult(relative, info);
      const int result = Extract(LhasaArchive(relative), destination.path(), VelkName(info));
      EXPECT_EQ(result, expected) << Describe(relative, info);
      // Content is checked only when success was both expected and reported; a wrong result has
      // already failed above. The count guards against a run in which hardly anything was
      // extracted.
      if (result == UNLHA_OK && expected == UNLHA_OK) {
        CheckExtracted(relative, info, destination / VelkName(info));
        ++extracted;
      }
    }
  }
  EXPECT_GT(extracted, 240);
}

// --- hostile archives -----------------------------------------------------------------------

struct RegressionCase {
  const wchar_t* archive;
  std::vector<int> results;         // one per listed member, in listing order
  // In the sorted order that ListTree gives, with a backslash at the end of each folder.
  std::vector<std::wstring> tree;   // what the destination holds afterwards
};

const RegressionCase kRegressions[] = {
    {L"abspath.lzh", {UNLHA_ERROR_UNSAFE_NAME}, {}},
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
  for (const RegressionCase& row : kRegressions) {
    const std::wstring archive = LhasaArchive(std::wstring(L"regression\\") + row.archive);
    TempFolder root;
    // The destination lies one level below the temporary folder, so a member that climbs out by
    // one level lands in root, where the walk below sees it.
    const std::wstring destination = root / L"dest";
    const Listing listing = List(archive, 932);
    std::vector<int> results;
    for (const LzhEntryInfo& info : listing.entries) results.push_back(Extract(archive, destination, VelkName(info)));
    EXPECT_EQ(results, row.results) << Narrow(row.archive);
    std::vector<std::wstring> inside;
    for (const std::wstring& entry : ListTree(root.path())) {
      // The five characters are "dest" and its backslash. The entry for the destination itself has
      // exactly that length, so it passes this check and is left out of the list below.
      ASSERT_EQ(entry.compare(0, 5, L"dest\\"), 0) << Narrow(row.archive) << " wrote " << Narrow(entry);
      if (entry.size() > 5) inside.push_back(entry.substr(5));
    }
    EXPECT_EQ(inside, row.tree) << Narrow(row.archive);
  }
  // Where abspath.lzh's member would be if its name had been taken as it stands.
  EXPECT_FALSE(FileExists(L"\\tmp\\absolute_path.txt"));
  // The path above has no drive and means the current one; this covers drive C when the tests run
  // from another.
  EXPECT_FALSE(FileExists(L"C:\\tmp\\absolute_path.txt"));
}

TEST(Unlha32, SymlinkFileIsTheStoredFileNotALink) {
  TempFolder destination;
  const std::wstring archive = LhasaArchive(L"regression\\symlink1.lzh");
  ASSERT_EQ(Extract(archive, destination.path(), L"foo.txt"), UNLHA_OK);
  const std::string data = ReadBytes(destination / L"foo.txt");
  // The size and CRC identify the stored file, and the attribute below shows that it is an
  // ordinary file. A failed attribute query returns a value with every bit set, so it would fail
  // that check as well.
  EXPECT_EQ(data.size(), 12u);
  EXPECT_EQ(Crc16(data), 0x9778);
  EXPECT_FALSE(GetFileAttributesW((destination / L"foo.txt").c_str()) & FILE_ATTRIBUTE_REPARSE_POINT);
}

// --- damage made on purpose in copies of a real archive ---------------------------------------

// multiple.lzh: five stored files in level 1 headers.
class DamagedCopy : public ::testing::Test {
 protected:
  void SetUp() override {
    original_ = ReadBytes(LhasaArchive(L"regression\\multiple.lzh"));
    listing_ = List(LhasaArchive(L"regression\\multiple.lzh"), 932);
    // The tests index entries up to 3 and DataOffset reads the one after, so a shorter listing
    // must stop here. A fatal failure in SetUp keeps the test body from running.
    ASSERT_EQ(listing_.entries.size(), 5u);
  }
  // Writes the archive with one byte changed and returns its path.
  std::wstring WithByteChanged(size_t offset) {
    std::string bytes = original_;
    // XOR with a non-zero value changes whatever byte was there, which a fixed new value could not
    // promise: 0x66 becomes 0x33.
    bytes[offset] = char(bytes[offset] ^ 0x55);
    const std::wstring path = folder_ / L"damaged.lzh";
    EXPECT_TRUE(WriteBytes(path, bytes));
    return path;
  }
  size_t DataOffset(size_t member) const {
    // A member's data ends where the next header begins, so its start is that offset less the
    // packed size: a next header at 100 after 20 packed bytes puts the data at 80. The last member
    // has no next entry, so the index must be below 4.
    return listing_.entries[member + 1].headerOffset - listing_.entries[member].packedSize;
  }

  std::string original_;
  Listing listing_;
  TempFolder folder_;
  TempFolder destination_;
};

TEST_F(DamagedCopy, CrcMismatchKeepsTheFileThatWasThere) {
  // Entry 3 is file3.txt. Its data is stored uncompressed, so a changed byte decodes without
  // complaint and the CRC is the one thing that can reveal it.
  const std::wstring archive = WithByteChanged(DataOffset(3));
  ASSERT_TRUE(WriteBytes(destination_ / L"file3.txt", "old"));
  EXPECT_EQ(Extract(archive, destination_.path(), L"file3.txt"), UNLHA_ERROR_CRC_MISMATCH);
  EXPECT_EQ(ReadBytes(destination_ / L"file3.txt"), "old");
  // The old file must be the sole entry: no partly written file may stay beside it.
  EXPECT_EQ(ListTree(destination_.path()), std::vector<std::wstring>{L"file3.txt"});
  // The damage is confined to one member's data, so the next member can still be reached and
  // extracted.
  EXPECT_EQ(Extract(archive, destination_.path(), L"file4.txt"), UNLHA_OK);
}

TEST_F(DamagedCopy, DamagedHeaderEndsTheListingAfterTheMembersBeforeIt) {
  // A byte of file3.txt's name: its level 1 checksum no longer matches.
  const std::wstring archive = WithByteChanged(listing_.entries[3].headerOffset + 22);
  const Listing listing = List(archive, 932);
  EXPECT_EQ(listing.entries.size(), 3u);
  EXPECT_EQ(listing.end, UNLHA_ERROR_DAMAGED_HEADER);
  EXPECT_EQ(Extract(archive, destination_.path(), L"file2-2.txt"), UNLHA_OK);
  // Headers are found one after another, so what lies behind the damaged one is out of reach and
  // counts as not found, although its own bytes are intact.
  EXPECT_EQ(Extract(archive, destination_.path(), L"file4.txt"), UNLHA_ERROR_MEMBER_NOT_FOUND);
}

TEST_F(DamagedCopy, ExtractingAgainReplacesAReadOnlyFile) {
  const std::wstring target = destination_ / L"file1.txt";
  ASSERT_TRUE(WriteBytes(target, "something else entirely"));
  // A plain overwrite of a read-only file is refused by Windows, so success here needs the library
  // to deal with the attribute.
  SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_READONLY);
  const std::wstring archive = LhasaArchive(L"regression\\multiple.lzh");
  EXPECT_EQ(Extract(archive, destination_.path(), L"file1.txt"), UNLHA_OK);
  EXPECT_EQ(Crc16(ReadBytes(target)), listing_.entries[0].crc);
  EXPECT_EQ(ListTree(destination_.path()), std::vector<std::wstring>{L"file1.txt"});
}

// The library keeps the archive of its last command open for the next one, until the command
// for its last member.
TEST(Unlha32, AnArchiveHeldBetweenCommandsIsReadAnewWhenItChanges) {
  TempFolder folder;
  const std::wstring archive = folder / L"archive.lzh";
  const std::wstring out = folder / L"out";
  ASSERT_TRUE(WriteBytes(archive, ReadBytes(LhasaArchive(L"regression\\multiple.lzh"))));
  // No listing sets the code page in this test, so it is set here; otherwise the Japanese names
  // below would depend on the test that ran before.
  Unlha().setCodePage(932);
  EXPECT_EQ(Extract(archive, out, L"file1.txt"), UNLHA_OK);
  // The write must succeed while the library may still hold the archive open, so that hold must
  // not keep others from changing the file.
  ASSERT_TRUE(WriteBytes(archive, ReadBytes(LibarchiveArchive(L"filename_cp932"))));
  // This name was in the old archive and is missing from the new one. Finding it would mean that
  // the library still used the members it had read before.
  EXPECT_EQ(Extract(archive, out, L"file2-1.txt"), UNLHA_ERROR_MEMBER_NOT_FOUND);
  EXPECT_EQ(Extract(archive, out, L"漢字.txt"), UNLHA_OK);
  EXPECT_EQ(Extract(archive, out, L"表.txt"), UNLHA_OK);
  // After the last member nothing holds the file: a new one can take its name at once.
  ASSERT_TRUE(DeleteFileW(archive.c_str()));
  ASSERT_TRUE(WriteBytes(archive, ReadBytes(LhasaArchive(L"regression\\multiple.lzh"))));
  EXPECT_EQ(Extract(archive, out, L"file4.txt"), UNLHA_OK);
  EXPECT_EQ(ListTree(out), (std::vector<std::wstring>{L"file1.txt", L"file4.txt", L"漢字.txt", L"表.txt"}));
}

// --- names in East-Asian code pages ------------------------------------------------------------

// Made with jlha (tests/data/lzh/README.md): every file holds its own path with "/" and a line
// feed, eight times; the empty files hold nothing.
struct CodePageCase {
  const wchar_t* archive;
  // Used for the listing, and still in force for the extractions that follow it.
  UINT codePage;
  std::vector<std::wstring> names;  // as listed, with '/' for every separator
};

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

// Takes its own copy of the name. With one separator throughout, a listed name can be compared
// with the tables and with the path written inside a file.
std::wstring Slashed(std::wstring name) {
  std::replace(name.begin(), name.end(), L'\\', L'/');
  return name;
}

// Many of these names hold characters whose second byte is that of a backslash, such as 表, 95 5C
// in code page 932. Splitting the bytes before decoding would cut them in two and make folders
// that do not exist.
TEST(Unlha32, NamesAreDecodedWithTheCodePageBeforeTheyAreSplit) {
  for (const CodePageCase& row : kCodePages) {
    const std::wstring archive = TestData(std::wstring(L"lzh/") + row.archive);
    const Listing listing = List(archive, row.codePage);
    std::vector<std::wstring> names;
    for (const LzhEntryInfo& info : listing.entries) names.push_back(Slashed(info.name));
    EXPECT_EQ(names, row.names) << Narrow(row.archive);

    TempFolder destination;
    std::vector<std::wstring> expectedTree;
    for (const LzhEntryInfo& info : listing.entries) {
      const std::wstring name = VelkName(info);
      EXPECT_EQ(Extract(archive, destination.path(), name), UNLHA_OK) << Narrow(row.archive) << " " << Narrow(name);
      // A folder's name already ends in a backslash, which is how ListTree writes it, so listed
      // names serve as the expected tree without change.
      expectedTree.push_back(name);
      if (info.kind == UNLHA_KIND_FOLDER) continue;
      std::string content;
      // The condition on the size leaves the content empty for empty files. For 表示.txt one line is
      // 11 bytes in UTF-8 with its line feed, so the file holds 88.
      for (int i = 0; i < 8 && info.size > 0; ++i) content += Narrow(Slashed(name)) + "\n";
      EXPECT_EQ(ReadBytes(destination / name), content) << Narrow(name);
    }
    // The archive lists its members in stored order, while ListTree gives a sorted one.
    std::sort(expectedTree.begin(), expectedTree.end());
    EXPECT_EQ(ListTree(destination.path()), expectedTree) << Narrow(row.archive);
  }
}


TEST(Unlha32, TrailBytesOfBackslashStayInTheirCharacters) {
  const std::wstring archive = LibarchiveArchive(L"filename_cp932");
  const Listing listing = List(archive, 932);
  ASSERT_EQ(listing.entries.size(), 2u);
  EXPECT_EQ(std::wstring(listing.entries[0].name), L"漢字.txt");
  EXPECT_EQ(std::wstring(listing.entries[1].name), L"表.txt");
  TempFolder destination;
  // Both names are free of separators, so they can be passed on exactly as listed.
  for (const LzhEntryInfo& info : listing.entries) EXPECT_EQ(Extract(archive, destination.path(), info.name), UNLHA_OK);
  EXPECT_EQ(ListTree(destination.path()), (std::vector<std::wstring>{L"漢字.txt", L"表.txt"}));
  EXPECT_EQ(ReadBytes(destination / L"表.txt").size(), 4u);
}

TEST(Unlha32, ListedNamesSelectTheirMembersUnderAnyCodePage) {
  const std::wstring archive = LibarchiveArchive(L"filename_cp932");
  const Listing japanese = List(archive, 932);
  // Must be the later of the two listings: it leaves 936 set, and the extractions below have to
  // decode names exactly as this listing did.
  const Listing chinese = List(archive, 936);
  ASSERT_EQ(chinese.entries.size(), japanese.entries.size());
  TempFolder destination;
  for (size_t i = 0; i < chinese.entries.size(); ++i) {
    // The names must differ, or the archive would not show that the code page matters. One side is
    // made a wstring so that characters are compared, not addresses.
    EXPECT_NE(std::wstring(chinese.entries[i].name), japanese.entries[i].name);
    EXPECT_EQ(Extract(archive, destination.path(), chinese.entries[i].name), UNLHA_OK);
    EXPECT_EQ(Crc16(ReadBytes(destination / chinese.entries[i].name)), chinese.entries[i].crc);
  }
}

// Four members have UTF-16 names (0x44, 0x45) for every part; ÜÖÄüöä/テスト.txt has only a
// UTF-16 folder and テスト/ only a code-page folder, so those parts follow the code page.
TEST(Unlha32, Utf16NameHeadersOverrideTheCodePage) {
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
    // Entries 2 and 4 have a part that follows the code page, so under 949 they must differ from
    // the expected names, while the other four stay the same.
    const bool allUtf16 = i != 2 && i != 4;
    EXPECT_EQ(korean.entries[i].name == expected[i], allUtf16) << i;
  }
  // The first seven characters are the six letters of the folder and its slash. They come from
  // UTF-16 and stay right, although the file name after them does not.
  EXPECT_EQ(std::wstring(korean.entries[2].name).substr(0, 7), L"ÜÖÄüöä/");
  // Commands decode names with the code page set last, as the listing did.
  Unlha().setCodePage(932);
  TempFolder destination;
  for (const LzhEntryInfo& info : japanese.entries) {
    EXPECT_EQ(Extract(archive, destination.path(), VelkName(info)), UNLHA_OK) << Narrow(info.name);
  }
  EXPECT_EQ(ReadBytes(destination / L"ÜÖÄüöä\\テスト.txt").size(), 25u);
}

// --- libarchive's header-level archives: the same tree stored six ways -----------------------

struct HeaderCase {
  // The part of the file name that LibarchiveArchive puts between its fixed beginning and the
  // extension.
  const wchar_t* archive;
  std::vector<std::wstring> names;
  int end;
};

// Defined ahead of kHeaders, whose rows copy it: objects in one source file are initialized in the
// order of their definitions, so the other order would copy a vector that does not exist yet.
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
  for (const HeaderCase& row : kHeaders) {
    const std::wstring archive = LibarchiveArchive(row.archive);
    const Listing listing = List(archive, 932);
    std::vector<std::wstring> names;
    for (const LzhEntryInfo& info : listing.entries) names.push_back(Slashed(info.name));
    std::vector<std::wstring> expected = row.names;
    // The row itself lists no names; three copies of the six make the 18 expected before the
    // damaged header.
    if (std::wstring(row.archive) == L"oversize_header") {
      for (int copy = 0; copy < 3; ++copy) expected.insert(expected.end(), kUnixTree.begin(), kUnixTree.end());
    }
    EXPECT_EQ(names, expected) << Narrow(row.archive);
    EXPECT_EQ(listing.end, row.end) << Narrow(row.archive);
    TempFolder destination;
    for (const LzhEntryInfo& info : listing.entries) {
      const int result = Extract(archive, destination.path(), VelkName(info));
      // The links in these archives are recognized by their names, which contain "symlink".
      // bad_symlink is among them and must be refused as a link even though it has no target.
      const bool link = Slashed(info.name).find(L"symlink") != std::wstring::npos;
      EXPECT_EQ(result, link ? UNLHA_ERROR_SYMLINK : UNLHA_OK) << Narrow(row.archive) << " " << Narrow(info.name);
      if (result == UNLHA_OK && info.kind == UNLHA_KIND_FILE) {
        // Reading each file right after its extraction matters for oversize_header, where the same
        // names come three times and later copies replace earlier ones.
        EXPECT_EQ(Crc16(ReadBytes(destination / VelkName(info))), info.crc) << Narrow(info.name);
      }
    }
  }
}

// --- the command, the handles and the other arguments ------------------------------------------

struct CommandCase {
  const wchar_t* command;  // %A: multiple.lzh, %D: the destination, %R: a file that is no archive
  int result;
};

// The accepted rows show the freedom there is: quotes are optional, spaces and tabs may be
// repeated, and a backslash before a closing quote does not escape it. Names must match in case.
// Unquoted rows need archive and destination paths without spaces, since a space would split them
// into more arguments. The refused rows have a wrong letter or switch, too few or too many
// arguments, an unbalanced quote, text directly after a closing quote, or an empty argument.
const CommandCase kCommands[] = {
    {L"x -n \"%A\" \"%D\" \"file1.txt\"", UNLHA_OK},
    {L"x -n %A %D file1.txt", UNLHA_OK},
    {L"  x\t-n  \"%A\"\t\"%D\"   \"file1.txt\"  ", UNLHA_OK},
    {L"x -n \"%A\" \"%D\\\" \"file1.txt\"", UNLHA_OK},
    {L"x -n \"%A\" \"%D\" file1.txt", UNLHA_OK},
    {L"x -n \"%A\" \"%D\" \"FILE1.TXT\"", UNLHA_ERROR_MEMBER_NOT_FOUND},
    {L"x -n \"%A\" \"%D\" \"file9.txt\"", UNLHA_ERROR_MEMBER_NOT_FOUND},
    {L"x -n \"%A.missing\" \"%D\" \"file1.txt\"", UNLHA_ERROR_CANNOT_OPEN},
    {L"x -n \"%R\" \"%D\" \"file1.txt\"", UNLHA_ERROR_NOT_LZH},
    {L"", UNLHA_ERROR_BAD_COMMAND},
    {L"   ", UNLHA_ERROR_BAD_COMMAND},
    {L"x", UNLHA_ERROR_BAD_COMMAND},
    {L"x -n", UNLHA_ERROR_BAD_COMMAND},
    {L"x -n \"%A\" \"%D\"", UNLHA_ERROR_BAD_COMMAND},
    {L"x -n \"%A\" \"%D\" \"file1.txt\" \"file2-1.txt\"", UNLHA_ERROR_BAD_COMMAND},
    {L"e -n \"%A\" \"%D\" \"file1.txt\"", UNLHA_ERROR_BAD_COMMAND},
    {L"X -n \"%A\" \"%D\" \"file1.txt\"", UNLHA_ERROR_BAD_COMMAND},
    {L"x -o \"%A\" \"%D\" \"file1.txt\"", UNLHA_ERROR_BAD_COMMAND},
    {L"x \"%A\" \"%D\" \"file1.txt\" -n", UNLHA_ERROR_BAD_COMMAND},
    {L"x -n \"%A \"%D\" \"file1.txt\"", UNLHA_ERROR_BAD_COMMAND},
    {L"x -n \"%A\" \"%D\" \"file1.txt", UNLHA_ERROR_BAD_COMMAND},
    {L"x -n \"%A\"x \"%D\" \"file1.txt\"", UNLHA_ERROR_BAD_COMMAND},
    {L"x -n %A\" %D file1.txt", UNLHA_ERROR_BAD_COMMAND},
    {L"x -n \"\" \"%D\" \"file1.txt\"", UNLHA_ERROR_BAD_COMMAND},
    {L"x -n \"%A\" \"\" \"file1.txt\"", UNLHA_ERROR_BAD_COMMAND},
    {L"x -n \"%A\" \"%D\" \"\"", UNLHA_ERROR_BAD_COMMAND},
};

std::wstring Substituted(std::wstring text, const std::map<std::wstring, std::wstring>& values) {
  for (const auto& value : values) {
    for (size_t at = text.find(value.first); at != std::wstring::npos; at = text.find(value.first, at)) {
      text.replace(at, value.first.size(), value.second);
      // Searching goes on behind the inserted text, so a value that contains its own key is not
      // replaced again without end.
      at += value.second.size();
    }
  }
  return text;
}

TEST(Unlha32, RunsOnlyTheOneCommandShape) {
  Unlha().setCodePage(932);
  for (const CommandCase& row : kCommands) {
    // A new folder for each row, so a file1.txt from an earlier success cannot be taken for the
    // work of a refused command.
    TempFolder destination;
    const std::wstring command = Substituted(row.command, {{L"%A", LhasaArchive(L"regression\\multiple.lzh")},
                                                           {L"%D", destination.path()},
                                                           {L"%R", LhasaArchive(L"README.md")}});
    wchar_t output[256];
    EXPECT_EQ(Unlha().command(nullptr, command.c_str(), output, 256), row.result) << Narrow(command);
    // Checks both directions: success must produce the file, and any other result must leave it
    // absent.
    EXPECT_EQ(FileExists(destination / L"file1.txt"), row.result == UNLHA_OK) << Narrow(command);
  }
  // A null command is a bad command like an empty one, and a null buffer of size 0 must be left
  // alone.
  EXPECT_EQ(Unlha().command(nullptr, nullptr, nullptr, 0), UNLHA_ERROR_BAD_COMMAND);
}

TEST(Unlha32, ResultTextStaysInsideTheOutputBuffer) {
  // The array has eight places, but the library is told of fewer. For size 5 there must be four
  // characters of text, a zero at index 4 and untouched marks at 5 to 7; for size 1 the zero alone
  // fits.
  for (DWORD size : {1u, 2u, 5u}) {
    std::array<wchar_t, 8> output;
    output.fill(L'#');
    Unlha().command(nullptr, L"nonsense", output.data(), size);
    EXPECT_EQ(output[size - 1], L'\0') << size;
    EXPECT_EQ(wcslen(output.data()), size - 1) << size;
    for (size_t i = size; i < output.size(); ++i) EXPECT_EQ(output[i], L'#') << size;
  }
}

TEST(Unlha32, OpensOnlyLzhArchives) {
  TempFolder folder;
  ASSERT_TRUE(WriteBytes(folder / L"empty.lzh", ""));
  // A zero byte is the end mark of an archive. On its own, with no member before it, it does not
  // make a file an archive.
  ASSERT_TRUE(WriteBytes(folder / L"zero.lzh", std::string(1, '\0')));
  const std::wstring zip = Fixture(L"zip/jszip/test/ref/invalid/crc32.zip");
  ASSERT_TRUE(FileExists(zip));
  // A path that does not exist and a folder stand beside files of the wrong kind, since opening
  // must give null for each of them.
  for (const std::wstring& path : {folder / L"missing.lzh", folder.path(), folder / L"empty.lzh",
                                   folder / L"zero.lzh", LhasaArchive(L"README.md"), zip}) {
    EXPECT_EQ(Unlha().open(nullptr, path.c_str(), 4194304), nullptr) << Narrow(path);
  }
  EXPECT_EQ(Unlha().open(nullptr, nullptr, 4194304), nullptr);
}

TEST(Unlha32, RefusesHandlesItDidNotGive) {
  LzhEntryInfo info;
  UnlhaHandle handle = Unlha().open(nullptr, LhasaArchive(L"regression\\multiple.lzh").c_str(), 4194304);
  ASSERT_NE(handle, nullptr);
  // The handle is still valid here, so the missing result structure is what gets refused. This has
  // to come before the handle is closed.
  EXPECT_EQ(Unlha().findFirst(handle, L"*.*", nullptr), UNLHA_ERROR_BAD_ARGUMENT);
  EXPECT_EQ(Unlha().close(handle), UNLHA_OK);
  // The same value is used again after closing: the library must know that the handle has ended,
  // both here and in the search below.
  EXPECT_EQ(Unlha().close(handle), UNLHA_ERROR_BAD_HANDLE);
  EXPECT_EQ(Unlha().findFirst(handle, L"*.*", &info), UNLHA_ERROR_BAD_HANDLE);
  EXPECT_EQ(Unlha().findNext(nullptr, &info), UNLHA_ERROR_BAD_HANDLE);
  // An address of real memory that was not given out as a handle.
  EXPECT_EQ(Unlha().close(reinterpret_cast<UnlhaHandle>(&info)), UNLHA_ERROR_BAD_HANDLE);
}

TEST(Unlha32, KeepsTheCodePageWhenGivenOneTheSystemLacks) {
  const std::wstring archive = LibarchiveArchive(L"filename_cp932");
  EXPECT_EQ(Unlha().setCodePage(932), UNLHA_OK);
  // The failed call must leave 932 in force; the decoded name below shows that it did.
  EXPECT_EQ(Unlha().setCodePage(12345), UNLHA_ERROR_BAD_CODE_PAGE);
  UnlhaHandle handle = Unlha().open(nullptr, archive.c_str(), 4194304);
  ASSERT_NE(handle, nullptr);
  LzhEntryInfo info;
  // A null pattern selects every member, so this gives the first one.
  EXPECT_EQ(Unlha().findFirst(handle, nullptr, &info), UNLHA_OK);
  EXPECT_EQ(std::wstring(info.name), L"漢字.txt");
  Unlha().close(handle);
}

struct PatternCase {
  const wchar_t* pattern;
  size_t matches;
};

TEST(Unlha32, FindPatternsMatchNamesWithWildcards) {
  // The dot in "*.*", an empty pattern and a null one each select everything. Case does not matter
  // here, unlike in a command: FILE?.TXT finds file1, file3 and file4, but not file2-1 or file2-2,
  // as a question mark stands for one character.
  const PatternCase rows[] = {{L"*.*", 5},      {L"*", 5},          {L"", 5},       {nullptr, 5},
                              {L"file2*", 2},   {L"FILE?.TXT", 3},  {L"*4.txt", 1}, {L"file2-?.txt", 2},
                              {L"*.doc", 0},    {L"file1.txt", 1}};
  for (const PatternCase& row : rows) {
    const Listing listing = List(LhasaArchive(L"regression\\multiple.lzh"), 932, row.pattern);
    // A null pattern has no text to convert for the message.
    EXPECT_EQ(listing.entries.size(), row.matches) << (row.pattern ? Narrow(row.pattern) : "null");
    EXPECT_EQ(listing.end, UNLHA_NO_MORE_MEMBERS);
  }
}

TEST(Unlha32, FindFirstStartsOverEachTime) {
  UnlhaHandle handle = Unlha().open(nullptr, LhasaArchive(L"regression\\multiple.lzh").c_str(), 4194304);
  ASSERT_NE(handle, nullptr);
  LzhEntryInfo info;
  // The second pass calls findFirst while the search stands at the second member, and it must
  // return to the first.
  for (int pass = 0; pass < 2; ++pass) {
    ASSERT_EQ(Unlha().findFirst(handle, L"*.*", &info), UNLHA_OK);
    EXPECT_EQ(std::wstring(info.name), L"file1.txt");
    ASSERT_EQ(Unlha().findNext(handle, &info), UNLHA_OK);
    EXPECT_EQ(std::wstring(info.name), L"file2-1.txt");
  }
  Unlha().close(handle);
}

TEST(Unlha32, ExtractsBelowADestinationDeeperThanMaxPath) {
  TempFolder root;
  // Grown below by 22 characters at a time until it is at least 280 long, beyond the 260 of
  // MAX_PATH.
  std::wstring destination = root.path();
  while (destination.size() < MAX_PATH + 20) destination += L"\\folder-of-some-length";
  const std::wstring archive = LhasaArchive(L"lha213\\subdir.lzh");
  const Listing listing = List(archive, 932);
  ASSERT_FALSE(listing.entries.empty());
  const LzhEntryInfo& last = listing.entries.back();
  ASSERT_EQ(Extract(archive, destination, VelkName(last)), UNLHA_OK);
  // The prefix lets the Windows calls in this test take a path beyond MAX_PATH. Such a path is
  // used literally, so its separators must be backslashes, which VelkName sees to.
  const std::wstring extended = L"\\\\?\\" + destination + L"\\" + VelkName(last);
  EXPECT_TRUE(FileExists(extended));
  DeleteFileW(extended.c_str());
  // RemoveDirectoryW removes empty folders only, so the file goes first and the folders follow
  // from the deepest upwards. The 4 is the length of the prefix, which root's path does not have;
  // with it the loop stops before root itself.
  for (std::wstring folder = extended.substr(0, extended.rfind(L'\\')); folder.size() > root.path().size() + 4;
       folder = folder.substr(0, folder.rfind(L'\\'))) {
    RemoveDirectoryW(folder.c_str());
  }
}

// --- a member far larger than any buffer -------------------------------------------------------

// The same pseudo-random bytes on every pass, block by block.
class NoiseSource {
 public:
  void Fill(std::vector<char>& block) {
    for (char& byte : block) {
      // The 32-bit state wraps around by design and carries on from one block to the next, so
      // repeating the bytes takes a new object. The top byte is used because the low bits of such
      // a generator repeat after short periods. The first byte is 0xD3.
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
  // The header holds the CRC and stands before the data, so the noise is made twice: once to
  // compute the CRC and once, from a fresh source, to write it.
  std::vector<char> block(kNoiseBlock);
  uint16_t crc = 0;
  NoiseSource first;
  for (uint32_t i = 0; i < blocks; ++i) {
    first.Fill(block);
    crc = Crc16Update(crc, block.data(), block.size());
  }
  // The sizes have 32 bits, so blocks must stay below 65536; at that count the product would wrap
  // to 0.
  const uint32_t size = blocks * uint32_t(kNoiseBlock);
  std::string header = "-lh0-";
  // The packed size comes first, then the full size; they are equal because the data is stored.
  // The loop below writes the lowest byte first, so 32 MiB, 0x02000000, becomes 00 00 00 02.
  for (uint32_t value : {size, size, 0x58210000u}) {  // the time is 2024-01-01 00:00:00
    for (int i = 0; i < 4; ++i) header += char(value >> (8 * i));
  }
  // After the attribute byte come the header level 0 and the length of the name, which must match
  // the name that follows. The CRC is written low byte first.
  header += std::string{char(0x20), char(0), char(name.size())} + name + char(crc & 0xFF) + char(crc >> 8);
  unsigned sum = 0;
  for (unsigned char byte : header) sum += byte;
  // The size byte and the checksum count neither themselves nor each other, so both are computed
  // before they are put in front. For BIG.BIN the size is 5 + 12 + 3 + 7 + 2 = 29. It must fit in
  // one byte, which limits the name to 233 bytes.
  header = std::string{char(header.size()), char(sum)} + header;
  FILE* file = _wfopen(path.c_str(), L"wb");
  if (file == nullptr) return crc;
  fwrite(header.data(), 1, header.size(), file);
  NoiseSource second;
  for (uint32_t i = 0; i < blocks; ++i) {
    second.Fill(block);
    fwrite(block.data(), 1, block.size(), file);
  }
  // The zero byte stands where the next header would begin and ends the archive.
  fputc(0, file);
  fclose(file);
  return crc;
}

uint16_t FileCrc16(const std::wstring& path, uint64_t& size) {
  FILE* file = _wfopen(path.c_str(), L"rb");
  uint16_t crc = 0;
  // Set before the file is opened, so a file that cannot be opened gives size 0 and does not leave
  // an old value with the caller.
  size = 0;
  if (file == nullptr) return crc;
  std::vector<char> block(kNoiseBlock);
  size_t read;
  while ((read = fread(block.data(), 1, block.size(), file)) > 0) {
    // The last block may be short, so the number of bytes read is used here, not the size of the
    // buffer.
    crc = Crc16Update(crc, block.data(), read);
    size += read;
  }
  fclose(file);
  return crc;
}

// The peak covers the life of the process and does not fall, so a difference between two readings
// shows how far memory went beyond its highest point so far.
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
  // Read after the archive is written and again before the result is checked, so the growth
  // measured is that of the extraction.
  const SIZE_T before = PeakWorkingSet();
  ASSERT_EQ(Extract(archive, folder / L"out", L"BIG.BIN"), UNLHA_OK);
  const SIZE_T growth = PeakWorkingSet() - before;
  // The limit of 8 MiB is a quarter of the member, so holding all 32 MiB in newly used memory
  // would exceed it.
  EXPECT_LT(growth, SIZE_T(8) << 20);
  uint64_t size = 0;
  EXPECT_EQ(FileCrc16(folder / L"out\\BIG.BIN", size), crc);
  // The size is compared as well as the CRC, because both come back as 0 when the file cannot be
  // opened.
  EXPECT_EQ(size, uint64_t(kBlocks) * kNoiseBlock);
}

}  // namespace
