#include "extract/rar/ExtractRar.h"

#include <windows.h>
#include <gtest/gtest.h>
#include <unrar/dll.hpp>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>

#include "app/resource.h"
#include "common/Scoped.h"
#include "tests/support/DialogHost.h"
#include "tests/support/RecordingReport.h"
#include "tests/support/Texts.h"
#include "tests/support/RarWriter.h"
#include "tests/support/TestSupport.h"

namespace {

std::wstring Rar(const wchar_t* name) { return Fixture(std::wstring(L"rar/") + name); }

// Copies the named fixtures into `temp`, so a set of volumes can be tried with one missing.
void CopyFixtures(const TempFolder& temp, const std::vector<std::wstring>& names) {
  for (const std::wstring& name : names) CopyFileW(Rar(name.c_str()).c_str(), (temp / name).c_str(), FALSE);
}

TEST(ExtractRar, NotARarIsLeftToTheNextFormat) {
  TempFolder temp;
  ASSERT_TRUE(WriteBytes(temp / L"text.rar", "Rar! is not enough"));
  RecordingReport report;
  EXPECT_EQ(std::vector<std::wstring>{L"NotThisFormat"},
            ExtractWith(ExtractRar, temp / L"text.rar", temp / L"out", 0, &report).lines);
  EXPECT_FALSE(report.started);
  EXPECT_FALSE(FolderExists(temp / L"out"));
}

// RAR's Unicode names come out the same whatever the code page chosen in the dialog. The last
// member of the RAR 4 archive has a UTF-8 name without the Unicode flag, from a Unix archiver: it
// is read in the chosen code page, on every system alike, and right in UTF-8's. Its Unix
// symbolic link is not created, and the log says so.
const std::wstring kPlainNames[] = {
    L"abcdefghijklmnopqrs\x7E5D\x30FB\x305B\x7E5D\x30FBtxt",  // the dot read as a trail byte
    L"abcdefghijklmnopqrs\x9289\x55D0\x5063\x9289_txt",
    L"abcdefghijklmnopqrs_\xF24A\xEFAC__txt",
    L"abcdefghijklmnopqrs_\xB174\xADA7__txt",
    L"abcdefghijklmnopqrsテスト.txt",
};

TEST(ExtractRar, UnicodeNamesWhateverTheCodePage) {
  SKIP_WITHOUT_FIXTURES();
  struct Case {
    const wchar_t* archive;
    std::vector<std::wstring> lines;
    std::vector<std::wstring> files;
  } cases[] = {
      {L"test_read_format_rar_unicode.rar",
       {L"表だよ\\新しいフォルダ\\新規テキスト ドキュメント.txt 0", L"表だよ\\漢字長いファイル名long-filename-in-漢字.txt 5",
        L"表だよ\\新しいフォルダ 0", L"表だよ 0", L"表だよ\\ファイル 54", L"  CannotCreate"},
       {L"表だよ\\", L"表だよ\\新しいフォルダ\\",
        L"表だよ\\新しいフォルダ\\新規テキスト ドキュメント.txt", L"表だよ\\漢字長いファイル名long-filename-in-漢字.txt"}},
      {L"test_read_format_rar5_unicode.rar", {}, {}},
  };
  for (const Case& c : cases) {
    for (int row = 0; row < 5; ++row) {
      TempFolder temp;
      RecordingReport report;
      const Recorded run = ExtractWith(ExtractRar, Rar(c.archive), temp / L"out\\", row, &report);
      if (c.lines.empty()) {
        EXPECT_EQ(L"👋🌎.txt 13", run.lines.at(0)) << row;
        EXPECT_EQ("Hello, world!", ReadBytes(temp / L"out\\👋🌎.txt").substr(0, 13)) << row;
        continue;
      }
      std::vector<std::wstring> lines = c.lines;
      lines.push_back(kPlainNames[row] + L" 16");
      std::vector<std::wstring> files = c.files;
      files.push_back(kPlainNames[row]);
      std::sort(files.begin(), files.end());
      EXPECT_EQ(Done(lines), run.lines) << Utf8(c.archive) << " row " << row;
      EXPECT_EQ(files, run.tree) << Utf8(c.archive) << " row " << row;
      // Nothing would have come up over the dialog.
      EXPECT_TRUE(report.asked.empty());
    }
  }
}

TEST(ExtractRar, ExtractsSolidAndMultiVolumeArchives) {
  SKIP_WITHOUT_FIXTURES();
  struct Case {
    const wchar_t* archive;
    std::vector<std::wstring> lines;
    const wchar_t* progress;  // the totals come from a pass over the headers
  } cases[] = {
      {L"test_read_format_rar5_solid.rar",
       {L"test.bin,1200bytes", L"test1.bin,4096bytes", L"test2.bin,4096bytes", L"test3.bin,4096bytes",
        L"test4.bin,4096bytes", L"test5.bin,4096bytes", L"test6.bin,4096bytes"},
       L"7 / 7 (100%)"},
      {L"test_read_format_rar5_multiarchive.part01.rar",
       {L"home\\antek\\temp\\build\\unrar5\\libarchive\\bin\\bsdcat_test,144608bytes",
        L"home\\antek\\temp\\build\\unrar5\\libarchive\\bin\\bsdtar_test,365672bytes"},
       L"2 / 2 (100%)"},
  };
  for (const Case& c : cases) {
    TempFolder temp;
    const Extraction run = ExtractInto(temp.path(), Rar(c.archive));
    EXPECT_EQ(Ended(c.lines), run.lines) << Utf8(c.archive);
    EXPECT_EQ(c.progress, run.progress) << Utf8(c.archive);
  }
}

// A volume that is not there is named once, under the member whose data runs into it; the
// members after it are lost with it.
TEST(ExtractRar, AMissingVolumeIsNamedOnce) {
  SKIP_WITHOUT_FIXTURES();
  const std::wstring bin = L"home\\antek\\temp\\build\\unrar5\\libarchive\\bin\\";
  struct Case {
    const wchar_t* set;  // the volumes' names, %d standing for the number
    int volumes;
    int missing;
    std::vector<std::wstring> lines;  // before the missing volume's
    const wchar_t* progress;
    std::wstring whole;  // a member written whole, of `size` bytes
    size_t size;
    std::wstring lost;   // the member that runs into the missing volume
  } cases[] = {
      // The second member runs from the third volume to the eighth.
      {L"test_read_format_rar5_multiarchive.part%02d.rar", 8, 5,
       {bin + L"bsdcat_test,144608bytes", bin + L"bsdtar_test,365672bytes"}, L"2, 에러 1", bin + L"bsdcat_test",
       144608, bin + L"bsdtar_test"},
      // The last volume holds the end of a file, then links and folders.
      {L"test_rar_multivolume_uncompressed_files.part%02d.rar", 10, 10,
       {L"testdir\\LibarchiveAddingTest2.html,20111bytes",
        L"testdir\\testsubdir\\LibarchiveAddingTest2.html,20111bytes", L"LibarchiveAddingTest2.html,20111bytes",
        L"testdir\\LibarchiveAddingTest.html,20111bytes", L"testdir\\testsubdir\\LibarchiveAddingTest.html,20111bytes",
        L"LibarchiveAddingTest.html,20111bytes"},
       L"6, 에러 1", L"testdir\\testsubdir\\LibarchiveAddingTest.html", 20111, L"LibarchiveAddingTest.html"},
  };
  for (const Case& c : cases) {
    TempFolder temp;
    std::vector<std::wstring> parts;
    for (int i = 1; i <= c.volumes; ++i) {
      wchar_t name[MAX_PATH];
      swprintf(name, MAX_PATH, c.set, i);
      parts.push_back(name);
    }
    CopyFixtures(temp, parts);
    const std::wstring missing = temp / parts[c.missing - 1];
    SetFileAttributesW(missing.c_str(), FILE_ATTRIBUTE_NORMAL);
    ASSERT_TRUE(DeleteFileW(missing.c_str()));
    const Extraction cut = ExtractInto(temp.path(), temp / parts[0]);
    std::vector<std::wstring> lines = c.lines;
    lines.push_back(kOpenFailed + missing);
    EXPECT_EQ(Ended(lines), cut.lines) << Utf8(c.set);
    // Without the volume the headers cannot all be read: no totals, only the count.
    EXPECT_EQ(c.progress, cut.progress) << Utf8(c.set);
    EXPECT_EQ(c.size, ReadBytes(temp / (L"out\\" + c.whole)).size()) << Utf8(c.set);
    EXPECT_FALSE(FileExists(temp / (L"out\\" + c.lost))) << Utf8(c.set);
  }
}

TEST(ExtractRar, EncryptedMembersAreSkippedAndTheWalkGoesOn) {
  SKIP_WITHOUT_FIXTURES();
  struct Case {
    const wchar_t* archive;
    std::vector<std::wstring> lines;
    std::vector<std::wstring> files;
  } cases[] = {
      {L"test_read_format_rar4_encrypted.rar",
       {L"a.txt 18", L"b.txt 18", L"  NeedsPassword", L"c.txt 18", L"d.txt 18", L"  NeedsPassword"},
       {L"a.txt", L"c.txt"}},
      {L"test_read_format_rar5_encrypted.rar",
       {L"a.txt 18", L"b.txt 18", L"  NeedsPassword", L"c.txt 18", L"d.txt 18", L"  NeedsPassword"},
       {L"a.txt", L"c.txt"}},
      // In a solid archive even skipping a member means unpacking it, which needs the
      // password, and every later member's data continues from it: each needs the password.
      {L"test_read_format_rar4_solid_encrypted.rar",
       {L"a.txt 18", L"  NeedsPassword", L"b.txt 18", L"  NeedsPassword", L"c.txt 18", L"  NeedsPassword",
        L"d.txt 18", L"  NeedsPassword"},
       {}},
      {L"test_read_format_rar5_solid_encrypted.rar",
       {L"a.txt 18", L"  NeedsPassword", L"b.txt 18", L"  NeedsPassword", L"c.txt 18", L"  NeedsPassword",
        L"d.txt 18", L"  NeedsPassword"},
       {}},
      {L"test_read_format_rar_encryption_partially.rar",
       {L"foo.txt 16", L"  NeedsPassword", L"bar.txt 16"},
       {L"bar.txt"}},
      // Encrypted headers: not even the names can be read.
      {L"test_read_format_rar5_encrypted_filenames.rar", {L"  NeedsPassword"}, {}},
  };
  for (const Case& c : cases) {
    TempFolder temp;
    const Recorded run = ExtractAlone(ExtractRar, temp.path(), Rar(c.archive));
    EXPECT_EQ(Done(c.lines), run.lines) << Utf8(c.archive);
    EXPECT_EQ(c.files, run.tree) << Utf8(c.archive);
  }
}

// The password is asked for at the first encrypted member and serves the rest; one that does not
// open a member is asked for again (RAR 5 checks it; in RAR 4 the data fails its CRC, and what
// was written of it is deleted); encrypted headers ask before anything is read.
TEST(ExtractRar, PasswordsAreAskedForOnceAndAgainWhenWrong) {
  SKIP_WITHOUT_FIXTURES();
  const std::vector<std::wstring> all = {L"a.txt 18", L"b.txt 18", L"c.txt 18", L"d.txt 18"};
  const std::vector<std::wstring> files = {L"a.txt", L"b.txt", L"c.txt", L"d.txt"};
  struct Case {
    const wchar_t* archive;
    std::vector<const wchar_t*> answers;
    std::vector<bool> asked;
    std::vector<std::wstring> lines;
    std::vector<std::wstring> files;
  } cases[] = {
      // b.txt and d.txt have passwords of their own.
      {L"test_read_format_rar5_encrypted.rar", {L"password", L"password2"}, {false, true}, all, files},
      {L"test_read_format_rar4_encrypted.rar", {L"password", L"password2"}, {false, true}, all, files},
      {L"test_read_format_rar5_encrypted.rar",
       {L"wrong", L"password", nullptr},
       {false, true, true},
       {L"a.txt 18", L"b.txt 18", L"c.txt 18", L"d.txt 18", L"  NeedsPassword"},
       {L"a.txt", L"b.txt", L"c.txt"}},
      {L"test_read_format_rar4_encrypted.rar",
       {L"wrong", L"password", nullptr},
       {false, true, true},
       {L"a.txt 18", L"b.txt 18", L"c.txt 18", L"d.txt 18", L"  NeedsPassword"},
       {L"a.txt", L"b.txt", L"c.txt"}},
      {L"test_read_format_rar5_encrypted_filenames.rar", {L"password"}, {false}, all, files},
      {L"test_read_format_rar5_encrypted_filenames.rar", {L"wrong", L"password"}, {false, true}, all, files},
      {L"test_read_format_rar4_encrypted_filenames.rar", {L"password"}, {false}, all, files},
  };
  for (const Case& c : cases) {
    TempFolder temp;
    RecordingReport report;
    report.passwords = c.answers;
    const Recorded run = ExtractWith(ExtractRar, Rar(c.archive), temp / L"out", 0, &report);
    EXPECT_EQ(Done(c.lines), run.lines) << Utf8(c.archive);
    EXPECT_EQ(c.files, run.tree) << Utf8(c.archive);
    EXPECT_EQ(c.asked, report.asked) << Utf8(c.archive);
    for (const std::wstring& file : run.tree) {
      EXPECT_EQ("This is from " + Utf8(file), ReadBytes(temp / L"out\\" + file)) << Utf8(c.archive);
    }
  }
}

// Archives made by RAR itself with names in three scripts and a Korean password (see
// tests/data/rar/README.md): solid with encrypted data, and with encrypted headers.
TEST(ExtractRar, CjkNamesUnderAKoreanPassword) {
  const std::vector<std::wstring> lines = {L"資料\\表示.txt 7", L"中文.txt 7", L"한글.txt 7"};
  for (const wchar_t* archive : {L"rar/cjk_password.rar", L"rar/cjk_headers.rar"}) {
    TempFolder temp;
    RecordingReport report;
    report.passwords = {L"비밀번호"};
    const Recorded run = ExtractWith(ExtractRar, TestData(archive), temp / L"out", 0, &report);
    // RAR orders a solid archive's members itself.
    std::vector<std::wstring> got = run.lines;
    std::sort(got.begin(), got.end() - 1);
    std::vector<std::wstring> expected = lines;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Done(expected), got) << Utf8(archive);
    EXPECT_EQ(ArchiveFormat::Rar, report.format) << Utf8(archive);
    EXPECT_EQ("\xe8\xa1\xa8\xe7\xa4\xba\n", ReadBytes(temp / L"out\\資料\\表示.txt")) << Utf8(archive);
    EXPECT_EQ("\xed\x95\x9c\xea\xb8\x80\n", ReadBytes(temp / L"out\\한글.txt")) << Utf8(archive);
  }
}

