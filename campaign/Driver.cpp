#include "campaign/Driver.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <utility>

#include "campaign/Bytes.h"
#include "campaign/Findings.h"
#include "campaign/Limits.h"
#include "campaign/Room.h"
#include "common/Scoped.h"
#include "tests/support/TestFiles.h"

namespace campaign {

namespace {

struct Tally {
  uint64_t mutants = 0;
  uint64_t bases = 0;
  uint64_t cuts = 0;
  double seconds = 0;
  double gapMs = -1;  // the longest time a run went without a question about a stop
  uint64_t gapAt = 0;  // ... in this mutant
  std::map<std::string, uint64_t> found;                        // class: mutants
  std::map<std::string, std::pair<size_t, uint64_t>> smallest;  // class: size, index
};

// What the parent heard from a child so far.
struct Child {
  bool begun = false;  // a mutant has begun and not ended
  bool done = false;   // the batch is complete
  uint64_t current = 0;
  std::string lost;  // why the child ended on the mutant it had begun
};

void Record(Tally& tally, const std::string& kind, uint64_t index, size_t size) {
  ++tally.found[kind];
  auto at = tally.smallest.find(kind);
  if (at == tally.smallest.end() || size < at->second.first) tally.smallest[kind] = {size, index};
}

// Saves the mutant that took its child down, from the files the child wrote before the run;
// returns its size.
size_t SaveLost(const Campaign& campaign, Format format, const std::string& kind, uint64_t index,
                const std::string& why) {
  const Room room = MakeRoom(campaign.root, format);
  const std::string bytes = ReadBytes(room.mutantFolder + L"\\m" + std::to_wstring(index) + Extension(format));
  const std::string about = ReadBytes(room.mutantFolder + L"\\about.txt");
  SaveExample(campaign.findings, format, kind, index, bytes, "what broke: " + why + "\n" + about);
  return bytes.size();
}

std::vector<std::string> SplitLine(const std::string& line) {
  std::vector<std::string> words;
  size_t start = 0;
  while (start < line.size()) {
    size_t end = line.find(' ', start);
    if (end == std::string::npos) end = line.size();
    words.push_back(line.substr(start, end - start));
    start = end + 1;
  }
  return words;
}

// One line of the child's (Batch.h); `first` follows the mutants it finished.
void Heard(const std::string& line, Child& child, uint64_t& first, Tally& tally) {
  const std::vector<std::string> words = SplitLine(line);
  if (words.empty()) return;
  if (words[0] == "begin" && words.size() >= 2) {
    child.current = std::stoull(words[1]);
    child.begun = true;
  } else if (words[0] == "end") {
    child.begun = false;
    if (words.size() >= 3 && std::stod(words[2]) > tally.gapMs) {
      tally.gapMs = std::stod(words[2]);
      tally.gapAt = child.current;
    }
    ++tally.mutants;
    first = child.current + 1;
  } else if (words[0] == "finding" && words.size() >= 4) {
    Record(tally, words[2], std::stoull(words[1]), std::stoull(words[3]));
  } else if (words[0] == "hang" && words.size() >= 3) {
    child.lost = "hang: the run had not ended after " + words[2] + " s";
  } else if (words[0] == "oversize" && words.size() >= 3) {
    child.lost = "oversize: " + words[2] + " bytes under the destination";
  } else if (words[0] == "crash" && words.size() >= 2) {
    child.lost = "crash: exception " + words[1];
  } else if (words[0] == "done" && words.size() >= 4) {
    first = std::stoull(words[1]);
    tally.bases = std::stoull(words[2]);
    tally.cuts = std::stoull(words[3]);
    child.done = true;
  }
}

// Starts this program as a batch with `arguments`, its console output into `output`.
bool StartBatch(const std::wstring& arguments, HANDLE output, ScopedHandle& process) {
  wchar_t exe[MAX_PATH];
  GetModuleFileNameW(nullptr, exe, MAX_PATH);
  std::wstring command = L"\"" + std::wstring(exe) + L"\" batch " + arguments;
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = output;
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION started = {};
  if (!CreateProcessW(exe, &command[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &started)) {
    fprintf(stderr, "cannot start a batch (%lu)\n", GetLastError());
    return false;
  }
  CloseHandle(started.hThread);
  process.reset(started.hProcess);
  return true;
}

// Hears the child's lines until it ends, or until it says nothing for too long in a mutant's
// run, when it is ended.
void Follow(HANDLE reader, HANDLE process, Child& child, uint64_t& first, Tally& tally) {
  std::string pending;
  ULONGLONG heard = GetTickCount64();
  for (;;) {
    DWORD available = 0;
    if (PeekNamedPipe(reader, nullptr, 0, nullptr, &available, nullptr) && available > 0) {
      char block[4096];
      DWORD read = 0;
      if (!ReadFile(reader, block, std::min<DWORD>(available, sizeof block), &read, nullptr)) return;
      pending.append(block, read);
      heard = GetTickCount64();
      for (size_t newline; (newline = pending.find('\n')) != std::string::npos;) {
        std::string line = pending.substr(0, newline);
        pending.erase(0, newline + 1);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        Heard(line, child, first, tally);
      }
      continue;
    }
    if (WaitForSingleObject(process, 20) == WAIT_OBJECT_0) {
      DWORD more = 0;
      if (PeekNamedPipe(reader, nullptr, 0, nullptr, &more, nullptr) && more > 0) continue;
      return;
    }
    if (child.begun && GetTickCount64() - heard > kSilentChildMilliseconds) {
      TerminateProcess(process, kHungExit);
      WaitForSingleObject(process, INFINITE);
      child.lost = "hang: the batch said nothing for " + std::to_string(kSilentChildMilliseconds / 1000) + " s";
      return;
    }
  }
}

// One child from `first` on; moves `first` past the last mutant it finished (or lost), and
// returns whether the batch is complete.
bool RunChild(const Campaign& campaign, Format format, uint64_t seed, uint64_t& first, uint64_t end, DWORD seconds,
              Tally& tally) {
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) return true;
  ScopedHandle reader(readEnd), writer(writeEnd);
  SetHandleInformation(reader.get(), HANDLE_FLAG_INHERIT, 0);
  const std::wstring arguments = Widen(FormatName(format)) + L" " + std::to_wstring(seed) + L" " +
                                 std::to_wstring(first) + L" " + std::to_wstring(end - first) + L" " +
                                 std::to_wstring(seconds);
  ScopedHandle process;
  if (!StartBatch(arguments, writer.get(), process)) return true;
  writer.reset();
  Child child;
  child.current = first;
  Follow(reader.get(), process.get(), child, first, tally);
  DWORD code = 0;
  GetExitCodeProcess(process.get(), &code);
  if (child.done) return true;
  if (!child.begun) {
    fprintf(stderr, "%s: a batch ended between mutants (exit code %s)\n", FormatName(format), Hex(code).c_str());
    return true;
  }
  if (child.lost.empty()) child.lost = "crash: the batch ended with exit code " + Hex(code);
  const std::string kind = child.lost.substr(0, child.lost.find(':'));
  Record(tally, kind, child.current, SaveLost(campaign, format, kind, child.current, child.lost));
  ++tally.mutants;
  first = child.current + 1;
  return first >= end;
}

void PrintSummary(uint64_t seed, uint64_t count, const std::map<Format, Tally>& tallies) {
  printf("\nseed %llu, up to %llu mutants per format\n\n", static_cast<unsigned long long>(seed),
         static_cast<unsigned long long>(count));
  printf("%-6s %8s %7s %7s %8s %9s %8s %7s\n", "format", "mutants", "bases", "cuts", "seconds", "findings", "gap ms",
         "mutant");
  for (const auto& [format, tally] : tallies) {
    uint64_t findings = 0;
    for (const auto& [kind, mutants] : tally.found) findings += mutants;
    printf("%-6s %8llu %7llu %7llu %8.1f %9llu %8.1f %7llu\n", FormatName(format),
           static_cast<unsigned long long>(tally.mutants), static_cast<unsigned long long>(tally.bases),
           static_cast<unsigned long long>(tally.cuts), tally.seconds, static_cast<unsigned long long>(findings),
           tally.gapMs, static_cast<unsigned long long>(tally.gapAt));
  }
  printf("\n%-20s %-6s %8s  %s\n", "class", "format", "mutants", "smallest example (build/campaign/findings/...)");
  bool any = false;
  for (const auto& [format, tally] : tallies) {
    for (const auto& [kind, mutants] : tally.found) {
      const auto& smallest = tally.smallest.at(kind);
      printf("%-20s %-6s %8llu  %s-%s/example.%s (%zu bytes, mutant %llu)\n", kind.c_str(), FormatName(format),
             static_cast<unsigned long long>(mutants), FormatName(format), kind.c_str(), FormatName(format),
             smallest.first, static_cast<unsigned long long>(smallest.second));
      any = true;
    }
  }
  if (!any) printf("(no findings)\n");
}

}  // namespace

int RunCampaign(uint64_t seed, uint64_t count, DWORD secondsPerFormat, const std::vector<Format>& formats) {
  const Campaign campaign = CampaignFolders();
  RemoveTree(campaign.findings);
  RemoveTree(campaign.root + L"\\work");
  MakeFolders(campaign.findings);
  std::map<Format, Tally> tallies;
  for (Format format : formats) {
    Tally& tally = tallies[format];
    const ULONGLONG start = GetTickCount64();
    uint64_t next = 0;
    for (;;) {
      const ULONGLONG spent = (GetTickCount64() - start) / 1000;
      if (next >= count || spent >= secondsPerFormat) break;
      if (RunChild(campaign, format, seed, next, count, DWORD(secondsPerFormat - spent), tally)) break;
    }
    tally.seconds = double(GetTickCount64() - start) / 1000;
    printf("%s: %llu mutants in %.1f s\n", FormatName(format), static_cast<unsigned long long>(tally.mutants),
           tally.seconds);
    fflush(stdout);
  }
  PrintSummary(seed, count, tallies);
  return 0;
}

}  // namespace campaign
