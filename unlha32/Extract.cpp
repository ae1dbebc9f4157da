#include "unlha32/Extract.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "common/Bytes.h"
#include "common/MemberPath.h"
#include "common/OutputFile.h"
#include "common/Paths.h"
#include "common/WindowsNames.h"
#include "lhasa/lha_decoder.h"

namespace unlha32 {
namespace {

constexpr size_t kBlockSize = 64 * 1024;

// MacBinary's header, which the forks follow, each padded to a multiple of its length.
constexpr size_t kMacBinarySize = 128;             // bytes
constexpr size_t kMacVersionAt = 0x00;             // 1 byte, 0
constexpr size_t kMacNameLengthAt = 0x01;          // 1 byte
constexpr size_t kMacNameAt = 0x02;                // the name, zeros after it up to kMacFileTypeAt
constexpr size_t kMacMaxNameLength = 63;           // bytes
constexpr size_t kMacFileTypeAt = 0x41;            // 4 bytes
constexpr size_t kMacZeroAt = 0x4A;                // 1 byte, 0
constexpr size_t kMacSecondZeroAt = 0x52;          // 1 byte, 0
constexpr size_t kMacDataForkLengthAt = 0x53;      // 4 bytes, big-endian
constexpr size_t kMacResourceForkLengthAt = 0x57;  // 4 bytes, big-endian
constexpr size_t kMacZeroTailAt = 0x63;            // zeros to the end of the header

struct DecoderFreer {
  void operator()(LHADecoder* decoder) const { lha_decoder_free(decoder); }
};
using ScopedDecoder = Scoped<LHADecoder*, DecoderFreer>;

// Hands a member's packed data to a decoder, which asks for a few bytes at a time, from
// blocks read from the archive, and notes when it asks for more than there is.
class PackedInput {
 public:
  PackedInput(ArchiveFile& file, uint64_t offset, uint64_t size, std::vector<uint8_t>& block)
      : file_(file), offset_(offset), remaining_(size), block_(block) {
    block_.resize(kBlockSize);
  }

  static size_t Read(void* buffer, size_t length, void* self) {
    return static_cast<PackedInput*>(self)->Take(static_cast<uint8_t*>(buffer), length);
  }

  // True once a request got nothing: the packed data was used up.
  bool ranOut() const { return ranOut_; }

 private:
  size_t Take(uint8_t* out, size_t length) {
    // The bit readers ask for one to four bytes per call, often enough to show in the speed.
    if (length <= filled_ - position_ && length <= 4) {
      for (size_t i = 0; i < length; ++i) out[i] = block_[position_ + i];
      position_ += length;
      return length;
    }
    size_t done = 0;
    while (done < length && (position_ < filled_ || Refill())) {
      const size_t count = std::min(length - done, filled_ - position_);
      memcpy(out + done, block_.data() + position_, count);
      position_ += count;
      done += count;
    }
    if (done == 0 && length > 0) ranOut_ = true;
    return done;
  }

  bool Refill() {
    const size_t want = size_t(std::min<uint64_t>(remaining_, block_.size()));
    filled_ = want == 0 ? 0 : file_.ReadAt(offset_, block_.data(), want);
    position_ = 0;
    offset_ += filled_;
    // A file that ends early ends the data here; the decoder then comes up short.
    remaining_ = filled_ < want ? 0 : remaining_ - filled_;
    return filled_ > 0;
  }