// Stop while the question is up ends the run as it would between members, and so does 취소 on
// encrypted headers, after one line.
TEST(ExtractRar, AStopOrNoPasswordWhileAskedEndsTheRun) {
  SKIP_WITHOUT_FIXTURES();
  TempFolder temp;
  RecordingReport stopped;
  stopped.stopAtQuestion = 0;
  EXPECT_EQ(Done({L"a.txt 18", L"Stopped"}),
            ExtractWith(ExtractRar, Rar(L"test_read_format_rar5_encrypted.rar"), temp / L"one", 0, &stopped).lines);
  RecordingReport headers;
  const Recorded locked = ExtractWith(ExtractRar, Rar(L"test_read_format_rar5_encrypted_filenames.rar"), temp / L"two", 0, &headers);
  EXPECT_EQ(Done({L"  NeedsPassword"}), locked.lines);
  // The run was busy while the box was up, so that Stop could reach it.
  EXPECT_TRUE(headers.started);
}

TEST(ExtractRar, ExtractsArchivesTheTestsWrite) {
  const std::string big(300000, 'b');
  struct Case {
    const char* what;
    std::vector<RarMember> members;
    std::vector<std::wstring> lines;
    std::vector<std::wstring> tree;
  } cases[] = {
      {"empty", {}, {}, {}},
      {"folders and files",
       {{L"docs", "", true}, {L"docs\\a.txt", "512"}, {L"docs\\100%s.txt", "%"}, {L"empty.txt", ""}},
       {L"docs 0", L"docs\\a.txt 3", L"docs\\100%s.txt 1", L"empty.txt 0"},
       {L"docs\\", L"docs\\100%s.txt", L"docs\\a.txt", L"empty.txt"}},
  };
  for (const auto& make : {MakeRar4, MakeRar5}) {
    for (const Case& c : cases) {
      TempFolder temp;
      ASSERT_TRUE(WriteBytes(temp / L"made.rar", make(c.members)));
      const Recorded run = ExtractAlone(ExtractRar, temp.path(), temp / L"made.rar");
      EXPECT_EQ(Done(c.lines), run.lines) << c.what;
      EXPECT_EQ(c.tree, run.tree) << c.what;
    }
  }
}

