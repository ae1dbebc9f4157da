#pragma once

#include <windows.h>

#include <minizip/unzip.h>

#include <cstddef>
#include <cstdint>
#include <memory>

// Reads the data of an archive's current ZIP member, decrypted and decompressed, a block at a
// time, and checks it at the end. Methods: stored (0), deflated (8), Deflate64 (9), bzip2
// (12); encryption: PKWARE's traditional one (ZipCrypto) and WinZip AES (method 99 with its
// 0x9901 extra field; AE-1 and AE-2; 128-, 192- and 256-bit keys). It shows and logs nothing:
// its results are for the caller to report.
//
// 1. With a member current (unzGetCurrentFileInfo64 read its information and extra field),
//    Open() it, with the password for an encrypted one.
// 2. Read() blocks until done(). A call takes a few milliseconds at most, so the caller can
//    pump its window and test its stop flag between calls.
// 3. Finish() closes the member's data and says whether it checked out. Open() again for the
//    next member, or for the same one with another password.
// Destroying the reader closes the member's data too. Each password and key is wiped when it is
// no longer needed, at the latest when the member is closed.

enum class ZipDataResult {
  Ok,
  UnsupportedMethod,      // a compression method not read here: method() gives its number
  UnsupportedEncryption,  // PKWARE's strong encryption, an AES version or key length not known
  NeedsPassword,          // an encrypted member opened without a password
  WrongPassword,
  Damaged,     // a length, CRC or authentication code that does not match, bad compressed data
  ReadError,   // the archive could not be read, or the system failed (memory, cryptography)
  Unfinished,  // Finish() before the end of the data: nothing was checked
};

// A password as the user gave it. One that is not all ASCII is tried as the bytes of `codePage`
// (the code page of the names), then UTF-8, then the system's ANSI code page: the writer's
// system decided which.
struct ZipPassword {
  const wchar_t* text;  // `length` UTF-16 code units; no terminator needed
  size_t length;
  UINT codePage;
};

class ZipMemberData {
 public:
  // A good size for the caller's block: large enough that a block costs little, small enough
  // that one decodes in well under 10 ms.
  static constexpr size_t kBlockBytes = 64 * 1024;

  ZipMemberData();
  ~ZipMemberData();
  ZipMemberData(const ZipMemberData&) = delete;
  ZipMemberData& operator=(const ZipMemberData&) = delete;

  // Opens the data of the current member of `zip`, described by `info` and its central extra
  // field (`extra`, `extraBytes`). `password` (null for none) is read during the call only. Ok
  // when the data is ready to Read(); any other result leaves nothing open. A password is
  // checked here against the check bytes of the encryption, which let 1 in 256 wrong ZipCrypto
  // passwords (1 in 65536 for AES) through: such a one fails at Finish(). When more than one
  // form of a ZipCrypto password passes, the first whose data begins to decode is taken.
  ZipDataResult Open(unzFile zip, const unz_file_info64& info, const uint8_t* extra, size_t extraBytes,
                     const ZipPassword* password);

  // Places the next bytes of the data in `buffer`, at most `capacity`, and returns how many.
  // That is 0 once done() is true, and may be 0 before that while compressed data is being read
  // in. No more bytes than the member's declared size are ever given.
  size_t Read(uint8_t* buffer, size_t capacity);
  // True when the data has ended or reading it has failed: Read() gives nothing more.
  bool done() const;

  // Closes the data and returns Ok when all of it was read, decoded properly, and its length,
  // its CRC (not stored by AE-2) and its AES authentication code match; otherwise the first
  // thing wrong. A ZipCrypto member that fails is reported as WrongPassword: a wrong password
  // that passed the check byte and damage look alike, and only the password can be put right by
  // asking again.
  ZipDataResult Finish();

  // The member's compression method (for AES, the one inside), once Open() has run.
  uint16_t method() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};
