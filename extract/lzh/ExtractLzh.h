#pragma once

#include "extract/ExtractReport.h"

// Extracts an LZH archive through UNLHA32.DLL, one member per library command, with the names
// decoded from the job's code page; a file is tried when its content is an LZH archive
// (IsLzhArchive: .lzh, .lha, any other name, or a self-extractor), and only then is the library
// loaded. Each member's line follows once it is written, with what is on disk; when the listing
// ended at damage, ArchiveDamaged follows the last member. NotThisFormat for other files;
// LibraryMissing when the library cannot be loaded and CannotOpen when it cannot open the
// archive (nothing is reported then); else Done, every member attempted.
ExtractOutcome ExtractLzh(const ExtractJob& job, ExtractReport& report);