TEST(ExtractRar, ReportsDamagedDataAndHeaders) {
  const std::vector<RarMember> members = {{L"one.txt", "first member"}, {L"two.txt", "second member"},
                                          {L"three.txt", "third member"}};
  for (const auto& make : {MakeRar4, MakeRar5}) {
    const std::string good = make(members);
    std::string badData = good;
    badData[good.find("second member")] ^= 0x20;
    // The third member's header starts right after the second one's data; spoil its checksum.
    std::string badHeader = good;
    badHeader[good.find("second member") + 13] ^= 0x20;
    TempFolder temp;
    ASSERT_TRUE(WriteBytes(temp / L"data.rar", badData));
    ASSERT_TRUE(WriteBytes(temp / L"header.rar", badHeader));

    TempFolder first;
    const Recorded data = ExtractAlone(ExtractRar, first.path(), temp / L"data.rar");
    EXPECT_EQ(Done({L"one.txt 12", L"two.txt 13", L"  Damaged", L"three.txt 12"}), data.lines);
    EXPECT_EQ((std::vector<std::wstring>{L"one.txt", L"three.txt"}), data.tree);

    TempFolder second;
    const Recorded header = ExtractAlone(ExtractRar, second.path(), temp / L"header.rar");
    // The library still hands out the header whose checksum is wrong, and says so at the next
    // read: the damage is the archive's, past the last member read.
    EXPECT_EQ(Done({L"one.txt 12", L"two.txt 13", L"three.txt 12", L"ArchiveDamaged"}), header.lines);
  }
}

// A file whose header holds no checksum of its data and gives `size` as its unpacked size.
RarMember Declared(const wchar_t* name, const std::string& data, uint64_t size) {
  RarMember member{name, data};
  member.dataCrc = false;
  member.declaredSize = size;
  return member;
}

