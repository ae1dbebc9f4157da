/*
 * Checks the text PreviewText builds from raw name bytes, a code page and a flag for a sure guess:
 * which names it picks, how it shortens them and which notes go below.
 */
#include "app/Preview.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/TestSupport.h"
#include "tests/support/Texts.h"

namespace {

std::vector<StoredName> Stored(const std::vector<std::string>& names) {
  std::vector<StoredName> stored;
  for (const std::string& name : names) stored.push_back({name, ""});
  return stored;
}

TEST(PreviewText, CutsLongNamesAndKeepsFive) {
  std::vector<std::string> names = {"a.txt"};
  // Seven such names are two more than are shown: 0 to 4 appear, 5 and 6 do not, and the ASCII
  // a.txt gives way although it comes first.
  for (int i = 0; i < 7; ++i) names.push_back(Encode(L"資料" + std::to_wstring(i) + L".txt", 932));
  names.push_back(Encode(std::wstring(60, L'長') + L".txt", 932));
  const std::wstring text = PreviewText(932, Stored(names), true);
  EXPECT_EQ(L"資料0.txt\r\n資料1.txt\r\n資料2.txt\r\n資料3.txt\r\n資料4.txt", text);
  // Passed alone, since as the ninth name above it got no line. Its 64 characters become 48: the
  // ellipsis and the last 47, which keeps the extension.
  const std::wstring cut = PreviewText(932, Stored({Encode(std::wstring(60, L'長') + L".txt", 932)}), true);
  EXPECT_EQ(L"…" + std::wstring(43, L'長') + L".txt", cut);
  // Only ASCII names: the first ones.
  EXPECT_EQ(L"a.txt\r\nb.txt", PreviewText(949, Stored({"a.txt", "b.txt"}), true));
}

TEST(PreviewText, SaysWhenTheGuessWasNotSure) {
  const std::vector<StoredName> names = Stored({Encode(L"훈제.txt", 949)});
  EXPECT_EQ(L"훈제.txt", PreviewText(949, names, true));
  EXPECT_EQ(std::wstring(L"훈제.txt\r\n") + kUnsureLine, PreviewText(949, names, false));
  // Under the line of what the row cannot read.
  EXPECT_EQ(std::wstring(L"\xFFFD.txt\r\n(\xFFFD : 이 코드페이지로는 읽을 수 없는 글자)\r\n") + kUnsureLine,
            PreviewText(949, Stored({"\xff.txt"}), false));
  // With no names there is nothing to be unsure of.
  EXPECT_EQ(L"", PreviewText(949, {}, false));
}

}  // namespace
