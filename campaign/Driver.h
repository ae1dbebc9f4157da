#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "campaign/Format.h"

namespace campaign {

// The parent: for each format, up to `count` mutants of `seed` in batches, each a child
// process (Batch.h) given at most `secondsPerFormat` in all. When a child dies or stops
// answering, the mutant it was on is kept as a finding and a new child goes on after it.
// Prints the mutants per format, with the longest time a run went without a question about a
// stop and its mutant, and the findings per class with their smallest examples.
int RunCampaign(uint64_t seed, uint64_t count, DWORD secondsPerFormat, const std::vector<Format>& formats);

}  // namespace campaign
