#pragma once

// UNLHA32.DLL as its tests load it: by name from the DLL file beside the test program, as VELK
// finds it beside velk.exe; and the archives and checks the tests share.

#include "unlha32/Unlha32.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/LzhMaker.h"

// The folder of the running test program.
std::wstring ProgramFolder();

// The library's entry points, resolved by name from a DLL file; null for a name it lacks.
struct Library : UnlhaEntryPoints {
  explicit Library(const std::wstring& path);
  ~Library();
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;

  HMODULE module;
  bool resolved = false;  // what Resolve returned: the nine required entry points are there
};

// The DLL beside this program, loaded once for the whole program.
const Library& Unlha();

struct Listing {
  bool opened = false;
  std::vector<LzhEntryInfo> entries;
  int end = 0;  // the find result that ended the listing
};

// Lists the archive the way VELK's binding does: code page, open, "*.*", find until non-zero.
Listing List(const std::wstring& archive, UINT codePage, const wchar_t* pattern = L"*.*");

// A name as VELK passes it back: slashes turned into backslashes.
std::wstring VelkName(const LzhEntryInfo& info);
// A name with backslashes turned into slashes.
std::wstring Slashed(std::wstring name);

// Runs the library's command that extracts `member` of `archive` under `destination`.
int Extract(const std::wstring& archive, const std::wstring& destination, const std::wstring& member);

// While it lives, the progress callback of the library beside this program: it keeps every
// `written` that UnlhaW reports, and asks to stop at the first report of `stopAt` bytes or more.
class ProgressRecorder {
 public:
  explicit ProgressRecorder(uint64_t stopAt = UINT64_MAX);
  ~ProgressRecorder();
  ProgressRecorder(const ProgressRecorder&) = delete;
  ProgressRecorder& operator=(const ProgressRecorder&) = delete;

  std::vector<uint64_t> reports;

 private:
  static int WINAPI Report(void* context, uint64_t written);

  uint64_t stopAt_;
};

// CRC-16 (reflected polynomial 0xA001) of LZH data, computed here apart from the library, over
// data that comes in pieces; Crc16 (from LzhMaker) takes it whole.
uint16_t Crc16Update(uint16_t crc, const char* data, size_t length);

std::string Narrow(const std::wstring& text);

// lhasa's test archives, by their path under its archives folder, and every one of them (with
// paths relative to that folder); libarchive's by the name after "test_read_format_lha_".
std::wstring LhasaArchive(const std::wstring& relative);
std::vector<std::wstring> LhasaArchives();
std::wstring LibarchiveArchive(const std::wstring& name);

// The archive and the member's name, for a failure message.
std::string Describe(const std::wstring& archive, const LzhEntryInfo& info);
