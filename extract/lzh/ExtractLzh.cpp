#include "extract/lzh/ExtractLzh.h"

#include <algorithm>
#include <cwchar>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/MemberPath.h"
#include "common/Paths.h"
#include "extract/WrittenNames.h"
#include "extract/lzh/LzhDetection.h"
#include "extract/lzh/LzhLibrary.h"

namespace {

constexpr int kCommandChars = 1024;
constexpr DWORD kOutputChars = 4096;

// How a member is named to the library and on disk.
struct MemberName {
  const wchar_t* listed;  // as the library lists it
  unsigned ordinal;       // which member of that name, from 1; 0 when the name is the only one
  std::wstring written;   // the name it is written under, claimed among the run's
};

// The library's command for one member, written under its own name or beside a twin; false
// when the member cannot be named in one: a double quote would end the quoted name early, and a
// longer command would be cut.
bool ComposeCommand(const ExtractJob& job, const MemberName& name, wchar_t (&command)[kCommandChars]) {
  if (wcschr(name.listed, L'"') != nullptr || name.written.find(L'"') != std::wstring::npos) return false;
  std::wstring switches;
  if (name.ordinal != 0) switches += L"-i " + std::to_wstring(name.ordinal) + L" ";
  if (name.written != name.listed) switches += L"-o \"" + name.written + L"\" ";
  const int length = _snwprintf(command, kCommandChars, L"x -n %s\"%s\" \"%s\" \"%s\"", switches.c_str(), job.archive,
                                job.destination, name.listed);
  return length >= 0 && length < kCommandChars;
}

// The names of a run over the listing's members, in their order.
class ListedNames {
 public:
  explicit ListedNames(const std::vector<LzhEntryInfo>& members) {
    for (const LzhEntryInfo& member : members) ++counts_[member.name].total;
  }

  // The next member's names. A name that the library would refuse, and a link, which it never
  // makes, take no name from the members after them.
  MemberName Next(const LzhEntryInfo& member) {
    Count& count = counts_[member.name];
    ++count.seen;
    MemberName name = {member.name, count.total > 1 ? count.seen : 0, member.name};
    if (member.kind != UNLHA_KIND_SYMLINK && IsSafeMemberPath(member.name) && !HasForbiddenCharacter(member.name)) {
      name.written = written_.Claim(member.name);
    }
    return name;
  }

 private:
  struct Count {
    unsigned total = 0;
    unsigned seen = 0;
  };
  std::unordered_map<std::wstring, Count> counts_;
  WrittenNames written_;
};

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
void ExtractFoldersAgain(LzhLibrary& library, const ExtractJob& job, std::vector<MemberName> folders) {
  if (folders.empty()) return;
  if (library.ReportsProgress()) library.SetProgress(nullptr, nullptr);
  const auto depth = [](const MemberName& name) { return std::count(name.written.begin(), name.written.end(), L'\\'); };
  std::stable_sort(folders.begin(), folders.end(),
                   [&](const MemberName& a, const MemberName& b) { return depth(a) > depth(b); });
  std::vector<wchar_t> output(kOutputChars);
  for (const MemberName& folder : folders) {
    wchar_t command[kCommandChars];
    if (ComposeCommand(job, folder, command)) library.Command(command, output.data(), kOutputChars);
  }
}

void Start(ExtractReport& report, const std::vector<LzhEntryInfo>& members) {
  uint64_t bytes = 0;
  for (const LzhEntryInfo& member : members) bytes += member.size;
  report.Started(ArchiveFormat::Lzh);
  report.Totals(unsigned(members.size()), bytes);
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
  std::vector<MemberName> folders;
  ListedNames names(listing.members);
  const ProgressGuard guard{library};
  if (library.ReportsProgress()) library.SetProgress(OnProgress, &progress);
  for (const LzhEntryInfo& member : listing.members) {
    if (report.StopWanted()) {
      report.Stopped();
      stopped = true;
      break;
    }
    report.MemberBegins(member.size);
    const MemberName name = names.Next(member);
    wchar_t command[kCommandChars];
    if (!ComposeCommand(job, name, command)) {
      report.Failed(Failure::CannotOpen, name.written.c_str(), 0);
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
      report.Failed(Failure::ExtractFailed, name.written.c_str(), result);
      continue;
    }
    // What is on disk: a MacBinary member's data fork, a folder entry's nothing.
    const uint64_t size = library.ReportsProgress() ? progress.written : member.size;
    report.MemberLine(name.written.c_str(), size);
    if (member.kind == UNLHA_KIND_FOLDER) folders.push_back(name);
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
