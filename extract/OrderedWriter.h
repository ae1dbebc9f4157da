#pragma once

#include <windows.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "common/OutputFile.h"
#include "extract/ExtractReport.h"
#include "extract/WriterPool.h"

// Stands in front of an extractor's report, so that the extractor can hand small files to a pool
// of writer threads and go on decoding, while everything still reaches the report in archive
// order: a member's line only once its file is written, each failure directly under its
// member's line, nothing logged for a file that was not written.
//
// 1. The extractor reports to the OrderedWriter as it would to the report itself; each report
//    but StopWanted and BytesWritten first waits for the files handed over before it, and a
//    member's beginning waits its turn behind them.
// 2. WriteLater hands over a whole file; its line (and its failure, if any) follows when it is
//    written. What the pool holds is bounded: past kMostBytesHeld, WriteLater waits. MakeFolder
//    makes the folders that the files go to, once each.
// 3. Stopped drops the files no thread has begun, reports those that were written, then the stop.
//    Before it takes a file back, and every 10 ms while it waits for one, it asks the report about
//    a stop, so that the dialog answers and the progress moves; a stop asked for then drops the
//    files no thread has begun at once, and the extractor's next StopWanted says so.
// 4. Finish, on every path that ends the run, reports the last files once they are written, and
//    the stop if one came while it waited and the extractor did not report it. The destructor
//    reports nothing: it lets the files begun be written and drops the rest.
//
// Threads. A run has one thread, the dialog's: the dialog's Extract handler calls the extractor,
// and every report call, here and in the dialog's report behind this one, comes on that thread,
// the libraries' callbacks too (UnRAR decodes on threads of its own but calls back on its
// caller's; unalz and UNLHA32.DLL call back on the thread that called them).
// - The writers, WriterPool's threads, only write files (create, write, mark, stamp, close, or
//   delete what failed); what became of a file is reported here, on the run's thread, in its
//   turn.
// - ZIP's Deflate64 decoder runs on a fiber of the run's thread, switched to within a read.
// - Stop comes through the pump inside StopWanted (at most every 10 ms), which is asked here too
//   while the writers are awaited, and through the password box's own loop, so the dialog's
//   handlers run again in the middle of a run, on its stack: Stop and closing only set the run's
//   flag (the dialog closes once the run has returned), the controls that would start another
//   run are disabled, the run has its own copy of the fields, and a box opened meanwhile (About)
//   holds the run until it is closed.
class OrderedWriter : public ExtractReport {
 public:
  // Members up to this size are worth handing over; larger ones are written on the caller's
  // thread, which then waits for the pool first.
  static constexpr uint64_t kLargestPooledBytes = 1 << 20;
  // Measured on 20 000 small RAR members: at 64 MiB the pool held about 40 MiB beside the RAR
  // library's own 72 MiB; 8 MiB keeps two writers as busy and the run under 90 MiB.
  static constexpr uint64_t kMostBytesHeld = 8ull << 20;

  explicit OrderedWriter(ExtractReport& report);
  OrderedWriter(const OrderedWriter&) = delete;
  OrderedWriter& operator=(const OrderedWriter&) = delete;

  // A whole file for the writers, and how its member is reported once it is written.
  struct PooledFile {
    std::wstring openable;  // where the file is written
    std::wstring path;      // ... as a line names it
    std::wstring name;      // the member's line
    uint64_t size = 0;      // ... and the size that it shows
    std::vector<char> data;
    std::optional<FILETIME> modified;  // the last-write time, if any
    DWORD attributes = 0;              // set once the file is written, unless 0
    bool damaged = false;              // Damaged follows under the member's line
    // A file that cannot be created gets the member's line with CannotCreate under it, as the
    // RAR library reports it; otherwise a line of its own naming the path (CannotOpen), and
    // nothing at all when a folder has its name, as the ZIP walk passes over those.
    bool createFailsUnderLine = false;
  };

  // The download mark of the run's files (none when empty), which the writers give each file;
  // set before the first file is handed over.
  void SetDownloadMark(std::string mark) { mark_ = std::move(mark); }
  const std::string& downloadMark() const { return mark_; }

  // Hands `file` to the writers; its line (and its failure, if any) follows once it is written.
  void WriteLater(PooledFile file);
  // Waits for every file handed over and reports them.
  void Settle();
  // The run's end: settles, and the writer threads end; reports the stop that came while the
  // last files were awaited.
  void Finish();
  // Creates `file` at `openable` for a large member that the caller writes itself, once the files
  // handed over before it (which may be this one) are written. True, after the member's line
  // (`line`), when the data can be written; otherwise what stops it is reported: nothing for a
  // folder of its name, CannotOpen naming `path`, or for a device, which is never written, the
  // member's line with CannotWrite under it.
  bool CreateLarge(OutputFile& file, const std::wstring& openable, const std::wstring& path,
                   const std::function<void()>& line);
  // Makes `folder` (ending in a separator) and the folders on its way, unless it is the one
  // made or found last, as it is for most members; true when it is a folder. A file handed
  // over that stands where a folder on the way is to be is written first, as it came first.
  bool MakeFolder(const std::wstring& folder);

  void Started(ArchiveFormat format) override;
  void Totals(unsigned members, uint64_t bytes) override;
  void MemberBegins(uint64_t size) override;
  void MemberLine(const wchar_t* name, uint64_t size) override;
  void BytesWritten(uint64_t bytes) override;
  using ExtractReport::Failed;
  void Failed(Failure failure, const wchar_t* text, int code) override;
  bool StopWanted() override;
  void Stopped() override;
  PasswordAnswer AskPassword(bool again, Secret& password) override;

 private:
  struct Pending {
    bool begins;  // a member's beginning, of `size`, rather than a file
    WriterPool::Ticket ticket;
    std::wstring key;  // in pendingNames_
    std::wstring path;
    std::wstring name;
    uint64_t size;
    uint64_t bytes;
    bool damaged;
    bool createFailsUnderLine;
  };

  // Whether a file handed over and not yet reported is at `openable` (as Windows compares names).
  bool Holds(const std::wstring& openable) const;

  // Reports the oldest file handed over, waiting for it.
  void ReportOldest();
  // Waits for the file of `ticket`, asking about a stop first and meanwhile.
  void WaitAnswering(WriterPool::Ticket ticket);
  // Reports the oldest files as far as they are written, without waiting.
  void ReportWritten();

  ExtractReport& report_;
  std::unique_ptr<WriterPool> pool_;  // made when the first file is handed over
  std::deque<Pending> pending_;
  // The files handed over and not yet reported, by their name as Windows compares names: a
  // second file of the same name waits for the first, as it would have written over it.
  std::unordered_multiset<std::wstring> pendingNames_;
  std::wstring folder_;  // the folder made or found last, with its final separator
  std::string mark_;
  bool stopSeen_ = false;  // a stop was wanted while the writers were awaited
  bool stopped_ = false;   // the stop is reported
};