// Without a checksum the library takes data shorter than its header says as whole; the bytes
// written tell. The line, which comes before the data, keeps the declared size.
TEST(ExtractRar, AMemberShorterThanItSaysIsDamaged) {
  struct Case {
    const char* what;
    RarMember member;
    std::vector<std::wstring> lines;
    std::string written;
  } cases[] = {
      // Given its declared size before the data, the file is cut back to what came.
      {"4 MiB declared, 3 MiB stored", Declared(L"big.bin", std::string(3 << 20, 'b'), 4 << 20),
       {L"big.bin 4194304", L"  Damaged"}, std::string(3 << 20, 'b')},
      {"100 bytes declared, 10 stored", Declared(L"short.txt", "0123456789", 100),
       {L"short.txt 100", L"  Damaged"}, "0123456789"},
      {"an empty file declared as 10^19 bytes", Declared(L"empty.txt", "", 10000000000000000000ULL),
       {L"empty.txt 10000000000000000000", L"  Damaged"}, ""},
      {"as long as declared", Declared(L"whole.txt", "0123456789", 10), {L"whole.txt 10"}, "0123456789"},
  };
  for (const Case& c : cases) {
    TempFolder temp;
    ASSERT_TRUE(WriteBytes(temp / L"made.rar", MakeRar5({c.member, {L"after.txt", "a"}})));
    const Recorded run = ExtractAlone(ExtractRar, temp.path(), temp / L"made.rar");
    std::vector<std::wstring> lines = c.lines;
    lines.push_back(L"after.txt 1");
    EXPECT_EQ(Done(lines), run.lines) << c.what;
    ASSERT_TRUE(FileExists(temp / (L"out\\" + c.member.name))) << c.what;
    EXPECT_TRUE(c.written == ReadBytes(temp / (L"out\\" + c.member.name))) << c.what;
  }
}

// The library takes the end of the file for the end of the archive wherever it is cut between
// headers; where the format says how an archive ends, a missing end is damage.
TEST(ExtractRar, AnArchiveCutBetweenHeadersIsDamaged) {
  const std::vector<RarMember> three = {{L"a.txt", "a"}, {L"b.txt", "b"}, {L"c.txt", "c"}};
  const std::vector<RarMember> two = {{L"a.txt", "a"}, {L"b.txt", "b"}};
  const std::vector<std::wstring> all = {L"a.txt 1", L"b.txt 1", L"c.txt 1"};
  const std::vector<std::wstring> lost = {L"a.txt 1", L"b.txt 1", L"c.txt 1", L"ArchiveDamaged"};
  constexpr size_t kEnd5 = 8;  // bytes of the end-of-archive block
  constexpr size_t kEnd4 = 7;
  struct Case {
    const char* what;
    std::string archive;
    std::vector<std::wstring> lines;
  } cases[] = {
      {"RAR 5 whole", MakeRar5(three), all},
      {"RAR 5 without its end", WithoutLast(MakeRar5(three), kEnd5), lost},
      {"RAR 5 cut in its end", WithoutLast(MakeRar5(three), 3), lost},
      {"RAR 5 cut before the last member", WithoutLast(MakeRar5(two), kEnd5),
       {L"a.txt 1", L"b.txt 1", L"ArchiveDamaged"}},
      {"RAR 5 cut after its main header", WithoutLast(MakeRar5({}), kEnd5), {L"ArchiveDamaged"}},
      {"RAR 5 padded with zeros, as RAR pads volumes", MakeRar5(three) + std::string(9, '\0'), all},
      // RAR can leave the block out of an archive that is not a volume.
      {"RAR 4 without its end", WithoutLast(MakeRar4(three), kEnd4), all},
      {"RAR 4 volume whole", AsVolume4(MakeRar4(three)), all},
      {"RAR 4 volume without its end", AsVolume4(WithoutLast(MakeRar4(three), kEnd4)), lost},
  };
  for (const Case& c : cases) {
    TempFolder temp;
    ASSERT_TRUE(WriteBytes(temp / L"made.rar", c.archive));
    const Recorded run = ExtractAlone(ExtractRar, temp.path(), temp / L"made.rar");
    EXPECT_EQ(Done(c.lines), run.lines) << c.what;
  }
}

TEST(ExtractRar, SharedArchivesEndAsTheirFormatSays) {
  SKIP_WITHOUT_FIXTURES();
  struct Case {
    const wchar_t* archive;
    std::vector<std::wstring> lines;
  } cases[] = {
      // Made without the block, which a RAR 4 archive may be.
      {L"test_read_format_rar_noeof.rar", {L"test.txt 20"}},
      {L"test_read_format_rar5_owner_name_toolong.rar", {L"a 0", L"ArchiveDamaged"}},
      // The first header is damaged: not a member can be read.
      {L"test_read_format_rar5_dirdata.rar", {L"ArchiveDamaged"}},
  };
  for (const Case& c : cases) {
    TempFolder temp;
    const Recorded run = ExtractAlone(ExtractRar, temp.path(), Rar(c.archive));
    EXPECT_EQ(Done(c.lines), run.lines) << Utf8(c.archive);
  }
}

// Named pipes in a space of their own for one case; the library opens each as a client. They are
// closed with the object.
class Pipes {
 public:
  Pipes(const std::wstring& space, const std::vector<std::wstring>& names)
      : folder_(L"\\\\.\\pipe\\velk-" + std::to_wstring(GetCurrentProcessId()) + L"-" + space + L"\\") {
    for (const std::wstring& name : names) {
      pipes_.emplace_back(CreateNamedPipeW((folder_ + name).c_str(), PIPE_ACCESS_INBOUND, PIPE_TYPE_BYTE, 1, 4096,
                                           4096, 0, nullptr));
    }
  }
  const std::wstring& folder() const { return folder_; }

 private:
  std::wstring folder_;
  std::vector<ScopedFileHandle> pipes_;
};

