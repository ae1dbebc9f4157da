/*
 * Keeps a queue of member beginnings and of files handed to the pool, and passes them to the
 * report strictly from the front. WriteLater adds files; ReportOldest takes one entry, waits for
 * its outcome and turns it into report calls. ReportWritten drains only what is ready, while
 * Settle drains everything, so calls that must follow earlier files settle first. Queue, names and
 * tickets move together: a queued file keeps one name in the set and one ticket in the pool until
 * it is reported. The queue and the names have no lock, as only the run's thread touches them.
 */
#include "extract/OrderedWriter.h"

#include "common/Paths.h"

namespace {

// How long a wait for the writers goes without asking about a stop, which lets the dialog
// answer and the progress move.
constexpr unsigned kWaitSliceMs = 10;

// Upper-cases the whole path, so that Docs\A.txt and docs\a.TXT give one key.
std::wstring NameKey(const std::wstring& path) {
  std::wstring key = path;
  if (!key.empty()) CharUpperBuffW(&key[0], DWORD(key.size()));
  return key;
}

}  // namespace

OrderedWriter::OrderedWriter(ExtractReport& report) : report_(report) {}

void OrderedWriter::WriteLater(PooledFile file) {
  if (!pool_) pool_ = std::make_unique<WriterPool>(WriterPool::SuitableThreads(), mark_);
  // The key and the byte count are taken before the moves below empty the file's fields.
  std::wstring key = NameKey(file.openable);
  if (pendingNames_.count(key) != 0) Settle();
  const uint64_t bytes = file.data.size();
  const WriterPool::Ticket ticket =
      pool_->Write(std::move(file.openable), std::move(file.data), file.modified, file.attributes);
  pendingNames_.insert(key);
  pending_.push_back({false, ticket, std::move(key), std::move(file.path), std::move(file.name), file.size, bytes,
                      file.damaged, file.createFailsUnderLine});
  ReportWritten();
  while (!pending_.empty() && pool_->BytesNotTakenBack() > kMostBytesHeld) ReportOldest();
}

void OrderedWriter::ReportOldest() {
  const Pending oldest = pending_.front();
  pending_.pop_front();
  if (oldest.begins) {
    report_.MemberBegins(oldest.size);
    return;
  }
  pendingNames_.erase(pendingNames_.find(oldest.key));
  // Wait alone would block without asking about a stop; after this it gives the outcome at once
  // and releases the ticket's bytes.
  WaitAnswering(oldest.ticket);
  const WriterPool::Outcome outcome = pool_->Wait(oldest.ticket);
  switch (outcome) {
    case WriterPool::Outcome::Written:
      report_.MemberLine(oldest.name.c_str(), oldest.size);
      report_.BytesWritten(oldest.bytes);
      if (oldest.damaged) report_.Failed(Failure::Damaged);
      break;
    case WriterPool::Outcome::IsFolder:
    case WriterPool::Outcome::CannotOpen:
      if (oldest.createFailsUnderLine) {
        report_.MemberLine(oldest.name.c_str(), oldest.size);
        report_.Failed(Failure::CannotCreate);
      } else if (outcome == WriterPool::Outcome::CannotOpen) {
        report_.Failed(Failure::CannotOpen, oldest.path.c_str(), 0);
      }
      break;
    case WriterPool::Outcome::CannotWrite:
      report_.MemberLine(oldest.name.c_str(), oldest.size);
      report_.Failed(Failure::CannotWrite);
      break;
    case WriterPool::Outcome::Cancelled:  // never written, so never reported
      break;
  }
}

void OrderedWriter::WaitAnswering(WriterPool::Ticket ticket) {
  // Asked for each file too, as the writers may keep each wait short and the reports of many
  // files long.
  do {
    // A stop takes effect now: what no writer has begun is never written.
    if (report_.StopWanted()) {
      stopSeen_ = true;
      // If this ticket's job has not begun, it becomes Cancelled here, so the Await below ends at
      // once.
      pool_->Cancel();
    }
  } while (!pool_->Await(ticket, kWaitSliceMs));
}

void OrderedWriter::ReportWritten() {
  while (!pending_.empty() && (pending_.front().begins || pool_->Done(pending_.front().ticket))) ReportOldest();
}

bool OrderedWriter::Holds(const std::wstring& openable) const {
  return !pendingNames_.empty() && pendingNames_.count(NameKey(openable)) != 0;
}

bool OrderedWriter::CreateLarge(OutputFile& file, const std::wstring& openable, const std::wstring& path,
                                const std::function<void()>& line) {
  Settle();
  const OutputFile::Outcome created = file.Create(openable);
  if (created == OutputFile::Outcome::IsFolder) return false;
  if (created == OutputFile::Outcome::CannotCreate) {
    Failed(Failure::CannotOpen, path.c_str(), 0);
    return false;
  }
  line();
  if (created == OutputFile::Outcome::IsDevice) {
    Failed(Failure::CannotWrite);
    return false;
  }
  return true;
}

bool OrderedWriter::MakeFolder(const std::wstring& folder) {
  if (folder == folder_) return true;
  for (size_t at = folder.find_first_of(L"\\/"); at != std::wstring::npos; at = folder.find_first_of(L"\\/", at + 1)) {
    if (Holds(folder.substr(0, at))) {
      Settle();
      break;
    }
  }
  if (!CreateDirectoryChain(folder.c_str())) return false;
  // Remembered only on success, so a folder that could not be made is tried again the next time it
  // is asked for.
  folder_ = folder;
  return true;
}

void OrderedWriter::Settle() {
  while (!pending_.empty()) ReportOldest();
}

void OrderedWriter::Finish() {
  Settle();
  pool_.reset();
  // A stop asked for while the last files were awaited came after the extractor's last question.
  if (stopSeen_ && !stopped_) Stopped();
}

void OrderedWriter::Started(ArchiveFormat format) { report_.Started(format); }

void OrderedWriter::Totals(unsigned members, uint64_t bytes) { report_.Totals(members, bytes); }

void OrderedWriter::MemberBegins(uint64_t size) {
  if (pending_.empty()) {
    report_.MemberBegins(size);
  } else {
    // Passed on now, it would overtake the lines of files still queued. Ticket 0 is a filler,
    // which ReportOldest does not read when begins is set.
    pending_.push_back({true, 0, L"", L"", L"", size, 0, false, false});
  }
}

void OrderedWriter::MemberLine(const wchar_t* name, uint64_t size) {
  Settle();
  report_.MemberLine(name, size);
}

void OrderedWriter::BytesWritten(uint64_t bytes) { report_.BytesWritten(bytes); }

void OrderedWriter::Failed(Failure failure, const wchar_t* text, int code) {
  Settle();
  report_.Failed(failure, text, code);
}

bool OrderedWriter::StopWanted() {
  // The extractor's regular question also moves finished files on to the report, so their lines
  // need not wait for a Settle.
  if (!pending_.empty()) ReportWritten();
  return report_.StopWanted();
}

PasswordAnswer OrderedWriter::AskPassword(bool again, Secret& password) {
  // The box comes up between members, after the lines before them.
  Settle();
  return report_.AskPassword(again, password);
}

void OrderedWriter::Stopped() {
  stopped_ = true;
  // Cancelled before settling, so that Settle waits only for files already being written; queued
  // beginnings still reach the report.
  if (pool_) pool_->Cancel();
  Settle();
  report_.Stopped();
}
