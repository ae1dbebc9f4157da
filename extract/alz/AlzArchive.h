#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>

#include "common/Secret.h"

// An ALZ archive through the unalz library, which reads every header when it opens the archive
// and hands a member's data over a block at a time. A split set opens at its first part (.alz),
// the library finding the parts after it (.a00, .a01, ...) beside it.
//
// 1. Open() the archive; members() and Entry() tell what its headers hold.
// 2. For an encrypted member, SetPassword() and ask PasswordOpens(), which checks the member's
//    check byte (1 wrong password in 256 passes it; its data then fails).
// 3. Extract() a member into an AlzSink.

namespace UNALZ {
class CUnAlz;
}

// One member as its header gives it.
struct AlzEntry {
  std::string name;       // the stored name's bytes
  bool folder = false;
  bool encrypted = false;
  uint8_t attributes = 0;  // the Windows attributes it was stored with
  uint32_t dosTime = 0;    // DOS date (high word) and time, the writer's local time
  unsigned method = 0;     // 0 stored, 1 bzip2, 2 deflate
  uint64_t size = 0;       // the declared unpacked size
  uint64_t dataStart = 0;  // where its data begins, counted through the parts as one stream
  uint64_t dataEnd = 0;    // ... and where it ends
};

enum class AlzResult {
  Ok,
  Damaged,        // the data fails its CRC or its decoder, or ends early
  WrongPassword,  // the password does not pass the member's check byte
  UnknownMethod,
  Halted,         // the sink asked to stop
};

// Where a member's data goes.
class AlzSink {
 public:
  virtual ~AlzSink() = default;
  // The next block of data, valid for the call only.
  virtual void Take(const uint8_t* data, size_t size) = 0;
  // Asked after each block: false halts the member.
  virtual bool GoOn() = 0;
};

class AlzArchive {
 public:
  AlzArchive();
  // Wipes what the library kept of the password.
  ~AlzArchive();
  AlzArchive(const AlzArchive&) = delete;
  AlzArchive& operator=(const AlzArchive&) = delete;

  // False when the file at `path` does not begin with the ALZ signature or cannot be read.
  bool Open(const wchar_t* path);
  // Whether the headers were read to the archive's end record; otherwise the members after the
  // last one listed are lost, to damage or to a missing part.
  bool whole() const { return whole_; }
  // The bytes of archive data in the parts found, counted as one stream, their heads and tails
  // left out. (When a part is missing, the library reads the tail of the last part found as
  // data; members that reach into it are not whole.)
  uint64_t joinedBytes() const { return joinedBytes_; }
  // The part that should follow the last one found, when the set breaks off there: the last is
  // as large as a full part, and the archive is not whole. Empty otherwise (a lone part, or a
  // last part cut short, whose damage is the archive's).
  const std::wstring& missingPart() const { return missingPart_; }

  size_t members() const;
  AlzEntry Entry(size_t index) const;

  // Sets the password of the encrypted members in `codePage`; false when it is empty or the code
  // page cannot hold it, as no member could be opened with it.
  bool SetPassword(const Secret& password, UINT codePage);
  bool PasswordOpens(size_t index);
  // Decodes member `index` into `sink`, checking its password first.
  AlzResult Extract(size_t index, AlzSink& sink);

 private:
  struct Storage;
  std::unique_ptr<Storage> storage_;
  UNALZ::CUnAlz* alz_;
  bool whole_ = false;
  uint64_t joinedBytes_ = 0;
  std::wstring missingPart_;
};

// The path of part `index` of the split set whose first part is `first`: `first` for 0, then
// `first` with its last three characters made "a00", "a01", ... as the library looks for them.
std::wstring AlzPartPath(const std::wstring& first, size_t index);
