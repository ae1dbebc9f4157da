/*
 * Takes output files through their whole life on the real file system: Create tells its outcome,
 * writes and length changes follow, and Finish gives the time, attributes and mark. A file that is
 * discarded or destroyed before Finish is deleted. Except for the large write, the tests go
 * through both ways of treating an existing file, which end alike once a file is finished but
 * differ when it is cut short or its target is held open. Many tests also list the whole temporary
 * folder, since a leftover beside the target would show only there.
 */
#include "common/OutputFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "common/Paths.h"
#include "common/Scoped.h"
#include "tests/support/TestSupport.h"

namespace {

using Existing = OutputFile::Existing;
using Outcome = OutputFile::Outcome;

const Existing kBothWays[] = {Existing::Overwrite, Existing::KeepUntilFinished};
// The low half comes first, as FILETIME declares it. The time lies years before any test run, so a
// file that kept the time of its writing cannot match it.
const FILETIME kNewYear2000 = {0xD53E8000, 0x01A8E79F};
// The attributes looked at: Wine gives every file the archive attribute, whatever it was given.
constexpr DWORD kShown = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;

// Names the way in failure messages. The long path test also writes this text as the file's
// contents, so that its two runs can be told apart.
std::string Way(Existing existing) { return existing == Existing::Overwrite ? "overwrite" : "keep until finished"; }

// The last-write time of the file at `path`, zero when it cannot be read.
FILETIME ModifiedTime(const std::wstring& path) {
  FILETIME modified = {};
  ScopedFileHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, 0, nullptr));
  if (file) GetFileTime(file.get(), nullptr, nullptr, &modified);
  return modified;
}

bool SameTime(const FILETIME& a, const FILETIME& b) {
  return a.dwLowDateTime == b.dwLowDateTime && a.dwHighDateTime == b.dwHighDateTime;
}

// For a path that cannot be read this gives kShown, because INVALID_FILE_ATTRIBUTES has every bit
// set. A test that expects kShown therefore has to check the contents as well.
DWORD Attributes(const std::wstring& path) { return GetFileAttributesW(path.c_str()) & kShown; }

// The type of what is at `path` (a device stays a character device), FILE_TYPE_UNKNOWN when
// nothing can be opened there.
DWORD TypeAt(const std::wstring& path) {
  // An access of 0 asks for neither reading nor writing, which is enough to query the type and
  // leaves a device untouched.
  ScopedFileHandle file(CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                                    nullptr));
  return file ? GetFileType(file.get()) : FILE_TYPE_UNKNOWN;
}

// The names in `folder` that begin with `prefix`.
std::vector<std::wstring> NamesLike(const std::wstring& folder, const std::wstring& prefix) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((folder + L"\\" + prefix + L"*").c_str(), &found);
  // Nothing found and a folder that cannot be searched both end here with an empty list. There is
  // no search to close in either case.
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    names.push_back(found.cFileName);
  } while (FindNextFileW(search, &found));
  // A search handle is closed by FindClose and not by CloseHandle, so it is not put into a
  // ScopedFileHandle.
  FindClose(search);
  return names;
}

