#include "unlha32/CommandArchive.h"

#include <algorithm>

#include "common/DownloadMark.h"

namespace unlha32 {
namespace {

// '/' and '\' name the same member.
std::wstring Key(std::wstring name) {
  std::replace(name.begin(), name.end(), L'\\', L'/');
  return name;
}

}  // namespace

int CommandArchive::Extract(const Command& command, UINT codePage, const Progress& progress) {
  const int prepared = Prepare(command.archive, codePage);
  if (prepared != UNLHA_OK) return prepared;
  const Member* member = Find(command.member, command.ordinal);
  if (member == nullptr) return UNLHA_ERROR_MEMBER_NOT_FOUND;
  if (member->kind == UNLHA_KIND_FILE && !Open(command.archive)) return UNLHA_ERROR_CANNOT_OPEN;
  const std::wstring name = OutputName(command.output.empty() ? member->name : command.output);
  const int result = ExtractMember(file_, *member, name, command.destination, codePage, mark_, buffers_, progress);
  Done(*member);
  return result;
}

// Makes the cache describe the archive at `path` as it is now, with names decoded with
// `codePage`; reading its headers anew opens it. UNLHA_OK, UNLHA_ERROR_CANNOT_OPEN or
// UNLHA_ERROR_NOT_LZH.
int CommandArchive::Prepare(const std::wstring& path, UINT codePage) {
  uint64_t size = 0;
  FILETIME lastWrite = {};
  if (!StampOf(path, size, lastWrite)) return UNLHA_ERROR_CANNOT_OPEN;
  if (path == path_ && size == size_ && CompareFileTime(&lastWrite, &lastWrite_) == 0 && codePage == codePage_) {
    return UNLHA_OK;
  }
  file_.Close();
  path_.clear();
  if (!Open(path)) return UNLHA_ERROR_CANNOT_OPEN;
  const int indexed = Index(file_, codePage);
  if (indexed != UNLHA_OK) {
    file_.Close();
    return indexed;
  }
  path_ = path;
  size_ = size;
  lastWrite_ = lastWrite;
  codePage_ = codePage;
  return UNLHA_OK;
}

// Opens the archive's file unless it is open, and reads its download mark with it.
bool CommandArchive::Open(const std::wstring& path) {
  if (file_.isOpen()) return true;
  if (!file_.Open(path)) return false;
  mark_ = ReadDownloadMark(path);
  return true;
}

int CommandArchive::Index(ArchiveFile& file, UINT codePage) {
  byName_.clear();
  FirstMember first;
  if (!FindFirstMember(file, codePage, first)) return UNLHA_ERROR_NOT_LZH;
  uint64_t offset = first.offset;
  Member member;
  while (ReadMember(file, offset, codePage, member) == HeaderStatus::kMember) {
    offset = member.nextHeader();
    if (!IsListed(member)) continue;
    lastHeader_ = member.headerOffset;
    byName_[Key(OutputName(member.name))].push_back(member);
  }
  return UNLHA_OK;
}

// The member of that name at `ordinal` (from 1), or the last one for 0, as extracting them all
// in turn would leave it; null if none.
const Member* CommandArchive::Find(const std::wstring& name, unsigned ordinal) const {
  const auto found = byName_.find(Key(name));
  if (found == byName_.end()) return nullptr;
  const std::vector<Member>& members = found->second;
  if (ordinal == 0) return &members.back();
  return ordinal <= members.size() ? &members[ordinal - 1] : nullptr;
}

// After the archive's last member the file is closed; after a read error it is opened afresh
// for the next command.
void CommandArchive::Done(const Member& member) {
  if (member.headerOffset == lastHeader_ || file_.failed()) file_.Close();
}

}  // namespace unlha32
