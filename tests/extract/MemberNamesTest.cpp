// Member names as Windows keeps them, the same in every format, and members whose names Windows
// would take as one file, written side by side: through the real extractors on made archives.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "extract/alz/ExtractAlz.h"
#include "extract/lzh/ExtractLzh.h"
#include "extract/rar/ExtractRar.h"
#include "extract/zip/ExtractZip.h"
#include "tests/support/AlzMaker.h"
#include "tests/support/LzhMaker.h"
#include "tests/support/RarWriter.h"
#include "tests/support/RecordingReport.h"
#include "tests/support/TestSupport.h"
#include "tests/support/Texts.h"
#include "tests/support/ZipMaker.h"

namespace {

// The dialog's row that reads names as UTF-8.
constexpr int kUtf8Row = 4;

enum class Format { kZip, kRar4, kRar5, kAlz, kLzh };
const Format kFormats[] = {Format::kZip, Format::kRar4, Format::kRar5, Format::kAlz, Format::kLzh};

const char* NameOf(Format format) {
  switch (format) {
    case Format::kZip: return "ZIP";
    case Format::kRar4: return "RAR 4";
    case Format::kRar5: return "RAR 5";
    case Format::kAlz: return "ALZ";
    case Format::kLzh: return "LZH";
  }
  return "";
}

// A member as a made archive stores it, or as it is written; '/' between folders.
struct Member {
  std::wstring name;
  std::string data;
  bool folder = false;
};

std::wstring Backslashed(std::wstring name) {
  std::replace(name.begin(), name.end(), L'/', L'\\');
  return name;
}

// The archive of `members` in `format`, at `path`, its names in UTF-8 where the format stores bytes.
bool MakeArchive(Format format, const std::wstring& path, const std::vector<Member>& members) {
  std::vector<ZipEntry> zip;
  std::vector<RarMember> rar;
  std::vector<LzhMember> lzh;
  std::vector<AlzMember> alz;
  for (const Member& member : members) {
    const std::string bytes = Utf8(member.name) + (member.folder ? "/" : "");
    zip.push_back({bytes, member.data, 8, true});
    rar.push_back({Backslashed(member.name), member.data, member.folder});
    lzh.push_back({bytes, member.data, {}, member.folder ? "-lhd-" : "-lh0-"});
    // ALZ writers separate with backslashes; the flag alone makes a folder's entry.
    alz.push_back({Utf8(Backslashed(member.name)), member.data, kAlzDeflate, member.folder});
  }
  switch (format) {
    case Format::kZip: return MakeZip(path, zip);
    case Format::kRar4: return WriteBytes(path, MakeRar4(rar));
    case Format::kRar5: return WriteBytes(path, MakeRar5(rar));
    case Format::kAlz: return WriteBytes(path, MakeAlz(alz));
    case Format::kLzh: return WriteBytes(path, MakeLzh(lzh));
  }
  return false;
}

Extractor ExtractorOf(Format format) {
  switch (format) {
    case Format::kZip: return ExtractZip;
    case Format::kRar4:
    case Format::kRar5: return ExtractRar;
    case Format::kAlz: return ExtractAlz;
    case Format::kLzh: return ExtractLzh;
  }
  return nullptr;
}

// Extracts `members`, made into an archive of `format` in `temp`, into its folder "out".
Recorded ExtractMade(Format format, const TempFolder& temp, const std::vector<Member>& members,
               RecordingReport* report = nullptr) {
  const std::wstring archive = temp / (format == Format::kLzh ? L"names.lzh" : L"names.arc");
  EXPECT_TRUE(MakeArchive(format, archive, members)) << NameOf(format);
  return ExtractWith(ExtractorOf(format), archive, temp / L"out", kUtf8Row, report);
}

// The line of a member written as `member`, as `format` shows it: ZIP and ALZ give folder
// entries no line; RAR, ALZ and LZH name the member with backslashes, LZH a folder with its final
// one.
std::vector<std::wstring> LineOf(Format format, const Member& member) {
  const std::wstring size = std::to_wstring(member.data.size());
  switch (format) {
    case Format::kZip:
      if (member.folder) return {};
      return {member.name + L" " + size};
    case Format::kRar4:
    case Format::kRar5:
      return {Backslashed(member.name) + L" " + size};
    case Format::kAlz:
      if (member.folder) return {};
      return {Backslashed(member.name) + L" " + size};
    case Format::kLzh:
      return {Backslashed(member.name) + (member.folder ? L"\\ " : L" ") + size};
  }
  return {};
}

std::vector<std::wstring> LinesOf(Format format, const std::vector<Member>& members) {
  std::vector<std::wstring> lines;
  for (const Member& member : members) {
    for (const std::wstring& line : LineOf(format, member)) lines.push_back(line);
  }
  return lines;
}

// What the destination holds after `members` are written: each with the folders on its way.
std::vector<std::wstring> TreeOf(const std::vector<Member>& members) {
  std::set<std::wstring> tree;
  for (const Member& member : members) {
    const std::wstring name = Backslashed(member.name) + (member.folder ? L"\\" : L"");
    for (size_t at = name.find(L'\\'); at != std::wstring::npos; at = name.find(L'\\', at + 1)) {
      tree.insert(name.substr(0, at + 1));
    }
    tree.insert(name);
  }
  return std::vector<std::wstring>(tree.begin(), tree.end());
}

// The lines, the tree and every file's data of a run that wrote `written`.
void ExpectWritten(Format format, const TempFolder& temp, const Recorded& run, const std::vector<Member>& written) {
  EXPECT_EQ(Done(LinesOf(format, written)), run.lines) << NameOf(format);
  EXPECT_EQ(TreeOf(written), run.tree) << NameOf(format);
  for (const Member& member : written) {
    if (member.folder) continue;
    EXPECT_EQ(member.data, ReadBytes(temp / (L"out\\" + Backslashed(member.name))))
        << NameOf(format) << ": " << Utf8(member.name);
  }
}

// A stored name, and the name written: as Windows keeps it, the same in every format.
struct NameRow {
  const wchar_t* stored;
  const wchar_t* written;
};

const NameRow kNames[] = {
    // The dots and spaces that end a component become '_'.
    {L"\u5831\u544a\u66f8.", L"\u5831\u544a\u66f8_"},
    {L"\u30e1\u30e2 ", L"\u30e1\u30e2_"},
    {L"\u8cc7\u6599 /b.txt", L"\u8cc7\u6599_/b.txt"},
    {L"\u7d9a\u304f...", L"\u7d9a\u304f___"},
    {L"a. ", L"a__"},
    {L"d/. /e.txt", L"d/__/e.txt"},
    {L"d/.../f.txt", L"d/___/f.txt"},
    // A device's name gets '_' in front, in any case, with or without an extension.
    {L"CON.txt", L"_CON.txt"},
    {L"aux.c", L"_aux.c"},
    {L"NUL", L"_NUL"},
    {L"COM9.log", L"_COM9.log"},
    {L"prn/readme.txt", L"_prn/readme.txt"},
    {L"\u8cc7\u6599/Con.txt", L"\u8cc7\u6599/_Con.txt"},
    {L"lpt1.x.y", L"_lpt1.x.y"},
    {L"COM\u00b9.txt", L"_COM\u00b9.txt"},
    {L"CONIN$", L"_CONIN$"},
    {L"CON .txt", L"_CON .txt"},
    {L"CON.", L"CON_"},
    // Leading separators, "." and empty components go: the member stays in the destination.
    {L"./\u5831\u544a/\u5831\u544a\u66f8.txt", L"\u5831\u544a/\u5831\u544a\u66f8.txt"},
    {L"/var/www/upload/\uc0ac\uc9c4.jpg", L"var/www/upload/\uc0ac\uc9c4.jpg"},
    {L"x//y.txt", L"x/y.txt"},
    {L"x/./z.txt", L"x/z.txt"},
    // A stream's colon is written as '_'.
    {L"a.txt:evil", L"a.txt_evil"},
    // Names that Windows keeps are written as they are.
    {L"plain.txt", L"plain.txt"},
    {L"a..b.txt", L"a..b.txt"},
    {L" lead.txt", L" lead.txt"},
    {L"COM10", L"COM10"},
    {L"CONSOLE.txt", L"CONSOLE.txt"},
    {L".hidden", L".hidden"},
    {L"x. .txt", L"x. .txt"},
};

TEST(MemberNames, StoredNamesAreWrittenAsWindowsKeepsThem) {
  std::vector<Member> stored;
  std::vector<Member> written;
  for (const NameRow& row : kNames) {
    const std::string data = "row " + std::to_string(stored.size());
    stored.push_back({row.stored, data});
    written.push_back({row.written, data});
  }
  for (const Format format : kFormats) {
    TempFolder temp;
    ExpectWritten(format, temp, ExtractMade(format, temp, stored), written);
  }
}

// Members whose names differ in case, or whose written names are the same, each among small
// members that the writer threads write side by side: the later ones are written beside the
// first, numbered in archive order, in every run alike.
TEST(MemberNames, TwinsAreWrittenBesideEachOtherInEveryRun) {
  const struct {
    const wchar_t* stored;
    const wchar_t* written;
  } twins[] = {
      {L"README.txt", L"README.txt"},
      {L"readme.txt", L"readme (2).txt"},
      {L"Readme.TXT", L"Readme (3).TXT"},
      {L"\u5831\u544a\u66f8", L"\u5831\u544a\u66f8"},
      {L"\u5831\u544a\u66f8.", L"\u5831\u544a\u66f8_"},
      {L"\u5831\u544a\u66f8_", L"\u5831\u544a\u66f8_ (2)"},
      {L"\u30e1\u30e2 ", L"\u30e1\u30e2_"},
      {L"\u30e1\u30e2_", L"\u30e1\u30e2_ (2)"},
      {L"\u041f\u0440\u0438\u0432\u0435\u0442.txt", L"\u041f\u0440\u0438\u0432\u0435\u0442.txt"},
      {L"\u043f\u0440\u0438\u0432\u0435\u0442.txt", L"\u043f\u0440\u0438\u0432\u0435\u0442 (2).txt"},
      {L"same.txt", L"same.txt"},
      {L"same.txt", L"same (2).txt"},
      {L"same (2).txt", L"same (2) (2).txt"},
      {L"/lead.txt", L"lead.txt"},
      {L"./lead.txt", L"lead (2).txt"},
  };
  std::vector<Member> stored;
  std::vector<Member> written;
  for (const auto& twin : twins) {
    for (int i = 0; i < 8; ++i) {
      const std::wstring filler = L"fill/" + std::to_wstring(stored.size()) + L".txt";
      const std::string data(size_t(2000 + stored.size()), char('a' + stored.size() % 26));
      stored.push_back({filler, data});
      written.push_back({filler, data});
    }
    const std::string data = "twin " + std::to_string(stored.size());
    stored.push_back({twin.stored, data});
    written.push_back({twin.written, data});
  }
  for (const Format format : kFormats) {
    for (int run = 0; run < 20; ++run) {
      TempFolder temp;
      ExpectWritten(format, temp, ExtractMade(format, temp, stored), written);
      if (HasFailure()) return;
    }
  }
}

// A folder that Windows would take for a file written before it in the run goes beside that
// file, and every later member of that folder follows it there; a file after a folder of its
// name goes beside the folder; and members of one folder spelt in two cases share the folder
// as it was first spelt.
TEST(MemberNames, AFileAndAFolderOfOneNameAreWrittenBesideEachOther) {
  const std::vector<Member> stored = {
      {L"abc", "file"},         {L"ABC/x.txt", "x"},        {L"Abc", "", true},   {L"abc/y.txt", "y"},
      {L"docs/a.txt", "a"},     {L"DOCS/b.txt", "b"},       {L"Docs", "docs file"},
  };
  const std::vector<Member> written = {
      {L"abc", "file"},         {L"ABC (2)/x.txt", "x"},    {L"ABC (2)", "", true}, {L"ABC (2)/y.txt", "y"},
      {L"docs/a.txt", "a"},     {L"docs/b.txt", "b"},       {L"Docs (2)", "docs file"},
  };
  for (const Format format : kFormats) {
    TempFolder temp;
    ExpectWritten(format, temp, ExtractMade(format, temp, stored), written);
  }
}

// Names in form C and decomposed are one name: the second is written beside the first.
TEST(MemberNames, NamesAlikeInFormCAreTwins) {
  const std::wstring composed = L"\ud55c\uae00.txt";
  const std::wstring decomposed = L"\u1112\u1161\u11ab\u1100\u1173\u11af.txt";
  for (const Format format : kFormats) {
    TempFolder temp;
    const Recorded run = ExtractMade(format, temp, {{composed, "c"}, {decomposed, "d"}});
    // ZIP and LZH names read as UTF-8 come out composed; RAR keeps the name it stores.
    const bool rar = format == Format::kRar4 || format == Format::kRar5;
    const std::wstring second = (rar ? std::wstring(L"\u1112\u1161\u11ab\u1100\u1173\u11af") : L"\ud55c\uae00") + L" (2).txt";
    ExpectWritten(format, temp, run, {{composed, "c"}, {second, "d"}});
  }
}

// Files that were on disk before the run are replaced without asking, whatever the case of
// their names: only the run's own files send a member beside them.
TEST(MemberNames, AFileFromBeforeTheRunIsReplaced) {
  for (const Format format : kFormats) {
    TempFolder temp;
    ASSERT_TRUE(CreateDirectoryW((temp / L"out").c_str(), nullptr));
    ASSERT_TRUE(WriteBytes(temp / L"out\\Old.txt", "from before the run"));
    const Recorded run = ExtractMade(format, temp, {{L"OLD.txt", "new"}});
    EXPECT_EQ(Done(LinesOf(format, {{L"OLD.txt", "new"}})), run.lines) << NameOf(format);
    EXPECT_EQ(std::vector<std::wstring>{L"Old.txt"}, run.tree) << NameOf(format);
    EXPECT_EQ("new", ReadBytes(temp / L"out\\OLD.txt")) << NameOf(format);
  }
}

// A stop during a member written beside an earlier one of its name deletes what was written of
// the later member only: the earlier one, logged before, stays whole.
TEST(MemberNames, AStopDuringATwinLeavesTheEarlierOneWhole) {
  const std::string large(16 << 20, 'L');
  const std::vector<Member> stored = {{L"big.bin", "small"}, {L"BIG.bin", large}, {L"after.txt", "after"}};
  for (const Format format : kFormats) {
    TempFolder temp;
    RecordingReport report;
    report.stopWhen = [&report] { return report.bytesWritten > (1u << 20); };
    const Recorded run = ExtractMade(format, temp, stored, &report);
    // The LZH arm names a member once it is written; the others before they write a large one.
    std::vector<std::wstring> lines = LinesOf(format, {{L"big.bin", "small"}});
    if (format != Format::kLzh) lines.push_back(LinesOf(format, {{L"BIG (2).bin", large}})[0]);
    lines.push_back(L"Stopped");
    EXPECT_EQ(Done(lines), run.lines) << NameOf(format);
    EXPECT_EQ(std::vector<std::wstring>{L"big.bin"}, run.tree) << NameOf(format);
    EXPECT_EQ("small", ReadBytes(temp / L"out\\big.bin")) << NameOf(format);
  }
}

}  // namespace
