#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Numbers inside an archive's bytes, and bytes and text as the campaign's files and console
// show them.

namespace campaign {

// "0x1f".
std::string Hex(uint64_t value);
uint32_t Crc32(const char* data, size_t size);

// A little-endian number of `width` bytes at `offset`, which the bytes must hold.
uint64_t GetLittle(const std::string& bytes, size_t offset, int width);
void SetLittle(std::string& bytes, size_t offset, int width, uint64_t value);

// A RAR 5 number: seven bits a byte, low first, the high bit saying another byte follows.
// False when it runs past the bytes or past ten bytes; `length` is then how far it was read.
bool GetVint(const std::string& bytes, size_t offset, uint64_t& value, size_t& length);
// Writes `value` over a number of `width` bytes, padded with continuation bytes; the largest
// number that fits when it is too large.
void SetVint(std::string& bytes, size_t offset, size_t width, uint64_t value);

// Text in UTF-8, with controls escaped.
std::string Shown(const std::wstring& text);
// The same in quotes.
std::string Quoted(const std::wstring& text);
// Bytes with all but printable ASCII escaped.
std::string ShownBytes(const std::string& bytes);

}  // namespace campaign
