#include "extract/rar/ExtractRar.h"

#include <windows.h>

#include <unrar/dll.hpp>

#include <algorithm>
#include <cwchar>
#include <string>
#include <vector>

#include "common/Paths.h"
#include "common/Scoped.h"
#include "extract/ArchivePassword.h"
#include "extract/OrderedWriter.h"
#include "extract/rar/RarMemberPath.h"
#include "extract/rar/RarVolumeEnd.h"

namespace {

constexpr unsigned kCommentBytes = 16384;
// The size that the library gives for a member packed without knowing its size (from a pipe).
constexpr uint64_t kUnknownSize = 0x7fffffff7fffffffULL;
// A header's RedirType: the links that the library would make in the file system.
constexpr unsigned kUnixSymlink = 1;
constexpr unsigned kWindowsSymlink = 2;
constexpr unsigned kJunction = 3;
constexpr unsigned kHardLink = 4;
constexpr unsigned kFileCopy = 5;
// A header's HostOS for archives made on Windows, whose attributes the library restores.
constexpr unsigned kWindowsHost = 2;

// Where the data that the library hands over goes: to a file that it writes itself, or, while it
// only tests the member, to one written here or to memory for the writers.
enum class Sink { Library, File, Memory };

struct RarCloser {
  void operator()(HANDLE archive) const { RARCloseArchive(archive); }
};
using ScopedRar = Scoped<HANDLE, RarCloser>;

// One run over the members. The library's handle is replaced when the archive has to be read
// again from its start.
struct Walk {
  Walk(OrderedWriter& report, const wchar_t* archive, const wchar_t* destination)
      : report(report), archive(archive), destination(destination), volume(archive), password(report) {}

