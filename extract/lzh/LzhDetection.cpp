#include "extract/lzh/LzhDetection.h"

#include "unlha32/ArchiveFile.h"
#include "unlha32/LzhHeader.h"

bool IsLzhArchive(const wchar_t* path) {
  unlha32::ArchiveFile file;
  unlha32::FirstMember first;
  // The code page only decodes names, which are not looked at here.
  return file.Open(path) && unlha32::FindFirstMember(file, CP_ACP, first);
}
