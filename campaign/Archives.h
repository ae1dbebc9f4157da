#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "campaign/Format.h"
#include "campaign/Rng.h"

// The archives that mutants are made from: the shared test archives, tests/data/lzh and
// well-formed ones from the tests' makers; and archives made afresh with hostile names.

namespace campaign {

struct Base {
  std::string name;  // where it came from
  std::string bytes;
};

// Every base of `format`, in a fixed order; `scratch` is a folder for minizip's writer.
std::vector<Base> LoadBases(Format format, const std::wstring& scratch);

// A new archive of one to five members with at least one hostile name, written by the
// format's maker; `index` is the mutant's, `about` says what it holds.
std::string MadeArchive(Format format, Rng& rng, uint64_t index, const std::wstring& scratch, std::string& about);

// A name made of a fixed start and end with filler between, so that it can take the length of
// a stored name it replaces. UTF-8, unless raw: bytes as stored (CP932 with 0x5C trail bytes).
struct Hostile {
  const char* start;
  const char* end;
  bool raw = false;
};

const Hostile& PickHostile(Rng& rng);
// `length` characters that mean nothing to a path.
std::string Filler(size_t length);

}  // namespace campaign
