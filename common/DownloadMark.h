#pragma once

#include <string>

// The download mark: the Zone.Identifier stream that a browser or a mail program gives a file
// it saves, by which Windows warns before a program or a macro document from the Internet is
// opened. Every file written from a marked archive gets the same mark, so that the warning
// still comes once the files are out of the archive. Under Wine, which keeps no streams, a
// stream is a file "name:Zone.Identifier" beside its file.

// The mark of the archive at `archive`, as its bytes; empty when it has none (or it cannot be
// read). One look at the disk.
std::string ReadDownloadMark(const std::wstring& archive);

// Gives the file at `path` (as it can be opened) the mark `mark`, replacing one it has; false
// when it cannot be written. Written through a handle of its own: the caller sets the file's
// time afterwards, as writing a stream is writing the file.
bool WriteDownloadMark(const std::wstring& path, const std::string& mark);

// Gives a file that is already finished (written by a library) the mark, keeping its time and
// attributes, even when it is read-only; false when it cannot be written.
bool MarkFinishedFile(const std::wstring& path, const std::string& mark);
