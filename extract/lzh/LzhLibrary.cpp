/*
 * Binds UNLHA32.DLL at run time and keeps a listing of one archive. Load must succeed first;
 * OpenAndList then copies the members and closes its handle. Command works apart from that
 * listing, as its text names the archive again.
 */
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

// The entry points are cleared before the DLL they point into is freed, so ReportsProgress turns
// false.
void LzhLibrary::Unload() {
  entries_.clear();
  entry_ = UnlhaEntryPoints();
  module_.reset();
}

void LzhLibrary::ClearEntries() { entries_.clear(); }

int LzhLibrary::OpenAndList(const wchar_t* archive, unsigned codePage) {
  if (!module_) return 0;
  ClearEntries();
  listingDamaged_ = false;
  entry_.setCodePage(codePage);
  UnlhaHandle handle = entry_.open(nullptr, archive, kOpenMode);
  if (handle == nullptr) return 0;
  LzhEntryInfo record = {};
  int found = entry_.findFirst(handle, L"*.*", &record);
  for (; found == UNLHA_OK; found = entry_.findNext(handle, &record)) {
    // Bounded by the array too, for a name without a terminator; a/b.txt becomes a\b.txt.
    for (size_t i = 0; i < std::size(record.name) && record.name[i] != 0; ++i) {
      if (record.name[i] == L'/') record.name[i] = L'\\';
    }
    entries_.push_back(record);
  }
  // The code that ended the loop decides; members read before the damage stay listed.
  listingDamaged_ = found == UNLHA_ERROR_DAMAGED_HEADER;
  entry_.close(handle);
  return 1;
}

int LzhLibrary::Command(const wchar_t* command, wchar_t* output, DWORD outputChars) {
  return entry_.command(nullptr, command, output, outputChars);
}
