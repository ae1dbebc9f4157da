#include "extract/zip/ZipMemberData.h"

#include <zlib.h>

#include <climits>
#include <cstring>
#include <initializer_list>

#include "common/Bytes.h"
#include "extract/zip/WinZipAes.h"
#include "extract/zip/ZipCrypto.h"
#include "extract/zip/ZipDecoders.h"
#include "extract/zip/ZipInput.h"

namespace {

constexpr uLong kEncryptedFlag = 1u << 0;
constexpr uLong kDataDescriptorFlag = 1u << 3;
constexpr uLong kStrongEncryptionFlag = 1u << 6;
constexpr uint16_t kAesMethod = 99;
constexpr uint16_t kAesField = 0x9901;
// Vendor version (2 bytes), vendor "AE" (2), key strength (1), compression method (2).
constexpr size_t kAesFieldBytes = 7;
constexpr uint16_t kAe1 = 1;
constexpr uint16_t kAe2 = 2;
constexpr size_t kLargestAesHeaderBytes = 16 + WinZipAes::kVerifierBytes;
constexpr size_t kExtraHeaderBytes = 4;
constexpr int kPasswordForms = 3;
// Blocks decoded to see whether a ZipCrypto key is right.
constexpr int kProbeBlocks = 4;

enum class Encryption { None, Traditional, Aes };

struct AesField {
  uint16_t version;
  int strength;
  uint16_t method;
};

// Finds block `id` of an extra field; false when there is none or the field is cut short
// before it.
bool FindExtraBlock(const uint8_t* extra, size_t size, uint16_t id, const uint8_t*& data, size_t& length) {
  for (size_t at = 0; at + kExtraHeaderBytes <= size;) {
    const uint16_t tag = ReadLittle16(extra + at);
    const size_t bytes = ReadLittle16(extra + at + 2);
    at += kExtraHeaderBytes;
    if (bytes > size - at) return false;
    if (tag == id) {
      data = extra + at;
      length = bytes;
      return true;
    }
    at += bytes;
  }
  return false;
}

ZipDataResult ReadAesField(const uint8_t* extra, size_t size, AesField& field) {
  const uint8_t* data = nullptr;
  size_t length = 0;
  if (extra == nullptr || !FindExtraBlock(extra, size, kAesField, data, length) || length < kAesFieldBytes) {
    return ZipDataResult::Damaged;
  }
  field.version = ReadLittle16(data);
  field.strength = data[4];
  field.method = ReadLittle16(data + 5);
  const bool known = (field.version == kAe1 || field.version == kAe2) && data[2] == 'A' && data[3] == 'E' &&
                     WinZipAes::KnownStrength(field.strength);
  return known ? ZipDataResult::Ok : ZipDataResult::UnsupportedEncryption;
}

// WideCharToMultiByte that gives 0 where the code page cannot hold the text exactly: a best-fit
// or default character would give bytes that no writer used.
int ConvertExactly(const wchar_t* text, int chars, UINT codePage, char* bytes, int size) {
  if (codePage == CP_UTF8) {
    return WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, chars, bytes, size, nullptr, nullptr);
  }
  BOOL usedDefault = FALSE;
  const int written =
      WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, text, chars, bytes, size, nullptr, &usedDefault);
  return usedDefault ? 0 : written;
}

// A password's bytes in one code page, zero-terminated, wiped when they go.
class PasswordBytes {
 public:
  PasswordBytes() = default;
  ~PasswordBytes() { Clear(); }
  PasswordBytes(const PasswordBytes&) = delete;
  PasswordBytes& operator=(const PasswordBytes&) = delete;

  // False when the code page cannot hold the password exactly.
  bool Encode(const ZipPassword& password, UINT codePage) {
    Clear();
    if (password.length > size_t(INT_MAX) / 4) return false;
    const int chars = int(password.length);
    const int size = chars == 0 ? 0 : ConvertExactly(password.text, chars, codePage, nullptr, 0);
    if (chars > 0 && size <= 0) return false;
    bytes_.reset(new char[size_t(size) + 1]);
    size_ = size_t(size);
    bytes_[size_] = '\0';
    if (chars > 0 && ConvertExactly(password.text, chars, codePage, bytes_.get(), size) != size) {
      Clear();
      return false;
    }
    return true;
  }

