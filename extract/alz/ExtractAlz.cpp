#include "extract/alz/ExtractAlz.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "common/Decode.h"
#include "common/DownloadMark.h"
#include "common/MemberPath.h"
#include "common/OutputFile.h"
#include "common/Paths.h"
#include "common/Text.h"
#include "common/WindowsNames.h"
#include "extract/ArchivePassword.h"
#include "extract/FolderTimes.h"
#include "extract/OrderedWriter.h"
#include "extract/WrittenNames.h"
#include "extract/alz/AlzArchive.h"
#include "extract/zip/ZipTime.h"

namespace {

// A large member is written in blocks of this size, as the ZIP walk copies.
constexpr size_t kCopyBytes = 256 * 1024;
// The methods the library decodes: stored, bzip2, deflate.
constexpr unsigned kLastKnownMethod = 2;

// What the walk does after a member: End after a stop, Retry reads the member again with another
// password, Lost passes over the rest, which a missing part holds.
enum class Next { Member, End, Retry, Lost };

struct Walk {
  Walk(OrderedWriter& report, AlzArchive& archive, const ExtractJob& job)
      : report(report), archive(archive), destination(job.destination), codePage(job.codePage), password(report) {}

  OrderedWriter& report;
  AlzArchive& archive;
  const wchar_t* destination;
  unsigned codePage;
  ArchivePassword password;
  FolderTimes folders;    // of the folder entries
  WrittenNames written;   // the run's names
  size_t index = 0;      // the current member
  AlzEntry entry;        // ... its header
  std::wstring name;     // ... its name as written
  bool lined = false;    // ... its line is reported already
  bool partNamed = false;  // the missing part of the set is named under a member
};

// The current member's line, once.
void Line(Walk& walk) {
  if (walk.lined) return;
  walk.report.MemberLine(walk.name.c_str(), walk.entry.size);
  walk.lined = true;
}

// The attributes that a written file gets beyond those of a new file.
DWORD MemberAttributes(const AlzEntry& entry) { return FileAttributesFromDos(entry.attributes); }

std::optional<FILETIME> MemberTime(const AlzEntry& entry) {
  FILETIME modified;
  if (!ZipMemberTime(entry.dosTime, nullptr, 0, modified)) return std::nullopt;
  return modified;
}

// Takes a member's data up to its declared size: more is damage, and halts the member, as a
// header can claim any size.
class BoundedSink : public AlzSink {
 public:
  BoundedSink(ExtractReport& report, uint64_t size) : report_(report), declared_(size) {}
  void Take(const uint8_t* block, size_t size) final {
    const size_t room = size_t(std::min<uint64_t>(size, declared_ - taken));
    over = over || room < size;
    taken += room;
    if (room > 0) Keep(block, room);
  }
  bool GoOn() final {
    stopped = !over && !failed && report_.StopWanted();
    return !over && !failed && !stopped;
  }

  uint64_t taken = 0;
  bool over = false;     // there was more data than declared
  bool failed = false;   // the data could not be kept
  bool stopped = false;  // the user asked to stop

 protected:
  virtual void Keep(const uint8_t* block, size_t size) = 0;

  ExtractReport& report_;

 private:
  uint64_t declared_;
};

// Collects a small member in memory, for the writers.
class MemorySink final : public BoundedSink {
 public:
  MemorySink(ExtractReport& report, uint64_t size) : BoundedSink(report, size) { data.reserve(size_t(size)); }

  std::vector<char> data;

 private:
  void Keep(const uint8_t* block, size_t size) override { data.insert(data.end(), block, block + size); }
};

// Writes a large member into its file as it comes, kCopyBytes at a time.
class FileSink final : public BoundedSink {
 public:
  FileSink(ExtractReport& report, uint64_t size, OutputFile& file) : BoundedSink(report, size), file_(file) {
    buffer_.reserve(kCopyBytes);
  }
  // Writes what is held.
  void Flush() {
    if (!buffer_.empty()) Write(buffer_.data(), buffer_.size());
    buffer_.clear();
  }

 private:
  // A block as large as a copy's is written as it is; smaller ones are gathered.
  void Keep(const uint8_t* block, size_t size) override {
    if (buffer_.empty() && size >= kCopyBytes) {
      Write(block, size);
      return;
    }
    buffer_.insert(buffer_.end(), block, block + size);
    if (buffer_.size() >= kCopyBytes) Flush();
  }

  void Write(const uint8_t* data, size_t size) {
    failed = failed || !file_.Write(data, size);
    if (!failed) report_.BytesWritten(size);
  }

