#pragma once

#include <windows.h>

#include <bcrypt.h>

#include <cstddef>
#include <cstdint>
#include <memory>

#include "extract/zip/ZipInput.h"

// WinZip's AES encryption of a ZIP member's data (AE-1 and AE-2), with the system's
// cryptography (CNG). The stored bytes are a salt, a 2-byte password verifier, the encrypted
// data and a 10-byte authentication code.
// 1. Read the salt (SaltBytes) and the verifier.
// 2. Start() with a password: PBKDF2-HMAC-SHA1 gives the AES key, the HMAC key and the
//    verifier, which must match.
// 3. Decrypt() the data in order as it is read: AES in counter mode (a little-endian counter
//    from 1), the HMAC-SHA1 of the encrypted bytes taken on the way.
// 4. Authenticate() with the code that follows the data.
class WinZipAes final : public ZipDecryption {
 public:
  static constexpr size_t kVerifierBytes = 2;
  static constexpr size_t kCodeBytes = 10;
  // The key strengths of the 0x9901 extra field: 1, 2 and 3 for 128-, 192- and 256-bit keys.
  static bool KnownStrength(int strength) { return strength >= 1 && strength <= 3; }
  // The salt's length for a known strength: 8, 12 or 16 bytes.
  static size_t SaltBytes(int strength) { return size_t(4 + 4 * strength); }

  enum class Start { Ok, WrongPassword, Failed };

  WinZipAes();
  // Destroys the keys and wipes every buffer that held key material.
  ~WinZipAes() override;
  WinZipAes(const WinZipAes&) = delete;
  WinZipAes& operator=(const WinZipAes&) = delete;

  // Derives the keys from `password` (`passwordBytes` bytes) and `salt` for a known `strength`.
  // Ok when they give `verifier`; the keys then stand ready for the data. WrongPassword leaves
  // no key behind; Failed means the system's cryptography failed.
  Start Begin(int strength, const uint8_t* salt, const uint8_t* verifier, const char* password, size_t passwordBytes);
  bool Decrypt(uint8_t* data, size_t size) override;
  // True when `code` (kCodeBytes) is the authentication code of all the data decrypted. The
  // keys are gone after it.
  bool Authenticate(const uint8_t* code);
  // Destroys the keys and wipes their buffers; Begin() starts again.
  void Clear();

 private:
  bool MakeKeys(const uint8_t* aesKey, const uint8_t* hmacKey, size_t keyBytes);
  bool NextKeystream(size_t blocks);

  BCRYPT_ALG_HANDLE aes_ = nullptr;
  BCRYPT_ALG_HANDLE hmac_ = nullptr;
  BCRYPT_KEY_HANDLE key_ = nullptr;
  BCRYPT_HASH_HANDLE hash_ = nullptr;
  // CNG keeps a key's and a hash's state in buffers that the caller gives: these, wiped after.
  std::unique_ptr<uint8_t[]> keyObject_;
  DWORD keyObjectBytes_ = 0;
  std::unique_ptr<uint8_t[]> hashObject_;
  DWORD hashObjectBytes_ = 0;
  // The counter blocks, encrypted in place into the keystream; `used_` bytes of it are spent.
  std::unique_ptr<uint8_t[]> keystream_;
  size_t keystreamBytes_ = 0;
  size_t used_ = 0;
  uint64_t counter_ = 0;
};
