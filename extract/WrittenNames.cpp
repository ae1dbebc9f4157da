#include "extract/WrittenNames.h"

#include <windows.h>

#include <algorithm>

#include "common/Decode.h"
#include "common/Text.h"

namespace {

// The first code unit that may compose with the one before it: text below it is in form C.
constexpr wchar_t kFirstCombining = 0x0300;

// `part` as Windows compares names, and in form C.
std::wstring Key(const std::wstring& part) {
  const bool plain = std::all_of(part.begin(), part.end(), [](wchar_t c) { return c < kFirstCombining; });
  std::wstring key = plain ? part : Composed(part);
  if (!key.empty()) CharUpperBuffW(&key[0], DWORD(key.size()));
  return key;
}

// `part` numbered `n`: "name (n).ext" for a file (the extension from its last dot, unless that
// leads the name), "name (n)" for a folder.
std::wstring Numbered(const std::wstring& part, bool file, unsigned n) {
  size_t dot = file ? part.rfind(L'.') : std::wstring::npos;
  if (dot == 0 || dot == std::wstring::npos) dot = part.size();
  return part.substr(0, dot) + L" (" + std::to_wstring(n) + L")" + part.substr(dot);
}

}  // namespace

std::wstring WrittenNames::Claim(const std::wstring& name) {
  const bool folderEntry = !name.empty() && IsSeparator(name.back());
  const size_t end = name.size() - (folderEntry ? 1 : 0);
  size_t last = end;
  while (last > 0 && !IsSeparator(name[last - 1])) --last;
  const std::wstring folder = name.substr(0, last);
  if (folder != lastFolder_) {
    Place at;
    for (size_t start = 0; start < last;) {
      size_t stop = start;
      while (!IsSeparator(name[stop])) ++stop;
      EnterFolder(at, name.substr(start, stop - start));
      at.written += name[stop];
      at.key += L'\\';
      start = stop + 1;
    }
    lastFolder_ = folder;
    lastPlace_ = std::move(at);
  }
  const std::wstring part = name.substr(last, end - last);
  if (!folderEntry) return PlaceFile(lastPlace_, part);
  Place at = lastPlace_;
  EnterFolder(at, part);
  return at.written + name.back();
}

void WrittenNames::EnterFolder(Place& at, const std::wstring& part) {
  std::wstring wanted = at.key + Key(part);
  // References into the map stay valid while it grows.
  Taken& taken = taken_[wanted];
  if (taken.folder.empty()) taken.folder = taken.file ? Beside(at, part, false) : part;
  at.written += taken.folder;
  at.key = taken.file ? at.key + Key(taken.folder) : std::move(wanted);
}

std::wstring WrittenNames::PlaceFile(const Place& at, const std::wstring& part) {
  Taken file;
  file.file = true;
  if (taken_.emplace(at.key + Key(part), file).second) return at.written + part;
  return at.written + Beside(at, part, true);
}

std::wstring WrittenNames::Beside(const Place& at, const std::wstring& part, bool file) {
  for (unsigned n = 2;; ++n) {
    std::wstring candidate = Numbered(part, file, n);
    Taken taken;
    taken.file = file;
    if (!file) taken.folder = candidate;
    if (taken_.emplace(at.key + Key(candidate), taken).second) return candidate;
  }
}
