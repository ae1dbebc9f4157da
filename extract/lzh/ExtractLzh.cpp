#include "extract/lzh/ExtractLzh.h"

#include <cwchar>
#include <vector>

#include "extract/lzh/LzhLibrary.h"
#include "run/Log.h"
#include "run/Paths.h"
#include "run/RunControl.h"

namespace {

constexpr int kCommandChars = 1024;
constexpr DWORD kOutputChars = 4096;
const wchar_t kDamaged[] = L" 에러 : 파일이 손상됨";

// The library's command for one member; false when the member cannot be named in one: a
// double quote would end the quoted name early, and a longer command would be cut.
bool ComposeCommand(const wchar_t* archive, const wchar_t* destination, const wchar_t* name,
                    wchar_t (&command)[kCommandChars]) {
  if (wcschr(name, L'"') != nullptr) return false;
  const int length = _snwprintf(command, kCommandChars, L"x -n \"%s\" \"%s\" \"%s\"", archive, destination, name);
  return length >= 0 && length < kCommandChars;
}

}  // namespace

int ExtractLzh(HWND dialog, HWND list, const wchar_t* archive, const wchar_t* destination, int*) {
  if (!Lzh.OpenAndList(dialog, archive, SelectedCodePage)) {
    LogLine(list, L"파일 열기 실패");
    return 0;
  }
  SetBusy(dialog, 1);
  CreateDirectoryChain(destination);
  const std::vector<LzhEntryInfo> members = Lzh.Entries();
  const bool damaged = Lzh.ListingDamaged();
  bool stopped = false;
  std::vector<wchar_t> output(kOutputChars);
  for (const LzhEntryInfo& member : members) {
    PumpMessages(dialog);
    if (StopRequested) {
      LogLine(list, L"중지");
      stopped = true;
      break;
    }
    wchar_t command[kCommandChars];
    if (!ComposeCommand(archive, destination, member.name, command)) {
      LogLine(list, L"파일 열기 실패:%s", member.name);
      continue;
    }
    const int result = Lzh.Command(dialog, command, output.data(), kOutputChars);
    if (result != 0) {
      LogLine(list, L"압축풀기 실패:%s(0x%x)", member.name, result);
    } else {
      LogLine(list, L"%s(%ubytes)", member.name, unsigned(member.size));
    }
  }
  // A damaged header costs members: the log must not read as if they were all there.
  if (damaged && !stopped) LogLine(list, kDamaged);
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
