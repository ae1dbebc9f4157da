// velk_campaign: a hostile-input campaign over the three extractors. It mutates real and made
// archives, runs each extractor alone on every mutant into a fresh folder, and holds what the
// log says against what is on disk and around it. scripts/campaign drives it; never run by CTest.
//
// 1. Without a command it runs one batch per format, each in a child process, so that a crash
//    or a hang costs one mutant: the child names the mutant it begins, and when it dies or
//    stops answering, that mutant is saved and a new child goes on after it.
// 2. `batch FORMAT SEED FIRST COUNT SECONDS` is such a child.
// 3. `replay FORMAT SEED INDEX` runs one mutant again and prints all about it; `check ARCHIVE
//    [QUESTION]` does the same for an archive file.
// A mutant follows from the seed, the format and its index alone (and the archives it is made
// from). Each class of finding keeps its smallest example under build\campaign\findings.
#include <windows.h>
#include <fcntl.h>
#include <io.h>
#include <zlib.h>

#include <unrar/dll.hpp>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "bench/Random.h"
#include "common/Decode.h"
#include "common/MemberPath.h"
#include "common/Scoped.h"
#include "common/Text.h"
#include "common/WindowsNames.h"
#include "extract/WrittenNames.h"
#include "extract/lzh/ExtractLzh.h"
#include "extract/lzh/LzhLibrary.h"
#include "extract/rar/ExtractRar.h"
#include "extract/rar/RarMemberPath.h"
#include "extract/zip/ExtractZip.h"
#include "extract/zip/ZipFile.h"
#include "tests/support/LzhMaker.h"
#include "tests/support/RarWriter.h"
#include "tests/support/RecordingReport.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ZipMaker.h"

namespace {

// The watchdog's limits for one mutant.
constexpr DWORD kMutantMilliseconds = 20000;
constexpr uint64_t kMutantBytes = 64ull << 20;
// A child that says nothing for this long is taken for hung past its own watchdog.
constexpr DWORD kSilentChildMilliseconds = 40000;
// Archives from the fixtures larger than this would make the mutants slow.
constexpr size_t kLargestBase = 256 * 1024;
// The child's exit codes for its own watchdog.
constexpr UINT kHungExit = 0xE0000001;
constexpr UINT kOversizeExit = 0xE0000002;
// How far below the destination's parent the snapshot reaches, in folders: names that climb
// fewer levels land inside it, and every ancestor's own entries are compared as well.
constexpr int kDestinationDepth = 6;
// The indent of an error line under a member (" 에러 : 파일이 손상됨").
constexpr wchar_t kIndentedError[] = L" 에러 : ";

// ---- formats ----

enum class Format { Zip, Rar, Lzh };
constexpr Format kFormats[] = {Format::Zip, Format::Rar, Format::Lzh};

const char* FormatName(Format format) {
  switch (format) {
    case Format::Zip:
      return "zip";
    case Format::Rar:
      return "rar";
    case Format::Lzh:
      return "lzh";
  }
  return "";
}

std::wstring Extension(Format format) { return L"." + Widen(FormatName(format)); }

bool ParseFormat(const std::wstring& text, Format& format) {
  for (Format candidate : kFormats) {
    if (text == Widen(FormatName(candidate))) {
      format = candidate;
      return true;
    }
  }
  return false;
}

Extractor ExtractorOf(Format format) {
  switch (format) {
    case Format::Zip:
      return ExtractZip;
    case Format::Rar:
      return ExtractRar;
    case Format::Lzh:
      return TryLzh;
  }
  return nullptr;
}

// ---- randomness ----

uint64_t Mix(uint64_t value) {
  value += 0x9E3779B97F4A7C15ull;
  value = (value ^ (value >> 30)) * 0xBF58476D1CE4E5B9ull;
  value = (value ^ (value >> 27)) * 0x94D049BB133111EBull;
  return value ^ (value >> 31);
}

class Rng {
 public:
  explicit Rng(uint64_t seed) : state_(Mix(seed) | 1) {}
  uint64_t Next() { return Random(state_); }
  // 0 to n - 1; 0 when n is 0.
  size_t Below(size_t n) { return n == 0 ? 0 : size_t(Next() % n); }
  bool Chance(int percent) { return Below(100) < size_t(percent); }
  template <typename T, size_t N>
  const T& Pick(const T (&items)[N]) {
    return items[Below(N)];
  }

 private:
  uint64_t state_;
};

// ---- small helpers ----

std::string Hex(uint64_t value) {
  char text[24];
  snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(value));
  return text;
}

uint32_t Crc32(const char* data, size_t size) {
  return uint32_t(crc32(crc32(0, Z_NULL, 0), reinterpret_cast<const Bytef*>(data), uInt(size)));
}

uint64_t GetLittle(const std::string& bytes, size_t offset, int width) {
  uint64_t value = 0;
  for (int i = width - 1; i >= 0; --i) value = (value << 8) | uint8_t(bytes[offset + i]);
  return value;
}

void SetLittle(std::string& bytes, size_t offset, int width, uint64_t value) {
  for (int i = 0; i < width; ++i) bytes[offset + i] = char((value >> (8 * i)) & 0xFF);
}

// A RAR 5 number: seven bits a byte, low first, the high bit saying another byte follows.
bool GetVint(const std::string& bytes, size_t offset, uint64_t& value, size_t& length) {
  value = 0;
  for (length = 0; length < 10 && offset + length < bytes.size(); ++length) {
    const uint8_t byte = uint8_t(bytes[offset + length]);
    value |= uint64_t(byte & 0x7F) << (7 * length);
    if (!(byte & 0x80)) {
      ++length;
      return true;
    }
  }
  return false;
}

// Writes `value` over a number of `width` bytes, padded with continuation bytes; the largest
// number that fits when it is too large.
void SetVint(std::string& bytes, size_t offset, size_t width, uint64_t value) {
  if (width < 10 && value >> (7 * width)) value = (1ull << (7 * width)) - 1;
  for (size_t i = 0; i < width; ++i) {
    const uint8_t more = i + 1 < width ? 0x80 : 0;
    bytes[offset + i] = char((value & 0x7F) | more);
    value >>= 7;
  }
}

// Text as the campaign's files and console show it: UTF-8, with controls escaped.
std::string Shown(const std::wstring& text) {
  std::wstring escaped;
  for (wchar_t c : text) {
    if (c < 0x20 || c == 0x7F) {
      wchar_t code[8];
      swprintf(code, 8, L"\\x%02x", unsigned(c));
      escaped += code;
    } else {
      escaped += c;
    }
  }
  return Utf8(escaped);
}

std::string ShownBytes(const std::string& bytes) {
  std::string shown;
  for (unsigned char c : bytes) {
    if (c >= 0x20 && c < 0x7F) {
      shown += char(c);
    } else {
      char code[8];
      snprintf(code, sizeof code, "\\x%02x", c);
      shown += code;
    }
  }
  return shown;
}

std::wstring Extended(const std::wstring& path) { return path.compare(0, 4, L"\\\\?\\") == 0 ? path : L"\\\\?\\" + path; }

