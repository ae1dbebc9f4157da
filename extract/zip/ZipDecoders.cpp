#include "extract/zip/ZipDecoders.h"

#include <windows.h>
#include <zlib.h>

#include <bzlib.h>
#include <infback9.h>

#include <algorithm>
#include <cstring>

namespace {

constexpr uint16_t kStored = 0;
constexpr uint16_t kDeflated = 8;
constexpr uint16_t kDeflate64 = 9;
constexpr uint16_t kBzip2 = 12;
constexpr size_t kDeflate64WindowBytes = 64 * 1024;
// Compressed bytes given to libbz2 per call. It decodes all of a block's symbols before any of
// its output, so the input goes in by pieces to bound a call; a block's end, a pass over up to
// 900 kB, still costs a few milliseconds on its own.
constexpr size_t kBzip2StepBytes = 16 * 1024;

class StoredDecoder final : public ZipDecoder {
 public:
  DecodeStep Decode(ZipInput& input, uint8_t* out, size_t capacity, size_t& produced) override {
    produced = 0;
    if (input.available() == 0 && !input.Fill()) return input.failed() ? DecodeStep::Failed : DecodeStep::End;
    produced = std::min(capacity, input.available());
    memcpy(out, input.data(), produced);
    input.Take(produced);
    return input.AtEnd() ? DecodeStep::End : DecodeStep::More;
  }
};

// Sees that the input's buffer holds data, reading at most one buffer per call (`filled`),
// which bounds the call's time. False when the call is to end: `step` is left as it is when the
// call has read its buffer, and set when the data ended or reading failed.
bool Refill(ZipInput& input, bool& filled, DecodeStep& step) {
  if (input.available() > 0) return true;
  if (filled) return false;
  if (!input.Fill()) {
    // Data that ends before its stream does is cut off.
    step = input.failed() ? DecodeStep::Failed : DecodeStep::Bad;
    return false;
  }
  filled = true;
  return true;
}

class InflateDecoder final : public ZipDecoder {
 public:
  InflateDecoder() { initialised_ = inflateInit2(&stream_, -MAX_WBITS) == Z_OK; }
  ~InflateDecoder() override {
    if (initialised_) inflateEnd(&stream_);
  }
  InflateDecoder(const InflateDecoder&) = delete;
  InflateDecoder& operator=(const InflateDecoder&) = delete;

  DecodeStep Decode(ZipInput& input, uint8_t* out, size_t capacity, size_t& produced) override {
    produced = 0;
    if (!initialised_) return DecodeStep::Failed;
    stream_.next_out = out;
    stream_.avail_out = uInt(capacity);
    DecodeStep step = DecodeStep::More;
    bool filled = false;
    while (stream_.avail_out > 0 && Refill(input, filled, step)) {
      stream_.next_in = const_cast<Bytef*>(input.data());
      stream_.avail_in = uInt(input.available());
      const int result = inflate(&stream_, Z_NO_FLUSH);
      input.Take(input.available() - stream_.avail_in);
      if (result == Z_STREAM_END) {
        step = DecodeStep::End;
        break;
      }
      if (result != Z_OK && result != Z_BUF_ERROR) {
        step = result == Z_MEM_ERROR ? DecodeStep::Failed : DecodeStep::Bad;
        break;
      }
    }
    produced = capacity - stream_.avail_out;
    return step;
  }

 private:
  z_stream stream_ = {};
  bool initialised_ = false;
};

class Bzip2Decoder final : public ZipDecoder {
 public:
  Bzip2Decoder() { initialised_ = BZ2_bzDecompressInit(&stream_, 0, 0) == BZ_OK; }
  ~Bzip2Decoder() override {
    if (initialised_) BZ2_bzDecompressEnd(&stream_);
  }
  Bzip2Decoder(const Bzip2Decoder&) = delete;
  Bzip2Decoder& operator=(const Bzip2Decoder&) = delete;

  DecodeStep Decode(ZipInput& input, uint8_t* out, size_t capacity, size_t& produced) override {
    produced = 0;
    if (!initialised_) return DecodeStep::Failed;
    stream_.next_out = reinterpret_cast<char*>(out);
    stream_.avail_out = unsigned(capacity);
    DecodeStep step = DecodeStep::More;
    bool filled = false;
    size_t budget = kBzip2StepBytes;
    while (stream_.avail_out > 0 && budget > 0 && Refill(input, filled, step)) {
      const size_t given = std::min(input.available(), budget);
      stream_.next_in = const_cast<char*>(reinterpret_cast<const char*>(input.data()));
      stream_.avail_in = unsigned(given);
      const int result = BZ2_bzDecompress(&stream_);
      input.Take(given - stream_.avail_in);
      budget -= given - stream_.avail_in;
      if (result == BZ_STREAM_END) {
        step = DecodeStep::End;
        break;
      }
      if (result != BZ_OK) {
        step = result == BZ_MEM_ERROR ? DecodeStep::Failed : DecodeStep::Bad;
        break;
      }
    }
    produced = capacity - stream_.avail_out;
    return step;
  }

