#pragma once

#include <windows.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// Writes whole small files on a few threads of its own, so that the creating, writing, stamping
// and closing of many small files (a round trip to the file system each, slow under Wine and
// under a virus scanner) overlap with each other and with the caller's decoding.
//
// 1. The caller decodes a member into memory and hands it over with Write, which returns at once
//    with a ticket; the caller makes the file's folder first.
// 2. Tickets are taken back in the order they were given, with Wait (or Done to ask first), so
//    that what the caller reports stays in its own order.
// 3. Cancel drops the jobs no thread has begun; their tickets then wait for nothing.
// 4. The destructor lets every begun job finish and drops the rest.
class WriterPool {
 public:
  enum class Outcome {
    Written,
    IsFolder,     // a folder has the file's name: nothing was written
    CannotOpen,   // the file cannot be created
    CannotWrite,  // writing or closing it failed, or it is a device; what was written of a file
                  // is deleted
    Cancelled,    // dropped by Cancel before it began
  };
  using Ticket = uint64_t;

  // `threads` writer threads, at least one; every file gets the download mark `mark` unless it
  // is empty.
  explicit WriterPool(unsigned threads, std::string mark = std::string());
  ~WriterPool();
  WriterPool(const WriterPool&) = delete;
  WriterPool& operator=(const WriterPool&) = delete;

  // Queues `data` to be written as the file `path` (replacing one that is there, even a
  // read-only one), with the last-write time `modified` if any and the attributes `attributes`
  // unless they are 0, through common/OutputFile.
  Ticket Write(std::wstring path, std::vector<char> data, std::optional<FILETIME> modified, DWORD attributes = 0);
  // Whether the job of `ticket` is over.
  bool Done(Ticket ticket);
  // Waits until the job of `ticket` is over and gives its outcome, once.
  Outcome Wait(Ticket ticket);
  // Drops the jobs that no thread has begun.
  void Cancel();
  // The bytes of the jobs not yet taken back with Wait, written or not.
  uint64_t BytesNotTakenBack();

  // How many writer threads suit this machine: two, beside the thread that decodes.
  static unsigned SuitableThreads();

 private:
  struct Job {
    Ticket ticket;
    std::wstring path;
    std::vector<char> data;
    std::optional<FILETIME> modified;
    DWORD attributes;
  };

  void Work();
  Outcome WriteFile(const Job& job) const;

  std::mutex mutex_;
  std::condition_variable queued_;
  std::condition_variable finished_;
  std::deque<Job> jobs_;
  std::map<Ticket, Outcome> outcomes_;
  std::map<Ticket, uint64_t> sizes_;
  uint64_t held_ = 0;
  Ticket next_ = 0;
  bool closing_ = false;
  const std::string mark_;
  std::vector<std::thread> threads_;
};
