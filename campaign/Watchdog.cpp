/*
 * Polls the running mutant from a second thread and ends the whole process when it takes too long
 * or writes too much. Begin and End only set atomics that the thread reads, and an event tells the
 * thread to finish.
 */
#include "campaign/Watchdog.h"

#include <cstdio>

#include "campaign/Limits.h"
#include "campaign/Room.h"

namespace campaign {

Watchdog::Watchdog(const std::wstring& destination) : destination_(destination) {
  stop_.reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  thread_.reset(CreateThread(nullptr, 0, Watch, this, 0, nullptr));
}

Watchdog::~Watchdog() {
  if (!thread_) return;
  SetEvent(stop_.get());
  // The thread uses this object's members, so it must be gone before they are destroyed.
  WaitForSingleObject(thread_.get(), INFINITE);
}

void Watchdog::Begin(uint64_t index) {
  index_ = index;
  started_ = GetTickCount64();
  // Set last, so that the thread does not measure this run from the previous start.
  running_ = true;
}

DWORD WINAPI Watchdog::Watch(void* context) {
  Watchdog& dog = *static_cast<Watchdog*>(context);
  while (WaitForSingleObject(dog.stop_.get(), 200) == WAIT_TIMEOUT) {
    if (!dog.running_) continue;
    const ULONGLONG elapsed = GetTickCount64() - dog.started_;
    if (elapsed > kMutantMilliseconds) {
      printf("hang %llu %llu\n", static_cast<unsigned long long>(dog.index_.load()), elapsed / 1000);
      // TerminateProcess does not flush the C streams, so the line would be lost without this.
      fflush(stdout);
      TerminateProcess(GetCurrentProcess(), kHungExit);
    }
    const uint64_t bytes = TreeBytes(dog.destination_.substr(0, dog.destination_.size() - 1));
    if (bytes > kMutantBytes) {
      printf("oversize %llu %llu\n", static_cast<unsigned long long>(dog.index_.load()),
             static_cast<unsigned long long>(bytes));
      fflush(stdout);
      TerminateProcess(GetCurrentProcess(), kOversizeExit);
    }
  }
  return 0;
}

}  // namespace campaign
