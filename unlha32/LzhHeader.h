#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "unlha32/ArchiveFile.h"
#include "unlha32/Unlha32.h"

namespace unlha32 {

// One member header, read from the archive with its name decoded.
struct Member {
  uint64_t headerOffset = 0;
  uint64_t dataOffset = 0;
  uint64_t packedSize = 0;
  uint64_t size = 0;
  uint64_t modified = 0;  // FILETIME ticks, UTC; 0 when the header has no time
  uint16_t crc = 0;
  char method[6] = {};    // "-lh5-", zero-terminated
  uint8_t level = 0;
  uint8_t osType = 0;
  // The MS-DOS attributes (read-only 0x01, hidden 0x02, system 0x04, archive 0x20), from a
  // header of a system that keeps them (MS-DOS and its kin); 0 from any other.
  uint16_t dosAttributes = 0;
  UnlhaMemberKind kind = UNLHA_KIND_FILE;
  // Folders joined by '/' (or by '\' where the archive stored it so); a folder ends in '/'.
  std::wstring name;
  // The bytes of the name that were decoded with a code page, as stored: the folder of extended
  // header 0x02 (its separator byte 0xFF turned into '/') and the file name, joined by '/'; a
  // part that the header gives in UTF-16 (0x44, 0x45) is left out. A level 0 or 1 name keeps
  // the separators it was stored with ('\' or '/'; a 0x5C may as well be a trail byte), and a
  // symbolic link's keeps its "|target". Nothing after a zero byte.
  std::string storedName;
  // True when the header itself says how its name is encoded: it gives every part of it in
  // UTF-16 (0x44, 0x45), or it names the code page it was written in (statedCodePage). The
  // stored bytes then tell nothing more about which code page to choose.
  bool nameEncodingKnown = false;
  // The code page that extended header 0x46 names (LHMelt and others write their system's);
  // 0 when there is none. Names are still decoded with the chosen code page.
  UINT statedCodePage = 0;

  uint64_t nextHeader() const { return dataOffset + packedSize; }
};

// A folder entry without a name (LHa for UNIX writes them in level 0) stands for the archive's
// top folder: there is nothing to extract, so it is not listed.
inline bool IsListed(const Member& member) { return member.kind != UNLHA_KIND_FOLDER || !member.name.empty(); }

enum class HeaderStatus { kMember, kEnd, kDamaged };

// Reads the member header at `offset`, decoding stored names with `codePage`. kEnd at the
// end of the file or at the archive's closing zero byte; kDamaged when the header is cut
// short, fails its checksum or CRC, or is malformed. Every read is bounded by the file.
HeaderStatus ReadMember(ArchiveFile& file, uint64_t offset, UINT codePage, Member& member);

// Where the search for the first member header ended.
struct FirstMember {
  uint64_t offset = 0;
  // The search stepped over a damaged member header to get there: one that failed its checks
  // at the very start of the file, or one that its own sizes make end where the first member
  // starts. Method ids in a stub's code or tables are not taken for damage.
  bool afterDamage = false;
};

// Finds the first member header within the file's first 64 KiB (after a self-extractor stub
// or other leading data, or after a damaged header). False when there is none: the file is
// not an LZH archive.
bool FindFirstMember(ArchiveFile& file, UINT codePage, FirstMember& first);

}  // namespace unlha32
