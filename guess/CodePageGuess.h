#pragma once

#include <string>
#include <vector>

// What the names say about their code page.
struct CodePageGuess {
  // 932 (Japanese), 936 (Simplified Chinese), 950 (Traditional Chinese), 949 (Korean) or 65001
  // (UTF-8): the page that reads the names best. 0 when no name has a byte beyond ASCII (every
  // page reads them alike) or when no page reads them all.
  unsigned codePage;
  // False when another page reads the names almost as well, when the best reading is mostly
  // rare characters, when some name reads far better in another page (an archive of mixed code
  // pages), and when no page reads them all.
  bool sure;
};

// Guesses the code page in which archive member names were written, from the names' stored
// bytes. Names made only of ASCII are passed over, but for what macOS's archiver adds beside
// the files ("__MACOSX/" entries, "._" names), which says that the names are UTF-8. Takes two
// or three milliseconds for 1000 names.
CodePageGuess GuessCodePage(const std::vector<std::string>& names);
