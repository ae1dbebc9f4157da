#pragma once

#include <string>
#include <vector>

// The stored names of an archive whose decoding depends on the chosen code page, byte for
// byte, for guessing the code page and previewing the names: ZIP names without the UTF-8
// flag, from the central directory, and LZH names as their headers store them (not the parts
// they give in UTF-16). At most the first 1000 names and 256 KiB of name bytes. RAR names are
// decoded by the RAR library and give none. Returns false, with `names` empty, when the file is
// no ZIP or LZH archive; it shows nothing either way.
bool ReadArchiveNames(const wchar_t* path, std::vector<std::string>& names);
