#include "extract/OrderedWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"

namespace {

// Every report call in the order it came, spelled short.
class CallRecorder : public ExtractReport {
 public:
  std::vector<std::wstring> calls;
  int stopQuestions = 0;
  bool stopAnswer = false;  // what StopWanted answers

  void Started(ArchiveFormat) override { calls.push_back(L"started"); }
  void Totals(unsigned members, uint64_t bytes) override {
    calls.push_back(L"totals " + std::to_wstring(members) + L" " + std::to_wstring(bytes));
  }
  void MemberBegins(uint64_t size) override { calls.push_back(L"begins " + std::to_wstring(size)); }
  void MemberLine(const wchar_t* name, uint64_t size) override {
    calls.push_back(L"line " + std::wstring(name) + L" " + std::to_wstring(size));
  }
  void BytesWritten(uint64_t bytes) override { calls.push_back(L"bytes " + std::to_wstring(bytes)); }
  void Failed(Failure failure, const wchar_t* text, int) override {
    calls.push_back(Name(failure) + (*text != 0 ? L" " + std::wstring(text) : L""));
  }
  bool StopWanted() override {
    ++stopQuestions;
    return stopAnswer;
  }
  void Stopped() override { calls.push_back(L"stopped"); }
  PasswordAnswer AskPassword(bool, Secret&) override {
    calls.push_back(L"asked");
    return PasswordAnswer::Cancelled;
  }

