#include "extract/lzh/ExtractLzh.h"

#include <cwchar>
#include <vector>

#include "common/Paths.h"
#include "extract/lzh/LzhLibrary.h"

namespace {

constexpr int kCommandChars = 1024;
constexpr DWORD kOutputChars = 4096;

// The library's command for one member; false when the member cannot be named in one: a
// double quote would end the quoted name early, and a longer command would be cut.
bool ComposeCommand(const ExtractJob& job, const wchar_t* name, wchar_t (&command)[kCommandChars]) {
  if (wcschr(name, L'"') != nullptr) return false;
  const int length =
      _snwprintf(command, kCommandChars, L"x -n \"%s\" \"%s\" \"%s\"", job.archive, job.destination, name);
  return length >= 0 && length < kCommandChars;
}

void Start(ExtractReport& report, const std::vector<LzhEntryInfo>& members) {
  uint64_t bytes = 0;
  for (const LzhEntryInfo& member : members) bytes += member.size;
  report.Started(unsigned(members.size()), bytes);
}

}  // namespace

ExtractOutcome ExtractLzh(const ExtractJob& job, ExtractReport& report) {
  LzhLibrary& library = ProcessLzhLibrary;
  if (!library.OpenAndList(job.archive, job.codePage)) {
    report.Failed(Failure::ArchiveCannotOpen);
    return ExtractOutcome::NotThisFormat;
  }
  const std::vector<LzhEntryInfo> members = library.Entries();
  const bool damaged = library.ListingDamaged();
  Start(report, members);
  CreateDirectoryChain(job.destination);
  bool stopped = false;
  std::vector<wchar_t> output(kOutputChars);
  for (const LzhEntryInfo& member : members) {
    if (report.StopWanted()) {
      report.Stopped();
      stopped = true;
      break;
    }
    report.MemberBegins(member.size);
    wchar_t command[kCommandChars];
    if (!ComposeCommand(job, member.name, command)) {
      report.Failed(Failure::CannotOpen, member.name);
      continue;
    }
    const int result = library.Command(command, output.data(), kOutputChars);
    if (result != 0) {
      report.Failed(Failure::ExtractFailed, member.name, result);
    } else {
      report.MemberLine(member.name, member.size, LineShape::SizeInParentheses);
    }
  }
  // A damaged header costs members: the log must not read as if they were all there.
  if (damaged && !stopped) report.Failed(Failure::ArchiveDamaged);
  return ExtractOutcome::Done;
}

ExtractOutcome TryLzh(const ExtractJob& job, ExtractReport& report) {
  if (!HasExtension(job.archive, L".lzh")) return ExtractOutcome::NotThisFormat;
  if (!ProcessLzhLibrary.Load()) return ExtractOutcome::LibraryMissing;
  return ExtractLzh(job, report);
}
