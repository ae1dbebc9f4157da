#include "extract/zip/ExtractZip.h"

#include <algorithm>
#include <cwchar>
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
#include "extract/zip/ZipAttributes.h"
#include "extract/zip/ZipFile.h"
#include "extract/zip/ZipFormat.h"
#include "extract/zip/ZipMemberData.h"
#include "extract/zip/ZipTime.h"

namespace {

constexpr size_t kBlockBytes = ZipMemberData::kBlockBytes;
// A large member is copied in blocks of this size: large enough that the copy costs little
// beside inflating, and inflated and written in about a millisecond, well inside the pump's
// 10 ms.
constexpr size_t kCopyBytes = 256 * 1024;
// The longest name and extra field a header can hold.
constexpr size_t kNameBytes = 0xFFFF;
constexpr size_t kExtraBytes = 0xFFFF;

// What the walk does after a member; Retry reads the member again with another password, Lost
// ends it where the central directory can no longer be read.
enum class Next { Member, End, Retry, Lost };

// A member's entry as the totals pass read it: its stored name and extra field in the listing's
// bytes, so that the member can still be named once the archive is cut under the run.
struct ListedEntry {
  uint64_t size;  // uncompressed
  uLong flag;
  size_t at;  // where its name begins in Listing::bytes; its extra field follows
  uLong nameBytes;
  uLong extraBytes;
};

struct Listing {
  std::vector<ListedEntry> entries;
  std::vector<char> bytes;
  bool whole = false;    // the pass read the directory to its end
  bool stopped = false;  // the user stopped the run during the pass
};

struct Walk {
  Walk(OrderedWriter& report, unzFile zip, const ExtractJob& job)
      : report(report),
        zip(zip),
        destination(job.destination),
        codePage(job.codePage),
        name(kNameBytes),
        extra(kExtraBytes),
        password(report) {}

