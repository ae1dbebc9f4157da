#include "unlha32/LzhHeader.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <vector>

#include "common/Bytes.h"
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

// The fields that every header level has in its first 22 bytes.
constexpr size_t kHeaderSizeAt = 0;     // 1 byte in levels 0 and 1, 2 bytes in level 2; in level 3
                                        // the width of its size fields (2 bytes, always 4)
constexpr size_t kChecksumAt = 1;       // 1 byte, levels 0 and 1
constexpr size_t kMethodAt = 2;         // 5 bytes, such as "-lh5-"
constexpr size_t kMethodLength = 5;     // bytes
constexpr size_t kPackedSizeAt = 7;     // 4 bytes
constexpr size_t kSizeAt = 11;          // 4 bytes
constexpr size_t kTimeAt = 15;          // 4 bytes: MS-DOS local time in levels 0 and 1, Unix seconds in 2 and 3
constexpr size_t kAttributesAt = 19;    // 1 byte: MS-DOS attributes from the systems that keep them
constexpr size_t kLevelAt = 20;         // 1 byte
constexpr size_t kCommonLength = 22;    // bytes read before the level is known

// Levels 0 and 1: the header size field counts the bytes after the size and the checksum.
constexpr size_t kSizeAndChecksumLength = 2;  // bytes
constexpr size_t kNameLengthAt = 21;          // 1 byte
constexpr size_t kNameAt = 22;                // the name, then these after it:
constexpr size_t kDataCrcAfterName = 0;       // 2 bytes
constexpr size_t kOsTypeAfterName = 2;        // 1 byte, level 1
constexpr size_t kUnixAreaAfterName = 2;      // to the header's end, level 0
constexpr size_t kLevel0MinHeaderSize = 22;   // bytes the size field counts with an empty name
constexpr size_t kLevel1MinHeaderSize = 25;   // the same with the OS type and a next-header size

// Level 0's Unix area: system byte, a zero, the time, and the mode, user and group last.
constexpr size_t kUnixAreaMinLength = 12;   // bytes
constexpr size_t kUnixAreaTimeAt = 2;       // 4 bytes, Unix seconds
constexpr size_t kUnixAreaModeFromEnd = 6;  // 2 bytes

// Levels 2 and 3.
constexpr size_t kLevel23DataCrcAt = 21;       // 2 bytes
constexpr size_t kLevel23OsTypeAt = 23;        // 1 byte
constexpr size_t kLevel2FirstExtensionAt = 24;  // its 2-byte size field
constexpr size_t kLevel2BaseLength = 26;        // bytes, with the first extension's size
constexpr size_t kLevel3HeaderLengthAt = 24;    // 4 bytes, the whole header
constexpr size_t kLevel3FirstExtensionAt = 28;  // its 4-byte size field
constexpr size_t kLevel3BaseLength = 32;        // bytes, with the first extension's size
constexpr uint16_t kLevel3FieldWidth = 4;       // bytes, as kHeaderSizeAt gives it
// The size field of an extended header in levels 1 and 2.
constexpr size_t kExtensionSizeLength = 2;  // bytes
// Enough of any header for DeclaredHeaderLength.
constexpr size_t kDeclaredLengthBytes = kLevel3FirstExtensionAt;

// LHA for OS-9/68k marks its level 2 headers with this OS type.
constexpr uint8_t kOs9 = 'K';
// The systems whose headers hold MS-DOS attributes: MS-DOS, OS/2, Windows 95 and NT, Human68k,
// and no system byte at all (level 0 from MS-DOS). Others put their own bits there (Amiga's
// protection bits), or a Unix mode beside them, which never makes a file read-only.
constexpr char kDosSystems[] = {0, 'M', '2', 'w', 'W', 'H'};

