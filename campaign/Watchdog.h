#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <string>

#include "common/Scoped.h"

namespace campaign {

// While a run is on, a thread of its own looks at the time and at what lies in the
// destination, and ends the process past either limit (Limits.h), saying why on the console
// first: "hang INDEX SECONDS" or "oversize INDEX BYTES".
class Watchdog {
 public:
  // Watches `destination` (which ends in a backslash) from now until the watchdog is destroyed.
  explicit Watchdog(const std::wstring& destination);
  ~Watchdog();
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;

  // The run of mutant `index` begins, or has ended.
  void Begin(uint64_t index);
  void End() { running_ = false; }

 private:
  static DWORD WINAPI Watch(void* context);

  std::atomic<bool> running_{false};
  std::atomic<uint64_t> index_{0};
  std::atomic<ULONGLONG> started_{0};
  const std::wstring destination_;
  ScopedHandle stop_;
  ScopedHandle thread_;
};

}  // namespace campaign
