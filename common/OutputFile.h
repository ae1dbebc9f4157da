#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/Scoped.h"

// One file written from a member's data, which is either finished whole, with the member's time
// and attributes, or deleted, so that nothing cut stays behind looking whole.
//
// 1. Create it at a path as it can be opened (OpenablePath); its folder must be there. A file
//    at the path is replaced, even a read-only one; a device there is refused and left alone.
// 2. Write the data, in one piece or many. handle() serves what else the file needs; SetLength
//    gives it its length ahead of the data, or cuts it back to what came.
// 3. Finish puts it in place, marks, stamps and closes it. Until then Discard, or the
//    destructor, deletes it.
//
// Finish sets the time and the attributes through the open handle, in one call: under Wine each
// call on a file is a round trip to the wineserver, and a call by name costs more. The mark, a
// stream of the file, comes before them, as writing it would change the file's time and a
// read-only file takes no new stream.
class OutputFile {
 public:
  enum class Outcome {
    Created,
    IsFolder,      // a folder has the file's name
    IsDevice,      // the path names a device, which is neither written nor deleted
    CannotCreate,  // the file cannot be made (no folder, no rights, locked)
  };

  // What becomes of a file that is at the path already.
  enum class Existing {
    // Written over from its start: the cheapest, but a file that is not finished is gone.
    Overwrite,
    // Left as it is until Finish: the data goes into a new file beside it, which takes its
    // place then, so that a failure keeps what was there. Renaming costs more than writing a
    // small file under Wine, so only a path that is taken pays for it.
    KeepUntilFinished,
  };

  OutputFile() = default;
  ~OutputFile() { Discard(); }
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Creates the file at `path` (discarding one this object held before). Anything but Created
  // leaves the object holding nothing.
  Outcome Create(const std::wstring& path, Existing existing = Existing::Overwrite);

  // Appends `length` bytes of `data` at the file's position; false when they were not all
  // written, or when no file is held.
  bool Write(const void* data, size_t length);

  // The file's length becomes `length` (what is past the data written reads as zeros until it
  // is written); writing goes on where it was. False when it could not be set.
  bool SetLength(uint64_t length);

  // The open file, for what this class does not do; INVALID_HANDLE_VALUE when none is held. It
  // stays owned here: never close it.
  HANDLE handle() const { return file_.get(); }

  // Puts the file under its path, gives it the download mark `mark` unless it is empty (see
  // common/DownloadMark), the last-write time `modified` (none when null) and `attributes`
  // (none when 0; read-only, hidden, system, archive and the other settable ones), and closes
  // it. False, with the file deleted, when it cannot be put in place or closed, or when no file
  // is held; a mark that cannot be written leaves the file whole without it. The object then
  // holds nothing.
  bool Finish(const FILETIME* modified, DWORD attributes, const std::string& mark = std::string());

  // Closes and deletes the file, unless none is held.
  void Discard();

 private:
  Outcome CreateOver(const std::wstring& path);
  Outcome CreateBeside(const std::wstring& path);
  bool Open(const std::wstring& path, DWORD disposition);
  bool PutInPlace();

  ScopedFileHandle file_;
  std::wstring target_;     // the path the file is created for
  std::wstring written_;    // the file being written: target_, or a new one beside it
  bool overwrote_ = false;  // written_ is a file that was there, written over
};

// Deletes the file at `path` that something else wrote from a member (a library writing its own
// files), even a read-only one; a device, or a folder, is left alone.
void DeleteWrittenFile(const std::wstring& path);

// The attributes for Finish of a file written from a member with the MS-DOS attributes
// `dosAttributes`: their read-only, hidden, system and archive bits; 0 when the file needs none
// beyond what a new file has (the archive attribute alone, or none).
DWORD FileAttributesFromDos(unsigned dosAttributes);
