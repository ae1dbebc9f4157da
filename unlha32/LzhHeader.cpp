#include "unlha32/LzhHeader.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <vector>

#include "common/Decode.h"

namespace unlha32 {
namespace {

// Level 3 sizes are 32-bit; this bounds what one header may make us read and hold.
constexpr size_t kMaxHeaderSize = 1024 * 1024;
// Self-extractor stubs and other leading data longer than this are not searched.
constexpr size_t kLeadInSize = 65536;
// Leading data may hold many chance matches of a method name, and trying one may read up to
// kMaxHeaderSize; a hostile file must not make opening it slow.
constexpr int kMaxCandidates = 64;
constexpr uint16_t kUnixTypeMask = 0170000;
constexpr uint16_t kUnixSymlink = 0120000;
// Name pieces are separated by this byte, which is no part of a character in the East-Asian
// code pages, and in UTF-16 names by the unit 0xFFFF.
constexpr char kPieceSeparator = char(0xFF);

uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t U32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
uint64_t U64(const uint8_t* p) { return U32(p) | (uint64_t(U32(p + 4)) << 32); }

// CRC-16 with the reflected polynomial 0xA001, as LZH headers and data use it.
uint16_t Crc16(const std::vector<uint8_t>& bytes) {
  static const std::array<uint16_t, 256> table = [] {
    std::array<uint16_t, 256> entries{};
    for (unsigned i = 0; i < 256; ++i) {
      unsigned crc = i;
      for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
      entries[i] = uint16_t(crc);
    }
    return entries;
  }();
  uint16_t crc = 0;
  for (uint8_t byte : bytes) crc = uint16_t((crc >> 8) ^ table[(crc ^ byte) & 0xFF]);
  return crc;
}

uint64_t UnixTimeTicks(uint32_t seconds) { return seconds == 0 ? 0 : kUnixEpochTicks + uint64_t(seconds) * 10000000; }

// Level 0 and 1 headers hold an MS-DOS time in the archiver's local time.
uint64_t DosTimeTicks(uint32_t dosTime) {
  FILETIME local, utc;
  if (dosTime == 0 || !DosDateTimeToFileTime(HIWORD(dosTime), LOWORD(dosTime), &local) ||
      !LocalFileTimeToFileTime(&local, &utc)) {
    return 0;
  }
  return (uint64_t(utc.dwHighDateTime) << 32) | utc.dwLowDateTime;
}

// What the extended headers, or a level 0 header's Unix area, add to the base header.
struct Extensions {
  std::optional<std::string> fileName;           // 0x01
  std::optional<std::string> folderName;         // 0x02
  std::optional<std::wstring> utf16FileName;     // 0x44
  std::optional<std::wstring> utf16FolderName;   // 0x45
  std::optional<UINT> codePage;                  // 0x46
  std::optional<size_t> crcAt;                   // 0x00: where its CRC lies in the header
  std::optional<uint16_t> unixMode;              // 0x50
  std::optional<uint64_t> packedSize, size;      // 0x42
  uint64_t windowsTime = 0;                      // 0x41
  uint64_t unixTime = 0;                         // 0x54
};

std::wstring Utf16Text(const uint8_t* data, size_t length) {
  std::wstring text;
  for (size_t i = 0; i + 1 < length; i += 2) {
    const wchar_t unit = wchar_t(U16(data + i));
    text += unit == 0xFFFF ? L'/' : unit;
  }
  return text;
}

void ReadExtension(uint8_t type, const uint8_t* data, size_t length, size_t at, Extensions& ext) {
  const char* text = reinterpret_cast<const char*>(data);
  switch (type) {
    case 0x00:
      if (length >= 2) ext.crcAt = at;
      break;
    case 0x01:
      ext.fileName.emplace(text, length);
      break;
    case 0x02:
      ext.folderName.emplace(text, length);
      break;
    case 0x41:
      if (length >= 24) ext.windowsTime = U64(data + 8);
      break;
    case 0x42:
      if (length >= 16) {
        ext.packedSize = U64(data);
        ext.size = U64(data + 8);
      }
      break;
    case 0x44:
      ext.utf16FileName = Utf16Text(data, length);
      break;
    case 0x45:
      ext.utf16FolderName = Utf16Text(data, length);
      break;
    case 0x46:
      if (length >= 4) ext.codePage = U32(data);
      break;
    case 0x50:
      if (length >= 2) ext.unixMode = U16(data);
      break;
    case 0x54:
      if (length >= 4) ext.unixTime = UnixTimeTicks(U32(data));
      break;
    default:
      break;
  }
}

// Walks the chain of extended headers whose first size field is at `at`. A size field is
// `fieldSize` bytes (4 in level 3, else 2) and counts the type byte, the data and the next
// size field. False when a size runs past the header.
bool WalkExtensions(const std::vector<uint8_t>& raw, size_t at, size_t fieldSize, Extensions& ext) {
  for (;;) {
    if (at + fieldSize > raw.size()) return false;
    const uint64_t size = fieldSize == 4 ? U32(&raw[at]) : U16(&raw[at]);
    if (size == 0) return true;
    if (size < fieldSize + 1 || size > raw.size() - at - fieldSize) return false;
    const size_t type = at + fieldSize;
    ReadExtension(raw[type], &raw[type + 1], size_t(size) - fieldSize - 1, type + 1, ext);
    at += size_t(size);
  }
}

// The header's bytes, read from the archive as the header's own size fields ask.
class RawHeader {
 public:
  RawHeader(ArchiveFile& file, uint64_t offset) : file_(file), offset_(offset) {}
  // Appends the next `count` bytes; false when the file ends first or the header would grow
  // past kMaxHeaderSize.
  bool Extend(size_t count) {
    if (count > kMaxHeaderSize - bytes.size()) return false;
    const size_t old = bytes.size();
    bytes.resize(old + count);
    return file_.ReadAt(offset_ + old, bytes.data() + old, count) == count;
  }
  bool ExtendTo(size_t total) { return total <= bytes.size() || Extend(total - bytes.size()); }

