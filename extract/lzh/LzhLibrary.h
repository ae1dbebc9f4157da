#pragma once

#include <windows.h>

#include <vector>

#include "common/Scoped.h"
#include "unlha32/Unlha32.h"

// The members of an archive as the library lists them, slashes in names turned into backslashes.
struct LzhListing {
  bool opened = false;  // the library opened the archive, even with no member
  std::vector<LzhEntryInfo> members;
  // The listing ended at damage rather than at the archive's end: the library said so
  // (UNLHA_ERROR_DAMAGED_HEADER), and members may be missing.
  bool damaged = false;
};

// The binding to UNLHA32.DLL, loaded on first need and kept until the process ends. It holds
// the loaded module only. Its records are the library's LzhEntryInfo, exchanged byte for byte;
// only the size and the name are read here. The library shows no window, so none is handed to it.
class LzhLibrary {
 public:
  LzhLibrary() = default;
  ~LzhLibrary() = default;
  LzhLibrary(const LzhLibrary&) = delete;
  LzhLibrary& operator=(const LzhLibrary&) = delete;

  // Loads the library from the program's folder or the system folder (never the current
  // folder) and resolves its nine entry points. 1 when loaded; a second call does nothing.
  int Load();
  void Unload();
  // Sets the library's code page, opens the archive, lists its members and closes it again.
  // Not opened when the library did not open it or is not loaded.
  LzhListing List(const wchar_t* archive, unsigned codePage);
  // Runs a library command (UnlhaW); 0 on success, else the library's failure code.
  int Command(const wchar_t* command, wchar_t* output, DWORD outputChars);
  // Whether the library reports progress within a member and can be told to stop there
  // (UnlhaSetProgressW); older libraries cannot.
  bool ReportsProgress() const { return entry_.setProgress != nullptr; }
  // Has `callback` hear each block the next commands write; null to stop hearing. Needs
  // ReportsProgress.
  void SetProgress(UnlhaProgressProc callback, void* context) { entry_.setProgress(callback, context); }

 private:
  UnlhaEntryPoints entry_;
  ScopedModule module_;
};

// The one binding of the process, destroyed (and the library freed) at exit.
extern LzhLibrary ProcessLzhLibrary;
