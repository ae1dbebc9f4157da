/*
 * Loads the library from the folder of the running program and wraps it in helpers that list an
 * archive, extract one member and record progress. They all go through the one instance that
 * Unlha() loads on first use, so the code page and the progress callback are state shared by the
 * whole program. List sets the code page and leaves it set; Extract sets none and works with
 * whatever was set before. A ProgressRecorder registers itself when built and clears the callback
 * when destroyed, so two alive at once would displace each other.
 */
#include "tests/unlha32/Unlha32Support.h"

#include <algorithm>
#include <array>

#include "tests/support/TestSupport.h"

std::wstring ProgramFolder() {
  wchar_t path[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder(path, length);
  return folder.substr(0, folder.rfind(L'\\'));
}

Library::Library(const std::wstring& path) : module(LoadLibraryW(path.c_str())) {
  // A DLL that did not load leaves resolved at false, the same answer as one without its required
  // entry points.
  if (module != nullptr) resolved = Resolve(module);
}

Library::~Library() {
  if (module != nullptr) FreeLibrary(module);
}

const Library& Unlha() {
  static const Library library(ProgramFolder() + L"\\UNLHA32.DLL");
  return library;
}

Listing List(const std::wstring& archive, UINT codePage, const wchar_t* pattern) {
  Listing listing;
  Unlha().setCodePage(codePage);
  UnlhaHandle handle = Unlha().open(nullptr, archive.c_str(), 4194304);
  if (handle == nullptr) return listing;
  listing.opened = true;
  LzhEntryInfo info;
  // The loop has no condition of its own: the first and later results meet the same test, and the
  // first one that is not UNLHA_OK is kept as the end.
  for (int result = Unlha().findFirst(handle, pattern, &info);; result = Unlha().findNext(handle, &info)) {
    if (result != UNLHA_OK) {
      listing.end = result;
      break;
    }
    listing.entries.push_back(info);
  }
  Unlha().close(handle);
  return listing;
}

std::wstring VelkName(const LzhEntryInfo& info) {
  std::wstring name = info.name;
  std::replace(name.begin(), name.end(), L'/', L'\\');
  return name;
}

int Extract(const std::wstring& archive, const std::wstring& destination, const std::wstring& member) {
  const std::wstring command = L"x -n \"" + archive + L"\" \"" + destination + L"\" \"" + member + L"\"";
  wchar_t output[4096];
  return Unlha().command(nullptr, command.c_str(), output, 4096);
}

// The library gets this object's address as context, so the object must stay where it is; the
// deleted copy operations help to keep that so.
ProgressRecorder::ProgressRecorder(uint64_t stopAt) : stopAt_(stopAt) { Unlha().setProgress(&Report, this); }

ProgressRecorder::~ProgressRecorder() { Unlha().setProgress(nullptr, nullptr); }

int WINAPI ProgressRecorder::Report(void* context, uint64_t written) {
  ProgressRecorder& self = *static_cast<ProgressRecorder*>(context);
  self.reports.push_back(written);
  // Non-zero asks to stop. With the default limit of UINT64_MAX no real size gets that far.
  return written >= self.stopAt_ ? 1 : 0;
}

uint16_t Crc16Update(uint16_t crc, const char* data, size_t length) {
  static const std::array<uint16_t, 256> table = [] {
    std::array<uint16_t, 256> entries{};
    for (unsigned i = 0; i < 256; ++i) {
      unsigned value = i;
      for (int bit = 0; bit < 8; ++bit) value = (value & 1) ? (value >> 1) ^ 0xA001 : value >> 1;
      entries[i] = uint16_t(value);
    }
    return entries;
  }();
  for (size_t i = 0; i < length; ++i) crc = uint16_t((crc >> 8) ^ table[(crc ^ uint8_t(data[i])) & 0xFF]);
  return crc;
}


std::wstring Slashed(std::wstring name) {
  std::replace(name.begin(), name.end(), L'\\', L'/');
  return name;
}

std::string Narrow(const std::wstring& text) { return Utf8(text); }

std::wstring LhasaArchive(const std::wstring& relative) { return Fixture(L"lzh/lhasa/archives/" + relative); }

std::wstring LibarchiveArchive(const std::wstring& name) {
  return Fixture(L"lzh/libarchive/test_read_format_lha_" + name + L".lzh");
}

std::vector<std::wstring> LhasaArchives() {
  std::vector<std::wstring> archives;
  for (const std::wstring& entry : ListTree(LhasaArchive(L""))) {
    const std::wstring extension = entry.size() > 4 ? entry.substr(entry.size() - 4) : L"";
    if (extension == L".lzh" || extension == L".lzs" || extension == L".pma") archives.push_back(entry);
  }
  return archives;
}

std::string Describe(const std::wstring& archive, const LzhEntryInfo& info) {
  return Narrow(archive) + " member " + Narrow(info.name);
}
