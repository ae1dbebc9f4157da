#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "unlha32/ArchiveFile.h"
#include "unlha32/LzhHeader.h"

namespace unlha32 {

// Work space of ExtractMember, kept by the caller: extracting many small members one after the
// other then allocates it once rather than for each.
struct ExtractBuffers {
  std::vector<uint8_t> packed;
  std::vector<uint8_t> decoded;
};

// Extracts `member` of `file` under the folder `destination`, which is created when missing;
// `codePage` is the one the member's name was decoded with. Returns UNLHA_OK or an
// UnlhaResult error. An existing file of the member's name is replaced only after the data has
// decoded with the right length and CRC-16; a failure leaves no file of the member's behind
// and keeps the one that was there (folders made on the way stay).
int ExtractMember(ArchiveFile& file, const Member& member, const std::wstring& destination, UINT codePage,
                  ExtractBuffers& buffers);

}  // namespace unlha32
