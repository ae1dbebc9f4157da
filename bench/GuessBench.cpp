// velk_guess_bench: how often GuessCodePage finds the code page of file names from one name and
// from three, and how long it takes for 1000 names. Run by hand under Wine, never by CTest:
//   source scripts/wine-env && wine_start && wine build/bin/velk_guess_bench.exe
//
// The names are made of words that the frequency table was not counted from (bench/GuessWords.inc,
// made with the table by guess/make_frequency_table.py): for Japanese, candidates of SKK's
// dictionary (skkdic), the table being counted from mecab-ipadic; for Chinese, libchewing's most
// frequent phrases (the simplified ones mapped by Unihan), the table being counted from Rime's
// essay; for Korean, one noun in ten of hunspell-ko, held out of the Korean table; for names in
// half-width katakana, the katakana of LibreOffice's Japanese messages.
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bench/Random.h"
#include "guess/CodePageGuess.h"

namespace {

#include "bench/GuessWords.inc"

struct Page {
  unsigned codePage;
  const char* language;
  const wchar_t* words;
};

const Page kPages[] = {
    {932, "Japanese", kJapaneseWords},
    {932, "Japanese in half-width katakana", kHalfWidthWords},
    {936, "Simplified Chinese", kSimplifiedWords},
    {950, "Traditional Chinese", kTraditionalWords},
    {949, "Korean", kKoreanWords},
};

constexpr int kNames = 3000;
constexpr int kTimedNames = 1000;
constexpr int kTimedRounds = 20;
constexpr double kGoalOneName = 99.5;
constexpr double kGoalThreeNames = 100.0;
constexpr double kGoalMilliseconds = 5.0;

std::vector<std::wstring> Split(const wchar_t* text) {
  std::vector<std::wstring> words;
  std::wstring word;
  for (const wchar_t* c = text;; ++c) {
    if (*c == L' ' || *c == 0) {
      if (!word.empty()) words.push_back(word);
      word.clear();
      if (*c == 0) return words;
    } else {
      word += *c;
    }
  }
}

// The text as the code page writes it; empty when the page lacks one of its characters.
std::string Encode(const std::wstring& text, unsigned codePage) {
  BOOL lossy = FALSE;
  const int length = WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, text.data(), int(text.size()), nullptr,
                                         0, nullptr, &lossy);
  std::string bytes(size_t(length), '\0');
  WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, text.data(), int(text.size()), &bytes[0], length, nullptr,
                      &lossy);
  return lossy ? std::string() : bytes;
}

// Names of the shapes archives hold, in turn: a word alone, words run together or apart,
// with numbers, in a folder, in brackets.
std::wstring MakeName(int shape, const std::vector<std::wstring>& words, uint64_t& state) {
  auto word = [&] { return words[Random(state) % words.size()]; };
  const std::wstring number = std::to_wstring(1 + Random(state) % 99);
  switch (shape % 8) {
    case 0: return word() + L".txt";
    case 1: return word() + word() + L".doc";
    case 2: return word() + L"_" + word() + L".pdf";
    case 3: return word() + L" " + word() + L" " + number + L".jpg";
    case 4: return word() + L"/" + word() + L".xlsx";
    case 5: return word() + word() + word() + L".hwp";
    case 6: return (number.size() < 2 ? L"0" : L"") + number + L" " + word() + L".mp3";
    default: return word() + L"(" + word() + L").zip";
  }
}

std::vector<std::string> MakeNames(const Page& page) {
  const std::vector<std::wstring> words = Split(page.words);
  std::vector<std::string> names;
  uint64_t state = 0x5EED0000 + page.codePage;
  for (int shape = 0; names.size() < size_t(kNames); ++shape) {
    const std::string name = Encode(MakeName(shape, words, state), page.codePage);
    if (!name.empty()) names.push_back(name);
  }
  return names;
}