 private:
  static std::wstring Name(Failure failure) {
    switch (failure) {
      case Failure::Damaged:
        return L"damaged";
      case Failure::CannotCreate:
        return L"cannot create";
      case Failure::CannotWrite:
        return L"cannot write";
      case Failure::CannotOpen:
        return L"cannot open";
      default:
        return L"failure " + std::to_wstring(int(failure));
    }
  }
};

// One call of an extractor on the OrderedWriter. A path is relative to the destination unless it
// names a drive; a pooled file's line names it as given.
struct Step {
  enum Op {
    Pool,           // WriteLater of `data`, a file that cannot be created logged as the ZIP arm does
    PoolUnderLine,  // ... as the RAR arm does: the line with CannotCreate under it
    PoolDamaged,    // ... with Damaged under its line
    Begins,         // MemberBegins(`size`)
    Line,           // MemberLine(`path`, `size`)
    CannotWrite,    // Failed(CannotWrite)
    Ask,            // AskPassword
    Folder,         // MakeFolder(`path`), which gives `made`
    Settle,
    Stop,  // Stopped
    Finish,
  } op;
  const wchar_t* path = L"";
  const char* data = "";
  uint64_t size = 0;
  bool made = true;
};

std::wstring At(const TempFolder& temp, const wchar_t* path) {
  return wcschr(path, L':') != nullptr ? path : temp / (L"out\\" + std::wstring(path));
}

void Perform(OrderedWriter& writer, const TempFolder& temp, const Step& step) {
  switch (step.op) {
    case Step::Pool:
    case Step::PoolUnderLine:
    case Step::PoolDamaged: {
      OrderedWriter::PooledFile file;
      file.openable = At(temp, step.path);
      file.path = step.path;
      file.name = step.path;
      file.data.assign(step.data, step.data + strlen(step.data));
      file.size = file.data.size();
      file.damaged = step.op == Step::PoolDamaged;
      file.createFailsUnderLine = step.op == Step::PoolUnderLine;
      writer.WriteLater(std::move(file));
      break;
    }
    case Step::Begins:
      writer.MemberBegins(step.size);
      break;
    case Step::Line:
      writer.MemberLine(step.path, step.size);
      break;
    case Step::CannotWrite:
      writer.Failed(Failure::CannotWrite);
      break;
    case Step::Ask: {
      Secret password;
      writer.AskPassword(false, password);
      break;
    }
    case Step::Folder:
      EXPECT_EQ(step.made, writer.MakeFolder(At(temp, step.path))) << Utf8(step.path);
      break;
    case Step::Settle:
      writer.Settle();
      break;
    case Step::Stop:
      writer.Stopped();
      break;
    case Step::Finish:
      writer.Finish();
      break;
  }
}

struct Sequence {
  const char* what;
  std::vector<Step> steps;
  std::vector<std::wstring> calls;  // what the report hears
  std::vector<std::wstring> tree;   // what is in the destination afterwards
  std::vector<std::pair<std::wstring, std::string>> contents;
};

TEST(OrderedWriter, ReportsInTheOrderOfTheCalls) {
  const Sequence sequences[] = {
      {"pooled files are reported in the order handed over, once written",
       {{Step::Pool, L"a.txt", "alpha"}, {Step::Pool, L"b.txt", "beta"}, {Step::Finish}},
       {L"line a.txt 5", L"bytes 5", L"line b.txt 4", L"bytes 4"},
       {L"a.txt", L"b.txt"},
       {{L"a.txt", "alpha"}, {L"b.txt", "beta"}}},
      {"a member's beginning and its own line wait behind the files before them",
       {{Step::Pool, L"a.txt", "alpha"},
        {Step::Begins, L"", "", 2000000},
        {Step::Line, L"big.bin", "", 2000000},
        {Step::Finish}},
       {L"line a.txt 5", L"bytes 5", L"begins 2000000", L"line big.bin 2000000"},
       {L"a.txt"},
       {}},
      {"a same-name file waits for the first, as it writes over it",
       {{Step::Pool, L"same.txt", "one"}, {Step::Pool, L"SAME.TXT", "second"}, {Step::Finish}},
       {L"line same.txt 3", L"bytes 3", L"line SAME.TXT 6", L"bytes 6"},
       {L"same.txt"},
       {{L"same.txt", "second"}}},
      {"a folder over a pending file: the file is written first, the folder is refused, and the "
       "files that were to go in it fail",
       {{Step::Pool, L"x", "file"},
        {Step::Folder, L"x\\", "", 0, false},
        {Step::Pool, L"x\\zip.txt", "zip"},
        {Step::PoolUnderLine, L"x\\rar.txt", "rar"},
        {Step::Finish}},
       {L"line x 4", L"bytes 4", L"cannot open x\\zip.txt", L"line x\\rar.txt 3", L"cannot create"},
       {L"x"},
       {{L"x", "file"}}},
      {"a file where a folder is: passed over as the ZIP arm does, under its line as the RAR arm does",
       {{Step::Folder, L"dir\\"}, {Step::Pool, L"dir", "zip"}, {Step::PoolUnderLine, L"dir", "rar"}, {Step::Finish}},
       {L"line dir 3", L"cannot create"},
       {L"dir\\"},
       {}},
      {"a pooled file's failure stands under its own line, the extractor's under the member's",
       {{Step::PoolDamaged, L"short.txt", "short"},
        // Under Wine, Z:\dev\full refuses every write as a full disk does.
        {Step::Pool, L"Z:\\dev\\full", "full"},
        {Step::Begins, L"", "", 2000000},
        {Step::Line, L"big.bin", "", 2000000},
        {Step::CannotWrite},
        {Step::Finish}},
       {L"line short.txt 5", L"bytes 5", L"damaged", L"line Z:\\dev\\full 4", L"cannot write", L"begins 2000000",
        L"line big.bin 2000000", L"cannot write"},
       {L"short.txt"},
       {{L"short.txt", "short"}}},
      {"the password is asked for after the lines before it",
       {{Step::Pool, L"a.txt", "alpha"}, {Step::Ask}, {Step::Finish}},
       {L"line a.txt 5", L"bytes 5", L"asked"},
       {L"a.txt"},
       {}},
      {"a stop after the files are written: they are reported, then the stop, and the end adds nothing",
       {{Step::Pool, L"a.txt", "alpha"}, {Step::Settle}, {Step::Begins, L"", "", 3}, {Step::Stop}, {Step::Finish}},
       {L"line a.txt 5", L"bytes 5", L"begins 3", L"stopped"},
       {L"a.txt"},
       {}},
      {"the folders on the way to a file are made",
       {{Step::Folder, L"one\\two\\"}, {Step::Pool, L"one\\two\\a.txt", "a"}, {Step::Finish}},
       {L"line one\\two\\a.txt 1", L"bytes 1"},
       {L"one\\", L"one\\two\\", L"one\\two\\a.txt"},
       {}},
  };
  for (const Sequence& sequence : sequences) {
    TempFolder temp;
    ASSERT_TRUE(CreateDirectoryW((temp / L"out").c_str(), nullptr));
    CallRecorder recorder;
    {
      OrderedWriter writer(recorder);
      for (const Step& step : sequence.steps) Perform(writer, temp, step);
    }
    EXPECT_EQ(sequence.calls, recorder.calls) << sequence.what;
    EXPECT_EQ(sequence.tree, ListTree(temp / L"out")) << sequence.what;
    for (const auto& file : sequence.contents) {
      EXPECT_EQ(file.second, ReadBytes(temp / (L"out\\" + file.first))) << sequence.what;
    }
  }
}

OrderedWriter::PooledFile Numbered(const TempFolder& temp, int number, size_t bytes) {
  OrderedWriter::PooledFile file;
  file.name = std::to_wstring(number) + L".bin";
  file.openable = temp / file.name;
  file.path = file.openable;
  file.data.assign(bytes, 'n');
  file.size = bytes;
  return file;
}

// The files 0.bin, 1.bin ... of `bytes` each that the report heard of were written, in order,
// fewer than `files`, the stop last; nothing else is on disk.
void ExpectWrittenThenStopped(const CallRecorder& recorder, const TempFolder& temp, int files, size_t bytes) {
  ASSERT_FALSE(recorder.calls.empty());
  EXPECT_EQ(L"stopped", recorder.calls.back());
  const size_t written = (recorder.calls.size() - 1) / 2;
  ASSERT_EQ(recorder.calls.size(), 2 * written + 1);
  EXPECT_LT(written, size_t(files));
  std::vector<std::wstring> names;
  for (size_t i = 0; i < written; ++i) {
    const std::wstring name = std::to_wstring(i) + L".bin";
    EXPECT_EQ(L"line " + name + L" " + std::to_wstring(bytes), recorder.calls[2 * i]);
    EXPECT_EQ(L"bytes " + std::to_wstring(bytes), recorder.calls[2 * i + 1]);
    EXPECT_EQ(bytes, ReadBytes(temp / name).size()) << Utf8(name);
    names.push_back(name);
  }
  std::vector<std::wstring> tree = ListTree(temp.path());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, tree);
}

