#include "guess/ArchiveNames.h"

#include <windows.h>

#include "guess/CodePageGuess.h"
#include "unlha32/ArchiveFile.h"
#include "unlha32/LzhHeader.h"

namespace {

constexpr size_t kMostNames = 1000;
constexpr size_t kMostNameBytes = 256 * 1024;

bool ReadLzhNames(const wchar_t* path, std::vector<std::string>& names) {
  unlha32::ArchiveFile file;
  unlha32::FirstMember first;
  // The code page only decodes the names, which are not used here.
  if (!file.Open(path) || !unlha32::FindFirstMember(file, CP_ACP, first)) return false;
  uint64_t offset = first.offset;
  size_t bytes = 0;
  unlha32::Member member;
  while (names.size() < kMostNames &&
         unlha32::ReadMember(file, offset, CP_ACP, member) == unlha32::HeaderStatus::kMember) {
    offset = member.nextHeader();
    // A name the header gives in UTF-16 comes out the same under every row.
    const bool decoded = !member.nameEncodingKnown || member.statedCodePage != 0;
    if (!decoded || member.storedName.empty()) continue;
    bytes += member.storedName.size();
    if (bytes > kMostNameBytes) break;
    names.push_back(member.storedName);
  }
  return true;
}

}  // namespace

bool ReadArchiveNames(const wchar_t* path, std::vector<std::string>& names) {
  names.clear();
  return ReadZipNames(path, names) || ReadLzhNames(path, names);
}
