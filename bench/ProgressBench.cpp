// How live the progress text and bar are while files are written: VELK's Extract on its dialog,
// shown, over the progress shapes (a ZIP of one 96 MiB member and 3000 small, a RAR 5 of 3000
// small, an LZH of 1500), with the text and the bar read whenever the dialog answers. Prints, for
// each, the run's time, how many different texts were seen and the longest time the text and the
// bar stood still, and one goal line: they change at least every 200 ms and end at the member
// count. Run under Wine, by scripts/bench and by hand; not part of the tests.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/DialogHost.h"
#include "tests/support/ProgressWatch.h"
#include "tests/support/TestFiles.h"

namespace {

constexpr ULONGLONG kGoalMs = 200;

struct Figures {
  ULONGLONG runMs = 0;
  size_t texts = 0;            // different texts seen
  ULONGLONG longestStill = 0;  // ms the text and the bar stood still, from the first text to the last
  std::wstring last;
};

Figures Measure(const ProgressShape& shape) {
  TempFolder out;
  DialogHost host;
  ShowWindow(host.dialog(), SW_SHOWNA);
  UpdateWindow(host.dialog());
  std::vector<ProgressSeen> seen;
  const ULONGLONG start = GetTickCount64();
  {
    const ProgressWatch watch(host);
    host.Extract(shape.path, out.path());
    seen = watch.seen();
  }
  const ULONGLONG end = GetTickCount64();
  // The final text, shown as the run returns.
  seen.push_back({end, host.Text(IDC_PROGRESS_TEXT), 0});
  Figures figures;
  figures.runMs = end - start;
  std::wstring text;
  for (size_t i = 0; i < seen.size(); ++i) {
    if (seen[i].text != text) ++figures.texts;
    text = seen[i].text;
    if (i > 0 && !seen[i - 1].text.empty()) {
      const ULONGLONG still = seen[i].at - seen[i - 1].at;
      if (still > figures.longestStill) figures.longestStill = still;
    }
  }
  figures.last = host.Text(IDC_PROGRESS_TEXT);
  return figures;
}

}  // namespace

int wmain() {
  TempFolder temp;
  const std::vector<ProgressShape> shapes = MakeProgressShapes(temp.path());
  if (shapes.empty()) {
    printf("could not make the archives\n");
    return 1;
  }
  bool met = true;
  printf("%-40s %8s %6s %10s  %s\n", "archive", "seconds", "texts", "still ms", "last text");
  for (const ProgressShape& shape : shapes) {
    const Figures figures = Measure(shape);
    const std::wstring total = std::to_wstring(shape.members);
    const bool ended = figures.last == total + L" / " + total + L" (100%)";
    met = met && ended && figures.longestStill <= kGoalMs;
    printf("%-40s %8.2f %6u %10u  %s\n", shape.about, figures.runMs / 1000.0, unsigned(figures.texts),
           unsigned(figures.longestStill), Utf8(figures.last).c_str());
  }
  printf("goal, the progress text and bar change at least every %u ms while files are written and end at the member "
         "count: %s\n",
         unsigned(kGoalMs), met ? "met" : "missed");
  return 0;
}
