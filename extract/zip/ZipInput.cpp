#include "extract/zip/ZipInput.h"

#include <algorithm>

ZipInput::ZipInput() : buffer_(new uint8_t[kBufferBytes]) {}

void ZipInput::Begin(unzFile zip, uint64_t storedBytes) {
  zip_ = zip;
  storedLeft_ = storedBytes;
  dataLeft_ = 0;
  decryption_ = nullptr;
  start_ = end_ = 0;
  failed_ = false;
}

bool ZipInput::ReadStored(uint8_t* bytes, size_t size) {
  if (size > storedLeft_) return false;
  while (size > 0) {
    // minizip reads at most an unsigned's worth at a time; the buffers here are far smaller.
    const int read = unzReadCurrentFile(zip_, bytes, unsigned(size));
    if (read < 0) failed_ = true;
    if (read <= 0) return false;
    bytes += read;
    size -= size_t(read);
    storedLeft_ -= uint64_t(read);
  }
  return true;
}

bool ZipInput::ReadHeader(uint8_t* bytes, size_t size) { return !failed_ && ReadStored(bytes, size); }

void ZipInput::StartData(ZipDecryption* decryption, uint64_t dataBytes) {
  decryption_ = decryption;
  dataLeft_ = dataBytes;
  start_ = end_ = 0;
}

bool ZipInput::Fill() {
  if (failed_ || dataLeft_ == 0) return false;
  const size_t size = size_t(std::min<uint64_t>(kBufferBytes, dataLeft_));
  if (!ReadStored(buffer_.get(), size)) {
    // The archive holds less than its directory said: the data ends here.
    dataLeft_ = 0;
    start_ = end_ = 0;
    return false;
  }
  if (decryption_ != nullptr && !decryption_->Decrypt(buffer_.get(), size)) {
    failed_ = true;
    return false;
  }
  dataLeft_ -= size;
  start_ = 0;
  end_ = size;
  return true;
}
