#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "campaign/Format.h"
#include "campaign/Report.h"
#include "campaign/Room.h"
#include "campaign/Watchdog.h"
#include "tests/support/TestFiles.h"

// One run of an extractor on one archive, and all that the invariants hold against each other.

namespace campaign {

// What the archive itself declares of a member: its data's check, and whether it is a folder.
struct Declared {
  bool known = false;
  uint64_t size = 0;
  bool crc16 = false;  // LZH's CRC-16, else a CRC-32
  uint32_t crc = 0;
  bool folder = false;
};

struct RunResult {
  ExtractOutcome outcome = ExtractOutcome::NotThisFormat;
  std::vector<LogEvent> log;
  std::vector<std::wstring> lines;
  bool stopAnswered = false;
  double gapMs = 0;                       // the longest time the run went without a question
  uint64_t bytesHeard = 0;                // what the report heard written
  uint64_t bytesDeclared = 0;             // the members' sizes, by the totals or the lines if larger
  std::vector<TreeEntry> tree;            // below the destination
  std::vector<std::wstring> outside;      // what changed around the destination
  std::vector<Declared> declared;         // one per member line
  std::map<std::wstring, uint32_t> crcs;  // CRC-32 of each file on disk, by its normal name
  std::map<std::wstring, uint16_t> crc16s;
};

// Runs the format's extractor alone on `archive` into the room's fresh destination, with the
// code page of row `codePageRow` and a stop wanted from question `stopAt` (0: never), and
// gathers what its report said, what is on disk and what changed around it. The watchdog, when
// given, watches the run as mutant `index`.
RunResult RunOne(Format format, const Room& room, const std::wstring& archive, int codePageRow, int stopAt,
                 Watchdog* watchdog, uint64_t index);

}  // namespace campaign
