#include "extract/zip/ZipTime.h"

#include <cstdint>

#include "common/Bytes.h"

namespace {

constexpr uint16_t kNtfsField = 0x000A;
constexpr uint16_t kNtfsTimesTag = 0x0001;
constexpr uint16_t kTimestampField = 0x5455;
constexpr uint8_t kTimestampHasModified = 0x01;

FILETIME FromTicks(uint64_t ticks) { return FILETIME{DWORD(ticks), DWORD(ticks >> 32)}; }

// The NTFS field: four reserved bytes, then tagged attributes; tag 1 holds the modification,
// access and creation times.
bool NtfsTime(const unsigned char* data, size_t size, FILETIME& time) {
  for (size_t at = 4; at + 4 <= size;) {
    const uint16_t tag = ReadLittle16(data + at);
    const uint16_t length = ReadLittle16(data + at + 2);
    at += 4;
    if (length > size - at) return false;
    if (tag == kNtfsTimesTag && length >= 8) {
      const uint64_t ticks = ReadLittle64(data + at);
      if (ticks == 0) return false;
      time = FromTicks(ticks);
      return true;
    }
    at += length;
  }
  return false;
}

// The extended timestamp: a flags byte, then the modification time in signed Unix seconds
// when flag 0 is set (the central directory holds no other time).
bool UnixTime(const unsigned char* data, size_t size, FILETIME& time) {
  if (size < 5 || !(data[0] & kTimestampHasModified)) return false;
  const int64_t seconds = int32_t(ReadLittle32(data + 1));
  const int64_t ticks = int64_t(kUnixEpochTicks) + seconds * int64_t(kTicksPerSecond);
  if (ticks <= 0) return false;
  time = FromTicks(uint64_t(ticks));
  return true;
}

// The system's time zone, read once: under Wine each reading asks the registry, which would
// cost more than writing a small member.
const TIME_ZONE_INFORMATION& LocalZone() {
  static const TIME_ZONE_INFORMATION zone = [] {
    TIME_ZONE_INFORMATION read = {};
    GetTimeZoneInformation(&read);
    return read;
  }();
  return zone;
}

// DOS times are the local time of the system that wrote them; the time zone's rule for that
// date (summer time or not) turns them into UTC.
bool DosTime(unsigned long dosDate, FILETIME& time) {
  FILETIME local;
  SYSTEMTIME localParts;
  SYSTEMTIME utcParts;
  return DosDateTimeToFileTime(WORD(dosDate >> 16), WORD(dosDate), &local) &&
         FileTimeToSystemTime(&local, &localParts) &&
         TzSpecificLocalTimeToSystemTime(&LocalZone(), &localParts, &utcParts) &&
         SystemTimeToFileTime(&utcParts, &time);
}

}  // namespace

bool ZipMemberTime(unsigned long dosDate, const unsigned char* extra, size_t size, FILETIME& time) {
  bool haveUnix = false;
  FILETIME unix = {};
  for (size_t at = 0; at + 4 <= size;) {
    const uint16_t id = ReadLittle16(extra + at);
    const size_t length = ReadLittle16(extra + at + 2);
    at += 4;
    if (length > size - at) break;
    if (id == kNtfsField && NtfsTime(extra + at, length, time)) return true;
    if (id == kTimestampField && !haveUnix) haveUnix = UnixTime(extra + at, length, unix);
    at += length;
  }
  if (haveUnix) {
    time = unix;
    return true;
  }
  return DosTime(dosDate, time);
}
