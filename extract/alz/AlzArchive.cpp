#include "extract/alz/AlzArchive.h"

#include <unalz/UnAlz.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "common/Paths.h"
#include "common/Scoped.h"

namespace {

constexpr char kSignature[] = "ALZ\x01";
constexpr char kEndRecord[] = "CLZ\x02";
constexpr DWORD kRecordBytes = 4;
// What the library leaves out of a split set's parts: a head before the data of every part but
// the first, a tail after that of every part but the last.
constexpr uint64_t kPartHeadBytes = 8;
constexpr uint64_t kPartTailBytes = 16;
// The library looks for no more parts than this.
constexpr size_t kMostParts = 1000;
// Its password buffer, with the terminator.
constexpr int kPasswordBytes = 512;

ScopedFileHandle OpenForReading(const std::wstring& path) {
  return ScopedFileHandle(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
}

// Whether the file's first or last four bytes are `record`.
bool HasRecord(const std::wstring& path, const char* record, bool atEnd) {
  ScopedFileHandle file = OpenForReading(path);
  LARGE_INTEGER at;
  at.QuadPart = atEnd ? -LONGLONG(kRecordBytes) : 0;
  char bytes[kRecordBytes];
  DWORD read = 0;
  return file && SetFilePointerEx(file.get(), at, nullptr, atEnd ? FILE_END : FILE_BEGIN) &&
         ReadFile(file.get(), bytes, kRecordBytes, &read, nullptr) && read == kRecordBytes &&
         memcmp(bytes, record, kRecordBytes) == 0;
}

bool FileSize(const std::wstring& path, uint64_t& size) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data) ||
      (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    return false;
  }
  size = (uint64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  return true;
}

std::string ToUtf8(const std::wstring& text) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), int(text.size()), nullptr, 0, nullptr, nullptr);
  std::string utf8(size_t(size > 0 ? size : 0), '\0');
  if (size > 0) WideCharToMultiByte(CP_UTF8, 0, text.c_str(), int(text.size()), &utf8[0], size, nullptr, nullptr);
  return utf8;
}

std::wstring FromUtf8(const std::string& utf8) {
  const int size = MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), int(utf8.size()), nullptr, 0);
  std::wstring text(size_t(size > 0 ? size : 0), L'\0');
  if (size > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), int(utf8.size()), &text[0], size);
  return text;
}

// The password's bytes in `codePage`, exactly (no best-fit or default characters) and
// zero-terminated; false when they do not fit the library's buffer.
bool EncodePassword(const Secret& password, UINT codePage, char (&bytes)[kPasswordBytes]) {
  BOOL usedDefault = FALSE;
  const bool utf8 = codePage == CP_UTF8;
  const int size = WideCharToMultiByte(codePage, utf8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS, password.data(),
                                       int(password.length()), bytes, kPasswordBytes - 1, nullptr,
                                       utf8 ? nullptr : &usedDefault);
  bytes[size > 0 ? size : 0] = '\0';
  return size > 0 && !usedDefault;
}

// What the library is told for each block: where the data goes, and whether the sink halted it.
struct Extraction {
  AlzSink& sink;
  bool halted;
};

void OnData(const BYTE* data, int size, void* context) {
  static_cast<Extraction*>(context)->sink.Take(data, size_t(size));
}

void OnProgress(const char*, INT64, INT64, void* context, BOOL* halt) {
  Extraction& extraction = *static_cast<Extraction*>(context);
  if (halt == nullptr || extraction.sink.GoOn()) return;
  extraction.halted = true;
  *halt = TRUE;
}

// The library's failures, as a member's result.
AlzResult ResultOf(CUnAlz::ERR error) {
  switch (error) {
    case CUnAlz::ERR_PASSWD_NOT_SET:
    case CUnAlz::ERR_INVALID_PASSWD:
      return AlzResult::WrongPassword;
    case CUnAlz::ERR_UNKNOWN_COMPRESSION_METHOD:
      return AlzResult::UnknownMethod;
    default:  // CRC, inflate, bzip2 or read errors
      return AlzResult::Damaged;
  }
}

}  // namespace

// The library's object lives in storage of its own, so that everything it kept of a password
// (the text and the cipher's keys) is wiped when it goes. Value-initialised, its password starts
// empty.
struct AlzArchive::Storage {
  alignas(CUnAlz) unsigned char bytes[sizeof(CUnAlz)];
};

