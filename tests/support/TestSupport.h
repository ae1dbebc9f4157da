#pragma once

// The tests' helpers: what TestFiles.h holds, and what needs googletest.

#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

// Put first in a test that reads the shared fixtures: without the folder the test is skipped,
// naming the folder, and the tests that need nothing from it still run.
#define SKIP_WITHOUT_FIXTURES() \
  if (!HaveFixtures()) GTEST_SKIP() << "the shared test archives are missing: " << Utf8(Fixture(L""))
