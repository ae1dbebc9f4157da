#pragma once

#include <cstddef>
#include <cstdint>

#include "extract/zip/ZipInput.h"

// PKWARE's traditional encryption (ZipCrypto), decrypted with minizip's own code (crypt.h).
// 1. Read the 12-byte header that starts the member's stored bytes.
// 2. Start() with a password: true when the header's last byte is one of the member's check
//    bytes, which 1 in 256 wrong passwords also pass.
// 3. Decrypt() the rest of the stored bytes in order as they are read.
class ZipCrypto final : public ZipDecryption {
 public:
  static constexpr size_t kHeaderBytes = 12;

  ZipCrypto() = default;
  // Wipes the keys.
  ~ZipCrypto() override;
  ZipCrypto(const ZipCrypto&) = delete;
  ZipCrypto& operator=(const ZipCrypto&) = delete;

  // Sets the keys from `password` (zero-terminated bytes) and decrypts `header` with them, on a
  // copy. True when its last byte is `check` or, unless it is negative, `otherCheck`; the keys
  // then stand ready for the data. False leaves no key behind.
  bool Start(const char* password, const uint8_t* header, uint8_t check, int otherCheck);
  bool Decrypt(uint8_t* data, size_t size) override;
  // Wipes the keys; Start() begins again.
  void Clear();

 private:
  // crypt.h keeps the keys in unsigned longs.
  unsigned long keys_[3] = {};
};
