#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/Scoped.h"

namespace unlha32 {

// The size and last write time of the file at `path`; false when it is missing or a folder.
// Cheap: it opens nothing.
bool StampOf(const std::wstring& path, uint64_t& size, FILETIME& lastWrite);

// An archive opened for reading at any offset. Small reads (headers, small members) are served
// from one block read ahead of them, since under Wine each system call costs tens of
// microseconds; large reads go to the file directly.
class ArchiveFile {
 public:
  // False when the file cannot be opened. The file may be read, written, renamed and deleted by
  // others while it is open, so holding it between calls never stands in anyone's way.
  bool Open(const std::wstring& path);
  bool isOpen() const { return bool(handle_); }
  void Close() {
    handle_.reset();
    position_ = 0;
    ahead_.clear();
    aheadShort_ = false;
  }
  // Copies up to `length` bytes from `offset` into `buffer` and returns how many there were:
  // fewer only at the end of the file or after a read error, which sets failed().
  size_t ReadAt(uint64_t offset, void* buffer, size_t length);
  uint64_t size() const { return size_; }
  FILETIME lastWrite() const { return lastWrite_; }
  bool failed() const { return failed_; }

 private:
  size_t ReadDirect(uint64_t offset, void* buffer, size_t length);

  ScopedFileHandle handle_;
  uint64_t size_ = 0;
  FILETIME lastWrite_ = {};
  bool failed_ = false;
  uint64_t position_ = 0;       // where the file pointer is
  std::vector<uint8_t> ahead_;  // the file's bytes from aheadStart_ on
  uint64_t aheadStart_ = 0;
  bool aheadShort_ = false;
};

}  // namespace unlha32