  OrderedWriter& report;
  unzFile zip;
  const wchar_t* destination;
  unsigned codePage;
  // The current member's stored name and extra field, read with its header (timestamps come
  // from there).
  std::vector<char> name;
  std::vector<unsigned char> extra;
  ZipMemberData data;  // the current member's data
  ArchivePassword password;
  FolderTimes folders;   // of the folder entries
  WrittenNames written;  // the run's names
  bool lined = false;    // the current member's line is reported already
};

// The current member's line, once.
void MemberLine(Walk& walk, const wchar_t* name, const unz_file_info64& info) {
  if (walk.lined) return;
  walk.report.MemberLine(name, info.uncompressed_size);
  walk.lined = true;
}

UINT NameCodePage(const Walk& walk, const unz_file_info64& info) {
  return (info.flag & kUtf8NameFlag) ? CP_UTF8 : walk.codePage;
}

// The bytes of the current member's stored name and of its extra field that the header gave.
size_t StoredNameSize(const Walk& walk, const unz_file_info64& info) {
  return std::min<size_t>(info.size_filename, walk.name.size());
}
size_t ExtraSize(const Walk& walk, const unz_file_info64& info) {
  return std::min<size_t>(info.size_file_extra, walk.extra.size());
}

// The stored name that decodes to nothing, only for showing in the log: its ASCII bytes, with
// '?' for the others.
std::wstring ReadableName(const Walk& walk, const unz_file_info64& info) {
  std::wstring name;
  for (size_t i = 0; i < StoredNameSize(walk, info); ++i) {
    const unsigned char c = static_cast<unsigned char>(walk.name[i]);
    name += (c >= 0x20 && c < 0x7F) ? wchar_t(c) : L'?';
  }
  return name;
}

// The name of the member whose entry was read last: the writer's exact name, where it left one
// beside the name in its code page, needs no row. Empty when it decodes to nothing.
std::wstring DecodedName(const Walk& walk, const unz_file_info64& info) {
  const size_t stored = StoredNameSize(walk, info);
  const std::string unicodePath =
      (info.flag & kUtf8NameFlag) ? std::string()
                                  : UnicodePathName(walk.extra.data(), ExtraSize(walk, info), walk.name.data(), stored);
  return unicodePath.empty() ? DecodeStoredName(walk.name.data(), stored, NameCodePage(walk, info))
                             : DecodeStoredName(unicodePath.data(), unicodePath.size(), CP_UTF8);
}

// What follows the name of a member whose method is not read here: " (method 14: LZMA)".
std::wstring MethodNote(uLong method) {
  static const struct {
    uLong method;
    const wchar_t* name;
  } kKnown[] = {{1, L"Shrink"}, {6, L"Implode"}, {9, L"Deflate64"}, {12, L"BZip2"}, {14, L"LZMA"}, {93, L"Zstandard"},
                {95, L"XZ"},    {96, L"JPEG"},   {97, L"WavPack"},  {98, L"PPMd"},  {99, L"AES"}};
  for (const auto& known : kKnown) {
    if (known.method == method) return L" (method " + std::to_wstring(method) + L": " + known.name + L")";
  }
  return L" (method " + std::to_wstring(method) + L")";
}

// The output path: destination, a backslash unless it already ends in one, the name.
std::wstring JoinOutputPath(const wchar_t* destination, const wchar_t* name) {
  std::wstring path(destination);
  if (path.empty() || path.back() != L'\\') path += L'\\';
  return path + name;
}

bool MemberTime(const Walk& walk, const unz_file_info64& info, FILETIME& modified) {
  return ZipMemberTime(info.dosDate, walk.extra.data(), ExtraSize(walk, info), modified);
}

DWORD MemberAttributes(const unz_file_info64& info) { return ZipMemberAttributes(info.version, info.external_fa); }

// A folder entry, whose folder is made: it gets its stored time at the run's end.
Next FolderEntry(Walk& walk, const std::wstring& folder, const unz_file_info64& info) {
  FILETIME modified;
  if (MemberTime(walk, info, modified)) walk.folders.Remember(folder, modified);
  return Next::Member;
}

// Copies the open member's data to a new file at `path` (opened as `openable`), logging its
// line. Data that the reader finds damaged (its length, CRC or authentication code) is kept as
// far as it came, with the damage under its line. A file that cannot be created or written
// fails alone, and leaves nothing cut behind: the walk goes on with the next member.
Next CopyMember(Walk& walk, const wchar_t* name, const std::wstring& path, const std::wstring& openable,
                const unz_file_info64& info) {
  OutputFile file;
  // A folder of the member's name is passed over.
  if (!walk.report.CreateLarge(file, openable, path, [&] { MemberLine(walk, name, info); })) return Next::Member;
  std::vector<uint8_t> block(kCopyBytes);
  while (!walk.data.done()) {
    const size_t read = walk.data.Read(block.data(), block.size());
    if (!file.Write(block.data(), read)) {
      walk.report.Failed(Failure::CannotWrite);
      return Next::Member;
    }
    walk.report.BytesWritten(read);
    if (walk.report.StopWanted()) {
      file.Discard();
      walk.report.Stopped();
      return Next::End;
    }
  }
  const ZipDataResult result = walk.data.Finish();
  if (result == ZipDataResult::WrongPassword) return Next::Retry;
  FILETIME modified;
  if (!file.Finish(MemberTime(walk, info, modified) ? &modified : nullptr, MemberAttributes(info),
                   walk.report.downloadMark())) {
    walk.report.Failed(Failure::CannotWrite);
    return Next::Member;
  }
  // Damaged data is kept as far as it came, with its line.
  if (result != ZipDataResult::Ok) walk.report.Failed(Failure::Damaged);
  return Next::Member;
}

// Decodes the open member whole, asking about a stop between blocks, and hands it to the
// writers; its line follows once it is written. Checked as CopyMember checks: damage is
// reported under the line, and damaged data is written as far as it came.
Next PoolMember(Walk& walk, const wchar_t* name, const std::wstring& path, const std::wstring& openable,
                const unz_file_info64& info) {
  std::vector<char> data(size_t(info.uncompressed_size));
  size_t have = 0;
  uint8_t spare;
  while (!walk.data.done()) {
    // Once the declared size is there, the reader is read on to its end, where it checks.
    const size_t room = std::min(kBlockBytes, data.size() - have);
    have += room > 0 ? walk.data.Read(reinterpret_cast<uint8_t*>(data.data()) + have, room) : walk.data.Read(&spare, 1);
    if (walk.report.StopWanted()) {
      walk.report.Stopped();
      return Next::End;
    }
  }
  data.resize(have);
  // The reader gives no more than the declared size; whether there was more, it checks.
  const ZipDataResult result = walk.data.Finish();
  if (result == ZipDataResult::WrongPassword) return Next::Retry;
  OrderedWriter::PooledFile file;
  file.openable = openable;
  file.path = path;
  file.name = name;
  file.size = info.uncompressed_size;
  file.data = std::move(data);
  FILETIME modified;
  if (MemberTime(walk, info, modified)) file.modified = modified;
  file.attributes = MemberAttributes(info);
  file.damaged = result != ZipDataResult::Ok;
  walk.report.WriteLater(std::move(file));
  return Next::Member;
}

// A member no password opens: its line and the reason, or the stop that came meanwhile.
Next ReportNoPassword(Walk& walk, const wchar_t* name, const unz_file_info64& info, ArchivePassword::Answer answer) {
  if (answer == ArchivePassword::Answer::Stop) {
    walk.report.Stopped();
    return Next::End;
  }
  MemberLine(walk, name, info);
  walk.report.Failed(Failure::NeedsPassword);
  return Next::Member;
}

// Opens the current member's data, asking for the password of an encrypted one until it opens
// or the user gives up; true when it is open. Otherwise the member's failure is reported, and
// `next` says whether the walk goes on.
bool OpenData(Walk& walk, const wchar_t* name, const unz_file_info64& info, bool wrongBefore, Next& next) {
  next = Next::Member;
  const bool encrypted = (info.flag & kEncryptedFlag) != 0;
  if (encrypted) {
    const ArchivePassword::Answer answer = walk.password.Get(wrongBefore);
    if (answer != ArchivePassword::Answer::Have) {
      next = ReportNoPassword(walk, name, info, answer);
      return false;
    }
  }
  for (;;) {
    const Secret& secret = walk.password.secret();
    const ZipPassword password = {secret.data(), secret.length(), walk.codePage};
    const ZipDataResult opened =
        walk.data.Open(walk.zip, info, walk.extra.data(), ExtraSize(walk, info), encrypted ? &password : nullptr);
    switch (opened) {
      case ZipDataResult::Ok:
        return true;
      case ZipDataResult::WrongPassword:
      case ZipDataResult::NeedsPassword:
        // Archives may mix passwords: one that does not open this member is asked for again.
        {
          const ArchivePassword::Answer answer = walk.password.Get(true);
          if (answer == ArchivePassword::Answer::Have) continue;
          next = ReportNoPassword(walk, name, info, answer);
        }
        return false;
      case ZipDataResult::UnsupportedMethod:
      case ZipDataResult::UnsupportedEncryption:
        walk.report.Failed(Failure::CannotOpen, (std::wstring(name) + MethodNote(walk.data.method())).c_str(), 0);
        return false;
      default:
        walk.report.Failed(Failure::CannotOpen, name, 0);
        return false;
    }
  }
}

// Writes the member under `name`: a name that ends in a separator is a folder entry, any
// other a file in the folder before its last separator.
Next WriteMember(Walk& walk, const wchar_t* name, const unz_file_info64& info) {
  const std::wstring path = JoinOutputPath(walk.destination, name);
  // A path past MAX_PATH is written in its extended-length form; Windows takes 32 767 characters.
  const std::wstring openable = OpenablePath(path);
  if (openable.size() > kLongestPathChars) {
    walk.report.Failed(Failure::CannotOpen, name, 0);
    return Next::Member;
  }
  size_t folderLength = openable.size();
  while (folderLength > 0 && !IsSeparator(openable[folderLength - 1])) --folderLength;
  // A folder entry that cannot be made goes on as a file, whose open fails and says so.
  const bool made = walk.report.MakeFolder(openable.substr(0, folderLength));
  if (made && folderLength == openable.size()) return FolderEntry(walk, openable, info);
  for (bool wrong = false;; wrong = true) {
    Next next;
    if (!OpenData(walk, name, info, wrong, next)) return next;
    // Small members are written on the pool's threads, larger ones here.
    next = info.uncompressed_size <= OrderedWriter::kLargestPooledBytes ? PoolMember(walk, name, path, openable, info)
                                                                        : CopyMember(walk, name, path, openable, info);
    if (next != Next::Retry) return next;
  }
}

Next ExtractCurrent(Walk& walk) {
  unz_file_info64 info;
  if (unzGetCurrentFileInfo64(walk.zip, &info, walk.name.data(), uLong(walk.name.size()), walk.extra.data(),
                              uLong(walk.extra.size()), nullptr, 0) != UNZ_OK) {
    // The central directory's entry is unreadable: what is damaged is the archive, from here on.
    return Next::Lost;
  }
  walk.report.MemberBegins(info.uncompressed_size);
  walk.lined = false;
  const std::wstring decoded = DecodedName(walk, info);
  if (decoded.empty()) {
    walk.report.Failed(Failure::CannotOpen, ReadableName(walk, info).c_str(), 0);
    return Next::Member;
  }
  // The name as Windows keeps it, with '_' for the characters it allows in no name, as the line
  // shows.
  const std::wstring writable = WritableMemberName(WindowsMemberName(decoded.c_str()).c_str());
  // A name that would leave the destination, or that holds a control character, is never
  // written.
  if (!IsSafeMemberPath(writable.c_str()) || HasForbiddenCharacter(writable.c_str())) {
    walk.report.Failed(Failure::CannotOpen, writable.empty() ? decoded.c_str() : writable.c_str(), 0);
    return Next::Member;
  }
  return WriteMember(walk, walk.written.Claim(writable).c_str(), info);
}

// Starts the run and its progress text with the central directory's totals, and gives what it
// read of the entries. Walking the directory once more costs little next to writing the members,
// but a directory of many thousand entries takes long enough that the dialog must answer
// meanwhile.
Listing Start(ExtractReport& report, unzFile zip) {
  report.Started(ArchiveFormat::Zip);
  unz_global_info64 global;
  if (unzGetGlobalInfo64(zip, &global) != UNZ_OK) global.number_entry = 0;
  unsigned long long bytes = 0;
  Listing listing;
  std::vector<char> read(kNameBytes + kExtraBytes);
  char* extra = read.data() + kNameBytes;
  unz_file_info64 info;
  int result = unzGoToFirstFile(zip);
  for (; result == UNZ_OK; result = unzGoToNextFile(zip)) {
    if (report.StopWanted()) {
      listing.stopped = true;
      return listing;
    }
    if (unzGetCurrentFileInfo64(zip, &info, read.data(), kNameBytes, extra, kExtraBytes, nullptr, 0) != UNZ_OK) break;
    const uLong nameBytes = std::min<uLong>(info.size_filename, kNameBytes);
    const uLong extraBytes = std::min<uLong>(info.size_file_extra, kExtraBytes);
    listing.entries.push_back({info.uncompressed_size, info.flag, listing.bytes.size(), nameBytes, extraBytes});
    listing.bytes.insert(listing.bytes.end(), read.data(), read.data() + nameBytes);
    listing.bytes.insert(listing.bytes.end(), extra, extra + extraBytes);
    bytes += info.uncompressed_size;
  }
  listing.whole = result == UNZ_END_OF_LIST_OF_FILE;
  report.Totals(unsigned(global.number_entry), bytes);
  return listing;
}

// The members that the directory listed when the run began and that the walk, from the entry
// `from` on, could not read: the archive was cut or overwritten under it. Each gets its line, so
// that the user sees which files are missing; what the listing could not read either is the
// archive's damage.
void ReportLost(Walk& walk, const Listing& listing, size_t from) {
  for (size_t i = from; i < listing.entries.size(); ++i) {
    const ListedEntry& entry = listing.entries[i];
    const char* stored = listing.bytes.data() + entry.at;
    std::copy(stored, stored + entry.nameBytes, walk.name.begin());
    std::copy(stored + entry.nameBytes, stored + entry.nameBytes + entry.extraBytes, walk.extra.begin());
    unz_file_info64 info = {};
    info.flag = entry.flag;
    info.size_filename = entry.nameBytes;
    info.size_file_extra = entry.extraBytes;
    const std::wstring decoded = DecodedName(walk, info);
    const std::wstring shown = WritableMemberName(WindowsMemberName(decoded.c_str()).c_str());
    walk.report.MemberBegins(entry.size);
    walk.report.MemberLine(shown.empty() ? ReadableName(walk, info).c_str() : shown.c_str(), entry.size);
    walk.report.Failed(Failure::Damaged);
  }
  if (!listing.whole || listing.entries.size() <= from) walk.report.Failed(Failure::ArchiveDamaged);
}

}  // namespace

ExtractOutcome ExtractZip(const ExtractJob& job, ExtractReport& report) {
  ScopedZip zip(OpenZip(job.archive));
  if (!zip) return ExtractOutcome::NotThisFormat;
  const Listing listing = Start(report, zip.get());
  if (listing.stopped) {
    report.Stopped();
    return ExtractOutcome::Done;
  }
  OrderedWriter ordered(report);
  ordered.SetDownloadMark(ReadDownloadMark(job.archive));
  Walk walk(ordered, zip.get(), job);
  size_t walked = 0;
  Next next = Next::Member;
  int result = unzGoToFirstFile(zip.get());
  while (result == UNZ_OK && (next = ExtractCurrent(walk)) == Next::Member) {
    ++walked;
    result = unzGoToNextFile(zip.get());
  }
  // The central directory breaks off before its end: the members after the last one read are lost.
  if (next == Next::Lost || (result != UNZ_OK && result != UNZ_END_OF_LIST_OF_FILE)) ReportLost(walk, listing, walked);
  ordered.Finish();
  walk.folders.Apply();
  return ExtractOutcome::Done;
}
