/*
 * Drives a WriterPool through its whole cycle against real files in a temporary folder: Write
 * queues a path with its bytes and gives a ticket, and Wait turns the ticket into an Outcome. Each
 * test queues its whole batch before the first Wait, so writes can overlap and tickets are
 * redeemed in queue order. The disk is then compared with the outcomes, and two tests also check
 * that the count of bytes not taken back returns to zero.
 */
#include "extract/WriterPool.h"

#include <gtest/gtest.h>

#include "tests/support/TestSupport.h"

namespace {

std::vector<char> Bytes(const std::string& text) { return std::vector<char>(text.begin(), text.end()); }

TEST(WriterPool, WritesEachFileAndTellsWhatBecameOfIt) {
  TempFolder temp;
  ASSERT_TRUE(CreateDirectoryW((temp / L"folder").c_str(), nullptr));
  const FILETIME time = {0xD53E8000, 0x01A8E79F};  // 2000-01-01
  const struct {
    std::wstring path;
    const char* data;
    WriterPool::Outcome outcome;
  } cases[] = {
      {temp / L"a.txt", "alpha", WriterPool::Outcome::Written},
      {temp / L"empty.txt", "", WriterPool::Outcome::Written},
      {temp / L"folder", "in the way", WriterPool::Outcome::IsFolder},
      {temp / L"missing\\b.txt", "no folder", WriterPool::Outcome::CannotOpen},
      // Under Wine, Z:\dev\full refuses every write as a full disk does; a device is not deleted.
      {L"Z:\\dev\\full", "full", WriterPool::Outcome::CannotWrite},
  };
  WriterPool pool(3);
  std::vector<WriterPool::Ticket> tickets;
  // Five files for three threads, so a failed write must not keep a thread from the files queued
  // after it.
  for (const auto& c : cases) tickets.push_back(pool.Write(c.path, Bytes(c.data), time));
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(cases[i].outcome, pool.Wait(tickets[i])) << Utf8(cases[i].path);
  }
  // Zero is expected although three of the five writes failed: waiting on a failed ticket gives
  // its bytes back too.
  EXPECT_EQ(0u, pool.BytesNotTakenBack());
  EXPECT_EQ("alpha", ReadBytes(temp / L"a.txt"));
  EXPECT_TRUE(FileExists(temp / L"empty.txt"));
  HANDLE file = CreateFileW((temp / L"a.txt").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  FILETIME written = {};
  GetFileTime(file, nullptr, nullptr, &written);
  CloseHandle(file);
  EXPECT_EQ(time.dwHighDateTime, written.dwHighDateTime);
  EXPECT_EQ(time.dwLowDateTime, written.dwLowDateTime);
}

// Many files, taken back in order while the threads write them in any order; what is held
// is counted until it is taken back.
TEST(WriterPool, TicketsComeBackInTheirOrder) {
  TempFolder temp;
  WriterPool pool(WriterPool::SuitableThreads());
  std::vector<WriterPool::Ticket> tickets;
  for (int i = 0; i < 500; ++i) {
    tickets.push_back(pool.Write(temp / (std::to_wstring(i) + L".txt"), Bytes(std::string(size_t(i), 'x')), std::nullopt));
  }
  // File i holds i bytes, so the sum 0 + 1 + ... + 499 = 124750 is the most that can be held.
  EXPECT_LE(pool.BytesNotTakenBack(), 500u * 499u / 2);
  for (int i = 0; i < 500; ++i) ASSERT_EQ(WriterPool::Outcome::Written, pool.Wait(tickets[size_t(i)])) << i;
  EXPECT_EQ(0u, pool.BytesNotTakenBack());
  EXPECT_EQ(500u, ListTree(temp.path()).size());
  EXPECT_EQ(std::string(499, 'x'), ReadBytes(temp / L"499.txt"));
}

// Cancel drops what no thread has begun: those files are never made, and the rest are whole.
TEST(WriterPool, CancelDropsWhatHasNotBegun) {
  TempFolder temp;
  std::vector<WriterPool::Ticket> tickets;
  // Declared after temp, so the pool is destroyed before the folder its thread writes into.
  WriterPool pool(1);
  for (int i = 0; i < 200; ++i) {
    tickets.push_back(pool.Write(temp / (std::to_wstring(i) + L".bin"), std::vector<char>(64 * 1024, 'c'), std::nullopt));
  }
  pool.Cancel();
  int written = 0;
  for (int i = 0; i < 200; ++i) {
    const WriterPool::Outcome outcome = pool.Wait(tickets[size_t(i)]);
    const std::wstring path = temp / (std::to_wstring(i) + L".bin");
    if (outcome == WriterPool::Outcome::Written) {
      ++written;
      EXPECT_EQ(64u * 1024, ReadBytes(path).size()) << i;
    } else {
      EXPECT_EQ(WriterPool::Outcome::Cancelled, outcome) << i;
      EXPECT_FALSE(FileExists(path)) << i;
    }
  }
  // At least one file must have been dropped, so the batch has to outlast what one thread can
  // write before Cancel; zero written also passes.
  EXPECT_LT(written, 200);
}

}  // namespace
