#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "unlha32/ArchiveFile.h"
#include "unlha32/Command.h"
#include "unlha32/Extract.h"
#include "unlha32/LzhHeader.h"

namespace unlha32 {

// The archive that UnlhaW worked on last, with its members by name and the file kept open, so
// that extracting an archive one command per member neither reads every header nor opens the
// file again for each member (under Wine an open costs as much as a small member). The file is
// closed after the command for the last member, and whenever another archive comes; a command
// for a member without data (a folder) does not open it again. The archive's download mark is
// read with each opening, once per run over its members. Its buffers serve every extraction.
// One call at a time.
class CommandArchive {
 public:
  // Extracts the member that `command` names, with names decoded with `codePage` and reports
  // to `progress`, reading the archive's headers again only when the archive or the code page
  // changed since the last command. UNLHA_OK or the cause of the failure.
  int Extract(const Command& command, UINT codePage, const Progress& progress);

 private:
  int Prepare(const std::wstring& path, UINT codePage);
  bool Open(const std::wstring& path);
  int Index(ArchiveFile& file, UINT codePage);
  const Member* Find(const std::wstring& name, unsigned ordinal) const;
  void Done(const Member& member);

  std::wstring path_;
  uint64_t size_ = 0;
  FILETIME lastWrite_ = {};
  UINT codePage_ = 0;
  // The members of each name, in archive order.
  std::unordered_map<std::wstring, std::vector<Member>> byName_;
  uint64_t lastHeader_ = 0;
  ArchiveFile file_;
  std::string mark_;  // read when file_ was opened
  ExtractBuffers buffers_;
};

}  // namespace unlha32