  OrderedWriter& report;
  const wchar_t* archive;
  const wchar_t* destination;
  unsigned codePage = 0;  // of the RAR 4 names that the library reads from stored bytes
  bool solid = false;
  bool encryptedHeaders = false;  // its end-of-archive block too, which cannot be looked for then
  ScopedRar rar;
  std::wstring volume;         // the volume that the library reads now
  std::wstring missingVolume;  // the last volume that it asked for and that is not there
  bool volumeNamed = false;    // ... and the log has named it
  unsigned members = 0;        // members announced, counted as a listing counts them
  std::wstring lineName;       // the current member's line: its name as written
  uint64_t size = 0;           // ... and its declared size
  bool lined = false;          // ... which the report has heard
  uint64_t written = 0;        // bytes of the current member written
  Sink sink = Sink::Library;
  ScopedFileHandle file;       // the file of Sink::File
  std::vector<char> data;      // the data of Sink::Memory
  bool writeFailed = false;    // a write to the file of Sink::File failed
  bool pastSize = false;       // data came past the declared size (see TakeData)
  bool libraryWrites = false;  // the library writes every member from here on
  bool cut = false;            // a stop request ended the run in the middle of a member
  bool reread = false;         // read again for a failed member, and none written since
  int restFailure = 0;         // when not 0: the library's code of the failure that every
                               // member from here on gets, as none can be unpacked
  ArchivePassword password;
  bool opening = false;        // the archive's headers are being opened: a password may be asked for
  bool passwordWrong = false;  // ... again, the last one having opened nothing
  bool passwordAsked = false;  // the library asked for one since this was last cleared
  bool started = false;        // the report heard Started
  bool retrying = false;       // the next header read is the member tried again: no new line
};

// Gives the library the run's password. While the headers are opened it is asked of the user
// when there is none yet or the last one was wrong, the run busy already so that Stop works
// while the question is up; a member's is asked for before the library begins it, which it
// could not leave cleanly without one.
int GivePassword(Walk& walk, wchar_t* buffer, size_t capacity) {
  walk.passwordAsked = true;
  if (walk.opening) {
    if (!walk.started) {
      walk.report.Started(0, 0);
      walk.started = true;
    }
    if (walk.password.Get(walk.passwordWrong) == ArchivePassword::Answer::Stop) walk.cut = true;
    walk.passwordWrong = false;
  }
  if (!walk.password.known() || capacity == 0) return -1;
  const Secret& secret = walk.password.secret();
  const size_t length = secret.length() < capacity - 1 ? secret.length() : capacity - 1;
  wmemcpy(buffer, secret.data(), length);
  buffer[length] = 0;
  return 1;
}

uint64_t SizeOf(const RARHeaderDataEx& header) { return (uint64_t(header.UnpSizeHigh) << 32) | header.UnpSize; }

// The current member's line, once.
void Line(Walk& walk) {
  if (walk.lined) return;
  walk.report.MemberLine(walk.lineName.c_str(), walk.size, LineShape::SizeAfterComma);
  walk.lined = true;
}

// What a failed call of the library stands for in the log: `code` from a member's extraction,
// under the member's line, or from the header read that ended the walk (`header`), which
// concerns the archive past the last member read.
void ReportFailure(Walk& walk, int code, bool header) {
  if (!header) Line(walk);
  // A volume that is not there is named under the member whose data runs into it, and after
  // the last member when the next header is in it unless that member named it already.
  if (code == ERAR_EOPEN && !walk.missingVolume.empty()) {
    if (!header || !walk.volumeNamed) walk.report.Failed(Failure::CannotOpen, walk.missingVolume.c_str());
    walk.volumeNamed = true;
    return;
  }
  switch (code) {
    case ERAR_MISSING_PASSWORD:
    case ERAR_BAD_PASSWORD:
      walk.report.Failed(Failure::NeedsPassword);
      break;
    case ERAR_BAD_DATA:
      walk.report.Failed(header ? Failure::ArchiveDamaged : Failure::Damaged);
      break;
    case ERAR_ECREATE:
      walk.report.Failed(Failure::CannotCreate);
      break;
    case ERAR_EWRITE:
      walk.report.Failed(Failure::CannotWrite);
      break;
    default:
      walk.report.Failed(header ? Failure::ArchiveDamaged : Failure::ErrorCode, L"", code);
      break;
  }
}

// A block of the current member's data, as the library unpacked it. Data past the declared size
// is the data of the NTFS streams stored with the member, or the member's own when its header
// lies; either is left to the library, which alone writes streams (ReportUnsaid tells them
// apart).
void TakeData(Walk& walk, const char* block, size_t bytes) {
  if (walk.sink == Sink::Library) {
    walk.written += bytes;
    walk.report.BytesWritten(bytes);
    return;
  }
  const size_t own = size_t(std::min<uint64_t>(bytes, walk.size - std::min(walk.size, walk.written)));
  if (own < bytes) walk.pastSize = true;
  walk.written += own;
  if (walk.sink == Sink::Memory) {
    walk.data.insert(walk.data.end(), block, block + own);
    return;  // the writers count these bytes once they are on disk
  }
  if (!walk.writeFailed && own > 0) {
    DWORD done = 0;
    walk.writeFailed = !WriteFile(walk.file.get(), block, DWORD(own), &done, nullptr) || done != own;
  }
  walk.report.BytesWritten(own);
}

// What the library asks while it reads the archive. Each block of data: the dialog may answer,
// and -1 ends the member at once when a stop was requested; the library then deletes the file
// it had begun, and ExtractMember one begun here. The volume it moves on to is noted; one that
// is not there is never waited for, only noted. The password is the run's.
int CALLBACK OnLibraryRequest(UINT message, LPARAM context, LPARAM name, LPARAM detail) {
  Walk& walk = *reinterpret_cast<Walk*>(context);
  switch (message) {
    case UCM_PROCESSDATA:
      TakeData(walk, reinterpret_cast<const char*>(name), size_t(detail));
      if (!walk.report.StopWanted()) return 1;
      walk.cut = true;
      return -1;
    case UCM_CHANGEVOLUMEW:
      if (detail != RAR_VOL_ASK) {
        walk.volume = reinterpret_cast<const wchar_t*>(name);
        return 1;
      }
      if (walk.missingVolume != reinterpret_cast<const wchar_t*>(name)) {
        walk.missingVolume = reinterpret_cast<const wchar_t*>(name);
        walk.volumeNamed = false;
      }
      return -1;
    case UCM_CHANGEVOLUME:
      return detail == RAR_VOL_ASK ? -1 : 1;
    case UCM_NEEDPASSWORDW:
      return GivePassword(walk, reinterpret_cast<wchar_t*>(name), size_t(detail));
    default:  // UCM_NEEDPASSWORD: the wide request comes first and is answered
      return -1;
  }
}

// The listing pass waits for no volume and gives the password only when the run has one.
int CALLBACK OnListingRequest(UINT message, LPARAM context, LPARAM name, LPARAM detail) {
  if (message == UCM_CHANGEVOLUME || message == UCM_CHANGEVOLUMEW) return detail == RAR_VOL_ASK ? -1 : 1;
  if (message == UCM_NEEDPASSWORDW) {
    Walk& walk = *reinterpret_cast<Walk*>(context);
    return GivePassword(walk, reinterpret_cast<wchar_t*>(name), size_t(detail));
  }
  return message == UCM_PROCESSDATA ? 1 : -1;
}

// The archive opened in `mode`, the library's requests going to `callback` with the walk (encrypted
// headers need the password to be opened); empty when the library cannot open it.
ScopedRar OpenRar(Walk& walk, unsigned mode, UNRARCALLBACK callback) {
  RAROpenArchiveDataEx request = {};
  request.ArcNameW = const_cast<wchar_t*>(walk.archive);
  request.OpenMode = mode;
  request.NameCodePage = walk.codePage;
  request.Callback = callback;
  request.UserData = reinterpret_cast<LPARAM>(&walk);
  HANDLE rar = RAROpenArchiveEx(&request);
  // The handle of a failed open is not used and needs no closing.
  ScopedRar opened(request.OpenResult == 0 ? rar : nullptr);
  if (opened) RARSetCallback(opened.get(), callback, reinterpret_cast<LPARAM>(&walk));
  return opened;
}

// Opens the archive again in `mode`, from its first volume, and passes over the members that
// the walk has announced, so that the next header read gives the next member; the library
// unpacks those of a solid archive again, in memory. Gives the failure of the library that
// ended the passing, or 0.
int Reopen(Walk& walk, unsigned mode) {
  walk.rar = OpenRar(walk, mode, OnLibraryRequest);
  if (!walk.rar) return ERAR_EOPEN;
  walk.volume = walk.archive;
  RARHeaderDataEx header = {};
  for (unsigned passed = 0; passed < walk.members;) {
    const int read = RARReadHeaderEx(walk.rar.get(), &header);
    if (read != 0) return read;
    if (!(header.Flags & RHDF_SPLITBEFORE)) ++passed;
    const int skipped = RARProcessFileW(walk.rar.get(), RAR_SKIP, nullptr, nullptr);
    if (skipped != 0) return skipped;
    if (walk.report.StopWanted()) {
      walk.cut = true;
      return 0;
    }
  }
  return 0;
}

// The library lost its place in the archive: an error that it raised (a failed write or read,
// no memory) cut the member short before it moved past it.
bool LostPlace(int result) {
  return result == ERAR_EWRITE || result == ERAR_EREAD || result == ERAR_NO_MEMORY || result == ERAR_UNKNOWN;
}

bool IsSymbolicLink(const RARHeaderDataEx& header) {
  return header.RedirType == kUnixSymlink || header.RedirType == kWindowsSymlink || header.RedirType == kJunction;
}

// The size of the file at `path`, kUnknownSize when there is none.
uint64_t SizeOnDisk(const wchar_t* path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(OpenablePath(path).c_str(), GetFileExInfoStandard, &data)) return kUnknownSize;
  return (uint64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

// Says what the library's success leaves unsaid about the member written at `path`.
void ReportUnsaid(Walk& walk, const RARHeaderDataEx& header, const wchar_t* path) {
  const uint64_t size = SizeOf(header);
  if (header.Flags & RHDF_SPLITBEFORE) {
    // Its data began in a volume that was not read: the library writes nothing.
    walk.report.Failed(Failure::CannotCreate);
  } else if (header.RedirType == kHardLink || header.RedirType == kFileCopy) {
    // The library does not say when it could not make a link, which is a file whatever its
    // header says; only such rare members cost a look at the disk.
    if (!IsFileOnDisk(path)) walk.report.Failed(Failure::CannotCreate);
  } else if (!(header.Flags & RHDF_DIRECTORY) && size != kUnknownSize && walk.written != size) {
    // With no checksum of the data the library takes data shorter than declared as whole. More
    // than declared is the member's streams when the file itself has its size.
    if (walk.written < size || SizeOnDisk(path) != size) walk.report.Failed(Failure::Damaged);
  }
}

// How the walk goes on after a member.
enum class Next {
  Member,   // the library is at the next member
  Reopen,   // it lost its place: the archive is read again from its start
  Listing,  // no later member can be unpacked: the rest is only listed, with restFailure
  Retry,    // the member is tried again with another password, from the archive's start
};

// An encrypted member that the password did not open: a wrong one (RAR 5 checks it), or data
// that fails its CRC (RAR 4 cannot tell a wrong password from that).
bool WrongPassword(const RARHeaderDataEx& header, int result) {
  return (header.Flags & RHDF_ENCRYPTED) && (result == ERAR_BAD_PASSWORD || result == ERAR_BAD_DATA);
}

// A member no password opens, told so; after a stop asked for meanwhile, nothing.
Next PassOverEncrypted(Walk& walk, bool processed) {
  if (walk.cut) return Next::Member;
  Line(walk);
  walk.report.Failed(Failure::NeedsPassword);
  // Passing over a member of a solid archive means unpacking it, which needs the password,
  // and the data of every later member continues from its own.
  if (walk.solid) {
    walk.restFailure = ERAR_MISSING_PASSWORD;
    return Next::Listing;
  }
  // Asked to extract it without one, the library would fail and then lose its place.
  if (!processed) RARProcessFileW(walk.rar.get(), RAR_SKIP, nullptr, nullptr);
  return Next::Member;
}

// Whether the member is written here from the data that the library hands over while it tests
// it: a file of known size, at a path that the library would open as it is (shorter than
// MAX_PATH, not ending in a dot or a space). Under Wine the library's own writing costs about
// 0.19 ms more per file (a look for the name before creating it, its handle's type, its
// attributes set by name), and files written here can go to the writers. Folders, links,
// members continued from a volume before, and every member from one whose data went past its
// size on, are left to the library.
bool IsWrittenHere(const Walk& walk, const RARHeaderDataEx& header, const wchar_t* path) {
  const size_t length = wcslen(path);
  return !walk.libraryWrites && !(header.Flags & (RHDF_DIRECTORY | RHDF_SPLITBEFORE)) && header.RedirType == 0 &&
         SizeOf(header) != kUnknownSize && length > 0 && length < MAX_PATH && path[length - 1] != L'.' &&
         path[length - 1] != L' ';
}

// The attributes that the library would set beyond those of a new file: an archive from Windows
// keeps its own, one from elsewhere gets those of a new file.
DWORD AttributesToSet(const RARHeaderDataEx& header) {
  if (header.HostOS != kWindowsHost || header.FileAttr == FILE_ATTRIBUTE_ARCHIVE) return 0;
  return header.FileAttr != 0 ? header.FileAttr : FILE_ATTRIBUTE_NORMAL;
}

// Closes the file begun here and deletes it, so that nothing cut stays behind looking whole; a
// device is never deleted.
void DiscardFile(Walk& walk, const wchar_t* path) {
  const bool onDisk = GetFileType(walk.file.get()) == FILE_TYPE_DISK;
  walk.file.reset();
  if (onDisk) DeleteFileW(path);
}

// Sets the length of the open file to `length` and leaves its pointer there.
bool SetLength(HANDLE file, uint64_t length) {
  LARGE_INTEGER at;
  at.QuadPart = LONGLONG(length);
  return SetFilePointerEx(file, at, nullptr, FILE_BEGIN) && SetEndOfFile(file);
}

// Gives a large file its whole size before its data, as the library does, which makes the
// writes that follow cheaper; not when the data is packed more than a thousandfold, as a
// header can claim any size. A file whose data comes short is cut back to it afterwards.
void Preallocate(HANDLE file, const RARHeaderDataEx& header) {
  const uint64_t packed = (uint64_t(header.PackSizeHigh) << 32) | header.PackSize;
  if (packed * 1024 <= SizeOf(header) || !SetLength(file, SizeOf(header))) return;
  const LARGE_INTEGER start = {};
  SetFilePointerEx(file, start, nullptr, FILE_BEGIN);
}

// The member's data through the library's test: small members into memory for the writers,
// larger ones into a file opened here. Gives the library's result, or ERAR_ECREATE when the file
// cannot be created (the library has passed over the member then).
int TestIntoSink(Walk& walk, const RARHeaderDataEx& header, const wchar_t* path) {
  const wchar_t* last = wcsrchr(path, L'\\');
  // A folder that cannot be made fails the file's creation, which says so.
  walk.report.MakeFolder(std::wstring(path, last != nullptr ? size_t(last - path + 1) : 0));
  if (SizeOf(header) <= OrderedWriter::kLargestPooledBytes) {
    walk.sink = Sink::Memory;
    walk.data.clear();
    walk.data.reserve(size_t(SizeOf(header)));
  } else {
    walk.file.reset(
        CreateFileW(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!walk.file) {
      RARProcessFileW(walk.rar.get(), RAR_SKIP, nullptr, nullptr);
      return ERAR_ECREATE;
    }
    walk.sink = Sink::File;
  }
  // Like the library, nothing is written into a device, as if the write had failed.
  walk.writeFailed = walk.file && GetFileType(walk.file.get()) != FILE_TYPE_DISK;
  if (walk.file && !walk.writeFailed) Preallocate(walk.file.get(), header);
  walk.pastSize = false;
  // After a failed write the test goes on to the member's end, so that the library keeps its
  // place in the archive.
  const int result = RARProcessFileW(walk.rar.get(), RAR_TEST, nullptr, nullptr);
  walk.sink = Sink::Library;
  return result;
}

// Finishes a member that the library tested whole into the sink: the file written here is
// stamped, closed and given its attributes, the data in memory handed to the writers. A member
// whose data went past its declared size is left to the library, and so is every later one, as
// an archive with streams has them on many members.
Next FinishHere(Walk& walk, const RARHeaderDataEx& header, const wchar_t* path) {
  const FILETIME modified = {header.MtimeLow, header.MtimeHigh};
  const bool stamped = modified.dwLowDateTime != 0 || modified.dwHighDateTime != 0;
  const bool damaged = walk.written != walk.size;
  if (walk.pastSize) {
    if (walk.file) DiscardFile(walk, path);
    walk.libraryWrites = true;
    return Next::Retry;
  }
  if (!walk.file) {
    OrderedWriter::PooledFile file;
    file.openable = path;
    file.path = path;
    file.name = walk.lineName;
    file.size = walk.size;
    file.data = std::move(walk.data);
    file.modified = stamped ? &modified : nullptr;
    file.attributes = AttributesToSet(header);
    file.damaged = damaged;
    file.createFailsUnderLine = true;
    walk.report.WriteLater(std::move(file));
    walk.lined = true;
    return Next::Member;
  }
  if (walk.writeFailed || (damaged && !SetLength(walk.file.get(), walk.written))) {
    DiscardFile(walk, path);
    walk.report.Failed(Failure::CannotWrite);
    return Next::Member;
  }
  if (stamped) SetFileTime(walk.file.get(), nullptr, nullptr, &modified);
  if (!CloseHandle(walk.file.release())) {
    DeleteFileW(path);
    walk.report.Failed(Failure::CannotWrite);
    return Next::Member;
  }
  const DWORD attributes = AttributesToSet(header);
  if (attributes != 0) SetFileAttributesW(path, attributes);
  // With no checksum of the data the library takes data shorter than declared as whole.
  if (damaged) walk.report.Failed(Failure::Damaged);
  return Next::Member;
}

// Extracts the member whose header was read last to `path` (null when its name is refused), or
// passes over it when it must not or cannot be written, and reports what became of it.
Next ExtractMember(Walk& walk, const RARHeaderDataEx& header, const wchar_t* path) {
  HANDLE rar = walk.rar.get();
  // The password is asked for before the library begins the member, which it cannot leave
  // cleanly when it gets none.
  if (header.Flags & RHDF_ENCRYPTED) {
    const ArchivePassword::Answer answer = walk.password.Get(false);
    if (answer == ArchivePassword::Answer::Stop) {
      walk.cut = true;
      return Next::Member;
    }
    if (answer == ArchivePassword::Answer::None) return PassOverEncrypted(walk, false);
  }
  // A name that would leave the destination, or that Windows would read as a device or a
  // stream once the library has cleaned it, is never handed to the file system; nor is a
  // symbolic link or a junction, which could lead anywhere.
  if (path == nullptr || IsSymbolicLink(header)) {
    RARProcessFileW(rar, RAR_SKIP, nullptr, nullptr);
    ReportFailure(walk, ERAR_ECREATE, false);
    return Next::Member;
  }
  const bool here = IsWrittenHere(walk, header, path);
  // The writers report a small file's line once it is written; any other comes now, after the
  // files handed over before it.
  if (!here || walk.size > OrderedWriter::kLargestPooledBytes) Line(walk);
  walk.written = 0;
  // Given the path it would make itself, the library writes there and nowhere else: no second
  // try under a name of its own.
  const int result =
      here ? TestIntoSink(walk, header, path)
           : RARProcessFileW(rar, RAR_EXTRACT, const_cast<wchar_t*>(walk.destination), const_cast<wchar_t*>(path));
  // Nothing of a member cut, damaged or wrongly decrypted stays, as the library leaves nothing.
  if (here && walk.file && (walk.cut || result != 0)) DiscardFile(walk, path);
  if (walk.cut) return Next::Member;
  if (result == 0) {
    walk.reread = false;
    if (here) return FinishHere(walk, header, path);
    ReportUnsaid(walk, header, path);
    return Next::Member;
  }
  if (WrongPassword(header, result)) {
    // Nothing of a wrongly decrypted member stays.
    if (!here) DeleteFileW(path);
    switch (walk.password.Get(true)) {
      case ArchivePassword::Answer::Have:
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
  if (!walk.solid) {
    RARProcessFileW(rar, RAR_SKIP, nullptr, nullptr);
    return Next::Member;
  }
  // In a solid one its unpacking broke off mid-stream, and reading the archive again unpacks
  // every member before; when that did not help the next member (a full disk), it would not
  // help the rest either, only cost the whole archive again for each.
  if (!walk.reread) return Next::Reopen;
  walk.restFailure = result;
  return Next::Listing;
}

// Walks the members from the library's next header on, one line each; once no member can be
// unpacked the rest is read from a listing of the headers, each member with its line and the
// failure that stops them all (a password). Gives the code of the header read that ended the
// walk, 0 when a stop ended it.
int WalkMembers(Walk& walk) {
  RARHeaderDataEx header = {};
  header.CmtBuf = nullptr;
  for (;;) {
    const int read = RARReadHeaderEx(walk.rar.get(), &header);
    if (read != 0) return read;
    // The line shows the name as it is written; a refused one as it is stored.
    wchar_t path[kRarPathChars];
    const wchar_t* written = RarMemberPath(walk.destination, header.FileNameW, path);
    const uint64_t size = SizeOf(header);
    // A member tried again (with another password, or by the library) is the same member.
    if (!walk.retrying) {
      walk.lineName = written != nullptr ? written : header.FileNameW;
      walk.size = size;
      walk.lined = false;
      walk.report.MemberBegins(size);
    }
    walk.retrying = false;
    // A listing leaves out the rest of a member continued from the volume before.
    if (!(header.Flags & RHDF_SPLITBEFORE)) ++walk.members;
    if (walk.report.StopWanted()) return 0;
    if (walk.restFailure != 0) {
      ReportFailure(walk, walk.restFailure, false);
      RARProcessFileW(walk.rar.get(), RAR_SKIP, nullptr, nullptr);
      continue;
    }
    const Next next = ExtractMember(walk, header, written != nullptr ? path : nullptr);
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

// Starts the progress text with the archive's totals, from a pass over its headers alone: in
// listing mode the library skips the data, even of solid archives, so the pass costs no
// unpacking. Without them (an encrypted header, a missing volume) the count goes on alone.
void Start(Walk& walk) {
  ExtractReport& report = walk.report;
  walk.started = true;
  ScopedRar rar = OpenRar(walk, RAR_OM_LIST, OnListingRequest);
  if (!rar) {
    report.Started(0, 0);
    return;
  }
  unsigned members = 0;
  unsigned long long bytes = 0;
  RARHeaderDataEx header = {};
  int read = 0;
  while ((read = RARReadHeaderEx(rar.get(), &header)) == 0) {
    ++members;
    bytes += SizeOf(header);
    if (RARProcessFileW(rar.get(), RAR_SKIP, nullptr, nullptr) != 0) break;
  }
  if (read == ERAR_END_ARCHIVE) {
    report.Started(members, bytes);
  } else {
    report.Started(0, 0);
  }
}

// Opens the archive for the walk, asking for the password of encrypted headers until one opens
// them or the user gives none. NotThisFormat when it is no RAR archive; Done, reported, when its
// headers stay locked or a stop came meanwhile.
ExtractOutcome OpenForWalk(Walk& walk) {
  for (;;) {
    char comment[kCommentBytes];
    RAROpenArchiveDataEx request = {};
    request.ArcNameW = const_cast<wchar_t*>(walk.archive);
    request.OpenMode = RAR_OM_EXTRACT;
    request.NameCodePage = walk.codePage;
    request.CmtBuf = comment;
    request.CmtBufSize = kCommentBytes;
    request.Callback = OnLibraryRequest;
    request.UserData = reinterpret_cast<LPARAM>(&walk);
    walk.passwordAsked = false;
    walk.opening = true;
    HANDLE rar = RAROpenArchiveEx(&request);
    walk.opening = false;
    if (request.OpenResult == 0) {
      walk.rar.reset(rar);
      walk.solid = (request.Flags & ROADF_SOLID) != 0;
      walk.encryptedHeaders = (request.Flags & ROADF_ENCHEADERS) != 0;
      RARSetCallback(rar, OnLibraryRequest, reinterpret_cast<LPARAM>(&walk));
      return ExtractOutcome::Done;
    }
    // The handle of a failed open is not used and needs no closing. Only an archive of this
    // format asks for a password.
    if (!walk.passwordAsked) return ExtractOutcome::NotThisFormat;
    if (walk.cut) {
      walk.report.Stopped();
      return ExtractOutcome::Done;
    }
    if (!walk.password.known()) {
      walk.report.Failed(Failure::NeedsPassword);
      return ExtractOutcome::Done;
    }
    walk.passwordWrong = true;
  }
}

}  // namespace

ExtractOutcome ExtractRar(const ExtractJob& job, ExtractReport& plainReport) {
  // Lines in archive order, whichever files the writers have.
  OrderedWriter report(plainReport);
  Walk walk(report, job.archive, job.destination);
  walk.codePage = job.codePage;
  const ExtractOutcome opened = OpenForWalk(walk);
  if (opened != ExtractOutcome::Done || !walk.rar) return opened;
  Start(walk);
  const int end = WalkMembers(walk);
  if (end == 0) {
    report.Stopped();
  } else if (end != ERAR_END_ARCHIVE) {
    // A damaged header area would otherwise drop every later member without a word.
    ReportFailure(walk, end, true);
  } else if (!walk.encryptedHeaders && VolumeLacksEnd(walk.volume.c_str())) {
    // Cut at a header boundary: the library took the cut for the end.
    report.Failed(Failure::ArchiveDamaged);
  }
  return ExtractOutcome::Done;
}
