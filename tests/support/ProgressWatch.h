#pragma once

// The progress text and bar as the user sees them during a run, and the archives on which they
// must keep moving; for the progress tests and the progress benchmark.

#include <windows.h>

#include <string>
#include <vector>

class DialogHost;

// What the progress text and bar showed at one moment.
struct ProgressSeen {
  ULONGLONG at;  // GetTickCount64
  std::wstring text;
  int bar;  // the bar's position
};

// Reads the progress text and bar of `host` whenever the thread dispatches its messages, at most
// every 10 ms (a thread timer), as a repaint would find them: while the run lets the dialog
// answer, and only then. One at a time on a thread.
class ProgressWatch {
 public:
  explicit ProgressWatch(const DialogHost& host);
  ~ProgressWatch();
  ProgressWatch(const ProgressWatch&) = delete;
  ProgressWatch& operator=(const ProgressWatch&) = delete;

  // What was seen, each change once, in order.
  const std::vector<ProgressSeen>& seen() const { return seen_; }

 private:
  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD);

  HWND text_;
  HWND bar_;
  UINT_PTR timer_;
  std::vector<ProgressSeen> seen_;
};

// The member count at the start of a progress text ("12 / 3001 (99%)" gives 12).
unsigned SeenMembers(const std::wstring& text);

// An archive on which the progress must move while its files are written.
struct ProgressShape {
  const char* about;
  std::wstring path;
  unsigned members;
};

// In `folder`: a ZIP archive of one 96 MiB member and 3000 small ones after it, a RAR 5 archive
// of 3000 small members and an LZH archive of 1500. Empty when one could not be written.
std::vector<ProgressShape> MakeProgressShapes(const std::wstring& folder);
