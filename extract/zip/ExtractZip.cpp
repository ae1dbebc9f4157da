#include "extract/zip/ExtractZip.h"

#include <cstdio>
#include <cwchar>
#include <string>

#include "common/MemberPath.h"
#include "common/Text.h"
#include "extract/zip/ZipFile.h"
#include "run/LogLines.h"
#include "run/Paths.h"
#include "run/RunControl.h"

namespace {

constexpr int kBlockBytes = 4096;
// A pump costs about 50 microseconds under Wine; once per 10 ms keeps the dialog answering
// without slowing the copy.
constexpr ULONGLONG kPumpIntervalMs = 10;
constexpr uLong kEncryptedFlag = 1u << 0;
constexpr uLong kUtf8NameFlag = 1u << 11;

// What the walk does after a member.
enum class Next { Member, End };

struct Walk {
  HWND dialog;
  HWND list;
  unzFile zip;
  const wchar_t* destination;
  ULONGLONG lastPump;
  std::wstring folder;  // the folder that this run made or found last, with its final separator
};

UINT NameCodePage(const unz_file_info64& info) {
  return (info.flag & kUtf8NameFlag) ? CP_UTF8 : SelectedCodePage;
}

// The whole stored name decoded as far as it can be, only for showing in the log: the
// code page's reading if it has one, else the ASCII bytes with '?' for the others.
std::wstring ReadableName(unzFile zip, const unz_file_info64& info) {
  std::string stored(info.size_filename, '\0');
  if (!stored.empty() &&
      unzGetCurrentFileInfo64(zip, nullptr, &stored[0], uLong(stored.size()), nullptr, 0, nullptr, 0) != UNZ_OK) {
    return L"?";
  }
  const UINT codePage = NameCodePage(info);
  const int length = MultiByteToWideChar(codePage, 0, stored.data(), int(stored.size()), nullptr, 0);
  std::wstring name(size_t(length), L'\0');
  if (length > 0 && MultiByteToWideChar(codePage, 0, stored.data(), int(stored.size()), &name[0], length) == length) {
    return name;
  }
  name.clear();
  for (unsigned char c : stored) name += (c >= 0x20 && c < 0x7F) ? wchar_t(c) : L'?';
  return name;
}

// The output path: destination, a backslash unless it already ends in one, the name.
bool JoinOutputPath(const wchar_t* destination, const wchar_t* name, wchar_t (&path)[kPathChars]) {
  const size_t length = wcslen(destination);
  const bool separator = length == 0 || destination[length - 1] != L'\\';
  const int written = _snwprintf(path, kPathChars, L"%s%s%s", destination, separator ? L"\\" : L"", name);
  return written >= 0 && written < kPathChars;
}

void PumpNowAndThen(Walk& walk) {
  const ULONGLONG now = GetTickCount64();
  if (now - walk.lastPump < kPumpIntervalMs) return;
  walk.lastPump = now;
  PumpMessages(walk.dialog);
}

// Copies the open member's data to a new file at `path`, logging its line.
Next CopyMember(Walk& walk, const wchar_t* name, const wchar_t* path, ZPOS64_T size) {
  ScopedFile file(_wfopen(path, L"wb"));
  if (!file) {
    // A folder of the member's name is passed over. Asked only now, the question costs nothing
    // in the common case, where the file is new and a look-up of its name would read the
    // whole folder.
    if (IsDirectory(path)) return Next::Member;
    LogLine(walk.list, kOpenFailedLine, path);
    return Next::End;
  }
  LogMember(walk.list, name, size);
  char block[kBlockBytes];
  for (;;) {
    const int read = unzReadCurrentFile(walk.zip, block, kBlockBytes);
    if (read < 0) {
      LogLine(walk.list, kDamagedLine);
      return Next::End;
    }
    if (read == 0) break;
    if (fwrite(block, 1, size_t(read), file.get()) != size_t(read)) {
      LogLine(walk.list, kCannotWriteLine);
      return Next::End;
    }
    PumpNowAndThen(walk);
    if (StopRequested) {
      LogStopped(walk.list);
      return Next::End;
    }
  }
  if (fclose(file.release()) != 0) {
    LogLine(walk.list, kCannotWriteLine);
    return Next::End;
  }
  return Next::Member;
}

// Makes `folder` (ending in a separator) and the folders on its way, unless it is the one
// that the run made or found last, as it is for most members; true when it is a folder.
bool MakeFolder(Walk& walk, const std::wstring& folder) {
  if (folder == walk.folder) return true;
  if (!CreateDirectoryChain(folder.c_str())) return false;
  walk.folder = folder;
  return true;
}

// Writes the member under `name`: a name that ends in a separator is a folder entry, any
// other a file in the folder before its last separator.
Next WriteMember(Walk& walk, const wchar_t* name, ZPOS64_T size) {
  wchar_t path[kPathChars];
  if (!JoinOutputPath(walk.destination, name, path)) {
    LogLine(walk.list, kOpenFailedLine, name);
    return Next::Member;
  }
  const size_t length = wcslen(path);
  size_t folderLength = length;
  while (folderLength > 0 && !IsSeparator(path[folderLength - 1])) --folderLength;
  // A folder entry that cannot be made goes on as a file, whose open fails and says so.
  const bool made = MakeFolder(walk, std::wstring(path, folderLength));
  if (made && folderLength == length) return Next::Member;
  return CopyMember(walk, name, path, size);
}

Next ExtractCurrent(Walk& walk) {
  unz_file_info64 info;
  char stored[kPathChars];
  if (unzGetCurrentFileInfo64(walk.zip, &info, stored, sizeof stored, nullptr, 0, nullptr, 0) != UNZ_OK) {
    LogLine(walk.list, kDamagedLine);
    return Next::End;
  }
  wchar_t name[kPathChars];
  if (info.size_filename >= sizeof stored ||
      MultiByteToWideChar(NameCodePage(info), 0, stored, -1, name, kPathChars) == 0) {
    LogLine(walk.list, kOpenFailedLine, ReadableName(walk.zip, info).c_str());
    return Next::Member;
  }
  // Without a password an encrypted member cannot be written; a name that would leave the
  // destination, or that Windows would read as a device or a stream, is never written.
  if ((info.flag & kEncryptedFlag) || !IsSafeMemberPath(name)) {
    LogLine(walk.list, kOpenFailedLine, name);
    return Next::Member;
  }
  // The reader hands out any other method's data raw, which would be written as if it were
  // the file's contents.
  const bool supported = info.compression_method == 0 || info.compression_method == Z_DEFLATED;
  if (!supported || unzOpenCurrentFile(walk.zip) != UNZ_OK) {
    LogLine(walk.list, kOpenFailedLine, name);
    return Next::End;
  }
  const Next next = WriteMember(walk, name, info.uncompressed_size);
  if (unzCloseCurrentFile(walk.zip) == UNZ_CRCERROR) {
    LogLine(walk.list, kDamagedLine);
  }
  return next;
}

}  // namespace

int ExtractZip(HWND dialog, HWND list, const wchar_t* archive, const wchar_t* destination, int* notThisFormat) {
  ScopedZip zip(OpenZip(archive));
  if (!zip) {
    *notThisFormat = 1;
    return 0;
  }
  SetBusy(dialog, 1);
  Walk walk = {dialog, list, zip.get(), destination, 0};
  int result = unzGoToFirstFile(zip.get());
  while (result == UNZ_OK && ExtractCurrent(walk) == Next::Member) {
    result = unzGoToNextFile(zip.get());
  }
  if (result != UNZ_OK && result != UNZ_END_OF_LIST_OF_FILE) LogLine(list, kDamagedLine);
  SetBusy(dialog, 0);
  return 1;
}
