#include "tests/support/RarWriter.h"

#include <windows.h>

#include <bcrypt.h>
#include <zlib.h>

#include <cstdint>
#include <utility>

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

// The text in `codePage`, with the system's default character for what the page lacks.
std::string Narrow(const std::wstring& text, unsigned codePage) {
  if (text.empty()) return std::string();
  const int size = WideCharToMultiByte(codePage, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(size_t(size), '\0');
  WideCharToMultiByte(codePage, 0, text.data(), int(text.size()), &out[0], size, nullptr, nullptr);
  return out;
}

std::string Utf8(const std::wstring& text) { return Narrow(text, CP_UTF8); }

// RAR 4 block format.

const int kMainBlock4 = 0x73;
const int kFileBlock4 = 0x74;
const int kServiceBlock4 = 0x7a;
const int kEndBlock4 = 0x7b;
const uint32_t kLongBlock = 0x8000;  // an ADD_SIZE (the packed size) follows the fixed fields
const uint32_t kSkipIfUnknown = 0x4000;
const uint32_t kUnicodeName = 0x0200;
const uint32_t kSplitBefore4 = 0x0001;
const uint32_t kSplitAfter4 = 0x0002;
const uint32_t kSolidFile4 = 0x0010;  // the member's data continues the solid stream
const uint32_t kVolumeArchive = 0x0001;
const uint32_t kSolidArchive = 0x0008;
const uint32_t kNewNumbering = 0x0010;  // volumes named NAME.partN.rar
const uint32_t kFirstVolume = 0x0100;
const uint32_t kNextVolume = 0x0001;    // the end block of a volume that is not the last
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

// What a stored byte stands for alone in `codePage`; 0 when nothing.
wchar_t ByteChar(char byte, unsigned codePage) {
  if (static_cast<unsigned char>(byte) < 0x80) return wchar_t(byte);
  wchar_t wide = 0;
  return MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, &byte, 1, &wide, 1) == 1 ? wide : 0;
}

// The Unicode name form: the stored name for readers that know no better, a zero byte, the high
// byte that the shortest code shares (not used here), then codes of two flag bits, four to a
// flag byte that comes before their bytes: 2 stores a UTF-16 code unit whole, low byte first; 3
// copies a run of 2 to 129 units from the stored bytes at the same places (one byte: the run's
// length less 2), where they stand for the name's characters in `codePage` (none when 0).
std::string UnicodeName4(const std::wstring& name, const std::string& stored, unsigned codePage) {
  std::vector<std::pair<uint32_t, std::string>> codes;
  for (size_t i = 0; i < name.size();) {
    size_t run = 0;
    while (codePage != 0 && run < 129 && i + run < name.size() && i + run < stored.size() &&
           ByteChar(stored[i + run], codePage) == name[i + run]) {
      ++run;
    }
    if (run >= 2) {
      codes.emplace_back(3, std::string(1, char(run - 2)));
      i += run;
      continue;
    }
    std::string unit;
    Put16(unit, name[i++]);
    codes.emplace_back(2, unit);
  }
  std::string out = stored + '\0' + '\0';
  for (size_t at = 0; at < codes.size(); at += 4) {
    uint32_t flags = 0;
    std::string bytes;
    for (size_t k = at; k < at + 4; ++k) {
      flags <<= 2;
      if (k >= codes.size()) continue;
      flags |= codes[k].first;
      bytes += codes[k].second;
    }
    out += char(flags);
    out += bytes;
  }
  return out;
}

// The name field of a member's header, adding the Unicode name's flag to `flags` when it has one.
std::string StoredName4(const RarMember& member, uint32_t& flags) {
  if (member.codePage != 0) {
    const std::string stored = Narrow(member.name, member.codePage);
    if (!member.unicodeName) return stored;
    flags |= kUnicodeName;
    return UnicodeName4(member.name, stored, member.codePage);
  }
  if (IsAscii(member.name)) return std::string(member.name.begin(), member.name.end());
  flags |= kUnicodeName;
  std::string placeholder;
  for (wchar_t unit : member.name) placeholder += unit < 0x80 ? char(unit) : '_';
  return UnicodeName4(member.name, placeholder, 0);
}

// The fields common to file and service headers, up to and including the stored name. A part of
// a member split over volumes has its own packed size and, but in the last part, its own CRC.
std::string FileFields4(uint32_t packed, uint32_t unpacked, uint32_t crc, uint32_t attributes, const std::string& name,
                        int host) {
  std::string fields;
  Put32(fields, packed);
  Put32(fields, unpacked);
  fields += char(host);
  Put32(fields, crc);
  Put32(fields, kDosTime);
  fields += char(kUnpackVersion);
  fields += char(kStored4);
  Put16(fields, uint32_t(name.size()));
  Put32(fields, attributes);
  return fields + name;
}

