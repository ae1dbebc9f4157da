#include "extract/zip/ZipFormat.h"

#include <windows.h>
#include <zlib.h>

#include <cstring>

#include "common/Bytes.h"

namespace {

constexpr size_t kFieldHeaderBytes = 4;  // id and size, 16 bits each
constexpr uint16_t kUnicodePathId = 0x7075;
constexpr uint8_t kUnicodePathVersion = 1;
// Offsets into the Unicode Path field's data, in bytes: its version, the CRC-32 of the stored
// name, and the UTF-8 name, which takes the rest.
constexpr size_t kVersionOffset = 0;
constexpr size_t kCrcOffset = 1;
constexpr size_t kNameOffset = 5;

// A zero byte would end the name wherever it is used as text.
bool IsUtf8Name(const unsigned char* text, size_t size) {
  return std::memchr(text, 0, size) == nullptr &&
         MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, reinterpret_cast<const char*>(text), int(size), nullptr,
                             0) > 0;
}

}  // namespace

std::string UnicodePathName(const unsigned char* extra, size_t size, const char* stored, size_t storedSize) {
  const uLong storedCrc = crc32(0, reinterpret_cast<const Bytef*>(stored), uInt(storedSize));
  for (size_t at = 0; at + kFieldHeaderBytes <= size;) {
    const uint16_t id = ReadLittle16(extra + at);
    const size_t fieldSize = ReadLittle16(extra + at + 2);
    const unsigned char* field = extra + at + kFieldHeaderBytes;
    at += kFieldHeaderBytes + fieldSize;
    if (at > size) break;
    if (id != kUnicodePathId || fieldSize <= kNameOffset || field[kVersionOffset] != kUnicodePathVersion ||
        ReadLittle32(field + kCrcOffset) != storedCrc) {
      continue;
    }
    const unsigned char* name = field + kNameOffset;
    const size_t nameSize = fieldSize - kNameOffset;
    if (IsUtf8Name(name, nameSize)) return std::string(reinterpret_cast<const char*>(name), nameSize);
  }
  return std::string();
}
