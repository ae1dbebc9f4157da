#pragma once

#include <string>
#include <vector>

// Guesses the code page in which archive member names were written, from the names' stored
// bytes: 932 (Japanese), 936 (Simplified Chinese), 950 (Traditional Chinese), 949 (Korean) or
// 65001 (UTF-8). Names made only of ASCII say nothing and are passed over. Returns 0 when no
// name has a non-ASCII byte, when no page reads them all as plausible text, when the most
// plausible page does not clearly beat the next one, and when some name reads far better in
// another page than in the chosen one (an archive of mixed code pages): a wrong guess is worse
// than none. Takes one or two milliseconds for 1000 names.
unsigned GuessCodePage(const std::vector<std::string>& names);

// Replaces `names` with the stored names, byte for byte, of the members of a ZIP archive that
// do not carry the UTF-8 flag (general-purpose bit 11), in the order of the central directory:
// at most the first 1000 such names, and no more than 256 KiB of name bytes in all. Returns
// false, with `names` empty, when the file cannot be opened as a ZIP archive (it reads only the
// end of the file to find that out, and shows nothing).
bool ReadZipNames(const wchar_t* archive, std::vector<std::string>& names);