// Eight rows of attributes, each for both ways and with or without a file already there, make 32
// runs. The time and the attributes are checked together, because a file made read-only too early
// could no longer be given its time by a new handle.
TEST(OutputFile, FinishesWithTheTimeAndTheAttributes) {
  const struct {
    DWORD attributes;
    DWORD expected;  // of kShown
  } rows[] = {
      {FILE_ATTRIBUTE_READONLY, FILE_ATTRIBUTE_READONLY},
      {FILE_ATTRIBUTE_HIDDEN, FILE_ATTRIBUTE_HIDDEN},
      {FILE_ATTRIBUTE_SYSTEM, FILE_ATTRIBUTE_SYSTEM},
      {FILE_ATTRIBUTE_ARCHIVE, 0},
      {FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE, kShown},
      {FILE_ATTRIBUTE_NORMAL, 0},
      // A folder's attribute is not a file's to take; the rest still is.
      {FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN, FILE_ATTRIBUTE_HIDDEN},
      {FILE_ATTRIBUTE_DIRECTORY, 0},
  };
  for (const Existing existing : kBothWays) {
    for (const bool there : {false, true}) {
      for (const auto& row : rows) {
        // A new folder for each run keeps a read-only result from becoming the next run's existing
        // file, and lets the listing below expect exactly one name.
        TempFolder temp;
        const std::wstring path = temp / L"\u5831\u544a\u66f8.txt";
        if (there) {
          ASSERT_TRUE(WriteBytes(path, "what was there"));
        }
        const std::string what = Way(existing) + (there ? ", over a file" : ", new") + ", attributes " +
                                 std::to_string(row.attributes);
        OutputFile file;
        ASSERT_EQ(Outcome::Created, file.Create(path, existing)) << what;
        EXPECT_TRUE(file.Write("data", 4)) << what;
        // An empty write succeeds and changes nothing: the text before and after it joins to "data
        // more".
        EXPECT_TRUE(file.Write("", 0)) << what;
        EXPECT_TRUE(file.Write(" more", 5)) << what;
        EXPECT_TRUE(file.Finish(&kNewYear2000, row.attributes)) << what;
        // Finish has let go of the handle, so the file can be opened by the checks that follow
        // while the object is still alive.
        EXPECT_EQ(INVALID_HANDLE_VALUE, file.handle()) << what;
        EXPECT_EQ("data more", ReadBytes(path)) << what;
        EXPECT_TRUE(SameTime(kNewYear2000, ModifiedTime(path))) << what;
        EXPECT_EQ(row.expected, Attributes(path)) << what;
        EXPECT_EQ(std::vector<std::wstring>{L"\u5831\u544a\u66f8.txt"}, ListTree(temp.path())) << what;
      }
    }
  }
}

TEST(OutputFile, FinishesWithoutATimeOrAttributes) {
  for (const Existing existing : kBothWays) {
    TempFolder temp;
    const std::wstring path = temp / L"plain.txt";
    OutputFile file;
    ASSERT_EQ(Outcome::Created, file.Create(path, existing)) << Way(existing);
    EXPECT_TRUE(file.Finish(nullptr, 0)) << Way(existing);
    EXPECT_EQ("", ReadBytes(path)) << Way(existing);
    // An empty file is a valid result, so its existence is checked apart from its empty contents.
    EXPECT_TRUE(FileExists(path)) << Way(existing);
    EXPECT_EQ(0u, Attributes(path) & FILE_ATTRIBUTE_READONLY) << Way(existing);
    // The time is the file's own, which is now.
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    const FILETIME modified = ModifiedTime(path);
    // The two halves are joined into one count of 100-nanosecond units, and made signed so that
    // the difference below may be negative.
    const LONGLONG written = LONGLONG(ULARGE_INTEGER{{modified.dwLowDateTime, modified.dwHighDateTime}}.QuadPart);
    const LONGLONG current = LONGLONG(ULARGE_INTEGER{{now.dwLowDateTime, now.dwHighDateTime}}.QuadPart);
    // 600 seconds of 10,000,000 units each allow ten minutes either way. The product,
    // 6,000,000,000, does not fit in 32 bits, hence the ll. An unreadable file has time zero and
    // falls far outside.
    EXPECT_LT(std::llabs(current - written), 600ll * 10000000) << Way(existing);
  }
}

