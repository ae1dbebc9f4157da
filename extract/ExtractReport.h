#pragma once

#include <cstdint>

#include "common/Secret.h"

// What an extractor is given, what it says while it works, and how it ends. The extractors see
// no window: they tell an ExtractReport, and whoever runs them (the dialog, a test) decides what
// that means on screen.
//
// 1. The runner offers an ExtractJob to each extractor in turn.
// 2. An extractor that cannot open the archive as its format returns NotThisFormat without a
//    word to the report; LZH, whose library opens by name, returns CannotOpen for an archive
//    named as its format that the library cannot open.
// 3. Once it has opened the archive it calls Started, then Totals once it has counted them, then
//    for each member MemberBegins, its line (MemberLine), BytesWritten as data is written, and
//    Failed for what went wrong; it asks StopWanted between units of work, while it counts too;
//    after a stop it calls Stopped and returns Done.
// 4. At the first encrypted member it asks AskPassword, and again when the password it has
//    does not open a member; the password serves the rest of the run.

// The archive, where its members go, and the code page of their stored names (932, 936, 950,
// 949 or CP_UTF8). The texts are the runner's and outlive the extractor's call.
struct ExtractJob {
  const wchar_t* archive;
  const wchar_t* destination;
  unsigned codePage;
};

enum class ExtractOutcome {
  NotThisFormat,   // not an archive of this format; nothing was reported
  Done,            // opened, and every member was tried or the run was stopped
  LibraryMissing,  // the format's library is not there to be loaded; nothing was reported
  CannotOpen,      // named as an archive of this format, which its library cannot open
};

// The format of the archive that an extractor opened.
enum class ArchiveFormat { Zip, Rar, Alz, Lzh };

// What went wrong. The first six stand under the line of the member they concern, which comes
// first; the others are lines of their own.
enum class Failure {
  // Under the member's line:
  Damaged,        // the member's data or header is damaged
  NeedsPassword,  // the member is encrypted and no password opens it
  CannotCreate,   // the output cannot be created
  CannotWrite,    // writing the output failed
  ErrorCode,      // the library failed with `code`
  OutOfMemory,    // the member needs more memory than the process can have (a RAR dictionary)
  // Lines of their own:
  CannotOpen,      // `text` cannot be opened: a member or its output, in place of the member's
                   // line; or a missing volume, after the line of the member whose data runs
                   // into it or after the last member
  ExtractFailed,   // the LZH library failed on the member `text` with `code`, in place of its line
  ArchiveDamaged,  // the archive is damaged past the last member read: members may be lost
};

enum class PasswordAnswer {
  Given,      // the password is in the Secret
  Cancelled,  // go on without one: the encrypted members are skipped
  Stopped,    // the user asked to stop meanwhile
};

// Implemented by the dialog's run (run/DialogReport), by the OrderedWriter that the ZIP, RAR and
// ALZ extractors put in front of it, and by the tests' recorder. Texts passed in are valid for the
// call only.
class ExtractReport {
 public:
  virtual ~ExtractReport() = default;

  // The archive is open and of `format`: the run is busy from here on.
  virtual void Started(ArchiveFormat format) = 0;
  // The archive's totals, `members` and `bytes` (uncompressed), 0 when they are not known. Not
  // told when the run stopped while they were counted.
  virtual void Totals(unsigned members, uint64_t bytes) = 0;
  // The next member begins; `size` is its declared uncompressed size.
  virtual void MemberBegins(uint64_t size) = 0;
  // The member's line, with the name as written and a size: the declared one for ZIP, RAR and
  // ALZ (for a RAR member of unknown size or a hard link what it came to, for a folder 0), what
  // is on disk for LZH.
  virtual void MemberLine(const wchar_t* name, uint64_t size) = 0;
  // `bytes` more of the current member were written.
  virtual void BytesWritten(uint64_t bytes) = 0;
  // What went wrong, with `text` and `code` as the failure's comment says (L"" and 0 else).
  virtual void Failed(Failure failure, const wchar_t* text, int code) = 0;
  // A failure that names nothing and has no code.
  void Failed(Failure failure) { Failed(failure, L"", 0); }
  // Whether the user asked to stop; lets the dialog answer when that is due (at most every
  // 10 ms), so call it between blocks and members.
  virtual bool StopWanted() = 0;
  // The run ended early because StopWanted (or AskPassword) said so.
  virtual void Stopped() = 0;
  // The archive's password, for its encrypted members; `again` when the one given last did not
  // open the member at hand. The caller owns the Secret and wipes it when the run ends.
  virtual PasswordAnswer AskPassword(bool again, Secret& password) = 0;
};
