// The entry points of UNLHA32.DLL: the archive handles of the find calls, the records they
// fill, and the command of UnlhaW with its result text.

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>

#include "common/Bytes.h"
#include "unlha32/ArchiveFile.h"
#include "unlha32/Command.h"
#include "unlha32/CommandArchive.h"
#include "unlha32/Extract.h"
#include "unlha32/LzhHeader.h"
#include "unlha32/Pattern.h"
#include "unlha32/Unlha32.h"

// What an archive handle points to.
struct UnlhaArchive {
  unlha32::ArchiveFile file;
  // Copied from `selectedCodePage` once, at opening, so a later UnlhaSetCP does not change how an
  // open handle decodes its names.
  UINT codePage = CP_ACP;
  unlha32::FirstMember first;
  // Offset of the header that FindNext reads next; UnlhaFindFirstW sets it back to `first.offset`.
  uint64_t next = 0;
  std::wstring pattern;
  // UNLHA_OK while the listing goes on; then what every later find call returns.
  int finished = UNLHA_OK;
};

namespace unlha32 {
namespace {

std::atomic<UINT> selectedCodePage{CP_ACP};

// Guards callback and context as a pair, so that a command never gets one call's callback with
// another call's context.
std::mutex progressLock;
Progress selectedProgress;

// Returns a copy, so the lock is not held while the callback runs and a callback may itself call
// UnlhaSetProgressW.
Progress CurrentProgress() {
  std::lock_guard<std::mutex> guard(progressLock);
  return selectedProgress;
}

std::mutex openArchivesLock;
std::set<UnlhaArchive*> openArchives;

// Looks the handle up by address without dereferencing it, so a null or unknown one is turned down
// before its fields are touched.
bool IsOpen(UnlhaArchive* archive) {
  std::lock_guard<std::mutex> guard(openArchivesLock);
  return openArchives.count(archive) != 0;
}

// A value too big for a 32-bit field becomes 0xFFFFFFFF rather than wrapping: 0x100000005 would
// otherwise show as 5.
uint32_t Saturated(uint64_t value) { return value > UINT32_MAX ? UINT32_MAX : uint32_t(value); }

// Times up to the epoch, and 0 for no time, give 0; testing first keeps the unsigned subtraction
// from wrapping. Fractions are dropped: 2.5 seconds after the epoch gives 2.
uint32_t UnixSeconds(uint64_t ticks) {
  return ticks <= kUnixEpochTicks ? 0 : Saturated((ticks - kUnixEpochTicks) / kTicksPerSecond);
}

void FillRecord(const Member& member, const std::wstring& name, LzhEntryInfo& info) {
  memset(&info, 0, sizeof info);
  info.size = Saturated(member.size);
  info.packedSize = Saturated(member.packedSize);
  info.modifiedTime = UnixSeconds(member.modified);
  info.crc = member.crc;
  memcpy(info.method, member.method, sizeof info.method);
  info.headerLevel = member.level;
  info.osType = member.osType;
  info.kind = uint8_t(member.kind);
  info.headerOffset = Saturated(member.headerOffset);
  // No terminator is copied: a shorter name ends at the zeros from memset, and a longer one is cut
  // without an error.
  wmemcpy(info.name, name.data(), std::min<size_t>(name.size(), UNLHA_MAX_NAME));
}

int FindNext(UnlhaArchive& archive, LzhEntryInfo& info) {
  while (archive.finished == UNLHA_OK) {
    Member member;
    switch (ReadMember(archive.file, archive.next, archive.codePage, member)) {
      case HeaderStatus::kEnd:
        // Damage found ahead of the first member is reported only here, once the readable members
        // have been listed.
        archive.finished = archive.first.afterDamage ? UNLHA_ERROR_DAMAGED_HEADER : UNLHA_NO_MORE_MEMBERS;
        break;
      case HeaderStatus::kDamaged:
        // The next header's place comes from this one's sizes, so the listing cannot go on past
        // it.
        archive.finished = UNLHA_ERROR_DAMAGED_HEADER;
        break;
      case HeaderStatus::kMember: {
        // Moves on before the filter, so a member that is passed over is not read again.
        archive.next = member.nextHeader();
        // CommandArchive indexes members by this same form, so a name matched here is one that
        // UnlhaW can find.
        const std::wstring name = OutputName(member.name);
        if (IsListed(member) && MatchesPattern(archive.pattern, name)) {
          FillRecord(member, name, info);
          return UNLHA_OK;
        }
        break;
      }
    }
  }
  return archive.finished;
}

int RunCommand(const wchar_t* text) {
  Command command;
  if (!ParseCommand(text, command)) return UNLHA_ERROR_BAD_COMMAND;
  // Static, so the archive's index and open file last from one command to the next; the lock gives
  // CommandArchive its one call at a time.
  static std::mutex lock;
  static CommandArchive archive;
  std::lock_guard<std::mutex> guard(lock);
  // Both settings are read under the lock: a command that waited uses those in force when its turn
  // comes.
  return archive.Extract(command, selectedCodePage, CurrentProgress());
}

const wchar_t* ResultText(int result) {
  switch (result) {
    case UNLHA_OK: return L"extracted";
    case UNLHA_ERROR_BAD_COMMAND: return L"unknown command";
    case UNLHA_ERROR_CANNOT_OPEN: return L"cannot open the archive";
    case UNLHA_ERROR_NOT_LZH: return L"not an LZH archive";
    case UNLHA_ERROR_MEMBER_NOT_FOUND: return L"no such member";
    case UNLHA_ERROR_UNSAFE_NAME: return L"unsafe member name";
    case UNLHA_ERROR_SYMLINK: return L"symbolic link not created";
    case UNLHA_ERROR_UNSUPPORTED_METHOD: return L"unsupported method";
    case UNLHA_ERROR_DAMAGED_DATA: return L"damaged data";
    case UNLHA_ERROR_CRC_MISMATCH: return L"CRC error";
    case UNLHA_ERROR_CANNOT_CREATE: return L"cannot create the file";
    case UNLHA_ERROR_CANNOT_WRITE: return L"cannot write the file";
    case UNLHA_ERROR_CANNOT_READ: return L"cannot read the archive";
    case UNLHA_ERROR_TOO_LARGE: return L"member too large";
    case UNLHA_ERROR_OUT_OF_MEMORY: return L"out of memory";
    case UNLHA_ERROR_STOPPED: return L"stopped";
    default: return L"failed";
  }
}

}  // namespace
}  // namespace unlha32

