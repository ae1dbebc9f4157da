#include "extract/rar/RarVolumeEnd.h"

#include <zlib.h>

#include <cstring>

#include "common/Bytes.h"

namespace {

constexpr uint8_t kRar4Signature[] = {'R', 'a', 'r', '!', 0x1a, 0x07, 0x00};
constexpr uint8_t kRar5Signature[] = {'R', 'a', 'r', '!', 0x1a, 0x07, 0x01, 0x00};

// RAR 4 blocks: a checksum (2 bytes: the low half of the CRC32 of the rest of the header), the
// type (1), flags (2) and the header's size (2). The main header follows the signature.
constexpr size_t kRar4BlockBytes = 7;
constexpr size_t kRar4MainTypeAt = 9;    // bytes into the volume
constexpr size_t kRar4MainFlagsAt = 10;  // bytes into the volume
constexpr uint8_t kRar4MainType = 0x73;
constexpr uint16_t kRar4VolumeFlag = 0x0001;
constexpr uint8_t kRar4EndType = 0x7b;

// RAR 5 blocks: the CRC32 of the rest of the header (4 bytes), the header's size (a variable-
// length integer of at most 3 bytes), then the header: its type first.
constexpr size_t kRar5CrcBytes = 4;
constexpr size_t kRar5SizeBytes = 3;
constexpr size_t kRar5NumberBytes = 10;  // the longest variable-length integer
constexpr uint64_t kRar5EndType = 5;

uint32_t Crc32(const uint8_t* bytes, size_t size) { return uint32_t(crc32(0, bytes, uInt(size))); }

bool StartsWith(const uint8_t* bytes, size_t size, const uint8_t* prefix, size_t prefixSize) {
  return size >= prefixSize && memcmp(bytes, prefix, prefixSize) == 0;
}

// Reads a RAR 5 variable-length integer (seven bits a byte, lowest first, the high bit set on
// all but the last byte) of at most `longest` bytes, none at or past `end`; moves `p` past it.
bool ReadNumber(const uint8_t*& p, const uint8_t* end, size_t longest, uint64_t& value) {
  value = 0;
  for (size_t i = 0; i < longest && p < end; ++i) {
    const uint8_t byte = *p++;
    value |= uint64_t(byte & 0x7f) << (7 * i);
    if ((byte & 0x80) == 0) return true;
  }
  return false;
}

// The length in bytes of the RAR 4 end-of-archive block that begins at `block`, within the
// `available` bytes there; 0 when none begins there.
size_t Rar4EndBlock(const uint8_t* block, size_t available) {
  if (available < kRar4BlockBytes || block[2] != kRar4EndType) return 0;
  const size_t size = ReadLittle16(block + 5);
  if (size < kRar4BlockBytes || size > available) return 0;
  return (Crc32(block + 2, size - 2) & 0xffff) == ReadLittle16(block) ? size : 0;
}

// The same for RAR 5.
size_t Rar5EndBlock(const uint8_t* block, size_t available) {
  if (available <= kRar5CrcBytes) return 0;
  const uint8_t* const sized = block + kRar5CrcBytes;
  const uint8_t* p = sized;
  uint64_t size = 0;
  uint64_t type = 0;
  if (!ReadNumber(p, block + available, kRar5SizeBytes, size) || size > uint64_t(block + available - p)) return 0;
  const uint8_t* const end = p + size;
  if (!ReadNumber(p, end, kRar5NumberBytes, type) || type != kRar5EndType) return 0;
  return Crc32(sized, size_t(end - sized)) == ReadLittle32(block) ? size_t(end - block) : 0;
}

}  // namespace

int LacksEndBlock(const uint8_t* head, size_t headSize, const uint8_t* tail, size_t tailSize) {
  size_t (*endBlock)(const uint8_t*, size_t) = nullptr;
  if (StartsWith(head, headSize, kRar5Signature, sizeof kRar5Signature)) {
    endBlock = Rar5EndBlock;
  } else if (StartsWith(head, headSize, kRar4Signature, sizeof kRar4Signature) && headSize >= kVolumeHeadBytes &&
             head[kRar4MainTypeAt] == kRar4MainType && (ReadLittle16(head + kRar4MainFlagsAt) & kRar4VolumeFlag)) {
    endBlock = Rar4EndBlock;
  } else {
    return 0;
  }
  size_t zeros = tailSize;  // where the zero bytes at the very end begin
  while (zeros > 0 && tail[zeros - 1] == 0) --zeros;
  for (size_t start = 0; start < tailSize; ++start) {
    const size_t length = endBlock(tail + start, tailSize - start);
    if (length > 0 && start + length >= zeros) return 0;
  }
  return 1;
}