  ArchiveFile& file_;
  uint64_t offset_;
  uint64_t remaining_;
  std::vector<uint8_t>& block_;
  size_t position_ = 0;
  size_t filled_ = 0;
  bool ranOut_ = false;
};

// The part of the decoded data that goes into the file: [begin, end).
struct Span {
  uint64_t begin;
  uint64_t end;
};

bool AllZero(const uint8_t* data, size_t from, size_t to) {
  return std::all_of(data + from, data + to, [](uint8_t byte) { return byte == 0; });
}

std::wstring LastComponent(const std::wstring& name) {
  const size_t separator = name.find_last_of(L"\\/");
  return separator == std::wstring::npos ? name : name.substr(separator + 1);
}

// MacLHA may put a 128-byte MacBinary header before a file's data fork and resource fork. It
// has no signature, so it is recognised by its zero fields, by its name, which must be the
// member's, and by fork lengths that add up to the member's size; only the data fork (or the
// resource fork, when that is all there is) is then written, as on other systems.
Span OutputSpan(const uint8_t* head, size_t have, const Member& member, UINT codePage) {
  const Span whole = {0, member.size};
  if (member.osType != 'm' || have < kMacBinarySize) return whole;
  const size_t nameLength = head[kMacNameLengthAt];
  if (head[kMacVersionAt] != 0 || head[kMacZeroAt] != 0 || head[kMacSecondZeroAt] != 0 || nameLength == 0 ||
      nameLength > kMacMaxNameLength || !AllZero(head, kMacNameAt + nameLength, kMacFileTypeAt) ||
      !AllZero(head, kMacZeroTailAt, kMacBinarySize)) {
    return whole;
  }
  const uint32_t dataFork = ReadBig32(head + kMacDataForkLengthAt);
  const uint32_t resourceFork = ReadBig32(head + kMacResourceForkLengthAt);
  const uint64_t forks = uint64_t(dataFork) + resourceFork + kMacBinarySize;
  const uint64_t padded = (forks + kMacBinarySize - 1) / kMacBinarySize * kMacBinarySize;
  if (padded != member.size) return whole;
  wchar_t name[kMacMaxNameLength + 1] = {};
  MultiByteToWideChar(codePage, 0, reinterpret_cast<const char*>(head + kMacNameAt), int(nameLength), name,
                      int(kMacMaxNameLength));
  if (LastComponent(member.name) != name) return whole;
  return {kMacBinarySize, kMacBinarySize + (dataFork > 0 ? dataFork : resourceFork)};
}

// Writes the bytes of `data` (decoded bytes [at, at + length)) that fall into `span`, and adds
// their count to `written`.
bool WriteSpan(OutputFile& out, const uint8_t* data, uint64_t at, size_t length, const Span& span,
               uint64_t& written) {
  const uint64_t begin = std::max(at, span.begin);
  const uint64_t end = std::min(at + length, span.end);
  if (begin >= end) return true;
  if (!out.Write(data + (begin - at), size_t(end - begin))) return false;
  written += end - begin;
  return true;
}

int DecodeInto(ArchiveFile& file, const Member& member, LHADecoderType* type, OutputFile& out, UINT codePage,
               ExtractBuffers& buffers, const Progress& progress) {
  PackedInput input(file, member.dataOffset, member.packedSize, buffers.packed);
  ScopedDecoder decoder(lha_decoder_new(type, &PackedInput::Read, &input, size_t(member.size)));
  if (!decoder) return UNLHA_ERROR_OUT_OF_MEMORY;
  std::vector<uint8_t>& block = buffers.decoded;
  block.resize(kBlockSize);
  Span span = {0, member.size};
  uint64_t done = 0;
  uint64_t written = 0;
  // A request that gets nothing makes lhasa's bit readers fail, but -pm1- reads zeros in its
  // place and runs on, as some archives need for their last bits. So a member's last bytes may
  // still come in the block after the one in which its packed data ran out; a decoder short of
  // the member's size after that is making data up.
  int blocksSinceDataEnded = 0;
  while (done < member.size) {
    const size_t want = size_t(std::min<uint64_t>(block.size(), member.size - done));
    const size_t got = lha_decoder_read(decoder.get(), block.data(), want);
    if (got == 0) break;
    if (done == 0) span = OutputSpan(block.data(), got, member, codePage);
    if (!WriteSpan(out, block.data(), done, got, span, written)) return UNLHA_ERROR_CANNOT_WRITE;
    done += got;
    if (!progress.Report(written)) return UNLHA_ERROR_STOPPED;
    if (input.ranOut() && done < member.size && ++blocksSinceDataEnded > 1) break;
  }
  if (file.failed()) return UNLHA_ERROR_CANNOT_READ;
  if (done != member.size) return UNLHA_ERROR_DAMAGED_DATA;
  if (lha_decoder_get_crc(decoder.get()) != member.crc) return UNLHA_ERROR_CRC_MISMATCH;
  return UNLHA_OK;
}

bool IsFolder(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Creates the missing folders of an extended-length path; true when it is a folder at the end.
bool CreateFolders(const std::wstring& path) {
  if (IsFolder(path)) return true;
  // The search starts after the "\\?\" prefix; creating the drive or share fails harmlessly.
  for (size_t at = path.find(L'\\', 4); at != std::wstring::npos; at = path.find(L'\\', at + 1)) {
    CreateDirectoryW(path.substr(0, at).c_str(), nullptr);
  }
  CreateDirectoryW(path.c_str(), nullptr);
  return IsFolder(path);
}

// Makes the folder of a folder member and gives it the member's time `modified` (none when
// null). Files written into it later change that time: a caller that extracts them all extracts
// the folders again last.
int ExtractFolder(const std::wstring& target, const FILETIME* modified, const Progress& progress) {
  if (!progress.Report(0)) return UNLHA_ERROR_STOPPED;
  if (!CreateFolders(target)) return UNLHA_ERROR_CANNOT_CREATE;
  if (modified != nullptr) SetFolderTime(target, *modified);
  return UNLHA_OK;
}

// The destination as an extended-length path without a final separator, so that a deep member
// is not cut at MAX_PATH.
bool ExtendedFolder(const std::wstring& destination, std::wstring& folder) {
  if (!ExtendedLengthPath(destination, folder)) return false;
  while (!folder.empty() && folder.back() == L'\\') folder.pop_back();
  return true;
}

// The member's path under `root`, with backslashes only, as an extended-length path needs them,
// and without a folder's final one. The name is one that Windows keeps as it is, with no
// trailing dot or space, which only the plain form would drop.
std::wstring MemberPath(const std::wstring& root, const std::wstring& name) {
  std::wstring path = root + L'\\' + name;
  std::replace(path.begin() + std::ptrdiff_t(root.size()), path.end(), L'/', L'\\');
  if (path.back() == L'\\') path.pop_back();
  return path;
}

// The member's last-write time, none when the header has none.
const FILETIME* ModifiedTime(uint64_t ticks, FILETIME& time) {
  if (ticks == 0) return nullptr;
  time.dwLowDateTime = DWORD(ticks);
  time.dwHighDateTime = DWORD(ticks >> 32);
  return &time;
}

}  // namespace

std::wstring OutputName(const std::wstring& name) {
  return WritableMemberName(WindowsMemberName(name.c_str()).c_str());
}

int ExtractMember(ArchiveFile& file, const Member& member, const std::wstring& name, const std::wstring& destination,
                  UINT codePage, const std::string& mark, ExtractBuffers& buffers, const Progress& progress) {
  if (member.kind == UNLHA_KIND_SYMLINK) return UNLHA_ERROR_SYMLINK;
  if (!IsSafeMemberPath(name.c_str()) || HasForbiddenCharacter(name.c_str())) return UNLHA_ERROR_UNSAFE_NAME;
  std::wstring root;
  if (!ExtendedFolder(destination, root)) return UNLHA_ERROR_CANNOT_CREATE;
  const std::wstring target = MemberPath(root, name);
  FILETIME modified;
  if (member.kind == UNLHA_KIND_FOLDER) return ExtractFolder(target, ModifiedTime(member.modified, modified), progress);
  // The decoders count in size_t.
  if (member.size > SIZE_MAX) return UNLHA_ERROR_TOO_LARGE;
  char method[sizeof member.method];
  memcpy(method, member.method, sizeof method);
  LHADecoderType* type = lha_decoder_for_name(method);
  if (type == nullptr) return UNLHA_ERROR_UNSUPPORTED_METHOD;
  if (!progress.Report(0)) return UNLHA_ERROR_STOPPED;
  if (!CreateFolders(target.substr(0, target.rfind(L'\\')))) return UNLHA_ERROR_CANNOT_CREATE;
  // A file that was there stays until the member has decoded whole.
  OutputFile output;
  if (output.Create(target, OutputFile::Existing::KeepUntilFinished) != OutputFile::Outcome::Created) {
    return UNLHA_ERROR_CANNOT_CREATE;
  }
  const int result = DecodeInto(file, member, type, output, codePage, buffers, progress);
  if (result != UNLHA_OK) return result;
  return output.Finish(ModifiedTime(member.modified, modified), FileAttributesFromDos(member.dosAttributes), mark)
             ? UNLHA_OK
             : UNLHA_ERROR_CANNOT_CREATE;
}

}  // namespace unlha32
