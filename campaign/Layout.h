#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "campaign/Format.h"

// Where the parts of an archive lie: its header boundaries, numbers, members and names, found
// by walking its headers as far as they hold, so that a mutator can aim at them.

namespace campaign {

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
  std::vector<size_t> cuts;   // header boundaries, sorted: where a header or its data begins or ends
  std::vector<Field> fields;  // sizes, counts, lengths and offsets
  std::vector<Span> members;  // whole members (header and data), to repeat or drop
  std::vector<Span> names;    // stored names
  std::vector<Fix> fixes;
};

Layout LayoutOf(Format format, const std::string& bytes);

// Makes the check right for the header as it now is; nothing when the header is cut.
void ApplyFix(std::string& bytes, const Fix& fix);

}  // namespace campaign