 private:
  bz_stream stream_ = {};
  bool initialised_ = false;
};

// GCC 12 takes GetCurrentFiber's read relative to the fs segment for a read through a null
// pointer.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
void* CurrentFiber() { return GetCurrentFiber(); }
#pragma GCC diagnostic pop

// SwitchToFiber works only from a fiber: a thread that is not one becomes one for as long as
// this lives.
class CallerFiber {
 public:
  CallerFiber() {
    if (IsThreadAFiber()) {
      fiber_ = CurrentFiber();
    } else {
      fiber_ = ConvertThreadToFiber(nullptr);
      converted_ = fiber_ != nullptr;
    }
  }
  ~CallerFiber() {
    if (converted_) ConvertFiberToThread();
  }
  CallerFiber(const CallerFiber&) = delete;
  CallerFiber& operator=(const CallerFiber&) = delete;
  void* get() const { return fiber_; }

 private:
  void* fiber_ = nullptr;
  bool converted_ = false;
};

// inflateBack9 decodes a whole stream in one call, pulling its input and pushing each window of
// output through callbacks. It runs on a fiber of its own that switches back to Decode with each
// window, so the data still comes a block at a time, with no more than one window in memory.
class Deflate64Decoder final : public ZipDecoder {
 public:
  Deflate64Decoder() : window_(new unsigned char[kDeflate64WindowBytes]) {
    initialised_ = inflateBack9Init(&stream_, window_.get()) == Z_OK;
  }
  ~Deflate64Decoder() override {
    if (fiber_ != nullptr) {
      // A stream left halfway is ended on its fiber, so that inflateBack9 returns.
      if (!finished_) {
        abandon_ = true;
        Resume();
      }
      DeleteFiber(fiber_);
    }
    if (initialised_) inflateBack9End(&stream_);
  }
  Deflate64Decoder(const Deflate64Decoder&) = delete;
  Deflate64Decoder& operator=(const Deflate64Decoder&) = delete;

  DecodeStep Decode(ZipInput& input, uint8_t* out, size_t capacity, size_t& produced) override {
    produced = 0;
    if (!initialised_) return DecodeStep::Failed;
    if (pendingBytes_ == 0 && !finished_) {
      input_ = &input;
      if (!Resume()) return DecodeStep::Failed;
    }
    produced = std::min(capacity, pendingBytes_);
    memcpy(out, pending_, produced);
    pending_ += produced;
    pendingBytes_ -= produced;
    if (pendingBytes_ > 0 || !finished_) return DecodeStep::More;
    if (result_ == Z_STREAM_END) return DecodeStep::End;
    return input.failed() || result_ == Z_MEM_ERROR ? DecodeStep::Failed : DecodeStep::Bad;
  }

 private:
  // Runs the stream's fiber until it hands out a window or ends. False when no fiber could be
  // had.
  bool Resume() {
    CallerFiber caller;
    if (caller.get() == nullptr) return false;
    if (fiber_ == nullptr) fiber_ = CreateFiber(0, Run, this);
    if (fiber_ == nullptr) return false;
    caller_ = caller.get();
    SwitchToFiber(fiber_);
    return true;
  }

  static void CALLBACK Run(void* parameter) {
    Deflate64Decoder& self = *static_cast<Deflate64Decoder*>(parameter);
    self.stream_.next_in = Z_NULL;
    self.stream_.avail_in = 0;
    self.result_ = inflateBack9(&self.stream_, In, &self, Out, &self);
    self.finished_ = true;
    // A fiber's function must never return, which would end the thread: it waits to be deleted.
    for (;;) SwitchToFiber(self.caller_);
  }

  // inflateBack9 asks again only when it has used all that it was given.
  static unsigned In(void* parameter, unsigned char** data) {
    Deflate64Decoder& self = *static_cast<Deflate64Decoder*>(parameter);
    if (self.abandon_) return 0;
    ZipInput& input = *self.input_;
    input.Take(input.available());
    if (!input.Fill()) return 0;
    *data = const_cast<unsigned char*>(input.data());
    return unsigned(input.available());
  }

  // The window stays as it is until the fiber runs again, which is after Decode has copied all of
  // it out.
  static int Out(void* parameter, unsigned char* data, unsigned size) {
    Deflate64Decoder& self = *static_cast<Deflate64Decoder*>(parameter);
    self.pending_ = data;
    self.pendingBytes_ = size;
    SwitchToFiber(self.caller_);
    return self.abandon_ ? 1 : 0;
  }

  z_stream stream_ = {};
  std::unique_ptr<unsigned char[]> window_;
  bool initialised_ = false;
  void* fiber_ = nullptr;
  void* caller_ = nullptr;
  ZipInput* input_ = nullptr;
  const unsigned char* pending_ = nullptr;
  size_t pendingBytes_ = 0;
  int result_ = Z_OK;
  bool finished_ = false;
  bool abandon_ = false;
};

}  // namespace

std::unique_ptr<ZipDecoder> MakeZipDecoder(uint16_t method) {
  switch (method) {
    case kStored: return std::make_unique<StoredDecoder>();
    case kDeflated: return std::make_unique<InflateDecoder>();
    case kDeflate64: return std::make_unique<Deflate64Decoder>();
    case kBzip2: return std::make_unique<Bzip2Decoder>();
    default: return nullptr;
  }
}
