#include "extract/rar/ExtractRar.h"

#include <windows.h>

#include <unrar/dll.hpp>

#include "common/Scoped.h"
#include "extract/rar/RarMemberPath.h"

namespace {

constexpr unsigned kCommentBytes = 16384;

struct RarCloser {
  void operator()(HANDLE archive) const { RARCloseArchive(archive); }
};
using ScopedRar = Scoped<HANDLE, RarCloser>;

struct Walk {
  ExtractReport& report;
  HANDLE archive;
  const wchar_t* destination;
  bool cut;  // a stop request ended the member in the middle of its data
};

// What stands under a failed member's line.
void ReportResult(ExtractReport& report, int result) {
  switch (result) {
    case ERAR_BAD_DATA:
      report.Failed(Failure::Damaged);
      break;
    case ERAR_ECREATE:
      report.Failed(Failure::CannotCreate);
      break;
    default:
      report.Failed(Failure::ErrorCode, L"", result);
      break;
  }
}

// What the library asks while it extracts a member. Each block of data written: the dialog may
// answer, and -1 ends the member at once when a stop was requested; the library
// then deletes the file it had begun. A password is never given and a missing volume is never
// waited for, just as when no callback is registered.
int CALLBACK OnLibraryRequest(UINT message, LPARAM context, LPARAM, LPARAM detail) {
  Walk& walk = *reinterpret_cast<Walk*>(context);
  switch (message) {
    case UCM_PROCESSDATA:
      walk.report.BytesWritten(static_cast<uint64_t>(detail));
      if (!walk.report.StopWanted()) return 1;
      walk.cut = true;
      return -1;
    case UCM_CHANGEVOLUME:
    case UCM_CHANGEVOLUMEW:
      return detail == RAR_VOL_ASK ? -1 : 1;
    default:  // UCM_NEEDPASSWORD, UCM_NEEDPASSWORDW
      return -1;
  }
}

// The listing pass gives no password and waits for no volume.
int CALLBACK OnListingRequest(UINT message, LPARAM, LPARAM, LPARAM detail) {
  if (message == UCM_CHANGEVOLUME || message == UCM_CHANGEVOLUMEW) return detail == RAR_VOL_ASK ? -1 : 1;
  return message == UCM_PROCESSDATA ? 1 : -1;
}

// Extracts the member whose header was read last to `path` (null when its name is refused), or
// skips it when it cannot be written safely; the library is at the next member afterwards
// either way.
void ExtractMember(Walk& walk, const RARHeaderDataEx& header, const wchar_t* path) {
  // Without a password the library would fail on an encrypted member and then lose its
  // place in the archive, dropping every member after it.
  if (header.Flags & RHDF_ENCRYPTED) {
    RARProcessFileW(walk.archive, RAR_SKIP, nullptr, nullptr);
    ReportResult(walk.report, ERAR_MISSING_PASSWORD);
    return;
  }
  // A name that would leave the destination, or that Windows would read as a device or a
  // stream once the library has cleaned it, is never handed to the file system.
  if (path == nullptr) {
    RARProcessFileW(walk.archive, RAR_SKIP, nullptr, nullptr);
    ReportResult(walk.report, ERAR_ECREATE);
    return;
  }
  // Given the path it would make itself, the library writes there and nowhere else: no second
  // try under a name of its own.
  const int result = RARProcessFileW(walk.archive, RAR_EXTRACT, const_cast<wchar_t*>(walk.destination),
                                     const_cast<wchar_t*>(path));
  if (walk.cut) return;
  // The library reports success for a link the system did not make and for a member whose
  // data began in a volume that is not there; the log must not say such a member was written.
  if (result == 0 && !IsOnDisk(path, header.Flags & RHDF_DIRECTORY)) {
    ReportResult(walk.report, ERAR_ECREATE);
  } else if (result != 0) {
    ReportResult(walk.report, result);
  }
}

// Starts the progress text with the archive's totals, from a pass over its headers alone: in
// listing mode the library skips the data, even of solid archives, so the pass costs no
// unpacking. Without them (an encrypted header, a missing volume) the count goes on alone.
void Start(ExtractReport& report, const wchar_t* archive) {
  RAROpenArchiveDataEx request = {};
  request.ArcNameW = const_cast<wchar_t*>(archive);
  request.OpenMode = RAR_OM_LIST;
  ScopedRar rar(RAROpenArchiveEx(&request));
  if (request.OpenResult != 0) {
    rar.release();
    report.Started(0, 0);
    return;
  }
  RARSetCallback(rar.get(), OnListingRequest, 0);
  unsigned members = 0;
  unsigned long long bytes = 0;
  RARHeaderDataEx header = {};
  int read = 0;
  while ((read = RARReadHeaderEx(rar.get(), &header)) == 0) {
    ++members;
    bytes += (static_cast<unsigned long long>(header.UnpSizeHigh) << 32) | header.UnpSize;
    if (RARProcessFileW(rar.get(), RAR_SKIP, nullptr, nullptr) != 0) break;
  }
  if (read == ERAR_END_ARCHIVE) {
    report.Started(members, bytes);
  } else {
    report.Started(0, 0);
  }
}

}  // namespace

ExtractOutcome ExtractRar(const ExtractJob& job, ExtractReport& report) {
  char comment[kCommentBytes];
  RAROpenArchiveDataEx request = {};
  request.ArcNameW = const_cast<wchar_t*>(job.archive);
  request.OpenMode = RAR_OM_EXTRACT;
  request.CmtBuf = comment;
  request.CmtBufSize = kCommentBytes;
  ScopedRar rar(RAROpenArchiveEx(&request));
  if (request.OpenResult != 0) {
    // The handle of a failed open is not used and needs no closing.
    rar.release();
    return ExtractOutcome::NotThisFormat;
  }
  Start(report, job.archive);
  Walk walk = {report, rar.get(), job.destination, false};
  RARSetCallback(rar.get(), OnLibraryRequest, reinterpret_cast<LPARAM>(&walk));
  RARHeaderDataEx header = {};
  header.CmtBuf = nullptr;
  for (int members = 0;; ++members) {
    const int read = RARReadHeaderEx(rar.get(), &header);
    if (read != 0) {
      // A damaged header area or a missing volume would otherwise drop every later member
      // without a word.
      if (read != ERAR_END_ARCHIVE && members > 0) report.Failed(Failure::ErrorCode, L"", read);
      break;
    }
    // The line shows the name as it is written; a refused one as it is stored.
    wchar_t path[kRarPathChars];
    const wchar_t* written = RarMemberPath(job.destination, header.FileNameW, path);
    const uint64_t size = (static_cast<uint64_t>(header.UnpSizeHigh) << 32) | header.UnpSize;
    report.MemberLine(written != nullptr ? written : header.FileNameW, size, LineShape::SizeAfterComma);
    report.MemberBegins(size);
    if (report.StopWanted()) {
      report.Stopped();
      break;
    }
    ExtractMember(walk, header, written != nullptr ? path : nullptr);
    if (walk.cut) {
      report.Stopped();
      break;
    }
  }
  return ExtractOutcome::Done;
}
