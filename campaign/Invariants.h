#pragma once

#include <vector>

#include "campaign/Findings.h"
#include "campaign/Format.h"
#include "campaign/Room.h"
#include "campaign/Run.h"

namespace campaign {

// What the run broke: its log held against what is on disk below the destination and around
// it, one finding per class, in the order they were seen.
std::vector<Finding> Check(Format format, const Room& room, const RunResult& run);

}  // namespace campaign
