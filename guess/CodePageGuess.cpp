#include "guess/CodePageGuess.h"

#include <windows.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <cwchar>

#include "common/Decode.h"

namespace {

struct CostBand {
  int cost;
  const wchar_t* characters;
};

#include "guess/CharFrequency.inc"

// Every cost is in half bits, -2 log2 of a probability, so that a name's cost under a code page
// is the sum of its characters' costs and the cheapest page is the most likely one.
constexpr int kAsciiCost = 10;
constexpr int kPunctuationCost = 24;
// Old Japanese systems wrote katakana in half-width forms, one byte each, which are also how the
// other pages' double-byte text reads in 932. A name that has them costs kHalfWidthName once, and
// each such kana what its full-width form costs and kHalfWidthExtra; a long vowel, small kana
// or mark where no kana stands before it costs kMisplacedKana more.
constexpr int kHalfWidthName = 16;
constexpr int kHalfWidthExtra = 4;
constexpr int kMisplacedKana = 40;
// A character outside the table and outside the page's common region, above the table's floor.
constexpr int kRarePenalty = 8;
// C1 controls, private use, unpaired letters from UTF-8: bytes that no text puts there.
constexpr int kUnlikelyCost = 90;
// Two characters that the language often writes next to each other.
constexpr int kPairBonus = 24;
// UTF-8 is read with the cheapest of the four tables, a little dearer since the language is open.
constexpr int kUtf8Spread = 2;
constexpr int kJamoCost = 8;
constexpr int kLetterCost = 16;
// The best page must beat the next by this much (a likelihood 32 times as high).
constexpr int kMargin = 10;
// Above this cost per non-ASCII byte, the best reading is rare characters, not text.
constexpr int kMaxCostPerByte = 20;
// A name that another page reads better by this much was written by another system.
constexpr int kMixedPages = 60;
// What macOS's archiver adds beside the files says that the names are UTF-8, by this much.
constexpr int kMacArchive = 40;

constexpr int kCandidates = 5;  // the four languages' code pages, then UTF-8
constexpr long kUnreadable = LONG_MAX;
using Costs = std::array<long, kCandidates>;

constexpr unsigned kUtf8 = 65001;

// Pairs of characters that a language often writes next to each other.
struct Pairs {
  std::vector<uint32_t> known;  // first << 16 | second, sorted
  int unpaired;                 // two characters next to each other, their pair not known

