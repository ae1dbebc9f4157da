#pragma once

// The tests' helpers: what TestFiles.h holds, what needs googletest, and other processes' windows.

#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

// Put first in a test that reads the shared fixtures: without the folder the test is skipped,
// naming the folder, and the tests that need nothing from it still run.
#define SKIP_WITHOUT_FIXTURES() \
  if (!HaveFixtures()) GTEST_SKIP() << "the shared test archives are missing: " << Utf8(Fixture(L""))

// A shown top-level window of another process (Explorer, Notepad) whose title starts with
// `titleStart`, waited for up to a minute; null when none came.
HWND AwaitOtherProcessWindow(const std::wstring& titleStart);
// Closes another process's window and waits for that process to end, ending it if it will not.
void CloseOtherProcess(HWND window);

// The last-write time of the file or folder at `path`, as FILETIME ticks; 0 when there is none.
uint64_t ModifiedTicks(const std::wstring& path);
