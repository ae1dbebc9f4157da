#include <windows.h>
#include <objbase.h>

#include <string>

#include "app/CommandLine.h"
#include "app/MainDialog.h"
#include "app/resource.h"

// The command line comes from GetCommandLineW rather than the argument, so that the rule for
// skipping the program's path is our own and not the C runtime's.
int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  const DialogStartUp startUp = PrepareStartUp(instance, ArchivesOnCommandLine(CommandLineArguments(GetCommandLineW())));
  // The shell's folder browser and ShellExecuteW expect a single-threaded apartment.
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  DialogBoxParamW(instance, MAKEINTRESOURCEW(IDD_MAIN), nullptr, MainDialog, reinterpret_cast<LPARAM>(&startUp));
  if (SUCCEEDED(com)) CoUninitialize();
  return 0;
}
