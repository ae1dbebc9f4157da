/*
 * Begin derives all key material in one PBKDF2 call, checks the password against its last two
 * bytes and has MakeKeys set up an AES key and a running HMAC. Decrypt hashes the encrypted bytes,
 * then XORs them with keystream that NextKeystream makes by encrypting a run of counter blocks.
 * The counter and the keystream position carry over between calls, so data must come in order but
 * may be split at any byte. Authenticate finishes the HMAC and clears the keys, so it comes once,
 * after the last Decrypt. The algorithm providers stay open for later Begin calls.
 */
#include "extract/zip/WinZipAes.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr size_t kBlockBytes = 16;
// Counter blocks encrypted per call: one input buffer's worth, so that a call costs little per
// block.
constexpr size_t kKeystreamBlocks = ZipInput::kBufferBytes / kBlockBytes;
constexpr size_t kKeystreamBytes = kKeystreamBlocks * kBlockBytes;
constexpr ULONG kIterations = 1000;
constexpr size_t kSha1Bytes = 20;
constexpr size_t kLargestKeyBytes = 32;

// Strengths 1, 2 and 3 give 16, 24 and 32 bytes. Begin's buffer is sized for 32, so a higher
// strength would overrun it.
size_t KeyBytes(int strength) { return size_t(8 + 8 * strength); }

PUCHAR Bytes(const void* data) { return static_cast<PUCHAR>(const_cast<void*>(data)); }

// The size of the buffer that CNG keeps a key's or a hash's state in, or 0.
DWORD ObjectBytes(BCRYPT_ALG_HANDLE algorithm) {
  DWORD bytes = 0;
  ULONG got = 0;
  if (!BCRYPT_SUCCESS(BCryptGetProperty(algorithm, BCRYPT_OBJECT_LENGTH, Bytes(&bytes), sizeof bytes, &got, 0))) {
    return 0;
  }
  return bytes;
}

// A buffer of `bytes` for CNG's state, made once: the size is the algorithm's, the same for
// every key.
bool ObjectBuffer(BCRYPT_ALG_HANDLE algorithm, std::unique_ptr<uint8_t[]>& buffer, DWORD& bytes) {
  if (buffer) return true;
  bytes = ObjectBytes(algorithm);
  if (bytes == 0) return false;
  buffer.reset(new uint8_t[bytes]);
  return true;
}

void WriteLittle64(uint8_t* p, uint64_t value) {
  for (int i = 0; i < 8; ++i) p[i] = uint8_t(value >> (8 * i));
}

}  // namespace

WinZipAes::WinZipAes() : keystream_(new uint8_t[kKeystreamBytes]) {}

WinZipAes::~WinZipAes() {
  Clear();
  if (aes_ != nullptr) BCryptCloseAlgorithmProvider(aes_, 0);
  if (hmac_ != nullptr) BCryptCloseAlgorithmProvider(hmac_, 0);
}

void WinZipAes::Clear() {
  // The handles go before their buffers are wiped, because CNG keeps their live state in those
  // buffers.
  if (key_ != nullptr) BCryptDestroyKey(key_);
  if (hash_ != nullptr) BCryptDestroyHash(hash_);
  key_ = nullptr;
  hash_ = nullptr;
  if (keyObject_) SecureZeroMemory(keyObject_.get(), keyObjectBytes_);
  if (hashObject_) SecureZeroMemory(hashObject_.get(), hashObjectBytes_);
  SecureZeroMemory(keystream_.get(), kKeystreamBytes);
  // Equal positions mean no keystream is left, so the next Decrypt makes a fresh run before it
  // uses any.
  keystreamBytes_ = used_ = 0;
  counter_ = 0;
}