  const char* text() const { return bytes_.get(); }
  size_t size() const { return size_; }
  bool Same(const PasswordBytes& other) const {
    return size_ == other.size_ && memcmp(bytes_.get(), other.bytes_.get(), size_) == 0;
  }

 private:
  void Clear() {
    if (bytes_) SecureZeroMemory(bytes_.get(), size_ + 1);
    bytes_.reset();
    size_ = 0;
  }

  std::unique_ptr<char[]> bytes_;
  size_t size_ = 0;
};

// The byte forms of a password to try, in order, each once: in the names' code page, in
// UTF-8, in the system's ANSI code page.
class PasswordForms {
 public:
  explicit PasswordForms(const ZipPassword& password) {
    for (UINT codePage : {password.codePage, UINT(CP_UTF8), GetACP()}) {
      PasswordBytes& form = forms_[count_];
      if (form.Encode(password, codePage) && !Seen(form)) ++count_;
    }
  }
  int count() const { return count_; }
  const PasswordBytes& operator[](int i) const { return forms_[i]; }

 private:
  bool Seen(const PasswordBytes& form) const {
    for (int i = 0; i < count_; ++i) {
      if (forms_[i].Same(form)) return true;
    }
    return false;
  }

  PasswordBytes forms_[kPasswordForms];
  int count_ = 0;
};

// The 12 bytes that start a ZipCrypto member, and the byte or two that the last of them must
// decrypt to.
struct TraditionalHeader {
  uint8_t bytes[ZipCrypto::kHeaderBytes];
  uint8_t check;
  int otherCheck;  // negative for none
};

ZipDataResult HeaderFailure(const ZipInput& input) {
  return input.failed() ? ZipDataResult::ReadError : ZipDataResult::Damaged;
}

}  // namespace

struct ZipMemberData::State {
  unzFile zip = nullptr;
  bool open = false;
  uint16_t method = 0;
  Encryption encryption = Encryption::None;
  bool checkCrc = true;
  ZipInput input;
  ZipCrypto zipCrypto;
  WinZipAes aes;
  std::unique_ptr<ZipDecoder> decoder;
  uint64_t expectedBytes = 0;
  uint32_t expectedCrc = 0;
  uint64_t producedBytes = 0;
  uint32_t crc = 0;
  bool decoded = false;  // the compressed stream has ended
  bool ended = false;    // and so has the stored data, or something failed
  ZipDataResult failure = ZipDataResult::Ok;

  void Close() {
    decoder.reset();
    zipCrypto.Clear();
    aes.Clear();
    if (open) unzCloseCurrentFile(zip);
    open = false;
  }

  void Fail(ZipDataResult result) {
    if (failure == ZipDataResult::Ok) failure = result;
    ended = true;
  }

  ZipDataResult StartTraditional(const unz_file_info64& info, const ZipPassword& password) {
    TraditionalHeader header;
    if (!input.ReadHeader(header.bytes, sizeof header.bytes)) return HeaderFailure(input);
    // The check byte is the CRC's high byte; a writer that did not know the CRC yet (data
    // descriptor) may use the high byte of the DOS time instead.
    header.check = uint8_t(info.crc >> 24);
    header.otherCheck = (info.flag & kDataDescriptorFlag) ? int((info.dosDate >> 8) & 0xFF) : -1;
    const uint64_t dataBytes = info.compressed_size - sizeof header.bytes;
    const PasswordForms forms(password);
    bool passes[kPasswordForms] = {};
    for (int i = 0; i < forms.count(); ++i) passes[i] = KeysPass(forms[i], header);
    zipCrypto.Clear();
    for (int i = 0; i < forms.count(); ++i) {
      if (!passes[i]) continue;
      // A wrong form passes the check 1 time in 256 and would hide a right one after it: while
      // a later one passes too, this one's data must also begin to decode.
      bool later = false;
      for (int j = i + 1; j < forms.count(); ++j) later = later || passes[j];
      if (later) {
        KeysPass(forms[i], header);
        input.StartData(&zipCrypto, dataBytes);
        const bool decodes = DataBeginsToDecode();
        zipCrypto.Clear();
        if (!Rewind(info, header)) return ReadFailure();
        if (!decodes) continue;
      }
      KeysPass(forms[i], header);
      input.StartData(&zipCrypto, dataBytes);
      return ZipDataResult::Ok;
    }
    return ZipDataResult::WrongPassword;
  }