// The whole file, read through the extended-length form so that long paths read too.
bool ReadWhole(const std::wstring& path, std::string& bytes) {
  ScopedFileHandle file(CreateFileW(Extended(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, 0, nullptr));
  if (!file) return false;
  bytes.clear();
  char block[65536];
  DWORD read = 0;
  while (ReadFile(file.get(), block, sizeof block, &read, nullptr) && read > 0) bytes.append(block, read);
  return true;
}

bool WriteWhole(const std::wstring& path, const std::string& bytes) {
  ScopedFileHandle file(CreateFileW(Extended(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
  if (!file) return false;
  DWORD written = 0;
  return WriteFile(file.get(), bytes.data(), DWORD(bytes.size()), &written, nullptr) && written == bytes.size();
}

std::wstring ParentOf(const std::wstring& path) {
  const size_t end = path.find_last_of(L'\\', path.size() > 1 ? path.size() - 2 : 0);
  return end == std::wstring::npos ? path : path.substr(0, end);
}

// ---- the disk ----

// One thing below a folder: its path relative to the folder, backslashes between parts.
struct DiskEntry {
  std::wstring path;
  bool folder = false;
  uint64_t size = 0;
  uint64_t written = 0;  // last write, FILETIME ticks
  bool link = false;     // a reparse point
};

// Wine shows a link to a folder as a reparse point; it makes no links to files.
void ListBelow(const std::wstring& root, const std::wstring& relative, std::vector<DiskEntry>& out) {
  WIN32_FIND_DATAW found;
  const std::wstring pattern = Extended(root + L"\\" + relative + L"*");
  HANDLE search = FindFirstFileW(pattern.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    const std::wstring name = found.cFileName;
    if (name == L"." || name == L"..") continue;
    DiskEntry entry;
    entry.path = relative + name;
    entry.folder = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    entry.size = (uint64_t(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
    entry.written = (uint64_t(found.ftLastWriteTime.dwHighDateTime) << 32) | found.ftLastWriteTime.dwLowDateTime;
    entry.link = (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    if (entry.folder) entry.size = 0;
    out.push_back(entry);
    if (entry.folder && !entry.link) ListBelow(root, entry.path + L"\\", out);
  } while (FindNextFileW(search, &found));
  FindClose(search);
}

// Everything below `root`, sorted by path; links are listed and not followed.
std::vector<DiskEntry> ListTree(const std::wstring& root) {
  std::vector<DiskEntry> entries;
  ListBelow(root, L"", entries);
  std::sort(entries.begin(), entries.end(), [](const DiskEntry& a, const DiskEntry& b) { return a.path < b.path; });
  return entries;
}

uint64_t TreeBytes(const std::wstring& root) {
  uint64_t bytes = 0;
  for (const DiskEntry& entry : ListTree(root)) bytes += entry.size;
  return bytes;
}

// Removes `root` and everything below it, never through a link. False when something stays.
bool RemoveAll(const std::wstring& root) {
  std::vector<DiskEntry> entries = ListTree(root);
  std::sort(entries.begin(), entries.end(), [](const DiskEntry& a, const DiskEntry& b) { return a.path > b.path; });
  for (const DiskEntry& entry : entries) {
    const std::wstring path = Extended(root + L"\\" + entry.path);
    SetFileAttributesW(path.c_str(), entry.folder ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL);
    if (entry.folder) {
      if (!RemoveDirectoryW(path.c_str()) && entry.link) DeleteFileW(path.c_str());
    } else {
      DeleteFileW(path.c_str());
    }
  }
  RemoveDirectoryW(Extended(root).c_str());
  return GetFileAttributesW(Extended(root).c_str()) == INVALID_FILE_ATTRIBUTES;
}

void MakeFolders(const std::wstring& path) {
  for (size_t at = path.find(L'\\', 3); at != std::wstring::npos; at = path.find(L'\\', at + 1)) {
    CreateDirectoryW(Extended(path.substr(0, at)).c_str(), nullptr);
  }
  CreateDirectoryW(Extended(path).c_str(), nullptr);
}

// Windows' reading of a relative name: either separator, empty parts and the trailing dots and
// spaces of each part dropped, case folded. Two names that read alike open the same file.
std::wstring NormalName(const std::wstring& name) {
  std::wstring normal;
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = start;
    while (end < name.size() && !IsSeparator(name[end])) ++end;
    std::wstring part = name.substr(start, end - start);
    while (!part.empty() && (part.back() == L'.' || part.back() == L' ')) part.pop_back();
    if (!part.empty()) normal += (normal.empty() ? L"" : L"\\") + part;
    start = end + 1;
  }
  if (!normal.empty()) CharUpperBuffW(&normal[0], DWORD(normal.size()));
  return normal;
}

// `normal` (a NormalName) as Wine writes it on Linux: every part cut to the 255 bytes of UTF-8
// that a Unix name holds. Wine cuts a longer part silently, where Windows takes 255 characters.
std::wstring CutAsWine(const std::wstring& normal) {
  std::wstring cut;
  size_t start = 0;
  while (start <= normal.size()) {
    size_t end = normal.find(L'\\', start);
    if (end == std::wstring::npos) end = normal.size();
    std::wstring part;
    size_t bytes = 0;
    for (size_t i = start; i < end; ++i) {
      const size_t unit = normal[i] < 0x80 ? 1 : normal[i] < 0x800 ? 2 : (normal[i] >= 0xD800 && normal[i] < 0xE000) ? 2 : 3;
      if (bytes + unit > 255) break;
      bytes += unit;
      part += normal[i];
    }
    cut += (cut.empty() ? L"" : L"\\") + part;
    start = end + 1;
  }
  return cut;
}

bool EndsInSeparator(const std::wstring& name) { return !name.empty() && IsSeparator(name.back()); }

// ---- where the bytes of an archive lie ----

// A number in a header: `width` bytes little-endian, or a RAR 5 number of `width` bytes.
struct Field {
  size_t offset;
  size_t width;
  bool vint;
  int fix;  // the header check that covers it (index into Layout::fixes), -1 for none
  const char* what;
};

// A header's own check, to be made right again after a change inside it.
struct Fix {
  enum Kind { kRar4, kRar5, kLzhSum, kLzhCrc } kind;
  size_t start;  // where the check is stored
  size_t size;   // of the header it covers
  size_t extra;  // kLzhCrc: where the header's CRC-16 field is
};

struct Span {
  size_t start;
  size_t end;
  int fix;
};

struct Layout {
  std::vector<size_t> cuts;     // header boundaries: where a header or its data begins or ends
  std::vector<Field> fields;    // sizes, counts, lengths and offsets
  std::vector<Span> members;    // whole members (header and data), to repeat or drop
  std::vector<Span> names;      // stored names
  std::vector<Fix> fixes;
};

void ApplyFix(std::string& bytes, const Fix& fix) {
  switch (fix.kind) {
    case Fix::kRar4:
      // The low half of the CRC-32 of the header after its check.
      if (fix.start + fix.size <= bytes.size() && fix.size >= 7) {
        SetLittle(bytes, fix.start, 2, Crc32(bytes.data() + fix.start + 2, fix.size - 2) & 0xFFFF);
      }
      break;
    case Fix::kRar5:
      if (fix.start + fix.size <= bytes.size() && fix.size >= 5) {
        SetLittle(bytes, fix.start, 4, Crc32(bytes.data() + fix.start + 4, fix.size - 4));
      }
      break;
    case Fix::kLzhSum:
      // The byte sum of the header after its first two bytes.
      if (fix.start + 1 + fix.size <= bytes.size()) {
        unsigned char sum = 0;
        for (size_t i = 0; i < fix.size; ++i) sum = static_cast<unsigned char>(sum + bytes[fix.start + 1 + i]);
        bytes[fix.start] = char(sum);
      }
      break;
    case Fix::kLzhCrc:
      // The CRC-16 of the whole header with its own field zero.
      if (fix.start + fix.size <= bytes.size() && fix.extra + 2 <= fix.start + fix.size) {
        SetLittle(bytes, fix.extra, 2, 0);
        SetLittle(bytes, fix.extra, 2, Crc16(bytes.substr(fix.start, fix.size)));
      }
      break;
  }
}

void AddCut(Layout& layout, size_t at, size_t size) {
  if (at <= size) layout.cuts.push_back(at);
}

Layout ZipLayout(const std::string& bytes) {
  Layout layout;
  const size_t n = bytes.size();
  auto field = [&](size_t at, size_t width, const char* what) {
    if (at + width <= n) layout.fields.push_back({at, width, false, -1, what});
  };
  for (size_t p = 0; p + 4 <= n; ++p) {
    if (bytes[p] != 'P' || bytes[p + 1] != 'K') continue;
    const uint8_t a = uint8_t(bytes[p + 2]), b = uint8_t(bytes[p + 3]);
    if (a == 3 && b == 4 && p + 30 <= n) {
      const size_t name = GetLittle(bytes, p + 26, 2), extra = GetLittle(bytes, p + 28, 2);
      const size_t packed = GetLittle(bytes, p + 18, 4);
      field(p + 6, 2, "local flags");
      field(p + 8, 2, "local method");
      field(p + 14, 4, "local CRC");
      field(p + 18, 4, "local packed size");
      field(p + 22, 4, "local size");
      field(p + 26, 2, "local name length");
      field(p + 28, 2, "local extra length");
      for (size_t cut : {p, p + 30, p + 30 + name, p + 30 + name + extra, p + 30 + name + extra + packed}) AddCut(layout, cut, n);
      if (p + 30 + name <= n) layout.names.push_back({p + 30, p + 30 + name, -1});
    } else if (a == 1 && b == 2 && p + 46 <= n) {
      const size_t name = GetLittle(bytes, p + 28, 2), extra = GetLittle(bytes, p + 30, 2);
      const size_t comment = GetLittle(bytes, p + 32, 2);
      field(p + 8, 2, "central flags");
      field(p + 10, 2, "central method");
      field(p + 16, 4, "central CRC");
      field(p + 20, 4, "central packed size");
      field(p + 24, 4, "central size");
      field(p + 28, 2, "central name length");
      field(p + 30, 2, "central extra length");
      field(p + 32, 2, "central comment length");
      field(p + 34, 2, "central disk number");
      field(p + 42, 4, "central local-header offset");
      const size_t end = p + 46 + name + extra + comment;
      for (size_t cut : {p, p + 46, p + 46 + name, end}) AddCut(layout, cut, n);
      if (p + 46 + name <= n) layout.names.push_back({p + 46, p + 46 + name, -1});
      if (end <= n) layout.members.push_back({p, end, -1});
    } else if (a == 5 && b == 6 && p + 22 <= n) {
      field(p + 4, 2, "end: disk number");
      field(p + 6, 2, "end: directory's disk");
      field(p + 8, 2, "end: entries on this disk");
      field(p + 10, 2, "end: entries");
      field(p + 12, 4, "end: directory size");
      field(p + 16, 4, "end: directory offset");
      field(p + 20, 2, "end: comment length");
      AddCut(layout, p, n);
      AddCut(layout, p + 22, n);
    } else if (a == 6 && b == 6 && p + 56 <= n) {
      field(p + 24, 8, "zip64 end: entries on this disk");
      field(p + 32, 8, "zip64 end: entries");
      field(p + 40, 8, "zip64 end: directory size");
      field(p + 48, 8, "zip64 end: directory offset");
      AddCut(layout, p, n);
    } else if (a == 6 && b == 7 && p + 20 <= n) {
      field(p + 8, 8, "zip64 locator: end offset");
      AddCut(layout, p, n);
    } else if (a == 7 && b == 8 && p + 16 <= n) {
      field(p + 8, 4, "descriptor packed size");
      field(p + 12, 4, "descriptor size");
      AddCut(layout, p, n);
    }
  }
  return layout;
}

Layout Rar4Layout(const std::string& bytes, size_t p) {
  Layout layout;
  const size_t n = bytes.size();
  AddCut(layout, p, n);
  p += 7;
  while (p + 7 <= n) {
    const uint8_t type = uint8_t(bytes[p + 2]);
    const uint32_t flags = uint32_t(GetLittle(bytes, p + 3, 2));
    const size_t headerSize = GetLittle(bytes, p + 5, 2);
    AddCut(layout, p, n);
    if (headerSize < 7 || p + headerSize > n) break;
    const int fix = int(layout.fixes.size());
    layout.fixes.push_back({Fix::kRar4, p, headerSize, 0});
    layout.fields.push_back({p + 3, 2, false, fix, "block flags"});
    layout.fields.push_back({p + 5, 2, false, fix, "block header size"});
    uint64_t data = 0;
    if ((flags & 0x8000) && headerSize >= 11) {
      data = GetLittle(bytes, p + 7, 4);
      layout.fields.push_back({p + 7, 4, false, fix, "packed size"});
    }
    const bool file = type == 0x74 || type == 0x7A;
    if (file && headerSize >= 32) {
      const bool large = (flags & 0x100) && headerSize >= 40;
      if (large) data |= GetLittle(bytes, p + 32, 4) << 32;
      layout.fields.push_back({p + 11, 4, false, fix, "size"});
      layout.fields.push_back({p + 16, 4, false, fix, "data CRC"});
      layout.fields.push_back({p + 24, 1, false, fix, "version"});
      layout.fields.push_back({p + 25, 1, false, fix, "method"});
      layout.fields.push_back({p + 26, 2, false, fix, "name length"});
      layout.fields.push_back({p + 28, 4, false, fix, "attributes"});
      if (large) {
        layout.fields.push_back({p + 32, 4, false, fix, "packed size, high"});
        layout.fields.push_back({p + 36, 4, false, fix, "size, high"});
      }
      const size_t nameStart = p + (large ? 40 : 32);
      const size_t nameEnd = std::min(nameStart + size_t(GetLittle(bytes, p + 26, 2)), p + headerSize);
      if (nameStart < nameEnd) layout.names.push_back({nameStart, nameEnd, fix});
    }
    const uint64_t end = uint64_t(p) + headerSize + data;
    AddCut(layout, p + headerSize, n);
    if (end > n) break;
    AddCut(layout, size_t(end), n);
    if (file) layout.members.push_back({p, size_t(end), fix});
    p = size_t(end);
    if (type == 0x7B) break;
  }
  return layout;
}

Layout Rar5Layout(const std::string& bytes, size_t p) {
  Layout layout;
  const size_t n = bytes.size();
  AddCut(layout, p, n);
  p += 8;
  while (p + 5 <= n) {
    AddCut(layout, p, n);
    uint64_t headerSize = 0;
    size_t sizeLength = 0;
    if (!GetVint(bytes, p + 4, headerSize, sizeLength)) break;
    const size_t header = p + 4 + sizeLength;
    if (headerSize > n || header + headerSize > n) break;
    const size_t end = header + size_t(headerSize);
    const int fix = int(layout.fixes.size());
    layout.fixes.push_back({Fix::kRar5, p, end - p, 0});
    layout.fields.push_back({p + 4, sizeLength, true, fix, "header size"});
    size_t at = header, length = 0;
    uint64_t type = 0, flags = 0, value = 0, data = 0;
    // Reads the next number of the header into `value`, noting it as a field when named.
    auto next = [&](const char* what) {
      if (at >= end || !GetVint(bytes, at, value, length)) return false;
      if (what != nullptr) layout.fields.push_back({at, length, true, fix, what});
      at += length;
      return true;
    };
    bool whole = next(nullptr);
    type = value;
    whole = whole && next("header flags");
    flags = value;
    if (whole && (flags & 1)) whole = next("extra area size");
    if (whole && (flags & 2)) {
      whole = next("data size");
      data = value;
    }
    if (whole && (type == 2 || type == 3)) {
      whole = next("file flags");
      const uint64_t fileFlags = value;
      whole = whole && next("size") && next("attributes");
      if (whole && (fileFlags & 2)) at += 4;
      if (whole && (fileFlags & 4) && at + 4 <= end) {
        layout.fields.push_back({at, 4, false, fix, "data CRC"});
        at += 4;
      }
      whole = whole && next("compression") && next("host system") && next("name length");
      if (whole && at < end) layout.names.push_back({at, std::min(end, at + size_t(value)), fix});
    }
    AddCut(layout, header, n);
    AddCut(layout, end, n);
    if (data > n || end + data > n) break;
    AddCut(layout, end + size_t(data), n);
    if (type == 2) layout.members.push_back({p, end + size_t(data), fix});
    p = end + size_t(data);
    // After an encryption header the headers are encrypted.
    if (type == 5 || type == 4) break;
  }
  return layout;
}

Layout RarLayout(const std::string& bytes) {
  const size_t rar4 = bytes.find(std::string("Rar!\x1A\x07\x00", 7));
  if (rar4 != std::string::npos) return Rar4Layout(bytes, rar4);
  const size_t rar5 = bytes.find(std::string("Rar!\x1A\x07\x01\x00", 8));
  if (rar5 != std::string::npos) return Rar5Layout(bytes, rar5);
  return {};
}

// Where the first LZH header seems to start: a method id at its place.
size_t FirstLzhHeader(const std::string& bytes) {
  for (size_t p = 0; p + 22 <= bytes.size() && p < 65536; ++p) {
    if (bytes[p + 2] == '-' && bytes[p + 6] == '-' && (bytes[p + 3] == 'l' || bytes[p + 3] == 'p')) return p;
  }
  return std::string::npos;
}

Layout LzhLayout(const std::string& bytes) {
  Layout layout;
  const size_t n = bytes.size();
  size_t p = FirstLzhHeader(bytes);
  if (p == std::string::npos) return layout;
  while (p < n) {
    AddCut(layout, p, n);
    if (bytes[p] == 0) {
      AddCut(layout, p + 1, n);
      break;
    }
    if (p + 24 > n) break;
    const uint8_t level = uint8_t(bytes[p + 20]);
    const uint64_t packed = GetLittle(bytes, p + 7, 4);
    const int fix = int(layout.fixes.size());
    size_t headerEnd = 0;
    uint64_t dataEnd = 0;
    if (level == 0 || level == 1) {
      const size_t size = uint8_t(bytes[p]);
      headerEnd = p + size + 2;
      if (headerEnd > n) break;
      layout.fixes.push_back({Fix::kLzhSum, p + 1, size, 0});
      layout.fields.push_back({p, 1, false, fix, "header size"});
      const size_t nameLength = uint8_t(bytes[p + 21]);
      layout.fields.push_back({p + 21, 1, false, fix, "name length"});
      if (p + 22 + nameLength <= headerEnd) layout.names.push_back({p + 22, p + 22 + nameLength, fix});
      if (p + 24 + nameLength <= headerEnd) layout.fields.push_back({p + 22 + nameLength, 2, false, fix, "data CRC"});
      dataEnd = headerEnd + packed;
      if (level == 1) {
        // The extended headers follow the base header and count in the packed size.
        size_t at = headerEnd;
        uint64_t next = GetLittle(bytes, headerEnd - 2, 2);
        while (next >= 3 && at + next <= n) {
          layout.fields.push_back({at + size_t(next) - 2, 2, false, -1, "extended header size"});
          at += size_t(next);
          next = GetLittle(bytes, at - 2, 2);
        }
        AddCut(layout, at, n);
      }
    } else if (level == 2) {
      const size_t total = size_t(GetLittle(bytes, p, 2));
      headerEnd = p + total;
      if (total < 26 || headerEnd > n) break;
      layout.fields.push_back({p, 2, false, fix, "header size"});
      layout.fields.push_back({p + 21, 2, false, fix, "data CRC"});
      layout.fields.push_back({p + 24, 2, false, fix, "extended header size"});
      size_t at = p + 24;
      size_t crcAt = 0;
      uint64_t next = GetLittle(bytes, at, 2);
      at += 2;
      while (next >= 3 && at + next <= headerEnd) {
        const uint8_t type = uint8_t(bytes[at]);
        if (type == 0x00) crcAt = at + 1;
        if (type == 0x01 || type == 0x02) layout.names.push_back({at + 1, at + size_t(next) - 2, fix});
        layout.fields.push_back({at + size_t(next) - 2, 2, false, fix, "extended header size"});
        at += size_t(next);
        next = GetLittle(bytes, at - 2, 2);
      }
      layout.fixes.push_back({Fix::kLzhCrc, p, total, crcAt != 0 ? crcAt : n});
      dataEnd = headerEnd + packed;
    } else {
      break;
    }
    layout.fields.push_back({p + 7, 4, false, fix, "packed size"});
    layout.fields.push_back({p + 11, 4, false, fix, "size"});
    layout.fields.push_back({p + 20, 1, false, fix, "header level"});
    AddCut(layout, headerEnd, n);
    if (dataEnd > n) break;
    AddCut(layout, size_t(dataEnd), n);
    layout.members.push_back({p, size_t(dataEnd), fix});
    p = size_t(dataEnd);
  }
  return layout;
}

Layout LayoutOf(Format format, const std::string& bytes) {
  Layout layout;
  switch (format) {
    case Format::Zip:
      layout = ZipLayout(bytes);
      break;
    case Format::Rar:
      layout = RarLayout(bytes);
      break;
    case Format::Lzh:
      layout = LzhLayout(bytes);
      break;
  }
  std::sort(layout.cuts.begin(), layout.cuts.end());
  layout.cuts.erase(std::unique(layout.cuts.begin(), layout.cuts.end()), layout.cuts.end());
  return layout;
}

// ---- hostile names ----

// A name made of a fixed start and end with filler between, so that it can take the length of
// a stored name it replaces. UTF-8, unless raw: bytes as stored (CP932 with 0x5C trail bytes).
struct Hostile {
  const char* start;
  const char* end;
  bool raw = false;
};

const Hostile kHostile[] = {
    {"..\\", ""},
    {"../", ""},
    {"..\\..\\..\\..\\..\\..\\..\\..\\..\\..\\..\\..\\", ""},
    {"a\\..\\..\\", ""},
    {"a/b/../../../", ""},
    {"\\", ""},
    {"/", ""},
    {"C:\\", ""},
    {"C:", ""},
    {"c:/windows/", ""},
    {"\\\\?\\C:\\", ""},
    {"\\\\?\\", ""},
    {"\\\\.\\", ""},
    {"\\\\.\\pipe\\", ""},
    {"\\\\server\\share\\", ""},
    {"\\??\\C:\\", ""},
    {"//?/C:/", ""},
    {"\\\\?\\UNC\\server\\share\\", ""},
    {"CON", ""},
    {"con.", ""},
    {"aux\\", ""},
    {"x\\NUL.", ""},
    {"LPT1.", ""},
    {"COM9", ""},
    {"COM\xC2\xB9.", ""},
    {"CONIN$", ""},
    {"CONOUT$", ""},
    {"nul .", ""},
    {"a:", ""},
    {"", ":b"},
    {"", "::$DATA"},
    {"", "::$INDEX_ALLOCATION"},
    {"x\x01", ""},
    {"", "\t"},
    {"a\r\n", ""},
    {"\x1F", ""},
    {"", "\x7F"},
    {"a<", ">"},
    {"a?", "*"},
    {"\"", ""},
    {"", "|"},
    {"", "."},
    {"", " "},
    {"...", ""},
    {" \\", ""},
    {". \\", ""},
    {"a. \\", ""},
    {".\\", ""},
    {"a\\.\\", ""},
    {"", "\\"},
    {"", "/"},
    {"a\\\\", ""},
    {"", "\\.."},
    {"%s%n%x", ""},
    {"\x95\x5C..\x5C..\x5C", "", true},
    {"\x83\x5C", "\x83\x5C", true},
    {"\x81\x5F\x5C\x5C", "", true},
    {"\xFF\xFE", "", true},
};

// Long names: one part of 300 characters, a path of many parts, and a part of more than 255
// characters of a double-byte script.
std::string LongName(Rng& rng) {
  switch (rng.Below(4)) {
    case 0:
      return std::string(300, 'L');
    case 1: {
      std::string path;
      for (int i = 0; i < 40; ++i) path += "abcdefgh\\";
      return path + "x";
    }
    case 2:
      return std::string(300, 'L') + "\\x";
    default: {
      std::string name;
      for (int i = 0; i < 130; ++i) name += "\xE8\xA1\xA8";  // 表
      return name;
    }
  }
}

std::string Filler(size_t length) { return std::string(length, 'x'); }

// A hostile name in UTF-8 (or raw bytes), its filler of one to six characters.
std::string HostileName(Rng& rng, bool& raw) {
  raw = false;
  if (rng.Chance(8)) return LongName(rng);
  if (rng.Chance(3)) return "";
  const Hostile& hostile = rng.Pick(kHostile);
  raw = hostile.raw;
  return hostile.start + Filler(1 + rng.Below(6)) + hostile.end;
}

const char* const kPlainNames[] = {"readme.txt", "a.txt", "docs\\b.txt", "docs/c.bin", "x\\y\\z.dat", "A.TXT",
                                   "\xE8\xA1\xA8\xE3\x81\xA0\xE3\x82\x88.txt", "docs\\", "x"};

// The name's bytes in code page `codePage`, from UTF-8 text.
std::string Encoded(const std::string& utf8, UINT codePage) {
  const std::wstring wide = Widen(utf8);
  const int length = WideCharToMultiByte(codePage, 0, wide.data(), int(wide.size()), nullptr, 0, nullptr, nullptr);
  std::string bytes(size_t(std::max(length, 0)), '\0');
  if (length > 0) WideCharToMultiByte(codePage, 0, wide.data(), int(wide.size()), &bytes[0], length, nullptr, nullptr);
  return bytes;
}

std::wstring WideName(const std::string& name, bool raw) {
  if (!raw) return Widen(name);
  return DecodeStoredName(name.data(), name.size(), 932);
}

// Member contents: text-like bytes of a size that is mostly small, sometimes past a block.
std::string Contents(Rng& rng) {
  size_t size = rng.Below(3000);
  if (rng.Chance(10)) size = 40000 + rng.Below(60000);
  if (rng.Chance(5)) size = 0;
  std::string data(size, '\0');
  for (size_t i = 0; i < size; ++i) data[i] = char(" etaoinshrdlu\n"[rng.Below(14)]);
  return data;
}

// ---- made archives ----

struct MadeName {
  std::string bytes;  // UTF-8 unless raw
  bool raw;
};

// One to five names, at least one hostile; now and then the same name twice.
std::vector<MadeName> MadeNames(Rng& rng) {
  std::vector<MadeName> names;
  const size_t count = 1 + rng.Below(5);
  const size_t hostileAt = rng.Below(count);
  for (size_t i = 0; i < count; ++i) {
    MadeName name = {"", false};
    if (i == hostileAt || rng.Chance(30)) {
      name.bytes = HostileName(rng, name.raw);
    } else if (!names.empty() && rng.Chance(10)) {
      name = names[rng.Below(names.size())];
    } else {
      name.bytes = rng.Pick(kPlainNames);
    }
    names.push_back(name);
  }
  return names;
}

std::string NamesAbout(const std::vector<MadeName>& names) {
  std::string text;
  for (const MadeName& name : names) text += (text.empty() ? "" : ", ") + ("\"" + ShownBytes(name.bytes) + "\"");
  return text;
}

// The bytes of a ZIP archive written by minizip, through a file in `scratch`.
std::string ZipBytes(const std::wstring& scratch, const std::vector<ZipEntry>& entries) {
  const std::wstring path = scratch + L"\\made.zip";
  std::string bytes;
  if (MakeZip(path, entries)) ReadWhole(path, bytes);
  DeleteFileW(path.c_str());
  return bytes;
}

std::string MadeZip(Rng& rng, const std::wstring& scratch, std::string& about) {
  const std::vector<MadeName> names = MadeNames(rng);
  std::vector<ZipEntry> entries;
  std::string how;
  for (const MadeName& name : names) {
    ZipEntry entry;
    entry.data = Contents(rng);
    entry.method = rng.Chance(50) ? 8 : 0;
    switch (name.raw ? 3 : rng.Below(4)) {
      case 0:
        entry.name = name.bytes;
        entry.utf8Flag = true;
        break;
      case 1:
        entry.name = Encoded(name.bytes, 932);
        break;
      default:
        entry.name = name.bytes;
        break;
    }
    if (rng.Chance(5)) entry.password = "secret";
    how += entry.utf8Flag ? "u" : entry.password != nullptr ? "e" : "-";
    entries.push_back(entry);
  }
  about = "made ZIP, names " + NamesAbout(names) + " (u: UTF-8 flag, e: encrypted, -: plain)";
  about += " " + how;
  return ZipBytes(scratch, entries);
}

std::string MadeRar(Rng& rng, int index, std::string& about) {
  const std::vector<MadeName> names = MadeNames(rng);
  const bool rar5 = rng.Chance(50);
  std::vector<RarMember> members;
  std::string extras;
  for (const MadeName& name : names) {
    RarMember member;
    member.name = WideName(name.bytes, name.raw);
    member.data = Contents(rng);
    if (rng.Chance(8)) {
      member.folder = true;
      extras += " folder";
    }
    if (rng.Chance(8)) {
      bool raw = false;
      member.streamName = L":" + WideName(HostileName(rng, raw), raw);
      member.streamData = "stream";
      extras += " stream \"" + Shown(member.streamName) + "\"";
    }
    if (!rar5 && rng.Chance(6)) {
      static const wchar_t* const kTargets[] = {L"..\\..\\..\\..", L"C:\\windows", L"/tmp", L"\\\\?\\C:\\", L"a"};
      member.symlinkTo = rng.Pick(kTargets);
      extras += " link to \"" + Shown(member.symlinkTo) + "\"";
    }
    if (rar5 && rng.Chance(6)) {
      // A hard link to the mutant itself, which lies beside the destination's ancestors.
      std::wstring climb;
      for (int i = 0; i <= kDestinationDepth + 1; ++i) climb += L"..\\";
      member.hardLinkTo = rng.Chance(50) ? climb + L"mutant\\m" + std::to_wstring(index) + L".rar" : L"a.txt";
      extras += " hard link to \"" + Shown(member.hardLinkTo) + "\"";
    }
    if (rng.Chance(4)) {
      member.splitBefore = true;
      extras += " split";
    }
    members.push_back(member);
  }
  about = std::string("made ") + (rar5 ? "RAR 5" : "RAR 4") + ", names " + NamesAbout(names) + extras;
  return rar5 ? MakeRar5(members) : MakeRar4(members);
}

std::string MadeLzh(Rng& rng, std::string& about) {
  const std::vector<MadeName> names = MadeNames(rng);
  std::vector<LzhMember> members;
  std::string extras;
  for (const MadeName& name : names) {
    LzhMember member;
    member.name = name.raw || rng.Chance(50) ? name.bytes : Encoded(name.bytes, 932);
    member.data = Contents(rng);
    if (rng.Chance(8)) {
      member.method = "-lhd-";
      member.data.clear();
      extras += " folder";
    }
    if (rng.Chance(10)) {
      // A folder extended header, its parts separated by 0xFF.
      static const char* const kFolders[] = {"..\xFF..\xFF", "C:\xFF", "\xFF\xFFx", "CON\xFF", "a:b\xFF", "..\\..\\"};
      const std::string folder = rng.Pick(kFolders);
      member.extensions.push_back(std::string(1, '\x02') + folder);
      extras += " folder header \"" + ShownBytes(folder) + "\"";
    }
    members.push_back(member);
  }
  about = "made LZH, names " + NamesAbout(names) + extras;
  return MakeLzh(members);
}

// ---- the archives mutants are made from ----

struct Base {
  std::string name;
  std::string bytes;
};

bool IsBaseOf(Format format, const std::wstring& name, const std::string& bytes) {
  switch (format) {
    case Format::Zip:
      return bytes.find(std::string("PK\x05\x06", 4)) != std::string::npos;
    case Format::Rar:
      return bytes.find("Rar!\x1A\x07") != std::string::npos;
    case Format::Lzh: {
      const size_t dot = name.find_last_of(L'.');
      if (dot == std::wstring::npos) return false;
      const std::wstring extension = NormalName(name.substr(dot));
      return extension == L".LZH" || extension == L".LZS" || extension == L".PMA";
    }
  }
  return false;
}

void CollectFixtures(Format format, const std::wstring& root, const std::string& label, std::vector<Base>& bases) {
  for (const DiskEntry& entry : ListTree(root)) {
    if (entry.folder || entry.size > kLargestBase || entry.size == 0) continue;
    Base base;
    if (!ReadWhole(root + L"\\" + entry.path, base.bytes) || !IsBaseOf(format, entry.path, base.bytes)) continue;
    base.name = label + Shown(entry.path);
    bases.push_back(base);
  }
}

std::string PlainText(size_t size, char seed) {
  std::string text;
  while (text.size() < size) text += std::string("member data ") + seed + "\n";
  text.resize(size);
  return text;
}

// Well-formed archives with folders, several sizes and double-byte names, from the makers.
void AddMadeBases(Format format, const std::wstring& scratch, std::vector<Base>& bases) {
  const std::string table = "\x95\x5C\x82\xBE\x82\xE6";  // 表だよ in CP932, a 0x5C trail byte
  switch (format) {
    case Format::Zip: {
      std::vector<ZipEntry> entries = {{"readme.txt", PlainText(300, 'a')}, {"docs/", ""},
                                       {"docs/a.txt", PlainText(5000, 'b')}, {"docs/sub/b.bin", PlainText(200, 'c'), 0},
                                       {table + "\\file.txt", PlainText(54, 'd')}, {"empty", ""},
                                       {"large.txt", PlainText(70000, 'e')}};
      bases.push_back({"made: seven members in folders", ZipBytes(scratch, entries)});
      entries = {{"\xE8\xA1\xA8/\xE3\x81\xA0.txt", PlainText(100, 'f'), 8, true}, {"plain.txt", PlainText(10, 'g'), 0},
                 {"locked.txt", PlainText(900, 'h'), 8, false, "secret"}, {"after.txt", PlainText(20, 'i')}};
      bases.push_back({"made: UTF-8 flag, an encrypted member", ZipBytes(scratch, entries)});
      break;
    }
    case Format::Rar: {
      const std::vector<RarMember> members = {{L"readme.txt", PlainText(300, 'a')}, {L"docs", "", true},
                                              {L"docs\\a.txt", PlainText(5000, 'b')}, {L"表だよ\\ファイル", PlainText(54, 'd')},
                                              {L"empty"}, {L"large.txt", PlainText(70000, 'e')},
                                              {L"streamed.txt", "x", false, L":side", "stream"}};
      bases.push_back({"made: RAR 4, seven members", MakeRar4(members)});
      bases.push_back({"made: RAR 5, seven members", MakeRar5(members)});
      break;
    }
    case Format::Lzh: {
      const std::vector<LzhMember> members = {{"readme.txt", PlainText(300, 'a')}, {"docs\\", "", {}, "-lhd-"},
                                              {"docs\\a.txt", PlainText(5000, 'b')}, {table + "\\file.txt", PlainText(54, 'd')},
                                              {"empty", ""}, {std::string(280, 'n'), PlainText(70, 'e')},
                                              {"large.txt", PlainText(70000, 'e')}};
      bases.push_back({"made: seven members, one of level 2", MakeLzh(members)});
      break;
    }
  }
}

std::vector<Base> LoadBases(Format format, const std::wstring& scratch) {
  std::vector<Base> bases;
  if (HaveFixtures()) {
    const std::wstring folder = Fixture(Widen(FormatName(format)));
    CollectFixtures(format, folder.back() == L'\\' ? folder.substr(0, folder.size() - 1) : folder,
                    std::string("fixtures/") + FormatName(format) + "/", bases);
  }
  if (format == Format::Lzh) CollectFixtures(format, TestData(L"lzh"), "tests/data/lzh/", bases);
  AddMadeBases(format, scratch, bases);
  return bases;
}

// ---- mutants ----

struct Mutant {
  std::string bytes;
  std::string about;
  int codePageRow = 0;
  int stopAt = 0;  // the StopWanted question from which a stop is wanted; 0 for never
};

uint64_t InterestingValue(Rng& rng, uint64_t old, size_t width, size_t fileSize, size_t offset) {
  const uint64_t values[] = {0,          1,          2,          0x7F,       0x80,       0xFF,       0x100,
                             0x7FFF,     0x8000,     0xFFFF,     0x10000,    0x7FFFFFFF, 0x80000000, 0xFFFFFFFE,
                             0xFFFFFFFF, old + 1,    old - 1,    old * 2,    old / 2,    fileSize,   fileSize - offset,
                             old + 4096, rng.Next()};
  uint64_t value = values[rng.Below(sizeof values / sizeof values[0])];
  if (width < 8) value &= (1ull << (8 * width)) - 1;
  return value;
}

std::string FlipBytes(Rng& rng, std::string& bytes) {
  std::string about = "bytes changed:";
  const size_t count = 1 + rng.Below(4);
  for (size_t i = 0; i < count && !bytes.empty(); ++i) {
    const size_t at = rng.Below(bytes.size());
    const uint8_t old = uint8_t(bytes[at]);
    const uint8_t kinds[] = {uint8_t(old ^ (1u << rng.Below(8))), 0x00, 0xFF, uint8_t(rng.Next()), 0x5C, 0x2E};
    bytes[at] = char(kinds[rng.Below(6)]);
    about += " " + std::to_string(at) + " " + Hex(old) + "->" + Hex(uint8_t(bytes[at]));
  }
  return about;
}

std::string SetField(Rng& rng, std::string& bytes, const Layout& layout) {
  if (layout.fields.empty()) return FlipBytes(rng, bytes);
  const Field& field = layout.fields[rng.Below(layout.fields.size())];
  uint64_t old = 0;
  size_t length = 0;
  if (field.vint) {
    GetVint(bytes, field.offset, old, length);
  } else {
    old = GetLittle(bytes, field.offset, int(field.width));
  }
  const uint64_t value = InterestingValue(rng, old, field.vint ? 8 : field.width, bytes.size(), field.offset);
  if (field.vint) {
    SetVint(bytes, field.offset, field.width, value);
  } else {
    SetLittle(bytes, field.offset, int(field.width), value);
  }
  uint64_t now = 0;
  if (field.vint) {
    GetVint(bytes, field.offset, now, length);
  } else {
    now = GetLittle(bytes, field.offset, int(field.width));
  }
  std::string about = std::string(field.what) + " at " + std::to_string(field.offset) + ": " + Hex(old) + " -> " + Hex(now);
  if (field.fix >= 0 && rng.Chance(80)) {
    ApplyFix(bytes, layout.fixes[size_t(field.fix)]);
    about += ", header check made right";
  }
  return about;
}

std::string Truncate(Rng& rng, std::string& bytes, const Layout& layout, bool atBoundary) {
  size_t at = rng.Below(bytes.size() + 1);
  std::string about = "cut at " + std::to_string(at) + " of " + std::to_string(bytes.size());
  if (atBoundary && !layout.cuts.empty()) {
    at = layout.cuts[rng.Below(layout.cuts.size())];
    if (rng.Chance(30) && at > 0) at -= 1 + rng.Below(std::min<size_t>(at, 4));
    about = "cut at header boundary " + std::to_string(at) + " of " + std::to_string(bytes.size());
  }
  bytes.resize(std::min(at, bytes.size()));
  return about;
}

// Repeats, drops or swaps whole members, or changes the archive's member counts: the
// archive's own totals then disagree with what it holds.
std::string ChangeCount(Rng& rng, std::string& bytes, const Layout& layout) {
  if (layout.members.empty()) return FlipBytes(rng, bytes);
  const Span member = layout.members[rng.Below(layout.members.size())];
  const std::string copy = bytes.substr(member.start, member.end - member.start);
  switch (rng.Below(3)) {
    case 0: {
      const size_t times = 1 + rng.Below(3);
      for (size_t i = 0; i < times; ++i) bytes.insert(member.end, copy);
      return "member at " + std::to_string(member.start) + " repeated " + std::to_string(times) + " more times";
    }
    case 1:
      bytes.erase(member.start, member.end - member.start);
      return "member at " + std::to_string(member.start) + " dropped";
    default: {
      const Span other = layout.members[rng.Below(layout.members.size())];
      if (other.start == member.start || other.end > member.start) {
        bytes.insert(member.start, copy);
        return "member at " + std::to_string(member.start) + " doubled";
      }
      const std::string later = bytes.substr(other.start, other.end - other.start);
      bytes.erase(member.start, member.end - member.start);
      bytes.insert(member.start, later);
      bytes.erase(other.start, other.end - other.start);
      bytes.insert(other.start, copy);
      return "members at " + std::to_string(other.start) + " and " + std::to_string(member.start) + " swapped";
    }
  }
}

// Puts a hostile name of the same length over a stored name (over every copy of it: a ZIP
// name is stored twice).
std::string ReplaceName(Rng& rng, std::string& bytes, const Layout& layout) {
  if (layout.names.empty()) return FlipBytes(rng, bytes);
  const Span name = layout.names[rng.Below(layout.names.size())];
  const size_t length = name.end - name.start;
  const Hostile& hostile = rng.Pick(kHostile);
  const size_t fixed = strlen(hostile.start) + strlen(hostile.end);
  std::string replacement = hostile.start;
  replacement += fixed < length ? Filler(length - fixed) + hostile.end : hostile.end;
  replacement.resize(length, 'x');
  const std::string old = bytes.substr(name.start, length);
  int replaced = 0;
  for (const Span& other : layout.names) {
    if (other.end - other.start != length || bytes.compare(other.start, length, old) != 0) continue;
    bytes.replace(other.start, length, replacement);
    if (other.fix >= 0) ApplyFix(bytes, layout.fixes[size_t(other.fix)]);
    ++replaced;
  }
  return "name \"" + ShownBytes(old) + "\" replaced by \"" + ShownBytes(replacement) + "\" (" + std::to_string(replaced) +
         " copies, header checks made right)";
}

std::string Mutate(Rng& rng, Format format, std::string& bytes, int rounds) {
  std::string about;
  for (int round = 0; round < rounds; ++round) {
    const Layout layout = LayoutOf(format, bytes);
    std::string step;
    const size_t kind = rng.Below(100);
    if (kind < 28) {
      step = FlipBytes(rng, bytes);
    } else if (kind < 44) {
      step = Truncate(rng, bytes, layout, true);
    } else if (kind < 52) {
      step = Truncate(rng, bytes, layout, false);
    } else if (kind < 80) {
      step = SetField(rng, bytes, layout);
    } else if (kind < 90) {
      step = ChangeCount(rng, bytes, layout);
    } else {
      step = ReplaceName(rng, bytes, layout);
    }
    about += (about.empty() ? "" : "; then ") + step;
  }
  return about;
}

// The header boundaries at which each base is cut in turn, at most kCutsPerBase of them: the
// first and the last ones, where the archive's own headers and directory lie.
constexpr size_t kCutsPerBase = 16;

struct Cut {
  size_t base;
  size_t at;
};

std::vector<Cut> EveryCut(Format format, const std::vector<Base>& bases) {
  std::vector<Cut> cuts;
  for (size_t i = 0; i < bases.size(); ++i) {
    const std::vector<size_t> at = LayoutOf(format, bases[i].bytes).cuts;
    for (size_t k = 0; k < at.size(); ++k) {
      if (at[k] == 0 || at[k] >= bases[i].bytes.size()) continue;
      if (at.size() > kCutsPerBase && k >= kCutsPerBase / 2 && k < at.size() - kCutsPerBase / 2) continue;
      cuts.push_back({i, at[k]});
    }
  }
  return cuts;
}

// Mutant `index` of `format`: the bases as they are, then every base cut at its header
// boundaries, then random mutants: a base changed, or a made archive with hostile names
// (changed or not).
Mutant MakeMutant(Format format, uint64_t seed, uint64_t index, const std::vector<Base>& bases,
                  const std::vector<Cut>& cuts, const std::wstring& scratch) {
  Rng rng(Mix(seed) ^ Mix(uint64_t(format) + 1) ^ Mix(index * 0x100000001B3ull));
  Mutant mutant;
  mutant.codePageRow = rng.Chance(70) ? 0 : int(1 + rng.Below(4));
  mutant.stopAt = rng.Chance(20) ? int(1 + rng.Below(12)) : 0;
  if (index < bases.size()) {
    mutant.bytes = bases[index].bytes;
    mutant.about = bases[index].name + ", as it is";
    return mutant;
  }
  if (index < bases.size() + cuts.size()) {
    const Cut& cut = cuts[index - bases.size()];
    mutant.bytes = bases[cut.base].bytes.substr(0, cut.at);
    mutant.about = bases[cut.base].name + ": cut at header boundary " + std::to_string(cut.at) + " of " +
                   std::to_string(bases[cut.base].bytes.size());
    return mutant;
  }
  if (rng.Chance(22)) {
    std::string made;
    switch (format) {
      case Format::Zip:
        mutant.bytes = MadeZip(rng, scratch, made);
        break;
      case Format::Rar:
        mutant.bytes = MadeRar(rng, int(index), made);
        break;
      case Format::Lzh:
        mutant.bytes = MadeLzh(rng, made);
        break;
    }
    mutant.about = made;
    if (rng.Chance(30)) mutant.about += "; then " + Mutate(rng, format, mutant.bytes, 1);
    return mutant;
  }
  const Base& base = bases[rng.Below(bases.size())];
  mutant.bytes = base.bytes;
  const int rounds = rng.Chance(85) ? 1 : int(2 + rng.Below(3));
  mutant.about = base.name + ": " + Mutate(rng, format, mutant.bytes, rounds);
  return mutant;
}

// ---- one run ----

struct LogEvent {
  enum Kind { kMember, kFailure, kStop } kind;
  std::wstring name;  // a member's name as its line gives it
  uint64_t size = 0;
  std::wstring text;  // the line as the log shows it
};

// The recording report, with each line also kept as what it stands for. Past the watchdog's
// limit of bytes it wants a stop, so that the run ends.
class CampaignReport : public RecordingReport {
 public:
  std::vector<LogEvent> log;
  bool stopAnswered = false;
  bool oversize = false;

  explicit CampaignReport(int stopAt) {
    // Once asked for, a stop stays wanted, as the dialog's request does.
    stopWhen = [this, stopAt] {
      if ((stopAt > 0 && stopQuestions >= stopAt) || oversize) stopAnswered = true;
      return stopAnswered;
    };
  }
  void BytesWritten(uint64_t bytes) override {
    RecordingReport::BytesWritten(bytes);
    if (bytesWritten > kMutantBytes) oversize = true;
  }
  void MemberLine(const wchar_t* name, uint64_t size, LineShape shape) override {
    RecordingReport::MemberLine(name, size, shape);
    log.push_back({LogEvent::kMember, name, size, events.back().text});
  }
  void Failed(Failure failure, const wchar_t* text, int code) override {
    RecordingReport::Failed(failure, text, code);
    log.push_back({LogEvent::kFailure, L"", 0, events.back().text});
  }
  void Stopped() override {
    RecordingReport::Stopped();
    log.push_back({LogEvent::kStop, L"", 0, events.back().text});
  }
};

// What the archive itself declares of a member: its data's check, and whether it is a folder.
struct Declared {
  bool known = false;
  uint64_t size = 0;
  bool crc16 = false;  // LZH's CRC-16, else a CRC-32
  uint32_t crc = 0;
  bool folder = false;
};

// Where one run happens: below `work`, the mutant file, the current folder and the destination.
struct Room {
  std::wstring work;         // the format's own folder; everything in it is in the snapshot
  std::wstring mutantFolder; // the mutant and its description
  std::wstring destination;  // ends in a backslash
  std::wstring outside;      // the destination's parent chain, each with its own entries compared
};

Room MakeRoom(const std::wstring& campaign, Format format) {
  Room room;
  room.work = campaign + L"\\work\\" + Widen(FormatName(format));
  room.mutantFolder = room.work + L"\\mutant";
  std::wstring destination = room.work + L"\\room";
  for (int i = 1; i <= kDestinationDepth; ++i) destination += L"\\d" + std::to_wstring(i);
  room.destination = destination + L"\\out\\";
  return room;
}

// What lies around the destination: the whole of the format's folder (but the destination),
// the entries of every ancestor up to the drive's root, and the entries of C:\.
std::vector<std::wstring> Surroundings(const Room& room) {
  std::vector<std::wstring> seen;
  const std::wstring destination = room.destination.substr(room.work.size() + 1);
  for (const DiskEntry& entry : ListTree(room.work)) {
    const std::wstring path = entry.path + (entry.folder ? L"\\" : L"");
    if (path.compare(0, destination.size(), destination) == 0) continue;
    // A folder's time moves with what is made in it, the destination's parent's too.
    const std::wstring state = entry.folder ? L"" : L" " + std::to_wstring(entry.size) + L" " + std::to_wstring(entry.written);
    seen.push_back(room.work + L"\\" + path + state + (entry.link ? L" link" : L""));
  }
  std::vector<std::wstring> ancestors;
  for (std::wstring folder = room.work; folder.size() > 3; folder = ParentOf(folder)) ancestors.push_back(ParentOf(folder));
  ancestors.push_back(L"C:");
  for (const std::wstring& folder : ancestors) {
    WIN32_FIND_DATAW found;
    const std::wstring root = folder.size() == 2 ? folder + L"\\" : folder + L"\\";
    HANDLE search = FindFirstFileW((root + L"*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) continue;
    do {
      seen.push_back(root + found.cFileName);
    } while (FindNextFileW(search, &found));
    FindClose(search);
  }
  std::sort(seen.begin(), seen.end());
  return seen;
}

std::vector<std::wstring> Difference(const std::vector<std::wstring>& before, const std::vector<std::wstring>& after) {
  std::vector<std::wstring> changes;
  std::set_difference(after.begin(), after.end(), before.begin(), before.end(), std::back_inserter(changes));
  std::vector<std::wstring> gone;
  std::set_difference(before.begin(), before.end(), after.begin(), after.end(), std::back_inserter(gone));
  for (std::wstring& entry : changes) entry = L"now " + entry;
  for (const std::wstring& entry : gone) changes.push_back(L"was " + entry);
  return changes;
}

struct RunResult {
  ExtractOutcome outcome = ExtractOutcome::NotThisFormat;
  std::vector<LogEvent> log;
  std::vector<std::wstring> lines;
  bool stopAnswered = false;
  uint64_t bytesHeard = 0;      // what the report heard written
  uint64_t bytesDeclared = 0;   // the members' sizes, by the totals or the lines if larger
  std::vector<DiskEntry> tree;
  std::vector<std::wstring> outside;  // what changed around the destination
  std::vector<Declared> declared;     // one per member line
  std::map<std::wstring, uint32_t> crcs;  // CRC-32 of each file on disk, by its normal name
  std::map<std::wstring, uint16_t> crc16s;
};

// The ZIP archive's members that ExtractZip gives a line (neither encrypted nor of a method
// it does not read), in its directory's order, named as ExtractZip names them.
std::vector<std::pair<std::wstring, Declared>> ZipDirectory(const std::wstring& archive, unsigned codePage) {
  std::vector<std::pair<std::wstring, Declared>> members;
  ScopedZip zip(OpenZip(archive.c_str()));
  if (!zip) return members;
  std::vector<char> name(0x10000);
  for (int result = unzGoToFirstFile(zip.get()); result == UNZ_OK; result = unzGoToNextFile(zip.get())) {
    unz_file_info64 info;
    if (unzGetCurrentFileInfo64(zip.get(), &info, name.data(), uLong(name.size()), nullptr, 0, nullptr, 0) != UNZ_OK) break;
    if ((info.flag & 1) || (info.compression_method != 0 && info.compression_method != Z_DEFLATED)) continue;
    const UINT page = (info.flag & (1u << 11)) ? CP_UTF8 : codePage;
    const std::wstring decoded = DecodeStoredName(name.data(), std::min<size_t>(info.size_filename, name.size()), page);
    Declared declared;
    declared.known = true;
    declared.crc = uint32_t(info.crc);
    members.push_back({WritableMemberName(decoded.c_str()), declared});
  }
  return members;
}

std::vector<std::pair<std::wstring, Declared>> RarHeaders(const std::wstring& archive) {
  std::vector<std::pair<std::wstring, Declared>> members;
  RAROpenArchiveDataEx request = {};
  request.ArcNameW = const_cast<wchar_t*>(archive.c_str());
  request.OpenMode = RAR_OM_LIST;
  HANDLE rar = RAROpenArchiveEx(&request);
  if (request.OpenResult != 0) return members;
  RARHeaderDataEx header = {};
  while (RARReadHeaderEx(rar, &header) == 0) {
    Declared declared;
    // A link's header declares no data of its own.
    declared.known = header.HashType == RAR_HASH_CRC32 && header.RedirType == 0;
    declared.crc = header.FileCRC;
    declared.folder = (header.Flags & RHDF_DIRECTORY) != 0;
    members.push_back({header.FileNameW, declared});
    if (RARProcessFileW(rar, RAR_SKIP, nullptr, nullptr) != 0) break;
  }
  RARCloseArchive(rar);
  return members;
}

// Each member under the name its line gives: as Windows keeps it, and beside an earlier member
// that Windows would take for the same file, as the arms claim them in the run.
void ClaimNames(Format format, std::vector<std::pair<std::wstring, Declared>>& members) {
  WrittenNames written;
  for (auto& member : members) {
    std::wstring name = WritableMemberName(WindowsMemberName(member.first.c_str()).c_str());
    if (format == Format::Rar) {
      wchar_t path[kRarPathChars];
      const wchar_t* part = RarMemberPath(L"", member.first.c_str(), path);
      name = part != nullptr ? part : L"";
    }
    if (!IsSafeMemberPath(name.c_str()) || HasForbiddenCharacter(name.c_str())) continue;
    const bool folder = format == Format::Rar && member.second.folder;
    member.first = written.Claim(folder ? name + L"\\" : name);
    if (folder) member.first.pop_back();
  }
}

// What the archive declares for each member line: ZIP and RAR by walking their directories in
// the lines' order, LZH from the library's listing, as the run made it (the last member of a
// name is the one written).
std::vector<Declared> DeclaredFor(Format format, const std::wstring& archive, unsigned codePage,
                                  const std::vector<LogEvent>& log) {
  std::vector<std::pair<std::wstring, Declared>> members;
  if (format == Format::Zip) members = ZipDirectory(archive, codePage);
  if (format == Format::Rar) members = RarHeaders(archive);
  if (format == Format::Lzh) {
    for (const LzhEntryInfo& entry : ProcessLzhLibrary.List(archive.c_str(), codePage).members) {
      Declared declared;
      declared.known = true;
      declared.crc16 = true;
      declared.crc = entry.crc;
      declared.size = entry.size;
      declared.folder = entry.kind == UNLHA_KIND_FOLDER;
      members.push_back({entry.name, declared});
    }
  }
  ClaimNames(format, members);
  // The k-th line of a name stands for the k-th member of that name, when as many lines as
  // members have it; else which member a line stands for is not known.
  std::map<std::wstring, std::vector<Declared>> byName;
  for (const auto& member : members) byName[member.first].push_back(member.second);
  std::map<std::wstring, size_t> lines, seen;
  for (const LogEvent& event : log) {
    if (event.kind == LogEvent::kMember) ++lines[event.name];
  }
  std::vector<Declared> declared;
  for (const LogEvent& event : log) {
    if (event.kind != LogEvent::kMember) continue;
    const std::vector<Declared>& named = byName[event.name];
    const size_t k = seen[event.name]++;
    Declared found;
    if (format == Format::Lzh && !named.empty()) {
      // A MacBinary member is written as its data fork: the header's CRC is of more.
      found = named.back();
      found.known = found.size == event.size;
    } else if (named.size() == lines[event.name]) {
      found = named[k];
    }
    declared.push_back(found);
  }
  return declared;
}

// The watchdog: while a run is on, a thread of its own looks at the time and at what lies in
// the destination, and ends the process past either limit, saying why first.
struct Watchdog {
  std::atomic<bool> running{false};
  std::atomic<uint64_t> index{0};
  std::atomic<ULONGLONG> started{0};
  std::wstring destination;
  ScopedHandle stop;
  ScopedHandle thread;

  static DWORD WINAPI Watch(void* context) {
    Watchdog& dog = *static_cast<Watchdog*>(context);
    while (WaitForSingleObject(dog.stop.get(), 200) == WAIT_TIMEOUT) {
      if (!dog.running) continue;
      const ULONGLONG elapsed = GetTickCount64() - dog.started;
      if (elapsed > kMutantMilliseconds) {
        printf("hang %llu %llu\n", static_cast<unsigned long long>(dog.index.load()), elapsed / 1000);
        fflush(stdout);
        TerminateProcess(GetCurrentProcess(), kHungExit);
      }
      const uint64_t bytes = TreeBytes(dog.destination.substr(0, dog.destination.size() - 1));
      if (bytes > kMutantBytes) {
        printf("oversize %llu %llu\n", static_cast<unsigned long long>(dog.index.load()),
               static_cast<unsigned long long>(bytes));
        fflush(stdout);
        TerminateProcess(GetCurrentProcess(), kOversizeExit);
      }
    }
    return 0;
  }
  void Start(const std::wstring& watched) {
    destination = watched;
    stop.reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    thread.reset(CreateThread(nullptr, 0, Watch, this, 0, nullptr));
  }
  ~Watchdog() {
    if (!thread) return;
    SetEvent(stop.get());
    WaitForSingleObject(thread.get(), INFINITE);
  }
};

// Runs the format's extractor alone on `archive` into the room's fresh destination, and gathers
// what its report said, what is on disk and what changed around it.
RunResult RunOne(Format format, const Room& room, const std::wstring& archive, int codePageRow, int stopAt,
                 Watchdog* watchdog, uint64_t index) {
  // What the last run left would be taken for this one's.
  if (!RemoveAll(room.work + L"\\room")) fprintf(stderr, "the last run's destination cannot be emptied\n");
  MakeFolders(ParentOf(room.destination.substr(0, room.destination.size() - 1)));
  const std::vector<std::wstring> before = Surroundings(room);
  CampaignReport report(stopAt);
  const ExtractJob job = {archive.c_str(), room.destination.c_str(), CodePageOfRow(codePageRow)};
  if (watchdog != nullptr) {
    watchdog->index = index;
    watchdog->started = GetTickCount64();
    watchdog->running = true;
  }
  RunResult run;
  run.outcome = ExtractorOf(format)(job, report);
  if (watchdog != nullptr) watchdog->running = false;
  run.log = report.log;
  run.lines = report.Lines();
  run.stopAnswered = report.stopAnswered;
  run.bytesHeard = report.bytesWritten;
  uint64_t lined = 0;
  for (const LogEvent& event : run.log) lined += event.size;
  run.bytesDeclared = std::max<uint64_t>(report.totalBytes, lined);
  const std::wstring destination = room.destination.substr(0, room.destination.size() - 1);
  run.tree = ListTree(destination);
  run.outside = Difference(before, Surroundings(room));
  run.declared = DeclaredFor(format, archive, CodePageOfRow(codePageRow), run.log);
  // After a stop the LZH library keeps the archive open until a command names another
  // archive that is there, and this run would change the next one's surroundings. Unloading
  // would close it too, but each load of the library costs a TLS slot for good.
  if (format == Format::Lzh) {
    const std::wstring other = room.work + L"\\close.lzh";
    if (GetFileAttributesW(other.c_str()) == INVALID_FILE_ATTRIBUTES) WriteWhole(other, std::string(1, '\0'));
    const std::wstring close = L"x -n \"" + other + L"\" \"" + room.destination + L"\" \"x\"";
    ProcessLzhLibrary.Command(close.c_str(), nullptr, 0);
  }
  for (const DiskEntry& entry : run.tree) {
    std::string bytes;
    if (entry.folder || entry.link || !ReadWhole(destination + L"\\" + entry.path, bytes)) continue;
    run.crcs[NormalName(entry.path)] = Crc32(bytes.data(), bytes.size());
    run.crc16s[NormalName(entry.path)] = Crc16(bytes);
  }
  return run;
}

// ---- the invariants ----

struct Finding {
  std::string kind;
  std::string detail;
};

std::string Quoted(const std::wstring& text) { return "\"" + Shown(text) + "\""; }

void Add(std::vector<Finding>& findings, const std::string& kind, const std::string& detail) {
  for (Finding& finding : findings) {
    if (finding.kind == kind) {
      if (finding.detail.size() < 600) finding.detail += "; " + detail;
      return;
    }
  }
  findings.push_back({kind, detail});
}

bool IsIndentedError(const LogEvent& event) {
  return event.kind == LogEvent::kFailure && event.text.compare(0, wcslen(kIndentedError), kIndentedError) == 0;
}

// The relative path at which the RAR library writes `name`, read the Windows way; empty when
// it would not write it.
std::wstring RarWrittenName(const std::wstring& destination, const std::wstring& name) {
  wchar_t path[kRarPathChars];
  wchar_t folder[kRarPathChars];
  if (!RarMemberPath(destination.c_str(), name.c_str(), path) || !RarMemberPath(destination.c_str(), L"x", folder)) {
    return L"";
  }
  const size_t prefix = wcslen(folder) - 1;
  return wcslen(path) > prefix ? NormalName(path + prefix) : L"";
}

std::vector<Finding> Check(Format format, const Room& room, const RunResult& run) {
  std::vector<Finding> findings;
  for (const std::wstring& change : run.outside) Add(findings, "escape", "outside the destination: " + Shown(change));
  // Past the limit within what the members declare is the data's own ratio; past what they
  // declare, the output is made up.
  if (run.bytesHeard > kMutantBytes) {
    Add(findings, run.bytesHeard > run.bytesDeclared ? "oversize-past-declared" : "oversize",
        std::to_string(run.bytesHeard) + " bytes written of " + std::to_string(run.bytesDeclared) +
            " declared (then a stop was wanted)");
  }

  bool stopped = false;
  for (const LogEvent& event : run.log) {
    if (stopped) Add(findings, "logged-after-stop", "after the stop: " + Quoted(event.text));
    if (event.kind == LogEvent::kStop) stopped = true;
  }
  if (run.stopAnswered && !stopped) Add(findings, "stop-unlogged", "a stop was answered, and the run ended without its line");

  std::map<std::wstring, const DiskEntry*> disk;
  for (const DiskEntry& entry : run.tree) {
    disk[NormalName(entry.path)] = &entry;
    if (entry.link) Add(findings, "escape", "a link under the destination: " + Quoted(entry.path));
  }

  // Each path's last member line is the one its file must answer to: a later member of the
  // same name replaces the earlier one's file. The RAR library writes a member under a name
  // cleaned by its own rules: the file there answers to the line, and the rename is a finding
  // of its own (below).
  struct Line {
    size_t event;
    size_t member;
  };
  std::map<std::wstring, Line> last;
  std::set<std::wstring> named;  // every name a member line gives
  std::set<std::wstring> renamed;
  std::set<std::wstring> cutByWine;
  size_t member = 0;
  for (size_t i = 0; i < run.log.size(); ++i) {
    const LogEvent& event = run.log[i];
    if (event.kind != LogEvent::kMember) continue;
    const std::wstring normal = NormalName(event.name);
    const std::wstring written = format == Format::Rar ? RarWrittenName(room.destination, event.name) : L"";
    last[written.empty() ? normal : written] = {i, member++};
    named.insert(normal);
    renamed.insert(written);
    const std::wstring cut = CutAsWine(written.empty() ? normal : written);
    if (cut != (written.empty() ? normal : written)) cutByWine.insert(cut);
  }

  for (const auto& [onDisk, line] : last) {
    const LogEvent& event = run.log[line.event];
    const Declared declared = line.member < run.declared.size() ? run.declared[line.member] : Declared();
    const LogEvent* next = line.event + 1 < run.log.size() ? &run.log[line.event + 1] : nullptr;
    const auto found = disk.find(onDisk);
    const DiskEntry* entry = found == disk.end() ? nullptr : found->second;
    // A name that Wine cut is told of by the file under it, below.
    if (entry == nullptr && disk.count(CutAsWine(onDisk))) continue;
    const bool folderLine = EndsInSeparator(event.name) || declared.folder;
    const bool file = entry != nullptr && !entry->folder;
    const bool crcRight = file && declared.known &&
                          (declared.crc16 ? run.crc16s.count(onDisk) && run.crc16s.at(onDisk) == declared.crc
                                          : run.crcs.count(onDisk) && run.crcs.at(onDisk) == declared.crc);
    const std::string shown = Quoted(event.text);
    if (next != nullptr && next->kind == LogEvent::kStop) {
      if (file && entry->size < event.size) {
        Add(findings, "cut-after-stop", shown + " stopped, and its file stays with " + std::to_string(entry->size) + " bytes");
      }
      continue;
    }
    if (next != nullptr && IsIndentedError(*next)) {
      const bool wholeFile = file && entry->size == event.size && crcRight;
      const bool wholeFolder = entry != nullptr && entry->folder && declared.folder;
      if (wholeFile || wholeFolder) {
        Add(findings, "error-after-whole", shown + " is whole and right on disk, and " + Quoted(next->text) + " follows it");
      }
      continue;
    }
    if (entry == nullptr) {
      Add(findings, "missing-file", shown + " has no error line and nothing on disk");
    } else if (entry->folder && !folderLine && event.size != 0) {
      Add(findings, "missing-file", shown + " has no error line and a folder on disk");
    } else if (file && entry->size != event.size) {
      const bool cut = stopped && entry->size < event.size;
      Add(findings, cut ? "cut-after-stop" : "wrong-size",
          shown + " has no error line and " + std::to_string(entry->size) + " bytes on disk");
    } else if (file && declared.known && !crcRight) {
      Add(findings, "wrong-data", shown + " has no error line, and its file's check differs from the archive's");
    }
  }

  for (const DiskEntry& entry : run.tree) {
    if (entry.folder) continue;
    const std::wstring normal = NormalName(entry.path);
    if (named.count(normal)) continue;
    if (cutByWine.count(normal)) {
      Add(findings, "wine-name-cut", Quoted(entry.path) + " is a line's name with a part longer than 255 bytes of UTF-8, cut by Wine");
    } else if (renamed.count(normal)) {
      Add(findings, "renamed-file", Quoted(entry.path) + " is on disk under a name that no line gives (the library's rename of a line's name)");
    } else {
      Add(findings, "unlisted-file", Quoted(entry.path) + " (" + std::to_string(entry.size) + " bytes) is on disk and no line names it" +
                                         (stopped ? " (the run was stopped)" : ""));
    }
  }
  return findings;
}

// ---- reports ----

std::string Describe(Format format, uint64_t seed, uint64_t index, const Mutant& mutant, const RunResult* run) {
  std::string text;
  text += std::string("mutant: ") + FormatName(format) + " seed " + std::to_string(seed) + " index " + std::to_string(index);
  text += " (again: scripts/campaign --replay " + std::string(FormatName(format)) + " " + std::to_string(seed) + " " +
          std::to_string(index) + ")\n";
  text += "made from: " + mutant.about + "\n";
  text += "archive: " + std::to_string(mutant.bytes.size()) + " bytes; code page " +
          std::to_string(CodePageOfRow(mutant.codePageRow)) + "; stop: " +
          (mutant.stopAt > 0 ? "wanted from question " + std::to_string(mutant.stopAt) : std::string("never")) + "\n";
  if (run == nullptr) return text;
  text += "log:\n";
  for (const std::wstring& line : run->lines) text += "  " + Shown(line) + "\n";
  if (run->outcome == ExtractOutcome::NotThisFormat) text += "  (the extractor did not take the archive)\n";
  text += "under the destination:\n";
  for (const DiskEntry& entry : run->tree) {
    text += "  " + Shown(entry.path) + (entry.folder ? "\\" : " " + std::to_string(entry.size) + " bytes") +
            (entry.link ? " (link)" : "") + "\n";
  }
  return text;
}

// Keeps the mutant as the class's example when it is the smallest yet.
void SaveExample(const std::wstring& findings, Format format, const std::string& kind, uint64_t index,
                 const std::string& bytes, const std::string& about) {
  const std::wstring folder = findings + L"\\" + Widen(std::string(FormatName(format)) + "-" + kind);
  const std::wstring example = folder + L"\\example" + Extension(format);
  std::string existing;
  if (ReadWhole(example, existing) && existing.size() <= bytes.size()) return;
  MakeFolders(folder);
  WriteWhole(example, bytes);
  WriteWhole(folder + L"\\about.txt", "class: " + kind + " (" + FormatName(format) + "), mutant " + std::to_string(index) +
                                         "\n" + about);
}

// ---- the child: one format's batch ----

struct Campaign {
  std::wstring root;      // build\campaign
  std::wstring findings;  // build\campaign\findings
};

Campaign CampaignFolders() {
  wchar_t exe[MAX_PATH];
  GetModuleFileNameW(nullptr, exe, MAX_PATH);
  Campaign campaign;
  campaign.root = ParentOf(ParentOf(exe)) + L"\\campaign";
  campaign.findings = campaign.root + L"\\findings";
  return campaign;
}

LONG WINAPI OnCrash(EXCEPTION_POINTERS* exception) {
  printf("crash %s\n", Hex(exception->ExceptionRecord->ExceptionCode).c_str());
  fflush(stdout);
  TerminateProcess(GetCurrentProcess(), exception->ExceptionRecord->ExceptionCode);
  return EXCEPTION_CONTINUE_SEARCH;
}

int Batch(Format format, uint64_t seed, uint64_t first, uint64_t count, DWORD seconds) {
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
  SetUnhandledExceptionFilter(OnCrash);
  const ULONGLONG deadline = GetTickCount64() + ULONGLONG(seconds) * 1000;
  const Campaign campaign = CampaignFolders();
  const Room room = MakeRoom(campaign.root, format);
  MakeFolders(room.mutantFolder);
  MakeFolders(room.work + L"\\cwd");
  MakeFolders(room.work + L"\\scratch");
  // A name taken relative to the current folder lands in the snapshot.
  SetCurrentDirectoryW((room.work + L"\\cwd").c_str());
  const std::vector<Base> bases = LoadBases(format, room.work + L"\\scratch");
  const std::vector<Cut> cuts = EveryCut(format, bases);
  Watchdog watchdog;
  watchdog.Start(room.destination);
  uint64_t index = first;
  for (; index < first + count && GetTickCount64() < deadline; ++index) {
    const Mutant mutant = MakeMutant(format, seed, index, bases, cuts, room.work + L"\\scratch");
    RemoveAll(room.mutantFolder);
    MakeFolders(room.mutantFolder);
    // A name of its own for each mutant: the LZH library keeps an archive open between runs.
    const std::wstring archive = room.mutantFolder + L"\\m" + std::to_wstring(index) + Extension(format);
    WriteWhole(archive, mutant.bytes);
    WriteWhole(room.mutantFolder + L"\\about.txt", Describe(format, seed, index, mutant, nullptr));
    printf("begin %llu %zu %s\n", static_cast<unsigned long long>(index), mutant.bytes.size(), Utf8(archive).c_str());
    fflush(stdout);
    const RunResult run = RunOne(format, room, archive, mutant.codePageRow, mutant.stopAt, &watchdog, index);
    const std::vector<Finding> findings = Check(format, room, run);
    for (const Finding& finding : findings) {
      printf("finding %llu %s %zu\n", static_cast<unsigned long long>(index), finding.kind.c_str(), mutant.bytes.size());
      SaveExample(campaign.findings, format, finding.kind, index, mutant.bytes,
                  "what broke: " + finding.detail + "\n" + Describe(format, seed, index, mutant, &run));
    }
    printf("end %llu\n", static_cast<unsigned long long>(index));
    fflush(stdout);
  }
  RemoveAll(room.work + L"\\room");
  RemoveAll(room.mutantFolder);
  printf("done %llu %zu %zu\n", static_cast<unsigned long long>(index), bases.size(), cuts.size());
  fflush(stdout);
  return 0;
}

// ---- the parent: the batches, the watchdog of last resort, the summary ----

struct Tally {
  uint64_t mutants = 0;
  uint64_t bases = 0;
  uint64_t cuts = 0;
  double seconds = 0;
  std::map<std::string, uint64_t> found;      // class: mutants
  std::map<std::string, std::pair<size_t, uint64_t>> smallest;  // class: size, index
};

void Record(Tally& tally, const std::string& kind, uint64_t index, size_t size) {
  ++tally.found[kind];
  auto at = tally.smallest.find(kind);
  if (at == tally.smallest.end() || size < at->second.first) tally.smallest[kind] = {size, index};
}

// Saves the mutant that took its child down, from the files the child wrote before the run.
void SaveLost(const Campaign& campaign, Format format, const std::string& kind, uint64_t index, const std::string& why,
              size_t& size) {
  const Room room = MakeRoom(campaign.root, format);
  std::string bytes, about;
  ReadWhole(room.mutantFolder + L"\\m" + std::to_wstring(index) + Extension(format), bytes);
  ReadWhole(room.mutantFolder + L"\\about.txt", about);
  size = bytes.size();
  SaveExample(campaign.findings, format, kind, index, bytes, "what broke: " + why + "\n" + about);
}

std::vector<std::string> SplitLine(const std::string& line) {
  std::vector<std::string> words;
  size_t start = 0;
  while (start < line.size()) {
    size_t end = line.find(' ', start);
    if (end == std::string::npos) end = line.size();
    words.push_back(line.substr(start, end - start));
    start = end + 1;
  }
  return words;
}

// One child from `first` on; returns the index after the last mutant it finished (or lost),
// and whether the batch is complete.
bool RunChild(const Campaign& campaign, Format format, uint64_t seed, uint64_t& first, uint64_t end, DWORD seconds,
              Tally& tally) {
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) return true;
  ScopedHandle reader(readEnd), writer(writeEnd);
  SetHandleInformation(reader.get(), HANDLE_FLAG_INHERIT, 0);
  wchar_t exe[MAX_PATH];
  GetModuleFileNameW(nullptr, exe, MAX_PATH);
  std::wstring command = L"\"" + std::wstring(exe) + L"\" batch " + Widen(FormatName(format)) + L" " +
                         std::to_wstring(seed) + L" " + std::to_wstring(first) + L" " + std::to_wstring(end - first) +
                         L" " + std::to_wstring(seconds);
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = writer.get();
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION process = {};
  if (!CreateProcessW(exe, &command[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process)) {
    fprintf(stderr, "cannot start a batch (%lu)\n", GetLastError());
    return true;
  }
  ScopedHandle child(process.hProcess), childThread(process.hThread);
  writer.reset();
  std::string pending;
  bool begun = false, done = false;
  uint64_t current = first;
  ULONGLONG heard = GetTickCount64();
  std::string lost;  // why the child ended on the mutant it had begun
  for (;;) {
    DWORD available = 0;
    if (PeekNamedPipe(reader.get(), nullptr, 0, nullptr, &available, nullptr) && available > 0) {
      char block[4096];
      DWORD read = 0;
      if (!ReadFile(reader.get(), block, std::min<DWORD>(available, sizeof block), &read, nullptr)) break;
      pending.append(block, read);
      heard = GetTickCount64();
      for (size_t newline; (newline = pending.find('\n')) != std::string::npos;) {
        std::string line = pending.substr(0, newline);
        pending.erase(0, newline + 1);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::vector<std::string> words = SplitLine(line);
        if (words.empty()) continue;
        if (words[0] == "begin" && words.size() >= 2) {
          current = std::stoull(words[1]);
          begun = true;
        } else if (words[0] == "end") {
          begun = false;
          ++tally.mutants;
          first = current + 1;
        } else if (words[0] == "finding" && words.size() >= 4) {
          Record(tally, words[2], std::stoull(words[1]), std::stoull(words[3]));
        } else if (words[0] == "hang" && words.size() >= 3) {
          lost = "hang: the run had not ended after " + words[2] + " s";
        } else if (words[0] == "oversize" && words.size() >= 3) {
          lost = "oversize: " + words[2] + " bytes under the destination";
        } else if (words[0] == "crash" && words.size() >= 2) {
          lost = "crash: exception " + words[1];
        } else if (words[0] == "done" && words.size() >= 4) {
          first = std::stoull(words[1]);
          tally.bases = std::stoull(words[2]);
          tally.cuts = std::stoull(words[3]);
          done = true;
        }
      }
      continue;
    }
    if (WaitForSingleObject(child.get(), 20) == WAIT_OBJECT_0) {
      DWORD more = 0;
      if (PeekNamedPipe(reader.get(), nullptr, 0, nullptr, &more, nullptr) && more > 0) continue;
      break;
    }
    if (begun && GetTickCount64() - heard > kSilentChildMilliseconds) {
      TerminateProcess(child.get(), kHungExit);
      WaitForSingleObject(child.get(), INFINITE);
      lost = "hang: the batch said nothing for " + std::to_string(kSilentChildMilliseconds / 1000) + " s";
      break;
    }
  }
  DWORD code = 0;
  GetExitCodeProcess(child.get(), &code);
  if (done) return true;
  if (!begun) {
    fprintf(stderr, "%s: a batch ended between mutants (exit code %s)\n", FormatName(format), Hex(code).c_str());
    return true;
  }
  if (lost.empty()) lost = "crash: the batch ended with exit code " + Hex(code);
  const std::string kind = lost.substr(0, lost.find(':'));
  size_t size = 0;
  SaveLost(campaign, format, kind, current, lost, size);
  Record(tally, kind, current, size);
  ++tally.mutants;
  first = current + 1;
  return first >= end;
}

void PrintSummary(uint64_t seed, uint64_t count, const std::map<Format, Tally>& tallies) {
  printf("\nseed %llu, up to %llu mutants per format\n\n", static_cast<unsigned long long>(seed),
         static_cast<unsigned long long>(count));
  printf("%-6s %8s %7s %7s %8s %9s\n", "format", "mutants", "bases", "cuts", "seconds", "findings");
  for (const auto& [format, tally] : tallies) {
    uint64_t findings = 0;
    for (const auto& [kind, mutants] : tally.found) findings += mutants;
    printf("%-6s %8llu %7llu %7llu %8.1f %9llu\n", FormatName(format), static_cast<unsigned long long>(tally.mutants),
           static_cast<unsigned long long>(tally.bases), static_cast<unsigned long long>(tally.cuts), tally.seconds,
           static_cast<unsigned long long>(findings));
  }
  printf("\n%-20s %-6s %8s  %s\n", "class", "format", "mutants", "smallest example (build/campaign/findings/...)");
  bool any = false;
  for (const auto& [format, tally] : tallies) {
    for (const auto& [kind, mutants] : tally.found) {
      const auto& smallest = tally.smallest.at(kind);
      printf("%-20s %-6s %8llu  %s-%s/example.%s (%zu bytes, mutant %llu)\n", kind.c_str(), FormatName(format),
             static_cast<unsigned long long>(mutants), FormatName(format), kind.c_str(), FormatName(format),
             smallest.first, static_cast<unsigned long long>(smallest.second));
      any = true;
    }
  }
  if (!any) printf("(no findings)\n");
}

int RunCampaign(uint64_t seed, uint64_t count, DWORD secondsPerFormat, const std::vector<Format>& formats) {
  const Campaign campaign = CampaignFolders();
  RemoveAll(campaign.findings);
  RemoveAll(campaign.root + L"\\work");
  MakeFolders(campaign.findings);
  std::map<Format, Tally> tallies;
  for (Format format : formats) {
    Tally& tally = tallies[format];
    const ULONGLONG start = GetTickCount64();
    uint64_t next = 0;
    for (;;) {
      const ULONGLONG spent = (GetTickCount64() - start) / 1000;
      if (next >= count || spent >= secondsPerFormat) break;
      if (RunChild(campaign, format, seed, next, count, DWORD(secondsPerFormat - spent), tally)) break;
    }
    tally.seconds = double(GetTickCount64() - start) / 1000;
    printf("%s: %llu mutants in %.1f s\n", FormatName(format), static_cast<unsigned long long>(tally.mutants), tally.seconds);
    fflush(stdout);
  }
  PrintSummary(seed, count, tallies);
  return 0;
}

// ---- one mutant or one archive, by hand ----

void PrintRun(Format format, const Room& room, const std::string& about, const RunResult& run) {
  printf("%s", about.c_str());
  const std::vector<Finding> findings = Check(format, room, run);
  printf("findings:\n");
  for (const Finding& finding : findings) printf("  %s: %s\n", finding.kind.c_str(), finding.detail.c_str());
  if (findings.empty()) printf("  (none)\n");
}

int Replay(Format format, uint64_t seed, uint64_t index) {
  const Campaign campaign = CampaignFolders();
  const Room room = MakeRoom(campaign.root, format);
  MakeFolders(room.mutantFolder);
  MakeFolders(room.work + L"\\scratch");
  const std::vector<Base> bases = LoadBases(format, room.work + L"\\scratch");
  const Mutant mutant = MakeMutant(format, seed, index, bases, EveryCut(format, bases), room.work + L"\\scratch");
  const std::wstring archive = room.mutantFolder + L"\\replay" + Extension(format);
  WriteWhole(archive, mutant.bytes);
  const RunResult run = RunOne(format, room, archive, mutant.codePageRow, mutant.stopAt, nullptr, index);
  PrintRun(format, room, Describe(format, seed, index, mutant, &run), run);
  printf("the mutant: %s\n", Utf8(archive).c_str());
  return 0;
}

int CheckArchive(const std::wstring& path, int stopAt, int codePageRow) {
  Format format = Format::Zip;
  const size_t dot = path.find_last_of(L'.');
  std::wstring extension = dot == std::wstring::npos ? L"" : path.substr(dot + 1);
  CharLowerBuffW(&extension[0], DWORD(extension.size()));
  if (!ParseFormat(extension, format)) {
    fprintf(stderr, "an archive's name ends in .zip, .rar or .lzh\n");
    return 2;
  }
  const Campaign campaign = CampaignFolders();
  const Room room = MakeRoom(campaign.root, format);
  MakeFolders(room.mutantFolder);
  Mutant mutant;
  if (!ReadWhole(path, mutant.bytes)) {
    fprintf(stderr, "cannot read %s\n", Utf8(path).c_str());
    return 2;
  }
  mutant.about = Utf8(path);
  mutant.stopAt = stopAt;
  mutant.codePageRow = codePageRow;
  const std::wstring archive = room.mutantFolder + L"\\check" + Extension(format);
  WriteWhole(archive, mutant.bytes);
  const RunResult run = RunOne(format, room, archive, codePageRow, stopAt, nullptr, 0);
  std::string about = "archive: " + Utf8(path) + " (" + std::to_string(mutant.bytes.size()) + " bytes) as " +
                      FormatName(format) + "; code page " + std::to_string(CodePageOfRow(codePageRow)) + "; stop: " +
                      (stopAt > 0 ? "wanted from question " + std::to_string(stopAt) : std::string("never")) + "\n";
  std::string described = Describe(format, 0, 0, mutant, &run);
  about += described.substr(described.find("log:\n"));
  PrintRun(format, room, about, run);
  return 0;
}

int Usage() {
  fprintf(stderr,
          "usage: velk_campaign [--seed N] [--count N] [--seconds N] [zip|rar|lzh ...]\n"
          "       velk_campaign replay FORMAT SEED INDEX\n"
          "       velk_campaign check ARCHIVE [STOP-QUESTION [CODE-PAGE-ROW]]\n");
  return 2;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  _setmode(_fileno(stdout), _O_BINARY);
  std::vector<std::wstring> args(argv + 1, argv + argc);
  Format format = Format::Zip;
  if (!args.empty() && args[0] == L"batch" && args.size() == 6 && ParseFormat(args[1], format)) {
    return Batch(format, std::stoull(args[2]), std::stoull(args[3]), std::stoull(args[4]), DWORD(std::stoul(args[5])));
  }
  if (!args.empty() && args[0] == L"replay" && args.size() == 4 && ParseFormat(args[1], format)) {
    return Replay(format, std::stoull(args[2]), std::stoull(args[3]));
  }
  if (!args.empty() && args[0] == L"check" && args.size() >= 2 && args.size() <= 4) {
    return CheckArchive(args[1], args.size() >= 3 ? std::stoi(args[2]) : 0, args.size() >= 4 ? std::stoi(args[3]) : 0);
  }
  uint64_t seed = 1, count = 5000;
  DWORD seconds = 150;
  std::vector<Format> formats;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == L"--seed" && i + 1 < args.size()) {
      seed = std::stoull(args[++i]);
    } else if (args[i] == L"--count" && i + 1 < args.size()) {
      count = std::stoull(args[++i]);
    } else if (args[i] == L"--seconds" && i + 1 < args.size()) {
      seconds = DWORD(std::stoul(args[++i]));
    } else if (ParseFormat(args[i], format)) {
      formats.push_back(format);
    } else {
      return Usage();
    }
  }
  if (formats.empty()) formats.assign(std::begin(kFormats), std::end(kFormats));
  return RunCampaign(seed, count, seconds, formats);
}