WinZipAes::Start WinZipAes::Begin(int strength, const uint8_t* salt, const uint8_t* verifier, const char* password,
                                  size_t passwordBytes) {
  Clear();
  if (aes_ == nullptr && (!BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&aes_, BCRYPT_AES_ALGORITHM, nullptr, 0)) ||
                          !BCRYPT_SUCCESS(BCryptSetProperty(aes_, BCRYPT_CHAINING_MODE, Bytes(BCRYPT_CHAIN_MODE_ECB),
                                                            sizeof BCRYPT_CHAIN_MODE_ECB, 0)))) {
    return Start::Failed;
  }
  // The HMAC flag lets this one provider serve both as PBKDF2's pseudorandom function and for the
  // keyed hash in MakeKeys.
  if (hmac_ == nullptr && !BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&hmac_, BCRYPT_SHA1_ALGORITHM, nullptr,
                                                                      BCRYPT_ALG_HANDLE_HMAC_FLAG))) {
    return Start::Failed;
  }
  // The AES key, the HMAC key and the verifier, in that order.
  const size_t keyBytes = KeyBytes(strength);
  uint8_t derived[2 * kLargestKeyBytes + kVerifierBytes];
  // For strength 3 this is 2 * 32 + 2 = 66 bytes, with the verifier at offset 64; for strength 1
  // it is 34, with the verifier at 32.
  const ULONG derivedBytes = ULONG(2 * keyBytes + kVerifierBytes);
  Start start = Start::Failed;
  if (BCRYPT_SUCCESS(BCryptDeriveKeyPBKDF2(hmac_, Bytes(password), ULONG(passwordBytes), Bytes(salt),
                                           ULONG(SaltBytes(strength)), kIterations, derived, derivedBytes, 0))) {
    if (memcmp(derived + 2 * keyBytes, verifier, kVerifierBytes) != 0) {
      start = Start::WrongPassword;
    } else if (MakeKeys(derived, derived + keyBytes, keyBytes)) {
      start = Start::Ok;
    }
  }
  SecureZeroMemory(derived, sizeof derived);
  // MakeKeys may fail with the AES key already made, so a failed start also clears.
  if (start != Start::Ok) Clear();
  return start;
}

bool WinZipAes::MakeKeys(const uint8_t* aesKey, const uint8_t* hmacKey, size_t keyBytes) {
  return ObjectBuffer(aes_, keyObject_, keyObjectBytes_) && ObjectBuffer(hmac_, hashObject_, hashObjectBytes_) &&
         BCRYPT_SUCCESS(BCryptGenerateSymmetricKey(aes_, &key_, keyObject_.get(), keyObjectBytes_, Bytes(aesKey),
                                                   ULONG(keyBytes), 0)) &&
         BCRYPT_SUCCESS(
             BCryptCreateHash(hmac_, &hash_, hashObject_.get(), hashObjectBytes_, Bytes(hmacKey), ULONG(keyBytes), 0));
}

bool WinZipAes::NextKeystream(size_t blocks) {
  blocks = std::min(blocks, kKeystreamBlocks);
  uint8_t* block = keystream_.get();
  for (size_t i = 0; i < blocks; ++i, block += kBlockBytes) {
    // Incremented before use, so the first block after Clear holds 1. The upper half is zeroed
    // each time because the buffer still holds the previous keystream.
    WriteLittle64(block, ++counter_);
    memset(block + 8, 0, kBlockBytes - 8);
  }
  const ULONG bytes = ULONG(blocks * kBlockBytes);
  ULONG written = 0;
  if (!BCRYPT_SUCCESS(
          BCryptEncrypt(key_, keystream_.get(), bytes, nullptr, nullptr, 0, keystream_.get(), bytes, &written, 0)) ||
      written != bytes) {
    return false;
  }
  keystreamBytes_ = bytes;
  used_ = 0;
  return true;
}

bool WinZipAes::Decrypt(uint8_t* data, size_t size) {
  if (key_ == nullptr || !BCRYPT_SUCCESS(BCryptHashData(hash_, data, ULONG(size), 0))) return false;
  while (size > 0) {
    // Rounded up to whole blocks: 20 bytes ask for 2 blocks, and the 12 keystream bytes left over
    // serve the next call.
    if (used_ == keystreamBytes_ && !NextKeystream((size + kBlockBytes - 1) / kBlockBytes)) return false;
    const size_t n = std::min(size, keystreamBytes_ - used_);
    const uint8_t* key = keystream_.get() + used_;
    for (size_t i = 0; i < n; ++i) data[i] ^= key[i];
    data += n;
    size -= n;
    used_ += n;
  }
  return true;
}

bool WinZipAes::Authenticate(const uint8_t* code) {
  uint8_t mac[kSha1Bytes];
  // Only the first 10 of the 20 HMAC bytes are stored in the archive and compared.
  const bool matches = hash_ != nullptr && BCRYPT_SUCCESS(BCryptFinishHash(hash_, mac, sizeof mac, 0)) &&
                       memcmp(mac, code, kCodeBytes) == 0;
  SecureZeroMemory(mac, sizeof mac);
  // A finished hash takes no more data.
  Clear();
  return matches;
}