  // Sets the keys from `form`; true when they pass the header's check.
  bool KeysPass(const PasswordBytes& form, const TraditionalHeader& header) {
    return zipCrypto.Start(form.text(), header.bytes, header.check, header.otherCheck);
  }

  // False when the first blocks of the data, decrypted, cannot be decoded, as the data of a
  // wrong key almost never can. Stored data always can.
  bool DataBeginsToDecode() {
    std::unique_ptr<ZipDecoder> probe = MakeZipDecoder(method);
    std::unique_ptr<uint8_t[]> scratch(new uint8_t[ZipMemberData::kBlockBytes]);
    for (int i = 0; i < kProbeBlocks; ++i) {
      size_t produced = 0;
      const DecodeStep step = probe->Decode(input, scratch.get(), ZipMemberData::kBlockBytes, produced);
      if (step != DecodeStep::More) return step != DecodeStep::Bad;
    }
    return true;
  }

  // Opens the member's data again from its start and reads past the ZipCrypto header.
  bool Rewind(const unz_file_info64& info, TraditionalHeader& header) {
    if (unzOpenCurrentFile2(zip, nullptr, nullptr, 1) != UNZ_OK) {
      open = false;
      return false;
    }
    input.Begin(zip, info.compressed_size);
    return input.ReadHeader(header.bytes, sizeof header.bytes);
  }

  ZipDataResult ReadFailure() const { return open ? HeaderFailure(input) : ZipDataResult::ReadError; }

  ZipDataResult StartAes(const AesField& field, const unz_file_info64& info, const ZipPassword& password) {
    const size_t saltBytes = WinZipAes::SaltBytes(field.strength);
    const size_t headerBytes = saltBytes + WinZipAes::kVerifierBytes;
    if (info.compressed_size < headerBytes + WinZipAes::kCodeBytes) return ZipDataResult::Damaged;
    uint8_t header[kLargestAesHeaderBytes];
    if (!input.ReadHeader(header, headerBytes)) return HeaderFailure(input);
    const PasswordForms forms(password);
    for (int i = 0; i < forms.count(); ++i) {
      switch (aes.Begin(field.strength, header, header + saltBytes, forms[i].text(), forms[i].size())) {
        case WinZipAes::Start::Ok:
          input.StartData(&aes, info.compressed_size - headerBytes - WinZipAes::kCodeBytes);
          return ZipDataResult::Ok;
        case WinZipAes::Start::Failed: return ZipDataResult::ReadError;
        case WinZipAes::Start::WrongPassword: break;
      }
    }
    return ZipDataResult::WrongPassword;
  }

  // Reads what follows the end of the compressed stream, a buffer per call, for the
  // authentication code that covers all of it and comes after it.
  void Drain() {
    input.Take(input.available());
    if (input.AtEnd()) {
      ended = true;
    } else if (!input.Fill() && input.failed()) {
      Fail(ZipDataResult::ReadError);
    }
  }
};

ZipMemberData::ZipMemberData() : state_(new State) {}

ZipMemberData::~ZipMemberData() { state_->Close(); }