  bool Has(wchar_t first, wchar_t second) const {
    return std::binary_search(known.begin(), known.end(), uint32_t(first) << 16 | second);
  }
};

// `groups`: a first character and the characters that follow it, separated by spaces.
Pairs MakePairs(const wchar_t* groups, int unpaired) {
  Pairs pairs{{}, unpaired};
  for (const wchar_t* group = groups; *group != 0;) {
    const wchar_t* second = group + 1;
    for (; *second != 0 && *second != L' '; ++second) pairs.known.push_back(uint32_t(*group) << 16 | *second);
    group = *second == L' ' ? second + 1 : second;
  }
  std::sort(pairs.known.begin(), pairs.known.end());
  return pairs;
}

struct Language {
  unsigned codePage;
  std::vector<unsigned char> costs;  // per UTF-16 unit; 0 where the table has no cost
  int floor;                         // a character of the common region that the table lacks
  Pairs pairs;                       // of CJK characters
  Pairs kana;                        // of katakana in half-width forms (932 only)
};

template <size_t N>
Language MakeLanguage(unsigned codePage, const CostBand (&bands)[N], Pairs pairs, Pairs kana = {{}, 0}) {
  Language language{codePage, std::vector<unsigned char>(0x10000), 0, std::move(pairs), std::move(kana)};
  for (const CostBand& band : bands) {
    for (const wchar_t* c = band.characters; *c != 0; ++c) language.costs[*c] = static_cast<unsigned char>(band.cost);
    language.floor = std::max(language.floor, band.cost + 2);
  }
  return language;
}

struct Models {
  Language languages[4];
  std::vector<unsigned char> lowest;  // per UTF-16 unit, the cheapest of the four tables
  int floor;                          // the dearest floor of the four
};

const Models& GetModels() {
  static const Models models = [] {
    Models built{{MakeLanguage(932, kJapaneseCosts, MakePairs(kJapanesePairs, kJapaneseUnpaired),
                               MakePairs(kKatakanaPairs, kKatakanaUnpaired)),
                  MakeLanguage(936, kSimplifiedCosts, MakePairs(kSimplifiedPairs, kSimplifiedUnpaired)),
                  MakeLanguage(950, kTraditionalCosts, MakePairs(kTraditionalPairs, kTraditionalUnpaired)),
                  MakeLanguage(949, kKoreanCosts, MakePairs(kKoreanPairs, kKoreanUnpaired))},
                 std::vector<unsigned char>(0x10000),
                 0};
    for (const Language& language : built.languages) {
      built.floor = std::max(built.floor, language.floor);
      for (size_t c = 0; c < built.lowest.size(); ++c) {
        const unsigned char cost = language.costs[c];
        if (cost != 0 && (built.lowest[c] == 0 || cost < built.lowest[c])) built.lowest[c] = cost;
      }
    }
    return built;
  }();
  return models;
}

bool IsLeadByte(unsigned codePage, unsigned char byte) {
  if (codePage == 932) return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
  return byte >= 0x81 && byte <= 0xFE;
}

// Where each standard put its frequent characters: JIS X 0208's kana and level-1 kanji, GB 2312's
// level-1 hanzi, Big5's block of frequent characters, KS X 1001's 2350 Hangul syllables.
bool InCommonRegion(unsigned codePage, unsigned lead, unsigned trail) {
  const unsigned code = lead << 8 | trail;
  switch (codePage) {
    case 932: return (code >= 0x829F && code <= 0x82F1) || (code >= 0x8340 && code <= 0x8396) ||
                     (code >= 0x889F && code <= 0x9872);
    case 936: return lead >= 0xB0 && lead <= 0xD7 && trail >= 0xA1;
    case 950: return code >= 0xA440 && code <= 0xC67E;
    default: return lead >= 0xB0 && lead <= 0xC8 && trail >= 0xA1;
  }
}

// Spaces, brackets, dashes and full-width forms, which file names of every language use.
bool IsFileNamePunctuation(wchar_t c) {
  return (c >= 0x3000 && c <= 0x3011) || c == 0x301C || c == 0x30FB || (c >= 0xFF01 && c <= 0xFF5E) ||
         (c >= 0x2010 && c <= 0x2026);
}

bool IsUnlikely(wchar_t c) { return c < 0xA0 || (c >= 0xE000 && c <= 0xF8FF); }

bool IsAsciiLetter(wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z'); }

// Kana, the unified ideographs and the Hangul syllables.
bool IsCjk(wchar_t c) {
  return (c >= 0x3040 && c <= 0x30FF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7A3);
}

int CharacterCost(const Language& language, wchar_t c, bool common) {
  if (c < 0x80) return kAsciiCost;
  if (IsUnlikely(c)) return kUnlikelyCost;
  if (language.costs[c] != 0) return language.costs[c];
  if (common) return language.floor;
  if (IsFileNamePunctuation(c)) return kPunctuationCost;
  return language.floor + kRarePenalty;
}

// Half-width katakana, U+FF61 to U+FF9F, by the full-width characters they stand for.
constexpr wchar_t kFullWidthForms[] =
    L"。「」、・ヲァィゥェォャュョッーアイウエオカキクケコサシスセソタチツテト"
    L"ナニヌネノハヒフヘホマミムメモヤユヨラリルレロワン゛゜";
constexpr wchar_t kFirstHalfWidth = 0xFF61;
constexpr wchar_t kVoicedMark = 0xFF9E;
constexpr wchar_t kSemiVoicedMark = 0xFF9F;

bool IsHalfWidthKana(wchar_t c) { return c >= kFirstHalfWidth && c <= kSemiVoicedMark; }

// The full-width kana that a kana and the half-width mark after it make; 0 when they make none.
wchar_t WithMark(wchar_t kana, wchar_t mark) {
  if (kana == L'ウ' && mark == kVoicedMark) return L'ヴ';
  if (std::wcschr(L"カキクケコサシスセソタチツテトハヒフヘホ", kana) == nullptr) return 0;
  if (mark == kVoicedMark) return wchar_t(kana + 1);
  if (mark == kSemiVoicedMark && kana >= L'ハ') return wchar_t(kana + 2);
  return 0;
}

// The long vowel and the small kana follow a kana, and a mark follows a kana that takes it:
// elsewhere they are how another page's double-byte text reads in 932.
bool IsMisplaced(const wchar_t* wide, int i) {
  const wchar_t c = wide[i];
  if (c == kVoicedMark || c == kSemiVoicedMark) return true;
  const bool followsAKana = c == 0xFF70 || (c >= 0xFF67 && c <= 0xFF6F);
  return followsAKana && (i == 0 || wide[i - 1] < 0xFF66 || wide[i - 1] > kSemiVoicedMark);
}

// The half-width kana of a name, read one after the other.
class HalfWidthReading {
 public:
  // The cost of the half-width kana at `i` of the `count` characters of `wide`, as the
  // full-width character it stands for; `joined` tells that the mark after it was part of it.
  int Cost(const Language& language, const wchar_t* wide, int i, int count, bool& joined) {
    wchar_t full = kFullWidthForms[wide[i] - kFirstHalfWidth];
    const wchar_t marked = i + 1 < count ? WithMark(full, wide[i + 1]) : 0;
    joined = marked != 0;
    if (joined) full = marked;
    int cost = CharacterCost(language, full, false) + kHalfWidthExtra;
    if (IsMisplaced(wide, i)) cost += kMisplacedKana;
    if (previous_ != 0) cost += language.kana.Has(previous_, full) ? -kPairBonus : language.kana.unpaired;
    if (!seen_) cost += kHalfWidthName;
    seen_ = true;
    previous_ = full;
    return cost;
  }

  // A character that is no half-width kana came between.
  void Interrupt() { previous_ = 0; }

 private:
  wchar_t previous_ = 0;  // the full-width form of the kana just before
  bool seen_ = false;
};

// The name's cost under the language's code page; kUnreadable when the page cannot read it.
long PageCost(const Language& language, const std::string& name, std::vector<wchar_t>& wide) {
  const int count = MultiByteToWideChar(language.codePage, MB_ERR_INVALID_CHARS, name.data(), int(name.size()),
                                        wide.data(), int(wide.size()));
  if (count <= 0) return kUnreadable;
  // Each character took one or two bytes; walking the bytes beside it finds its region.
  long total = 0;
  size_t at = 0;
  HalfWidthReading halfWidth;
  for (int i = 0; i < count && at < name.size(); ++i) {
    const auto lead = static_cast<unsigned char>(name[at]);
    const bool twoBytes = IsLeadByte(language.codePage, lead) && at + 1 < name.size();
    const auto trail = twoBytes ? static_cast<unsigned char>(name[at + 1]) : 0u;
    at += twoBytes ? 2 : 1;
    const wchar_t c = wide[i];
    if (language.codePage == 932 && IsHalfWidthKana(c)) {
      bool joined = false;
      total += halfWidth.Cost(language, wide.data(), i, count, joined);
      if (joined) {  // the mark, one byte
        ++i;
        ++at;
      }
      continue;
    }
    halfWidth.Interrupt();
    const bool common = twoBytes && InCommonRegion(language.codePage, lead, trail);
    total += CharacterCost(language, c, common);
    if (i > 0 && wide[i - 1] >= 0x80 && language.pairs.Has(wide[i - 1], c)) total -= kPairBonus;
    else if (i > 0 && IsCjk(wide[i - 1]) && IsCjk(c)) total += language.pairs.unpaired;
  }
  return at == name.size() ? total : kUnreadable;
}

// Letters of the Latin, Greek and Cyrillic alphabets of European file names.
bool IsLetter(wchar_t c) {
  return IsAsciiLetter(c) || (c >= 0xC0 && c <= 0x17F && c != 0xD7 && c != 0xF7) || (c >= 0x391 && c <= 0x3C9) ||
         (c >= 0x401 && c <= 0x451);
}

// Marks that macOS writes after their letter or kana, and the jamo it writes Hangul in.
bool IsDecomposed(wchar_t c) {
  return (c >= 0x300 && c <= 0x36F) || (c >= 0x1100 && c <= 0x11FF) || c == 0x3099 || c == 0x309A;
}

// The name's cost as UTF-8; kUnreadable when it is not UTF-8.
long Utf8Cost(const Models& models, const std::string& name, std::vector<wchar_t>& wide) {
  int count = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name.data(), int(name.size()), wide.data(),
                                  int(wide.size()));
  if (count <= 0) return kUnreadable;
  // macOS writes accented letters, voiced kana and Hangul decomposed: such a name is read as the
  // characters it stands for, as it comes out.
  if (std::any_of(wide.begin(), wide.begin() + count, IsDecomposed)) {
    const std::wstring composed = DecodeStoredName(name.data(), name.size(), CP_UTF8);
    count = int(composed.size());
    if (wide.size() < composed.size()) wide.resize(composed.size());
    std::copy(composed.begin(), composed.end(), wide.begin());
  }
  long total = 0;
  for (int i = 0; i < count; ++i) {
    const wchar_t c = wide[i];
    // Letters beyond ASCII come within words; two CJK bytes that happen to be UTF-8 make one
    // on its own, or two of a rare kind.
    const bool inWord = (i > 0 && IsLetter(wide[i - 1])) || (i + 1 < count && IsLetter(wide[i + 1]));
    if (c < 0x80) total += kAsciiCost;
    else if (models.lowest[c] != 0) total += models.lowest[c] + kUtf8Spread;
    else if (c >= 0x1100 && c <= 0x11FF) total += kJamoCost;  // jamo that make no syllable of today
    else if (IsCjk(c)) total += models.floor + kUtf8Spread;
    else if (IsFileNamePunctuation(c)) total += kPunctuationCost;
    else if (IsLetter(c) && inWord) total += kLetterCost;
    else total += kUnlikelyCost;
  }
  return total;
}

// What macOS's archiver adds beside the files: the resource forks under "__MACOSX/", and
// resource forks and attributes in files named "._" and the file's name.
bool IsFromMac(const std::string& name) {
  return name.compare(0, 9, "__MACOSX/") == 0 || name.compare(0, 2, "._") == 0 || name.find("/._") != std::string::npos;
}

Costs NameCosts(const Models& models, const std::string& name, std::vector<wchar_t>& wide) {
  Costs costs;
  for (int k = 0; k < 4; ++k) costs[k] = PageCost(models.languages[k], name, wide);
  costs[4] = Utf8Cost(models, name, wide);
  return costs;
}

}  // namespace

