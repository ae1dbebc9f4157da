#pragma once

#include <windows.h>

#include <algorithm>

// The longest time between two marks since Begin, the time from Begin to the first mark
// included: how long a run let its dialog go without answering, with a mark at each pump.
class LongestGap {
 public:
  void Begin() {
    longestMs_ = 0;
    lastMs_ = NowMs();
  }
  void Mark() {
    const double now = NowMs();
    longestMs_ = std::max(longestMs_, now - lastMs_);
    lastMs_ = now;
  }
  double longestMs() const { return longestMs_; }

 private:
  static double NowMs() {
    LARGE_INTEGER now, frequency;
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&frequency);
    return double(now.QuadPart) * 1000.0 / double(frequency.QuadPart);
  }

  double longestMs_ = 0;
  double lastMs_ = 0;
};
