#pragma once

#include "extract/ExtractReport.h"

// Extracts every member of an LZH archive through UNLHA32.DLL, one member per library command,
// with the names decoded from the job's code page. When the listing ended at damage, ArchiveDamaged
// follows the last member. Done when the library opened the archive (every member then
// attempted); NotThisFormat, after ArchiveCannotOpen, when it did not. The library must be
// loaded.
ExtractOutcome ExtractLzh(const ExtractJob& job, ExtractReport& report);

// The LZH arm of a run: for an archive named *.lzh, loads the library and extracts.
// NotThisFormat for other names and for an archive the library could not open; LibraryMissing
// when the library cannot be loaded (nothing is reported then); else Done.
ExtractOutcome TryLzh(const ExtractJob& job, ExtractReport& report);