// The old rule answered only when sure and left the row alone otherwise; the new one always
// takes the page that reads the names best.
struct Tally {
  int right = 0;      // the best page, sure or not
  int sureRight = 0;  // the old rule's right answers
  int unsure = 0;     // the old rule's abstentions
  int unsureRight = 0;
  int sureWrong = 0;
  int total = 0;
  std::map<unsigned, int> wrongAs;  // the new rule's wrong answers by the page they named

  void Add(CodePageGuess guess, unsigned expected) {
    const bool hit = guess.codePage == expected;
    ++total;
    right += hit;
    sureRight += guess.sure && hit;
    sureWrong += guess.sure && !hit;
    unsure += !guess.sure;
    unsureRight += !guess.sure && hit;
    if (!hit) ++wrongAs[guess.codePage];
  }
  int Wrong() const { return total - right; }
  double Share(int count) const { return 100.0 * count / total; }
  void Print(const char* what) const {
    std::printf("  %-12s old rule %5d right, %4d abstained, %3d wrong: %6.2f%% right\n", what, sureRight, unsure,
                sureWrong, Share(sureRight));
    std::printf("  %-12s new rule %5d right, %4d wrong: %6.2f%% right (of the %d abstentions, %d right, %d wrong)\n",
                "", right, Wrong(), Share(right), unsure, unsureRight, unsure - unsureRight);
    if (wrongAs.empty()) return;
    std::printf("  %-12s wrong as", "");
    for (const auto& [codePage, count] : wrongAs) std::printf(" %u: %d", codePage, count);
    std::printf("\n");
  }
};

double Milliseconds(const std::vector<std::string>& names) {
  LARGE_INTEGER frequency, start, end;
  QueryPerformanceFrequency(&frequency);
  GuessCodePage(names);  // builds the tables, once per process
  QueryPerformanceCounter(&start);
  for (int round = 0; round < kTimedRounds; ++round) GuessCodePage(names);
  QueryPerformanceCounter(&end);
  return 1000.0 * double(end.QuadPart - start.QuadPart) / double(frequency.QuadPart) / kTimedRounds;
}

void PrintGoal(const char* goal, bool met) { std::printf("%s: %s\n", goal, met ? "met" : "missed"); }

}  // namespace

int main() {
  double worstOne = 100.0;
  double worstThree = 100.0;
  double slowest = 0.0;
  bool noWorse = true;
  for (const Page& page : kPages) {
    const std::vector<std::string> names = MakeNames(page);
    Tally one;
    Tally three;
    for (size_t i = 0; i < names.size(); ++i) one.Add(GuessCodePage({names[i]}), page.codePage);
    for (size_t i = 0; i + 3 <= names.size(); i += 3) {
      three.Add(GuessCodePage({names[i], names[i + 1], names[i + 2]}), page.codePage);
    }
    const double milliseconds =
        Milliseconds(std::vector<std::string>(names.begin(), names.begin() + kTimedNames));
    std::printf("%u (%s), %zu names:\n", page.codePage, page.language, names.size());
    one.Print("one name:");
    three.Print("three names:");
    std::printf("  1000 names:  %.2f ms\n", milliseconds);
    worstOne = std::min(worstOne, one.Share(one.right));
    worstThree = std::min(worstThree, three.Share(three.right));
    slowest = std::max(slowest, milliseconds);
    // Where the old rule abstained, the row stayed where it was: wrong but for the page of the
    // first row.
    noWorse = noWorse && one.Wrong() <= one.unsure + one.sureWrong && three.Wrong() <= three.unsure + three.sureWrong;
  }
  PrintGoal("at least 99.5% right from one non-ASCII name on every code page", worstOne >= kGoalOneName);
  PrintGoal("no more wrong answers than the old rule's abstentions and wrong answers", noWorse);
  PrintGoal("100% right from three names on every code page", worstThree >= kGoalThreeNames);
  PrintGoal("under 5 ms for 1000 names", slowest < kGoalMilliseconds);
  return 0;
}
