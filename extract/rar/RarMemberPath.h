#pragma once

#include <cstddef>

// The RAR library's own buffer size for the path of a member it writes.
constexpr size_t kRarPathChars = 2048;

// The path at which the RAR library writes the member `name` (its FileNameW) when it extracts
// into `destination`, made by the library's own name rules: ConvertPath drops leading drive and
// network prefixes, dots and separators, everything up to the last "\..\" and a lone "..";
// the destination and a backslash go in front; MakeNameCompatible drops trailing dots and spaces
// from every component and puts '_' before a device name. In the member's part ?*<>|", control
// characters and a ':' past its first two characters become '_', as the library renames a file
// it could not create under them.
// When the member's part passes IsSafeMemberPath, so that handing the path to the library writes
// exactly what was judged: that path in `path`, and the member's part of it returned (a pointer
// into `path`, past the destination and its backslash: the name as it is written). Null when it
// does not pass, or when the path would not fit.
const wchar_t* RarMemberPath(const wchar_t* destination, const wchar_t* name, wchar_t (&path)[kRarPathChars]);

// 1 when a file (not a folder) is at `path`, looked for as the library looks (again through
// "\\?\" when the plain path fails, as it does past MAX_PATH); else 0.
int IsFileOnDisk(const wchar_t* path);
