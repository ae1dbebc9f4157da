#pragma once

#include <minizip/unzip.h>

#include "common/Scoped.h"

// Opens a ZIP archive for reading by its UTF-16 path (no narrow form of the path is made),
// sharing the file with other readers and writers. Null when it is not a readable ZIP
// archive. The caller closes it with unzClose.
unzFile OpenZip(const wchar_t* path);

struct ZipCloser {
  void operator()(unzFile zip) const { unzClose(zip); }
};
using ScopedZip = Scoped<unzFile, ZipCloser>;
