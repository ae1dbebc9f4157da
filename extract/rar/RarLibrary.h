#pragma once

#include "extract/ExtractReport.h"
#include "extract/rar/RarWalk.h"

// The UnRAR library's side of a walk: the archive opened with the walk's callbacks, which hand
// the member's data to the sink, note the volumes, give the password and ask about a stop; and
// the library's result codes in the log.

// Opens the archive for the walk, asking for the password of encrypted headers until one opens
// them or the user gives none. NotThisFormat when it is no RAR archive; Done otherwise, with the
// archive's handle in the walk, or without it and reported when its headers stay locked or a
// stop came meanwhile.
ExtractOutcome OpenForWalk(RarWalk& walk);

// Starts the run and its progress text with the archive's totals, from a pass over its headers
// alone, or with none when the pass cannot read them all; a stop asked for during the pass cuts
// the walk.
void StartWithTotals(RarWalk& walk);

// Opens the archive again in `mode` (RAR_OM_EXTRACT or RAR_OM_LIST), from its first volume,
// and passes over the members that the walk has announced, so that the next header read gives
// the next member. Gives the library's failure that ended the passing, or 0 (also after a stop,
// which sets `cut`).
int Reopen(RarWalk& walk, unsigned mode);

// Reports what a failed call of the library stands for: `code` from a member's extraction,
// under the member's line, or from the header read that ended the walk (`header`), which
// concerns the archive past the last member read.
void ReportFailure(RarWalk& walk, int code, bool header);