// Windows refuses to open a read-only file for writing, and to overwrite a hidden or system one
// with CREATE_ALWAYS unless the same attributes are given. Create and Finish have to get past that
// in both ways.
TEST(OutputFile, ReplacesAFileThatWasThereWhateverItsAttributes) {
  const DWORD kept[] = {FILE_ATTRIBUTE_READONLY, FILE_ATTRIBUTE_HIDDEN, FILE_ATTRIBUTE_SYSTEM,
                        FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM};
  for (const Existing existing : kBothWays) {
    for (const DWORD attributes : kept) {
      TempFolder temp;
      const std::wstring path = temp / L"old.txt";
      // The old text has 23 characters and the new one 3, so a file that was written over without
      // being cut would show the old tail.
      ASSERT_TRUE(WriteBytes(path, "something else entirely"));
      ASSERT_TRUE(SetFileAttributesW(path.c_str(), attributes));
      const std::string what = Way(existing) + ", attributes " + std::to_string(attributes);
      OutputFile file;
      ASSERT_EQ(Outcome::Created, file.Create(path, existing)) << what;
      EXPECT_TRUE(file.Write("new", 3)) << what;
      EXPECT_TRUE(file.Finish(nullptr, FILE_ATTRIBUTE_NORMAL)) << what;
      EXPECT_EQ("new", ReadBytes(path)) << what;
      EXPECT_EQ(0u, Attributes(path)) << what;
      EXPECT_EQ(std::vector<std::wstring>{L"old.txt"}, ListTree(temp.path())) << what;
    }
  }
}

TEST(OutputFile, AFileNotFinishedIsDeleted) {
  for (const Existing existing : kBothWays) {
    TempFolder temp;
    const std::wstring path = temp / L"cut.txt";
    {
      // The inner block ends the object's life without Finish or Discard, so the deletion here is
      // the destructor's work.
      OutputFile file;
      ASSERT_EQ(Outcome::Created, file.Create(path, existing)) << Way(existing);
      EXPECT_TRUE(file.Write("half", 4)) << Way(existing);
    }
    EXPECT_TRUE(ListTree(temp.path()).empty()) << Way(existing);
    // The same path can be created again at once, which shows that the first object left neither a
    // file nor an open handle. This time Discard does the deleting.
    OutputFile file;
    ASSERT_EQ(Outcome::Created, file.Create(path, existing)) << Way(existing);
    EXPECT_TRUE(file.Write("half", 4)) << Way(existing);
    file.Discard();
    EXPECT_EQ(INVALID_HANDLE_VALUE, file.handle()) << Way(existing);
    EXPECT_TRUE(ListTree(temp.path()).empty()) << Way(existing);
    // Nothing is held any more: nothing to write, finish or delete.
    EXPECT_FALSE(file.Write("x", 1)) << Way(existing);
    EXPECT_FALSE(file.SetLength(1)) << Way(existing);
    EXPECT_FALSE(file.Finish(&kNewYear2000, 0)) << Way(existing);
    // The refused calls must not bring the file back either.
    EXPECT_TRUE(ListTree(temp.path()).empty()) << Way(existing);
  }
}

// Overwrite gives up the old file at the start, so a cut run leaves nothing at all.
// KeepUntilFinished touches it only in Finish, so a cut run leaves the old file with its old
// contents and nothing beside it.
TEST(OutputFile, AFileThatWasThereIsLostOrKeptByTheWayItIsCreated) {
  for (const Existing existing : kBothWays) {
    TempFolder temp;
    const std::wstring path = temp / L"old.txt";
    ASSERT_TRUE(WriteBytes(path, "old"));
    {
      OutputFile file;
      ASSERT_EQ(Outcome::Created, file.Create(path, existing)) << Way(existing);
      EXPECT_TRUE(file.Write("new but cut", 11)) << Way(existing);
    }
    if (existing == Existing::Overwrite) {
      EXPECT_TRUE(ListTree(temp.path()).empty());
    } else {
      EXPECT_EQ(std::vector<std::wstring>{L"old.txt"}, ListTree(temp.path()));
      EXPECT_EQ("old", ReadBytes(path));
    }
  }
}