constexpr int kStopFiles = 200;
constexpr size_t kStopBytes = 32 * 1024;

// Handed over faster than two threads write them, most files are still queued when the stop
// comes: those are never written nor reported; the ones begun are, in order, before the stop.
TEST(OrderedWriter, StopDropsWhatNoThreadBegan) {
  TempFolder temp;
  CallRecorder recorder;
  {
    OrderedWriter writer(recorder);
    for (int i = 0; i < kStopFiles; ++i) writer.WriteLater(Numbered(temp, i, kStopBytes));
    writer.Stopped();
    writer.Finish();
  }
  ExpectWrittenThenStopped(recorder, temp, kStopFiles, kStopBytes);
}

// A stop wanted while the writers are awaited takes effect then, even after the extractor's
// last question: the end drops what no thread has begun and reports the stop, once.
TEST(OrderedWriter, AStopWantedWhileTheWritersAreAwaitedTakesEffectThen) {
  for (const bool extractorStops : {false, true}) {
    TempFolder temp;
    CallRecorder recorder;
    {
      OrderedWriter writer(recorder);
      for (int i = 0; i < kStopFiles; ++i) writer.WriteLater(Numbered(temp, i, kStopBytes));
      recorder.stopAnswer = true;
      writer.Settle();
      if (extractorStops) writer.Stopped();
      writer.Finish();
    }
    ExpectWrittenThenStopped(recorder, temp, kStopFiles, kStopBytes);
    EXPECT_EQ(1, std::count(recorder.calls.begin(), recorder.calls.end(), L"stopped")) << extractorStops;
  }
}

// The report is asked about a stop for each file taken back, and every 10 ms while one is
// awaited, so that the dialog answers and its progress moves however the writers keep pace.
TEST(OrderedWriter, TheReportIsAskedAboutAStopForEachFileAwaited) {
  TempFolder temp;
  CallRecorder recorder;
  constexpr int kFiles = 100;
  {
    OrderedWriter writer(recorder);
    for (int i = 0; i < kFiles; ++i) writer.WriteLater(Numbered(temp, i, 4096));
    writer.Finish();
  }
  EXPECT_GE(recorder.stopQuestions, kFiles);
  EXPECT_EQ(size_t(2 * kFiles), recorder.calls.size());
  EXPECT_EQ(size_t(kFiles), ListTree(temp.path()).size());
}

// Without Finish nothing is reported: the destructor lets the files begun be written whole and
// drops the rest. The files are made first, so that they are handed over long before the first
// of them is written.
TEST(OrderedWriter, TheDestructorReportsNothing) {
  TempFolder temp;
  CallRecorder recorder;
  constexpr size_t kBytes = 3u << 20;
  std::vector<OrderedWriter::PooledFile> files;
  for (int i = 0; i < 2; ++i) files.push_back(Numbered(temp, i, kBytes));
  {
    OrderedWriter writer(recorder);
    for (OrderedWriter::PooledFile& file : files) writer.WriteLater(std::move(file));
  }
  EXPECT_TRUE(recorder.calls.empty());
  for (const std::wstring& name : ListTree(temp.path())) EXPECT_EQ(kBytes, ReadBytes(temp / name).size()) << Utf8(name);
}

// The time and the attributes are the file's own, whatever became of the caller's copies.
TEST(OrderedWriter, APooledFileKeepsItsTimeAndAttributes) {
  TempFolder temp;
  CallRecorder recorder;
  const FILETIME time = {0xD53E8000, 0x01A8E79F};  // 2000-01-01
  {
    OrderedWriter writer(recorder);
    OrderedWriter::PooledFile file = Numbered(temp, 1, 10);
    {
      FILETIME local = time;
      file.modified = local;
    }
    file.attributes = FILE_ATTRIBUTE_READONLY;
    writer.WriteLater(std::move(file));
    writer.Finish();
  }
  EXPECT_EQ((std::vector<std::wstring>{L"line 1.bin 10", L"bytes 10"}), recorder.calls);
  WIN32_FILE_ATTRIBUTE_DATA data;
  ASSERT_TRUE(GetFileAttributesExW((temp / L"1.bin").c_str(), GetFileExInfoStandard, &data));
  EXPECT_EQ(time.dwHighDateTime, data.ftLastWriteTime.dwHighDateTime);
  EXPECT_EQ(time.dwLowDateTime, data.ftLastWriteTime.dwLowDateTime);
  EXPECT_TRUE(data.dwFileAttributes & FILE_ATTRIBUTE_READONLY);
  SetFileAttributesW((temp / L"1.bin").c_str(), FILE_ATTRIBUTE_NORMAL);
}

}  // namespace
