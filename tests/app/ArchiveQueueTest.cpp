#include "app/ArchiveQueue.h"

#include <windows.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/resource.h"
#include "tests/support/DialogHost.h"
#include "tests/support/MixedArchives.h"
#include "tests/support/RarWriter.h"
#include "tests/support/TestSupport.h"
#include "tests/support/Texts.h"
#include "tests/support/ZipMaker.h"

namespace {

enum Row { k932, k936, k950, k949, kUtf8 };

std::wstring Note(int following) { return kQueueNoteStart + std::to_wstring(following) + kQueueNoteEnd; }

std::wstring ArchiveLine(const std::wstring& fileName) { return kArchiveLine + fileName; }

std::wstring FileName(const std::wstring& path) { return path.substr(path.find_last_of(L'\\') + 1); }

std::vector<std::wstring> Paths(const std::vector<MixedArchive>& archives) {
  std::vector<std::wstring> paths;
  for (const MixedArchive& archive : archives) paths.push_back(archive.path);
  return paths;
}

// `bytes` read in `codePage`, as the dialog decodes a stored name.
std::wstring Decoded(const std::string& bytes, UINT codePage) {
  wchar_t text[256] = L"";
  const int length = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data(), int(bytes.size()), text, 256);
  return std::wstring(text, length > 0 ? length : 0);
}

TEST(ArchiveQueue, ADropAndACommandLineQueueArchivesThatOneExtractRunsInTurn) {
  for (const bool dropped : {true, false}) {
    TempFolder temp;
    const std::vector<MixedArchive> archives = MakeMixedArchives(temp.path());
    ASSERT_EQ(3u, archives.size());
    DialogHost host(dropped ? std::vector<std::wstring>{} : Paths(archives));
    if (dropped) host.Drop(Paths(archives));
    const char* how = dropped ? "dropped" : "on the command line";

    // The field holds the first, with its folder and its row; the balloon says how many follow.
    EXPECT_EQ(archives[0].path, host.Text(IDC_ARCHIVE_PATH)) << how;
    EXPECT_EQ(archives[0].destination, host.Text(IDC_DEST_PATH)) << how;
    EXPECT_EQ(archives[0].row, host.SelectedRow()) << how;
    EXPECT_EQ(L"資料/報告書.txt\r\n議事録.txt\r\n" + Note(2), host.BalloonText()) << how;

    host.Extract();
    std::vector<std::wstring> lines;
    for (const MixedArchive& archive : archives) {
      lines.push_back(ArchiveLine(FileName(archive.path)));
      lines.insert(lines.end(), archive.lines.begin(), archive.lines.end());
      EXPECT_EQ(archive.tree, ListTree(archive.destination)) << how << " " << Utf8(archive.path);
    }
    EXPECT_EQ(Ended(lines), host.Lines()) << how;
    // The count sums up the queue.
    EXPECT_EQ(L"6 / 6 (100%)", host.Text(IDC_PROGRESS_TEXT)) << how;
    // Busy from the first archive's start to the end of the last: the first archive's line comes
    // before it, and only the end line after.
    const std::vector<DialogEvent> events = host.TakeEvents();
    ASSERT_EQ(lines.size() + 1, events.size()) << how;
    for (size_t i = 0; i < events.size(); ++i) {
      EXPECT_EQ(i != 0 && i + 1 != events.size(), events[i].busy) << how << " " << Utf8(events[i].text);
    }
  }
}

