#pragma once

#include <cstdint>

// A xorshift generator: the benchmarks' data and names, the same on every run. `state` must
// not be 0.
inline uint64_t Random(uint64_t& state) {
  state ^= state << 13;
  state ^= state >> 7;
  state ^= state << 17;
  return state;
}
