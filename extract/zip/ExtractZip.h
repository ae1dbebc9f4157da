#pragma once

#include "extract/ExtractReport.h"

// Extracts a ZIP archive into the job's destination, decoding member names from the job's code
// page (or UTF-8 for members flagged so), one line per file written. NotThisFormat when the file
// cannot be opened as a ZIP archive; Done once the archive was opened, whatever then happened to
// its members.
ExtractOutcome ExtractZip(const ExtractJob& job, ExtractReport& report);
