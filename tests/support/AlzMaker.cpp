/*
 * Builds ALZ archives byte by byte, either whole in memory or streamed into a file; both ways
 * share the little-endian writer, the signature and the closing records. In memory, a member is
 * packed before its header is written, so the sizes are known, and encrypted last. The file writer
 * leaves zeros in the header, counts CRC and sizes as the data passes through zlib, and seeks back
 * to fill them in. Its calls must run Begin, Write, End for each member, then Close.
 */
#include "tests/support/AlzMaker.h"

#include <bzlib.h>
#include <zlib.h>

#include <cstdio>

namespace {

constexpr uint32_t kCrcPolynomial = 0xEDB88320;
constexpr size_t kEncryptionHeaderBytes = 12;
constexpr size_t kPartHeadBytes = 8;
constexpr size_t kPartTailBytes = 16;
// bzip2's markers before a block and before the end, 48 bits each.
constexpr uint64_t kBzipBlockMagic = 0x314159265359ull;
constexpr uint64_t kBzipEndMagic = 0x177245385090ull;
// What a block header holds in bzip2 after its magic: the block's CRC and the randomised bit.
constexpr size_t kBzipBlockFieldBits = 32 + 1;
constexpr size_t kBzipStreamHeaderBits = 32;  // "BZh9"

// Appends the low `bytes` bytes of `value`, lowest first: 0x1234 in 2 bytes becomes 34 12. Higher
// bytes are dropped, so 300 in 1 byte becomes 2C.
void Little(std::string& out, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out += char(value >> (8 * i));
}

uint32_t Crc(const std::string& data) {
  return uint32_t(crc32(0, reinterpret_cast<const Bytef*>(data.data()), uInt(data.size())));
}

std::string Deflate(const std::string& data) {
  z_stream stream = {};
  deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&stream, uLong(data.size())), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = uInt(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(&out[0]);
  stream.avail_out = uInt(out.size());
  deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

// Reads and writes a bit stream most significant bit first, as bzip2 does.
class Bits {
 public:
  explicit Bits(std::string bytes = {}) : bytes_(std::move(bytes)) {}
  size_t size() const { return bytes_.size() * 8; }
  int At(size_t bit) const { return (static_cast<unsigned char>(bytes_[bit / 8]) >> (7 - bit % 8)) & 1; }
  uint64_t Read(size_t bit, int count) const {
    uint64_t value = 0;
    for (int i = 0; i < count; ++i) value = (value << 1) | uint64_t(At(bit + size_t(i)));
    return value;
  }
  void Write(uint64_t value, int count) {
    for (int i = count - 1; i >= 0; --i) Push(int(value >> i) & 1);
  }
  void Copy(const Bits& from, size_t begin, size_t end) {
    for (size_t bit = begin; bit < end; ++bit) Push(from.At(bit));
  }
  const std::string& bytes() const { return bytes_; }

 private:
  void Push(int bit) {
    if (written_ % 8 == 0) bytes_ += '\0';
    if (bit) bytes_.back() = char(bytes_.back() | (0x80 >> (written_ % 8)));
    ++written_;
  }

  std::string bytes_;
  size_t written_ = 0;
};

// The bit at which the next block or the end begins, from `bit` on.
size_t NextMarker(const Bits& bits, size_t bit) {
  constexpr uint64_t kMask = (1ull << 48) - 1;
  uint64_t window = 0;
  for (size_t at = bit; at < bits.size(); ++at) {
    window = ((window << 1) | uint64_t(bits.At(at))) & kMask;
    // A match counts only once 48 bits are in. The end magic starts with three zero bits, so the
    // zeros that `window` starts with could otherwise complete it after 45 bits and give a
    // position before `bit`.
    if (at + 1 - bit >= 48 && (window == kBzipBlockMagic || window == kBzipEndMagic)) return at + 1 - 48;
  }
  return bits.size();
}

// bzip2's stream as ALZ holds it: no stream header, each block's magic, CRC and randomised bit
// replaced by "DLZ\x01", the end's magic and CRC by "DLZ\x02". bzip2 does not mark where a block
// ends, so the markers are looked for, as bzip2recover does.
std::string AlzBzip2(const std::string& data) {
  std::string packed(data.size() + data.size() / 100 + 600, '\0');
  unsigned packedSize = unsigned(packed.size());
  BZ2_bzBuffToBuffCompress(&packed[0], &packedSize, const_cast<char*>(data.data()), unsigned(data.size()), 9, 0, 0);
  packed.resize(packedSize);
  const Bits in(packed);
  Bits out;
  for (size_t bit = kBzipStreamHeaderBits; bit + 48 <= in.size();) {
    // Empty data has no block, so the end magic comes first and the result is just "DLZ\x02".
    if (in.Read(bit, 48) == kBzipEndMagic) break;
    // For the first block this is bit 32 + 48 + 33 = 113. Blocks can end at any bit, so the rest
    // is copied bit by bit and later markers need not start on a byte.
    const size_t body = bit + 48 + kBzipBlockFieldBits;
    const size_t next = NextMarker(in, body);
    out.Write(0x444C5A01, 32);
    out.Copy(in, body, next);
    bit = next;
  }
  out.Write(0x444C5A02, 32);
  return out.bytes();
}

// PKWARE's traditional cipher, as the library decrypts it.
class Cipher {
 public:
  explicit Cipher(const char* password) {
    for (const char* c = password; *c != '\0'; ++c) Update(uint8_t(*c));
  }
  // The keys carry over from call to call, so the encryption header and the data must go through
  // one Cipher, in that order. They are advanced by the plain byte, which the reader also has once
  // it has decrypted it.
  std::string Encrypt(const std::string& plain) {
    std::string out;
    for (char c : plain) {
      const uint8_t p = uint8_t(c);
      const uint32_t t = (keys_[2] & 0xFFFF) | 2;
      out += char(p ^ uint8_t((t * (t ^ 1)) >> 8));
      Update(p);
    }
    return out;
  }

 private:
  // One step of CRC-32 without the inversions that zlib's crc32 adds before and after, so Crc
  // cannot replace it.
  static uint32_t CrcByte(uint32_t crc, uint8_t byte) {
    crc ^= byte;
    for (int i = 0; i < 8; ++i) crc = (crc >> 1) ^ ((crc & 1) ? kCrcPolynomial : 0);
    return crc;
  }
  // Each key after the first takes in the one updated just before it, so the order of these lines
  // matters.
  void Update(uint8_t byte) {
    keys_[0] = CrcByte(keys_[0], byte);
    keys_[1] = (keys_[1] + (keys_[0] & 0xFF)) * 134775813 + 1;
    keys_[2] = CrcByte(keys_[2], uint8_t(keys_[1] >> 24));
  }

  uint32_t keys_[3] = {305419896, 591751049, 878082192};
};

std::string PackedData(const AlzMember& member) {
  switch (member.method) {
    case kAlzDeflate:
      return Deflate(member.data);
    case kAlzBzip2:
      return AlzBzip2(member.data);
    default:
      return member.data;
  }
}

void AddMember(std::string& out, const AlzMember& member) {
  const uint32_t crc = member.crc.value_or(Crc(member.data));
  std::string packed = member.folder ? std::string() : PackedData(member);
  const int sizeBytes = member.folder ? 0 : member.sizeBytes;
  out += "BLZ\x01";
  Little(out, member.name.size(), 2);
  out += char(member.folder ? 0x10 : member.attributes);
  Little(out, member.dosTime, 4);
  // The width sits in the high four bits and encryption in the lowest: 4-byte sizes with a
  // password give 0x41.
  out += char(sizeBytes * 0x10 | (member.password != nullptr ? 1 : 0));
  out += '\0';
  if (sizeBytes > 0) {
    out += char(member.method);
    out += '\0';
    Little(out, crc, 4);
    // Taken before encryption, so the 12 bytes of the encryption header are not counted.
    Little(out, packed.size(), sizeBytes);
    Little(out, member.declaredSize.value_or(member.data.size()), sizeBytes);
  }
  out += member.name;
  if (member.password != nullptr) {
    Cipher cipher(member.password);
    std::string header;
    for (size_t i = 0; i + 1 < kEncryptionHeaderBytes; ++i) header += char(0x5A ^ (i * 37));
    header += char(crc >> 24);
    out += cipher.Encrypt(header);
    packed = cipher.Encrypt(packed);
  }
  out += packed;
}

std::string Signature() {
  std::string out = "ALZ\x01";
  Little(out, 0, 4);
  return out;
}

std::string EndRecords() {
  std::string out = "CLZ\x01";
  Little(out, 0, 8);
  // The two literals are kept apart because \x03 directly followed by C would be read as one
  // escape, 0x3C.
  return out + "CLZ\x03" + "CLZ\x02";
}

}  // namespace

std::string MakeAlz(const std::vector<AlzMember>& members) {
  std::string out = Signature();
  for (const AlzMember& member : members) AddMember(out, member);
  return out + EndRecords();
}

// The deflater of the member being written, and where its header's CRC and sizes go.
struct AlzFileWriter::Stream {
  z_stream zip = {};
  uint32_t crc = 0;
  uint64_t size = 0;
  uint64_t packed = 0;
  long long fields = 0;  // the offset of the CRC, which the sizes follow
  std::string out = std::string(1 << 16, '\0');
};

// A failed open leaves `ok_` false, and then Put never touches the null file. `file_` must be
// declared before `ok_`, which is computed from it.
AlzFileWriter::AlzFileWriter(const std::wstring& path) : file_(_wfopen(path.c_str(), L"wb")), ok_(file_ != nullptr) {
  Put(Signature());
}

// Cleans up after a member without End or a writer without Close. Both calls clear their pointer,
// so nothing is freed twice.
AlzFileWriter::~AlzFileWriter() {
  if (stream_ != nullptr) deflateEnd(&stream_->zip);
  delete stream_;
  if (file_ != nullptr) fclose(file_);
}

void AlzFileWriter::Put(const std::string& bytes) {
  ok_ = ok_ && fwrite(bytes.data(), 1, bytes.size(), file_) == bytes.size();
}

void AlzFileWriter::Begin(const std::string& name, uint32_t dosTime) {
  stream_ = new Stream;
  deflateInit2(&stream_->zip, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  std::string header = "BLZ\x01";
  Little(header, name.size(), 2);
  header += char(0x20);
  Little(header, dosTime, 4);
  header += char(8 * 0x10);
  header += '\0';
  header += char(kAlzDeflate);
  header += '\0';
  Put(header);
  // The file now stands right behind the 15 bytes just written, where the CRC goes: offset 23 for
  // the first member, after the 8-byte signature.
  stream_->fields = ok_ ? _ftelli64(file_) : 0;
  Put(std::string(4 + 8 + 8, '\0') + name);
}

// A full buffer means zlib may hold more output, so the loop goes on until a call leaves room; by
// then it has also taken all of the input.
void AlzFileWriter::Deflate(int flush) {
  do {
    stream_->zip.next_out = reinterpret_cast<Bytef*>(&stream_->out[0]);
    stream_->zip.avail_out = uInt(stream_->out.size());
    deflate(&stream_->zip, flush);
    const size_t produced = stream_->out.size() - stream_->zip.avail_out;
    stream_->packed += produced;
    Put(stream_->out.substr(0, produced));
  } while (stream_->zip.avail_out == 0);
}

void AlzFileWriter::Write(const char* data, size_t size) {
  stream_->crc = uint32_t(crc32(stream_->crc, reinterpret_cast<const Bytef*>(data), uInt(size)));
  stream_->size += size;
  stream_->zip.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
  stream_->zip.avail_in = uInt(size);
  Deflate(Z_NO_FLUSH);
}

void AlzFileWriter::End() {
  Deflate(Z_FINISH);
  deflateEnd(&stream_->zip);
  std::string fields;
  Little(fields, stream_->crc, 4);
  Little(fields, stream_->packed, 8);
  Little(fields, stream_->size, 8);
  const long long end = ok_ ? _ftelli64(file_) : 0;
  ok_ = ok_ && _fseeki64(file_, stream_->fields, SEEK_SET) == 0;
  Put(fields);
  // Without going back to the end, the next header would overwrite this member's name and data.
  ok_ = ok_ && _fseeki64(file_, end, SEEK_SET) == 0;
  delete stream_;
  stream_ = nullptr;
}

bool AlzFileWriter::Close() {
  if (file_ == nullptr) return false;
  Put(EndRecords());
  // fclose comes first so that the file is closed even after an earlier failure.
  ok_ = fclose(file_) == 0 && ok_;
  file_ = nullptr;
  return ok_;
}

// `partBytes` must not be 0, or the loop would not end. An archive of 25 bytes in parts of 10
// gives files of 26 (10 + 16), 34 (8 + 10 + 16) and 13 (8 + 5) bytes.
std::vector<std::string> SplitAlz(const std::string& archive, size_t partBytes) {
  std::vector<std::string> parts;
  for (size_t at = 0; at < archive.size(); at += partBytes) {
    std::string part = at == 0 ? std::string() : std::string(kPartHeadBytes, '\0');
    part += archive.substr(at, partBytes);
    if (at + partBytes < archive.size()) part += std::string(kPartTailBytes, '\0');
    parts.push_back(part);
  }
  return parts;
}

// Index 1 gives a00, 100 gives a99 and 101 gives b00. The last three characters of `first` are
// replaced, so the dot stays.
std::wstring AlzPartName(const std::wstring& first, size_t index) {
  if (index == 0) return first;
  wchar_t extension[8];
  swprintf(extension, 8, L"%c%02u", wchar_t(L'a' + (index - 1) / 100), unsigned((index - 1) % 100));
  return first.substr(0, first.size() - 3) + extension;
}