// SetLength changes the size but not the writing position. The file grows to 3,145,728 bytes with
// the position at 0, "head" moves it to 4, the cut to 6 leaves it there, and "er" fills bytes 4
// and 5. The result is "header", with no zeros left from the longer length.
TEST(OutputFile, ALengthSetAheadAndCutBack) {
  for (const Existing existing : kBothWays) {
    TempFolder temp;
    const std::wstring path = temp / L"long.bin";
    OutputFile file;
    ASSERT_EQ(Outcome::Created, file.Create(path, existing)) << Way(existing);
    EXPECT_TRUE(file.SetLength(3 << 20)) << Way(existing);
    // Writing goes on at the start, where it was.
    EXPECT_TRUE(file.Write("head", 4)) << Way(existing);
    LARGE_INTEGER size = {};
    // The size is asked through the file's own handle, as the file is still being written and may
    // not yet be under its final name.
    EXPECT_TRUE(GetFileSizeEx(file.handle(), &size)) << Way(existing);
    EXPECT_EQ(3 << 20, size.QuadPart) << Way(existing);
    EXPECT_TRUE(file.SetLength(6)) << Way(existing);
    EXPECT_TRUE(file.Write("er", 2)) << Way(existing);
    EXPECT_TRUE(file.Finish(&kNewYear2000, 0)) << Way(existing);
    EXPECT_EQ("header", ReadBytes(path)) << Way(existing);
    EXPECT_TRUE(SameTime(kNewYear2000, ModifiedTime(path))) << Way(existing);
  }
}

TEST(OutputFile, ACutFileIsStillDeleted) {
  for (const Existing existing : kBothWays) {
    TempFolder temp;
    {
      OutputFile file;
      ASSERT_EQ(Outcome::Created, file.Create(temp / L"long.bin", existing)) << Way(existing);
      EXPECT_TRUE(file.SetLength(3 << 20)) << Way(existing);
      EXPECT_TRUE(file.Write("head", 4)) << Way(existing);
      // The cut goes below the 4 bytes already written, so the position now lies past the end.
      // Deleting must not depend on the two agreeing.
      EXPECT_TRUE(file.SetLength(2)) << Way(existing);
    }
    EXPECT_TRUE(ListTree(temp.path()).empty()) << Way(existing);
  }
}

TEST(OutputFile, WritesMoreThanOnePieceAtOnce) {
  TempFolder temp;
  // The shift binds tighter than the bar, so this is 5,242,880 with the low three bits set,
  // 5,242,887 bytes. The odd length makes the last piece a partial one for any even piece size.
  const std::string data(5 << 20 | 7, 'w');
  OutputFile file;
  ASSERT_EQ(Outcome::Created, file.Create(temp / L"big.bin"));
  EXPECT_TRUE(file.Write(data.data(), data.size()));
  EXPECT_TRUE(file.Finish(nullptr, 0));
  EXPECT_EQ(data, ReadBytes(temp / L"big.bin"));
}

