#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "unlha32/ArchiveFile.h"
#include "unlha32/LzhHeader.h"
#include "unlha32/Unlha32.h"

namespace unlha32 {

// Where ExtractMember reports the bytes it has written, as UnlhaSetProgressW set it.
struct Progress {
  UnlhaProgressProc callback = nullptr;
  void* context = nullptr;

  // False when the callback asks to stop.
  bool Report(uint64_t written) const { return callback == nullptr || callback(context, written) == 0; }
};

// Work space of ExtractMember, kept by the caller: extracting many small members one after the
// other then allocates it once rather than for each.
struct ExtractBuffers {
  std::vector<uint8_t> packed;
  std::vector<uint8_t> decoded;
};

// A member's decoded `name` as it is written under the destination, and as the find calls and
// the command name it: as Windows keeps it (WindowsMemberName), with '_' for the characters it
// allows in no name (WritableMemberName). A name that the command gives to write a member
// under is taken the same way.
std::wstring OutputName(const std::wstring& name);

// Extracts `member` of `file` as `name` (an OutputName) under the folder `destination`, which
// is created when missing; `codePage` is the one the member's name was decoded with. A file gets
// the download mark `mark` unless it is empty. Reports to `progress` as UnlhaSetProgressW says.
// Returns UNLHA_OK or an UnlhaResult error. An existing file of the member's name is replaced
// only after the data has decoded with the right length and CRC-16; a failure or a stop leaves
// no file of the member's behind and keeps the one that was there (folders made on the way
// stay). A device at the member's path is left alone, as a file that cannot be created.
int ExtractMember(ArchiveFile& file, const Member& member, const std::wstring& name, const std::wstring& destination,
                  UINT codePage, const std::string& mark, ExtractBuffers& buffers, const Progress& progress);

}  // namespace unlha32
