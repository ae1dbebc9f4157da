#include "extract/lzh/ExtractLzh.h"

#include <cwchar>
#include <vector>

#include "extract/lzh/LzhLibrary.h"
#include "run/LogLines.h"
#include "run/Paths.h"
#include "run/RunControl.h"

namespace {

constexpr int kCommandChars = 1024;
constexpr DWORD kOutputChars = 4096;

// The library's command for one member; false when the member cannot be named in one: a
// double quote would end the quoted name early, and a longer command would be cut.
bool ComposeCommand(const wchar_t* archive, const wchar_t* destination, const wchar_t* name,
                    wchar_t (&command)[kCommandChars]) {
  if (wcschr(name, L'"') != nullptr) return false;
  const int length = _snwprintf(command, kCommandChars, L"x -n \"%s\" \"%s\" \"%s\"", archive, destination, name);
  return length >= 0 && length < kCommandChars;
}

void StartLzhProgress(HWND dialog, const std::vector<LzhEntryInfo>& members) {
  unsigned long long bytes = 0;
  for (const LzhEntryInfo& member : members) bytes += member.size;
  StartProgress(dialog, unsigned(members.size()), bytes);
}

}  // namespace

int ExtractLzh(HWND dialog, HWND list, const wchar_t* archive, const wchar_t* destination, int*) {
  if (!Lzh.OpenAndList(dialog, archive, SelectedCodePage)) {
    LogLine(list, kArchiveOpenFailedLine);
    return 0;
  }
  SetBusy(dialog, 1);
  CreateDirectoryChain(destination);
  const std::vector<LzhEntryInfo> members = Lzh.Entries();
  const bool damaged = Lzh.ListingDamaged();
  StartLzhProgress(dialog, members);
  bool stopped = false;
  std::vector<wchar_t> output(kOutputChars);
  for (const LzhEntryInfo& member : members) {
    PumpMessages(dialog);
    if (StopRequested) {
      LogStopped(list);
      stopped = true;
      break;
    }
    ProgressMember(member.size);
    wchar_t command[kCommandChars];
    if (!ComposeCommand(archive, destination, member.name, command)) {
      LogError(list, kOpenFailedLine, member.name);
      continue;
    }
    const int result = Lzh.Command(dialog, command, output.data(), kOutputChars);
    if (result != 0) {
      LogError(list, kExtractFailedLine, member.name, result);
    } else {
      LogLzhMember(list, member.name, unsigned(member.size));
    }
  }
  // A damaged header costs members: the log must not read as if they were all there.
  if (damaged && !stopped) LogError(list, kDamagedLine);
  SetBusy(dialog, 0);
  return 1;
}

int TryLzh(HWND dialog, HWND list, const wchar_t* archive, const wchar_t* destination, int* notThisFormat) {
  if (!HasExtension(archive, L".lzh")) return 0;
  if (!Lzh.Load()) {
    MessageBoxW(dialog, L"LZH 파일을 풀려면 UNLHA32.DLL이 필요합니다. 홈페이지가면 있으니까 홈페이지 가서 다운받으셈",
                L"VELK", MB_OK);
    return 1;
  }
  return ExtractLzh(dialog, list, archive, destination, notThisFormat);
}
