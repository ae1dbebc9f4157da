#pragma once

#include <cstdint>

// Byte order of the archive formats: ZIP and LZH store numbers little-endian, MacBinary
// big-endian. Each function reads from `p`, which must hold the whole number.

inline uint16_t ReadLittle16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
inline uint32_t ReadLittle32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline uint64_t ReadLittle64(const uint8_t* p) { return ReadLittle32(p) | (uint64_t(ReadLittle32(p + 4)) << 32); }

inline uint16_t ReadBig16(const uint8_t* p) { return uint16_t((p[0] << 8) | p[1]); }
inline uint32_t ReadBig32(const uint8_t* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

// 1970-01-01 in FILETIME ticks (100 ns since 1601), and ticks in a second.
constexpr uint64_t kUnixEpochTicks = 116444736000000000ULL;
constexpr uint64_t kTicksPerSecond = 10000000ULL;
