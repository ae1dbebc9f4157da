#include "extract/lzh/LzhLibrary.h"

LzhLibrary Lzh;

namespace {

constexpr DWORD kOpenMode = 4194304;

template <typename Slot>
bool Resolve(HMODULE module, const char* name, Slot& slot) {
  slot = reinterpret_cast<Slot>(reinterpret_cast<void*>(GetProcAddress(module, name)));
  return slot != nullptr;
}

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
  const bool resolved = Resolve(module_, "UnlhaOpenArchiveW", openArchiveW_) &&
                        Resolve(module_, "UnlhaCloseArchive", closeArchive_) &&
                        Resolve(module_, "UnlhaFindFirstW", findFirstW_) &&
                        Resolve(module_, "UnlhaFindNextW", findNextW_) &&
                        Resolve(module_, "UnlhaFindFirstA", findFirstA_) &&
                        Resolve(module_, "UnlhaFindNextA", findNextA_) &&
                        Resolve(module_, "UnlhaExtractMemW", extractMemW_) &&
                        Resolve(module_, "UnlhaSetCP", setCodePage_) && Resolve(module_, "UnlhaW", command_);
  if (!resolved) {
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
  setCodePage_(codePage);
  HANDLE handle = openArchiveW_(window, archive, kOpenMode);
  if (handle == nullptr) return 0;
  lstrcpynW(archivePath_, archive, 260);
  LzhEntryInfo record = {};
  for (int found = findFirstW_(handle, L"*.*", &record); found == 0; found = findNextW_(handle, &record)) {
    for (wchar_t* c = record.name; c < record.name + 532 && *c != 0; ++c) {
      if (*c == L'/') *c = L'\\';
    }
    entries_.push_back(record);
  }
  closeArchive_(handle);
  return 1;
}

int LzhLibrary::Command(HWND window, const wchar_t* command, wchar_t* output, DWORD outputChars) {
  return command_(window, command, output, outputChars);
}