AlzArchive::AlzArchive() : storage_(new Storage()), alz_(new (storage_->bytes) CUnAlz()) {}

AlzArchive::~AlzArchive() {
  alz_->~CUnAlz();
  SecureZeroMemory(storage_->bytes, sizeof storage_->bytes);
}

bool AlzArchive::Open(const wchar_t* path) {
  const std::wstring first = OpenablePath(path);
  if (!HasRecord(first, kSignature, false)) return false;
  const bool read = alz_->Open(first.c_str()) != FALSE;
  if (!read && alz_->GetLastErr() == CUnAlz::ERR_CANT_OPEN_FILE) return false;
  std::vector<uint64_t> sizes;
  for (uint64_t size = 0; sizes.size() < kMostParts && FileSize(AlzPartPath(first, sizes.size()), size);) {
    sizes.push_back(size);
  }
  for (size_t i = 0; i < sizes.size(); ++i) {
    const uint64_t head = i > 0 ? kPartHeadBytes : 0;
    const uint64_t tail = i + 1 < sizes.size() ? kPartTailBytes : 0;
    joinedBytes_ += sizes[i] > head + tail ? sizes[i] - head - tail : 0;
  }
  whole_ = read && !sizes.empty() && HasRecord(AlzPartPath(first, sizes.size() - 1), kEndRecord, true);
  if (!whole_ && sizes.size() >= 2 && sizes.back() == sizes.front() + kPartHeadBytes) {
    missingPart_ = AlzPartPath(first, sizes.size());
    joinedBytes_ -= std::min(joinedBytes_, kPartTailBytes);
  }
  return true;
}

size_t AlzArchive::members() const { return alz_->GetFileList()->size(); }

AlzEntry AlzArchive::Entry(size_t index) const {
  const SAlzLocalFileHeader& header = (*alz_->GetFileList())[index];
  AlzEntry entry;
  entry.name.assign(header.fileName, size_t(header.head.fileNameLength));
  entry.attributes = header.head.fileAttribute;
  entry.folder = (header.head.fileAttribute & ALZ_FILEATTR_DIRECTORY) != 0;
  entry.encrypted = (header.head.fileDescriptor & ALZ_FILE_DESCRIPTOR_ENCRYPTED) != 0;
  entry.dosTime = header.head.fileTimeDate;
  entry.method = header.compressionMethod;
  entry.size = header.uncompressedSize > 0 ? uint64_t(header.uncompressedSize) : 0;
  entry.dataStart = uint64_t(header.dwFileDataPos);
  entry.dataEnd = entry.dataStart + uint64_t(header.compressedSize);
  return entry;
}

bool AlzArchive::SetPassword(const Secret& password, UINT codePage) {
  char bytes[kPasswordBytes];
  const bool encoded = EncodePassword(password, codePage, bytes);
  if (encoded) alz_->SetPassword(bytes);
  SecureZeroMemory(bytes, sizeof bytes);
  return encoded;
}

bool AlzArchive::PasswordOpens(size_t index) {
  alz_->SetCurrentFile(alz_->GetFileList()->begin() + index);
  return alz_->chkValidPassword() != FALSE;
}

AlzResult AlzArchive::Extract(size_t index, AlzSink& sink) {
  alz_->SetCurrentFile(alz_->GetFileList()->begin() + index);
  Extraction extraction = {sink, false};
  alz_->SetCallback(OnProgress, &extraction);
  const bool extracted = alz_->ExtractCurrentFileToCallback(OnData, &extraction) != FALSE;
  alz_->SetCallback(nullptr, nullptr);
  if (extraction.halted) return AlzResult::Halted;
  return extracted ? AlzResult::Ok : ResultOf(alz_->GetLastErr());
}

std::wstring AlzPartPath(const std::wstring& first, size_t index) {
  if (index == 0) return first;
  // The library makes the names from the path's UTF-8 bytes, the last three replaced.
  std::string utf8 = ToUtf8(first);
  char extension[4];
  snprintf(extension, sizeof extension, "%c%02u", char('a' + (index - 1) / 100), unsigned((index - 1) % 100));
  utf8.replace(utf8.size() >= 3 ? utf8.size() - 3 : 0, 3, extension);
  return FromUtf8(utf8);
}
