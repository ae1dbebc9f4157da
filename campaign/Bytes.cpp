#include "campaign/Bytes.h"

#include <zlib.h>

#include <cstdio>
#include <cwchar>

#include "tests/support/TestFiles.h"

namespace campaign {

std::string Hex(uint64_t value) {
  char text[24];
  snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(value));
  return text;
}

uint32_t Crc32(const char* data, size_t size) {
  return uint32_t(crc32(crc32(0, Z_NULL, 0), reinterpret_cast<const Bytef*>(data), uInt(size)));
}

uint64_t GetLittle(const std::string& bytes, size_t offset, int width) {
  uint64_t value = 0;
  for (int i = width - 1; i >= 0; --i) value = (value << 8) | uint8_t(bytes[offset + i]);
  return value;
}

void SetLittle(std::string& bytes, size_t offset, int width, uint64_t value) {
  for (int i = 0; i < width; ++i) bytes[offset + i] = char((value >> (8 * i)) & 0xFF);
}

bool GetVint(const std::string& bytes, size_t offset, uint64_t& value, size_t& length) {
  value = 0;
  for (length = 0; length < 10 && offset + length < bytes.size(); ++length) {
    const uint8_t byte = uint8_t(bytes[offset + length]);
    value |= uint64_t(byte & 0x7F) << (7 * length);
    if (!(byte & 0x80)) {
      ++length;
      return true;
    }
  }
  return false;
}

void SetVint(std::string& bytes, size_t offset, size_t width, uint64_t value) {
  if (width < 10 && value >> (7 * width)) value = (1ull << (7 * width)) - 1;
  for (size_t i = 0; i < width; ++i) {
    const uint8_t more = i + 1 < width ? 0x80 : 0;
    bytes[offset + i] = char((value & 0x7F) | more);
    value >>= 7;
  }
}

std::string Shown(const std::wstring& text) {
  std::wstring escaped;
  for (wchar_t c : text) {
    if (c < 0x20 || c == 0x7F) {
      wchar_t code[8];
      swprintf(code, 8, L"\\x%02x", unsigned(c));
      escaped += code;
    } else {
      escaped += c;
    }
  }
  return Utf8(escaped);
}

std::string Quoted(const std::wstring& text) { return "\"" + Shown(text) + "\""; }

std::string ShownBytes(const std::string& bytes) {
  std::string shown;
  for (unsigned char c : bytes) {
    if (c >= 0x20 && c < 0x7F) {
      shown += char(c);
    } else {
      char code[8];
      snprintf(code, sizeof code, "\\x%02x", c);
      shown += code;
    }
  }
  return shown;
}

}  // namespace campaign
