#pragma once

// Whether the file at `path` is an LZH archive by its content, whatever its name: its first
// member header lies at its start or within its first 64 KiB (after a self-extractor's stub),
// and that header's checksum and fields hold, so an ordinary program or a text is never taken
// for one. It reads the file only; the LZH library is not needed. False when the file cannot
// be read.
bool IsLzhArchive(const wchar_t* path);
