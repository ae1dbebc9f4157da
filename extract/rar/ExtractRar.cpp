#include "extract/rar/ExtractRar.h"

#include <unrar/dll.hpp>

#include "common/Scoped.h"
#include "extract/rar/RarMemberPath.h"
#include "run/LogLines.h"
#include "run/RunControl.h"

namespace {

constexpr unsigned kCommentBytes = 16384;
// A pump costs about 50 microseconds under Wine; once per 10 ms keeps the dialog answering
// during a long member without slowing it.
constexpr ULONGLONG kPumpIntervalMs = 10;

struct RarCloser {
  void operator()(HANDLE archive) const { RARCloseArchive(archive); }
};
using ScopedRar = Scoped<HANDLE, RarCloser>;

struct Walk {
  HWND dialog;
  HWND list;
  HANDLE archive;
  const wchar_t* destination;
  ULONGLONG lastPump;
  bool cut;  // a stop request ended the member in the middle of its data
};

// The error line that stands under a failed member's line.
void LogMemberError(HWND list, int result) {
  switch (result) {
    case ERAR_BAD_DATA:
      LogError(list, kDamagedLine);
      break;
    case ERAR_ECREATE:
      LogError(list, kCannotCreateLine);
      break;
    default:
      LogError(list, kErrorCodeLine, result);
      break;
  }
}

void PumpNowAndThen(Walk& walk) {
  const ULONGLONG now = GetTickCount64();
  if (now - walk.lastPump < kPumpIntervalMs) return;
  walk.lastPump = now;
  PumpMessages(walk.dialog);
}

// What the library asks while it extracts a member. Each block of data written: the dialog is
// pumped now and then, and -1 ends the member at once when a stop was requested; the library
// then deletes the file it had begun. A password is never given and a missing volume is never
// waited for, just as when no callback is registered.
int CALLBACK OnLibraryRequest(UINT message, LPARAM context, LPARAM, LPARAM detail) {
  Walk& walk = *reinterpret_cast<Walk*>(context);
  switch (message) {
    case UCM_PROCESSDATA:
      ProgressBytes(static_cast<unsigned long long>(detail));
      PumpNowAndThen(walk);
      if (!StopRequested) return 1;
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

// Extracts the member whose header was read last, or skips it when it cannot be written
// safely; the library is at the next member afterwards either way.
void ExtractMember(Walk& walk, RARHeaderDataEx& header) {
  // Without a password the library would fail on an encrypted member and then lose its
  // place in the archive, dropping every member after it.
  if (header.Flags & RHDF_ENCRYPTED) {
    RARProcessFileW(walk.archive, RAR_SKIP, nullptr, nullptr);
    LogMemberError(walk.list, ERAR_MISSING_PASSWORD);
    return;
  }
  // A name that would leave the destination, or that Windows would read as a device or a
  // stream once the library has cleaned it, is never handed to the file system.
  wchar_t path[kRarPathChars];
  if (!RarMemberPath(walk.destination, header.FileNameW, path)) {
    RARProcessFileW(walk.archive, RAR_SKIP, nullptr, nullptr);
    LogMemberError(walk.list, ERAR_ECREATE);
    return;
  }
  // Given the path it would make itself, the library writes there and nowhere else: no second
  // try under a name of its own.
  const int result = RARProcessFileW(walk.archive, RAR_EXTRACT, const_cast<wchar_t*>(walk.destination), path);
  if (walk.cut) return;
  // The library reports success for a link the system did not make and for a member whose
  // data began in a volume that is not there; the log must not say such a member was written.
  if (result == 0 && !IsOnDisk(path, header.Flags & RHDF_DIRECTORY)) {
    LogMemberError(walk.list, ERAR_ECREATE);
  } else if (result != 0) {
    LogMemberError(walk.list, result);
  }
}

// Starts the progress text with the archive's totals, from a pass over its headers alone: in
// listing mode the library skips the data, even of solid archives, so the pass costs no
// unpacking. Without them (an encrypted header, a missing volume) the count goes on alone.
void StartRarProgress(HWND dialog, const wchar_t* archive) {
  RAROpenArchiveDataEx request = {};
  request.ArcNameW = const_cast<wchar_t*>(archive);
  request.OpenMode = RAR_OM_LIST;
  ScopedRar rar(RAROpenArchiveEx(&request));
  if (request.OpenResult != 0) {
    rar.release();
    StartProgress(dialog, 0, 0);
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
    StartProgress(dialog, members, bytes);
  } else {
    StartProgress(dialog, 0, 0);
  }
}

}  // namespace

int ExtractRar(HWND dialog, HWND list, const wchar_t* archive, const wchar_t* destination, int* notThisFormat) {
  char comment[kCommentBytes];
  RAROpenArchiveDataEx request = {};
  request.ArcNameW = const_cast<wchar_t*>(archive);
  request.OpenMode = RAR_OM_EXTRACT;
  request.CmtBuf = comment;
  request.CmtBufSize = kCommentBytes;
  ScopedRar rar(RAROpenArchiveEx(&request));
  if (request.OpenResult != 0) {
    // The handle of a failed open is not used and needs no closing.
    rar.release();
    *notThisFormat = 1;
    return 0;
  }
  SetBusy(dialog, 1);
  StartRarProgress(dialog, archive);
  Walk walk = {dialog, list, rar.get(), destination, 0, false};
  RARSetCallback(rar.get(), OnLibraryRequest, reinterpret_cast<LPARAM>(&walk));
  RARHeaderDataEx header = {};
  header.CmtBuf = nullptr;
  for (int members = 0;; ++members) {
    const int read = RARReadHeaderEx(rar.get(), &header);
    if (read != 0) {
      // A damaged header area or a missing volume would otherwise drop every later member
      // without a word.
      if (read != ERAR_END_ARCHIVE && members > 0) LogError(list, kErrorCodeLine, read);
      break;
    }
    const unsigned long long size = (static_cast<unsigned long long>(header.UnpSizeHigh) << 32) | header.UnpSize;
    LogMember(list, header.FileNameW, size);
    ProgressMember(size);
    PumpMessages(nullptr);
    if (StopRequested) {
      LogStopped(list);
      break;
    }
    ExtractMember(walk, header);
    if (walk.cut) {
      LogStopped(list);
      break;
    }
  }
  rar.reset();
  SetBusy(dialog, 0);
  return 1;
}
