#include "common/OutputFile.h"

#include <algorithm>
#include <atomic>
#include <cwchar>

#include "common/DownloadMark.h"

namespace {

// Large writes are cut into pieces that WriteFile takes whole.
constexpr DWORD kWritePiece = 1 << 20;

// The attributes that a file can be given; the others (a folder's, a compressed file's) are
// Windows' own to set.
constexpr DWORD kSettableAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                      FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_OFFLINE |
                                      FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// The MS-DOS attributes that a file takes from its member.
constexpr DWORD kFromDos =
    FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE;

// Attributes with which a file refuses to be written over, replaced or deleted.
constexpr DWORD kInTheWay = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;

using Outcome = OutputFile::Outcome;

// What stands at `path` when no file could be made there.
Outcome Refusal(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  const bool folder = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
  return folder ? Outcome::IsFolder : Outcome::CannotCreate;
}

// Does `act` again once the file at `path` has lost the attributes in the way, when it has any;
// they come back when it fails again. Asked only after a first failure, so that the common case
// pays nothing for it.
template <typename Act>
bool AgainWithoutAttributes(const std::wstring& path, Act act) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) || !(attributes & kInTheWay)) {
    return false;
  }
  if (!SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL)) return false;
  if (act()) return true;
  SetFileAttributesW(path.c_str(), attributes);
  return false;
}

void DeleteAt(const std::wstring& path) {
  if (!DeleteFileW(path.c_str())) AgainWithoutAttributes(path, [&] { return DeleteFileW(path.c_str()) != FALSE; });
}

// A path for a new file in the folder of `path`, unlike any other that this process makes.
std::wstring PathBeside(const std::wstring& path) {
  static std::atomic<unsigned> counter{0};
  wchar_t name[40];
  _snwprintf(name, 40, L"~velk%lx-%x.tmp", GetCurrentProcessId(), counter++);
  const size_t separator = path.find_last_of(L"\\/");
  return path.substr(0, separator == std::wstring::npos ? 0 : separator + 1) + name;
}

// Sets the last-write time and the attributes in one call; a zero field changes nothing.
void Stamp(HANDLE file, const FILETIME* modified, DWORD attributes) {
  if (modified == nullptr && attributes == 0) return;
  FILE_BASIC_INFO info = {};
  if (modified != nullptr) {
    info.LastWriteTime.LowPart = modified->dwLowDateTime;
    info.LastWriteTime.HighPart = LONG(modified->dwHighDateTime);
  }
  if (attributes != 0) {
    const DWORD settable = attributes & kSettableAttributes;
    info.FileAttributes = settable != 0 ? settable : FILE_ATTRIBUTE_NORMAL;
  }
  // A stamp that does not take leaves the data whole, so the file is kept without it.
  SetFileInformationByHandle(file, FileBasicInfo, &info, sizeof info);
}

}  // namespace

Outcome OutputFile::Create(const std::wstring& path, Existing existing) {
  Discard();
  target_ = path;
  overwrote_ = false;
  const Outcome outcome = existing == Existing::Overwrite ? CreateOver(path) : CreateBeside(path);
  // Under Wine a path can name a device (Z:\dev); it is never written, and never deleted.
  if (outcome == Outcome::Created && GetFileType(file_.get()) != FILE_TYPE_DISK) {
    file_.reset();
    written_.clear();
    return Outcome::IsDevice;
  }
  return outcome;
}

Outcome OutputFile::CreateOver(const std::wstring& path) {
  if (Open(path, CREATE_ALWAYS)) {
    overwrote_ = GetLastError() == ERROR_ALREADY_EXISTS;
    return Outcome::Created;
  }
  if (AgainWithoutAttributes(path, [&] { return Open(path, CREATE_ALWAYS); })) return Outcome::Created;
  return Refusal(path);
}

Outcome OutputFile::CreateBeside(const std::wstring& path) {
  if (Open(path, CREATE_NEW)) return Outcome::Created;
  if (GetLastError() != ERROR_FILE_EXISTS) return Refusal(path);
  // What is there is looked at before a file is put in its place: a device must stay.
  ScopedFileHandle there(CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                     OPEN_EXISTING, 0, nullptr));
  if (!there) return Refusal(path);
  if (GetFileType(there.get()) != FILE_TYPE_DISK) return Outcome::IsDevice;
  there.reset();
  for (int attempt = 0; attempt < 64; ++attempt) {
    if (Open(PathBeside(path), CREATE_NEW)) return Outcome::Created;
    if (GetLastError() != ERROR_FILE_EXISTS) return Outcome::CannotCreate;
  }
  return Outcome::CannotCreate;
}

bool OutputFile::Open(const std::wstring& path, DWORD disposition) {
  file_.reset(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, disposition,
                          FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file_) return false;
  written_ = path;
  return true;
}

bool OutputFile::Write(const void* data, size_t length) {
  if (!file_) return false;
  const char* bytes = static_cast<const char*>(data);
  for (size_t at = 0; at < length;) {
    const DWORD piece = DWORD(std::min<size_t>(length - at, kWritePiece));
    DWORD done = 0;
    if (!WriteFile(file_.get(), bytes + at, piece, &done, nullptr) || done != piece) return false;
    at += done;
  }
  return true;
}

bool OutputFile::SetLength(uint64_t length) {
  LARGE_INTEGER position;
  const LARGE_INTEGER here = {};
  if (!file_ || !SetFilePointerEx(file_.get(), here, &position, FILE_CURRENT)) return false;
  LARGE_INTEGER end;
  end.QuadPart = LONGLONG(length);
  const bool set = SetFilePointerEx(file_.get(), end, nullptr, FILE_BEGIN) && SetEndOfFile(file_.get());
  return SetFilePointerEx(file_.get(), position, nullptr, FILE_BEGIN) && set;
}

bool OutputFile::Finish(const FILETIME* modified, DWORD attributes, const std::string& mark) {
  if (!file_) return false;
  const bool placed = PutInPlace();
  if (placed && !mark.empty()) WriteDownloadMark(target_, mark);
  // Windows gives a file written over the attributes of a new one; Wine keeps the old ones.
  Stamp(file_.get(), modified, attributes == 0 && overwrote_ ? FILE_ATTRIBUTE_ARCHIVE : attributes);
  const bool finished = CloseHandle(file_.release()) && placed;
  if (!finished) DeleteAt(written_);
  written_.clear();
  return finished;
}

// Renames the file written beside the target while it is open (it shares deleting for that),
// so that the mark and the stamp go to the file in its place.
bool OutputFile::PutInPlace() {
  if (written_ == target_) return true;
  const auto replace = [&] {
    return MoveFileExW(written_.c_str(), target_.c_str(), MOVEFILE_REPLACE_EXISTING) != FALSE;
  };
  if (!replace() && !AgainWithoutAttributes(target_, replace)) return false;
  written_ = target_;
  return true;
}

void OutputFile::Discard() {
  if (!file_) return;
  file_.reset();
  DeleteAt(written_);
  written_.clear();
}

void DeleteWrittenFile(const std::wstring& path) {
  ScopedFileHandle there(CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                     OPEN_EXISTING, 0, nullptr));
  if (!there || GetFileType(there.get()) != FILE_TYPE_DISK) return;
  there.reset();
  DeleteAt(path);
}

DWORD FileAttributesFromDos(unsigned dosAttributes) {
  const DWORD taken = dosAttributes & kFromDos;
  return (taken & ~FILE_ATTRIBUTE_ARCHIVE) != 0 ? taken : 0;
}
