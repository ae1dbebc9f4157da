#include "extract/rar/RarSink.h"

#include <algorithm>
#include <cwchar>
#include <optional>
#include <string>

namespace {

// A header's HostOS for archives made on Windows, whose attributes the library restores.
constexpr unsigned kWindowsHost = 2;

// The attributes that the library would set beyond those of a new file: an archive from Windows
// keeps its own, one from elsewhere gets those of a new file.
DWORD AttributesToSet(const RARHeaderDataEx& header) {
  if (header.HostOS != kWindowsHost || header.FileAttr == FILE_ATTRIBUTE_ARCHIVE) return 0;
  return header.FileAttr != 0 ? header.FileAttr : FILE_ATTRIBUTE_NORMAL;
}

// Gives a large file its whole size before its data, as the library does, which makes the
// writes that follow cheaper; not when the data is packed more than a thousandfold, as a
// header can claim any size. A file whose data comes short is cut back to it afterwards.
void Preallocate(OutputFile& file, const RARHeaderDataEx& header) {
  if (PackedSizeOf(header) * 1024 > SizeOf(header)) file.SetLength(SizeOf(header));
}

// Small members go into memory for the writers, larger ones into a file opened here.
bool Pooled(const RARHeaderDataEx& header) { return SizeOf(header) <= OrderedWriter::kLargestPooledBytes; }

// Hands the data in memory to the writers; the member's line comes from them.
void WriteLater(RarWalk& walk, const RARHeaderDataEx& header, const wchar_t* path,
                const std::optional<FILETIME>& modified) {
  OrderedWriter::PooledFile file;
  file.openable = path;
  file.path = path;
  file.name = walk.member.lineName;
  file.size = walk.member.size;
  file.data = std::move(walk.sink.data);
  file.modified = modified;
  file.attributes = AttributesToSet(header);
  file.damaged = walk.member.written != walk.member.size;
  file.createFailsUnderLine = true;
  walk.report.WriteLater(std::move(file));
  walk.member.lined = true;
}

// Cuts the file written here back to its data when that came short, finishes it with its time
// and attributes, and reports what went wrong.
void CloseWritten(RarWalk& walk, const RARHeaderDataEx& header, const std::optional<FILETIME>& modified) {
  RarSink& sink = walk.sink;
  const bool damaged = walk.member.written != walk.member.size;
  if (sink.writeFailed || (damaged && !sink.file.SetLength(walk.member.written)) ||
      !sink.file.Finish(modified ? &*modified : nullptr, AttributesToSet(header), walk.report.downloadMark())) {
    sink.file.Discard();
    walk.report.Failed(Failure::CannotWrite);
    return;
  }
  // With no checksum of the data the library takes data shorter than declared as whole.
  if (damaged) walk.report.Failed(Failure::Damaged);
}

}  // namespace

// A file of known size, at a path that the library would open as it is: shorter than MAX_PATH
// (the names as Windows keeps them end in no dot or space). Under Wine the library's own
// writing costs about 0.19 ms more per file (a look for the name before creating it, its
// handle's type, its attributes set by name), and files written here can go to the writers.
// Folders, links, members continued from a volume before, and every member from one whose data
// went past its size on, are left to the library.
bool IsWrittenHere(const RarWalk& walk, const RARHeaderDataEx& header, const wchar_t* path) {
  const size_t length = wcslen(path);
  return !walk.sink.libraryOnly && !(header.Flags & (RHDF_DIRECTORY | RHDF_SPLITBEFORE)) && header.RedirType == 0 &&
         SizeOf(header) != kUnknownSize && length > 0 && length < MAX_PATH;
}

// Data past the declared size is the data of the NTFS streams stored with the member, or the
// member's own when its header lies; either is left to the library, which alone writes streams
// (the walk's ReportUnsaid tells them apart).
void TakeData(RarWalk& walk, const char* block, size_t bytes) {
  RarSink& sink = walk.sink;
  RarMember& member = walk.member;
  if (sink.to == RarSink::To::Library) {
    member.written += bytes;
    walk.report.BytesWritten(bytes);
    return;
  }
  const size_t own = size_t(std::min<uint64_t>(bytes, member.size - std::min(member.size, member.written)));
  if (own < bytes) sink.pastSize = true;
  member.written += own;
  if (sink.to == RarSink::To::Memory) {
    sink.data.insert(sink.data.end(), block, block + own);
    return;  // the writers count these bytes once they are on disk
  }
  if (!sink.writeFailed) sink.writeFailed = !sink.file.Write(block, own);
  walk.report.BytesWritten(own);
}

int TestIntoSink(RarWalk& walk, const RARHeaderDataEx& header, const wchar_t* path) {
  RarSink& sink = walk.sink;
  const wchar_t* last = wcsrchr(path, L'\\');
  // A folder that cannot be made fails the file's creation, which says so.
  walk.report.MakeFolder(std::wstring(path, last != nullptr ? size_t(last - path + 1) : 0));
  sink.writeFailed = false;
  if (Pooled(header)) {
    sink.to = RarSink::To::Memory;
    sink.data.clear();
    sink.data.reserve(size_t(SizeOf(header)));
  } else {
    const OutputFile::Outcome created = sink.file.Create(path);
    if (created == OutputFile::Outcome::IsFolder || created == OutputFile::Outcome::CannotCreate) {
      RARProcessFileW(walk.archive.handle.get(), RAR_SKIP, nullptr, nullptr);
      return ERAR_ECREATE;
    }
    sink.to = RarSink::To::File;
    // Like the library, nothing is written into a device, as if the write had failed.
    sink.writeFailed = created == OutputFile::Outcome::IsDevice;
    if (!sink.writeFailed) Preallocate(sink.file, header);
  }
  sink.pastSize = false;
  // After a failed write the test goes on to the member's end, so that the library keeps its
  // place in the archive.
  const int result = RARProcessFileW(walk.archive.handle.get(), RAR_TEST, nullptr, nullptr);
  sink.to = RarSink::To::Library;
  return result;
}

// The file written here is stamped, closed and given its attributes, the data in memory handed
// to the writers. A member whose data went past its declared size is left to the library, and
// so is every later one, as an archive with streams has them on many members.
bool FinishHere(RarWalk& walk, const RARHeaderDataEx& header, const wchar_t* path) {
  const std::optional<FILETIME> modified = ModifiedTime(header);
  if (walk.sink.pastSize) {
    walk.sink.file.Discard();
    walk.sink.libraryOnly = true;
    return false;
  }
  if (Pooled(header)) {
    WriteLater(walk, header, path, modified);
  } else {
    CloseWritten(walk, header, modified);
  }
  return true;
}
