#include "extract/lzh/LzhLibrary.h"

#include <iterator>

LzhLibrary Lzh;

namespace {

constexpr DWORD kOpenMode = 4194304;

}  // namespace

LzhLibrary::~LzhLibrary() {
  ClearEntries();
  Unload();
}

int LzhLibrary::Load() {
  if (module_ != nullptr) return 1;
  // A DLL planted beside a downloaded archive must never run: the current folder is not
  // searched.
  module_ = LoadLibraryExW(L"UNLHA32.DLL", nullptr, LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (module_ == nullptr) return 0;
  if (!entry_.Resolve(module_)) {
    Unload();
    return 0;
  }
  return 1;
}

void LzhLibrary::Unload() {
  if (module_ == nullptr) return;
  FreeLibrary(module_);
  module_ = nullptr;
}

void LzhLibrary::ClearEntries() { entries_.clear(); }

int LzhLibrary::OpenAndList(HWND window, const wchar_t* archive, unsigned codePage) {
  if (module_ == nullptr) return 0;
  ClearEntries();
  listingDamaged_ = false;
  entry_.setCodePage(codePage);
  UnlhaHandle handle = entry_.open(window, archive, kOpenMode);
  if (handle == nullptr) return 0;
  lstrcpynW(archivePath_, archive, int(kPathChars));
  LzhEntryInfo record = {};
  int found = entry_.findFirst(handle, L"*.*", &record);
  for (; found == UNLHA_OK; found = entry_.findNext(handle, &record)) {
    for (size_t i = 0; i < std::size(record.name) && record.name[i] != 0; ++i) {
      if (record.name[i] == L'/') record.name[i] = L'\\';
    }
    entries_.push_back(record);
  }
  listingDamaged_ = found == UNLHA_ERROR_DAMAGED_HEADER;
  entry_.close(handle);
  return 1;
}

int LzhLibrary::Command(HWND window, const wchar_t* command, wchar_t* output, DWORD outputChars) {
  return entry_.command(window, command, output, outputChars);
}
