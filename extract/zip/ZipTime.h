#pragma once

#include <windows.h>

#include <cstddef>

// The modification time of a ZIP member as UTC: from its NTFS extra field (0x000A) when it has
// one, else from its extended-timestamp field (0x5455), else from the DOS date and time
// (`dosDate`, date in the high word), which are local time. `extra` is the member's extra
// field as far as it was read (`size` bytes, any truncation tolerated). False when none of
// them holds a valid time.
bool ZipMemberTime(unsigned long dosDate, const unsigned char* extra, size_t size, FILETIME& time);
