#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "campaign/Archives.h"
#include "campaign/Format.h"

// The mutants: each follows from the seed, the format and its index alone (and the bases).

namespace campaign {

struct Mutant {
  std::string bytes;
  std::string about;
  int codePageRow = 0;
  int stopAt = 0;  // the StopWanted question from which a stop is wanted; 0 for never
};

// A base cut at one of its header boundaries.
struct Cut {
  size_t base;
  size_t at;
};

// The header boundaries at which each base is cut in turn: the first and the last ones of a
// base with many, where the archive's own headers and directory lie.
std::vector<Cut> EveryCut(Format format, const std::vector<Base>& bases);

// Mutant `index` of `format`: the bases as they are, then every base cut at its header
// boundaries, then random mutants: a base changed, or a made archive with hostile names
// (changed or not). `scratch` is a folder for minizip's writer.
Mutant MakeMutant(Format format, uint64_t seed, uint64_t index, const std::vector<Base>& bases,
                  const std::vector<Cut>& cuts, const std::wstring& scratch);

}  // namespace campaign
