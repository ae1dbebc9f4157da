// velk_unlha32_bench: how long UNLHA32.DLL works between two progress reports of a member, for each
// decoder, since a caller can answer Stop and repaint only at a report. Run by hand under Wine,
// never by CTest:
//   source scripts/wine-env && wine_start && wine build/bin/velk_unlha32_bench.exe
// The archives are the longest of lhasa's for each method, and a stored member of noise made
// here. Each member is extracted five times after a warm-up; the figures cover every report.
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/Random.h"
#include "tests/support/LzhMaker.h"
#include "tests/support/TestSupport.h"
#include "tests/unlha32/Unlha32Support.h"

namespace {

constexpr int kRounds = 5;
constexpr double kGoalMs = 10;

double NowMs() {
  static const double frequency = [] {
    LARGE_INTEGER value;
    QueryPerformanceFrequency(&value);
    return double(value.QuadPart);
  }();
  LARGE_INTEGER value;
  QueryPerformanceCounter(&value);
  return double(value.QuadPart) * 1000 / frequency;
}

int WINAPI Stamp(void* context, uint64_t) {
  static_cast<std::vector<double>*>(context)->push_back(NowMs());
  return 0;
}

struct Figures {
  std::vector<double> gaps;  // between two reports
  double toFirst = 0;        // from the call to the first report, the most of any round
  double afterLast = 0;      // from the last report to the return, the most of any round
  double seconds = 0;        // all rounds
  uint64_t bytes = 0;        // all rounds
};

bool Measure(const std::wstring& archive, const std::wstring& member, uint64_t size, Figures& figures) {
  for (int round = 0; round <= kRounds; ++round) {
    TempFolder destination;
    std::vector<double> stamps;
    Unlha().setProgress(&Stamp, &stamps);
    const double start = NowMs();
    const int result = Extract(archive, destination.path(), member);
    const double end = NowMs();
    Unlha().setProgress(nullptr, nullptr);
    if (result != UNLHA_OK || stamps.empty()) return false;
    if (round == 0) continue;
    for (size_t i = 1; i < stamps.size(); ++i) figures.gaps.push_back(stamps[i] - stamps[i - 1]);
    figures.toFirst = std::max(figures.toFirst, stamps.front() - start);
    figures.afterLast = std::max(figures.afterLast, end - stamps.back());
    figures.seconds += (end - start) / 1000;
    figures.bytes += size;
  }
  return true;
}

std::wstring NoiseArchive(const TempFolder& folder) {
  std::string data(16 << 20, '\0');
  uint64_t state = 0x10AD;
  for (char& byte : data) byte = char(Random(state));
  const std::wstring path = folder / L"noise.lzh";
  WriteBytes(path, MakeLzh({{"noise.bin", data}}));
  return path;
}

}  // namespace

int main() {
  if (Unlha().module == nullptr || Unlha().setProgress == nullptr) {
    fprintf(stderr, "no UNLHA32.DLL with UnlhaSetProgressW beside this program\n");
    return 1;
  }
  if (!HaveFixtures()) {
    fprintf(stderr, "the shared test archives are missing: %s\n", Utf8(Fixture(L"")).c_str());
    return 1;
  }
  TempFolder folder;
  const std::wstring archives[] = {
      NoiseArchive(folder),
      LhasaArchive(L"lharc113\\long.lzh"),
      LhasaArchive(L"lha_amiga_122\\lh4_long.lzh"),
      LhasaArchive(L"lha213\\lh5_long.lzh"),
      LhasaArchive(L"lha_unix114i\\lh6_long.lzh"),
      LhasaArchive(L"lha_unix114i\\lh7_long.lzh"),
      LhasaArchive(L"unlha32\\lhx_long.lzh"),
      LhasaArchive(L"larc333\\long.lzs"),
      LhasaArchive(L"pmarc124\\pm1_long.pma"),
      LhasaArchive(L"pmarc2\\long.pma"),
  };
  printf("%-6s %9s %7s %13s %13s %13s %13s %8s\n", "method", "bytes", "reports", "gap median ms", "gap max ms",
         "to first ms", "after last ms", "MB/s");
  double worst = 0;
  for (const std::wstring& archive : archives) {
    const Listing listing = List(archive, 932);
    if (listing.entries.empty()) {
      fprintf(stderr, "cannot list %s\n", Utf8(archive).c_str());
      return 1;
    }
    const LzhEntryInfo& largest = *std::max_element(
        listing.entries.begin(), listing.entries.end(),
        [](const LzhEntryInfo& a, const LzhEntryInfo& b) { return a.size < b.size; });
    Figures figures;
    if (!Measure(archive, VelkName(largest), largest.size, figures)) {
      fprintf(stderr, "cannot extract %s\n", Describe(archive, largest).c_str());
      return 1;
    }
    std::vector<double> gaps = figures.gaps;
    std::sort(gaps.begin(), gaps.end());
    const double longest = std::max({gaps.back(), figures.toFirst, figures.afterLast});
    worst = std::max(worst, longest);
    printf("%-6.5s %9u %7zu %13.2f %13.2f %13.2f %13.2f %8.1f\n", largest.method, largest.size,
           gaps.size() / kRounds + 1, gaps[gaps.size() / 2], gaps.back(), figures.toFirst, figures.afterLast,
           double(figures.bytes) / figures.seconds / 1e6);
  }
  printf("goal: the library reports at least every %.0f ms: %s (longest %.2f ms without a report)\n", kGoalMs,
         worst < kGoalMs ? "met" : "MISSED", worst);
  return 0;
}
