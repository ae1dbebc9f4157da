#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "campaign/Format.h"

// Where the campaign works on disk, and Windows' reading of names there.

namespace campaign {

// How far below the destination's parent the snapshot reaches, in folders: names that climb
// fewer levels land inside it, and every ancestor's own entries are compared as well.
constexpr int kDestinationDepth = 6;

// The campaign's folders: build\campaign and the findings in it.
struct Campaign {
  std::wstring root;
  std::wstring findings;
};

// The folders of this program's build.
Campaign CampaignFolders();

// Where one run happens: below `work`, the mutant file, the current folder and the destination.
struct Room {
  std::wstring work;          // the format's own folder; everything in it is in the snapshot
  std::wstring mutantFolder;  // the mutant and its description
  std::wstring destination;   // ends in a backslash
};

Room MakeRoom(const std::wstring& campaign, Format format);

// What lies around the destination: the whole of the format's folder (but the destination),
// the entries of every ancestor up to the drive's root, and the entries of C:\; sorted.
std::vector<std::wstring> Surroundings(const Room& room);
// What is in `after` and not in `before` ("now ..."), then the other way round ("was ...").
std::vector<std::wstring> Difference(const std::vector<std::wstring>& before, const std::vector<std::wstring>& after);

// Makes `path` and every folder on the way to it.
void MakeFolders(const std::wstring& path);
// The folder that holds `path` (which may end in a backslash).
std::wstring ParentOf(const std::wstring& path);
// The bytes of every file below `root`.
uint64_t TreeBytes(const std::wstring& root);

// Windows' reading of a relative name: either separator, empty parts and the trailing dots and
// spaces of each part dropped, case folded. Two names that read alike open the same file.
std::wstring NormalName(const std::wstring& name);
// `normal` (a NormalName) as Wine writes it on Linux: every part cut to the 255 bytes of UTF-8
// that a Unix name holds. Wine cuts a longer part silently, where Windows takes 255 characters.
std::wstring CutAsWine(const std::wstring& normal);
bool EndsInSeparator(const std::wstring& name);

}  // namespace campaign