// The library refuses to write a member into a device, here a named pipe, as if the write had
// failed, and stops before passing over its data: the walk must still reach the next member.
TEST(ExtractRar, AFailedWriteCostsOnlyItsMember) {
  const std::vector<RarMember> members = {{L"first.txt", "1"}, {L"second.txt", "2"}, {L"third.txt", "3"}};
  TempFolder temp;
  ASSERT_TRUE(WriteBytes(temp / L"4.rar", MakeRar4(members)));
  ASSERT_TRUE(WriteBytes(temp / L"5.rar", MakeRar5(members)));
  struct Case {
    const wchar_t* what;
    std::wstring archive;
    std::vector<std::wstring> lines;
  } cases[] = {
      {L"rar4", temp / L"4.rar",
       {L"first.txt 1", L"  CannotWrite", L"second.txt 1", L"  CannotWrite", L"third.txt 1", L"  CannotWrite"}},
      {L"rar5", temp / L"5.rar",
       {L"first.txt 1", L"  CannotWrite", L"second.txt 1", L"  CannotWrite", L"third.txt 1", L"  CannotWrite"}},
      // Each member's data continues the one before: the library reads the archive again for
      // the second; when that one fails as well, the third is not tried but listed.
      {L"solid", TestData(L"rar/solid.rar"),
       {L"first.txt 640", L"  CannotWrite", L"second.txt 704", L"  CannotWrite", L"third.txt 640",
        L"  CannotWrite"}},
  };
  for (const Case& c : cases) {
    const Pipes pipes(c.what, {L"first.txt", L"second.txt", L"third.txt"});
    const Recorded run = ExtractWith(ExtractRar, c.archive, pipes.folder());
    EXPECT_EQ(Done(c.lines), run.lines) << Utf8(c.what);
  }
}

RarMember Continued(const wchar_t* name, const char* data) {
  RarMember member{name, data};
  member.splitBefore = true;
  return member;
}

RarMember Symlink(const wchar_t* name, const wchar_t* target) {
  RarMember member{name, ""};
  member.symlinkTo = target;
  return member;
}

RarMember HardLink(const wchar_t* name, const wchar_t* target) {
  RarMember member{name, ""};
  member.hardLinkTo = target;
  return member;
}

RarMember OfLinkType(RarMember member, int type) {
  member.linkType = type;
  return member;
}

// A link whose header also says it is a folder.
RarMember ToFolder(RarMember member) {
  member.folder = true;
  return member;
}

// A member the library reports as extracted has its file or folder on disk; when it is not
// there, the log says that it could not be created.
TEST(ExtractRar, TheLogSaysWhatIsOnDisk) {
  const std::wstring deep = std::wstring(100, L'a') + L"\\" + std::wstring(100, L'b') + L"\\" + std::wstring(100, L'c');
  struct Case {
    const char* what;
    std::string archive;
    std::vector<std::wstring> lines;
    std::vector<std::wstring> tree;
  } cases[] = {
      {"continued from a volume that is not there, RAR 4",
       MakeRar4({{L"a.txt", "a"}, Continued(L"b.txt", "b"), {L"c.txt", "c"}}),
       {L"a.txt 1", L"b.txt 1", L"  CannotCreate", L"c.txt 1"},
       {L"a.txt", L"c.txt"}},
      {"continued from a volume that is not there, RAR 5",
       MakeRar5({{L"a.txt", "a"}, Continued(L"b.txt", "b"), {L"c.txt", "c"}}),
       {L"a.txt 1", L"b.txt 1", L"  CannotCreate", L"c.txt 1"},
       {L"a.txt", L"c.txt"}},
      {"the first member continued", MakeRar5({Continued(L"b.txt", "b"), {L"c.txt", "c"}}),
       {L"b.txt 1", L"  Damaged", L"c.txt 1"},
       {L"c.txt"}},
      {"a Unix symbolic link, which the library does not make on Windows",
       MakeRar4({{L"target.txt", "t"}, Symlink(L"link", L"target.txt")}),
       {L"target.txt 1", L"link 10", L"  CannotCreate"},
       {L"target.txt"}},
      // A hard link is as large as the file it leads to, whatever its header says (nothing here),
      // and that file is written before it, although small files go to the writers.
      {"a hard link to a member that was written",
       MakeRar5({{L"dir\\target.txt", "t"}, HardLink(L"link", L"dir\\target.txt")}),
       {L"dir\\target.txt 1", L"link 1"},
       {L"dir\\", L"dir\\target.txt", L"link"}},
      // The library would pass over a link of a kind it does not know without making anything.
      {"a link of an unknown kind",
       MakeRar5({{L"target.txt", "t"}, OfLinkType(HardLink(L"link", L"target.txt"), 46), {L"c.txt", "c"}}),
       {L"target.txt 1", L"link 0", L"  CannotCreate", L"c.txt 1"},
       {L"c.txt", L"target.txt"}},
      {"a hard link to a member that is not there", MakeRar5({HardLink(L"link", L"missing.txt"), {L"c.txt", "c"}}),
       {L"link 0", L"  CannotCreate", L"c.txt 1"},
       {L"c.txt"}},
      // The library makes a hard link whatever its header says: a file.
      {"a hard link that says it is a folder",
       MakeRar5({{L"target.txt", "t"}, ToFolder(HardLink(L"link", L"target.txt")), {L"c.txt", "c"}}),
       {L"target.txt 1", L"link 1", L"c.txt 1"},
       {L"c.txt", L"link", L"target.txt"}},
      // The library would make a folder for it, left empty where the system makes no link.
      {"a symbolic link to a folder, RAR 5",
       MakeRar5({{L"dir", "", true}, ToFolder(Symlink(L"dirlink", L"dir")), {L"c.txt", "c"}}),
       {L"dir 0", L"dirlink 3", L"  CannotCreate", L"c.txt 1"},
       {L"c.txt", L"dir\\"}},
      {"a symbolic link to a file, RAR 5", MakeRar5({{L"target.txt", "t"}, Symlink(L"link", L"target.txt")}),
       {L"target.txt 1", L"link 10", L"  CannotCreate"},
       {L"target.txt"}},
      {"a name the library cleans", MakeRar4({{L"r13<>|.txt", "r"}, {L"docs", "", true}}),
       {L"r13___.txt 1", L"docs 0"},
       {L"docs\\", L"r13___.txt"}},
      {"a path longer than MAX_PATH", MakeRar5({{deep, "d"}}),
       {deep + L" 1"},
       {deep.substr(0, 101), deep.substr(0, 202), deep}},
  };
  for (const Case& c : cases) {
    TempFolder temp;
    ASSERT_TRUE(WriteBytes(temp / L"made.rar", c.archive));
    const Recorded run = ExtractAlone(ExtractRar, temp.path(), temp / L"made.rar");
    EXPECT_EQ(Done(c.lines), run.lines) << c.what;
    EXPECT_EQ(c.tree, run.tree) << c.what;
  }
}

