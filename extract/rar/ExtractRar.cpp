#include "extract/rar/ExtractRar.h"

#include <windows.h>

#include <unrar/dll.hpp>

#include "common/DownloadMark.h"
#include "common/OutputFile.h"
#include "common/Paths.h"
#include "common/Scoped.h"
#include "common/Text.h"
#include "extract/OrderedWriter.h"
#include "extract/rar/RarLibrary.h"
#include "extract/rar/RarMemberPath.h"
#include "extract/rar/RarSink.h"
#include "extract/rar/RarVolumeEnd.h"
#include "extract/rar/RarWalk.h"

namespace {

// A header's RedirType: the links that the library would make in the file system (1 to 3 are
// symbolic links and junctions).
constexpr unsigned kHardLink = 4;
constexpr unsigned kFileCopy = 5;
// A header's UnpVer from RAR 5 on, whose encrypted members carry a check value of the password.
constexpr unsigned kRar5Version = 50;

// The library lost its place in the archive: an error that it raised (a failed write or read,
// no memory) cut the member short before it moved past it.
bool LostPlace(int result) {
  return result == ERAR_EWRITE || result == ERAR_EREAD || result == ERAR_NO_MEMORY || result == ERAR_UNKNOWN;
}

// A link that is never made: a symbolic link or a junction, which could lead anywhere, or one of a
// kind that the library does not know, which it would pass over without a word.
bool IsLinkNeverMade(const RARHeaderDataEx& header) {
  return header.RedirType != 0 && header.RedirType != kHardLink && header.RedirType != kFileCopy;
}

// The size of the file at `path`, kUnknownSize when there is none.
uint64_t SizeOnDisk(const wchar_t* path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(OpenablePath(path).c_str(), GetFileExInfoStandard, &data)) return kUnknownSize;
  return (uint64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

// Says what the library's success leaves unsaid about the member written at `path`.
void ReportUnsaid(RarWalk& walk, const RARHeaderDataEx& header, const wchar_t* path) {
  const uint64_t size = SizeOf(header);
  if (header.Flags & RHDF_SPLITBEFORE) {
    // Its data began in a volume that was not read: the library writes nothing.
    walk.report.Failed(Failure::CannotCreate);
  } else if (header.RedirType == kHardLink || header.RedirType == kFileCopy) {
    // The library does not say when it could not make a link, which is a file whatever its
    // header says; only such rare members cost a look at the disk.
    if (!IsFileOnDisk(path)) walk.report.Failed(Failure::CannotCreate);
  } else if (!(header.Flags & RHDF_DIRECTORY) && size != kUnknownSize && walk.member.written != size) {
    // With no checksum of the data the library takes data shorter than declared as whole. More
    // than declared is the member's streams when the file itself has its size.
    if (walk.member.written < size || SizeOnDisk(path) != size) walk.report.Failed(Failure::Damaged);
  }
}

// What the library wrote at `path` gets what the library does not give it: a folder its stored
// time once the run has written its content, a file the archive's download mark.
void CompleteLibraryMember(RarWalk& walk, const RARHeaderDataEx& header, const wchar_t* path) {
  if (header.Flags & RHDF_DIRECTORY) {
    const std::optional<FILETIME> modified = ModifiedTime(header);
    if (modified) walk.folders.Remember(OpenablePath(path), *modified);
    return;
  }
  const std::string& mark = walk.report.downloadMark();
  if (!mark.empty() && !(header.Flags & RHDF_SPLITBEFORE)) MarkFinishedFile(OpenablePath(path), mark);
}

// How the walk goes on after a member.
enum class Next {
  Member,   // the library is at the next member
  Reopen,   // it lost its place: the archive is read again from its start
  Listing,  // no later member can be unpacked: the rest is only listed, with restFailure
  Retry,    // the member is tried again (another password, or by the library), from the archive's start
};

std::string SaltOf(const RARHeaderDataEx& header) {
  return std::string(reinterpret_cast<const char*>(header.Salt), header.SaltSize);
}

// An encrypted member that the password did not open: a wrong one (RAR 5 checks it, so that its
// data failing the CRC is damage), or, in RAR 4, data that fails its CRC, which looks the same,
// unless the password brought out a member of the same solid stream before, which has one
// password, or a member of the same salt, which has the same key. Members of other salts may
// have passwords of their own, so the password is asked for again.
bool WrongPassword(const RarWalk& walk, const RARHeaderDataEx& header, int result) {
  if (!(header.Flags & RHDF_ENCRYPTED)) return false;
  if (result == ERAR_BAD_PASSWORD) return true;
  if (result != ERAR_BAD_DATA || header.UnpVer >= kRar5Version) return false;
  if (walk.archive.solid && walk.passwordProven) return false;
  return header.SaltSize == 0 || walk.provenSalts.count(SaltOf(header)) == 0;
}

// A member no password opens, told so; after a stop asked for meanwhile, nothing.
Next PassOverEncrypted(RarWalk& walk, bool processed) {
  if (walk.cut) return Next::Member;
  ReportLine(walk);
  walk.report.Failed(Failure::NeedsPassword);
  // Passing over a member of a solid archive means unpacking it, which needs the password,
  // and the data of every later member continues from its own.
  if (walk.archive.solid) {
    walk.restFailure = ERAR_MISSING_PASSWORD;
    return Next::Listing;
  }
  // Asked to extract it without one, the library would fail and then lose its place.
  if (!processed) RARProcessFileW(walk.archive.handle.get(), RAR_SKIP, nullptr, nullptr);
  return Next::Member;
}

// The password of an encrypted member is asked for before the library begins it, which it
// cannot leave cleanly when it gets none. True when the member is to be extracted; otherwise
// `next` says how the walk goes on.
bool PasswordFirst(RarWalk& walk, const RARHeaderDataEx& header, Next& next) {
  if (!(header.Flags & RHDF_ENCRYPTED)) return true;
  switch (walk.password.Get(false)) {
    case ArchivePassword::Answer::Have:
      return true;
    case ArchivePassword::Answer::Stop:
      walk.cut = true;
      next = Next::Member;
      return false;
    case ArchivePassword::Answer::None:
      break;
  }
  next = PassOverEncrypted(walk, false);
  return false;
}

// What becomes of a member that the library failed with `result`, written `here` or by the
// library at `path`: asked for again with another password, or reported, and the library's
// place in the archive found again when it lost it.
Next AfterFailure(RarWalk& walk, const RARHeaderDataEx& header, const wchar_t* path, bool here, int result) {
  if (WrongPassword(walk, header, result)) {
    // Nothing of a wrongly decrypted member stays.
    if (!here) DeleteWrittenFile(path);
    const bool proven = walk.passwordProven;
    switch (walk.password.Get(true)) {
      case ArchivePassword::Answer::Have:
        // The password that opened a member before, given again for this one: its data is
        // damaged, as RAR 4 cannot tell that from a wrong password.
        if (proven && walk.password.repeated()) break;
        walk.passwordProven = false;
        walk.provenSalts.clear();
        return Next::Retry;
      case ArchivePassword::Answer::Stop:
        walk.cut = true;
        return Next::Member;
      case ArchivePassword::Answer::None:
        return PassOverEncrypted(walk, true);
    }
  }
  ReportFailure(walk, result, false);
  if (!LostPlace(result)) return Next::Member;
  // Outside a solid archive the library still knows where the next header is, and passing
  // over the member takes it there.
  if (!walk.archive.solid) {
    RARProcessFileW(walk.archive.handle.get(), RAR_SKIP, nullptr, nullptr);
    return Next::Member;
  }
  // In a solid one its unpacking broke off mid-stream, and reading the archive again unpacks
  // every member before; when that did not help the next member (a full disk), it would not
  // help the rest either, only cost the whole archive again for each.
  if (!walk.reread) return Next::Reopen;
  walk.restFailure = result;
  return Next::Listing;
}

// Extracts the member whose header was read last to `path` (null when its name is refused), or
// passes over it when it must not or cannot be written, and reports what became of it.
Next ExtractMember(RarWalk& walk, const RARHeaderDataEx& header, const wchar_t* path) {
  Next next;
  if (!PasswordFirst(walk, header, next)) return next;
  HANDLE rar = walk.archive.handle.get();
  // A name that would leave the destination, or that Windows would read as a device or a
  // stream once the library has cleaned it, is never handed to the file system; nor is a link
  // that is never made.
  if (path == nullptr || IsLinkNeverMade(header)) {
    RARProcessFileW(rar, RAR_SKIP, nullptr, nullptr);
    ReportFailure(walk, ERAR_ECREATE, false);
    return Next::Member;
  }
  const bool here = IsWrittenHere(walk, header, path);
  // A hard link or a file copy has the size of the file it leads to, whatever its header says.
  const bool sizeKnown = walk.member.size != kUnknownSize && header.RedirType == 0;
  // The writers report a small file's line once it is written; any other comes now, after the
  // files handed over before it, but for one whose size is known only afterwards.
  if (sizeKnown && (!here || walk.member.size > OrderedWriter::kLargestPooledBytes)) ReportLine(walk);
  // The file that a link leads to may still be with the writers: it is written first.
  if (!sizeKnown) walk.report.Settle();
  walk.member.written = 0;
  // Given the path it would make itself, the library writes there and nowhere else: no second
  // try under a name of its own.
  const int result =
      here ? TestIntoSink(walk, header, path)
           : RARProcessFileW(rar, RAR_EXTRACT, const_cast<wchar_t*>(walk.destination), const_cast<wchar_t*>(path));
  // Nothing of a member cut, damaged or wrongly decrypted stays, as the library leaves nothing.
  if (here && (walk.cut || result != 0)) walk.sink.file.Discard();
  if (walk.cut) return Next::Member;
  if (result != 0) return AfterFailure(walk, header, path, here, result);
  walk.reread = false;
  if (header.Flags & RHDF_ENCRYPTED) {
    walk.passwordProven = true;
    if (header.SaltSize != 0) walk.provenSalts.insert(SaltOf(header));
  }
  if (!sizeKnown) {
    // What it came to: the file on disk, or the data when there is none.
    const uint64_t onDisk = SizeOnDisk(path);
    walk.member.size = onDisk != kUnknownSize ? onDisk : walk.member.written;
    ReportLine(walk);
  }
  if (here) return FinishHere(walk, header, path) ? Next::Member : Next::Retry;
  ReportUnsaid(walk, header, path);
  CompleteLibraryMember(walk, header, path);
  return Next::Member;
}

// Names the member whose header was read last: its path, with its name claimed among the run's,
// and its line. A member that is never written takes no name from the members after it.
void NameMember(RarWalk& walk, const RARHeaderDataEx& header) {
  RarMember& member = walk.member;
  wchar_t path[kRarPathChars];
  const wchar_t* name = RarMemberPath(walk.destination, header.FileNameW, path);
  member.path.clear();
  member.lineName = name != nullptr ? name : header.FileNameW;
  if (name == nullptr || IsLinkNeverMade(header)) return;
  const bool folder = (header.Flags & RHDF_DIRECTORY) != 0;
  // A file whose name ends in a separator is the file before it, not a folder left empty; a
  // folder's is the folder.
  while (!member.lineName.empty() && IsSeparator(member.lineName.back())) member.lineName.pop_back();
  const std::wstring front(path, size_t(name - path));
  // A member continued from a volume before is not written either: its data began in one not read.
  if (header.Flags & RHDF_SPLITBEFORE) {
    member.path = front + member.lineName;
    return;
  }
  std::wstring claimed = walk.names.Claim(folder ? member.lineName + L"\\" : member.lineName);
  if (folder) claimed.pop_back();
  const std::wstring claimedPath = front + claimed;
  if (claimedPath.size() >= kRarPathChars) return;
  member.path = claimedPath;
  member.lineName = claimed;
}

// Walks the members from the library's next header on, one line each; once no member can be
// unpacked the rest is read from a listing of the headers, each member with its line and the
// failure that stops them all (a password). Gives the code of the header read that ended the
// walk, 0 when a stop ended it.
int WalkMembers(RarWalk& walk) {
  RARHeaderDataEx header = {};
  header.CmtBuf = nullptr;
  for (;;) {
    const int read = RARReadHeaderEx(walk.archive.handle.get(), &header);
    if (read != 0) return read;
    // A member tried again (with another password, or by the library) is the same member.
    if (!walk.retrying) {
      NameMember(walk, header);
      walk.member.size = DiskSize(header);
      walk.member.lined = false;
      walk.report.MemberBegins(CountedSize(header));
    }
    walk.retrying = false;
    // A listing leaves out the rest of a member continued from the volume before.
    if (!(header.Flags & RHDF_SPLITBEFORE)) ++walk.members;
    if (walk.report.StopWanted()) return 0;
    if (walk.restFailure != 0) {
      ReportFailure(walk, walk.restFailure, false);
      RARProcessFileW(walk.archive.handle.get(), RAR_SKIP, nullptr, nullptr);
      continue;
    }
    const Next next = ExtractMember(walk, header, walk.member.path.empty() ? nullptr : walk.member.path.c_str());
    if (walk.cut) return 0;
    if (next == Next::Member) continue;
    if (next == Next::Retry) {
      --walk.members;
      walk.retrying = true;
    }
    walk.reread = next == Next::Reopen;
    const int reopened = Reopen(walk, next == Next::Listing ? RAR_OM_LIST : RAR_OM_EXTRACT);
    if (reopened != 0 || walk.cut) return reopened;
  }
}

// Whether the volume at `path` lacks the end-of-archive block that its format requires; not
// when it cannot be read, as nothing is known then.
bool VolumeLacksEnd(const wchar_t* path) {
  ScopedFileHandle file(CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  LARGE_INTEGER size;
  if (!file || !GetFileSizeEx(file.get(), &size)) return false;
  uint8_t head[kVolumeHeadBytes];
  uint8_t tail[kVolumeTailBytes];
  DWORD headRead = 0;
  DWORD tailRead = 0;
  LARGE_INTEGER tailStart;
  tailStart.QuadPart = size.QuadPart > LONGLONG(kVolumeTailBytes) ? size.QuadPart - LONGLONG(kVolumeTailBytes) : 0;
  if (!ReadFile(file.get(), head, sizeof head, &headRead, nullptr) ||
      !SetFilePointerEx(file.get(), tailStart, nullptr, FILE_BEGIN) ||
      !ReadFile(file.get(), tail, sizeof tail, &tailRead, nullptr)) {
    return false;
  }
  return LacksEndBlock(head, headRead, tail, tailRead) != 0;
}

// The run over the opened archive, and how it ended.
void WalkArchive(RarWalk& walk) {
  StartWithTotals(walk);
  const int end = walk.cut ? 0 : WalkMembers(walk);
  if (end == 0) {
    walk.report.Stopped();
  } else if (end != ERAR_END_ARCHIVE) {
    // A damaged header area would otherwise drop every later member without a word.
    ReportFailure(walk, end, true);
  } else if (!walk.archive.encryptedHeaders && VolumeLacksEnd(walk.volumes.current.c_str())) {
    // Cut at a header boundary: the library took the cut for the end.
    walk.report.Failed(Failure::ArchiveDamaged);
  }
}

}  // namespace

ExtractOutcome ExtractRar(const ExtractJob& job, ExtractReport& plainReport) {
  // Lines in archive order, whichever files the writers have.
  OrderedWriter report(plainReport);
  RarWalk walk(report, job.archive, job.destination);
  walk.archive.codePage = job.codePage;
  const ExtractOutcome opened = OpenForWalk(walk);
  if (opened == ExtractOutcome::Done && walk.archive.handle) {
    report.SetDownloadMark(ReadDownloadMark(job.archive));
    WalkArchive(walk);
  }
  report.Finish();
  walk.folders.Apply();
  return opened;
}