// Extended headers: a type byte, the data, and the next one's size field.
constexpr uint8_t kExtensionHeaderCrc = 0x00;    // 2 bytes, then information the reader skips
constexpr uint8_t kExtensionFileName = 0x01;
constexpr uint8_t kExtensionFolderName = 0x02;   // pieces separated by kPieceSeparator
constexpr uint8_t kExtensionWindowsTimes = 0x41;  // creation, modification, access: 8 bytes each
constexpr size_t kWindowsModifiedAt = 8;
constexpr size_t kWindowsTimesLength = 24;
constexpr uint8_t kExtensionSizes = 0x42;        // packed size, size: 8 bytes each
constexpr size_t kSizesLength = 16;
constexpr uint8_t kExtensionUtf16FileName = 0x44;
constexpr uint8_t kExtensionUtf16FolderName = 0x45;
constexpr uint8_t kExtensionCodePage = 0x46;     // 4 bytes
constexpr uint8_t kExtensionDosAttributes = 0x40;  // 2 bytes
constexpr uint8_t kExtensionUnixMode = 0x50;     // 2 bytes
constexpr uint8_t kExtensionUnixTime = 0x54;     // 4 bytes, Unix seconds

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

uint64_t UnixTimeTicks(uint32_t seconds) { return seconds == 0 ? 0 : kUnixEpochTicks + seconds * kTicksPerSecond; }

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
  std::optional<uint16_t> dosAttributes;         // 0x40
  std::optional<size_t> crcAt;                   // 0x00: where its CRC lies in the header
  std::optional<uint16_t> unixMode;              // 0x50
  std::optional<uint64_t> packedSize, size;      // 0x42
  uint64_t windowsTime = 0;                      // 0x41
  uint64_t unixTime = 0;                         // 0x54
};

std::wstring Utf16Text(const uint8_t* data, size_t length) {
  std::wstring text;
  for (size_t i = 0; i + 1 < length; i += 2) {
    const wchar_t unit = wchar_t(ReadLittle16(data + i));
    text += unit == 0xFFFF ? L'/' : unit;
  }
  return text;
}