// Every member line of a run stands for what is on disk below `out`: with no error line under
// it, its file or folder is there; with one, nothing is.
void ExpectLogMatchesDisk(const std::vector<std::wstring>& lines, const std::wstring& out, const wchar_t* archive) {
  for (size_t i = 0; i + 1 < lines.size(); ++i) {
    if (lines[i][0] == L' ') continue;
    const std::wstring name = lines[i].substr(0, lines[i].rfind(L' '));
    const bool failed = lines[i + 1][0] == L' ';
    const bool there = GetFileAttributesW((out + L"\\" + name).c_str()) != INVALID_FILE_ATTRIBUTES;
    EXPECT_NE(failed, there) << Utf8(archive) << ": " << Utf8(lines[i]);
  }
}

TEST(ExtractRar, ReportsTheLinksAndContinuedMembersOfTheSharedArchives) {
  SKIP_WITHOUT_FIXTURES();
  const std::wstring bin = L"home\\antek\\temp\\build\\unrar5\\libarchive\\bin\\";
  struct Case {
    const wchar_t* archive;
    std::vector<std::wstring> lines;  // empty: only the log and the disk are compared
  } cases[] = {
      {L"test_read_format_rar.rar",
       {L"test.txt 20", L"testlink 8", L"  CannotCreate", L"testdir\\test.txt 20", L"testdir 0",
        L"testemptydir 0"}},
      // Opened at its second volume: the first member began in the first, and its rest in the
      // third volume is listed again.
      {L"test_read_format_rar5_multiarchive.part02.rar",
       {bin + L"bsdcat_test 144608", L"  Damaged", bin + L"bsdcat_test 144608", L"  CannotCreate",
        bin + L"bsdtar_test 365672"}},
      {L"test_read_format_rar5_symlink.rar",
       {L"file.txt 5", L"symlink.txt 8", L"  CannotCreate", L"dirlink 3", L"  CannotCreate", L"dir 0"}},
      {L"test_read_format_rar5_hardlink.rar", {}},
      {L"test_read_format_rar_unicode.rar", {}},
      {L"test_rar_multivolume_uncompressed_files.part01.rar", {}},
  };
  for (const Case& c : cases) {
    TempFolder temp;
    const Recorded run = ExtractAlone(ExtractRar, temp.path(), Rar(c.archive));
    if (!c.lines.empty()) {
      EXPECT_EQ(Done(c.lines), run.lines) << Utf8(c.archive);
    }
    ExpectLogMatchesDisk(run.lines, temp / L"out", c.archive);
  }
}

// Names that would leave the destination, or that Windows would read as a device or a stream
// once the library has cleaned them, are never handed to the file system; the others are written
// inside the destination under the name the library's cleaning gives them.
// A path past MAX_PATH is written through the library's own long-path handling.
TEST(ExtractRar, LongPathsAreWritten) {
  std::wstring deep;
  for (int i = 0; i < 12; ++i) deep += std::wstring(24, wchar_t(L'a' + i)) + L"\\";
  const std::wstring name = deep + L"deep.txt";
  for (const auto& make : {MakeRar4, MakeRar5}) {
    TempFolder temp;
    ASSERT_TRUE(WriteBytes(temp / L"long.rar", make({{name, "deep"}})));
    const Recorded run = ExtractAlone(ExtractRar, temp.path(), temp / L"long.rar");
    EXPECT_EQ(Done({name + L" 4"}), run.lines);
    EXPECT_EQ("deep", ReadBytes(L"\\\\?\\" + temp.path() + L"\\out\\" + name));
  }
}

TEST(ExtractRar, HostileNamesStayInsideTheDestination) {
  const std::vector<RarMember> members = {
      {L"..\\evil1.txt", "1"},        {L"a\\.. \\b.txt", "2"},  {L"a:b.txt", "3"},
      {L"CON", "4"},                  {L"x\\NUL.txt", "5"},       {L"..\\..\\evil2.txt", "6"},
      {L"a\\..\\..\\c.txt", "7"},     {L"d\\. \\e.txt", "8"},     {L"C:\\evil3.txt", "9"},
      {L"\\\\..\\.. \\f.txt", "f"},   {L"\\\\..\\NUL .x\\g.txt", "g"}, {L"r13<>|.txt", "r"},
      {L"safe.txt", "s"},
  };
  for (const auto& make : {MakeRar4, MakeRar5}) {
    TempFolder temp;
    ASSERT_TRUE(WriteBytes(temp / L"evil.rar", make(members)));
    DialogHost host;
    host.Extract(temp / L"evil.rar", temp / L"a\\b\\out\\");
    // Each line shows the name as written: the library's climbs and prefixes gone, then named as
    // Windows keeps it (a component of dots and spaces all '_'); a ':' of a stored name as '_'.
    EXPECT_EQ(Ended({L"evil1.txt,1bytes", L"a\\___\\b.txt,1bytes", L"a_b.txt,1bytes", L"_CON,1bytes",
                     L"x\\_NUL.txt,1bytes", L"evil2.txt,1bytes", L"c.txt,1bytes", L"d\\__\\e.txt,1bytes",
                     L"C_\\evil3.txt,1bytes", L"___\\f.txt,1bytes", L"_NUL .x\\g.txt,1bytes", L"r13___.txt,1bytes",
                     L"safe.txt,1bytes"}),
              host.Lines());
    EXPECT_EQ((std::vector<std::wstring>{L"C_\\", L"C_\\evil3.txt", L"_CON", L"_NUL .x\\", L"_NUL .x\\g.txt", L"___\\",
                                         L"___\\f.txt", L"a\\", L"a\\___\\", L"a\\___\\b.txt", L"a_b.txt", L"c.txt",
                                         L"d\\", L"d\\__\\", L"d\\__\\e.txt", L"evil1.txt", L"evil2.txt", L"r13___.txt",
                                         L"safe.txt", L"x\\", L"x\\_NUL.txt"}),
              ListTree(temp / L"a\\b\\out"));
    for (const std::wstring& entry : ListTree(temp.path())) {
      const bool inside = entry.rfind(L"a\\b\\out\\", 0) == 0;
      EXPECT_TRUE(inside || entry == L"a\\" || entry == L"a\\b\\" || entry == L"evil.rar") << Utf8(entry) << " escaped";
    }
    EXPECT_EQ("4", ReadBytes(temp / L"a\\b\\out\\_CON"));
    EXPECT_EQ("r", ReadBytes(temp / L"a\\b\\out\\r13___.txt"));
  }
}

