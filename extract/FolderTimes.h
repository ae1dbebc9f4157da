#pragma once

#include <windows.h>

#include <map>
#include <string>

// The stored times of the folders that a run makes from folder entries. Every file written into
// a folder changes the folder's time, so the folders get theirs at the run's end, once nothing
// more goes into them.
class FolderTimes {
 public:
  // Remembers the folder at `path` (as it can be opened) with its stored time; the last time
  // given for a path counts.
  void Remember(const std::wstring& path, const FILETIME& modified) { folders_[path] = modified; }
  // Gives every folder remembered its time, deepest first, and forgets them. A folder that is
  // gone or cannot be given it is passed over.
  void Apply();

 private:
  std::map<std::wstring, FILETIME> folders_;
};