  std::vector<uint8_t> bytes;

 private:
  ArchiveFile& file_;
  uint64_t offset_;
};

// A level 0 header may end in a Unix area: system byte, 0, time, and the mode, user and group
// as its last six bytes.
void ReadUnixArea(const uint8_t* area, size_t length, Member& member, Extensions& ext) {
  if (length < 12 || area[1] != 0 || (area[0] != 'U' && area[0] != 'K')) return;
  member.osType = area[0];
  ext.unixTime = UnixTimeTicks(U32(area + 2));
  // OS-9/68k writes the same area with its own permission bits, which hold no file type.
  if (area[0] == 'U') ext.unixMode = U16(area + length - 6);
}

// Levels 0 and 1: a one-byte size and checksum, the name in the base header; level 1 adds
// extended headers whose sizes the packed size includes.
bool ParseLevel01(RawHeader& raw, Member& member, Extensions& ext, std::string& baseName) {
  const uint8_t level = raw.bytes[20];
  const size_t headerSize = raw.bytes[0];
  const size_t minSize = level == 0 ? 22 : 25;
  if (headerSize < minSize || !raw.ExtendTo(headerSize + 2)) return false;
  const uint8_t* b = raw.bytes.data();
  unsigned sum = 0;
  for (size_t i = 2; i < raw.bytes.size(); ++i) sum += b[i];
  if ((sum & 0xFF) != b[1]) return false;
  const size_t nameLength = b[21];
  if (minSize + nameLength > headerSize) return false;
  baseName.assign(reinterpret_cast<const char*>(b + 22), nameLength);
  member.crc = U16(b + 22 + nameLength);
  member.modified = DosTimeTicks(U32(b + 15));
  member.packedSize = U32(b + 7);
  if (level == 0) {
    ReadUnixArea(b + 24 + nameLength, headerSize - 22 - nameLength, member, ext);
    return true;
  }
  member.osType = b[24 + nameLength];
  const size_t chain = raw.bytes.size() - 2;
  for (;;) {
    const size_t next = U16(&raw.bytes[raw.bytes.size() - 2]);
    if (next == 0) break;
    if (next < 3 || next > member.packedSize || !raw.Extend(next)) return false;
    member.packedSize -= next;
  }
  return WalkExtensions(raw.bytes, chain, 2, ext);
}

// The header's length as its own size field gives it, from its first 28 bytes (24 but for
// level 3): the base header of levels 0 and 1, whose extended headers count in the packed size,
// and the whole header of levels 2 and 3.
size_t DeclaredHeaderLength(const uint8_t* b) {
  switch (b[20]) {
    case 0:
    case 1:
      return size_t(b[0]) + 2;
    case 2:
      // LHA for OS-9/68k leaves its own size field out of the header size.
      return U16(b) + (b[23] == 'K' ? 2 : 0);
    default:
      return U32(b + 24);
  }
}

// Levels 2 and 3: the whole header's size up front, names only in extended headers.
bool ParseLevel23(RawHeader& raw, Member& member, Extensions& ext) {
  const bool level3 = raw.bytes[20] == 3;
  const size_t baseSize = level3 ? 32 : 26;
  if (!raw.ExtendTo(baseSize)) return false;
  member.osType = raw.bytes[23];
  if (level3 && U16(raw.bytes.data()) != 4) return false;
  const size_t total = DeclaredHeaderLength(raw.bytes.data());
  if (total < baseSize || !raw.ExtendTo(total)) return false;
  const uint8_t* b = raw.bytes.data();
  member.crc = U16(b + 21);
  member.modified = UnixTimeTicks(U32(b + 15));
  member.packedSize = U32(b + 7);
  return WalkExtensions(raw.bytes, level3 ? 28 : 24, level3 ? 4 : 2, ext);
}

// The CRC of the 0x00 extended header covers the whole header with its own field zeroed.
bool HeaderCrcMatches(std::vector<uint8_t>& raw, const Extensions& ext) {
  if (!ext.crcAt) return true;
  const size_t at = *ext.crcAt;
  const uint16_t stored = U16(&raw[at]);
  raw[at] = raw[at + 1] = 0;
  return Crc16(raw) == stored;
}

// Splits at the piece separator, decodes each piece with the code page and joins them with '/'.
// Only the decoded text is searched for '\' and '/', so a trail byte 0x5C stays in its character.
std::wstring DecodeName(const std::string& bytes, UINT codePage) {
  std::wstring name;
  size_t start = 0;
  for (;;) {
    const size_t end = std::min(bytes.find(kPieceSeparator, start), bytes.size());
    const int length = int(end - start);
    if (length > 0) name += DecodeStoredName(&bytes[start], size_t(length), codePage);
    if (end == bytes.size()) return name;
    name += L'/';
    start = end + 1;
  }
}

bool EndsInSeparator(const std::wstring& name) { return !name.empty() && (name.back() == L'/' || name.back() == L'\\'); }

std::wstring AsFolder(std::wstring name) {
  if (!name.empty() && !EndsInSeparator(name)) name += L'/';
  return name;
}

// The bytes of the folder's and the file's names that MemberName decodes with a code page (not
// those that a UTF-16 name replaces), joined as the decoded names are.
std::string StoredName(const Extensions& ext, const std::string& baseName) {
  std::string name;
  if (ext.folderName && !ext.utf16FolderName) {
    name = *ext.folderName;
    std::replace(name.begin(), name.end(), kPieceSeparator, '/');
    if (!name.empty() && name.back() != '/') name += '/';
  }
  if (!ext.utf16FileName) name += ext.fileName ? *ext.fileName : baseName;
  return name;
}

std::wstring MemberName(const Extensions& ext, const std::string& baseName, UINT codePage) {
  std::wstring folder;
  if (ext.utf16FolderName) {
    folder = AsFolder(*ext.utf16FolderName);
  } else if (ext.folderName) {
    folder = AsFolder(DecodeName(*ext.folderName, codePage));
  }
  std::wstring name = folder;
  if (ext.utf16FileName) {
    name += *ext.utf16FileName;
  } else {
    name += DecodeName(ext.fileName ? *ext.fileName : baseName, codePage);
  }
  return name;
}

void SetName(const Extensions& ext, const std::string& baseName, UINT codePage, Member& member) {
  member.name = MemberName(ext, baseName, codePage);
  member.storedName = StoredName(ext, baseName);
  // Some archivers put a comment after a zero byte in the name.
  member.name.resize(wcslen(member.name.c_str()));
  member.storedName.resize(strlen(member.storedName.c_str()));
  member.statedCodePage = ext.codePage ? *ext.codePage : 0;
  const bool allUtf16 = member.storedName.empty() && (ext.utf16FolderName || ext.utf16FileName);
  member.nameEncodingKnown = allUtf16 || member.statedCodePage != 0;
}

// A Unix link mode marks a symbolic link, stored as "name|target" (whatever the method), and
// "-lhd-" a folder.
void SetKind(const Extensions& ext, Member& member) {
  if (ext.unixMode && (*ext.unixMode & kUnixTypeMask) == kUnixSymlink) {
    member.kind = UNLHA_KIND_SYMLINK;
    member.name.resize(std::min(member.name.find(L'|'), member.name.size()));
    return;
  }
  // An Amiga archiver stores empty folders as empty -lh0- files named with a final separator.
  if (member.size == 0 && EndsInSeparator(member.name)) memcpy(member.method, "-lhd-", 5);
  if (strcmp(member.method, "-lhd-") != 0) return;
  member.kind = UNLHA_KIND_FOLDER;
  member.name = AsFolder(member.name);
}

bool LooksLikeMethod(const uint8_t* p) {
  if (p[0] != '-' || p[4] != '-') return false;
  // "-pms-" marks a PMarc self-extractor's own code, not a member.
  return p[1] == 'l' || (p[1] == 'p' && p[2] == 'm' && p[3] != 's');
}

}  // namespace

HeaderStatus ReadMember(ArchiveFile& file, uint64_t offset, UINT codePage, Member& member) {
  RawHeader raw(file, offset);
  raw.bytes.resize(22);
  const size_t have = file.ReadAt(offset, raw.bytes.data(), raw.bytes.size());
  const uint8_t level = raw.bytes[20];
  // A zero byte closes the archive; a level 2 header's size may have a zero low byte.
  if (have == 0 || (raw.bytes[0] == 0 && (have < 21 || level != 2))) return HeaderStatus::kEnd;
  if (have < raw.bytes.size() || raw.bytes[2] != '-' || raw.bytes[6] != '-') return HeaderStatus::kDamaged;

  member = Member();
  Extensions ext;
  std::string baseName;
  bool parsed = false;
  if (level <= 1) {
    parsed = ParseLevel01(raw, member, ext, baseName);
  } else if (level <= 3) {
    parsed = ParseLevel23(raw, member, ext);
  }
  if (!parsed || !HeaderCrcMatches(raw.bytes, ext)) return HeaderStatus::kDamaged;

  member.headerOffset = offset;
  member.dataOffset = offset + raw.bytes.size();
  member.level = level;
  memcpy(member.method, &raw.bytes[2], 5);
  // LHARK stores its own method under the name -lh7-, marked by a blank system byte.
  if (level == 1 && member.osType == ' ' && strcmp(member.method, "-lh7-") == 0) member.method[2] = 'k';
  member.size = ext.size ? *ext.size : U32(&raw.bytes[11]);
  if (ext.packedSize) member.packedSize = *ext.packedSize;
  if (member.packedSize > UINT64_MAX - member.dataOffset) return HeaderStatus::kDamaged;
  if (ext.windowsTime != 0) {
    member.modified = ext.windowsTime;
  } else if (ext.unixTime != 0) {
    member.modified = ext.unixTime;
  }
  SetName(ext, baseName, codePage, member);
  SetKind(ext, member);
  return HeaderStatus::kMember;
}

bool FindFirstMember(ArchiveFile& file, UINT codePage, FirstMember& first) {
  std::vector<uint8_t> lead(kLeadInSize + 28);
  const size_t have = file.ReadAt(0, lead.data(), lead.size());
  Member member;
  // A stub's code and tables may hold method ids whose "headers" fail too; a damaged header of
  // the archive is told from them by where it lies, at the start of the file or just before the
  // first member, as its own sizes say.
  bool damagedAtStart = false;
  std::vector<uint64_t> damagedEnds;
  int tried = 0;
  for (size_t at = 0; at < kLeadInSize && at + 7 <= have && tried < kMaxCandidates; ++at) {
    if (!LooksLikeMethod(&lead[at + 2])) continue;
    ++tried;
    const HeaderStatus status = ReadMember(file, at, codePage, member);
    if (status == HeaderStatus::kMember) {
      first.offset = at;
      first.afterDamage = damagedAtStart || std::count(damagedEnds.begin(), damagedEnds.end(), at) > 0;
      return true;
    }
    if (status != HeaderStatus::kDamaged) continue;
    if (at == 0) {
      damagedAtStart = true;
    } else if (at + 28 <= have) {
      damagedEnds.push_back(at + DeclaredHeaderLength(&lead[at]) + U32(&lead[at + 7]));
    }
  }
  return false;
}

}  // namespace unlha32
