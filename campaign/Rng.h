#pragma once

#include <cstddef>
#include <cstdint>

#include "bench/Random.h"

namespace campaign {

// Spreads the bits of a seed, so that seeds near each other give unrelated streams.
inline uint64_t Mix(uint64_t value) {
  value += 0x9E3779B97F4A7C15ull;
  value = (value ^ (value >> 30)) * 0xBF58476D1CE4E5B9ull;
  value = (value ^ (value >> 27)) * 0x94D049BB133111EBull;
  return value ^ (value >> 31);
}

// The campaign's random choices: a mutant follows from its seed alone.
class Rng {
 public:
  explicit Rng(uint64_t seed) : state_(Mix(seed) | 1) {}
  uint64_t Next() { return Random(state_); }
  // 0 to n - 1; 0 when n is 0.
  size_t Below(size_t n) { return n == 0 ? 0 : size_t(Next() % n); }
  bool Chance(int percent) { return Below(100) < size_t(percent); }
  template <typename T, size_t N>
  const T& Pick(const T (&items)[N]) {
    return items[Below(N)];
  }

 private:
  uint64_t state_;
};

}  // namespace campaign
