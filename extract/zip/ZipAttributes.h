#pragma once

#include <windows.h>

// The attributes that the file of a ZIP member gets from the member's external attributes:
// their read-only, hidden, system and archive bits, when the member was made on a system that
// keeps them there (MS-DOS or Windows: FAT, NTFS or VFAT, as the high byte of `versionMadeBy`
// says). A Unix mode never makes a file read-only. 0 when the file needs nothing beyond what a
// new file has (the archive attribute alone, or nothing).
DWORD ZipMemberAttributes(unsigned long versionMadeBy, unsigned long externalAttributes);
