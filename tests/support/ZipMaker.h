#pragma once

#include <string>
#include <vector>

// One member of a test archive; the name is stored byte for byte.
struct ZipEntry {
  std::string name;
  std::string data;
  int method = 8;                // 0 stored, 8 deflated; other values are written as given, raw
  bool utf8Flag = false;         // general-purpose flag bit 11
  const char* password = nullptr;  // traditional PKWARE encryption
  unsigned long dosDate = 0;     // DOS date (high word) and time; 0 for 1980-01-01 00:00
  std::string extra = {};        // extra field, in both the local and the central header
  unsigned versionMadeBy = 0;    // the system (high byte) and the version that made it
  unsigned long externalAttributes = 0;
};

// An Info-ZIP Unicode Path extra field (0x7075), version 1, that gives `utf8` as the name stored
// as `stored` (its CRC-32 is that of `stored`).
std::string UnicodePathField(const std::string& stored, const std::string& utf8);

// Writes a ZIP archive with minizip's writer; false when it could not be written.
bool MakeZip(const std::wstring& path, const std::vector<ZipEntry>& entries);

// One deflated member of `size` zero bytes, written a block at a time.
bool MakeZipOfZeros(const std::wstring& path, const std::string& name, unsigned long long size,
                    const std::vector<ZipEntry>& after = {});
