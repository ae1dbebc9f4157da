#pragma once

#include <windows.h>

#include <cstdint>

namespace campaign {

// The watchdog's limits for one mutant.
constexpr DWORD kMutantMilliseconds = 20000;
constexpr uint64_t kMutantBytes = 64ull << 20;
// A child that says nothing for this long is taken for hung past its own watchdog.
constexpr DWORD kSilentChildMilliseconds = 40000;
// The child's exit codes for its own watchdog.
constexpr UINT kHungExit = 0xE0000001;
constexpr UINT kOversizeExit = 0xE0000002;

}  // namespace campaign
