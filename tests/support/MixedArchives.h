#pragma once

// Three small archives of the three formats with names in three code pages, for the tests of
// several archives at once, and what each of them must give.

#include <string>
#include <vector>

struct MixedArchive {
  std::wstring path;
  std::wstring destination;         // the folder derived from its path
  std::vector<std::wstring> lines;  // its members' lines, as the log shows them
  std::vector<std::wstring> tree;   // what that folder holds afterwards, as ListTree gives it
  int row;                          // the combo row its names point to; -1 when they say nothing
};

// In `folder`: "日本 資料.zip", Japanese names stored in code page 932; "中文 資料.rar", RAR 5
// with traditional Chinese names (which RAR stores in Unicode, so that no row changes them);
// "한글 자료.lzh", Korean names stored in code page 949. Empty when one could not be written.
std::vector<MixedArchive> MakeMixedArchives(const std::wstring& folder);
