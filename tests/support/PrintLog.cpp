// Prints the progress log of the VELK dialog that is shown on this desktop, one UTF-8 line per
// log line, and exits with 0; exits with 1 when no VELK dialog is shown. scripts/run uses it to
// wait for the end of a run before it takes its screenshot.
#include <windows.h>

#include <string>

#include "app/resource.h"
#include "tests/support/RemoteDialog.h"
#include "tests/support/TestSupport.h"

int main() {
  HWND dialog = FindVelkDialog(0);
  if (dialog == nullptr) return 1;
  std::string text;
  for (const std::wstring& line : RemoteLogLines(GetDlgItem(dialog, IDC_LOG_LIST))) text += Utf8(line) + "\n";
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text.data(), DWORD(text.size()), &written, nullptr);
  return 0;
}