CodePageGuess GuessCodePage(const std::vector<std::string>& names) {
  const Models& models = GetModels();
  std::vector<Costs> costs;  // per name that has a non-ASCII byte
  long asciiBytes = 0;
  long otherBytes = 0;
  std::vector<wchar_t> wide;
  bool fromMac = false;
  for (const std::string& name : names) {
    fromMac = fromMac || IsFromMac(name);
    const auto high = std::count_if(name.begin(), name.end(), [](char byte) { return byte & 0x80; });
    if (high == 0) continue;
    otherBytes += long(high);
    asciiBytes += long(name.size() - high);
    if (wide.size() < name.size()) wide.resize(name.size());
    costs.push_back(NameCosts(models, name, wide));
  }
  if (costs.empty()) return {0, true};

  Costs totals{};
  for (const Costs& name : costs) {
    for (int k = 0; k < kCandidates; ++k) {
      totals[k] = totals[k] == kUnreadable || name[k] == kUnreadable ? kUnreadable : totals[k] + name[k];
    }
  }
  // macOS writes names in UTF-8 without saying so.
  if (fromMac && totals[4] != kUnreadable) totals[4] -= kMacArchive;
  int best = 0;
  for (int k = 1; k < kCandidates; ++k) best = totals[k] < totals[best] ? k : best;
  if (totals[best] == kUnreadable) return {0, false};
  const unsigned codePage = best < 4 ? models.languages[best].codePage : kUtf8;
  long second = kUnreadable;
  for (int k = 0; k < kCandidates; ++k) second = k != best ? std::min(second, totals[k]) : second;
  // One two-byte character in all is too little to tell, say, 가 from 啊: it must win by more.
  const long margin = otherBytes <= 2 ? kMargin + kMargin / 5 : kMargin;
  if (second != kUnreadable && second - totals[best] < margin) return {codePage, false};
  if (totals[best] - asciiBytes * kAsciiCost > otherBytes * kMaxCostPerByte) return {codePage, false};
  for (const Costs& name : costs) {
    if (name[best] - *std::min_element(name.begin(), name.end()) > kMixedPages) return {codePage, false};
  }
  return {codePage, true};
}