// Create makes no missing folders and does not take a folder or a device for a file to replace.
// After any of these outcomes the object holds nothing, so Finish fails, and what was at the path
// is as before.
TEST(OutputFile, TellsWhyNoFileWasCreated) {
  TempFolder temp;
  ASSERT_TRUE(CreateDirectoryW((temp / L"folder").c_str(), nullptr));
  ASSERT_TRUE(WriteBytes(temp / L"folder\\inside.txt", "kept"));
  const struct {
    std::wstring path;
    Outcome outcome;
  } rows[] = {
      {temp / L"folder", Outcome::IsFolder},
      {temp / L"missing\\a.txt", Outcome::CannotCreate},
      {temp / L"folder\\inside.txt\\a.txt", Outcome::CannotCreate},
      // Under Wine, Z:\dev holds Linux's devices; \\.\NUL is Windows' own.
      {L"Z:\\dev\\null", Outcome::IsDevice},
      {L"Z:\\dev\\full", Outcome::IsDevice},
      {L"\\\\.\\NUL", Outcome::IsDevice},
  };
  for (const Existing existing : kBothWays) {
    for (const auto& row : rows) {
      OutputFile file;
      EXPECT_EQ(row.outcome, file.Create(row.path, existing)) << Utf8(row.path) << ", " << Way(existing);
      EXPECT_EQ(INVALID_HANDLE_VALUE, file.handle()) << Utf8(row.path) << ", " << Way(existing);
      EXPECT_FALSE(file.Finish(nullptr, 0)) << Utf8(row.path) << ", " << Way(existing);
    }
  }
  // The listing proves that neither way left a file behind or made the folder "missing".
  EXPECT_EQ((std::vector<std::wstring>{L"folder\\", L"folder\\inside.txt"}), ListTree(temp.path()));
  EXPECT_EQ("kept", ReadBytes(temp / L"folder\\inside.txt"));
  // The devices are there as they were, and nothing was put beside them.
  EXPECT_EQ(DWORD(FILE_TYPE_CHAR), TypeAt(L"Z:\\dev\\null"));
  EXPECT_EQ(DWORD(FILE_TYPE_CHAR), TypeAt(L"Z:\\dev\\full"));
  // The devices lie outside the temporary folder, so its listing would not show a leftover there.
  // Only names with this prefix are looked for, as the rest of that folder belongs to the system.
  EXPECT_TRUE(NamesLike(L"Z:\\dev", L"~velk").empty());
}

TEST(OutputFile, APathPastTheShortLimit) {
  TempFolder temp;
  std::wstring folder = temp.path();
  // Six names of 60 characters with their separators add 366 characters, well past the 260 of
  // MAX_PATH.
  for (int i = 0; i < 6; ++i) folder += L"\\" + std::wstring(60, wchar_t(L'a' + i));
  // The separator at the end makes the last name a folder too; without it, CreateDirectoryChain
  // would stop one level above.
  ASSERT_TRUE(CreateDirectoryChain(OpenablePath(folder + L"\\").c_str()));
  const std::wstring path = OpenablePath(folder + L"\\\u8868\u793a.txt");
  // Without this the test could pass on a path short enough to need no special form, and prove
  // nothing.
  ASSERT_GT(path.size(), kLongestPlainPathChars);
  // Both ways share one path, so the second run also replaces the read-only file that the first
  // one left, again at full length.
  for (const Existing existing : kBothWays) {
    OutputFile file;
    ASSERT_EQ(Outcome::Created, file.Create(path, existing)) << Way(existing);
    EXPECT_TRUE(file.Write(Way(existing).data(), Way(existing).size())) << Way(existing);
    EXPECT_TRUE(file.Finish(&kNewYear2000, FILE_ATTRIBUTE_READONLY)) << Way(existing);
    EXPECT_EQ(Way(existing), ReadBytes(path)) << Way(existing);
    EXPECT_EQ(DWORD(FILE_ATTRIBUTE_READONLY), Attributes(path)) << Way(existing);
  }
}

