#include "extract/lzh/ExtractLzh.h"

#include <algorithm>
#include <cwchar>
#include <string>
#include <vector>

#include "common/Paths.h"
#include "extract/lzh/LzhDetection.h"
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

// What the library's progress reports feed while a member is written.
struct MemberProgress {
  ExtractReport& report;
  uint64_t written = 0;  // of the current member, as the library last reported it
};

// Each block the library writes: the report hears the new bytes and may stop the member.
int WINAPI OnProgress(void* context, uint64_t written) {
  auto& progress = *static_cast<MemberProgress*>(context);
  if (written > progress.written) progress.report.BytesWritten(written - progress.written);
  progress.written = written;
  return progress.report.StopWanted() ? 1 : 0;
}

// Stops the library's reports when the walk is over, however it ends.
struct ProgressGuard {
  LzhLibrary& library;
  ~ProgressGuard() {
    if (library.ReportsProgress()) library.SetProgress(nullptr, nullptr);
  }
};

// Files written into a folder change its time, so the folders that the run made from their
// members are extracted once more at its end, deepest first, which gives them their stored
// times again. Nothing of it is reported.
void ExtractFoldersAgain(LzhLibrary& library, const ExtractJob& job, std::vector<std::wstring> folders) {
  if (folders.empty()) return;
  if (library.ReportsProgress()) library.SetProgress(nullptr, nullptr);
  const auto depth = [](const std::wstring& name) { return std::count(name.begin(), name.end(), L'\\'); };
  std::stable_sort(folders.begin(), folders.end(),
                   [&](const std::wstring& a, const std::wstring& b) { return depth(a) > depth(b); });
  std::vector<wchar_t> output(kOutputChars);
  for (const std::wstring& folder : folders) {
    wchar_t command[kCommandChars];
    if (ComposeCommand(job, folder.c_str(), command)) library.Command(command, output.data(), kOutputChars);
  }
}

void Start(ExtractReport& report, const std::vector<LzhEntryInfo>& members) {
  uint64_t bytes = 0;
  for (const LzhEntryInfo& member : members) bytes += member.size;
  report.Started(ArchiveFormat::Lzh, unsigned(members.size()), bytes);
}

// Extracts every member through the loaded library.
ExtractOutcome ExtractMembers(const ExtractJob& job, ExtractReport& report) {
  LzhLibrary& library = ProcessLzhLibrary;
  const LzhListing listing = library.List(job.archive, job.codePage);
  if (!listing.opened) return ExtractOutcome::CannotOpen;
  Start(report, listing.members);
  CreateDirectoryChain(job.destination);
  bool stopped = false;
  std::vector<wchar_t> output(kOutputChars);
  MemberProgress progress{report};
  std::vector<std::wstring> folders;
  const ProgressGuard guard{library};
  if (library.ReportsProgress()) library.SetProgress(OnProgress, &progress);
  for (const LzhEntryInfo& member : listing.members) {
    if (report.StopWanted()) {
      report.Stopped();
      stopped = true;
      break;
    }
    report.MemberBegins(member.size);
    wchar_t command[kCommandChars];
    if (!ComposeCommand(job, member.name, command)) {
      report.Failed(Failure::CannotOpen, member.name, 0);
      continue;
    }
    progress.written = 0;
    const int result = library.Command(command, output.data(), kOutputChars);
    if (result == UNLHA_ERROR_STOPPED) {
      report.Stopped();
      stopped = true;
      break;
    }
    if (result != 0) {
      report.Failed(Failure::ExtractFailed, member.name, result);
      continue;
    }
    // What is on disk: a MacBinary member's data fork, a folder entry's nothing.
    const uint64_t size = library.ReportsProgress() ? progress.written : member.size;
    report.MemberLine(member.name, size);
    if (member.kind == UNLHA_KIND_FOLDER) folders.push_back(member.name);
  }
  ExtractFoldersAgain(library, job, std::move(folders));
  // A damaged header costs members: the log must not read as if they were all there.
  if (listing.damaged && !stopped) report.Failed(Failure::ArchiveDamaged);
  return ExtractOutcome::Done;
}

}  // namespace

ExtractOutcome ExtractLzh(const ExtractJob& job, ExtractReport& report) {
  if (!IsLzhArchive(job.archive)) return ExtractOutcome::NotThisFormat;
  if (!ProcessLzhLibrary.Load()) return ExtractOutcome::LibraryMissing;
  return ExtractMembers(job, report);
}
