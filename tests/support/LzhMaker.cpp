#include "tests/support/LzhMaker.h"

#include <cstdint>

namespace {

// Lowest byte first: 0x5A21 in 2 bytes gives 21 5A. `bytes` is at most 4, as a shift by 32 is
// undefined.
void PutLittle(std::string& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out += char((value >> (8 * i)) & 0xFF);
}

// Level 0 holds the name in the header itself, up to 255 bytes.
std::string Level0Header(const LzhMember& member) {
  std::string header = member.method;
  PutLittle(header, uint32_t(member.data.size()), 4);
  PutLittle(header, uint32_t(member.data.size()), 4);
  PutLittle(header, 0x5A210000, 4);  // 2025-01-01 00:00 in DOS form
  header += char(member.attributes);
  header += char(0);                 // header level 0
  header += char(member.name.size());
  header += member.name;
  PutLittle(header, Crc16(member.data), 2);
  unsigned char sum = 0;
  for (unsigned char c : header) sum = static_cast<unsigned char>(sum + c);
  return std::string(1, char(header.size())) + char(sum) + header;
}

// Level 2 holds the name in an extended header, so it may be longer.
std::string Level2Header(const LzhMember& member) {
  std::string fields = member.method;
  PutLittle(fields, uint32_t(member.data.size()), 4);
  PutLittle(fields, uint32_t(member.data.size()), 4);
  PutLittle(fields, 1735689600, 4);  // 2025-01-01 00:00 UTC
  fields += char(member.attributes);
  fields += char(2);
  PutLittle(fields, Crc16(member.data), 2);
  fields += member.system;
  std::vector<std::string> extensions = {char(0x01) + member.name};
  extensions.insert(extensions.end(), member.extensions.begin(), member.extensions.end());
  // Each extended header's size counts its type, its data and the next one's size field.
  std::string header = fields;
  for (const std::string& extension : extensions) {
    PutLittle(header, uint32_t(extension.size() + 2), 2);
    header += extension;
  }
  PutLittle(header, 0, 2);
  std::string sized;
  PutLittle(sized, uint32_t(header.size() + 2), 2);
  return sized + header;
}

}  // namespace

std::string SelfExtractorStub() {
  std::string stub = "MZ\x90";
  stub += std::string(61, '\0');
  stub += "This program cannot be run in DOS mode.\r\r\n$";
  stub.resize(1024, '\0');
  // The fixed seed gives the same stub on every run; the unsigned product wraps at 32 bits.
  uint32_t noise = 20250101;
  auto next = [&noise] {
    noise = noise * 1103515245 + 12345;
    return char(noise >> 24);
  };
  int level = 0;
  for (const char* method : {"-lh0-", "-lh1-", "-lh4-", "-lh5-", "-lh6-", "-lh7-", "-lhd-", "-lhx-", "-lzs-",
                             "-lz4-", "-lz5-", "-pm0-", "-pm1-", "-pm2-"}) {
    std::string record = {next(), next()};
    record += method;
    while (record.size() < 20) record += next();
    record += char(level++ % 4);  // where a header keeps its level
    while (record.size() < 32) record += next();
    stub += record;
  }
  while (stub.size() < 12 * 1024) stub += next();
  return stub;
}

std::string ProgramStub() {
  constexpr uint32_t kFileAlignment = 0x200, kSectionAlignment = 0x1000, kCodeAt = 0x1000;
  std::string program = "MZ";
  program.resize(0x3C, '\0');
  PutLittle(program, 0x40, 4);  // where the PE headers start
  program += std::string("PE\0\0", 4);
  // The file header: an i386 program of one section, without relocations.
  PutLittle(program, 0x14C, 2);
  PutLittle(program, 1, 2);
  program.append(12, '\0');       // no time stamp, no symbols
  PutLittle(program, 0xE0, 2);    // the optional header's size
  PutLittle(program, 0x103, 2);   // executable, 32-bit, relocations stripped
  // The optional header.
  PutLittle(program, 0x10B, 2);   // PE32
  PutLittle(program, 0, 2);       // linker version
  PutLittle(program, kFileAlignment, 4);  // size of code
  program.append(8, '\0');        // sizes of initialised and uninitialised data
  PutLittle(program, kCodeAt, 4);  // entry point
  PutLittle(program, kCodeAt, 4);  // base of code
  PutLittle(program, kCodeAt + kSectionAlignment, 4);  // base of data
  PutLittle(program, 0x400000, 4);  // image base
  PutLittle(program, kSectionAlignment, 4);
  PutLittle(program, kFileAlignment, 4);
  PutLittle(program, 4, 4);       // operating system version 4.0
  PutLittle(program, 0, 4);       // image version
  PutLittle(program, 4, 4);       // subsystem version 4.0
  PutLittle(program, 0, 4);       // reserved
  PutLittle(program, kCodeAt + kSectionAlignment, 4);  // size of image
  PutLittle(program, kFileAlignment, 4);  // size of headers
  PutLittle(program, 0, 4);       // checksum
  PutLittle(program, 2, 4);       // the Windows GUI subsystem (no console), no DLL flags
  for (uint32_t size : {0x100000u, 0x1000u, 0x100000u, 0x1000u}) PutLittle(program, size, 4);  // stack, heap
  PutLittle(program, 0, 4);       // loader flags
  PutLittle(program, 16, 4);      // data directories, all empty
  program.append(16 * 8, '\0');
  // The one section, code.
  program += std::string(".text\0\0\0", 8);
  PutLittle(program, kFileAlignment, 4);  // virtual size
  PutLittle(program, kCodeAt, 4);
  PutLittle(program, kFileAlignment, 4);  // size in the file
  PutLittle(program, kFileAlignment, 4);  // where in the file
  program.append(12, '\0');       // no relocations, no line numbers
  PutLittle(program, 0x60000020, 4);  // code, executable, readable
  program.resize(kFileAlignment, '\0');
  program += std::string("\xB8\x2A\0\0\0\xC3", 6);  // mov eax, 42; ret
  program.resize(2 * kFileAlignment, '\0');
  return program;
}

std::string MakeLzh(const std::vector<LzhMember>& members) {
  std::string archive;
  for (const LzhMember& member : members) {
    archive += member.name.size() > 255 || !member.extensions.empty() ? Level2Header(member) : Level0Header(member);
    archive += member.data;
  }
  archive += '\0';
  return archive;
}

// 0xA001 is 0x8005 with its bits reversed, as the low bit goes first. The start value is zero, so
// empty data gives 0; "123456789" gives 0xBB3D.
uint16_t Crc16(const std::string& data) {
  uint16_t crc = 0;
  for (unsigned char byte : data) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? uint16_t((crc >> 1) ^ 0xA001) : uint16_t(crc >> 1);
  }
  return crc;
}
