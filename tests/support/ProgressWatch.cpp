/*
 * Records how a dialog's progress text and bar change, and builds archives with enough members to
 * make them move. A thread timer drives the recording, so Tick runs only when the owning thread
 * dispatches messages, and the watch must be destroyed on the thread that made it.
 */
#include "tests/support/ProgressWatch.h"

#include <commctrl.h>

#include <cwchar>

#include "tests/support/DialogHost.h"
#include "tests/support/LzhMaker.h"
#include "tests/support/RarWriter.h"
#include "tests/support/TestFiles.h"
#include "tests/support/ZipMaker.h"

namespace {

// A timer callback gets no object pointer, so Tick finds its watch here.
thread_local ProgressWatch* watching = nullptr;

// 1000 to 1499 bytes of one letter: i = 527 gives 1027 times 'h'.
std::string SmallData(int i) { return std::string(1000 + i % 500, char('a' + i % 26)); }

}  // namespace

ProgressWatch::ProgressWatch(const DialogHost& host)
    : text_(host.item(IDC_PROGRESS_TEXT)), bar_(host.item(IDC_PROGRESS_BAR)) {
  watching = this;
  timer_ = SetTimer(nullptr, 0, USER_TIMER_MINIMUM, Tick);
}

ProgressWatch::~ProgressWatch() {
  KillTimer(nullptr, timer_);
  watching = nullptr;
}

void CALLBACK ProgressWatch::Tick(HWND, UINT, UINT_PTR, DWORD) {
  // KillTimer leaves a WM_TIMER that is already queued, so a tick may come after the destructor.
  if (watching == nullptr) return;
  wchar_t text[256] = L"";
  GetWindowTextW(watching->text_, text, 256);
  const int bar = int(SendMessageW(watching->bar_, PBM_GETPOS, 0, 0));
  std::vector<ProgressSeen>& seen = watching->seen_;
  // Only a repeat of the last entry is dropped; a return to an earlier state is recorded again.
  if (seen.empty() || seen.back().text != text || seen.back().bar != bar) seen.push_back({GetTickCount64(), text, bar});
}

// Parsing stops at the first non-digit; text without a leading number gives 0.
unsigned SeenMembers(const std::wstring& text) { return unsigned(wcstoul(text.c_str(), nullptr, 10)); }

std::vector<ProgressShape> MakeProgressShapes(const std::wstring& folder) {
  std::vector<ZipEntry> zipSmall;
  std::vector<RarMember> rar;
  std::vector<LzhMember> lzh;
  for (int i = 0; i < 3000; ++i) {
    const std::string parent = "small/" + std::to_string(i / 200) + "/";
    const std::string file = std::to_string(i) + ".txt";
    zipSmall.push_back({parent + file, SmallData(i)});
    rar.push_back({L"small\\" + std::to_wstring(i / 200) + L"\\" + Widen(file), SmallData(i)});
    if (i < 1500) lzh.push_back({std::to_string(i) + ".txt", SmallData(i)});
  }
  const std::vector<ProgressShape> shapes = {
      {"ZIP, one 96 MiB member and 3000 small", folder + L"\\large and small.zip", 3001},
      {"RAR 5, 3000 small members", folder + L"\\small.rar", 3000},
      {"LZH, 1500 small members", folder + L"\\small.lzh", 1500},
  };
  const bool made = MakeZipOfZeros(shapes[0].path, "large.bin", 96ull << 20, zipSmall) &&
                    WriteBytes(shapes[1].path, MakeRar5(rar)) && WriteBytes(shapes[2].path, MakeLzh(lzh));
  return made ? shapes : std::vector<ProgressShape>{};
}
