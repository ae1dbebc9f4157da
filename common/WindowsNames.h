#pragma once

#include <cstddef>
#include <string>

// The names that Windows holds: one rule, for the members of every format, that turns a name
// Windows would change or refuse into one it keeps as it is, so that the line in the log, the
// file on disk and the name the safety screen judged are the same. Pure functions over the
// text (no file-system calls), like the rules of MemberPath.h. Slash and backslash both
// separate components, and each separator stays as it is.

// `name` as Windows keeps it, component by component:
// - an empty component or a "." goes, with the separator after it, so that a leading separator
//   or "./" goes and the member stays below the destination: "/a", "./a", "a//b" and "a/./b"
//   become "a", "a", "a/b" and "a/b". One separator at the end (a folder entry's) stays.
// - the dots and spaces that end a component, which Windows would drop, become '_', as the
//   Windows build of 7-Zip writes them: "報告書." becomes "報告書_", "資料 /b.txt"
//   "資料_/b.txt", "続く..." "続く___", and a component of nothing but dots and spaces, such
//   as ". " or "...", is all '_'.
// - a component that names a device (IsDeviceName) gets '_' in front: "CON.txt" becomes
//   "_CON.txt", "prn/readme.txt" "_prn/readme.txt".
// ".." stays as it is, and so does every other character, ':' and control characters too, for
// IsSafeMemberPath and HasForbiddenCharacter to refuse. The rule and WritableMemberName give the
// same name in either order. Empty for a null name.
std::wstring WindowsMemberName(const wchar_t* name);

// True when the component of `length` characters at `part` names a device, which Windows
// resolves in any folder: CON, PRN, AUX, NUL, CONIN$, CONOUT$, COM1-COM9 and LPT1-LPT9 (also
// with the digits ¹ ² ³), in any case, with or without an extension, and with spaces before it.
bool IsDeviceName(const wchar_t* part, size_t length);

// True when the component of `length` characters at `part` is made of nothing but dots and
// spaces (or of nothing): Windows drops the trailing ones, so it would name the folder itself
// or the one above it.
bool IsOnlyDotsAndSpaces(const wchar_t* part, size_t length);
