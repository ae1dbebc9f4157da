#pragma once

#include <cstddef>

// The RAR library's own buffer size for the path of a member it writes.
constexpr size_t kRarPathChars = 2048;

// The path at which the member `name` (the library's FileNameW) is written into `destination`:
// the library's ConvertPath drops leading drive and network prefixes, dots and separators,
// everything up to the last "\..\" and a lone ".."; then WindowsMemberName names the rest as the
// members of every format are named (a trailing dot or space becomes '_', a device's name gets
// '_' in front, "." and empty components go), and ?*<>|", control characters and a ':' past its
// first two characters become '_', as the library renames a file it could not create under them.
// The destination and a backslash go in front, the destination with the library's own
// MakeNameCompatible (its trailing dots and spaces dropped, '_' before a device name). When the
// member's part passes IsSafeMemberPath: that path in `path`, which the library is given to
// write exactly there, and the member's part of it returned (a pointer into `path`, past the
// destination and its backslash: the name as it is written). Null when it does not pass, or
// when the path would not fit.
const wchar_t* RarMemberPath(const wchar_t* destination, const wchar_t* name, wchar_t (&path)[kRarPathChars]);

// 1 when a file (not a folder) is at `path`, looked for as the library looks (again through
// "\\?\" when the plain path fails, as it does past MAX_PATH); else 0.
int IsFileOnDisk(const wchar_t* path);
