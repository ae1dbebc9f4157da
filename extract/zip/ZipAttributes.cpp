#include "extract/zip/ZipAttributes.h"

namespace {

// The systems of "version made by" whose external attributes hold MS-DOS attributes.
constexpr unsigned long kFatHost = 0;
constexpr unsigned long kNtfsHost = 11;
constexpr unsigned long kVfatHost = 14;

constexpr DWORD kTaken =
    FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE;

}  // namespace

DWORD ZipMemberAttributes(unsigned long versionMadeBy, unsigned long externalAttributes) {
  const unsigned long host = (versionMadeBy >> 8) & 0xFF;
  if (host != kFatHost && host != kNtfsHost && host != kVfatHost) return 0;
  const DWORD taken = externalAttributes & kTaken;
  return (taken & ~FILE_ATTRIBUTE_ARCHIVE) != 0 ? taken : 0;
}
