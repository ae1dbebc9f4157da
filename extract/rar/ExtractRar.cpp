#include "extract/rar/ExtractRar.h"

#include <unrar/dll.hpp>

#include "run/LogLines.h"
#include "common/MemberPath.h"
#include "run/RunControl.h"
#include "common/Scoped.h"

namespace {

constexpr unsigned kCommentBytes = 16384;

struct RarCloser {
  void operator()(HANDLE archive) const { RARCloseArchive(archive); }
};
using ScopedRar = Scoped<HANDLE, RarCloser>;

// The error line that stands under a failed member's line.
void LogMemberError(HWND list, int result) {
  switch (result) {
    case ERAR_BAD_DATA:
      LogLine(list, kDamagedLine);
      break;
    case ERAR_ECREATE:
      LogLine(list, kCannotCreateLine);
      break;
    default:
      LogLine(list, kErrorCodeLine, result);
      break;
  }
}

// Extracts the member whose header was read last, or skips it when it cannot be written
// safely; the library is at the next member afterwards either way.
void ExtractMember(HANDLE archive, HWND list, RARHeaderDataEx& header, const wchar_t* destination) {
  // Without a password the library would fail on an encrypted member and then lose its
  // place in the archive, dropping every member after it.
  if (header.Flags & RHDF_ENCRYPTED) {
    RARProcessFileW(archive, RAR_SKIP, nullptr, nullptr);
    LogMemberError(list, ERAR_MISSING_PASSWORD);
    return;
  }
  // The library leaves it to Windows to read "a\.. \b" or "CON"; such a name must never be
  // handed to the file system.
  if (!IsSafeRarMemberPath(header.FileNameW)) {
    RARProcessFileW(archive, RAR_SKIP, nullptr, nullptr);
    LogMemberError(list, ERAR_ECREATE);
    return;
  }
  const int result = RARProcessFileW(archive, RAR_EXTRACT, const_cast<wchar_t*>(destination), nullptr);
  if (result != 0) LogMemberError(list, result);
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
  RARHeaderDataEx header = {};
  header.CmtBuf = nullptr;
  for (int members = 0;; ++members) {
    const int read = RARReadHeaderEx(rar.get(), &header);
    if (read != 0) {
      // A damaged header area or a missing volume would otherwise drop every later member
      // without a word.
      if (read != ERAR_END_ARCHIVE && members > 0) LogLine(list, kErrorCodeLine, read);
      break;
    }
    const unsigned long long size = (static_cast<unsigned long long>(header.UnpSizeHigh) << 32) | header.UnpSize;
    LogMember(list, header.FileNameW, size);
    PumpMessages(nullptr);
    if (StopRequested) {
      LogStopped(list);
      break;
    }
    ExtractMember(rar.get(), list, header, destination);
  }
  rar.reset();
  SetBusy(dialog, 0);
  return 1;
}
