#include "campaign/Mutants.h"

#include <algorithm>
#include <cstring>

#include "campaign/Bytes.h"
#include "campaign/Layout.h"
#include "campaign/Rng.h"

namespace campaign {

namespace {

// At most this many cuts of each base.
constexpr size_t kCutsPerBase = 16;

uint64_t InterestingValue(Rng& rng, uint64_t old, size_t width, size_t fileSize, size_t offset) {
  const uint64_t values[] = {0,          1,         2,       0x7F,    0x80,       0xFF,       0x100,
                             0x7FFF,     0x8000,    0xFFFF,  0x10000, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFE,
                             0xFFFFFFFF, old + 1,   old - 1, old * 2, old / 2,    fileSize,   fileSize - offset,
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

uint64_t FieldValue(const std::string& bytes, const Field& field) {
  uint64_t value = 0;
  size_t length = 0;
  if (field.vint) {
    GetVint(bytes, field.offset, value, length);
  } else {
    value = GetLittle(bytes, field.offset, int(field.width));
  }
  return value;
}

std::string SetField(Rng& rng, std::string& bytes, const Layout& layout) {
  if (layout.fields.empty()) return FlipBytes(rng, bytes);
  const Field& field = layout.fields[rng.Below(layout.fields.size())];
  const uint64_t old = FieldValue(bytes, field);
  const uint64_t value = InterestingValue(rng, old, field.vint ? 8 : field.width, bytes.size(), field.offset);
  if (field.vint) {
    SetVint(bytes, field.offset, field.width, value);
  } else {
    SetLittle(bytes, field.offset, int(field.width), value);
  }
  std::string about = std::string(field.what) + " at " + std::to_string(field.offset) + ": " + Hex(old) + " -> " +
                      Hex(FieldValue(bytes, field));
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
  const Hostile& hostile = PickHostile(rng);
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
  return "name \"" + ShownBytes(old) + "\" replaced by \"" + ShownBytes(replacement) + "\" (" +
         std::to_string(replaced) + " copies, header checks made right)";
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

}  // namespace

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
    mutant.bytes = MadeArchive(format, rng, index, scratch, mutant.about);
    if (rng.Chance(30)) mutant.about += "; then " + Mutate(rng, format, mutant.bytes, 1);
    return mutant;
  }
  const Base& base = bases[rng.Below(bases.size())];
  mutant.bytes = base.bytes;
  const int rounds = rng.Chance(85) ? 1 : int(2 + rng.Below(3));
  mutant.about = base.name + ": " + Mutate(rng, format, mutant.bytes, rounds);
  return mutant;
}

}  // namespace campaign