void ReadExtension(uint8_t type, const uint8_t* data, size_t length, size_t at, Extensions& ext) {
  const char* text = reinterpret_cast<const char*>(data);
  switch (type) {
    case kExtensionHeaderCrc:
      if (length >= 2) ext.crcAt = at;
      break;
    case kExtensionFileName:
      ext.fileName.emplace(text, length);
      break;
    case kExtensionFolderName:
      ext.folderName.emplace(text, length);
      break;
    case kExtensionWindowsTimes:
      if (length >= kWindowsTimesLength) ext.windowsTime = ReadLittle64(data + kWindowsModifiedAt);
      break;
    case kExtensionSizes:
      if (length >= kSizesLength) {
        ext.packedSize = ReadLittle64(data);
        ext.size = ReadLittle64(data + 8);
      }
      break;
    case kExtensionUtf16FileName:
      ext.utf16FileName = Utf16Text(data, length);
      break;
    case kExtensionUtf16FolderName:
      ext.utf16FolderName = Utf16Text(data, length);
      break;
    case kExtensionCodePage:
      if (length >= 4) ext.codePage = ReadLittle32(data);
      break;
    case kExtensionDosAttributes:
      if (length >= 2) ext.dosAttributes = ReadLittle16(data);
      break;
    case kExtensionUnixMode:
      if (length >= 2) ext.unixMode = ReadLittle16(data);
      break;
    case kExtensionUnixTime:
      if (length >= 4) ext.unixTime = UnixTimeTicks(ReadLittle32(data));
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
    const uint64_t size = fieldSize == 4 ? ReadLittle32(&raw[at]) : ReadLittle16(&raw[at]);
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

// A level 0 header may end in a Unix area.
void ReadUnixArea(const uint8_t* area, size_t length, Member& member, Extensions& ext) {
  if (length < kUnixAreaMinLength || area[1] != 0 || (area[0] != 'U' && area[0] != kOs9)) return;
  member.osType = area[0];
  ext.unixTime = UnixTimeTicks(ReadLittle32(area + kUnixAreaTimeAt));
  // OS-9/68k writes the same area with its own permission bits, which hold no file type.
  if (area[0] == 'U') ext.unixMode = ReadLittle16(area + length - kUnixAreaModeFromEnd);
}

// Levels 0 and 1: a one-byte size and checksum, the name in the base header; level 1 adds
// extended headers whose sizes the packed size includes.
bool ParseLevel01(RawHeader& raw, Member& member, Extensions& ext, std::string& baseName) {
  const uint8_t level = raw.bytes[kLevelAt];
  const size_t headerSize = raw.bytes[kHeaderSizeAt];
  const size_t minSize = level == 0 ? kLevel0MinHeaderSize : kLevel1MinHeaderSize;
  if (headerSize < minSize || !raw.ExtendTo(headerSize + kSizeAndChecksumLength)) return false;
  const uint8_t* b = raw.bytes.data();
  unsigned sum = 0;
  for (size_t i = kSizeAndChecksumLength; i < raw.bytes.size(); ++i) sum += b[i];
  if ((sum & 0xFF) != b[kChecksumAt]) return false;
  const size_t nameLength = b[kNameLengthAt];
  if (minSize + nameLength > headerSize) return false;
  baseName.assign(reinterpret_cast<const char*>(b + kNameAt), nameLength);
  const uint8_t* afterName = b + kNameAt + nameLength;
  member.crc = ReadLittle16(afterName + kDataCrcAfterName);
  member.modified = DosTimeTicks(ReadLittle32(b + kTimeAt));
  member.packedSize = ReadLittle32(b + kPackedSizeAt);
  if (level == 0) {
    ReadUnixArea(afterName + kUnixAreaAfterName, headerSize - kLevel0MinHeaderSize - nameLength, member, ext);
    return true;
  }
  member.osType = afterName[kOsTypeAfterName];
  const size_t chain = raw.bytes.size() - kExtensionSizeLength;
  for (;;) {
    const size_t next = ReadLittle16(&raw.bytes[raw.bytes.size() - kExtensionSizeLength]);
    if (next == 0) break;
    if (next < kExtensionSizeLength + 1 || next > member.packedSize || !raw.Extend(next)) return false;
    member.packedSize -= next;
  }
  return WalkExtensions(raw.bytes, chain, kExtensionSizeLength, ext);
}

// The header's length as its own size field gives it, from its first kDeclaredLengthBytes
// bytes: the base header of levels 0 and 1, whose extended headers count in the packed size,
// and the whole header of levels 2 and 3.
size_t DeclaredHeaderLength(const uint8_t* b) {
  switch (b[kLevelAt]) {
    case 0:
    case 1:
      return size_t(b[kHeaderSizeAt]) + kSizeAndChecksumLength;
    case 2:
      // LHA for OS-9/68k leaves its own size field out of the header size.
      return ReadLittle16(b + kHeaderSizeAt) + (b[kLevel23OsTypeAt] == kOs9 ? 2 : 0);
    default:
      return ReadLittle32(b + kLevel3HeaderLengthAt);
  }
}

// Levels 2 and 3: the whole header's size up front, names only in extended headers.
bool ParseLevel23(RawHeader& raw, Member& member, Extensions& ext) {
  const bool level3 = raw.bytes[kLevelAt] == 3;
  const size_t baseSize = level3 ? kLevel3BaseLength : kLevel2BaseLength;
  if (!raw.ExtendTo(baseSize)) return false;
  member.osType = raw.bytes[kLevel23OsTypeAt];
  if (level3 && ReadLittle16(raw.bytes.data() + kHeaderSizeAt) != kLevel3FieldWidth) return false;
  const size_t total = DeclaredHeaderLength(raw.bytes.data());
  if (total < baseSize || !raw.ExtendTo(total)) return false;
  const uint8_t* b = raw.bytes.data();
  member.crc = ReadLittle16(b + kLevel23DataCrcAt);
  member.modified = UnixTimeTicks(ReadLittle32(b + kTimeAt));
  member.packedSize = ReadLittle32(b + kPackedSizeAt);
  if (level3) return WalkExtensions(raw.bytes, kLevel3FirstExtensionAt, kLevel3FieldWidth, ext);
  return WalkExtensions(raw.bytes, kLevel2FirstExtensionAt, kExtensionSizeLength, ext);
}

// The CRC of the 0x00 extended header covers the whole header with its own field zeroed.
bool HeaderCrcMatches(std::vector<uint8_t>& raw, const Extensions& ext) {
  if (!ext.crcAt) return true;
  const size_t at = *ext.crcAt;
  const uint16_t stored = ReadLittle16(&raw[at]);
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
  if (p[0] != '-' || p[kMethodLength - 1] != '-') return false;
  // "-pms-" marks a PMarc self-extractor's own code, not a member.
  return p[1] == 'l' || (p[1] == 'p' && p[2] == 'm' && p[3] != 's');
}

}  // namespace

HeaderStatus ReadMember(ArchiveFile& file, uint64_t offset, UINT codePage, Member& member) {
  RawHeader raw(file, offset);
  raw.bytes.resize(kCommonLength);
  const size_t have = file.ReadAt(offset, raw.bytes.data(), raw.bytes.size());
  const uint8_t level = raw.bytes[kLevelAt];
  // A zero byte closes the archive; a level 2 header's size may have a zero low byte.
  if (have == 0 || (raw.bytes[kHeaderSizeAt] == 0 && (have <= kLevelAt || level != 2))) return HeaderStatus::kEnd;
  const uint8_t* method = &raw.bytes[kMethodAt];
  if (have < raw.bytes.size() || method[0] != '-' || method[kMethodLength - 1] != '-') return HeaderStatus::kDamaged;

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
  memcpy(member.method, &raw.bytes[kMethodAt], kMethodLength);
  // LHARK stores its own method under the name -lh7-, marked by a blank system byte.
  if (level == 1 && member.osType == ' ' && strcmp(member.method, "-lh7-") == 0) member.method[2] = 'k';
  member.size = ext.size ? *ext.size : ReadLittle32(&raw.bytes[kSizeAt]);
  if (ext.packedSize) member.packedSize = *ext.packedSize;
  if (member.packedSize > UINT64_MAX - member.dataOffset) return HeaderStatus::kDamaged;
  if (ext.windowsTime != 0) {
    member.modified = ext.windowsTime;
  } else if (ext.unixTime != 0) {
    member.modified = ext.unixTime;
  }
  SetName(ext, baseName, codePage, member);
  SetKind(ext, member);
  if (std::find(std::begin(kDosSystems), std::end(kDosSystems), char(member.osType)) != std::end(kDosSystems)) {
    member.dosAttributes = ext.dosAttributes ? *ext.dosAttributes : raw.bytes[kAttributesAt];
  }
  return HeaderStatus::kMember;
}

bool FindFirstMember(ArchiveFile& file, UINT codePage, FirstMember& first) {
  std::vector<uint8_t> lead(kLeadInSize + kDeclaredLengthBytes);
  const size_t have = file.ReadAt(0, lead.data(), lead.size());
  Member member;
  // A stub's code and tables may hold method ids whose "headers" fail too; a damaged header of
  // the archive is told from them by where it lies, at the start of the file or just before the
  // first member, as its own sizes say.
  bool damagedAtStart = false;
  std::vector<uint64_t> damagedEnds;
  int tried = 0;
  for (size_t at = 0; at < kLeadInSize && at + kMethodAt + kMethodLength <= have && tried < kMaxCandidates; ++at) {
    if (!LooksLikeMethod(&lead[at + kMethodAt])) continue;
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
    } else if (at + kDeclaredLengthBytes <= have) {
      damagedEnds.push_back(at + DeclaredHeaderLength(&lead[at]) + ReadLittle32(&lead[at + kPackedSizeAt]));
    }
  }
  return false;
}

}  // namespace unlha32
