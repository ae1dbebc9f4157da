/*
 * Runs a job queue between a caller and the writer threads, with one mutex over the shared state.
 * Write queues a job and wakes a thread; Work takes it out, writes the file and records an outcome
 * under its ticket; Wait collects that outcome and erases it. A ticket is over as soon as
 * outcomes_ has an entry for it, whether a thread or Cancel put it there. Two conditions carry the
 * signals: queued_ tells the threads of work or closing, finished_ tells the caller of new
 * outcomes.
 */
#include "extract/WriterPool.h"

#include <chrono>

#include "common/OutputFile.h"

WriterPool::WriterPool(unsigned threads, std::string mark) : mark_(std::move(mark)) {
  if (threads == 0) threads = 1;
  for (unsigned i = 0; i < threads; ++i) threads_.emplace_back(&WriterPool::Work, this);
}

WriterPool::~WriterPool() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    closing_ = true;
    // With the queue emptied, a thread finds no further job after the one it is writing and leaves
    // its loop, so the joins below end.
    jobs_.clear();
  }
  queued_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

WriterPool::Ticket WriterPool::Write(std::wstring path, std::vector<char> data, std::optional<FILETIME> modified,
                                     DWORD attributes) {
  std::lock_guard<std::mutex> lock(mutex_);
  const Ticket ticket = next_++;
  held_ += data.size();
  sizes_[ticket] = data.size();
  jobs_.push_back({ticket, std::move(path), std::move(data), modified, attributes});
  queued_.notify_one();
  return ticket;
}

bool WriterPool::Done(Ticket ticket) {
  std::lock_guard<std::mutex> lock(mutex_);
  return outcomes_.count(ticket) != 0;
}

bool WriterPool::Await(Ticket ticket, unsigned milliseconds) {
  std::unique_lock<std::mutex> lock(mutex_);
  // The test is made once more at the time limit, so an outcome that arrives just then still
  // counts; it stays there for Wait to collect.
  return finished_.wait_for(lock, std::chrono::milliseconds(milliseconds), [&] { return outcomes_.count(ticket) != 0; });
}

WriterPool::Outcome WriterPool::Wait(Ticket ticket) {
  std::unique_lock<std::mutex> lock(mutex_);
  finished_.wait(lock, [&] { return outcomes_.count(ticket) != 0; });
  const Outcome outcome = outcomes_[ticket];
  // A ticket can be taken back once: with its outcome gone, another Wait for it would never
  // return.
  outcomes_.erase(ticket);
  held_ -= sizes_[ticket];
  sizes_.erase(ticket);
  return outcome;
}

void WriterPool::Cancel() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const Job& job : jobs_) outcomes_[job.ticket] = Outcome::Cancelled;
    jobs_.clear();
  }
  finished_.notify_all();
}

uint64_t WriterPool::BytesNotTakenBack() {
  std::lock_guard<std::mutex> lock(mutex_);
  return held_;
}

unsigned WriterPool::SuitableThreads() {
  SYSTEM_INFO system;
  GetSystemInfo(&system);
  // Measured under Wine on 2 001 small files in folders of 200: one writer 0.63 s, two 0.51 s,
  // three 0.54 s, four 0.61-0.84 s, eight 0.70 s; more threads only queue at the file system.
  return system.dwNumberOfProcessors < 2 ? 1 : 2;
}

void WriterPool::Work() {
  for (;;) {
    Job job;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      queued_.wait(lock, [&] { return closing_ || !jobs_.empty(); });
      // The wait ends with an empty queue only when closing_ is set.
      if (jobs_.empty()) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    // Done without the lock, so that the other threads and the caller go on meanwhile.
    const Outcome outcome = WriteFile(job);
    job.data.clear();
    {
      std::lock_guard<std::mutex> lock(mutex_);
      outcomes_[job.ticket] = outcome;
    }
    finished_.notify_all();
  }
}

WriterPool::Outcome WriterPool::WriteFile(const Job& job) const {
  OutputFile file;
  switch (file.Create(job.path)) {
    case OutputFile::Outcome::Created:
      break;
    case OutputFile::Outcome::IsFolder:
      return Outcome::IsFolder;
    case OutputFile::Outcome::IsDevice:
      // Never written, as if the write had failed, and never deleted.
      return Outcome::CannotWrite;
    case OutputFile::Outcome::CannotCreate:
      return Outcome::CannotOpen;
  }
  // What failed part-way is deleted with the file's owner.
  if (!file.Write(job.data.data(), job.data.size())) return Outcome::CannotWrite;
  return file.Finish(job.modified ? &*job.modified : nullptr, job.attributes, mark_) ? Outcome::Written
                                                                                     : Outcome::CannotWrite;
}
