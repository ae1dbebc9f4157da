// The entry points of UNLHA32.DLL over the header reader and the extractor.

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <unordered_map>

#include "common/Text.h"
#include "unlha32/ArchiveFile.h"
#include "unlha32/Command.h"
#include "unlha32/Extract.h"
#include "unlha32/LzhHeader.h"
#include "unlha32/Unlha32.h"

// What an archive handle points to.
struct UnlhaArchive {
  unlha32::ArchiveFile file;
  UINT codePage = CP_ACP;
  uint64_t first = 0;
  uint64_t next = 0;
  std::wstring pattern;
  // UNLHA_OK while the listing goes on; then what every later find call returns.
  int finished = UNLHA_OK;
};

namespace unlha32 {
namespace {

std::atomic<UINT> selectedCodePage{CP_ACP};

std::mutex openArchivesLock;
std::set<UnlhaArchive*> openArchives;

bool IsOpen(UnlhaArchive* archive) {
  std::lock_guard<std::mutex> guard(openArchivesLock);
  return openArchives.count(archive) != 0;
}

// Case and separator kind ignored.
wchar_t Folded(wchar_t c) { return IsSeparator(c) ? L'/' : FoldAscii(c); }

bool MatchesPattern(const std::wstring& pattern, const std::wstring& name) {
  if (pattern.empty() || pattern == L"*" || pattern == L"*.*") return true;
  size_t p = 0, n = 0, star = std::wstring::npos, resume = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == L'*') {
      star = ++p;
      resume = n;
    } else if (p < pattern.size() && (pattern[p] == L'?' || Folded(pattern[p]) == Folded(name[n]))) {
      ++p;
      ++n;
    } else if (star != std::wstring::npos) {
      p = star;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == L'*') ++p;
  return p == pattern.size();
}

uint32_t Saturated(uint64_t value) { return value > UINT32_MAX ? UINT32_MAX : uint32_t(value); }

uint32_t UnixSeconds(uint64_t ticks) {
  return ticks <= kUnixEpochTicks ? 0 : Saturated((ticks - kUnixEpochTicks) / 10000000);
}

void FillRecord(const Member& member, LzhEntryInfo& info) {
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
  wmemcpy(info.name, member.name.data(), std::min<size_t>(member.name.size(), UNLHA_MAX_NAME));
}

int FindNext(UnlhaArchive& archive, LzhEntryInfo& info) {
  while (archive.finished == UNLHA_OK) {
    Member member;
    switch (ReadMember(archive.file, archive.next, archive.codePage, member)) {
      case HeaderStatus::kEnd:
        archive.finished = UNLHA_NO_MORE_MEMBERS;
        break;
      case HeaderStatus::kDamaged:
        archive.finished = UNLHA_ERROR_DAMAGED_HEADER;
        break;
      case HeaderStatus::kMember:
        archive.next = member.nextHeader();
        if (IsListed(member) && MatchesPattern(archive.pattern, member.name)) {
          FillRecord(member, info);
          return UNLHA_OK;
        }
        break;
    }
  }
  return archive.finished;
}

// The archive that UnlhaW worked on last, with its members by name and the file kept open, so
// that extracting an archive one command per member neither reads every header nor opens the
// file again for each member (under Wine an open costs as much as a small member). The file is
// closed after the command for the last member, and whenever another archive comes. Its
// buffers serve every extraction.
class CommandArchive {
 public:
  // Makes the cache describe the archive at `path` as it is now, with names decoded with
  // `codePage`, and opens it. UNLHA_OK, UNLHA_ERROR_CANNOT_OPEN or UNLHA_ERROR_NOT_LZH.
  int Prepare(const std::wstring& path, UINT codePage) {
    uint64_t size = 0;
    FILETIME lastWrite = {};
    if (!StampOf(path, size, lastWrite)) return UNLHA_ERROR_CANNOT_OPEN;
    const bool same = path == path_ && size == size_ && CompareFileTime(&lastWrite, &lastWrite_) == 0 &&
                      codePage == codePage_;
    if (same && file_.isOpen()) return UNLHA_OK;
    file_.Close();
    ArchiveFile file;
    if (!file.Open(path)) return UNLHA_ERROR_CANNOT_OPEN;
    if (!same) {
      path_.clear();
      const int indexed = Index(file, codePage);
      if (indexed != UNLHA_OK) return indexed;
      path_ = path;
      size_ = size;
      lastWrite_ = lastWrite;
      codePage_ = codePage;
    }
    file_ = std::move(file);
    return UNLHA_OK;
  }

  // The last member of that name, as extracting them all in turn would leave it; null if none.
  const Member* Find(const std::wstring& name) const {
    const auto found = byName_.find(Key(name));
    return found == byName_.end() ? nullptr : &found->second;
  }

  ArchiveFile& file() { return file_; }
  ExtractBuffers& buffers() { return buffers_; }

  // After a read error the file is opened afresh for the next command.
  void Done(const Member& member) {
    if (member.headerOffset == lastHeader_ || file_.failed()) file_.Close();
  }

 private:
  static std::wstring Key(std::wstring name) {
    std::replace(name.begin(), name.end(), L'\\', L'/');
    return name;
  }

  int Index(ArchiveFile& file, UINT codePage) {
    byName_.clear();
    uint64_t offset = 0;
    if (!FindFirstMember(file, codePage, offset)) return UNLHA_ERROR_NOT_LZH;
    Member member;
    while (ReadMember(file, offset, codePage, member) == HeaderStatus::kMember) {
      offset = member.nextHeader();
      if (!IsListed(member)) continue;
      lastHeader_ = member.headerOffset;
      byName_[Key(member.name)] = member;
    }
    return UNLHA_OK;
  }

  std::wstring path_;
  uint64_t size_ = 0;
  FILETIME lastWrite_ = {};
  UINT codePage_ = 0;
  std::unordered_map<std::wstring, Member> byName_;
  uint64_t lastHeader_ = 0;
  ArchiveFile file_;
  ExtractBuffers buffers_;
};

int RunCommand(const wchar_t* text) {
  Command command;
  if (!ParseCommand(text, command)) return UNLHA_ERROR_BAD_COMMAND;
  static std::mutex lock;
  static CommandArchive archive;
  std::lock_guard<std::mutex> guard(lock);
  const UINT codePage = selectedCodePage;
  const int prepared = archive.Prepare(command.archive, codePage);
  if (prepared != UNLHA_OK) return prepared;
  const Member* member = archive.Find(command.member);
  if (member == nullptr) return UNLHA_ERROR_MEMBER_NOT_FOUND;
  const int result = ExtractMember(archive.file(), *member, command.destination, codePage, archive.buffers());
  archive.Done(*member);
  return result;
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
  archive->next = archive->first;
  std::lock_guard<std::mutex> guard(openArchivesLock);
  openArchives.insert(archive.get());
  return archive.release();
}

int WINAPI UnlhaCloseArchive(UnlhaHandle archive) {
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
  archive->next = archive->first;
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
  if (codePage != CP_ACP && !IsValidCodePage(codePage)) return UNLHA_ERROR_BAD_CODE_PAGE;
  selectedCodePage = codePage;
  return UNLHA_OK;
}

int WINAPI UnlhaW(HWND, const wchar_t* command, wchar_t* output, DWORD outputSize) {
  const int result = RunCommand(command);
  if (output != nullptr && outputSize > 0) lstrcpynW(output, ResultText(result), int(std::min<DWORD>(outputSize, INT_MAX)));
  return result;
}