// The archive extracted by the library alone, each member through its own extraction.
void ExtractByLibrary(const std::wstring& archive, const std::wstring& destination) {
  std::wstring archiveName = archive;
  std::wstring destinationName = destination;
  RAROpenArchiveDataEx request = {};
  request.ArcNameW = &archiveName[0];
  request.OpenMode = RAR_OM_EXTRACT;
  HANDLE rar = RAROpenArchiveEx(&request);
  ASSERT_EQ(0u, request.OpenResult);
  RARHeaderDataEx header = {};
  while (RARReadHeaderEx(rar, &header) == 0) RARProcessFileW(rar, RAR_EXTRACT, &destinationName[0], nullptr);
  RARCloseArchive(rar);
}

// Files are written from the data that the library hands over, and small ones by the writers'
// threads: each must come out as the library itself writes it, with its data, its time and its
// attributes.
TEST(ExtractRar, FilesComeOutAsTheLibraryWritesThem) {
  const std::string big(3 << 20, 'B');  // too large for the writers
  std::vector<RarMember> members = {{L"small.txt", "small"}, {L"ro.txt", "read only"}, {L"hidden.txt", "hidden"},
                                    {L"normal.txt", "normal"}, {L"big\\ro.bin", big}, {L"big\\plain.bin", big},
                                    {L"sub\\a.txt", "a"},      {L"empty.txt", ""}};
  members[1].attributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE;
  members[2].attributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE;
  members[3].attributes = FILE_ATTRIBUTE_NORMAL;
  members[4].attributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE;
  std::vector<std::wstring> lines;
  for (const RarMember& member : members) {
    lines.push_back(member.name + L" " + std::to_wstring(member.data.size()));
  }
  for (const auto& make : {MakeRar4, MakeRar5}) {
    TempFolder temp;
    ASSERT_TRUE(WriteBytes(temp / L"made.rar", make(members)));
    ExtractByLibrary(temp / L"made.rar", temp / L"library\\");
    const Recorded run = ExtractAlone(ExtractRar, temp.path(), temp / L"made.rar");
    EXPECT_EQ(Done(lines), run.lines);
    ASSERT_EQ(ListTree(temp / L"library"), run.tree);
    for (const std::wstring& entry : run.tree) {
      if (entry.back() == L'\\') continue;
      SCOPED_TRACE(Utf8(entry));
      WIN32_FILE_ATTRIBUTE_DATA library = {};
      WIN32_FILE_ATTRIBUTE_DATA here = {};
      ASSERT_TRUE(GetFileAttributesExW((temp / L"library\\" + entry).c_str(), GetFileExInfoStandard, &library));
      ASSERT_TRUE(GetFileAttributesExW((temp / L"out\\" + entry).c_str(), GetFileExInfoStandard, &here));
      EXPECT_EQ(library.dwFileAttributes, here.dwFileAttributes);
      EXPECT_EQ(library.ftLastWriteTime.dwLowDateTime, here.ftLastWriteTime.dwLowDateTime);
      EXPECT_EQ(library.ftLastWriteTime.dwHighDateTime, here.ftLastWriteTime.dwHighDateTime);
      EXPECT_TRUE(ReadBytes(temp / L"library\\" + entry) == ReadBytes(temp / L"out\\" + entry));
    }
  }
}

// The data of a member's NTFS streams comes after its own: the member stays whole, with no
// damage reported, and the library, which alone can write streams, writes it and the rest.
TEST(ExtractRar, AMemberWithStreamsIsWholeAndTheMembersAfterItFollow) {
  const std::string big(3 << 20, 'S');
  std::vector<RarMember> members = {
      {L"first.txt", "1"}, {L"a.txt", "host data"}, {L"b.txt", "b"}, {L"big.bin", big}, {L"c.txt", "c"}};
  members[1].streamName = L":Zone.Identifier";
  members[1].streamData = "[ZoneTransfer]";
  members[3].streamName = L":more";
  members[3].streamData = "stream";
  for (const auto& make : {MakeRar4, MakeRar5}) {
    TempFolder temp;
    ASSERT_TRUE(WriteBytes(temp / L"streams.rar", make(members)));
    const Recorded run = ExtractAlone(ExtractRar, temp.path(), temp / L"streams.rar");
    EXPECT_EQ(Done({L"first.txt 1", L"a.txt 9", L"b.txt 1", L"big.bin 3145728", L"c.txt 1"}),
              run.lines);
    for (const RarMember& member : members) {
      EXPECT_TRUE(member.data == ReadBytes(temp / L"out\\" + member.name)) << Utf8(member.name);
    }
  }
}

