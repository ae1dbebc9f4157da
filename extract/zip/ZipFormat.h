#pragma once

#include <cstddef>
#include <string>

// What VELK reads of the ZIP format beyond minizip: the general-purpose flag bits and the
// Info-ZIP Unicode Path extra field.

// General-purpose flag bits of a member.
constexpr unsigned long kEncryptedFlag = 1ul << 0;
constexpr unsigned long kUtf8NameFlag = 1ul << 11;

// The member's exact name in UTF-8 from the Info-ZIP Unicode Path extra field (0x7075) among
// the `size` bytes of its extra field `extra`, which the archiver writes beside a name stored in
// its own code page. Only a field of version 1 whose CRC-32 is that of the `storedSize` bytes of
// the stored name `stored` counts: a field left from before the name was changed is ignored, as
// are an empty name and one that is not UTF-8. Empty when no field counts. Reads nothing beyond
// the two buffers, which it does not keep.
std::string UnicodePathName(const unsigned char* extra, size_t size, const char* stored, size_t storedSize);
