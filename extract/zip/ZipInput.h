#pragma once

#include <minizip/unzip.h>

#include <cstddef>
#include <cstdint>
#include <memory>

// The stored bytes of the current member of an archive, read raw through minizip and decrypted,
// in buffers that a decoder takes from.
// 1. Begin() on a member that minizip has opened raw (unzOpenCurrentFile2 with raw=1).
// 2. ReadHeader() what an encryption puts before the data (salt, check bytes), then
//    StartData() with the decryption, if any, and the length of the encrypted or plain data.
// 3. A decoder calls Fill() when it has taken all of the buffer, reads data() and Take()s.
// 4. After the data, ReadHeader() reads what follows it (WinZip AES's authentication code).

// Decrypts a member's data in the order it is stored.
class ZipDecryption {
 public:
  virtual ~ZipDecryption() = default;
  // Decrypts the next `size` bytes of the data in place. False when the system's cryptography
  // failed.
  virtual bool Decrypt(uint8_t* data, size_t size) = 0;
};

class ZipInput {
 public:
  // Bytes read from the archive at a time, and decrypted with one call: large enough that a call
  // costs little per byte.
  static constexpr size_t kBufferBytes = 64 * 1024;

  ZipInput();

  // Starts on the open member, whose stored bytes (data and encryption headers) are
  // `storedBytes` long.
  void Begin(unzFile zip, uint64_t storedBytes);
  // Reads `size` stored bytes as they are. False when fewer are left or reading failed.
  bool ReadHeader(uint8_t* bytes, size_t size);
  // The next `dataBytes` stored bytes are the data; `decryption` (null for none, not owned,
  // kept until Begin) decrypts them as they are read.
  void StartData(ZipDecryption* decryption, uint64_t dataBytes);

  // Reads and decrypts the next buffer of data, when all of the last one was taken. False when
  // nothing is left or reading failed (failed() tells which).
  bool Fill();
  const uint8_t* data() const { return buffer_.get() + start_; }
  size_t available() const { return end_ - start_; }
  void Take(size_t size) { start_ += size; }
  // True when all of the data was read and taken.
  bool AtEnd() const { return dataLeft_ == 0 && start_ == end_; }
  // True when the archive could not be read or the decryption failed.
  bool failed() const { return failed_; }

 private:
  bool ReadStored(uint8_t* bytes, size_t size);

  unzFile zip_ = nullptr;
  uint64_t storedLeft_ = 0;
  uint64_t dataLeft_ = 0;
  ZipDecryption* decryption_ = nullptr;
  std::unique_ptr<uint8_t[]> buffer_;
  size_t start_ = 0;
  size_t end_ = 0;
  bool failed_ = false;
};
