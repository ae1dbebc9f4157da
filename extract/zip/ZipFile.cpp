/*
 * Gives minizip file callbacks built on C stdio, so that an archive opens by its wide path and is
 * addressed with 64-bit offsets. The FILE* that OpenWide returns is the stream minizip passes to
 * the other callbacks, until Close ends it.
 */
#include "extract/zip/ZipFile.h"

#include <share.h>

#include <cstdio>

namespace {

FILE* AsFile(voidpf stream) { return static_cast<FILE*>(stream); }

voidpf ZCALLBACK OpenWide(voidpf, const void* path, int) {
  return _wfsopen(static_cast<const wchar_t*>(path), L"rb", _SH_DENYNO);
}

uLong ZCALLBACK Read(voidpf, voidpf stream, void* buffer, uLong size) {
  return uLong(fread(buffer, 1, size, AsFile(stream)));
}

uLong ZCALLBACK Write(voidpf, voidpf stream, const void* buffer, uLong size) {
  return uLong(fwrite(buffer, 1, size, AsFile(stream)));
}

ZPOS64_T ZCALLBACK Tell(voidpf, voidpf stream) { return ZPOS64_T(_ftelli64(AsFile(stream))); }

long ZCALLBACK Seek(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
  int whence;
  switch (origin) {
    case ZLIB_FILEFUNC_SEEK_SET: whence = SEEK_SET; break;
    case ZLIB_FILEFUNC_SEEK_CUR: whence = SEEK_CUR; break;
    case ZLIB_FILEFUNC_SEEK_END: whence = SEEK_END; break;
    default: return -1;
  }
  // A long has 32 bits on Windows, so the result tells only success or failure; the position
  // itself comes from Tell.
  return _fseeki64(AsFile(stream), static_cast<long long>(offset), whence) == 0 ? 0 : -1;
}

int ZCALLBACK Close(voidpf, voidpf stream) { return fclose(AsFile(stream)); }

int ZCALLBACK Error(voidpf, voidpf stream) { return ferror(AsFile(stream)); }

}  // namespace

unzFile OpenZip(const wchar_t* path) {
  zlib_filefunc64_def functions = {};
  functions.zopen64_file = OpenWide;
  functions.zread_file = Read;
  functions.zwrite_file = Write;
  functions.ztell64_file = Tell;
  functions.zseek64_file = Seek;
  functions.zclose_file = Close;
  functions.zerror_file = Error;
  // minizip hands the path to the open callback as an untyped pointer, so OpenWide can cast it
  // back to wchar_t.
  return unzOpen2_64(path, &functions);
}
