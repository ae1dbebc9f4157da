#include "tests/support/RarWriter.h"

#include <windows.h>
#include <zlib.h>

#include <cstdint>

namespace {

// A fixed time keeps the archives byte for byte the same between runs: 2024-01-02 03:04:06.
const uint32_t kDosTime = (44u << 25) | (1u << 21) | (2u << 16) | (3u << 11) | (4u << 5) | 3u;
const uint32_t kUnixTime = 1704164646;

void Put16(std::string& out, uint32_t value) {
  out += char(value & 0xff);
  out += char((value >> 8) & 0xff);
}

void Put32(std::string& out, uint32_t value) {
  Put16(out, value & 0xffff);
  Put16(out, value >> 16);
}

// RAR 5's variable-length integer: seven bits a byte, lowest first, high bit set on all but the
// last byte.
void PutVint(std::string& out, uint64_t value) {
  while (value >= 0x80) {
    out += char((value & 0x7f) | 0x80);
    value >>= 7;
  }
  out += char(value);
}

std::string Vint(uint64_t value) {
  std::string out;
  PutVint(out, value);
  return out;
}

uint32_t Crc32(const std::string& bytes) {
  return uint32_t(crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), uInt(bytes.size())));
}

std::string Utf16Le(const std::wstring& text) {
  std::string out;
  for (wchar_t unit : text) Put16(out, unit);
  return out;
}

std::string Utf8(const std::wstring& text) {
  if (text.empty()) return std::string();
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0,
                                       nullptr, nullptr);
  std::string out(size_t(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), &out[0], size, nullptr, nullptr);
  return out;
}

// RAR 4 block format.

const int kMainBlock4 = 0x73;
const int kFileBlock4 = 0x74;
const int kServiceBlock4 = 0x7a;
const int kEndBlock4 = 0x7b;
const uint32_t kLongBlock = 0x8000;  // an ADD_SIZE (the packed size) follows the fixed fields
const uint32_t kSkipIfUnknown = 0x4000;
const uint32_t kUnicodeName = 0x0200;
const uint32_t kSplitBefore4 = 0x0001;
const uint32_t kFolderWindow = 0x00e0;  // the dictionary-size bits all set mark a folder
const int kHostWin32 = 2;
const int kHostUnix = 3;
const uint32_t kUnixSymlink = 0xa1ff;  // S_IFLNK and rwxrwxrwx
const int kUnpackVersion = 29;
const int kStored4 = 0x30;

// The header checksum is the low half of the CRC32 of the header after the checksum itself.
std::string Block4(int type, uint32_t flags, const std::string& fields) {
  std::string header;
  header += char(type);
  Put16(header, flags);
  Put16(header, uint32_t(2 + 1 + 2 + 2 + fields.size()));
  header += fields;
  std::string block;
  Put16(block, Crc32(header) & 0xffff);
  return block + header;
}

bool IsAscii(const std::wstring& text) {
  for (wchar_t unit : text) {
    if (unit >= 0x80) return false;
  }
  return true;
}

// The Unicode name form: a narrow name for readers that know no better, a zero byte, then the
// UTF-16 name coded as the library decodes it. Only its plainest code is used: a flag byte
// 0xAA says that each of the next four code units is stored whole, low byte first.
std::string UnicodeName4(const std::wstring& name) {
  std::string out;
  for (wchar_t unit : name) out += unit < 0x80 ? char(unit) : '_';
  out += '\0';
  out += '\0';  // the high byte that the shorter codes share; they are not used
  for (size_t i = 0; i < name.size(); ++i) {
    if (i % 4 == 0) out += char(0xaa);
    Put16(out, name[i]);
  }
  return out;
}

// The fields common to file and service headers, up to and including the stored name.
std::string FileFields4(const std::string& data, uint32_t attributes, const std::string& name,
                        int host = kHostWin32) {
  std::string fields;
  Put32(fields, uint32_t(data.size()));  // packed size
  Put32(fields, uint32_t(data.size()));  // unpacked size
  fields += char(host);
  Put32(fields, Crc32(data));
  Put32(fields, kDosTime);
  fields += char(kUnpackVersion);
  fields += char(kStored4);
  Put16(fields, uint32_t(name.size()));
  Put32(fields, attributes);
  return fields + name;
}

// RAR 5 format.

const int kMainBlock5 = 1;
const int kFileBlock5 = 2;
const int kServiceBlock5 = 3;
const int kEndBlock5 = 5;
const uint64_t kHasExtra = 0x01;
const uint64_t kHasData = 0x02;
const uint64_t kSplitBefore5 = 0x08;
const uint64_t kChild = 0x20;  // a service header that belongs to the file before it
const uint64_t kIsFolder = 0x01;
const uint64_t kHasUnixTime = 0x02;
const uint64_t kHasCrc = 0x04;
const int kRedirectionRecord = 0x05;  // the extra record of a link
const int kUnixSymlink5 = 1;
const int kHardLink = 4;
const uint64_t kLinkToFolder = 0x01;  // the redirection record's flag for a link to a folder
const int kSubDataRecord = 0x07;  // the extra record that carries a stream header's name
const int kHostWindows5 = 0;
const int kHostUnix5 = 1;

// The header checksum is the CRC32 of the size field and all that follows it in the header.
std::string Block5(uint64_t type, uint64_t flags, const std::string& fields,
                   const std::string& extra, const std::string& data) {
  if (!extra.empty()) flags |= kHasExtra;
  if (!data.empty()) flags |= kHasData;
  std::string header = Vint(type) + Vint(flags);
  if (!extra.empty()) PutVint(header, extra.size());
  if (!data.empty()) PutVint(header, data.size());
  header += fields + extra;
  const std::string sized = Vint(header.size()) + header;
  std::string block;
  Put32(block, Crc32(sized));
  return block + sized + data;
}

