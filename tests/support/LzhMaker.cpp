#include "tests/support/LzhMaker.h"

#include <cstdint>

namespace {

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

std::string MakeLzh(const std::vector<LzhMember>& members) {
  std::string archive;
  for (const LzhMember& member : members) {
    archive += member.name.size() > 255 || !member.extensions.empty() ? Level2Header(member) : Level0Header(member);
    archive += member.data;
  }
  archive += '\0';
  return archive;
}

uint16_t Crc16(const std::string& data) {
  uint16_t crc = 0;
  for (unsigned char byte : data) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? uint16_t((crc >> 1) ^ 0xA001) : uint16_t(crc >> 1);
  }
  return crc;
}
