/*
 * Writes test archives with minizip and builds the bytes of a Unicode Path extra field. Both
 * archive makers write to a temporary file, add ordinary members through AddEntry and end in
 * Finish, which closes the archive and moves it to the path asked for. One ok flag runs through
 * the steps: after a failure no further member is added, but the archive is still closed and its
 * temporary file deleted.
 */
#include "tests/support/ZipMaker.h"

#include <minizip/zip.h>
#include <windows.h>
#include <zlib.h>

#include "tests/support/TestFiles.h"

namespace {

// minizip's writer takes a narrow path: write to an ASCII temporary name, then move it.
std::wstring NarrowablePath() {
  wchar_t folder[MAX_PATH];
  wchar_t name[MAX_PATH];
  GetTempPathW(MAX_PATH, folder);
  // With 0 as the number GetTempFileNameW picks an unused name and creates the empty file, which
  // holds the name until zipOpen64 writes over it.
  GetTempFileNameW(folder, L"vz", 0, name);
  return name;
}

bool Finish(zipFile zip, const std::wstring& temporary, const std::wstring& path, bool ok) {
  // zipClose stands before ok in the condition so that it runs after a failure too; while the file
  // is open it could be neither moved nor deleted.
  ok = zipClose(zip, nullptr) == ZIP_OK && ok;
  ok = ok && MoveFileExW(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING);
  if (!ok) DeleteFileW(temporary.c_str());
  return ok;
}

bool AddEntry(zipFile zip, const ZipEntry& entry) {
  zip_fileinfo info = {};
  info.dosDate = entry.dosDate;
  info.external_fa = entry.externalAttributes;
  // For a method other than 0 and 8 minizip writes the data as it comes, under that number, so the
  // size and CRC have to be given at the close.
  const bool raw = entry.method != 0 && entry.method != Z_DEFLATED;
  // Needed before the data is written, because minizip puts a part of it in the encryption header
  // when there is a password.
  const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(entry.data.data()), uInt(entry.data.size()));
  const uInt extraSize = uInt(entry.extra.size());
  if (zipOpenNewFileInZip4_64(zip, entry.name.c_str(), &info, entry.extra.data(), extraSize, entry.extra.data(),
                              extraSize, nullptr, entry.method, Z_DEFAULT_COMPRESSION, raw ? 1 : 0, -MAX_WBITS, 8,
                              Z_DEFAULT_STRATEGY, entry.password, crc, entry.versionMadeBy,
                              entry.utf8Flag ? (1 << 11) : 0, 0) != ZIP_OK) {
    return false;
  }
  const bool written = entry.data.empty() ||
                       zipWriteInFileInZip(zip, entry.data.data(), unsigned(entry.data.size())) == ZIP_OK;
  const int closed = raw ? zipCloseFileInZipRaw(zip, entry.data.size(), crc) : zipCloseFileInZip(zip);
  return written && closed == ZIP_OK;
}

}  // namespace

bool MakeZip(const std::wstring& path, const std::vector<ZipEntry>& entries) {
  const std::wstring temporary = NarrowablePath();
  zipFile zip = zipOpen64(Utf8(temporary).c_str(), APPEND_STATUS_CREATE);
  if (zip == nullptr) return false;
  bool ok = true;
  for (const ZipEntry& entry : entries) ok = ok && AddEntry(zip, entry);
  return Finish(zip, temporary, path, ok);
}

bool MakeZipOfZeros(const std::wstring& path, const std::string& name, unsigned long long size,
                    const std::vector<ZipEntry>& after) {
  // After a full flush a deflate stream starts afresh, so one compressed megabyte of zeros
  // can be repeated as often as needed: a member of any size costs almost nothing to make.
  constexpr unsigned kChunk = 1 << 20;
  static const std::string zeros(kChunk, '\0');
  std::string chunk(kChunk, '\0');
  z_stream stream = {};
  deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
  stream.avail_in = kChunk;
  stream.next_out = reinterpret_cast<Bytef*>(&chunk[0]);
  stream.avail_out = kChunk;
  deflate(&stream, Z_FULL_FLUSH);
  chunk.resize(kChunk - stream.avail_out);
  deflateEnd(&stream);
  static const char kFinalEmptyBlock[] = {0x03, 0x00};

  const std::wstring temporary = NarrowablePath();
  zipFile zip = zipOpen64(Utf8(temporary).c_str(), APPEND_STATUS_CREATE);
  if (zip == nullptr) return false;
  zip_fileinfo info = {};
  // Raw, since the data arrives already deflated. Zip64 is asked for from 0xFFFFFFFF up, the value
  // that a 32-bit size field reserves as its marker.
  bool ok = zipOpenNewFileInZip2_64(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                    Z_BEST_SPEED, 1, size >= 0xFFFFFFFFull ? 1 : 0) == ZIP_OK;
  uLong crc = crc32(0, nullptr, 0);
  const uLong chunkCrc = crc32(0, reinterpret_cast<const Bytef*>(zeros.data()), kChunk);
  unsigned long long left = size;
  for (; ok && left >= kChunk; left -= kChunk) {
    ok = zipWriteInFileInZip(zip, chunk.data(), unsigned(chunk.size())) == ZIP_OK;
    // Extends the CRC as if another megabyte of zeros had been read. A size of 2.5 MiB takes two
    // rounds here and leaves 524288 bytes for the tail.
    crc = crc32_combine(crc, chunkCrc, kChunk);
  }
  if (ok && left > 0) {
    // The tail: deflate the remaining zeros on their own, ended by the stream's final block.
    std::string tail(left + 64, '\0');
    z_stream last = {};
    deflateInit2(&last, Z_BEST_SPEED, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    last.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
    last.avail_in = uInt(left);
    last.next_out = reinterpret_cast<Bytef*>(&tail[0]);
    last.avail_out = uInt(tail.size());
    deflate(&last, Z_FINISH);
    tail.resize(tail.size() - last.avail_out);
    deflateEnd(&last);
    ok = zipWriteInFileInZip(zip, tail.data(), unsigned(tail.size())) == ZIP_OK;
    crc = crc32_combine(crc, crc32(0, reinterpret_cast<const Bytef*>(zeros.data()), uInt(left)), z_off_t(left));
  } else if (ok) {
    // A multiple of kChunk, 0 included, leaves no tail. The flushed chunks hold no final block, so
    // this one ends the stream.
    ok = zipWriteInFileInZip(zip, kFinalEmptyBlock, sizeof kFinalEmptyBlock) == ZIP_OK;
  }
  ok = ok && zipCloseFileInZipRaw64(zip, size, crc) == ZIP_OK;
  for (const ZipEntry& entry : after) ok = ok && AddEntry(zip, entry);
  return Finish(zip, temporary, path, ok);
}

std::string UnicodePathField(const std::string& stored, const std::string& utf8) {
  const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(stored.data()), uInt(stored.size()));
  // The data is a version byte, four CRC bytes and the name: a name of nine bytes gives 14, stored
  // low byte first as 0E 00.
  const size_t size = 5 + utf8.size();
  std::string field = {'\x75', '\x70', char(size), char(size >> 8), '\x01'};
  for (int shift = 0; shift < 32; shift += 8) field += char(crc >> shift);
  return field + utf8;
}

