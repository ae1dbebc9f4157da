#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "extract/zip/ZipInput.h"

// The decompressors of ZIP members: stored (0), deflated (8), Deflate64 (9) and bzip2 (12).

// How far a decoder got in one call.
enum class DecodeStep {
  More,    // the data goes on
  End,     // the compressed stream ended properly
  Bad,     // the data cannot be decoded, or it ends before the stream does
  Failed,  // reading failed, or the system gave no memory
};

class ZipDecoder {
 public:
  virtual ~ZipDecoder() = default;
  // Decodes from `input` into `out`, at most `capacity` bytes, and sets `produced` to the
  // bytes placed there, which may be none while the data goes on. A call reads at most one of
  // the input's buffers and writes at most `capacity` bytes, so it takes a bounded time.
  virtual DecodeStep Decode(ZipInput& input, uint8_t* out, size_t capacity, size_t& produced) = 0;
};

// A decoder for ZIP compression method `method`, or null when there is none for it.
std::unique_ptr<ZipDecoder> MakeZipDecoder(uint16_t method);
