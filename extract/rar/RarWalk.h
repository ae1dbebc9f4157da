#pragma once

#include <windows.h>

#include <unrar/dll.hpp>

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "common/OutputFile.h"
#include "common/Scoped.h"
#include "extract/ArchivePassword.h"
#include "extract/FolderTimes.h"
#include "extract/OrderedWriter.h"
#include "extract/WrittenNames.h"

// The state of one run over a RAR archive, shared by the three files of the RAR arm, and
// reached by the library's callbacks through the walk they were given:
//   ExtractRar.cpp  the walk over the members;
//   RarLibrary.cpp  the library's glue: opening the archive and reading it again, its two
//                   callbacks, the password handed over, its failures in the log;
//   RarSink.cpp     the members written here from the data that the library hands over.

// The size that the library gives for a member packed without knowing its size (from a pipe).
constexpr uint64_t kUnknownSize = 0x7fffffff7fffffffULL;

struct RarCloser {
  void operator()(HANDLE archive) const { RARCloseArchive(archive); }
};
using ScopedRar = Scoped<HANDLE, RarCloser>;

// The archive as the library has it open; the handle is replaced when the archive has to be
// read again from its start.
struct RarArchive {
  const wchar_t* path = nullptr;
  unsigned codePage = 0;  // of the RAR 4 names that the library reads from stored bytes
  ScopedRar handle;
  bool solid = false;
  bool encryptedHeaders = false;  // its end-of-archive block too, which cannot be looked for then
};

// The opening of the archive's headers, which asks for the password when they are encrypted.
struct RarOpening {
  bool underway = false;       // the headers are being opened: the password may be asked for
  bool passwordWrong = false;  // ... again, the last one having opened nothing
  bool passwordAsked = false;  // the library asked for one during the last try
  bool started = false;        // the report heard Started, so that Stop works during the question
};

// The volumes that the library moves through.
struct RarVolumes {
  std::wstring current;       // the volume that the library reads now
  std::wstring missing;       // the last volume that it asked for and that is not there
  bool missingNamed = false;  // ... and the log has named it
};

// The member whose header was read last.
struct RarMember {
  std::wstring path;      // where it is written; empty when it is not
  std::wstring lineName;  // its line: its name as written, or as stored when it is refused
  uint64_t size = 0;      // ... and its size as DiskSize gives it
  bool lined = false;     // ... which the report has heard
  uint64_t written = 0;   // the bytes of its data that the library handed over
};

// Where the data that the library hands over goes: to a file that the library writes itself,
// or, while it only tests the member, to a file written here or to memory for the writers.
struct RarSink {
  enum class To { Library, File, Memory };
  To to = To::Library;
  OutputFile file;           // the file of File; nothing for a device, which is never written
  std::vector<char> data;    // the data of Memory
  bool writeFailed = false;  // a write to the file of File failed
  bool pastSize = false;     // data came past the member's declared size (see TakeData)
  bool libraryOnly = false;  // the library writes every member from here on
};

// One run over the members.
struct RarWalk {
  RarWalk(OrderedWriter& report, const wchar_t* archivePath, const wchar_t* destination)
      : report(report), destination(destination), password(report) {
    archive.path = archivePath;
    volumes.current = archivePath;
  }

  OrderedWriter& report;
  const wchar_t* destination;
  RarArchive archive;
  RarOpening opening;
  ArchivePassword password;
  RarVolumes volumes;
  RarMember member;
  RarSink sink;
  FolderTimes folders;          // of the folders that the library made
  WrittenNames names;           // the run's
  unsigned members = 0;         // members announced, counted as a listing counts them
  bool retrying = false;        // the next header read is the member tried again: no new line
  bool reread = false;          // read again for a failed member, and none written since
  bool passwordProven = false;  // an encrypted member came out whole with the run's password
  std::set<std::string> provenSalts;  // ... the salts of those members: their key is the right one
  bool cut = false;             // a stop request ended the run, maybe in the middle of a member
  int restFailure = 0;          // when not 0: the library's code of the failure that every member
                                // from here on gets, as none can be unpacked
};

inline uint64_t SizeOf(const RARHeaderDataEx& header) { return (uint64_t(header.UnpSizeHigh) << 32) | header.UnpSize; }
inline uint64_t PackedSizeOf(const RARHeaderDataEx& header) {
  return (uint64_t(header.PackSizeHigh) << 32) | header.PackSize;
}

// The size that a member comes to on disk as far as its header tells: none for a folder (not a
// link), whose data the library ignores; kUnknownSize when it was packed without knowing it.
inline uint64_t DiskSize(const RARHeaderDataEx& header) {
  return (header.Flags & RHDF_DIRECTORY) && header.RedirType == 0 ? 0 : SizeOf(header);
}

// The bytes that the progress counts for a member: none for a size that is not known.
inline uint64_t CountedSize(const RARHeaderDataEx& header) {
  const uint64_t size = DiskSize(header);
  return size == kUnknownSize ? 0 : size;
}

// The member's last-write time, none when the header has none.
inline std::optional<FILETIME> ModifiedTime(const RARHeaderDataEx& header) {
  if (header.MtimeLow == 0 && header.MtimeHigh == 0) return std::nullopt;
  return FILETIME{header.MtimeLow, header.MtimeHigh};
}

// The current member's line, once; a member of unknown size with the bytes that came of it.
inline void ReportLine(RarWalk& walk) {
  if (walk.member.lined) return;
  const RarMember& member = walk.member;
  walk.report.MemberLine(member.lineName.c_str(), member.size != kUnknownSize ? member.size : member.written);
  walk.member.lined = true;
}