std::string SlashSeparated(std::wstring name) {
  for (wchar_t& unit : name) {
    if (unit == L'\\') unit = L'/';
  }
  return Utf8(name);
}

// `size` is the unpacked size the header gives.
std::string FileFields5(uint64_t fileFlags, uint64_t size, const std::string& data, uint64_t attributes,
                        const std::string& name, int host = kHostWindows5) {
  std::string fields = Vint(fileFlags | kHasUnixTime) + Vint(size) + Vint(attributes);
  Put32(fields, kUnixTime);
  if (fileFlags & kHasCrc) Put32(fields, Crc32(data));
  PutVint(fields, 0);  // compression: version 0, stored, smallest dictionary
  PutVint(fields, host);
  return fields + Vint(name.size()) + name;
}

// The extra area with one redirection record: a link of `type` to `target`.
std::string Redirection5(int type, uint64_t flags, const std::wstring& target) {
  const std::string name = SlashSeparated(target);
  const std::string record = Vint(kRedirectionRecord) + Vint(type) + Vint(flags) + Vint(name.size()) + name;
  return Vint(record.size()) + record;
}

}  // namespace

std::string MakeRar4(const std::vector<RarMember>& members) {
  std::string archive("Rar!\x1a\x07\x00", 7);
  archive += Block4(kMainBlock4, 0, std::string(6, '\0'));
  for (const RarMember& member : members) {
    const bool link = !member.symlinkTo.empty();
    const std::string data = member.folder ? std::string() : link ? Utf8(member.symlinkTo) : member.data;
    const bool ascii = IsAscii(member.name);
    const std::string name =
        ascii ? std::string(member.name.begin(), member.name.end()) : UnicodeName4(member.name);
    const uint32_t flags = kLongBlock | (ascii ? 0 : kUnicodeName) | (member.folder ? kFolderWindow : 0) |
                           (member.splitBefore ? kSplitBefore4 : 0);
    const uint32_t attributes =
        link ? kUnixSymlink : member.folder ? FILE_ATTRIBUTE_DIRECTORY : member.attributes;
    archive += Block4(kFileBlock4, flags, FileFields4(data, attributes, name, link ? kHostUnix : kHostWin32)) + data;
    if (member.streamName.empty()) continue;
    // The stream's name follows the header name "STM" as raw UTF-16.
    const std::string fields = FileFields4(member.streamData, 0, "STM") + Utf16Le(member.streamName);
    archive += Block4(kServiceBlock4, kLongBlock, fields) + member.streamData;
  }
  archive += Block4(kEndBlock4, kSkipIfUnknown, std::string());
  return archive;
}

std::string MakeRar5(const std::vector<RarMember>& members) {
  std::string archive("Rar!\x1a\x07\x01\x00", 8);
  archive += Block5(kMainBlock5, 0, Vint(0), std::string(), std::string());
  for (const RarMember& member : members) {
    const bool hardLink = !member.hardLinkTo.empty();
    const bool symlink = !member.symlinkTo.empty();
    const std::string data = member.folder || hardLink || symlink ? std::string() : member.data;
    const std::string name = SlashSeparated(member.name);
    // A symbolic link's size is its target's length, as RAR gives it.
    const uint64_t size = member.declaredSize ? *member.declaredSize
                          : symlink           ? SlashSeparated(member.symlinkTo).size()
                                              : data.size();
    std::string fields;
    std::string extra;
    if (symlink) {
      fields = FileFields5(member.folder ? kIsFolder : 0, size, data, kUnixSymlink, name, kHostUnix5);
      extra = Redirection5(kUnixSymlink5, member.folder ? kLinkToFolder : 0, member.symlinkTo);
    } else if (member.folder) {
      fields = FileFields5(kIsFolder, size, data, FILE_ATTRIBUTE_DIRECTORY, name);
    } else {
      fields = FileFields5(member.dataCrc ? kHasCrc : 0, size, data, member.attributes, name);
    }
    if (hardLink) extra = Redirection5(kHardLink, 0, member.hardLinkTo);
    archive += Block5(kFileBlock5, member.splitBefore ? kSplitBefore5 : 0, fields, extra, data);
    if (member.streamName.empty()) continue;
    const std::string record = Vint(kSubDataRecord) + Utf8(member.streamName);
    archive += Block5(kServiceBlock5, kChild,
                      FileFields5(kHasCrc, member.streamData.size(), member.streamData, 0, "STM"),
                      Vint(record.size()) + record, member.streamData);
  }
  archive += Block5(kEndBlock5, 0, Vint(0), std::string(), std::string());
  return archive;
}

std::string AsVolume4(std::string archive) {
  constexpr size_t kMainHeader = 7;  // after the signature
  constexpr size_t kMainHeaderBytes = 13;
  archive[kMainHeader + 3] |= 0x01;  // a volume
  archive[kMainHeader + 4] |= 0x01;  // the first
  const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(&archive[kMainHeader + 2]), kMainHeaderBytes - 2);
  archive[kMainHeader] = char(crc & 0xff);
  archive[kMainHeader + 1] = char((crc >> 8) & 0xff);
  return archive;
}

std::string WithoutLast(const std::string& bytes, size_t count) { return bytes.substr(0, bytes.size() - count); }
