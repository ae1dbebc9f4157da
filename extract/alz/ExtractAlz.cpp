#include "extract/alz/ExtractAlz.h"

#include <algorithm>
#include <string>
#include <vector>

#include "common/Decode.h"
#include "common/MemberPath.h"
#include "common/Paths.h"
#include "common/Scoped.h"
#include "common/Text.h"
#include "extract/ArchivePassword.h"
#include "extract/OrderedWriter.h"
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
  size_t index = 0;      // the current member
  AlzEntry entry;        // ... its header
  std::wstring name;     // ... its name as written
  bool lined = false;    // ... its line is reported already
  bool partNamed = false;  // the missing part of the set is named under a member
};

// The current member's line, once.
void Line(Walk& walk) {
  if (walk.lined) return;
  walk.report.MemberLine(walk.name.c_str(), walk.entry.size, LineShape::SizeAfterComma);
  walk.lined = true;
}

// The attributes that a written file gets beyond those of a new file.
DWORD AttributesToSet(const AlzEntry& entry) {
  const DWORD kept = entry.attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
  return kept != 0 ? kept | (entry.attributes & FILE_ATTRIBUTE_ARCHIVE) : 0;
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
  // A device is never written, as if the write had failed.
  FileSink(ExtractReport& report, uint64_t size, HANDLE file) : BoundedSink(report, size), file_(file) {
    failed = GetFileType(file) != FILE_TYPE_DISK;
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
    DWORD done = 0;
    failed = failed || !WriteFile(file_, data, DWORD(size), &done, nullptr) || done != size;
    if (!failed) report_.BytesWritten(size);
  }

  HANDLE file_;
  std::vector<uint8_t> buffer_;
};

bool MemberTime(const AlzEntry& entry, FILETIME& modified) { return ZipMemberTime(entry.dosTime, nullptr, 0, modified); }

// Closes and deletes a file whose writing went wrong part-way, so that nothing cut stays behind
// looking whole; a device is never deleted.
void Discard(ScopedFileHandle& file, const std::wstring& openable) {
  const bool onDisk = GetFileType(file.get()) == FILE_TYPE_DISK;
  file.reset();
  if (onDisk) DeleteFileW(openable.c_str());
}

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
  FILETIME modified;
  OrderedWriter::PooledFile file;
  file.openable = openable;
  file.path = path;
  file.name = walk.name;
  file.size = walk.entry.size;
  file.data = std::move(sink.data);
  file.modified = MemberTime(walk.entry, modified) ? &modified : nullptr;
  file.attributes = AttributesToSet(walk.entry);
  file.damaged = result != AlzResult::Ok || sink.taken != walk.entry.size;
  walk.report.WriteLater(std::move(file));
  return Next::Member;
}

// Writes a large member into its file here, checked as PoolMember checks. A file that cannot be
// opened or written fails alone.
Next CopyMember(Walk& walk, const std::wstring& path, const std::wstring& openable) {
  // The files handed to the writers before may be this one.
  walk.report.Settle();
  ScopedFileHandle file(
      CreateFileW(openable.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) {
    // A folder of the member's name is passed over, as the writers pass over one.
    if (!IsDirectory(openable.c_str())) walk.report.Failed(Failure::CannotOpen, path.c_str(), 0);
    return Next::Member;
  }
  Line(walk);
  FileSink sink(walk.report, walk.entry.size, file.get());
  const AlzResult result = walk.archive.Extract(walk.index, sink);
  sink.Flush();
  if (sink.stopped || sink.failed || (walk.entry.encrypted && result != AlzResult::Ok)) {
    Discard(file, openable);
    if (sink.stopped) walk.report.Stopped();
    if (sink.failed) walk.report.Failed(Failure::CannotWrite, L"", 0);
    return sink.stopped ? Next::End : sink.failed ? Next::Member : Next::Retry;
  }
  FILETIME modified;
  if (MemberTime(walk.entry, modified)) SetFileTime(file.get(), nullptr, nullptr, &modified);
  if (!CloseHandle(file.release())) {
    DeleteFileW(openable.c_str());
    walk.report.Failed(Failure::CannotWrite, L"", 0);
    return Next::Member;
  }
  const DWORD attributes = AttributesToSet(walk.entry);
  if (attributes != 0) SetFileAttributesW(openable.c_str(), attributes);
  if (result != AlzResult::Ok || sink.taken != walk.entry.size) walk.report.Failed(Failure::Damaged, L"", 0);
  return Next::Member;
}

// A member no password opens: its line and the reason, or the stop that came meanwhile.
Next ReportNoPassword(Walk& walk, ArchivePassword::Answer answer) {
  if (answer == ArchivePassword::Answer::Stop) {
    walk.report.Stopped();
    return Next::End;
  }
  Line(walk);
  walk.report.Failed(Failure::NeedsPassword, L"", 0);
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

// Writes the current member under its name: a folder entry (or a name that ends in a separator)
// as the folder, a file in the folder before its name's last separator.
Next WriteMember(Walk& walk) {
  const std::wstring path = JoinOutputPath(walk.destination, walk.name);
  // A path past MAX_PATH is written in its extended-length form; Windows takes 32 767 characters.
  const std::wstring openable = OpenablePath(path);
  if (openable.size() > kLongestPathChars) {
    walk.report.Failed(Failure::CannotOpen, walk.name.c_str(), 0);
    return Next::Member;
  }
  const bool separated = IsSeparator(openable.back());
  if (walk.entry.folder || separated) {
    if (!walk.report.MakeFolder(separated ? openable : openable + L'\\')) {
      walk.report.Failed(Failure::CannotOpen, path.c_str(), 0);
    }
    return Next::Member;
  }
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
  // Characters Windows allows in no name are written as '_', as the line shows.
  walk.name = WritableMemberName(DecodeStoredName(walk.entry.name.data(), walk.entry.name.size(), walk.codePage).c_str());
  const wchar_t* name = walk.name.c_str();
  // A name that would leave the destination, that Windows would read as a device, or that holds
  // a control character, is never written.
  if (!IsSafeMemberPath(name) || HasForbiddenCharacter(name)) {
    walk.report.Failed(Failure::CannotOpen, name, 0);
    return Next::Member;
  }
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
  report.Started(unsigned(archive.members()), bytes);
}

}  // namespace

ExtractOutcome ExtractAlz(const ExtractJob& job, ExtractReport& report) {
  AlzArchive archive;
  if (!archive.Open(job.archive)) return ExtractOutcome::NotThisFormat;
  Start(report, archive);
  OrderedWriter ordered(report);
  Walk walk(ordered, archive, job);
  for (; walk.index < archive.members(); ++walk.index) {
    // Between members, as members without data ask nowhere else.
    if (walk.index > 0 && ordered.StopWanted()) {
      ordered.Stopped();
      return ExtractOutcome::Done;
    }
    const Next next = ExtractCurrent(walk);
    if (next == Next::End) return ExtractOutcome::Done;
    if (next == Next::Lost) break;
  }
  // The headers break off before the archive's end: the members after the last one read are
  // lost, to damage or to the part that is missing, named once.
  if (archive.whole()) return ExtractOutcome::Done;
  if (archive.missingPart().empty()) {
    ordered.Failed(Failure::ArchiveDamaged, L"", 0);
  } else if (!walk.partNamed) {
    ordered.Failed(Failure::CannotOpen, archive.missingPart().c_str(), 0);
  }
  return ExtractOutcome::Done;
}
