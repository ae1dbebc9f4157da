#include "campaign/Invariants.h"

#include <cwchar>
#include <map>
#include <set>
#include <string>

#include "campaign/Bytes.h"
#include "campaign/Limits.h"
#include "extract/rar/RarMemberPath.h"
#include "run/Texts.h"

namespace campaign {

namespace {

// The member line that a path's file answers to, by its place in the log and among the
// member lines.
struct LastLine {
  size_t event;
  size_t member;
};

// The member lines and the disk, as the checks see them.
struct Evidence {
  bool stopped = false;
  std::map<std::wstring, const TreeEntry*> disk;  // by normal name
  // Each path's last member line is the one its file must answer to: a later member of the
  // same name replaces the earlier one's file. The RAR library writes a member under a name
  // cleaned by its own rules: the file there answers to the line, and the rename is a finding
  // of its own.
  std::map<std::wstring, LastLine> last;
  std::set<std::wstring> named;      // every name a member line gives
  std::set<std::wstring> renamed;    // the names the RAR library writes them under
  std::set<std::wstring> cutByWine;  // the names that Wine cuts, as it cuts them
};

// A member's last line and what lies on disk for it.
struct MemberOnDisk {
  const LogEvent& event;
  Declared declared;
  const LogEvent* next;    // the line after it, if any
  const TreeEntry* entry;  // what lies at its path, if anything
  bool folderLine;         // the line stands for a folder
  bool file;               // a file lies there
  bool crcRight;           // ... with the check that the archive declares
  std::string shown;       // the line, quoted
};

// The relative path at which the RAR library writes `name`, read the Windows way; empty when
// it would not write it.
std::wstring RarWrittenName(const std::wstring& destination, const std::wstring& name) {
  wchar_t path[kRarPathChars];
  wchar_t folder[kRarPathChars];
  if (!RarMemberPath(destination.c_str(), name.c_str(), path) || !RarMemberPath(destination.c_str(), L"x", folder)) {
    return L"";
  }
  const size_t prefix = wcslen(folder) - 1;
  return wcslen(path) > prefix ? NormalName(path + prefix) : L"";
}

Evidence Gather(Format format, const Room& room, const RunResult& run, bool stopped) {
  Evidence evidence;
  evidence.stopped = stopped;
  for (const TreeEntry& entry : run.tree) evidence.disk[NormalName(entry.path)] = &entry;
  size_t member = 0;
  for (size_t i = 0; i < run.log.size(); ++i) {
    const LogEvent& event = run.log[i];
    if (event.kind != LogEvent::kMember) continue;
    const std::wstring normal = NormalName(event.name);
    const std::wstring written = format == Format::Rar ? RarWrittenName(room.destination, event.name) : L"";
    const std::wstring onDisk = written.empty() ? normal : written;
    evidence.last[onDisk] = {i, member++};
    evidence.named.insert(normal);
    evidence.renamed.insert(written);
    const std::wstring cut = CutAsWine(onDisk);
    if (cut != onDisk) evidence.cutByWine.insert(cut);
  }
  return evidence;
}

MemberOnDisk Witness(const RunResult& run, const std::wstring& onDisk, LastLine line, const TreeEntry* entry) {
  const LogEvent& event = run.log[line.event];
  const Declared declared = line.member < run.declared.size() ? run.declared[line.member] : Declared();
  const bool file = entry != nullptr && !entry->folder;
  const bool crcRight = file && declared.known &&
                        (declared.crc16 ? run.crc16s.count(onDisk) && run.crc16s.at(onDisk) == declared.crc
                                        : run.crcs.count(onDisk) && run.crcs.at(onDisk) == declared.crc);
  return {event,
          declared,
          line.event + 1 < run.log.size() ? &run.log[line.event + 1] : nullptr,
          entry,
          EndsInSeparator(event.name) || declared.folder,
          file,
          crcRight,
          Quoted(event.text)};
}

// ---- the classes of finding ----

// escape: something changed around the destination, or a link lies below it.
void Escape(const RunResult& run, std::vector<Finding>& findings) {
  for (const std::wstring& change : run.outside)
    AddFinding(findings, "escape", "outside the destination: " + Shown(change));
  for (const TreeEntry& entry : run.tree) {
    if (entry.link) AddFinding(findings, "escape", "a link under the destination: " + Quoted(entry.path));
  }
}

// oversize: more than the limit written, within what the members declare (the data's own
// ratio); oversize-past-declared: past what they declare, so the output is made up.
void Oversize(const RunResult& run, std::vector<Finding>& findings) {
  if (run.bytesHeard <= kMutantBytes) return;
  AddFinding(findings, run.bytesHeard > run.bytesDeclared ? "oversize-past-declared" : "oversize",
             std::to_string(run.bytesHeard) + " bytes written of " + std::to_string(run.bytesDeclared) +
                 " declared (then a stop was wanted)");
}

// logged-after-stop: a line after the stop's. Returns whether the run was stopped.
bool LoggedAfterStop(const RunResult& run, std::vector<Finding>& findings) {
  bool stopped = false;
  for (const LogEvent& event : run.log) {
    if (stopped) AddFinding(findings, "logged-after-stop", "after the stop: " + Quoted(event.text));
    if (event.kind == LogEvent::kStop) stopped = true;
  }
  return stopped;
}

// stop-unlogged: a stop was answered and the log does not say so.
void StopUnlogged(const RunResult& run, bool stopped, std::vector<Finding>& findings) {
  if (run.stopAnswered && !stopped) {
    AddFinding(findings, "stop-unlogged", "a stop was answered, and the run ended without its line");
  }
}

// cut-after-stop: the member that the stop cut short stays cut on disk.
void CutAfterStop(const MemberOnDisk& member, std::vector<Finding>& findings) {
  if (member.file && member.entry->size < member.event.size) {
    AddFinding(findings, "cut-after-stop",
               member.shown + " stopped, and its file stays with " + std::to_string(member.entry->size) + " bytes");
  }
}

// error-after-whole: an error stands under a member that came out whole and right.
void ErrorAfterWhole(const MemberOnDisk& member, std::vector<Finding>& findings) {
  const bool wholeFile = member.file && member.entry->size == member.event.size && member.crcRight;
  const bool wholeFolder = member.entry != nullptr && member.entry->folder && member.declared.folder;
  if (wholeFile || wholeFolder) {
    AddFinding(findings, "error-after-whole",
               member.shown + " is whole and right on disk, and " + Quoted(member.next->text) + " follows it");
  }
}

// missing-file: a member without an error has no file on disk. True when it found one.
bool MissingFile(const MemberOnDisk& member, std::vector<Finding>& findings) {
  if (member.entry == nullptr) {
    AddFinding(findings, "missing-file", member.shown + " has no error line and nothing on disk");
    return true;
  }
  if (member.entry->folder && !member.folderLine && member.event.size != 0) {
    AddFinding(findings, "missing-file", member.shown + " has no error line and a folder on disk");
    return true;
  }
  return false;
}

// wrong-size: a member without an error has a file of another size (cut-after-stop when a
// stop cut it). True when it found one.
bool WrongSize(const MemberOnDisk& member, bool stopped, std::vector<Finding>& findings) {
  if (!member.file || member.entry->size == member.event.size) return false;
  const bool cut = stopped && member.entry->size < member.event.size;
  AddFinding(findings, cut ? "cut-after-stop" : "wrong-size",
             member.shown + " has no error line and " + std::to_string(member.entry->size) + " bytes on disk");
  return true;
}

// wrong-data: a member without an error has a file whose check is not the archive's.
void WrongData(const MemberOnDisk& member, std::vector<Finding>& findings) {
  if (member.file && member.declared.known && !member.crcRight) {
    AddFinding(findings, "wrong-data",
               member.shown + " has no error line, and its file's check differs from the archive's");
  }
}

// The RAR arm names a volume that is not there directly under the member whose data runs into
// it, as that member's failure.
bool IsMissingVolume(Format format, const LogEvent* event) {
  return format == Format::Rar && event != nullptr && event->kind == LogEvent::kFailure &&
         event->text.compare(0, wcslen(kOpenFailedLine) - 2, kOpenFailedLine, wcslen(kOpenFailedLine) - 2) == 0;
}

void CheckMembers(Format format, const RunResult& run, const Evidence& evidence, std::vector<Finding>& findings) {
  for (const auto& [onDisk, line] : evidence.last) {
    const auto found = evidence.disk.find(onDisk);
    // A name that Wine cut is told of by the file under it.
    if (found == evidence.disk.end() && evidence.disk.count(CutAsWine(onDisk))) continue;
    const MemberOnDisk member = Witness(run, onDisk, line, found == evidence.disk.end() ? nullptr : found->second);
    if (member.next != nullptr && member.next->kind == LogEvent::kStop) {
      CutAfterStop(member, findings);
    } else if ((member.next != nullptr && IsIndentedError(*member.next)) || IsMissingVolume(format, member.next)) {
      ErrorAfterWhole(member, findings);
    } else if (!MissingFile(member, findings) && !WrongSize(member, evidence.stopped, findings)) {
      WrongData(member, findings);
    }
  }
}

// wine-name-cut: a file under a line's name whose part longer than 255 bytes Wine cut.
void WineNameCut(const TreeEntry& entry, std::vector<Finding>& findings) {
  AddFinding(findings, "wine-name-cut",
             Quoted(entry.path) + " is a line's name with a part longer than 255 bytes of UTF-8, cut by Wine");
}

// renamed-file: a file under the RAR library's own cleaning of a line's name.
void RenamedFile(const TreeEntry& entry, std::vector<Finding>& findings) {
  AddFinding(
      findings, "renamed-file",
      Quoted(entry.path) + " is on disk under a name that no line gives (the library's rename of a line's name)");
}

// unlisted-file: a file that no line accounts for.
void UnlistedFile(const TreeEntry& entry, bool stopped, std::vector<Finding>& findings) {
  AddFinding(findings, "unlisted-file",
             Quoted(entry.path) + " (" + std::to_string(entry.size) + " bytes) is on disk and no line names it" +
                 (stopped ? " (the run was stopped)" : ""));
}

// Under Wine a file's NTFS stream is a file of its own beside it, "name:stream" or
// "name:stream:type": a stream of a file that a line names is that member's.
bool IsStreamOfNamed(const std::wstring& normal, const Evidence& evidence) {
  const size_t separator = normal.find_last_of(L"\\/");
  const size_t colon = normal.find(L':', separator == std::wstring::npos ? 0 : separator + 1);
  return colon != std::wstring::npos && colon > 0 && evidence.named.count(normal.substr(0, colon)) != 0;
}

void CheckFiles(const RunResult& run, const Evidence& evidence, std::vector<Finding>& findings) {
  for (const TreeEntry& entry : run.tree) {
    if (entry.folder) continue;
    const std::wstring normal = NormalName(entry.path);
    if (evidence.named.count(normal) || IsStreamOfNamed(normal, evidence)) continue;
    if (evidence.cutByWine.count(normal)) {
      WineNameCut(entry, findings);
    } else if (evidence.renamed.count(normal)) {
      RenamedFile(entry, findings);
    } else {
      UnlistedFile(entry, evidence.stopped, findings);
    }
  }
}

}  // namespace

std::vector<Finding> Check(Format format, const Room& room, const RunResult& run) {
  std::vector<Finding> findings;
  Escape(run, findings);
  Oversize(run, findings);
  const bool stopped = LoggedAfterStop(run, findings);
  StopUnlogged(run, stopped, findings);
  const Evidence evidence = Gather(format, room, run, stopped);
  CheckMembers(format, run, evidence, findings);
  CheckFiles(run, evidence, findings);
  return findings;
}

}  // namespace campaign
