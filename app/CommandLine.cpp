/*
 * Splits the command line into archive paths by asking the file system where each one ends. The
 * arguments are cut into words, and for each word the longest run starting there that names an
 * existing file is looked up. A final pass walks these results from left to right, joining words
 * that begin no existing file into one path.
 */
#include "app/CommandLine.h"

#include <utility>

#include "common/Paths.h"

namespace {

constexpr size_t kNone = size_t(-1);

// Where a word of the arguments begins and ends.
struct Word {
  size_t begin;
  size_t end;
};

// Quotes stay inside the words and just switch blanks off as separators: `"a b" c` gives [0,5) and
// [6,7). An unclosed quote runs to the end of the text.
std::vector<Word> WordsOf(const std::wstring& text) {
  std::vector<Word> words;
  bool quoted = false;
  size_t begin = kNone;
  for (size_t at = 0; at < text.size(); ++at) {
    if (text[at] == L'"') quoted = !quoted;
    const bool blank = !quoted && text[at] <= L' ';
    if (blank && begin != kNone) {
      words.push_back({begin, at});
      begin = kNone;
    } else if (!blank && begin == kNone) {
      begin = at;
    }
  }
  if (begin != kNone) words.push_back({begin, text.size()});
  return words;
}

bool IsBlank(const std::wstring& text) {
  for (wchar_t c : text) {
    if (c > L' ') return false;
  }
  return true;
}

// The path of the words from `first` to `last`.
std::wstring PathOf(const std::wstring& text, const std::vector<Word>& words, size_t first, size_t last) {
  // Taken from the original text rather than joined word by word, so that several blanks inside a
  // name survive.
  return WithoutAnyQuotes(text.substr(words[first].begin, words[last].end - words[first].begin).c_str());
}

// The last word of the longest run from `first` that names an existing file; kNone if none does.
size_t EndOfFile(const std::wstring& text, const std::vector<Word>& words, size_t first) {
  // Tries the longest run first; the test comes before the decrement, so `first` itself is the
  // last one tried.
  for (size_t last = words.size(); last-- > first;) {
    if (IsExistingFile(PathOf(text, words, first, last).c_str())) return last;
  }
  return kNone;
}

}  // namespace

const wchar_t* CommandLineArguments(const wchar_t* commandLine) {
  const wchar_t* at = commandLine;
  if (*at == L'"') {
    ++at;
    while (*at != 0 && *at != L'"') ++at;
    if (*at == L'"') ++at;
  } else {
    while (*at > L' ') ++at;
  }
  while (*at != 0 && *at <= L' ') ++at;
  return at;
}

std::wstring WithoutAnyQuotes(const wchar_t* text) {
  std::wstring kept;
  for (const wchar_t* at = text; *at != 0; ++at) {
    if (*at != L'"') kept += *at;
  }
  return kept;
}

std::vector<std::wstring> ArchivesOnCommandLine(const wchar_t* arguments) {
  const std::wstring text(arguments);
  const std::vector<Word> words = WordsOf(text);
  std::vector<size_t> ends;
  // Worked out for all words beforehand, because the pass below looks ahead to the next word that
  // begins a file.
  for (size_t first = 0; first < words.size(); ++first) ends.push_back(EndOfFile(text, words, first));
  std::vector<std::wstring> archives;
  for (size_t first = 0; first < words.size();) {
    size_t last = ends[first];
    if (last == kNone) {
      // For `x y a.zip`, where just a.zip exists, the ends are kNone, kNone, 2: the run stops at
      // y, giving "x y" and then "a.zip".
      last = first;
      while (last + 1 < words.size() && ends[last + 1] == kNone) ++last;
    }
    std::wstring path = PathOf(text, words, first, last);
    // An empty pair of quotes is a word too, but its path is blank and is dropped.
    if (!IsBlank(path)) archives.push_back(std::move(path));
    first = last + 1;
  }
  return archives;
}