using namespace unlha32;

UnlhaHandle WINAPI UnlhaOpenArchiveW(HWND, const wchar_t* path, DWORD) {
  if (path == nullptr) return nullptr;
  auto archive = std::make_unique<UnlhaArchive>();
  archive->codePage = selectedCodePage;
  if (!archive->file.Open(path) || !FindFirstMember(archive->file, archive->codePage, archive->first)) {
    return nullptr;
  }
  archive->next = archive->first.offset;
  std::lock_guard<std::mutex> guard(openArchivesLock);
  // Registered before release(), so the unique_ptr still frees the archive if the insertion
  // throws.
  openArchives.insert(archive.get());
  return archive.release();
}

int WINAPI UnlhaCloseArchive(UnlhaHandle archive) {
  // Declared before the guard and so destroyed after it: the archive is freed once the lock is
  // released.
  std::unique_ptr<UnlhaArchive> owned;
  std::lock_guard<std::mutex> guard(openArchivesLock);
  if (openArchives.erase(archive) == 0) return UNLHA_ERROR_BAD_HANDLE;
  owned.reset(archive);
  return UNLHA_OK;
}

int WINAPI UnlhaFindFirstW(UnlhaHandle archive, const wchar_t* pattern, LzhEntryInfo* info) {
  if (!IsOpen(archive)) return UNLHA_ERROR_BAD_HANDLE;
  if (info == nullptr) return UNLHA_ERROR_BAD_ARGUMENT;
  archive->pattern = pattern != nullptr ? pattern : L"";
  archive->next = archive->first.offset;
  // Lets a handle be listed again after its end or a damaged header.
  archive->finished = UNLHA_OK;
  return FindNext(*archive, *info);
}

int WINAPI UnlhaFindNextW(UnlhaHandle archive, LzhEntryInfo* info) {
  if (!IsOpen(archive)) return UNLHA_ERROR_BAD_HANDLE;
  if (info == nullptr) return UNLHA_ERROR_BAD_ARGUMENT;
  return FindNext(*archive, *info);
}

int WINAPI UnlhaFindFirstA(UnlhaHandle, const char*, void*) { return UNLHA_ERROR_NOT_SUPPORTED; }

int WINAPI UnlhaFindNextA(UnlhaHandle, void*) { return UNLHA_ERROR_NOT_SUPPORTED; }

int WINAPI UnlhaExtractMemW(HWND, const wchar_t*, void*, DWORD, DWORD*) { return UNLHA_ERROR_NOT_SUPPORTED; }

int WINAPI UnlhaSetCP(UINT codePage) {
  // CP_ACP stands for the system's code page rather than naming one, so it is accepted without the
  // check.
  if (codePage != CP_ACP && !IsValidCodePage(codePage)) return UNLHA_ERROR_BAD_CODE_PAGE;
  selectedCodePage = codePage;
  return UNLHA_OK;
}

int WINAPI UnlhaW(HWND, const wchar_t* command, wchar_t* output, DWORD outputSize) {
  const int result = RunCommand(command);
  // The size counts characters with the terminator: 5 leaves "extr" of "extracted". Capping it at
  // INT_MAX keeps the cast from turning negative.
  if (output != nullptr && outputSize > 0) lstrcpynW(output, ResultText(result), int(std::min<DWORD>(outputSize, INT_MAX)));
  return result;
}

int WINAPI UnlhaSetProgressW(UnlhaProgressProc callback, void* context) {
  std::lock_guard<std::mutex> guard(progressLock);
  // A command already running keeps its own copy, so the old callback and context must stay valid
  // until it returns.
  selectedProgress = {callback, callback != nullptr ? context : nullptr};
  return UNLHA_OK;
}
