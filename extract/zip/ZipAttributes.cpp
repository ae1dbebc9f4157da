#include "extract/zip/ZipAttributes.h"

#include "common/OutputFile.h"

namespace {

// The systems of "version made by" whose external attributes hold MS-DOS attributes.
constexpr unsigned long kFatHost = 0;
constexpr unsigned long kNtfsHost = 11;
constexpr unsigned long kVfatHost = 14;

}  // namespace

DWORD ZipMemberAttributes(unsigned long versionMadeBy, unsigned long externalAttributes) {
  const unsigned long host = (versionMadeBy >> 8) & 0xFF;
  if (host != kFatHost && host != kNtfsHost && host != kVfatHost) return 0;
  return FileAttributesFromDos(externalAttributes & 0xFF);
}