// A Korean archive follows a Chinese one: it takes its own row, unless the user picks one after
// the queue was made; a row picked before does not stand for the queue.
TEST(ArchiveQueue, EachArchiveTakesItsOwnRowUnlessTheUserPicksOneForTheQueue) {
  TempFolder temp;
  const std::string korean = Encode(L"한글.txt", 949);
  const std::wstring chinese = temp / L"zh.zip";
  const std::wstring hangul = temp / L"ko.zip";
  ASSERT_TRUE(MakeZip(chinese, {{Encode(L"照片/北京旅游.jpg", 936), "jpg"}, {Encode(L"会议记录.doc", 936), "doc"}}));
  ASSERT_TRUE(MakeZip(hangul, {{korean, "hwp"}}));
  const struct {
    const char* what;
    int pickedBefore;  // picked for the first archive alone before the queue was made, -1 for none
    int pickedAfter;   // picked once the queue was made, -1 for none
    std::wstring name;  // the Korean archive's member
  } cases[] = {
      {"no pick", -1, -1, L"한글.txt"},
      {"a pick before the queue", k950, -1, L"한글.txt"},
      {"a pick after the queue", -1, k936, Decoded(korean, 936)},
  };
  for (const auto& c : cases) {
    TempFolder out;
    DialogHost host;
    if (c.pickedBefore >= 0) {
      host.Drop({chinese});
      host.PickCodePage(c.pickedBefore);
    }
    host.Drop({chinese, hangul});
    EXPECT_EQ(k936, host.SelectedRow()) << c.what;
    if (c.pickedAfter >= 0) host.PickCodePage(c.pickedAfter);
    host.SetText(IDC_DEST_PATH, out / L"zh\\");
    host.Extract();
    ASSERT_FALSE(c.name.empty());
    EXPECT_EQ(Ended({ArchiveLine(L"zh.zip"), L"照片/北京旅游.jpg,3bytes", L"会议记录.doc,3bytes", ArchiveLine(L"ko.zip"),
                     c.name + L",3bytes"}),
              host.Lines())
        << c.what;
    EXPECT_EQ((std::vector<std::wstring>{L"会议记录.doc", L"照片\\", L"照片\\北京旅游.jpg"}), ListTree(out / L"zh")) << c.what;
    // The destination field is the first archive's alone: the next goes beside its own path.
    EXPECT_EQ((std::vector<std::wstring>{c.name}), ListTree(temp / L"ko")) << c.what;
    RemoveTree(temp / L"ko");
  }
}

TEST(ArchiveQueue, StopEndsTheQueue) {
  TempFolder temp;
  ASSERT_TRUE(MakeZipOfZeros(temp / L"big.zip", "big.bin", 64ull << 20, {{"after.txt", "later"}}));
  ASSERT_TRUE(MakeZip(temp / L"next.zip", {{"next.txt", "next"}}));
  DialogHost host;
  host.Drop({temp / L"big.zip", temp / L"next.zip"});
  host.StopAtNextMemberLine();
  host.Extract();
  EXPECT_EQ(Ended({ArchiveLine(L"big.zip"), L"big.bin,67108864bytes", kStopped}), host.Lines());
  const std::wstring progress = host.Text(IDC_PROGRESS_TEXT);
  EXPECT_EQ(L"1 / 2 (", progress.substr(0, 7));
  EXPECT_EQ(L"%), 중지", progress.substr(progress.size() - 6));
  EXPECT_EQ((std::vector<std::wstring>{L"big.zip", L"big\\", L"next.zip"}), ListTree(temp.path()));
  EXPECT_FALSE(host.IsEnabled(IDC_STOP));
}

// What cannot be extracted gets its box, over the idle dialog, and the queue goes on.
TEST(ArchiveQueue, AQueuedFileThatCannotBeExtractedGetsItsBoxAndTheQueueGoesOn) {
  TempFolder temp;
  ASSERT_TRUE(MakeZip(temp / L"a.zip", {{"a.txt", "a"}}));
  ASSERT_TRUE(WriteBytes(temp / L"notes.txt", "just text"));
  ASSERT_TRUE(WriteBytes(temp / L"b.rar", MakeRar5({{L"b.txt", "bb"}})));
  DialogHost host;
  host.Drop({temp / L"a.zip", temp / L"notes.txt", temp / L"gone.zip", temp / L"b.rar"});
  host.Extract();
  const struct {
    DialogEvent::Kind kind;
    std::wstring text;
    bool busy;
  } expected[] = {
      {DialogEvent::kLine, ArchiveLine(L"a.zip"), false}, {DialogEvent::kLine, L"a.txt,1bytes", true},
      {DialogEvent::kLine, ArchiveLine(L"notes.txt"), true}, {DialogEvent::kBox, kCannotExtract, false},
      {DialogEvent::kLine, ArchiveLine(L"gone.zip"), false}, {DialogEvent::kBox, kBadPath, false},
      {DialogEvent::kLine, ArchiveLine(L"b.rar"), false},    {DialogEvent::kLine, L"b.txt,2bytes", true},
      {DialogEvent::kLine, kFinished, false},
  };
  const std::vector<DialogEvent> events = host.TakeEvents();
  ASSERT_EQ(std::size(expected), events.size());
  for (size_t i = 0; i < events.size(); ++i) {
    EXPECT_EQ(expected[i].kind, events[i].kind) << i;
    EXPECT_EQ(expected[i].text, events[i].text) << i;
    EXPECT_EQ(expected[i].busy, events[i].busy) << Utf8(events[i].text);
  }
  EXPECT_EQ(L"2 / 2 (100%)", host.Text(IDC_PROGRESS_TEXT));
  EXPECT_EQ("a", ReadBytes(temp / L"a\\a.txt"));
  EXPECT_EQ("bb", ReadBytes(temp / L"b\\b.txt"));
  EXPECT_FALSE(FolderExists(temp / L"notes"));
}

