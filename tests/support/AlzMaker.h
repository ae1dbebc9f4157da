#pragma once

// Writes ALZ archives for tests, in the layout that the unalz library reads: the archive's
// signature, then per member a local header ("BLZ\x01", the name's length, attributes, DOS time,
// the width of the size fields with the encryption bit, method, CRC-32, packed and unpacked
// sizes), its stored name, the 12-byte encryption header of an encrypted member, its data; last
// the closing records. Members are stored, deflated (raw deflate) or in ALZ's variant of bzip2
// (bzip2's blocks with "DLZ" markers in place of its headers and checksums); encryption is the
// traditional PKWARE cipher, whose header's last byte is the top byte of the CRC. Names are
// whatever bytes the test gives.

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

// A member's method as its header stores it.
enum AlzMethod : uint8_t { kAlzStored = 0, kAlzBzip2 = 1, kAlzDeflate = 2 };

struct AlzMember {
  std::string name;               // stored byte for byte
  std::string data = {};          // the file's contents; none for a folder
  uint8_t method = kAlzDeflate;   // another value is stored as given, with the data as it is
  bool folder = false;            // a folder entry: its attribute, and no method or sizes
  uint8_t attributes = 0x20;      // a file's attributes (ARCHIVE); a folder's get 0x10
  uint32_t dosTime = 0;           // DOS date (high word) and time
  const char* password = nullptr;  // encrypted with this password
  int sizeBytes = 4;              // the width of the size fields: 1, 2, 4 or 8
  std::optional<uint32_t> crc = {};  // the CRC-32 that the header gives, when not the data's
  std::optional<uint64_t> declaredSize = {};  // the unpacked size that it gives, when not the data's
};

// The whole archive.
std::string MakeAlz(const std::vector<AlzMember>& members);

// Writes a deflated ALZ archive into a file a member at a time, each member's data as it comes,
// for archives too large to be held: Begin a member, Write its data, End it; Close writes the
// closing records. Each header is written with room for 8-byte sizes and filled in at the
// member's end. ok() is false once anything failed.
class AlzFileWriter {
 public:
  explicit AlzFileWriter(const std::wstring& path);
  ~AlzFileWriter();
  AlzFileWriter(const AlzFileWriter&) = delete;
  AlzFileWriter& operator=(const AlzFileWriter&) = delete;

  void Begin(const std::string& name, uint32_t dosTime);
  void Write(const char* data, size_t size);
  void End();
  bool Close();
  bool ok() const { return ok_; }

 private:
  void Put(const std::string& bytes);
  void Deflate(int flush);

  FILE* file_;
  bool ok_;
  struct Stream;
  Stream* stream_ = nullptr;  // the member being written
};

// The archive's data, cut into the parts of a split set, each holding `partBytes` of it: the
// .alz part first, then .a00, .a01, ... Every part after the first begins with an 8-byte head,
// every part before the last ends with a 16-byte tail.
std::vector<std::string> SplitAlz(const std::string& archive, size_t partBytes);

// The file name of part `index` of a split set whose first part is `first` (".alz" at its end):
// `first` itself for 0, then the names ending in ".a00", ".a01", ...
std::wstring AlzPartName(const std::wstring& first, size_t index);