std::string FileFields4(const std::string& data, uint32_t attributes, const std::string& name, int host = kHostWin32) {
  return FileFields4(uint32_t(data.size()), uint32_t(data.size()), Crc32(data), attributes, name, host);
}

// A volume's signature and main header.
std::string VolumeStart4(bool solid, bool volumes, bool first) {
  const uint32_t flags = (solid ? kSolidArchive : 0) | (volumes ? kVolumeArchive | kNewNumbering : 0) |
                         (volumes && first ? kFirstVolume : 0);
  return std::string("Rar!\x1a\x07\x00", 7) + Block4(kMainBlock4, flags, std::string(6, '\0'));
}

// RAR 5 format.

const int kMainBlock5 = 1;
const uint64_t kSolidArchive5 = 0x04;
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
const uint64_t kUnknownSize = 0x08;
const uint64_t kSolidMember5 = 0x40;  // compression information: continues the solid stream
const int kMethodShift = 7;
const int kDictionaryShift = 10;
const int kCryptRecord = 0x01;  // the extra record of an encrypted member
const uint64_t kHasPasswordCheck = 0x01;
const int kKdfLog2 = 15;  // 32 768 rounds, as RAR itself uses
const size_t kAesBlock = 16;
const int kRedirectionRecord = 0x05;  // the extra record of a link
const int kUnixSymlink5 = 1;
const uint64_t kLinkToFolder = 0x01;  // the redirection record's flag for a link to a folder
const int kSubDataRecord = 0x07;      // the extra record that carries a stream header's name
const int kHostWindows5 = 0;
const int kHostUnix5 = 1;

