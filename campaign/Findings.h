#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "campaign/Format.h"
#include "campaign/Mutants.h"
#include "campaign/Run.h"

// What the campaign found, and the examples it keeps of each class.

namespace campaign {

// One class of finding in one run ("escape", "missing-file" ...), with what was seen.
struct Finding {
  std::string kind;
  std::string detail;
};

// Adds `detail` to the run's finding of class `kind`, which it makes when there is none yet.
void AddFinding(std::vector<Finding>& findings, const std::string& kind, const std::string& detail);

// All about a mutant, and about its run when given: how to make it again, what it was made
// from, its log and what lies under the destination.
std::string Describe(Format format, uint64_t seed, uint64_t index, const Mutant& mutant, const RunResult* run);

// Keeps the mutant's bytes as the example of class `kind` in the findings folder, with `about`,
// when it is the smallest yet.
void SaveExample(const std::wstring& findings, Format format, const std::string& kind, uint64_t index,
                 const std::string& bytes, const std::string& about);

}  // namespace campaign
