// Stop clicked at random moments of real runs: each click that comes while the run still goes
// stops it, and the log ends with the stop line, nothing written after it.
#include <windows.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "app/resource.h"
#include "bench/Random.h"
#include "run/Log.h"
#include "tests/support/DialogHost.h"
#include "tests/support/RarWriter.h"
#include "tests/support/TestFiles.h"
#include "tests/support/Texts.h"
#include "tests/support/ZipMaker.h"

namespace {

// How soon the dialog must answer a click.
constexpr double kAnswerMs = 100;

double NowMs() {
  LARGE_INTEGER now, frequency;
  QueryPerformanceCounter(&now);
  QueryPerformanceFrequency(&frequency);
  return double(now.QuadPart) * 1000.0 / double(frequency.QuadPart);
}

// When the run's last line came, its stop line and its last other line, in NowMs's time.
struct Watch {
  std::atomic<bool> ended{false};
  double endedAt = -1;
  double stoppedAt = -1;
  double lastMemberAt = -1;
};

void SeeLine(void* context, const wchar_t* line) {
  auto* watch = static_cast<Watch*>(context);
  if (wcscmp(line, kStopped) == 0) {
    watch->stoppedAt = NowMs();
  } else if (wcscmp(line, kFinished) == 0) {
    watch->endedAt = NowMs();
    watch->ended = true;
  } else {
    watch->lastMemberAt = NowMs();
  }
}

// What one run of an archive on a shown dialog showed and left.
struct Trial {
  std::vector<std::wstring> lines;
  size_t files = 0;  // on disk after the run
  double runMs = 0;
  double gapMs = 0;  // the longest time without a pump
  bool clickedDuringRun = false;
  // The run still logged members long after the click, when it should have answered it.
  bool linesLongAfterClick = false;
  double latencyMs = -1;  // from the click to the stop line
};

// Runs `archive` with Stop clicked from another thread `delayMs` after Extract (never when
// negative), unless the run has ended by then.
Trial RunWithClick(const std::wstring& archive, double delayMs) {
  TempFolder out;
  DialogHost host;
  ShowWindow(host.dialog(), SW_SHOWNA);
  host.SetText(IDC_ARCHIVE_PATH, archive);
  host.SetText(IDC_DEST_PATH, out.path());
  Watch watch;
  SetLogLineObserver(host.item(IDC_LOG_LIST), SeeLine, &watch);
  Trial trial;
  double clickedAt = -1;
  const double start = NowMs();
  std::thread clicker([&] {
    if (delayMs < 0) return;
    while (NowMs() - start < delayMs) Sleep(1);
    if (watch.ended) return;
    clickedAt = NowMs();
    trial.clickedDuringRun = true;
    PostMessageW(host.dialog(), WM_COMMAND, MAKEWPARAM(IDC_STOP, BN_CLICKED), LPARAM(host.item(IDC_STOP)));
  });
  host.Extract();
  clicker.join();
  trial.runMs = watch.endedAt - start;
  trial.gapMs = host.state().run.pumpGap.longestMs();
  if (trial.clickedDuringRun && watch.stoppedAt >= 0) trial.latencyMs = watch.stoppedAt - clickedAt;
  trial.linesLongAfterClick = trial.clickedDuringRun && watch.lastMemberAt > clickedAt + kAnswerMs;
  trial.lines = host.Lines();
  for (const TreeEntry& entry : ListEntries(out.path())) trial.files += entry.folder ? 0 : 1;
  return trial;
}

struct Shape {
  const char* about;
  std::wstring archive;
  size_t files;  // the files that an unstopped run writes
  bool cut;      // a stop cuts the member at hand, whose line came before its data
};

TEST(RandomStop, EveryClickDuringARunStopsIt) {
  TempFolder temp;
  std::vector<ZipEntry> zipEntries;
  std::vector<RarMember> rarMembers;
  uint64_t state = 0x570F;
  for (int i = 0; i < 3000; ++i) {
    const std::string data(256 + Random(state) % 4096, char('a' + i % 26));
    const std::string name = "d" + std::to_string(i / 200) + "/" + std::to_string(i) + ".txt";
    zipEntries.push_back({name, data});
    rarMembers.push_back({std::wstring(name.begin(), name.end()), data});
  }
  ASSERT_TRUE(MakeZip(temp / L"small.zip", zipEntries));
  ASSERT_TRUE(WriteBytes(temp / L"small.rar", MakeRar5(rarMembers)));
  ASSERT_TRUE(MakeZipOfZeros(temp / L"large.zip", "large.bin", 256ull << 20));
  const Shape shapes[] = {
      {"3000 small ZIP members", temp / L"small.zip", 3000, false},
      {"3000 small RAR members", temp / L"small.rar", 3000, false},
      {"one large ZIP member", temp / L"large.zip", 1, true},
  };
  constexpr int kClicksPerShape = 12;
  std::vector<double> latencies;
  int clicks = 0, stops = 0;
  for (const Shape& shape : shapes) {
    const Trial whole = RunWithClick(shape.archive, -1);
    ASSERT_EQ(shape.files, whole.files) << shape.about;
    ASSERT_EQ(kFinished, whole.lines.back()) << shape.about;
    printf("%s: %.0f ms, at most %.0f ms without a pump\n", shape.about, whole.runMs, whole.gapMs);
    for (int i = 0; i < kClicksPerShape; ++i) {
      // Within the first half of an unstopped run, so that the run has work left to stop.
      const double delay = double(Random(state) % 1000) / 1000.0 * whole.runMs / 2;
      const Trial trial = RunWithClick(shape.archive, delay);
      if (!trial.clickedDuringRun) continue;
      const std::vector<std::wstring>& lines = trial.lines;
      ASSERT_GE(lines.size(), 2u) << shape.about;
      EXPECT_EQ(kFinished, lines.back()) << shape.about << ", click at " << delay << " ms";
      const bool stopped = lines[lines.size() - 2] == kStopped;
      // A click in the run's last moments, when it may have asked about a stop for the last time
      // already, need not stop it: those are the clicks that the run outlived by less than the
      // time the dialog may take to answer.
      if (!stopped && !trial.linesLongAfterClick) continue;
      ++clicks;
      EXPECT_TRUE(stopped) << shape.about << ", click at " << delay << " ms";
      if (!stopped) continue;
      ++stops;
      // Nothing before the stop line but member lines, and each file on disk has its line; a
      // cut member has its line and leaves nothing, unless the stop came while the members were
      // counted.
      const size_t memberLines = lines.size() - 2;
      const size_t cutLines = shape.cut && memberLines > 0 ? 1 : 0;
      EXPECT_EQ(memberLines - cutLines, trial.files) << shape.about;
      if (trial.latencyMs >= 0) latencies.push_back(trial.latencyMs);
    }
  }
  EXPECT_EQ(clicks, stops);
  EXPECT_GE(clicks, 3 * kClicksPerShape / 2);
  std::sort(latencies.begin(), latencies.end());
  if (!latencies.empty()) {
    printf("%d clicks during a run, %d stopped it; from the click to the stop line: median %.1f ms, longest %.1f ms\n",
           clicks, stops, latencies[latencies.size() / 2], latencies.back());
  }
}

}  // namespace
