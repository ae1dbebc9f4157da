#pragma once

#include <cstddef>
#include <cstdint>

// Whether a RAR volume ends as its format says it must, read from a few bytes of its start and
// end. The library reports the end of such a volume as a normal end, so an archive cut at a
// header boundary would lose its last members without a word.

// How much of a volume's start LacksEndBlock looks at (the signature and the fixed part of a
// RAR 4 main header), and how much of its end (room for an end-of-archive block and the zero
// bytes that RAR pads volumes with).
constexpr size_t kVolumeHeadBytes = 12;
constexpr size_t kVolumeTailBytes = 1024;

// 1 when the volume whose first `headSize` bytes are `head` and whose last `tailSize` bytes are
// `tail` (the same bytes, or overlapping ones, when it is short) lacks the end-of-archive block
// that its format requires: RAR 5 ends every volume with one; RAR 4 when its main header marks
// it as a volume of a set, as the block is what says whether another volume follows (a single
// RAR 4 archive may be made without one). The block, its checksum right, may be followed by
// zero bytes only. 0 when the block is there, when none is required, and when `head` begins
// with no RAR signature (a self-extracting archive, whose program comes first).
int LacksEndBlock(const uint8_t* head, size_t headSize, const uint8_t* tail, size_t tailSize);
