#include "extract/rar/RarLibrary.h"

#include <cwchar>

#include "extract/rar/RarSink.h"

namespace {

constexpr unsigned kCommentBytes = 16384;

// Gives the library the run's password. While the headers are opened it is asked of the user
// when there is none yet or the last one was wrong, the run busy already so that Stop works
// while the question is up; a member's is asked for before the library begins it, which it
// could not leave cleanly without one.
int GivePassword(RarWalk& walk, wchar_t* buffer, size_t capacity) {
  RarOpening& opening = walk.opening;
  opening.passwordAsked = true;
  if (opening.underway) {
    if (!opening.started) {
      walk.report.Started(ArchiveFormat::Rar);
      opening.started = true;
    }
    if (walk.password.Get(opening.passwordWrong) == ArchivePassword::Answer::Stop) walk.cut = true;
    opening.passwordWrong = false;
  }
  if (!walk.password.known() || capacity == 0) return -1;
  const Secret& secret = walk.password.secret();
  const size_t length = secret.length() < capacity - 1 ? secret.length() : capacity - 1;
  wmemcpy(buffer, secret.data(), length);
  buffer[length] = 0;
  return 1;
}

// What the library asks while it reads the archive. Each block of data: the dialog may answer,
// and -1 ends the member at once when a stop was requested; the library then deletes the file
// it had begun, and the walk one begun here. The volume it moves on to is noted; one that is
// not there is never waited for, only noted. The password is the run's.
int CALLBACK OnLibraryRequest(UINT message, LPARAM context, LPARAM name, LPARAM detail) {
  RarWalk& walk = *reinterpret_cast<RarWalk*>(context);
  RarVolumes& volumes = walk.volumes;
  switch (message) {
    case UCM_PROCESSDATA:
      TakeData(walk, reinterpret_cast<const char*>(name), size_t(detail));
      if (!walk.report.StopWanted()) return 1;
      walk.cut = true;
      return -1;
    case UCM_CHANGEVOLUMEW:
      if (detail != RAR_VOL_ASK) {
        volumes.current = reinterpret_cast<const wchar_t*>(name);
        return 1;
      }
      if (volumes.missing != reinterpret_cast<const wchar_t*>(name)) {
        volumes.missing = reinterpret_cast<const wchar_t*>(name);
        volumes.missingNamed = false;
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
    RarWalk& walk = *reinterpret_cast<RarWalk*>(context);
    return GivePassword(walk, reinterpret_cast<wchar_t*>(name), size_t(detail));
  }
  return message == UCM_PROCESSDATA ? 1 : -1;
}

// The archive opened in `mode`, the library's requests going to `callback` with the walk (encrypted
// headers need the password to be opened); empty when the library cannot open it.
ScopedRar OpenRar(RarWalk& walk, unsigned mode, UNRARCALLBACK callback) {
  RAROpenArchiveDataEx request = {};
  request.ArcNameW = const_cast<wchar_t*>(walk.archive.path);
  request.OpenMode = mode;
  request.NameCodePage = walk.archive.codePage;
  request.Callback = callback;
  request.UserData = reinterpret_cast<LPARAM>(&walk);
  HANDLE rar = RAROpenArchiveEx(&request);
  // The handle of a failed open is not used and needs no closing.
  ScopedRar opened(request.OpenResult == 0 ? rar : nullptr);
  if (opened) RARSetCallback(opened.get(), callback, reinterpret_cast<LPARAM>(&walk));
  return opened;
}

}  // namespace

ExtractOutcome OpenForWalk(RarWalk& walk) {
  for (;;) {
    char comment[kCommentBytes];
    RAROpenArchiveDataEx request = {};
    request.ArcNameW = const_cast<wchar_t*>(walk.archive.path);
    request.OpenMode = RAR_OM_EXTRACT;
    request.NameCodePage = walk.archive.codePage;
    request.CmtBuf = comment;
    request.CmtBufSize = kCommentBytes;
    request.Callback = OnLibraryRequest;
    request.UserData = reinterpret_cast<LPARAM>(&walk);
    walk.opening.passwordAsked = false;
    walk.opening.underway = true;
    HANDLE rar = RAROpenArchiveEx(&request);
    walk.opening.underway = false;
    if (request.OpenResult == 0) {
      walk.archive.handle.reset(rar);
      walk.archive.solid = (request.Flags & ROADF_SOLID) != 0;
      walk.archive.encryptedHeaders = (request.Flags & ROADF_ENCHEADERS) != 0;
      RARSetCallback(rar, OnLibraryRequest, reinterpret_cast<LPARAM>(&walk));
      return ExtractOutcome::Done;
    }
    // The handle of a failed open is not used and needs no closing. Only an archive of this
    // format asks for a password.
    if (!walk.opening.passwordAsked) return ExtractOutcome::NotThisFormat;
    if (walk.cut) {
      walk.report.Stopped();
      return ExtractOutcome::Done;
    }
    if (!walk.password.known()) {
      walk.report.Failed(Failure::NeedsPassword);
      return ExtractOutcome::Done;
    }
    walk.opening.passwordWrong = true;
  }
}

// In listing mode the library skips the data, even of solid archives, so the pass costs no
// unpacking; but it reads every header, and the dialog answers meanwhile. Without the totals (an
// encrypted header, a missing volume) the count goes on alone.
void StartWithTotals(RarWalk& walk) {
  if (!walk.opening.started) walk.report.Started(ArchiveFormat::Rar);
  walk.opening.started = true;
  ScopedRar rar = OpenRar(walk, RAR_OM_LIST, OnListingRequest);
  if (!rar) {
    walk.report.Totals(0, 0);
    return;
  }
  unsigned members = 0;
  unsigned long long bytes = 0;
  RARHeaderDataEx header = {};
  int read = 0;
  while ((read = RARReadHeaderEx(rar.get(), &header)) == 0) {
    if (walk.report.StopWanted()) {
      walk.cut = true;
      return;
    }
    ++members;
    bytes += CountedSize(header);
    if (RARProcessFileW(rar.get(), RAR_SKIP, nullptr, nullptr) != 0) break;
  }
  if (read == ERAR_END_ARCHIVE) {
    walk.report.Totals(members, bytes);
  } else {
    walk.report.Totals(0, 0);
  }
}

// The library unpacks the members passed over in a solid archive again, in memory.
int Reopen(RarWalk& walk, unsigned mode) {
  walk.archive.handle = OpenRar(walk, mode, OnLibraryRequest);
  if (!walk.archive.handle) return ERAR_EOPEN;
  HANDLE rar = walk.archive.handle.get();
  walk.volumes.current = walk.archive.path;
  RARHeaderDataEx header = {};
  for (unsigned passed = 0; passed < walk.members;) {
    const int read = RARReadHeaderEx(rar, &header);
    if (read != 0) return read;
    if (!(header.Flags & RHDF_SPLITBEFORE)) ++passed;
    const int skipped = RARProcessFileW(rar, RAR_SKIP, nullptr, nullptr);
    if (skipped != 0) return skipped;
    if (walk.report.StopWanted()) {
      walk.cut = true;
      return 0;
    }
  }
  return 0;
}

void ReportFailure(RarWalk& walk, int code, bool header) {
  if (!header) ReportLine(walk);
  // A volume that is not there is named under the member whose data runs into it, and after
  // the last member when the next header is in it unless that member named it already.
  RarVolumes& volumes = walk.volumes;
  if (code == ERAR_EOPEN && !volumes.missing.empty()) {
    if (!header || !volumes.missingNamed) walk.report.Failed(Failure::CannotOpen, volumes.missing.c_str(), 0);
    volumes.missingNamed = true;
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
    case ERAR_NO_MEMORY:
      // A dictionary larger than a 32-bit process can hold, most likely.
      walk.report.Failed(header ? Failure::ArchiveDamaged : Failure::OutOfMemory);
      break;
    default:
      walk.report.Failed(header ? Failure::ArchiveDamaged : Failure::ErrorCode, L"", code);
      break;
  }
}
