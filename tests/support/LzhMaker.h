#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One member whose data is stored as it is, with a level-0 header (a level-2 one for a name
// longer than 255 bytes or with extended headers); the name is stored byte for byte.
struct LzhMember {
  std::string name;
  std::string data;
  // Extended headers after the name's, each its type byte and its data.
  std::vector<std::string> extensions = {};
  // "-lh0-", or "-lhd-" for a folder entry.
  std::string method = "-lh0-";
  // The header's attribute byte (MS-DOS attributes for MS-DOS), and the system that a level-2
  // header names.
  unsigned char attributes = 0x20;
  char system = 'M';
};

// CRC-16 of LZH member data and headers (polynomial 0x8005, reflected).
uint16_t Crc16(const std::string& data);

// The bytes of an LZH archive of the members, ended by the archive's zero byte.
std::string MakeLzh(const std::vector<LzhMember>& members);

// Leading data as a self-extractor puts before its archive, 12 KiB: an executable's first
// bytes, then its decoder's table of the method ids it knows, each in a record with a header
// level (0 to 3) where a header keeps it, so that every id there looks like the start of a
// header that fails its checks.
std::string SelfExtractorStub();

// A real Windows program of 1 KiB, a 32-bit one without imports whose code only returns 42, its
// exit code: the stub in front of a self-extracting archive. Windows loads the sections its
// headers name and leaves the bytes after them alone, so an archive may follow.
std::string ProgramStub();