// The header checksum is the CRC32 of the size field and all that follows it in the header.
std::string Block5(uint64_t type, uint64_t flags, const std::string& fields, const std::string& extra,
                   const std::string& data) {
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

// `size` is the unpacked size the header gives, `data` what its CRC is taken of; `compression`
// 0 is version 0, stored, the smallest dictionary.
std::string FileFields5(uint64_t fileFlags, uint64_t size, const std::string& data, uint64_t attributes,
                        const std::string& name, int host = kHostWindows5, uint64_t compression = 0) {
  std::string fields = Vint(fileFlags | kHasUnixTime) + Vint(size) + Vint(attributes);
  Put32(fields, kUnixTime);
  if (fileFlags & kHasCrc) Put32(fields, Crc32(data));
  PutVint(fields, compression);
  PutVint(fields, host);
  return fields + Vint(name.size()) + name;
}

// The extra area with one redirection record: a link of `type` to `target`.
std::string Redirection5(int type, uint64_t flags, const std::wstring& target) {
  const std::string name = SlashSeparated(target);
  const std::string record = Vint(kRedirectionRecord) + Vint(type) + Vint(flags) + Vint(name.size()) + name;
  return Vint(record.size()) + record;
}

// RAR 5's encryption through Windows' CNG: keys from PBKDF2 with HMAC-SHA256, data in AES-256-CBC.
class Rar5Crypt {
 public:
  explicit Rar5Crypt(const std::wstring& password) : password_(Utf8(password)) {
    BCryptOpenAlgorithmProvider(&hmac_, BCRYPT_SHA256_ALGORITHM, nullptr, BCRYPT_ALG_HANDLE_HMAC_FLAG);
    BCryptOpenAlgorithmProvider(&sha_, BCRYPT_SHA256_ALGORITHM, nullptr, 0);
    BCryptOpenAlgorithmProvider(&aes_, BCRYPT_AES_ALGORITHM, nullptr, 0);
    BCryptSetProperty(aes_, BCRYPT_CHAINING_MODE, Bytes(BCRYPT_CHAIN_MODE_CBC), sizeof BCRYPT_CHAIN_MODE_CBC, 0);
  }
  ~Rar5Crypt() {
    BCryptCloseAlgorithmProvider(hmac_, 0);
    BCryptCloseAlgorithmProvider(sha_, 0);
    BCryptCloseAlgorithmProvider(aes_, 0);
  }
  Rar5Crypt(const Rar5Crypt&) = delete;
  Rar5Crypt& operator=(const Rar5Crypt&) = delete;

  // The encryption record for `salt` and `iv`: the KDF's rounds, both, and the password's check
  // value (the rounds' result 32 further on, folded to 8 bytes) with 4 bytes of its SHA-256.
  std::string Record(const std::string& salt, const std::string& iv) {
    const std::string value = Derive(salt, (1u << kKdfLog2) + 32);
    std::string check(8, '\0');
    for (size_t i = 0; i < value.size(); ++i) check[i % check.size()] ^= value[i];
    std::string digest(32, '\0');
    BCRYPT_HASH_HANDLE hash = nullptr;
    BCryptCreateHash(sha_, &hash, nullptr, 0, nullptr, 0, 0);
    BCryptHashData(hash, Bytes(check.data()), ULONG(check.size()), 0);
    BCryptFinishHash(hash, Bytes(digest.data()), ULONG(digest.size()), 0);
    BCryptDestroyHash(hash);
    const std::string record = Vint(kCryptRecord) + Vint(0) + Vint(kHasPasswordCheck) + char(kKdfLog2) + salt + iv +
                               check + digest.substr(0, 4);
    return Vint(record.size()) + record;
  }

  // `data` encrypted with the key of `salt`, padded with zeros to whole blocks.
  std::string Encrypt(std::string data, const std::string& salt, std::string iv) {
    const std::string key = Derive(salt, 1u << kKdfLog2);
    data.resize((data.size() + kAesBlock - 1) / kAesBlock * kAesBlock, '\0');
    BCRYPT_KEY_HANDLE handle = nullptr;
    BCryptGenerateSymmetricKey(aes_, &handle, nullptr, 0, Bytes(key.data()), ULONG(key.size()), 0);
    std::string out(data.size(), '\0');
    ULONG written = 0;
    BCryptEncrypt(handle, Bytes(data.data()), ULONG(data.size()), nullptr, Bytes(&iv[0]), ULONG(iv.size()),
                  Bytes(out.data()), ULONG(out.size()), &written, 0);
    BCryptDestroyKey(handle);
    return out;
  }

 private:
  static PUCHAR Bytes(const void* data) { return static_cast<PUCHAR>(const_cast<void*>(data)); }

  std::string Derive(const std::string& salt, ULONGLONG rounds) {
    std::string out(32, '\0');
    BCryptDeriveKeyPBKDF2(hmac_, Bytes(password_.data()), ULONG(password_.size()), Bytes(salt.data()),
                          ULONG(salt.size()), rounds, Bytes(out.data()), ULONG(out.size()), 0);
    return out;
  }

  std::string password_;
  BCRYPT_ALG_HANDLE hmac_ = nullptr;
  BCRYPT_ALG_HANDLE sha_ = nullptr;
  BCRYPT_ALG_HANDLE aes_ = nullptr;
};

// A RAR 5 member's compression information: solid when it continues the stream, a method and a
// dictionary when asked for.
uint64_t Compression5(const RarMember& member, bool continues) {
  uint64_t compression = continues ? kSolidMember5 : 0;
  if (member.dictionary != 0)
    compression |= (uint64_t(1) << kMethodShift) | (uint64_t(member.dictionary) << kDictionaryShift);
  return compression;
}

// A RAR 5 file's header fields, extra area and stored data.
void File5(const RarMember& member, const std::string& name, uint64_t compression, std::string& fields,
           std::string& extra, std::string& stored) {
  const std::string& data = member.data;
  const uint64_t size = member.declaredSize ? *member.declaredSize : data.size();
  const uint64_t fileFlags = (member.dataCrc ? kHasCrc : 0) | (member.unknownSize ? kUnknownSize : 0);
  fields = FileFields5(fileFlags, size, data, member.attributes, name, kHostWindows5, compression);
  stored = data;
  if (member.damaged && !stored.empty()) stored[stored.size() / 2] ^= 0x01;
  if (member.password.empty()) return;
  // Salt and IV differ between members, as RAR makes them, but stay the same between runs.
  const std::string salt = "salt of " + std::string(8, char(name.size())).substr(0, 8);
  const std::string iv = "iv " + std::string(13, char(0x40 + data.size() % 64));
  Rar5Crypt crypt(member.password);
  extra += crypt.Record(salt, iv);
  stored = crypt.Encrypt(stored, salt, iv);
}

// The RAR 5 archive of MakeRar5 and MakeSolidRar5.
std::string Rar5(const std::vector<RarMember>& members, bool solid) {
  std::string archive("Rar!\x1a\x07\x01\x00", 8);
  archive += Block5(kMainBlock5, 0, Vint(solid ? kSolidArchive5 : 0), std::string(), std::string());
  for (const RarMember& member : members) {
    const bool hardLink = !member.hardLinkTo.empty();
    const bool symlink = !member.symlinkTo.empty();
    const bool folderData = member.folder && member.dataInFolder;
    const std::string data = (member.folder && !folderData) || hardLink || symlink ? std::string() : member.data;
    const std::string name = SlashSeparated(member.name);
    // A symbolic link's size is its target's length, as RAR gives it.
    const uint64_t size = member.declaredSize ? *member.declaredSize
                          : symlink           ? SlashSeparated(member.symlinkTo).size()
                                              : data.size();
    std::string fields;
    std::string extra;
    std::string stored = data;
    if (symlink) {
      fields = FileFields5(member.folder ? kIsFolder : 0, size, data, kUnixSymlink, name, kHostUnix5);
      extra = Redirection5(kUnixSymlink5, member.folder ? kLinkToFolder : 0, member.symlinkTo);
    } else if (member.folder) {
      fields = FileFields5(kIsFolder, size, data, FILE_ATTRIBUTE_DIRECTORY, name);
    } else if (hardLink) {
      fields = FileFields5(member.dataCrc ? kHasCrc : 0, size, data, member.attributes, name);
    } else {
      File5(member, name, Compression5(member, solid && &member != &members.front()), fields, extra, stored);
    }
    if (hardLink) extra = Redirection5(member.linkType, 0, member.hardLinkTo);
    archive += Block5(kFileBlock5, member.splitBefore ? kSplitBefore5 : 0, fields, extra, stored);
    if (member.streamName.empty()) continue;
    const std::string record = Vint(kSubDataRecord) + Utf8(member.streamName);
    archive +=
        Block5(kServiceBlock5, kChild, FileFields5(kHasCrc, member.streamData.size(), member.streamData, 0, "STM"),
               Vint(record.size()) + record, member.streamData);
  }
  archive += Block5(kEndBlock5, 0, Vint(0), std::string(), std::string());
  return archive;
}

}  // namespace

