#pragma once

#include <string>
#include <unordered_map>

// The names written in one run, so that members which Windows would take for one file never
// cost a member: Windows compares names without regard to case, so "README.txt" and
// "readme.txt" (or a file "abc" and a folder "ABC") are one, and the later would write over
// the earlier, or race it on another writer thread.
//
// 1. An arm asks Claim once for every member that it is about to write, in archive order, with
//    the name that the rules made (WindowsMemberName, WritableMemberName) and the screen passed.
// 2. It writes the member under the name given back, and its line shows that name; a member
//    that fails keeps its name all the same.
// 3. Files and folders that were on disk before the run are not looked at: they are replaced,
//    or passed over, as any file there is.
class WrittenNames {
 public:
  // The name under which the member `name` (relative, either separator between components, a
  // folder's ending in one) is written: `name` as it is, unless its path, in form C and without
  // regard to case, is a file or folder claimed before in the run, or a folder there where this
  // is a file. The later is then written beside it as "name (2).ext" ("(3)", ...; a folder
  // "name (2)"). Each folder on the member's way is the one claimed first under that path, in
  // the spelling it was written with; where a file of the run has the path, the folder beside
  // it, which every later member of that folder follows.
  std::wstring Claim(const std::wstring& name);

 private:
  // What the run wrote at a path, by the path's key (Key).
  struct Taken {
    bool file = false;   // a file
    std::wstring folder; // the last component of the folder that members going to this path
                         // go to: the path's own, or the one beside the file; empty for none
  };
  // Where a member's walk is: the path written so far, and its key.
  struct Place {
    std::wstring written;  // with the member's own separators
    std::wstring key;      // in form C, upper case, with a backslash after each folder
  };

  void EnterFolder(Place& at, const std::wstring& part);
  std::wstring PlaceFile(const Place& at, const std::wstring& part);
  // The first "part (n)" beside `part` in the folder at `at` that no path of the run has,
  // claimed for a file or a folder.
  std::wstring Beside(const Place& at, const std::wstring& part, bool file);

  std::unordered_map<std::wstring, Taken> taken_;
  // The folder part of the last member's name, as stored, and where it led: most members
  // follow one in the same folder.
  std::wstring lastFolder_;
  Place lastPlace_;
};
