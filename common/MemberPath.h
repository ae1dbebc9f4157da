#pragma once

#include <string>

// Rules for archive member names, shared by the extractors and by UNLHA32.DLL. They look at
// the text alone (no file-system calls), so they can run on any name before anything is made.
// Slash and backslash both separate components.

// `name` as it can be written on Windows: every ':' and every < > " | ? * becomes '_', and the
// separators and all else stay as they are. So a drive "C:\x" becomes the relative "C_\x" and a
// stream "a:b" the file "a_b". Control characters stay, for HasForbiddenCharacter to refuse.
// With WindowsMemberName (WindowsNames.h), in either order, it comes before IsSafeMemberPath.
// Empty for a null name.
std::wstring WritableMemberName(const wchar_t* name);

// The safety screen: 1 when `name` names a file or folder below the folder it is joined to, and
// Windows would open it as an ordinary file there: no ':' anywhere (a drive or an alternate data
// stream), no leading separator, no component that is a device name (IsDeviceName), and no
// component that is empty, "." or ".." once its trailing dots and spaces are dropped. One
// separator at the end (a folder entry) is allowed. 0 otherwise, and for a null or empty name.
// A name comes to it after WritableMemberName and WindowsMemberName, which leave it only ".."
// and the empty name to refuse; it refuses the rest all the same, for a name that came another
// way.
int IsSafeMemberPath(const wchar_t* name);

// 1 when `name` holds a character that Windows allows in no file name: < > " | ? * or a
// control character (U+0001 to U+001F). 0 otherwise, and for a null name.
int HasForbiddenCharacter(const wchar_t* name);
