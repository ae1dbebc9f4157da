#include "extract/alz/ExtractAlz.h"

#include <windows.h>

#include <gtest/gtest.h>

#include "app/resource.h"
#include "tests/support/AlzMaker.h"
#include "tests/support/DialogHost.h"
#include "tests/support/RecordingReport.h"
#include "tests/support/TestSupport.h"
#include "tests/support/Texts.h"
#include "tests/support/ZipMaker.h"

namespace {

enum CodePageRow { k932, k936, k950, k949, kUtf8 };

// Text that compresses about as well as prose: letters and spaces from a fixed sequence.
std::string Noise(size_t size, uint32_t seed) {
  std::string data;
  data.reserve(size);
  for (uint32_t state = seed; data.size() < size;) {
    state = state * 1103515245u + 12345u;
    data += char(32 + (state >> 16) % 90);
  }
  return data;
}

std::wstring WriteAlz(const TempFolder& temp, const std::wstring& name, const std::vector<AlzMember>& members) {
  const std::wstring path = temp / name;
  EXPECT_TRUE(WriteBytes(path, MakeAlz(members)));
  return path;
}

// Writes the parts of `archive` cut `partBytes` apart beside each other as `first` and the names
// after it; gives their paths.
std::vector<std::wstring> WriteParts(const TempFolder& temp, const std::wstring& first, const std::string& archive,
                                     size_t partBytes) {
  std::vector<std::wstring> paths;
  const std::vector<std::string> parts = SplitAlz(archive, partBytes);
  for (size_t i = 0; i < parts.size(); ++i) {
    paths.push_back(temp / AlzPartName(first, i));
    EXPECT_TRUE(WriteBytes(paths.back(), parts[i]));
  }
  return paths;
}

// Where the local header of the member stored as `name` begins in `archive` (size fields of four
// bytes).
size_t HeaderOf(const std::string& archive, const std::string& name) { return archive.find(name) - 27; }

TEST(ExtractAlz, NotAnAlzIsLeftToTheNextFormat) {
  TempFolder temp;
  const std::string member = MakeAlz({{"a.txt", "a"}}).substr(8);
  const struct {
    const wchar_t* name;
    std::string bytes;
  } cases[] = {{L"short.alz", "ALZ"}, {L"headless.alz", member}, {L"text.alz", "ALZ\x02 is another signature"}};
  for (const auto& c : cases) {
    ASSERT_TRUE(WriteBytes(temp / c.name, c.bytes));
    RecordingReport report;
    EXPECT_EQ(std::vector<std::wstring>{L"NotThisFormat"},
              ExtractWith(ExtractAlz, temp / c.name, temp / L"out", 0, &report).lines)
        << Utf8(c.name);
    EXPECT_FALSE(report.started) << Utf8(c.name);
  }
  ASSERT_TRUE(MakeZip(temp / L"a.zip", {{"a.txt", "a"}}));
  EXPECT_EQ(std::vector<std::wstring>{L"NotThisFormat"}, ExtractWith(ExtractAlz, temp / L"a.zip", temp / L"out").lines);
  EXPECT_FALSE(FolderExists(temp / L"out"));
}

// Names are stored in the writer's code page (949 on Korean Windows, 932 from the Japanese
// edition) and read with the row chosen; folders come with their own entries, with or without
// a final separator (a name that ends in one is a folder's), and get no line.
TEST(ExtractAlz, NamesAreDecodedFromTheChosenCodePage) {
  const struct {
    unsigned codePage;
    int row;
    const wchar_t* folder;
    const wchar_t* file;
  } cases[] = {{949, k949, L"사진 모음", L"사진 모음\\한글 문서.hwp"}, {932, k932, L"資料", L"資料\\報告書_てすと.txt"}};
  for (const auto& c : cases) {
    TempFolder temp;
    const std::wstring archive =
        WriteAlz(temp, L"names.alz",
                 {{Encode(c.folder + std::wstring(L"\\"), c.codePage), "", kAlzStored, true},
                  {Encode(c.file, c.codePage), "written in its page"},
                  {Encode(L"빈 폴더", 949) + "-" + std::to_string(c.codePage), "", kAlzStored, true},
                  {"unmarked folder\\", "", kAlzStored},
                  {"plain.txt", "ascii"}});
    const Recorded run = ExtractAlone(ExtractAlz, temp.path(), archive, c.row);
    EXPECT_EQ(Done({c.file + std::wstring(L" 19"), L"plain.txt 5"}), run.lines) << c.codePage;
    EXPECT_EQ("written in its page", ReadBytes(temp / (L"out\\" + std::wstring(c.file)))) << c.codePage;
    EXPECT_TRUE(FolderExists(temp / (L"out\\" + std::wstring(c.folder)))) << c.codePage;
    EXPECT_TRUE(FolderExists(temp / L"out\\unmarked folder")) << c.codePage;
    EXPECT_EQ(5u, run.tree.size()) << c.codePage;
    // Another row reads other characters from the same bytes.
    const Recorded other = ExtractAlone(ExtractAlz, temp.path(), archive, c.row == k949 ? k932 : k949);
    ASSERT_EQ(3u, other.lines.size()) << c.codePage;
    EXPECT_NE(run.lines[0], other.lines[0]) << c.codePage;
  }
}

// Stored, deflated and bzip2 members, with size fields of every width, come out byte for byte:
// small ones through the writers, large ones (a bzip2 member of several blocks) written here.
TEST(ExtractAlz, EveryMethodComesOutWhole) {
  const struct {
    const char* name;
    std::string data;
    uint8_t method;
    int sizeBytes;
  } cases[] = {
      {"stored.txt", "kept as it is", kAlzStored, 1},
      {"deflated.txt", std::string(5000, 'd') + "end", kAlzDeflate, 2},
      {"bzip2.txt", Noise(3000, 1) + std::string(3000, 'b'), kAlzBzip2, 4},
      {"empty.txt", "", kAlzDeflate, 4},
      {"wide.txt", Noise(70000, 2), kAlzDeflate, 8},
      {"large deflated.bin", Noise(3 << 20, 3), kAlzDeflate, 4},
      {"large bzip2.bin", Noise(1200000, 4), kAlzBzip2, 4},
      {"large stored.bin", Noise(1100000, 5), kAlzStored, 8},
  };
  std::vector<AlzMember> members;
  std::vector<std::wstring> lines;
  uint64_t total = 0;
  for (const auto& c : cases) {
    AlzMember member{c.name, c.data, c.method};
    member.sizeBytes = c.sizeBytes;
    members.push_back(member);
    lines.push_back(Widen(c.name) + L" " + std::to_wstring(c.data.size()));
    total += c.data.size();
  }
  TempFolder temp;
  RecordingReport report;
  const Recorded run = ExtractWith(ExtractAlz, WriteAlz(temp, L"methods.alz", members), temp / L"out", 0, &report);
  EXPECT_EQ(Done(lines), run.lines);
  for (const auto& c : cases) EXPECT_TRUE(ReadBytes(temp / (L"out\\" + Widen(c.name))) == c.data) << c.name;
  EXPECT_EQ(std::size(cases), report.totalMembers);
  EXPECT_EQ(total, report.totalBytes);
  EXPECT_EQ(total, report.bytesWritten);
}

// Any file taken by the signature, whatever its extension, through the dialog's Extract.
TEST(ExtractAlz, TheDialogExtractsAnAlzOfAnyName) {
  TempFolder temp;
  ASSERT_TRUE(WriteBytes(temp / L"받은 파일.bin", MakeAlz({{Encode(L"보고서.txt", 949), "report"}})));
  const Extraction run = ExtractInto(temp.path(), temp / L"받은 파일.bin", k949);
  EXPECT_EQ(Ended({L"보고서.txt,6bytes"}), run.lines);
  EXPECT_TRUE(run.boxes.empty());
  EXPECT_EQ("report", ReadBytes(temp / L"out\\보고서.txt"));
}

TEST(ExtractAlz, UnsafeAndForbiddenNamesAreHandledAsInEveryFormat) {
  const struct {
    const char* stored;
    std::wstring line;
  } cases[] = {
      {"..\\evil.txt", L"CannotOpen ..\\evil.txt"},
      {"a\\..\\..\\evil.txt", L"CannotOpen a\\..\\..\\evil.txt"},
      // A leading separator goes, and a device's name gets '_' in front, as in every format.
      {"\\evil.txt", L"evil.txt 1"},
      {"CON", L"_CON 1"},
      {"x\\NUL.txt", L"x\\_NUL.txt 1"},
      {"tab\tname.txt", L"CannotOpen tab\tname.txt"},
      {"C:evil.txt", L"C_evil.txt 1"},
      {"a<b>.txt", L"a_b_.txt 1"},
      {"what?.txt", L"what_.txt 1"},
      {"good.txt", L"good.txt 1"},
  };
  std::vector<AlzMember> members;
  std::vector<std::wstring> lines;
  for (const auto& c : cases) {
    members.push_back({c.stored, "x"});
    lines.push_back(c.line);
  }
  TempFolder temp;
  ASSERT_TRUE(CreateDirectoryW((temp / L"deep").c_str(), nullptr));
  const Recorded run = ExtractWith(ExtractAlz, WriteAlz(temp, L"evil.alz", members), temp / L"deep\\out\\");
  EXPECT_EQ(Done(lines), run.lines);
  EXPECT_EQ((std::vector<std::wstring>{L"C_evil.txt", L"_CON", L"a_b_.txt", L"evil.txt", L"good.txt", L"what_.txt", L"x\\",
                                       L"x\\_NUL.txt"}),
            run.tree);
}

// Without a password (취소), each encrypted member gets its line and the reason under it, nothing
// of it is written, and the others are; the question is asked once for the run.
TEST(ExtractAlz, EncryptedMembersWithoutThePasswordAreSkippedAndTheWalkGoesOn) {
  TempFolder temp;
  const std::wstring archive = WriteAlz(temp, L"e.alz",
                                        {{"secret.txt", "secret data", kAlzDeflate, false, 0x20, 0, "pass"},
                                         {"open.txt", "open"},
                                         {"large secret.bin", Noise(1 << 21, 6), kAlzStored, false, 0x20, 0, "pass"}});
  RecordingReport report;
  const Recorded run = ExtractWith(ExtractAlz, archive, temp / L"out", 0, &report);
  EXPECT_EQ(Done({L"secret.txt 11", L"  NeedsPassword", L"open.txt 4", L"large secret.bin 2097152",
                   L"  NeedsPassword"}),
            run.lines);
  EXPECT_EQ((std::vector<std::wstring>{L"open.txt"}), run.tree);
  EXPECT_EQ(std::vector<bool>{false}, report.asked);
}

// The password is asked for at the first encrypted member and serves the rest; a wrong one (the
// check byte tells) is asked for again, and so is one that does not open a member with a
// password of its own. Every method decrypts.
TEST(ExtractAlz, PasswordsAreAskedForOnceAndAgainWhenWrong) {
  TempFolder temp;
  const std::string large = Noise(1500000, 7);
  const std::string second = Encode(L"두 번째", 949);
  const std::wstring archive =
      WriteAlz(temp, L"p.alz",
               {{"one.txt", "first secret", kAlzDeflate, false, 0x20, 0, "one"},
                {"open.txt", "open"},
                {"again.txt", "same password", kAlzStored, false, 0x20, 0, "one"},
                {"bzip2.txt", std::string(4000, 'z'), kAlzBzip2, false, 0x20, 0, "one"},
                {"large.bin", large, kAlzDeflate, false, 0x20, 0, "one"},
                {"two.txt", "second secret", kAlzDeflate, false, 0x20, 0, second.c_str()}});
  const std::vector<std::wstring> opened = {L"one.txt 12", L"open.txt 4", L"again.txt 13",
                                            L"bzip2.txt 4000", L"large.bin 1500000"};
  const struct {
    const char* what;
    std::vector<const wchar_t*> answers;
    std::vector<bool> asked;
    std::wstring last;
    size_t files;
  } cases[] = {
      {"right, then the second one", {L"one", L"두 번째"}, {false, true}, L"two.txt 13", 6},
      {"wrong, right, then cancelled at the second", {L"wrong", L"one", nullptr}, {false, true, true}, L"  NeedsPassword", 5},
  };
  for (const auto& c : cases) {
    TempFolder out;
    RecordingReport report;
    report.passwords = c.answers;
    // The second member's password is in the names' code page, 949.
    const Recorded run = ExtractWith(ExtractAlz, archive, out / L"out", k949, &report);
    std::vector<std::wstring> lines = opened;
    if (c.last == L"  NeedsPassword") lines.push_back(L"two.txt 13");
    lines.push_back(c.last);
    EXPECT_EQ(Done(lines), run.lines) << c.what;
    EXPECT_EQ(c.files, run.tree.size()) << c.what;
    EXPECT_EQ(c.asked, report.asked) << c.what;
    EXPECT_EQ("first secret", ReadBytes(out / L"out\\one.txt")) << c.what;
    EXPECT_EQ(std::string(4000, 'z'), ReadBytes(out / L"out\\bzip2.txt")) << c.what;
    EXPECT_TRUE(ReadBytes(out / L"out\\large.bin") == large) << c.what;
  }
}

// A password can pass the check byte and still be wrong (1 in 256 does): the data then fails,
// nothing of it stays, and the password is asked for again, for a small and for a large member.
TEST(ExtractAlz, DataThatFailsAfterTheCheckAsksForThePasswordAgain) {
  for (size_t size : {size_t(3000), size_t(1200000)}) {
    std::string bytes = MakeAlz({{"bad.bin", Noise(size, 8), kAlzStored, false, 0x20, 0, "pass"}, {"after.txt", "a"}});
    bytes[HeaderOf(bytes, "bad.bin") + 27 + 7 + 12 + 100] ^= 0x55;
    TempFolder temp;
    ASSERT_TRUE(WriteBytes(temp / L"bad.alz", bytes));
    RecordingReport report;
    report.passwords = {L"pass", L"pass"};
    const Recorded run = ExtractWith(ExtractAlz, temp / L"bad.alz", temp / L"out", 0, &report);
    EXPECT_EQ(Done({L"bad.bin " + std::to_wstring(size), L"  NeedsPassword", L"after.txt 1"}), run.lines)
        << size;
    EXPECT_EQ((std::vector<bool>{false, true, true}), report.asked) << size;
    EXPECT_EQ((std::vector<std::wstring>{L"after.txt"}), run.tree) << size;
  }
}

TEST(ExtractAlz, AStopWhileThePasswordIsAskedForEndsTheRun) {
  TempFolder temp;
  const std::wstring archive = WriteAlz(
      temp, L"s.alz", {{"open.txt", "open"}, {"one.txt", "first secret", kAlzDeflate, false, 0x20, 0, "one"}, {"after.txt", "after"}});
  RecordingReport report;
  report.stopAtQuestion = 0;
  const Recorded run = ExtractWith(ExtractAlz, archive, temp / L"out", 0, &report);
  EXPECT_EQ(Done({L"open.txt 4", L"Stopped"}), run.lines);
  EXPECT_EQ((std::vector<std::wstring>{L"open.txt"}), run.tree);
}

// Damaged data is kept as far as it came, with the damage under its line, and the walk goes on;
// damage in the headers, or an archive cut short, is the archive's, after the last member read.
TEST(ExtractAlz, DamageIsReportedWhereItIs) {
  const std::string two = Noise(20000, 9);
  const std::vector<AlzMember> members = {{"one.txt", "first member, stored", kAlzStored},
                                          {"two.txt", two},
                                          {"three.txt", "third", kAlzStored}};
  const std::string good = MakeAlz(members);
  const size_t twoData = HeaderOf(good, "two.txt") + 27 + 7;
  const size_t threeHeader = HeaderOf(good, "three.txt");
  std::vector<AlzMember> badCrc = members;
  badCrc[0].crc = 0x12345678;
  std::vector<AlzMember> longer = members;
  longer[1].declaredSize = 30000;
  std::vector<AlzMember> shorter = members;
  shorter[1].declaredSize = 10000;
  std::vector<AlzMember> bzip2 = members;
  bzip2[1].method = kAlzBzip2;
  std::string badBzip2 = MakeAlz(bzip2);
  badBzip2[HeaderOf(badBzip2, "two.txt") + 27 + 7 + 40] ^= 0x5A;
  std::string badDeflate = good;
  for (size_t i = 4; i < 40; ++i) badDeflate[twoData + i] ^= 0x5A;
  std::string wideSizes = good;
  wideSizes[threeHeader + 11] = char(0xF0);  // fifteen-byte sizes, which no field holds
  const std::wstring one = L"one.txt 20";
  const std::wstring twoLine = L"two.txt 20000";
  const struct {
    const wchar_t* name;
    std::string bytes;
    std::vector<std::wstring> lines;
  } cases[] = {
      {L"crc.alz", MakeAlz(badCrc), {one, L"  Damaged", twoLine, L"three.txt 5"}},
      {L"deflate.alz", badDeflate, {one, twoLine, L"  Damaged", L"three.txt 5"}},
      {L"bzip2.alz", badBzip2, {one, twoLine, L"  Damaged", L"three.txt 5"}},
      {L"longer.alz", MakeAlz(longer), {one, L"two.txt 30000", L"  Damaged", L"three.txt 5"}},
      {L"shorter.alz", MakeAlz(shorter), {one, L"two.txt 10000", L"  Damaged", L"three.txt 5"}},
      // Cut in the second member's data, at the third's header, and in it.
      {L"cut-data.alz", good.substr(0, twoData + 500), {one, twoLine, L"  Damaged", L"ArchiveDamaged"}},
      {L"cut-header.alz", good.substr(0, threeHeader), {one, twoLine, L"ArchiveDamaged"}},
      {L"cut-name.alz", good.substr(0, threeHeader + 30), {one, twoLine, L"ArchiveDamaged"}},
      {L"wide.alz", wideSizes, {one, twoLine, L"ArchiveDamaged"}},
      {L"end.alz", good.substr(0, good.size() - 4), {one, twoLine, L"three.txt 5", L"ArchiveDamaged"}},
  };
  for (const auto& c : cases) {
    TempFolder temp;
    ASSERT_TRUE(WriteBytes(temp / c.name, c.bytes));
    const Recorded run = ExtractAlone(ExtractAlz, temp.path(), temp / c.name);
    EXPECT_EQ(Done(c.lines), run.lines) << Utf8(c.name);
    EXPECT_TRUE(FileExists(temp / L"out\\one.txt")) << Utf8(c.name);
  }
  TempFolder temp;
  ASSERT_TRUE(WriteBytes(temp / L"shorter.alz", MakeAlz(shorter)));
  ExtractAlone(ExtractAlz, temp.path(), temp / L"shorter.alz");
  EXPECT_EQ(two.substr(0, 10000), ReadBytes(temp / L"out\\two.txt"));
}

TEST(ExtractAlz, AnUnknownMethodFailsAloneWithItsNumber) {
  TempFolder temp;
  const std::wstring archive = WriteAlz(temp, L"m.alz", {{"first.txt", "1"}, {"new.bin", "packed", 3}, {"after.txt", "2"}});
  const Recorded run = ExtractAlone(ExtractAlz, temp.path(), archive);
  EXPECT_EQ(Done({L"first.txt 1", L"CannotOpen new.bin (method 3)", L"after.txt 1"}),
            run.lines);
}

// The last write time of the file at `path`, in FILETIME ticks; 0 when it cannot be read.
uint64_t ModifiedTicks(const std::wstring& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return 0;
  return (uint64_t(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
}

// Files get the members' times (DOS times, the writer's local time) and their read-only, hidden
// and system attributes, small and large alike.
TEST(ExtractAlz, FilesKeepTheirMembersTimesAndAttributes) {
  constexpr uint32_t kDos = ((2019 - 1980) << 25) | (6 << 21) | (15 << 16) | (13 << 11) | (45 << 5) | 15;
  FILETIME local;
  FILETIME utc;
  ASSERT_TRUE(DosDateTimeToFileTime(WORD(kDos >> 16), WORD(kDos), &local));
  ASSERT_TRUE(LocalFileTimeToFileTime(&local, &utc));
  const uint64_t expected = (uint64_t(utc.dwHighDateTime) << 32) | utc.dwLowDateTime;
  const struct {
    const char* name;
    uint8_t attributes;
    size_t size;
  } cases[] = {{"plain.txt", 0x20, 10},      {"read-only.txt", 0x21, 10}, {"hidden.txt", 0x22, 10},
               {"system.txt", 0x24, 10},    {"large read-only.bin", 0x21, 1500000}};
  std::vector<AlzMember> members;
  for (const auto& c : cases) members.push_back({c.name, Noise(c.size, 10), kAlzDeflate, false, c.attributes, kDos});
  TempFolder temp;
  const Recorded run = ExtractAlone(ExtractAlz, temp.path(), WriteAlz(temp, L"t.alz", members));
  ASSERT_EQ(std::size(cases) + 1, run.lines.size());
  for (const auto& c : cases) {
    const std::wstring path = temp / (L"out\\" + Widen(c.name));
    EXPECT_EQ(expected, ModifiedTicks(path)) << c.name;
    const DWORD kept = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    EXPECT_EQ(c.attributes & kept, GetFileAttributesW(path.c_str()) & kept) << c.name;
  }
}

// A split set opens at its .alz part and reads the parts beside it, the parts' heads and tails
// left out, wherever the cuts fall: in a member's data, at a header, at the start of data.
TEST(ExtractAlz, ASplitSetIsReadThroughItsParts) {
  const std::string first = Noise(150000, 11);
  const std::string second = Noise(150000, 12);
  const std::string archive = MakeAlz(
      {{"first.bin", first, kAlzStored}, {"second.bin", second, kAlzStored}, {"last.txt", "last", kAlzDeflate}});
  const struct {
    const char* what;
    size_t partBytes;
  } cases[] = {{"in data", 70000},
               {"at a header", HeaderOf(archive, "second.bin")},
               {"at the start of data", HeaderOf(archive, "second.bin") + 27 + 10}};
  for (const auto& c : cases) {
    TempFolder temp;
    const std::vector<std::wstring> parts = WriteParts(temp, L"set.alz", archive, c.partBytes);
    ASSERT_GE(parts.size(), 2u) << c.what;
    TempFolder out;
    RecordingReport report;
    const Recorded run = ExtractWith(ExtractAlz, parts[0], out / L"out", 0, &report);
    EXPECT_EQ(Done({L"first.bin 150000", L"second.bin 150000", L"last.txt 4"}), run.lines) << c.what;
    EXPECT_TRUE(ReadBytes(out / L"out\\first.bin") == first) << c.what;
    EXPECT_TRUE(ReadBytes(out / L"out\\second.bin") == second) << c.what;
    EXPECT_EQ(3u, report.totalMembers) << c.what;
  }
}

// A part that is not there is named once: under the member whose data runs into it, or after
// the last member when the next header is in it; the members after it are lost with it. A last
// part cut short is damage.
TEST(ExtractAlz, AMissingPartIsNamedOnce) {
  const std::string big = Noise(300000, 12);
  const std::string archive = MakeAlz({{"first.txt", "first", kAlzStored},
                                       {"big.bin", big, kAlzStored},
                                       {"last.txt", "last", kAlzStored},
                                       {"tail.bin", Noise(200000, 13), kAlzStored}});
  const size_t lastHeader = HeaderOf(archive, "last.txt");
  const struct {
    const char* what;
    size_t partBytes;
    size_t missing;  // the index of the part taken away; 0 for a last part cut short
    std::vector<std::wstring> lines;
  } cases[] = {
      {"in data", 60000, 2, {L"first.txt 5", L"big.bin 300000"}},
      // The second cut falls five or six bytes into the header of last.txt.
      {"in a header", (lastHeader + 6) / 2, 2, {L"first.txt 5", L"big.bin 300000"}},
      {"the last cut short", 60000, 0, {L"first.txt 5", L"big.bin 300000", L"last.txt 4",
                                        L"tail.bin 200000", L"  Damaged", L"ArchiveDamaged"}},
  };
  for (const auto& c : cases) {
    TempFolder temp;
    const std::vector<std::wstring> parts = WriteParts(temp, L"set.alz", archive, c.partBytes);
    std::vector<std::wstring> lines = c.lines;
    if (c.missing != 0) {
      ASSERT_TRUE(DeleteFileW(parts[c.missing].c_str())) << c.what;
      lines.push_back(L"CannotOpen " + parts[c.missing]);
    } else {
      ASSERT_TRUE(WriteBytes(parts.back(), ReadBytes(parts.back()).substr(0, 1000))) << c.what;
    }
    const Recorded run = ExtractAlone(ExtractAlz, temp.path(), parts[0]);
    EXPECT_EQ(Done(lines), run.lines) << c.what;
    EXPECT_EQ("first", ReadBytes(temp / L"out\\first.txt")) << c.what;
  }
}

TEST(ExtractAlz, AFileThatCannotBeWrittenFailsAloneAndTheWalkGoesOn) {
  TempFolder temp;
  // The second member's folder goes beside the first member, a file, as "taken (2)", where a
  // file that was there before the run is in its way; the small and the large locked file are
  // held open by another program without sharing.
  const std::wstring archive = WriteAlz(temp, L"c.alz",
                                        {{"taken", "1"}, {"taken\\inside.txt", "2"}, {"locked.txt", "new"},
                                         {"large locked.bin", Noise(1200000, 14)}, {"after.txt", "3"}});
  ASSERT_TRUE(CreateDirectoryW((temp / L"out").c_str(), nullptr));
  ASSERT_TRUE(WriteBytes(temp / L"out\\taken (2)", "before"));
  std::vector<HANDLE> held;
  for (const wchar_t* name : {L"out\\locked.txt", L"out\\large locked.bin"}) {
    ASSERT_TRUE(WriteBytes(temp / name, "old"));
    held.push_back(CreateFileW((temp / name).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_NE(INVALID_HANDLE_VALUE, held.back());
  }
  const Recorded run = ExtractAlone(ExtractAlz, temp.path(), archive);
  for (HANDLE file : held) CloseHandle(file);
  EXPECT_EQ(Done({L"taken 1", L"CannotOpen " + temp.path() + L"\\out\\taken (2)\\inside.txt",
                  L"CannotOpen " + temp.path() + L"\\out\\locked.txt",
                  L"CannotOpen " + temp.path() + L"\\out\\large locked.bin", L"after.txt 1"}),
            run.lines);
  EXPECT_EQ("old", ReadBytes(temp / L"out\\locked.txt"));
  EXPECT_EQ("old", ReadBytes(temp / L"out\\large locked.bin"));
  EXPECT_EQ("before", ReadBytes(temp / L"out\\taken (2)"));
}

TEST(ExtractAlz, AShortWriteIsReportedAndTheWalkGoesOn) {
  // Under Wine, Z:\dev\full refuses every write as a full disk does, a large member's and a
  // small one's; it is a device, which is never deleted, and so is Z:\dev\null.
  TempFolder temp;
  const std::wstring archive = WriteAlz(temp, L"w.alz", {{"full", Noise(1200000, 15)}, {"null", "2"}});
  EXPECT_EQ(Done({L"full 1200000", L"  CannotWrite", L"null 1", L"  CannotWrite"}),
            RecordedLines(ExtractAlz, archive, L"Z:\\dev"));
}

// Many small members, written by the pool's threads: the lines come in archive order, each once
// its file is written; a stop in the middle leaves only what is logged.
TEST(ExtractAlz, ABurstOfSmallFilesIsLoggedInOrderAndStopsCleanly) {
  std::vector<AlzMember> members;
  std::vector<std::wstring> lines;
  for (int i = 0; i < 300; ++i) {
    const std::string name = "many\\" + std::to_string(i) + ".txt";
    members.push_back({name, std::string(2000, char('a' + i % 26))});
    lines.push_back(Widen(name) + L" 2000");
  }
  TempFolder temp;
  const std::wstring archive = WriteAlz(temp, L"many.alz", members);
  const Recorded run = ExtractAlone(ExtractAlz, temp.path(), archive);
  EXPECT_EQ(Done(lines), run.lines);
  EXPECT_EQ(301u, run.tree.size());
  std::vector<AlzMember> flat;
  for (int i = 0; i < 400; ++i) flat.push_back({std::to_string(i) + ".txt", std::string(2000, 'x')});
  ExpectStopsLeaveOnlyWhatIsLogged(ExtractAlz, WriteAlz(temp, L"burst.alz", flat), 2000, {1, 37, 200});
}

TEST(ExtractAlz, StopDuringALargeMemberLeavesNoCutFile) {
  TempFolder temp;
  const std::wstring archive = WriteAlz(temp, L"big.alz", {{"big.bin", std::string(64 << 20, 'z')}, {"after.txt", "later"}});
  DialogHost host;
  host.ExtractAndStopAtFirstLine(archive, temp / L"out");
  EXPECT_EQ(Ended({L"big.bin,67108864bytes", kStopped}), host.Lines());
  EXPECT_FALSE(FileExists(temp / L"out\\big.bin"));
  EXPECT_FALSE(FileExists(temp / L"out\\after.txt"));
  EXPECT_FALSE(host.IsEnabled(IDC_STOP));
}

}  // namespace
