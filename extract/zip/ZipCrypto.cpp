#include "extract/zip/ZipCrypto.h"

#include <windows.h>
#include <zlib.h>

#include <minizip/crypt.h>

namespace {

// crypt.h reads zlib's CRC table as unsigned longs; zlib gives it as z_crc_t, which has the
// same 32 bits on Windows.
const unsigned long* CrcTable() { return reinterpret_cast<const unsigned long*>(get_crc_table()); }

}  // namespace

ZipCrypto::~ZipCrypto() { Clear(); }

void ZipCrypto::Clear() { SecureZeroMemory(keys_, sizeof keys_); }

bool ZipCrypto::Start(const char* password, const uint8_t* header, uint8_t check, int otherCheck) {
  const unsigned long* table = CrcTable();
  init_keys(password, keys_, table);
  uint8_t last = 0;
  for (size_t i = 0; i < kHeaderBytes; ++i) {
    int c = header[i];
    last = uint8_t(zdecode(keys_, table, c));
  }
  if (last == check || (otherCheck >= 0 && last == otherCheck)) return true;
  Clear();
  return false;
}

bool ZipCrypto::Decrypt(uint8_t* data, size_t size) {
  const unsigned long* table = CrcTable();
  for (size_t i = 0; i < size; ++i) {
    int c = data[i];
    data[i] = uint8_t(zdecode(keys_, table, c));
  }
  return true;
}
