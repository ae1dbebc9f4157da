#pragma once

#include "extract/ExtractReport.h"

// Extracts an ALZ archive (and the parts of its split set beside it) into the job's destination,
// decoding member names from the job's code page, one line per file. NotThisFormat when the file
// does not begin with the ALZ signature; Done once the archive was opened, whatever then
// happened to its members.
ExtractOutcome ExtractAlz(const ExtractJob& job, ExtractReport& report);
