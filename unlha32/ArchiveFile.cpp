#include "unlha32/ArchiveFile.h"

#include <algorithm>
#include <cstring>

namespace unlha32 {

bool StampOf(const std::wstring& path, uint64_t& size, FILETIME& lastWrite) {
  WIN32_FILE_ATTRIBUTE_DATA information;
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &information) ||
      (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    return false;
  }
  size = (uint64_t(information.nFileSizeHigh) << 32) | information.nFileSizeLow;
  lastWrite = information.ftLastWriteTime;
  return true;
}

bool ArchiveFile::Open(const std::wstring& path) {
  // By path, not by handle: under Wine the handle's queries cost more than the open itself.
  if (!StampOf(path, size_, lastWrite_)) return false;
  handle_.reset(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  return bool(handle_);
}

namespace {

constexpr size_t kSmallRead = 4096;
constexpr size_t kAheadSize = 64 * 1024;

}  // namespace

size_t ArchiveFile::ReadAt(uint64_t offset, void* buffer, size_t length) {
  if (length > kSmallRead) return ReadDirect(offset, buffer, length);
  // A block that was read short ends at the end of the file: it holds all there is after it.
  const bool covered = offset >= aheadStart_ && (offset - aheadStart_ + length <= ahead_.size() || aheadShort_);
  if (!covered) {
    ahead_.resize(kAheadSize);
    ahead_.resize(ReadDirect(offset, ahead_.data(), kAheadSize));
    aheadStart_ = offset;
    aheadShort_ = ahead_.size() < kAheadSize;
  }
  const uint64_t skip = offset - aheadStart_;
  if (skip >= ahead_.size()) return 0;
  const size_t count = std::min(length, ahead_.size() - size_t(skip));
  memcpy(buffer, ahead_.data() + skip, count);
  return count;
}

size_t ArchiveFile::ReadDirect(uint64_t offset, void* buffer, size_t length) {
  // Reads at the file pointer: under Wine a read at an offset given with it costs several times
  // as much. Sequential reads need no seek.
  if (offset != position_) {
    LARGE_INTEGER to;
    to.QuadPart = LONGLONG(offset);
    if (!SetFilePointerEx(handle_.get(), to, nullptr, FILE_BEGIN)) {
      failed_ = true;
      return 0;
    }
    position_ = offset;
  }
  size_t total = 0;
  while (total < length && position_ < size_) {
    DWORD read = 0;
    if (!ReadFile(handle_.get(), static_cast<char*>(buffer) + total, DWORD(length - total), &read, nullptr)) {
      failed_ = true;
      break;
    }
    if (read == 0) break;
    total += read;
    position_ += read;
  }
  return total;
}

}  // namespace unlha32
