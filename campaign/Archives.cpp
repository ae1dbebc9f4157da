#include "campaign/Archives.h"

#include <windows.h>

#include "campaign/Bytes.h"
#include "campaign/Room.h"
#include "common/Decode.h"
#include "tests/support/LzhMaker.h"
#include "tests/support/RarWriter.h"
#include "tests/support/TestFiles.h"
#include "tests/support/ZipMaker.h"

namespace campaign {

namespace {

// Archives from the fixtures larger than this would make the mutants slow.
constexpr size_t kLargestBase = 256 * 1024;

const Hostile kHostile[] = {
    {"..\\", ""},
    {"../", ""},
    {"..\\..\\..\\..\\..\\..\\..\\..\\..\\..\\..\\..\\", ""},
    {"a\\..\\..\\", ""},
    {"a/b/../../../", ""},
    {"\\", ""},
    {"/", ""},
    {"C:\\", ""},
    {"C:", ""},
    {"c:/windows/", ""},
    {"\\\\?\\C:\\", ""},
    {"\\\\?\\", ""},
    {"\\\\.\\", ""},
    {"\\\\.\\pipe\\", ""},
    {"\\\\server\\share\\", ""},
    {"\\??\\C:\\", ""},
    {"//?/C:/", ""},
    {"\\\\?\\UNC\\server\\share\\", ""},
    {"CON", ""},
    {"con.", ""},
    {"aux\\", ""},
    {"x\\NUL.", ""},
    {"LPT1.", ""},
    {"COM9", ""},
    {"COM\xC2\xB9.", ""},
    {"CONIN$", ""},
    {"CONOUT$", ""},
    {"nul .", ""},
    {"a:", ""},
    {"", ":b"},
    {"", "::$DATA"},
    {"", "::$INDEX_ALLOCATION"},
    {"x\x01", ""},
    {"", "\t"},
    {"a\r\n", ""},
    {"\x1F", ""},
    {"", "\x7F"},
    {"a<", ">"},
    {"a?", "*"},
    {"\"", ""},
    {"", "|"},
    {"", "."},
    {"", " "},
    {"...", ""},
    {" \\", ""},
    {". \\", ""},
    {"a. \\", ""},
    {".\\", ""},
    {"a\\.\\", ""},
    {"", "\\"},
    {"", "/"},
    {"a\\\\", ""},
    {"", "\\.."},
    {"%s%n%x", ""},
    {"\x95\x5C..\x5C..\x5C", "", true},
    {"\x83\x5C", "\x83\x5C", true},
    {"\x81\x5F\x5C\x5C", "", true},
    {"\xFF\xFE", "", true},
};

// Long names: one part of 300 characters, a path of many parts, and a part of more than 255
// characters of a double-byte script.
std::string LongName(Rng& rng) {
  switch (rng.Below(4)) {
    case 0:
      return std::string(300, 'L');
    case 1: {
      std::string path;
      for (int i = 0; i < 40; ++i) path += "abcdefgh\\";
      return path + "x";
    }
    case 2:
      return std::string(300, 'L') + "\\x";
    default: {
      std::string name;
      for (int i = 0; i < 130; ++i) name += "\xE8\xA1\xA8";  // 表
      return name;
    }
  }
}

// A hostile name in UTF-8 (or raw bytes), its filler of one to six characters.
std::string HostileName(Rng& rng, bool& raw) {
  raw = false;
  if (rng.Chance(8)) return LongName(rng);
  if (rng.Chance(3)) return "";
  const Hostile& hostile = PickHostile(rng);
  raw = hostile.raw;
  return hostile.start + Filler(1 + rng.Below(6)) + hostile.end;
}

const char* const kPlainNames[] = {"readme.txt",
                                   "a.txt",
                                   "docs\\b.txt",
                                   "docs/c.bin",
                                   "x\\y\\z.dat",
                                   "A.TXT",
                                   "\xE8\xA1\xA8\xE3\x81\xA0\xE3\x82\x88.txt",
                                   "docs\\",
                                   "x"};

std::wstring WideName(const std::string& name, bool raw) {
  if (!raw) return Widen(name);
  return DecodeStoredName(name.data(), name.size(), 932);
}

// Member contents: text-like bytes of a size that is mostly small, sometimes past a block.
std::string Contents(Rng& rng) {
  size_t size = rng.Below(3000);
  if (rng.Chance(10)) size = 40000 + rng.Below(60000);
  if (rng.Chance(5)) size = 0;
  std::string data(size, '\0');
  for (size_t i = 0; i < size; ++i) data[i] = char(" etaoinshrdlu\n"[rng.Below(14)]);
  return data;
}

struct MadeName {
  std::string bytes;  // UTF-8 unless raw
  bool raw;
};

// One to five names, at least one hostile; now and then the same name twice.
std::vector<MadeName> MadeNames(Rng& rng) {
  std::vector<MadeName> names;
  const size_t count = 1 + rng.Below(5);
  const size_t hostileAt = rng.Below(count);
  for (size_t i = 0; i < count; ++i) {
    MadeName name = {"", false};
    if (i == hostileAt || rng.Chance(30)) {
      name.bytes = HostileName(rng, name.raw);
    } else if (!names.empty() && rng.Chance(10)) {
      name = names[rng.Below(names.size())];
    } else {
      name.bytes = rng.Pick(kPlainNames);
    }
    names.push_back(name);
  }
  return names;
}

std::string NamesAbout(const std::vector<MadeName>& names) {
  std::string text;
  for (const MadeName& name : names) text += (text.empty() ? "" : ", ") + ("\"" + ShownBytes(name.bytes) + "\"");
  return text;
}

// The bytes of a ZIP archive written by minizip, through a file in `scratch`.
std::string ZipBytes(const std::wstring& scratch, const std::vector<ZipEntry>& entries) {
  const std::wstring path = scratch + L"\\made.zip";
  std::string bytes;
  if (MakeZip(path, entries)) bytes = ReadBytes(path);
  DeleteFileW(path.c_str());
  return bytes;
}

std::string MadeZip(Rng& rng, const std::wstring& scratch, std::string& about) {
  const std::vector<MadeName> names = MadeNames(rng);
  std::vector<ZipEntry> entries;
  std::string how;
  for (const MadeName& name : names) {
    ZipEntry entry;
    entry.data = Contents(rng);
    entry.method = rng.Chance(50) ? 8 : 0;
    switch (name.raw ? 3 : rng.Below(4)) {
      case 0:
        entry.name = name.bytes;
        entry.utf8Flag = true;
        break;
      case 1:
        entry.name = Encode(Widen(name.bytes), 932);
        break;
      default:
        entry.name = name.bytes;
        break;
    }
    if (rng.Chance(5)) entry.password = "secret";
    how += entry.utf8Flag ? "u" : entry.password != nullptr ? "e" : "-";
    entries.push_back(entry);
  }
  about = "made ZIP, names " + NamesAbout(names) + " (u: UTF-8 flag, e: encrypted, -: plain)";
  about += " " + how;
  return ZipBytes(scratch, entries);
}

// A RAR member's links, streams and marks, each by chance, said in `extras`.
void AddRarExtras(Rng& rng, bool rar5, uint64_t index, RarMember& member, std::string& extras) {
  if (rng.Chance(8)) {
    member.folder = true;
    extras += " folder";
  }
  if (rng.Chance(8)) {
    bool raw = false;
    member.streamName = L":" + WideName(HostileName(rng, raw), raw);
    member.streamData = "stream";
    extras += " stream \"" + Shown(member.streamName) + "\"";
  }
  if (!rar5 && rng.Chance(6)) {
    static const wchar_t* const kTargets[] = {L"..\\..\\..\\..", L"C:\\windows", L"/tmp", L"\\\\?\\C:\\", L"a"};
    member.symlinkTo = rng.Pick(kTargets);
    extras += " link to \"" + Shown(member.symlinkTo) + "\"";
  }
  if (rar5 && rng.Chance(6)) {
    // A hard link to the mutant itself, which lies beside the destination's ancestors.
    std::wstring climb;
    for (int i = 0; i <= kDestinationDepth + 1; ++i) climb += L"..\\";
    member.hardLinkTo = rng.Chance(50) ? climb + L"mutant\\m" + std::to_wstring(index) + L".rar" : L"a.txt";
    extras += " hard link to \"" + Shown(member.hardLinkTo) + "\"";
  }
  if (rng.Chance(4)) {
    member.splitBefore = true;
    extras += " split";
  }
}

std::string MadeRar(Rng& rng, uint64_t index, std::string& about) {
  const std::vector<MadeName> names = MadeNames(rng);
  const bool rar5 = rng.Chance(50);
  std::vector<RarMember> members;
  std::string extras;
  for (const MadeName& name : names) {
    RarMember member;
    member.name = WideName(name.bytes, name.raw);
    member.data = Contents(rng);
    AddRarExtras(rng, rar5, index, member, extras);
    members.push_back(member);
  }
  about = std::string("made ") + (rar5 ? "RAR 5" : "RAR 4") + ", names " + NamesAbout(names) + extras;
  return rar5 ? MakeRar5(members) : MakeRar4(members);
}

std::string MadeLzh(Rng& rng, std::string& about) {
  const std::vector<MadeName> names = MadeNames(rng);
  std::vector<LzhMember> members;
  std::string extras;
  for (const MadeName& name : names) {
    LzhMember member;
    member.name = name.raw || rng.Chance(50) ? name.bytes : Encode(Widen(name.bytes), 932);
    member.data = Contents(rng);
    if (rng.Chance(8)) {
      member.method = "-lhd-";
      member.data.clear();
      extras += " folder";
    }
    if (rng.Chance(10)) {
      // A folder extended header, its parts separated by 0xFF.
      static const char* const kFolders[] = {"..\xFF..\xFF", "C:\xFF", "\xFF\xFFx", "CON\xFF", "a:b\xFF", "..\\..\\"};
      const std::string folder = rng.Pick(kFolders);
      member.extensions.push_back(std::string(1, '\x02') + folder);
      extras += " folder header \"" + ShownBytes(folder) + "\"";
    }
    members.push_back(member);
  }
  about = "made LZH, names " + NamesAbout(names) + extras;
  return MakeLzh(members);
}

bool IsBaseOf(Format format, const std::wstring& name, const std::string& bytes) {
  switch (format) {
    case Format::Zip:
      return bytes.find(std::string("PK\x05\x06", 4)) != std::string::npos;
    case Format::Rar:
      return bytes.find("Rar!\x1A\x07") != std::string::npos;
    case Format::Lzh: {
      const size_t dot = name.find_last_of(L'.');
      if (dot == std::wstring::npos) return false;
      const std::wstring extension = NormalName(name.substr(dot));
      return extension == L".LZH" || extension == L".LZS" || extension == L".PMA";
    }
  }
  return false;
}

void CollectFixtures(Format format, const std::wstring& root, const std::string& label, std::vector<Base>& bases) {
  for (const TreeEntry& entry : ListEntries(root)) {
    if (entry.folder || entry.size > kLargestBase || entry.size == 0) continue;
    Base base;
    base.bytes = ReadBytes(root + L"\\" + entry.path);
    if (base.bytes.empty() || !IsBaseOf(format, entry.path, base.bytes)) continue;
    base.name = label + Shown(entry.path);
    bases.push_back(base);
  }
}

std::string PlainText(size_t size, char seed) {
  std::string text;
  while (text.size() < size) text += std::string("member data ") + seed + "\n";
  text.resize(size);
  return text;
}

// Well-formed archives with folders, several sizes and double-byte names, from the makers.
void AddMadeBases(Format format, const std::wstring& scratch, std::vector<Base>& bases) {
  const std::string table = "\x95\x5C\x82\xBE\x82\xE6";  // 表だよ in CP932, a 0x5C trail byte
  switch (format) {
    case Format::Zip: {
      std::vector<ZipEntry> entries = {
          {"readme.txt", PlainText(300, 'a')},        {"docs/", ""},
          {"docs/a.txt", PlainText(5000, 'b')},       {"docs/sub/b.bin", PlainText(200, 'c'), 0},
          {table + "\\file.txt", PlainText(54, 'd')}, {"empty", ""},
          {"large.txt", PlainText(70000, 'e')}};
      bases.push_back({"made: seven members in folders", ZipBytes(scratch, entries)});
      entries = {{"\xE8\xA1\xA8/\xE3\x81\xA0.txt", PlainText(100, 'f'), 8, true},
                 {"plain.txt", PlainText(10, 'g'), 0},
                 {"locked.txt", PlainText(900, 'h'), 8, false, "secret"},
                 {"after.txt", PlainText(20, 'i')}};
      bases.push_back({"made: UTF-8 flag, an encrypted member", ZipBytes(scratch, entries)});
      break;
    }
    case Format::Rar: {
      const std::vector<RarMember> members = {{L"readme.txt", PlainText(300, 'a')},
                                              {L"docs", "", true},
                                              {L"docs\\a.txt", PlainText(5000, 'b')},
                                              {L"表だよ\\ファイル", PlainText(54, 'd')},
                                              {L"empty"},
                                              {L"large.txt", PlainText(70000, 'e')},
                                              {L"streamed.txt", "x", false, L":side", "stream"}};
      bases.push_back({"made: RAR 4, seven members", MakeRar4(members)});
      bases.push_back({"made: RAR 5, seven members", MakeRar5(members)});
      break;
    }
    case Format::Lzh: {
      const std::vector<LzhMember> members = {{"readme.txt", PlainText(300, 'a')},
                                              {"docs\\", "", {}, "-lhd-"},
                                              {"docs\\a.txt", PlainText(5000, 'b')},
                                              {table + "\\file.txt", PlainText(54, 'd')},
                                              {"empty", ""},
                                              {std::string(280, 'n'), PlainText(70, 'e')},
                                              {"large.txt", PlainText(70000, 'e')}};
      bases.push_back({"made: seven members, one of level 2", MakeLzh(members)});
      break;
    }
  }
}

}  // namespace

std::vector<Base> LoadBases(Format format, const std::wstring& scratch) {
  std::vector<Base> bases;
  if (HaveFixtures()) {
    const std::wstring folder = Fixture(Widen(FormatName(format)));
    CollectFixtures(format, folder.back() == L'\\' ? folder.substr(0, folder.size() - 1) : folder,
                    std::string("fixtures/") + FormatName(format) + "/", bases);
  }
  if (format == Format::Lzh) CollectFixtures(format, TestData(L"lzh"), "tests/data/lzh/", bases);
  AddMadeBases(format, scratch, bases);
  return bases;
}

std::string MadeArchive(Format format, Rng& rng, uint64_t index, const std::wstring& scratch, std::string& about) {
  switch (format) {
    case Format::Zip:
      return MadeZip(rng, scratch, about);
    case Format::Rar:
      return MadeRar(rng, index, about);
    case Format::Lzh:
      return MadeLzh(rng, about);
  }
  return "";
}

const Hostile& PickHostile(Rng& rng) { return rng.Pick(kHostile); }

std::string Filler(size_t length) { return std::string(length, 'x'); }

}  // namespace campaign
