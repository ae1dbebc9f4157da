#pragma once

#include "extract/ExtractReport.h"

// Extracts a RAR archive (RAR 4 or 5, solid or multi-volume from its first volume) into the job's
// destination through the UnRAR library, which decodes the member names itself (the job's code
// page does not apply). One line per member, with the name as it is written (the library's
// cleaning and renames applied; a refused name as stored), and under it what went wrong: damaged
// or shorter data than declared, no password, a name or link that is not written (symbolic links
// and junctions never are), a file that cannot be created or written. A member that failed never
// ends the walk. A volume that is not there is named once ("cannot open" and its path), under
// the member whose data runs into it or after the last member. Damage past the last member read
// (a header that cannot be read, or a volume that lacks the end-of-archive block its format
// requires) is reported after the members. The report is asked about a stop while a member is
// written, and a stop ends that member at once, leaving nothing of it. NotThisFormat when the
// library cannot open the file as a RAR archive; Done once it was opened.
ExtractOutcome ExtractRar(const ExtractJob& job, ExtractReport& report);