TEST(OutputFile, AFileHeldOpenIsNotReplaced) {
  TempFolder temp;
  const std::wstring path = temp / L"held.txt";
  ASSERT_TRUE(WriteBytes(path, "old"));
  // A share mode of 0 keeps everyone else from opening, replacing or deleting the file until the
  // handle is closed.
  ScopedFileHandle held(CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(held);
  OutputFile over;
  // The two ways fail at different moments: writing in place needs the file at once, so Create
  // already refuses, while writing beside it meets the obstacle only in Finish.
  EXPECT_EQ(Outcome::CannotCreate, over.Create(path, Existing::Overwrite));
  // Kept until finished, it is written beside, and deleted when it cannot take the file's place.
  OutputFile beside;
  ASSERT_EQ(Outcome::Created, beside.Create(path, Existing::KeepUntilFinished));
  EXPECT_TRUE(beside.Write("new", 3));
  EXPECT_FALSE(beside.Finish(&kNewYear2000, FILE_ATTRIBUTE_READONLY));
  // The held file must be released before ReadBytes can open it. The object beside is still alive
  // at the listing, so it was the failed Finish that deleted its file, not the destructor.
  held.reset();
  EXPECT_EQ(std::vector<std::wstring>{L"held.txt"}, ListTree(temp.path()));
  EXPECT_EQ("old", ReadBytes(path));
}

// A file that takes the place of a read-only, hidden and system one has none of its attributes
// but those it is given, in place and beside alike.
TEST(OutputFile, AFileInThePlaceOfAnotherHasOnlyItsOwnAttributes) {
  for (const Existing existing : kBothWays) {
    // With 0 given, all three old attributes must go. With hidden given, hidden must be there
    // while read-only and system still go, so adding the new attributes to the old ones would
    // fail.
    for (const DWORD given : {DWORD(0), DWORD(FILE_ATTRIBUTE_HIDDEN)}) {
      TempFolder temp;
      const std::wstring path = temp / L"desktop.ini";
      ASSERT_TRUE(WriteBytes(path, "old"));
      ASSERT_TRUE(SetFileAttributesW(path.c_str(), kShown));
      const std::string what = Way(existing) + ", given " + std::to_string(given);
      OutputFile file;
      ASSERT_EQ(Outcome::Created, file.Create(path, existing)) << what;
      EXPECT_TRUE(file.Write("new", 3)) << what;
      EXPECT_TRUE(file.Finish(nullptr, given)) << what;
      EXPECT_EQ("new", ReadBytes(path)) << what;
      EXPECT_EQ(given, Attributes(path)) << what;
    }
  }
}

// The download mark is the file's, in place and beside alike, and none is written without it.
TEST(OutputFile, FinishGivesTheDownloadMark) {
  const std::string mark = "[ZoneTransfer]\r\nZoneId=3\r\n";
  for (const Existing existing : kBothWays) {
    for (const bool there : {false, true}) {
      TempFolder temp;
      const std::wstring path = temp / L"marked.txt";
      if (there) {
        ASSERT_TRUE(WriteBytes(path, "old"));
      }
      const std::string what = Way(existing) + (there ? ", over a file" : ", new");
      OutputFile file;
      ASSERT_EQ(Outcome::Created, file.Create(path, existing)) << what;
      EXPECT_TRUE(file.Write("new", 3)) << what;
      // All three are asked for at once because they can disturb each other: a read-only file
      // refuses a new stream, and writing a stream can move the file's time. The checks below find
      // each of them intact.
      EXPECT_TRUE(file.Finish(&kNewYear2000, FILE_ATTRIBUTE_READONLY, mark)) << what;
      EXPECT_EQ("new", ReadBytes(path)) << what;
      EXPECT_EQ(mark, ReadBytes(path + L":Zone.Identifier")) << what;
      EXPECT_TRUE(SameTime(kNewYear2000, ModifiedTime(path))) << what;
      EXPECT_EQ(DWORD(FILE_ATTRIBUTE_READONLY), Attributes(path)) << what;
      // Under Wine the mark is a file beside, which the tree shows.
      EXPECT_EQ((std::vector<std::wstring>{L"marked.txt", L"marked.txt:Zone.Identifier"}), ListTree(temp.path())) << what;
      OutputFile unmarked;
      ASSERT_EQ(Outcome::Created, unmarked.Create(temp / L"plain.txt", existing)) << what;
      // Finish without a third argument means no mark, and then no stream may appear, not even an
      // empty one.
      EXPECT_TRUE(unmarked.Finish(nullptr, 0)) << what;
      EXPECT_FALSE(FileExists(temp / L"plain.txt:Zone.Identifier")) << what;
    }
  }
}

}  // namespace
