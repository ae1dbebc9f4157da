// How live the progress text and bar are while files are written: VELK's Extract on its dialog,
// shown, over the progress shapes (a ZIP of one 96 MiB member and 3000 small, a RAR 5 of 3000
// small, an LZH of 1500), with the text and the bar read whenever the dialog answers. Prints, for
// each, the run's time, how many different texts were seen and the longest times the text and
// the bar stood still, and one goal line: they change at least every 200 ms and end at the member
// count. Run under Wine, by scripts/bench and by hand; not part of the tests.
#include <windows.h>
#include <commctrl.h>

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
  size_t texts = 0;        // different texts seen
  ULONGLONG textStill = 0;  // the longest time in ms the text stood still, from its first text
  ULONGLONG barStill = 0;   // ... and the bar
  std::wstring last;
};

// The longest time between two changes of what `part` gives, from the first text on.
template <typename Part>
ULONGLONG LongestStill(const std::vector<ProgressSeen>& seen, Part part) {
  ULONGLONG longest = 0;
  const ProgressSeen* since = nullptr;
  for (const ProgressSeen& at : seen) {
    if (at.text.empty()) continue;
    if (since != nullptr && part(at) == part(*since)) continue;
    if (since != nullptr && at.at - since->at > longest) longest = at.at - since->at;
    since = &at;
  }
  return longest;
}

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
  // The final text and bar, shown as the run returns.
  Figures figures;
  figures.last = host.Text(IDC_PROGRESS_TEXT);
  seen.push_back({end, figures.last, int(SendMessageW(host.item(IDC_PROGRESS_BAR), PBM_GETPOS, 0, 0))});
  figures.runMs = end - start;
  figures.textStill = LongestStill(seen, [](const ProgressSeen& at) { return at.text; });
  figures.barStill = LongestStill(seen, [](const ProgressSeen& at) { return at.bar; });
  std::wstring text;
  for (const ProgressSeen& at : seen) {
    if (at.text != text) ++figures.texts;
    text = at.text;
  }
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
  printf("%-40s %8s %6s %14s %13s  %s\n", "archive", "seconds", "texts", "text still ms", "bar still ms", "last text");
  for (const ProgressShape& shape : shapes) {
    const Figures figures = Measure(shape);
    const std::wstring total = std::to_wstring(shape.members);
    const bool ended = figures.last == total + L" / " + total + L" (100%)";
    met = met && ended && figures.textStill <= kGoalMs && figures.barStill <= kGoalMs;
    printf("%-40s %8.2f %6u %14u %13u  %s\n", shape.about, figures.runMs / 1000.0, unsigned(figures.texts),
           unsigned(figures.textStill), unsigned(figures.barStill), Utf8(figures.last).c_str());
  }
  printf("goal, the progress text and bar change at least every %u ms while files are written and end at the member "
         "count: %s\n",
         unsigned(kGoalMs), met ? "met" : "missed");
  return 0;
}
