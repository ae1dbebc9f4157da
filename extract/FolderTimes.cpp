/*
 * Sorts the remembered folders by the number of separators in their paths and stamps them, the
 * deepest first.
 */
#include "extract/FolderTimes.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "common/Paths.h"
#include "common/Text.h"

namespace {

size_t Depth(const std::wstring& path) {
  return size_t(std::count_if(path.begin(), path.end(), [](wchar_t c) { return IsSeparator(c); }));
}

}  // namespace

void FolderTimes::Apply() {
  std::vector<std::pair<std::wstring, FILETIME>> folders(folders_.begin(), folders_.end());
  folders_.clear();
  // C:\a\b, with two separators, goes before C:\a, which has one; equal depths keep the map's path
  // order.
  std::stable_sort(folders.begin(), folders.end(),
                   [](const auto& a, const auto& b) { return Depth(a.first) > Depth(b.first); });
  for (const auto& folder : folders) SetFolderTime(folder.first, folder.second);
}
