#include "app/ArchivePath.h"

#include <string>

#include "app/resource.h"
#include "run/Paths.h"

void SetArchivePath(HWND dialog, const wchar_t* path) {
  SetDlgItemTextW(dialog, IDC_ARCHIVE_PATH, path);
  const std::wstring destination = DestinationFor(path);
  if (!destination.empty()) SetDlgItemTextW(dialog, IDC_DEST_PATH, destination.c_str());
}
