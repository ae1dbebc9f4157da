/*
 * Lays out the folders of a run, takes text snapshots of what surrounds its destination, and
 * reduces names to a comparable form. MakeRoom only composes paths; MakeFolders is what creates
 * them. Surroundings is meant to be called before and after a run, and Difference then compares
 * the two lists. NormalName comes before CutAsWine, which expects its backslashes and its parts
 * without empty ones.
 */
#include "campaign/Room.h"

#include <windows.h>

#include <algorithm>
#include <iterator>

#include "common/Text.h"
#include "tests/support/TestFiles.h"

namespace campaign {

Campaign CampaignFolders() {
  wchar_t exe[MAX_PATH];
  GetModuleFileNameW(nullptr, exe, MAX_PATH);
  Campaign campaign;
  // The first ParentOf drops the program's file name, the second the folder that holds it:
  // C:\b\bin\t.exe gives C:\b\campaign.
  campaign.root = ParentOf(ParentOf(exe)) + L"\\campaign";
  campaign.findings = campaign.root + L"\\findings";
  return campaign;
}

Room MakeRoom(const std::wstring& campaign, Format format) {
  Room room;
  room.work = campaign + L"\\work\\" + Widen(FormatName(format));
  room.mutantFolder = room.work + L"\\mutant";
  std::wstring destination = room.work + L"\\room";
  for (int i = 1; i <= kDestinationDepth; ++i) destination += L"\\d" + std::to_wstring(i);
  room.destination = destination + L"\\out\\";
  return room;
}

std::vector<std::wstring> Surroundings(const Room& room) {
  std::vector<std::wstring> seen;
  // The relative path keeps its final backslash, so that only what lies inside the destination is
  // skipped; a sibling such as out2 is still recorded.
  const std::wstring destination = room.destination.substr(room.work.size() + 1);
  for (const TreeEntry& entry : ListEntries(room.work)) {
    if (entry.path.compare(0, destination.size(), destination) == 0) continue;
    // A folder's time moves with what is made in it, the destination's parent's too.
    const std::wstring state =
        entry.folder ? L"" : L" " + std::to_wstring(entry.size) + L" " + std::to_wstring(entry.written);
    seen.push_back(room.work + L"\\" + entry.path + state + (entry.link ? L" link" : L""));
  }
  std::vector<std::wstring> ancestors;
  // For C:\b\work this collects C:\b and C:, whose entries are recorded by name only, without size
  // or time. On drive C: the root is then listed twice, so a change there is reported twice.
  for (std::wstring folder = room.work; folder.size() > 3; folder = ParentOf(folder))
    ancestors.push_back(ParentOf(folder));
  ancestors.push_back(L"C:");
  for (const std::wstring& folder : ancestors) {
    WIN32_FIND_DATAW found;
    const std::wstring root = folder + L"\\";
    HANDLE search = FindFirstFileW((root + L"*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) continue;
    do {
      seen.push_back(root + found.cFileName);
    } while (FindNextFileW(search, &found));
    FindClose(search);
  }
  std::sort(seen.begin(), seen.end());
  return seen;
}

// Both lists must be sorted, as Surroundings returns them. A file that grew from 5 to 9 bytes
// shows up twice, as a "now" entry with 9 and a "was" entry with 5.
std::vector<std::wstring> Difference(const std::vector<std::wstring>& before, const std::vector<std::wstring>& after) {
  std::vector<std::wstring> changes;
  std::set_difference(after.begin(), after.end(), before.begin(), before.end(), std::back_inserter(changes));
  std::vector<std::wstring> gone;
  std::set_difference(before.begin(), before.end(), after.begin(), after.end(), std::back_inserter(gone));
  for (std::wstring& entry : changes) entry = L"now " + entry;
  for (const std::wstring& entry : gone) changes.push_back(L"was " + entry);
  return changes;
}

void MakeFolders(const std::wstring& path) {
  // Starting at 3 passes over the backslash of the drive's root: C:\a\b makes C:\a here and C:\a\b
  // after the loop. Folders that already exist just make the call fail, which is ignored.
  for (size_t at = path.find(L'\\', 3); at != std::wstring::npos; at = path.find(L'\\', at + 1)) {
    CreateDirectoryW(ExtendedPath(path.substr(0, at)).c_str(), nullptr);
  }
  CreateDirectoryW(ExtendedPath(path).c_str(), nullptr);
}

std::wstring ParentOf(const std::wstring& path) {
  const size_t end = path.find_last_of(L'\\', path.size() > 1 ? path.size() - 2 : 0);
  return end == std::wstring::npos ? path : path.substr(0, end);
}

uint64_t TreeBytes(const std::wstring& root) {
  uint64_t bytes = 0;
  for (const TreeEntry& entry : ListEntries(root)) bytes += entry.size;
  return bytes;
}

std::wstring NormalName(const std::wstring& name) {
  std::wstring normal;
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = start;
    while (end < name.size() && !IsSeparator(name[end])) ++end;
    // "x/./y. " becomes X\Y. A ".." part loses both dots and vanishes too, so climbing is not
    // resolved here.
    std::wstring part = name.substr(start, end - start);
    while (!part.empty() && (part.back() == L'.' || part.back() == L' ')) part.pop_back();
    if (!part.empty()) normal += (normal.empty() ? L"" : L"\\") + part;
    start = end + 1;
  }
  if (!normal.empty()) CharUpperBuffW(&normal[0], DWORD(normal.size()));
  return normal;
}

std::wstring CutAsWine(const std::wstring& normal) {
  std::wstring cut;
  size_t start = 0;
  while (start <= normal.size()) {
    size_t end = normal.find(L'\\', start);
    if (end == std::wstring::npos) end = normal.size();
    std::wstring part;
    size_t bytes = 0;
    for (size_t i = start; i < end; ++i) {
      // Each half of a surrogate pair counts 2, which adds up to the 4 bytes that the pair takes
      // in UTF-8.
      const size_t unit = normal[i] < 0x80                              ? 1
                          : normal[i] < 0x800                           ? 2
                          : (normal[i] >= 0xD800 && normal[i] < 0xE000) ? 2
                                                                        : 3;
      // 85 Hangul syllables of 3 bytes fill the 255 exactly; the 86th ends the part.
      if (bytes + unit > 255) break;
      bytes += unit;
      part += normal[i];
    }
    cut += (cut.empty() ? L"" : L"\\") + part;
    start = end + 1;
  }
  return cut;
}

bool EndsInSeparator(const std::wstring& name) { return !name.empty() && IsSeparator(name.back()); }

}  // namespace campaign
