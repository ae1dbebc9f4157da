#pragma once

#include "extract/ExtractReport.h"

// Extracts a RAR archive (RAR 4 or 5, solid or multi-volume from its first volume) into the job's
// destination through the UnRAR library, which decodes the member names itself (the job's code
// page does not apply); one line per member and a failure under each member that failed or is
// not on disk afterwards. The report is asked about a stop while a member is written, and a stop
// ends that member at once, leaving nothing of it. NotThisFormat when the library cannot open the
// file as a RAR archive; Done once it was opened.
ExtractOutcome ExtractRar(const ExtractJob& job, ExtractReport& report);
