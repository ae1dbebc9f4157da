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