ZipDataResult ZipMemberData::Open(unzFile zip, const unz_file_info64& info, const uint8_t* extra, size_t extraBytes,
                                  const ZipPassword* password) {
  State& s = *state_;
  s.Close();
  s.method = uint16_t(info.compression_method);
  Encryption encryption = (info.flag & kEncryptedFlag) ? Encryption::Traditional : Encryption::None;
  AesField aes = {};
  if (s.method == kAesMethod) {
    const ZipDataResult field = ReadAesField(extra, extraBytes, aes);
    if (field != ZipDataResult::Ok) return field;
    s.method = aes.method;
    encryption = Encryption::Aes;
  } else if (encryption == Encryption::Traditional && (info.flag & kStrongEncryptionFlag)) {
    return ZipDataResult::UnsupportedEncryption;
  }
  std::unique_ptr<ZipDecoder> decoder = MakeZipDecoder(s.method);
  if (!decoder) return ZipDataResult::UnsupportedMethod;
  if (encryption != Encryption::None && password == nullptr) return ZipDataResult::NeedsPassword;

  const int opened = unzOpenCurrentFile2(zip, nullptr, nullptr, 1);
  if (opened != UNZ_OK) return opened == UNZ_BADZIPFILE ? ZipDataResult::Damaged : ZipDataResult::ReadError;
  s.zip = zip;
  s.open = true;
  s.input.Begin(zip, info.compressed_size);
  ZipDataResult result = ZipDataResult::Ok;
  switch (encryption) {
    case Encryption::None: s.input.StartData(nullptr, info.compressed_size); break;
    case Encryption::Traditional: result = s.StartTraditional(info, *password); break;
    case Encryption::Aes: result = s.StartAes(aes, info, *password); break;
  }
  if (result != ZipDataResult::Ok) {
    s.Close();
    return result;
  }
  s.decoder = std::move(decoder);
  s.encryption = encryption;
  s.checkCrc = !(encryption == Encryption::Aes && aes.version == kAe2);
  s.expectedBytes = info.uncompressed_size;
  s.expectedCrc = uint32_t(info.crc);
  s.producedBytes = 0;
  s.crc = uint32_t(crc32(0, Z_NULL, 0));
  s.decoded = false;
  s.ended = false;
  s.failure = ZipDataResult::Ok;
  return ZipDataResult::Ok;
}

size_t ZipMemberData::Read(uint8_t* buffer, size_t capacity) {
  State& s = *state_;
  if (done() || capacity == 0) return 0;
  if (s.decoded) {
    s.Drain();
    return 0;
  }
  // One byte beyond the declared size is asked for, to tell data that runs longer.
  const uint64_t room = s.expectedBytes - s.producedBytes;
  if (room < capacity) capacity = size_t(room) + 1;
  size_t produced = 0;
  const DecodeStep step = s.decoder->Decode(s.input, buffer, capacity, produced);
  if (produced > room) {
    produced = size_t(room);
    s.Fail(ZipDataResult::Damaged);
  }
  s.producedBytes += produced;
  s.crc = uint32_t(crc32(s.crc, buffer, uInt(produced)));
  switch (step) {
    case DecodeStep::More: break;
    case DecodeStep::End:
      s.decoded = true;
      if (s.input.AtEnd()) s.ended = true;
      break;
    case DecodeStep::Bad: s.Fail(ZipDataResult::Damaged); break;
    case DecodeStep::Failed: s.Fail(ZipDataResult::ReadError); break;
  }
  return produced;
}

bool ZipMemberData::done() const { return !state_->open || state_->ended; }

ZipDataResult ZipMemberData::Finish() {
  State& s = *state_;
  ZipDataResult result = s.open && s.ended ? s.failure : ZipDataResult::Unfinished;
  if (result == ZipDataResult::Ok && s.encryption == Encryption::Aes) {
    uint8_t code[WinZipAes::kCodeBytes];
    if (!s.input.ReadHeader(code, sizeof code)) {
      result = HeaderFailure(s.input);
    } else if (!s.aes.Authenticate(code)) {
      result = ZipDataResult::Damaged;
    }
  }
  if (result == ZipDataResult::Ok && (s.producedBytes != s.expectedBytes || (s.checkCrc && s.crc != s.expectedCrc))) {
    result = ZipDataResult::Damaged;
  }
  if (result == ZipDataResult::Damaged && s.encryption == Encryption::Traditional) {
    result = ZipDataResult::WrongPassword;
  }
  s.Close();
  return result;
}

uint16_t ZipMemberData::method() const { return state_->method; }
