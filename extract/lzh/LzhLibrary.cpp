#include "extract/lzh/LzhLibrary.h"

#include <iterator>

LzhLibrary ProcessLzhLibrary;

namespace {

// The library takes an open mode for compatibility and ignores it.
constexpr DWORD kOpenMode = 0;

}  // namespace

int LzhLibrary::Load() {
  if (module_) return 1;
  // A DLL planted beside a downloaded archive must never run: the current folder is not
  // searched.
  module_.reset(
      LoadLibraryExW(L"UNLHA32.DLL", nullptr, LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32));
  if (!module_) return 0;
  if (!entry_.Resolve(module_.get())) {
    Unload();
    return 0;
  }
  return 1;
}

void LzhLibrary::Unload() {
  entry_ = UnlhaEntryPoints();
  module_.reset();
}

LzhListing LzhLibrary::List(const wchar_t* archive, unsigned codePage) {
  LzhListing listing;
  if (!module_) return listing;
  entry_.setCodePage(codePage);
  UnlhaHandle handle = entry_.open(nullptr, archive, kOpenMode);
  if (handle == nullptr) return listing;
  listing.opened = true;
  LzhEntryInfo record = {};
  int found = entry_.findFirst(handle, L"*.*", &record);
  for (; found == UNLHA_OK; found = entry_.findNext(handle, &record)) {
    for (size_t i = 0; i < std::size(record.name) && record.name[i] != 0; ++i) {
      if (record.name[i] == L'/') record.name[i] = L'\\';
    }
    listing.members.push_back(record);
  }
  listing.damaged = found == UNLHA_ERROR_DAMAGED_HEADER;
  entry_.close(handle);
  return listing;
}

int LzhLibrary::Command(const wchar_t* command, wchar_t* output, DWORD outputChars) {
  return entry_.command(nullptr, command, output, outputChars);
}