  OutputFile& file_;
  std::vector<uint8_t> buffer_;
};

// Decodes the member whole and hands it to the writers; its line follows once it is written,
// damage under it. Data that fails is kept as far as it came, but for an encrypted member's,
// which says the password was wrong after all.
Next PoolMember(Walk& walk, const std::wstring& path, const std::wstring& openable) {
  MemorySink sink(walk.report, walk.entry.size);
  const AlzResult result = walk.archive.Extract(walk.index, sink);
  if (sink.stopped) {
    walk.report.Stopped();
    return Next::End;
  }
  if (walk.entry.encrypted && result != AlzResult::Ok) return Next::Retry;
  OrderedWriter::PooledFile file;
  file.openable = openable;
  file.path = path;
  file.name = walk.name;
  file.size = walk.entry.size;
  file.data = std::move(sink.data);
  file.modified = MemberTime(walk.entry);
  file.attributes = MemberAttributes(walk.entry);
  file.damaged = result != AlzResult::Ok || sink.taken != walk.entry.size;
  walk.report.WriteLater(std::move(file));
  return Next::Member;
}

// Writes a large member into its file here, checked as PoolMember checks. A file that cannot be
// created or written fails alone, and leaves nothing cut behind.
Next CopyMember(Walk& walk, const std::wstring& path, const std::wstring& openable) {
  OutputFile file;
  // A folder of the member's name is passed over, as the writers pass over one.
  if (!walk.report.CreateLarge(file, openable, path, [&walk] { Line(walk); })) return Next::Member;
  FileSink sink(walk.report, walk.entry.size, file);
  const AlzResult result = walk.archive.Extract(walk.index, sink);
  sink.Flush();
  if (sink.stopped) {
    walk.report.Stopped();
    return Next::End;
  }
  if (sink.failed) {
    walk.report.Failed(Failure::CannotWrite);
    return Next::Member;
  }
  // Data that fails after the check byte passed says the password was wrong after all.
  if (walk.entry.encrypted && result != AlzResult::Ok) return Next::Retry;
  const std::optional<FILETIME> modified = MemberTime(walk.entry);
  if (!file.Finish(modified ? &*modified : nullptr, MemberAttributes(walk.entry), walk.report.downloadMark())) {
    walk.report.Failed(Failure::CannotWrite);
    return Next::Member;
  }
  if (result != AlzResult::Ok || sink.taken != walk.entry.size) walk.report.Failed(Failure::Damaged);
  return Next::Member;
}

// A member no password opens: its line and the reason, or the stop that came meanwhile.
Next ReportNoPassword(Walk& walk, ArchivePassword::Answer answer) {
  if (answer == ArchivePassword::Answer::Stop) {
    walk.report.Stopped();
    return Next::End;
  }
  Line(walk);
  walk.report.Failed(Failure::NeedsPassword);
  return Next::Member;
}

// Asks for the password of an encrypted member until one passes its check byte or the user gives
// up; true when one passed. Otherwise `next` says whether the walk goes on.
bool Unlock(Walk& walk, bool wrong, Next& next) {
  for (;; wrong = true) {
    const ArchivePassword::Answer answer = walk.password.Get(wrong);
    if (answer != ArchivePassword::Answer::Have) {
      next = ReportNoPassword(walk, answer);
      return false;
    }
    if (walk.archive.SetPassword(walk.password.secret(), walk.codePage) && walk.archive.PasswordOpens(walk.index)) {
      return true;
    }
  }
}

// The output path: destination, a backslash unless it already ends in one, the name.
std::wstring JoinOutputPath(const wchar_t* destination, const std::wstring& name) {
  std::wstring path(destination);
  if (path.empty() || path.back() != L'\\') path += L'\\';
  return path + name;
}

// A folder entry, whose folder is made: it gets its stored time at the run's end.
Next FolderEntry(Walk& walk, const std::wstring& folder, const std::wstring& path) {
  if (!walk.report.MakeFolder(folder)) {
    walk.report.Failed(Failure::CannotOpen, path.c_str(), 0);
    return Next::Member;
  }
  const std::optional<FILETIME> modified = MemberTime(walk.entry);
  if (modified) walk.folders.Remember(folder, *modified);
  return Next::Member;
}

// Writes the current member under its name: one that ends in a separator as the folder, any
// other as a file in the folder before its name's last separator.
Next WriteMember(Walk& walk) {
  const std::wstring path = JoinOutputPath(walk.destination, walk.name);
  // A path past MAX_PATH is written in its extended-length form; Windows takes 32 767 characters.
  const std::wstring openable = OpenablePath(path);
  if (openable.size() > kLongestPathChars) {
    walk.report.Failed(Failure::CannotOpen, walk.name.c_str(), 0);
    return Next::Member;
  }
  if (IsSeparator(openable.back())) return FolderEntry(walk, openable, path);
  size_t folderLength = openable.size();
  while (folderLength > 0 && !IsSeparator(openable[folderLength - 1])) --folderLength;
  // A folder that cannot be made fails the file's creation, which says so.
  walk.report.MakeFolder(openable.substr(0, folderLength));
  for (bool wrong = false;; wrong = true) {
    Next next;
    if (walk.entry.encrypted && !Unlock(walk, wrong, next)) return next;
    // Small members are written on the pool's threads, larger ones here.
    next = walk.entry.size <= OrderedWriter::kLargestPooledBytes ? PoolMember(walk, path, openable)
                                                                 : CopyMember(walk, path, openable);
    if (next != Next::Retry) return next;
  }
}

// Takes the current member's header, checks what can be known before its data, and writes it.
Next ExtractCurrent(Walk& walk) {
  walk.entry = walk.archive.Entry(walk.index);
  // A header that runs into a missing part is no member's: the library read the last part's
  // tail for it. The walk ends there, and the part is named after it.
  if (!walk.archive.missingPart().empty() && walk.entry.dataStart > walk.archive.joinedBytes()) return Next::Lost;
  walk.report.MemberBegins(walk.entry.size);
  walk.lined = false;
  const std::wstring decoded = DecodeStoredName(walk.entry.name.data(), walk.entry.name.size(), walk.codePage);
  // The name as Windows keeps it, with '_' for the characters it allows in no name, as the line
  // shows.
  std::wstring writable = WritableMemberName(WindowsMemberName(decoded.c_str()).c_str());
  // A name that would leave the destination, or that holds a control character, is never
  // written.
  if (!IsSafeMemberPath(writable.c_str()) || HasForbiddenCharacter(writable.c_str())) {
    walk.report.Failed(Failure::CannotOpen, writable.empty() ? decoded.c_str() : writable.c_str(), 0);
    return Next::Member;
  }
  // A folder entry's name is claimed as a folder's.
  if (walk.entry.folder && !IsSeparator(writable.back())) writable += L'\\';
  walk.name = walk.written.Claim(writable);
  if (!walk.entry.folder && walk.entry.method > kLastKnownMethod) {
    walk.report.Failed(Failure::CannotOpen, (walk.name + L" (method " + std::to_wstring(walk.entry.method) + L")").c_str(), 0);
    return Next::Member;
  }
  // Its data runs into a part of the set that is not there.
  const std::wstring& missing = walk.archive.missingPart();
  if (!missing.empty() && walk.entry.dataEnd > walk.archive.joinedBytes()) {
    Line(walk);
    walk.report.Failed(Failure::CannotOpen, missing.c_str(), 0);
    walk.partNamed = true;
    return Next::Member;
  }
  return WriteMember(walk);
}

// Starts the progress text with the totals of the headers, which the library read on opening.
void Start(ExtractReport& report, const AlzArchive& archive) {
  uint64_t bytes = 0;
  for (size_t i = 0; i < archive.members(); ++i) bytes += archive.Entry(i).size;
  report.Started(ArchiveFormat::Alz);
  report.Totals(unsigned(archive.members()), bytes);
}

// Walks the members in turn, until the last or a stop. The headers may break off before the
// archive's end: the members after the last one read are lost, to damage or to the part that is
// missing, named once.
void WalkMembers(Walk& walk) {
  for (; walk.index < walk.archive.members(); ++walk.index) {
    // Between members, as members without data ask nowhere else.
    if (walk.index > 0 && walk.report.StopWanted()) {
      walk.report.Stopped();
      return;
    }
    const Next next = ExtractCurrent(walk);
    if (next == Next::End) return;
    if (next == Next::Lost) break;
  }
  if (walk.archive.whole()) return;
  if (walk.archive.missingPart().empty()) {
    walk.report.Failed(Failure::ArchiveDamaged);
  } else if (!walk.partNamed) {
    walk.report.Failed(Failure::CannotOpen, walk.archive.missingPart().c_str(), 0);
  }
}

}  // namespace

ExtractOutcome ExtractAlz(const ExtractJob& job, ExtractReport& report) {
  AlzArchive archive;
  if (!archive.Open(job.archive)) return ExtractOutcome::NotThisFormat;
  Start(report, archive);
  OrderedWriter ordered(report);
  ordered.SetDownloadMark(ReadDownloadMark(job.archive));
  Walk walk(ordered, archive, job);
  WalkMembers(walk);
  ordered.Finish();
  walk.folders.Apply();
  return ExtractOutcome::Done;
}
