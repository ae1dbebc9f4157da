#include "campaign/Layout.h"

#include <algorithm>
#include <cstdint>

#include "campaign/Bytes.h"
#include "tests/support/LzhMaker.h"

namespace campaign {

namespace {

void AddCut(Layout& layout, size_t at, size_t size) {
  if (at <= size) layout.cuts.push_back(at);
}

// A number of a ZIP record: where it lies after the record's signature, its width and name.
struct ZipNumber {
  size_t offset;
  size_t width;
  const char* what;
};

const ZipNumber kLocalHeader[] = {{6, 2, "local flags"},        {8, 2, "local method"}, {14, 4, "local CRC"},
                                  {18, 4, "local packed size"}, {22, 4, "local size"},  {26, 2, "local name length"},
                                  {28, 2, "local extra length"}};
const ZipNumber kCentralHeader[] = {{8, 2, "central flags"},         {10, 2, "central method"},
                                    {16, 4, "central CRC"},          {20, 4, "central packed size"},
                                    {24, 4, "central size"},         {28, 2, "central name length"},
                                    {30, 2, "central extra length"}, {32, 2, "central comment length"},
                                    {34, 2, "central disk number"},  {42, 4, "central local-header offset"}};
const ZipNumber kEnd[] = {{4, 2, "end: disk number"},          {6, 2, "end: directory's disk"},
                          {8, 2, "end: entries on this disk"}, {10, 2, "end: entries"},
                          {12, 4, "end: directory size"},      {16, 4, "end: directory offset"},
                          {20, 2, "end: comment length"}};
const ZipNumber kZip64End[] = {{24, 8, "zip64 end: entries on this disk"},
                               {32, 8, "zip64 end: entries"},
                               {40, 8, "zip64 end: directory size"},
                               {48, 8, "zip64 end: directory offset"}};
const ZipNumber kZip64Locator[] = {{8, 8, "zip64 locator: end offset"}};
const ZipNumber kDescriptor[] = {{8, 4, "descriptor packed size"}, {12, 4, "descriptor size"}};

// The numbers of the record at `p` that the archive holds whole.
template <size_t N>
void AddZipNumbers(Layout& layout, size_t size, size_t p, const ZipNumber (&numbers)[N]) {
  for (const ZipNumber& number : numbers) {
    if (p + number.offset + number.width <= size) {
      layout.fields.push_back({p + number.offset, number.width, false, -1, number.what});
    }
  }
}

void ZipLocalHeader(const std::string& bytes, size_t p, Layout& layout) {
  const size_t n = bytes.size();
  const size_t name = GetLittle(bytes, p + 26, 2), extra = GetLittle(bytes, p + 28, 2);
  const size_t packed = GetLittle(bytes, p + 18, 4);
  AddZipNumbers(layout, n, p, kLocalHeader);
  for (size_t cut : {p, p + 30, p + 30 + name, p + 30 + name + extra, p + 30 + name + extra + packed}) {
    AddCut(layout, cut, n);
  }
  if (p + 30 + name <= n) layout.names.push_back({p + 30, p + 30 + name, -1});
}

void ZipCentralHeader(const std::string& bytes, size_t p, Layout& layout) {
  const size_t n = bytes.size();
  const size_t name = GetLittle(bytes, p + 28, 2), extra = GetLittle(bytes, p + 30, 2);
  const size_t comment = GetLittle(bytes, p + 32, 2);
  AddZipNumbers(layout, n, p, kCentralHeader);
  const size_t end = p + 46 + name + extra + comment;
  for (size_t cut : {p, p + 46, p + 46 + name, end}) AddCut(layout, cut, n);
  if (p + 46 + name <= n) layout.names.push_back({p + 46, p + 46 + name, -1});
  if (end <= n) layout.members.push_back({p, end, -1});
}

// The records after the directory (the end, ZIP64's end and its locator) and the data
// descriptor, for signature bytes `a` and `b`.
void ZipOtherRecord(uint8_t a, uint8_t b, size_t p, size_t n, Layout& layout) {
  if (a == 5 && b == 6 && p + 22 <= n) {
    AddZipNumbers(layout, n, p, kEnd);
    AddCut(layout, p + 22, n);
  } else if (a == 6 && b == 6 && p + 56 <= n) {
    AddZipNumbers(layout, n, p, kZip64End);
  } else if (a == 6 && b == 7 && p + 20 <= n) {
    AddZipNumbers(layout, n, p, kZip64Locator);
  } else if (a == 7 && b == 8 && p + 16 <= n) {
    AddZipNumbers(layout, n, p, kDescriptor);
  } else {
    return;
  }
  AddCut(layout, p, n);
}

// Every record signature in the bytes counts, wherever it lies.
Layout ZipLayout(const std::string& bytes) {
  Layout layout;
  const size_t n = bytes.size();
  for (size_t p = 0; p + 4 <= n; ++p) {
    if (bytes[p] != 'P' || bytes[p + 1] != 'K') continue;
    const uint8_t a = uint8_t(bytes[p + 2]), b = uint8_t(bytes[p + 3]);
    if (a == 3 && b == 4 && p + 30 <= n) {
      ZipLocalHeader(bytes, p, layout);
    } else if (a == 1 && b == 2 && p + 46 <= n) {
      ZipCentralHeader(bytes, p, layout);
    } else {
      ZipOtherRecord(a, b, p, n, layout);
    }
  }
  return layout;
}

// The fields of a RAR 4 file header at `p`, of `headerSize` bytes, checked by `fix`.
void Rar4FileFields(const std::string& bytes, size_t p, size_t headerSize, bool large, int fix, Layout& layout) {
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
      Rar4FileFields(bytes, p, headerSize, large, fix, layout);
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

// Reads the numbers of one RAR 5 header in turn, noting the named ones as fields.
struct Rar5Reader {
  const std::string& bytes;
  Layout& layout;
  size_t at;
  size_t end;
  int fix;
  uint64_t value = 0;

  // The next number into `value`; false when the header does not hold it.
  bool Next(const char* what) {
    size_t length = 0;
    if (at >= end || !GetVint(bytes, at, value, length)) return false;
    if (what != nullptr) layout.fields.push_back({at, length, true, fix, what});
    at += length;
    return true;
  }
};

// The fields of a file or service header after the common ones.
void Rar5FileFields(Rar5Reader& reader) {
  bool whole = reader.Next("file flags");
  const uint64_t fileFlags = reader.value;
  whole = whole && reader.Next("size") && reader.Next("attributes");
  if (whole && (fileFlags & 2)) reader.at += 4;
  if (whole && (fileFlags & 4) && reader.at + 4 <= reader.end) {
    reader.layout.fields.push_back({reader.at, 4, false, reader.fix, "data CRC"});
    reader.at += 4;
  }
  whole = whole && reader.Next("compression") && reader.Next("host system") && reader.Next("name length");
  if (whole && reader.at < reader.end) {
    reader.layout.names.push_back({reader.at, std::min(reader.end, reader.at + size_t(reader.value)), reader.fix});
  }
}

// The RAR 5 header at `p` and its data: where the next header begins, or npos when this one
// is the last that can be read.
size_t Rar5Block(const std::string& bytes, size_t p, Layout& layout) {
  const size_t n = bytes.size();
  AddCut(layout, p, n);
  uint64_t headerSize = 0;
  size_t sizeLength = 0;
  if (!GetVint(bytes, p + 4, headerSize, sizeLength)) return std::string::npos;
  const size_t header = p + 4 + sizeLength;
  if (headerSize > n || header + headerSize > n) return std::string::npos;
  const size_t end = header + size_t(headerSize);
  const int fix = int(layout.fixes.size());
  layout.fixes.push_back({Fix::kRar5, p, end - p, 0});
  layout.fields.push_back({p + 4, sizeLength, true, fix, "header size"});
  Rar5Reader reader = {bytes, layout, header, end, fix};
  bool whole = reader.Next(nullptr);
  const uint64_t type = reader.value;
  whole = whole && reader.Next("header flags");
  const uint64_t flags = reader.value;
  uint64_t data = 0;
  if (whole && (flags & 1)) whole = reader.Next("extra area size");
  if (whole && (flags & 2)) {
    whole = reader.Next("data size");
    data = reader.value;
  }
  if (whole && (type == 2 || type == 3)) Rar5FileFields(reader);
  AddCut(layout, header, n);
  AddCut(layout, end, n);
  if (data > n || end + data > n) return std::string::npos;
  AddCut(layout, end + size_t(data), n);
  if (type == 2) layout.members.push_back({p, end + size_t(data), fix});
  // After an encryption header the headers are encrypted.
  if (type == 5 || type == 4) return std::string::npos;
  return end + size_t(data);
}

Layout RarLayout(const std::string& bytes) {
  Layout layout;
  const size_t rar4 = bytes.find(std::string("Rar!\x1A\x07\x00", 7));
  if (rar4 != std::string::npos) return Rar4Layout(bytes, rar4);
  const size_t rar5 = bytes.find(std::string("Rar!\x1A\x07\x01\x00", 8));
  if (rar5 == std::string::npos) return layout;
  AddCut(layout, rar5, bytes.size());
  for (size_t p = rar5 + 8; p != std::string::npos && p + 5 <= bytes.size();) p = Rar5Block(bytes, p, layout);
  return layout;
}

// Where the first LZH header seems to start: a method id at its place.
size_t FirstLzhHeader(const std::string& bytes) {
  for (size_t p = 0; p + 22 <= bytes.size() && p < 65536; ++p) {
    if (bytes[p + 2] == '-' && bytes[p + 6] == '-' && (bytes[p + 3] == 'l' || bytes[p + 3] == 'p')) return p;
  }
  return std::string::npos;
}

// A level-0 or level-1 header at `p`, checked by `fix`: where it ends, 0 when it is cut.
size_t LzhLevel01Header(const std::string& bytes, size_t p, int fix, Layout& layout) {
  const size_t n = bytes.size();
  const size_t size = uint8_t(bytes[p]);
  const size_t headerEnd = p + size + 2;
  if (headerEnd > n) return 0;
  layout.fixes.push_back({Fix::kLzhSum, p + 1, size, 0});
  layout.fields.push_back({p, 1, false, fix, "header size"});
  const size_t nameLength = uint8_t(bytes[p + 21]);
  layout.fields.push_back({p + 21, 1, false, fix, "name length"});
  if (p + 22 + nameLength <= headerEnd) layout.names.push_back({p + 22, p + 22 + nameLength, fix});
  if (p + 24 + nameLength <= headerEnd) layout.fields.push_back({p + 22 + nameLength, 2, false, fix, "data CRC"});
  if (bytes[p + 20] == 1) {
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
  return headerEnd;
}

// A level-2 header at `p`, checked by `fix`: where it ends, 0 when it is cut.
size_t LzhLevel2Header(const std::string& bytes, size_t p, int fix, Layout& layout) {
  const size_t n = bytes.size();
  const size_t total = size_t(GetLittle(bytes, p, 2));
  const size_t headerEnd = p + total;
  if (total < 26 || headerEnd > n) return 0;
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
  return headerEnd;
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
    const int fix = int(layout.fixes.size());
    size_t headerEnd = 0;
    if (level == 0 || level == 1) headerEnd = LzhLevel01Header(bytes, p, fix, layout);
    if (level == 2) headerEnd = LzhLevel2Header(bytes, p, fix, layout);
    if (headerEnd == 0) break;
    const uint64_t dataEnd = headerEnd + GetLittle(bytes, p + 7, 4);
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

}  // namespace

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

}  // namespace campaign