std::string MakeRar4(const std::vector<RarMember>& members) { return MakeRar4Volumes(members, false).front(); }

std::vector<std::string> MakeRar4Volumes(const std::vector<RarMember>& members, bool solid) {
  bool split = false;
  for (const RarMember& member : members) split = split || member.volumeBreak != RarMember::Break::None;
  std::vector<std::string> volumes;
  std::string volume = VolumeStart4(solid, split, true);
  const auto endVolume = [&](bool last) {
    volume += Block4(kEndBlock4, kSkipIfUnknown | (last ? 0 : kNextVolume), std::string());
    volumes.push_back(std::move(volume));
    if (!last) volume = VolumeStart4(solid, split, false);
  };
  for (size_t i = 0; i < members.size(); ++i) {
    const RarMember& member = members[i];
    const bool link = !member.symlinkTo.empty();
    const std::string data = member.folder ? std::string() : link ? Utf8(member.symlinkTo) : member.data;
    uint32_t flags = kLongBlock | (member.folder ? kFolderWindow : 0) | (member.splitBefore ? kSplitBefore4 : 0) |
                     (solid && i > 0 ? kSolidFile4 : 0);
    const std::string name = StoredName4(member, flags);
    const uint32_t attributes = link ? kUnixSymlink : member.folder ? FILE_ATTRIBUTE_DIRECTORY : member.attributes;
    const int host = link ? kHostUnix : kHostWin32;
    if (member.volumeBreak == RarMember::Break::Inside) {
      const std::string head = data.substr(0, data.size() / 2);
      const std::string rest = data.substr(head.size());
      const uint32_t size = uint32_t(data.size());
      volume += Block4(kFileBlock4, flags | kSplitAfter4,
                       FileFields4(uint32_t(head.size()), size, Crc32(head), attributes, name, host)) +
                head;
      endVolume(false);
      volume += Block4(kFileBlock4, flags | kSplitBefore4,
                       FileFields4(uint32_t(rest.size()), size, Crc32(data), attributes, name, host)) +
                rest;
    } else {
      volume += Block4(kFileBlock4, flags, FileFields4(data, attributes, name, host)) + data;
    }
    if (!member.streamName.empty()) {
      // The stream's name follows the header name "STM" as raw UTF-16.
      const std::string fields = FileFields4(member.streamData, 0, "STM") + Utf16Le(member.streamName);
      volume += Block4(kServiceBlock4, kLongBlock, fields) + member.streamData;
    }
    if (member.volumeBreak == RarMember::Break::After) endVolume(false);
  }
  endVolume(true);
  return volumes;
}

std::string MakeRar5(const std::vector<RarMember>& members) { return Rar5(members, false); }

std::string MakeSolidRar5(const std::vector<RarMember>& members) { return Rar5(members, true); }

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