// Many small members go to the writers: their lines still come in archive order, a large member
// and every failure in its place.
TEST(ExtractRar, ABurstOfSmallFilesIsLoggedInOrderWithFailuresInTheirPlace) {
  TempFolder temp;
  std::vector<RarMember> members;
  std::vector<std::wstring> lines;
  for (int i = 0; i < 300; ++i) {
    const std::wstring name = L"many\\" + std::to_wstring(i) + L".txt";
    const size_t size = i == 250 ? size_t(2) << 20 : size_t(100 + i);
    members.push_back({name, std::string(size, char('a' + i % 26))});
    lines.push_back(name + L" " + std::to_wstring(size));
  }
  // A folder in the way of one member, another member's file held open.
  ASSERT_TRUE(CreateDirectoryW((temp / L"out").c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryW((temp / L"out\\many").c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryW((temp / L"out\\many\\150.txt").c_str(), nullptr));
  ASSERT_TRUE(WriteBytes(temp / L"out\\many\\200.txt", "old"));
  ScopedFileHandle held(
      CreateFileW((temp / L"out\\many\\200.txt").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(held);
  lines.insert(lines.begin() + 201, L"  CannotCreate");
  lines.insert(lines.begin() + 151, L"  CannotCreate");
  for (const auto& make : {MakeRar4, MakeRar5}) {
    ASSERT_TRUE(WriteBytes(temp / L"many.rar", make(members)));
    const Recorded run = ExtractAlone(ExtractRar, temp.path(), temp / L"many.rar");
    EXPECT_EQ(Done(lines), run.lines);
    EXPECT_EQ(301u, run.tree.size());
    EXPECT_TRUE(members[299].data == ReadBytes(temp / L"out\\many\\299.txt"));
    EXPECT_TRUE(members[250].data == ReadBytes(temp / L"out\\many\\250.txt"));
  }
  held.reset();
  EXPECT_EQ("old", ReadBytes(temp / L"out\\many\\200.txt"));
}

TEST(ExtractRar, StopDuringABurstLeavesOnlyWhatIsLogged) {
  TempFolder temp;
  std::vector<RarMember> members;
  for (int i = 0; i < 400; ++i) members.push_back({std::to_wstring(i) + L".txt", std::string(2000, 'x')});
  ASSERT_TRUE(WriteBytes(temp / L"burst.rar", MakeRar5(members)));
  ExpectStopsLeaveOnlyWhatIsLogged(ExtractRar, temp / L"burst.rar", 2000, {1, 37, 200});
}

TEST(ExtractRar, AFailedWriteOfAFileWrittenHereCostsOnlyItsMember) {
  // Under Wine, Z:\dev\full is Linux's /dev/full, which refuses every write as a full disk
  // does; it is a device, which is never deleted, and so is /dev/null.
  const std::vector<RarMember> members = {{L"full", std::string(3 << 20, 'w')}, {L"null", "2"}};
  for (const auto& make : {MakeRar4, MakeRar5}) {
    TempFolder temp;
    ASSERT_TRUE(WriteBytes(temp / L"w.rar", make(members)));
    EXPECT_EQ(Done({L"full 3145728", L"  CannotWrite", L"null 1", L"  CannotWrite"}),
              RecordedLines(ExtractRar, temp / L"w.rar", L"Z:\\dev"));
  }
  EXPECT_EQ(FILE_TYPE_CHAR, [] {
    ScopedFileHandle full(CreateFileW(L"Z:\\dev\\full", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, 0, nullptr));
    return full ? GetFileType(full.get()) : FILE_TYPE_UNKNOWN;
  }());
}

TEST(ExtractRar, StopTakesEffectBeforeTheNextMember) {
  TempFolder temp;
  ASSERT_TRUE(WriteBytes(temp / L"three.rar", MakeRar5({{L"a.txt", "a"}, {L"b.txt", "b"}, {L"c.txt", "c"}})));
  DialogHost host;
  host.ExtractAndStop(temp / L"three.rar", temp / L"out");
  // The first member was cut: never written, so never logged.
  EXPECT_EQ(Ended({kStopped}), host.Lines());
  EXPECT_TRUE(ListTree(temp / L"out").empty());
  for (const DialogEvent& event : host.TakeEvents()) EXPECT_EQ(event.text != kFinished, event.busy);
}

// Posts a click on a button of the dialog from another thread once `path` exists, so that only a
// pump that runs while the member's file is being written can deliver it before the member ends.
class ClickWhileWriting {
 public:
  ClickWhileWriting(DialogHost& host, int id, std::wstring path)
      : thread_([this, &host, id, path] {
          while (!done_ && !FileExists(path)) Sleep(1);
          if (!done_) host.PostCommand(id);
        }) {}
  ~ClickWhileWriting() {
    done_ = true;
    thread_.join();
  }

 private:
  std::atomic<bool> done_{false};
  std::thread thread_;
};

const std::string kBigData(64u << 20, 'x');

TEST(ExtractRar, StopDuringALargeMemberEndsItAtOnceAndLeavesNothingOfIt) {
  for (const auto& make : {MakeRar4, MakeRar5}) {
    TempFolder temp;
    ASSERT_TRUE(WriteBytes(temp / L"big.rar", make({{L"first.txt", "1"}, {L"big.bin", kBigData}, {L"after.txt", "2"}})));
    DialogHost host;
    {
      ClickWhileWriting stop(host, IDC_STOP, temp / L"out\\big.bin");
      host.Extract(temp / L"big.rar", temp / L"out\\");
    }
    EXPECT_EQ(Ended({L"first.txt,1bytes", L"big.bin,67108864bytes", kStopped}), host.Lines());
    EXPECT_EQ(std::vector<std::wstring>{L"first.txt"}, ListTree(temp / L"out"));
    EXPECT_FALSE(host.IsEnabled(IDC_STOP));
    EXPECT_TRUE(host.IsEnabled(IDC_EXTRACT));
  }
}

TEST(ExtractRar, StopDuringACompressedMemberEndsItAtOnce) {
  SKIP_WITHOUT_FIXTURES();
  TempFolder temp;
  DialogHost host;
  {
    ClickWhileWriting stop(host, IDC_STOP, temp / L"out\\ppmd_lzss_conversion_test.txt");
    host.Extract(Rar(L"test_read_format_rar_ppmd_lzss_conversion.rar"), temp / L"out\\");
  }
  EXPECT_EQ(Ended({L"ppmd_lzss_conversion_test.txt,241647978bytes", kStopped}), host.Lines());
  EXPECT_TRUE(ListTree(temp / L"out").empty());
}

TEST(ExtractRar, TheDialogAnswersDuringALargeMember) {
  TempFolder temp;
  ASSERT_TRUE(WriteBytes(temp / L"big.rar", MakeRar5({{L"big.bin", kBigData}, {L"after.txt", "2"}})));
  DialogHost host;
  {
    ClickWhileWriting about(host, IDC_ABOUT, temp / L"out\\big.bin");
    host.Extract(temp / L"big.rar", temp / L"out\\");
  }
  const std::vector<DialogEvent> events = host.TakeEvents();
  ASSERT_EQ(4u, events.size());
  EXPECT_EQ(L"big.bin,67108864bytes", events[0].text);
  EXPECT_EQ(DialogEvent::kBox, events[1].kind);
  EXPECT_TRUE(events[1].busy);
  EXPECT_EQ(L"after.txt,1bytes", events[2].text);
  EXPECT_EQ(kFinished, events[3].text);
  EXPECT_TRUE(ReadBytes(temp / L"out\\big.bin") == kBigData);
}

}  // namespace
