#pragma once

#include <string>
#include <vector>

// The names of an archive's members whose decoding depends on the chosen code page, for
// guessing the code page and previewing the names.

// One member's name.
struct StoredName {
  // The bytes as the archive stores them, to be decoded with the chosen code page.
  std::string bytes;
  // The name's exact UTF-8 form when the archive gives it beside the stored bytes (a ZIP
  // member's Unicode Path field, RAR's Unicode name): it needs no guessing and reads the same
  // under every row. Empty otherwise.
  std::string utf8;
};

// Replaces `names` with the names of the archive at `path`, in the archive's order: ZIP names
// without the UTF-8 flag, from the central directory; RAR 4 names, over all the volumes that are
// there, as their headers store them, through the RAR library (not RAR 5's, in UTF-8, nor any
// behind encrypted headers); ALZ names and LZH names as their headers store them (not the parts
// LZH gives in UTF-16). At most the first 1000 names and 256 KiB of name bytes. Returns false,
// with `names` empty, when the file is no ZIP, RAR, ALZ or LZH archive whose names can be read;
// it shows nothing either way.
bool ReadArchiveNames(const wchar_t* path, std::vector<StoredName>& names);

// The stored bytes of the names that the code page is guessed from: those without a UTF-8 form.
std::vector<std::string> NamesToGuess(const std::vector<StoredName>& names);