// The queue goes with the archive it was made with, while the archive field holds it; another
// archive set alone, or typed, runs alone, as does a single archive from the start.
TEST(ArchiveQueue, AnArchiveSetAloneRunsAlone) {
  TempFolder temp;
  for (const wchar_t* name : {L"a.zip", L"b.zip", L"c.zip"}) {
    ASSERT_TRUE(MakeZip(temp / name, {{Utf8(name) + ".txt", "x"}}));
  }
  const struct {
    const char* what;
    std::vector<std::wstring> dropped;  // after a, b and c were dropped together
    const wchar_t* typed;               // then typed into the archive field, when not null
    std::vector<std::wstring> lines;
  } cases[] = {
      {"the first dropped again alone", {temp / L"a.zip"}, nullptr, {L"a.zip.txt,1bytes"}},
      {"another dropped alone", {temp / L"c.zip"}, nullptr, {L"c.zip.txt,1bytes"}},
      {"another typed", {}, L"b.zip", {L"b.zip.txt,1bytes"}},
  };
  for (const auto& c : cases) {
    DialogHost host;
    host.Drop({temp / L"a.zip", temp / L"b.zip", temp / L"c.zip"});
    EXPECT_EQ(L"a.zip.txt\r\n" + Note(2), host.BalloonText()) << c.what;
    if (!c.dropped.empty()) {
      host.Drop(c.dropped);
      EXPECT_EQ(std::wstring::npos, host.BalloonText().find(kQueueNoteEnd)) << c.what;
    }
    if (c.typed != nullptr) host.SetText(IDC_ARCHIVE_PATH, temp / c.typed);
    host.SetText(IDC_DEST_PATH, temp / L"out\\");
    host.Extract();
    EXPECT_EQ(Ended(c.lines), host.Lines()) << c.what;
  }
}

// With no names to show, as for RAR, the balloon says only how many archives follow.
TEST(ArchiveQueue, TheBalloonSaysHowManyFollowWithoutNamesToShow) {
  TempFolder temp;
  ASSERT_TRUE(WriteBytes(temp / L"a.rar", MakeRar5({{L"a.txt", "a"}})));
  ASSERT_TRUE(MakeZip(temp / L"b.zip", {{"b.txt", "b"}}));
  DialogHost host;
  host.Drop({temp / L"a.rar", temp / L"b.zip"});
  EXPECT_EQ(Note(1), host.BalloonText());
  host.Drop({temp / L"a.rar"});
  EXPECT_EQ(L"", host.BalloonText());
}

// The requests of one Extract: each queued archive into the folder beside its own path, the
// first's destination when its path has no dot, and the first's code page when the user picked
// a row or the archive's names say nothing.
TEST(ArchiveQueue, QueuedRequests) {
  const ExtractRequest first = {L"C:\\in\\a.zip", L"D:\\mine\\", 936};
  const std::vector<QueuedArchive> following = {{L"C:\\in\\b.lzh", 949}, {L"C:\\in\\plain", 932}, {L"C:\\in\\c.rar", 0}};
  const struct {
    bool picked;
    std::vector<unsigned> codePages;
  } cases[] = {{false, {936, 949, 932, 936}}, {true, {936, 936, 936, 936}}};
  for (const auto& c : cases) {
    const std::vector<ExtractRequest> requests = QueuedRequests(first, following, c.picked);
    ASSERT_EQ(4u, requests.size());
    const std::vector<std::wstring> archives = {L"C:\\in\\a.zip", L"C:\\in\\b.lzh", L"C:\\in\\plain", L"C:\\in\\c.rar"};
    const std::vector<std::wstring> destinations = {L"D:\\mine\\", L"C:\\in\\b\\", L"D:\\mine\\", L"C:\\in\\c\\"};
    for (size_t i = 0; i < requests.size(); ++i) {
      EXPECT_EQ(archives[i], requests[i].archive);
      EXPECT_EQ(destinations[i], requests[i].destination);
      EXPECT_EQ(c.codePages[i], requests[i].codePage) << i << (c.picked ? " picked" : "");
    }
  }
}

}  // namespace
