#pragma once

#include <windows.h>

#include <vector>

#pragma pack(push, 1)
// One member as the LZH library lists it, exchanged with the library byte for byte. Only the
// size and the name are read here; the other bytes are the library's and travel along whole.
struct LzhEntryInfo {
  DWORD size;
  BYTE libraryData[22];
  // UTF-16, zero-terminated within the record; the bytes after the terminator are the library's.
  wchar_t name[532];
};
#pragma pack(pop)
static_assert(sizeof(LzhEntryInfo) == 1090, "the library's record is 1090 bytes");

// The binding to UNLHA32.DLL, loaded on first need and kept until the process ends.
class LzhLibrary {
 public:
  LzhLibrary() = default;
  ~LzhLibrary();
  LzhLibrary(const LzhLibrary&) = delete;
  LzhLibrary& operator=(const LzhLibrary&) = delete;

  // Loads the library from the program's folder or the system folder (never the current
  // folder) and resolves its nine entry points. 1 when loaded; a second call does nothing.
  int Load();
  void Unload();
  void ClearEntries();
  // Sets the library's code page, opens the archive, replaces the entries with its members
  // (slashes in names turned into backslashes) and closes it again. 1 when the library
  // opened the archive, even with no member; 0 when it did not or is not loaded.
  int OpenAndList(HWND window, const wchar_t* archive, unsigned codePage);
  // The members of the last listing, valid until the next OpenAndList.
  const std::vector<LzhEntryInfo>& Entries() const { return entries_; }
  // Runs a library command (UnlhaW); 0 on success, else the library's failure code.
  int Command(HWND window, const wchar_t* command, wchar_t* output, DWORD outputChars);

 private:
  using OpenArchiveW = HANDLE(WINAPI*)(HWND, const wchar_t*, DWORD);
  using CloseArchive = int(WINAPI*)(HANDLE);
  using FindFirstW = int(WINAPI*)(HANDLE, const wchar_t*, LzhEntryInfo*);
  using FindNextW = int(WINAPI*)(HANDLE, LzhEntryInfo*);
  using SetCodePage = int(WINAPI*)(UINT);
  using RunCommandW = int(WINAPI*)(HWND, const wchar_t*, wchar_t*, DWORD);

  OpenArchiveW openArchiveW_ = nullptr;
  CloseArchive closeArchive_ = nullptr;
  FindFirstW findFirstW_ = nullptr;
  FindNextW findNextW_ = nullptr;
  FARPROC findFirstA_ = nullptr;
  FARPROC findNextA_ = nullptr;
  FARPROC extractMemW_ = nullptr;
  SetCodePage setCodePage_ = nullptr;
  RunCommandW command_ = nullptr;
  HMODULE module_ = nullptr;
  wchar_t archivePath_[260] = L"";
  std::vector<LzhEntryInfo> entries_;
};

// The one binding of the process, destroyed (and the library freed) at exit.
extern LzhLibrary Lzh;
