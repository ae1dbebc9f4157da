#include "campaign/Run.h"

#include <windows.h>
#include <zlib.h>

#include <unrar/dll.hpp>

#include <algorithm>
#include <cstdio>
#include <utility>

#include "campaign/Bytes.h"
#include "campaign/Limits.h"
#include "common/Decode.h"
#include "common/MemberPath.h"
#include "common/Scoped.h"
#include "common/WindowsNames.h"
#include "extract/WrittenNames.h"
#include "extract/lzh/LzhLibrary.h"
#include "extract/rar/RarMemberPath.h"
#include "extract/zip/ZipFile.h"
#include "tests/support/LzhMaker.h"

namespace campaign {

namespace {

using Members = std::vector<std::pair<std::wstring, Declared>>;

// The ZIP archive's members that ExtractZip gives a line (neither encrypted nor of a method
// it does not read), in its directory's order, named as ExtractZip names them.
Members ZipDirectory(const std::wstring& archive, unsigned codePage) {
  Members members;
  ScopedZip zip(OpenZip(archive.c_str()));
  if (!zip) return members;
  std::vector<char> name(0x10000);
  for (int result = unzGoToFirstFile(zip.get()); result == UNZ_OK; result = unzGoToNextFile(zip.get())) {
    unz_file_info64 info;
    if (unzGetCurrentFileInfo64(zip.get(), &info, name.data(), uLong(name.size()), nullptr, 0, nullptr, 0) != UNZ_OK)
      break;
    if ((info.flag & 1) || (info.compression_method != 0 && info.compression_method != Z_DEFLATED)) continue;
    const UINT page = (info.flag & (1u << 11)) ? CP_UTF8 : codePage;
    const std::wstring decoded = DecodeStoredName(name.data(), std::min<size_t>(info.size_filename, name.size()), page);
    Declared declared;
    declared.known = true;
    declared.crc = uint32_t(info.crc);
    members.push_back({WritableMemberName(decoded.c_str()), declared});
  }
  return members;
}

Members RarHeaders(const std::wstring& archive) {
  Members members;
  RAROpenArchiveDataEx request = {};
  request.ArcNameW = const_cast<wchar_t*>(archive.c_str());
  request.OpenMode = RAR_OM_LIST;
  HANDLE rar = RAROpenArchiveEx(&request);
  if (request.OpenResult != 0) return members;
  RARHeaderDataEx header = {};
  while (RARReadHeaderEx(rar, &header) == 0) {
    Declared declared;
    // A link's header declares no data of its own.
    declared.known = header.HashType == RAR_HASH_CRC32 && header.RedirType == 0;
    declared.crc = header.FileCRC;
    declared.folder = (header.Flags & RHDF_DIRECTORY) != 0;
    members.push_back({header.FileNameW, declared});
    if (RARProcessFileW(rar, RAR_SKIP, nullptr, nullptr) != 0) break;
  }
  RARCloseArchive(rar);
  return members;
}

// The LZH library's listing of the archive, as the run made it.
Members LzhListing(const std::wstring& archive, unsigned codePage) {
  Members members;
  for (const LzhEntryInfo& entry : ProcessLzhLibrary.List(archive.c_str(), codePage).members) {
    Declared declared;
    declared.known = true;
    declared.crc16 = true;
    declared.crc = entry.crc;
    declared.size = entry.size;
    declared.folder = entry.kind == UNLHA_KIND_FOLDER;
    members.push_back({entry.name, declared});
  }
  return members;
}

// Each member under the name its line gives: as Windows keeps it, and beside an earlier member
// that Windows would take for the same file, as the arms claim them in the run.
void ClaimNames(Format format, Members& members) {
  WrittenNames written;
  for (auto& member : members) {
    std::wstring name = WritableMemberName(WindowsMemberName(member.first.c_str()).c_str());
    if (format == Format::Rar) {
      wchar_t path[kRarPathChars];
      const wchar_t* part = RarMemberPath(L"", member.first.c_str(), path);
      name = part != nullptr ? part : L"";
    }
    if (!IsSafeMemberPath(name.c_str()) || HasForbiddenCharacter(name.c_str())) continue;
    const bool folder = format == Format::Rar && member.second.folder;
    member.first = written.Claim(folder ? name + L"\\" : name);
    if (folder) member.first.pop_back();
  }
}

// What the archive declares for each member line: ZIP and RAR by walking their directories in
// the lines' order, LZH from the library's listing, as the run made it (the last member of a
// name is the one written).
std::vector<Declared> DeclaredFor(Format format, const std::wstring& archive, unsigned codePage,
                                  const std::vector<LogEvent>& log) {
  Members members = format == Format::Zip   ? ZipDirectory(archive, codePage)
                    : format == Format::Rar ? RarHeaders(archive)
                                            : LzhListing(archive, codePage);
  ClaimNames(format, members);
  // The k-th line of a name stands for the k-th member of that name, when as many lines as
  // members have it; else which member a line stands for is not known.
  std::map<std::wstring, std::vector<Declared>> byName;
  for (const auto& member : members) byName[member.first].push_back(member.second);
  std::map<std::wstring, size_t> lines, seen;
  for (const LogEvent& event : log) {
    if (event.kind == LogEvent::kMember) ++lines[event.name];
  }
  std::vector<Declared> declared;
  for (const LogEvent& event : log) {
    if (event.kind != LogEvent::kMember) continue;
    const std::vector<Declared>& named = byName[event.name];
    const size_t k = seen[event.name]++;
    Declared found;
    if (format == Format::Lzh && !named.empty()) {
      // A MacBinary member is written as its data fork: the header's CRC is of more.
      found = named.back();
      found.known = found.size == event.size;
    } else if (named.size() == lines[event.name]) {
      found = named[k];
    }
    declared.push_back(found);
  }
  return declared;
}

// After a stop the LZH library keeps the archive open until a command names another archive
// that is there, and this run would change the next one's surroundings. Unloading would close
// it too, but each load of the library costs a TLS slot for good.
void CloseLzhArchive(const Room& room) {
  const std::wstring other = room.work + L"\\close.lzh";
  if (!FileExists(other)) WriteBytes(other, std::string(1, '\0'));
  const std::wstring close = L"x -n \"" + other + L"\" \"" + room.destination + L"\" \"x\"";
  ProcessLzhLibrary.Command(close.c_str(), nullptr, 0);
}

// The checks of every file below `destination`, by its normal name.
void ReadChecks(const std::wstring& destination, RunResult& run) {
  const std::wstring root = ExtendedPath(destination);
  for (const TreeEntry& entry : run.tree) {
    if (entry.folder || entry.link) continue;
    const std::string bytes = ReadBytes(root + L"\\" + entry.path);
    run.crcs[NormalName(entry.path)] = Crc32(bytes.data(), bytes.size());
    run.crc16s[NormalName(entry.path)] = Crc16(bytes);
  }
}

}  // namespace

RunResult RunOne(Format format, const Room& room, const std::wstring& archive, int codePageRow, int stopAt,
                 Watchdog* watchdog, uint64_t index) {
  // What the last run left would be taken for this one's.
  if (!RemoveTree(room.work + L"\\room")) fprintf(stderr, "the last run's destination cannot be emptied\n");
  MakeFolders(ParentOf(room.destination.substr(0, room.destination.size() - 1)));
  const std::vector<std::wstring> before = Surroundings(room);
  CampaignReport report(stopAt, kMutantBytes);
  const ExtractJob job = {archive.c_str(), room.destination.c_str(), CodePageOfRow(codePageRow)};
  if (watchdog != nullptr) watchdog->Begin(index);
  RunResult run;
  run.outcome = ExtractorOf(format)(job, report);
  report.questionGap.Mark();
  if (run.outcome == ExtractOutcome::CannotOpen) report.CannotOpen();
  if (watchdog != nullptr) watchdog->End();
  run.log = report.log;
  run.lines = report.Lines();
  run.stopAnswered = report.stopAnswered;
  run.gapMs = report.questionGap.longestMs();
  run.bytesHeard = report.bytesWritten;
  uint64_t lined = 0;
  for (const LogEvent& event : run.log) lined += event.size;
  run.bytesDeclared = std::max<uint64_t>(report.totalBytes, lined);
  const std::wstring destination = room.destination.substr(0, room.destination.size() - 1);
  run.tree = ListEntries(destination);
  run.outside = Difference(before, Surroundings(room));
  run.declared = DeclaredFor(format, archive, CodePageOfRow(codePageRow), run.log);
  if (format == Format::Lzh) CloseLzhArchive(room);
  ReadChecks(destination, run);
  return run;
}

}  // namespace campaign
