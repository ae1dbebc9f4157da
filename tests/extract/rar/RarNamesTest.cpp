// RAR 4 names stored in the code page of the system that wrote them, read in the code page of
// the chosen row: through the RAR library as VELK opens it, and through the extractor. The
// expectations are the same on every system (the suite runs these again under a Korean locale).

#include <windows.h>

#include <unrar/dll.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "extract/rar/ExtractRar.h"
#include "tests/support/RarWriter.h"
#include "tests/support/RecordingReport.h"
#include "tests/support/TestSupport.h"

namespace {

// The names that an archiver of each system stores, the rows' own, as the bytes of its code
// page; the second list needs RAR's Unicode name beside them, having characters that the page
// lacks. The UTF-8 names are those of a Unix archiver.
struct Page {
  int row;
  unsigned codePage;
  std::vector<std::wstring> plain;
  std::vector<std::wstring> unicode;
};

const Page kPages[] = {
    {0, 932,
     {L"abcdefghijklmnopqrsテスト.txt", L"表示\\ソフト.txt",  // trail bytes 0x5C
      L"ﾊﾝｶｸ ｶﾀｶﾅ.txt"},                                   // one byte each
     // The half-width katakana are copied from the stored bytes, read in the row.
     {L"日本語と한국어.txt", L"ｶﾀｶﾅと한글.txt"}},
    {1, 936, {L"简体中文\\文件名.txt"}, {L"中文与ภาษาไทย.txt"}},
    {2, 950, {L"繁體中文\\許功蓋.txt"}, {L"繁體與ภาษาไทย.txt"}},
    {3, 949, {L"한국어\\파일 이름.txt"}, {L"한글과 ภาษาไทย.txt"}},
    {4, CP_UTF8, {L"UTF-8 한글 über.txt"}, {}},
};

std::vector<RarMember> Members(const Page& page) {
  std::vector<RarMember> members;
  for (const auto* names : {&page.plain, &page.unicode}) {
    for (const std::wstring& name : *names) {
      RarMember member{name, "data of " + Utf8(name)};
      member.codePage = page.codePage;
      member.unicodeName = names == &page.unicode;
      members.push_back(member);
    }
  }
  return members;
}

struct Header {
  std::wstring name;
  std::string stored;
  bool unicode;
  int tested;  // the library's result of testing the member's data
};

// Volumes are not waited for; the password, when one is given, is `context`'s.
int CALLBACK OnRequest(UINT message, LPARAM context, LPARAM name, LPARAM detail) {
  if (message == UCM_CHANGEVOLUMEW || message == UCM_CHANGEVOLUME) return detail == RAR_VOL_ASK ? -1 : 1;
  if (message == UCM_NEEDPASSWORDW && context != 0) {
    wcsncpy(reinterpret_cast<wchar_t*>(name), reinterpret_cast<const wchar_t*>(context), size_t(detail));
    return 1;
  }
  return message == UCM_PROCESSDATA ? 1 : -1;
}

// The headers of the archive at `path`, over all its volumes, as the library reads them with
// `codePage`, one for each member (a member continued in the next volume is tested through it).
std::vector<Header> ReadHeaders(const std::wstring& path, unsigned codePage, const wchar_t* password = nullptr) {
  std::wstring archive = path;
  RAROpenArchiveDataEx request = {};
  request.ArcNameW = &archive[0];
  request.OpenMode = RAR_OM_EXTRACT;
  request.NameCodePage = codePage;
  request.Callback = OnRequest;
  request.UserData = reinterpret_cast<LPARAM>(password);
  std::unique_ptr<void, decltype(&RARCloseArchive)> rar(RAROpenArchiveEx(&request), &RARCloseArchive);
  std::vector<Header> headers;
  EXPECT_EQ(0u, request.OpenResult) << Utf8(path);
  if (rar == nullptr) return headers;
  RARHeaderDataEx header = {};
  while (RARReadHeaderEx(rar.get(), &header) == ERAR_SUCCESS) {
    const int tested = RARProcessFileW(rar.get(), RAR_TEST, nullptr, nullptr);
    headers.push_back(
        {header.FileNameW, std::string(header.StoredName, header.StoredNameSize), header.StoredNameUnicode != 0, tested});
  }
  return headers;
}

// The archive's shapes that names must come through alike.
struct Layout {
  const char* label;
  bool solid;
  bool volumes;  // the first member split over two volumes, a volume ending after the second
};

const Layout kLayouts[] = {{"plain", false, false}, {"solid", true, false}, {"volumes", false, true},
                           {"solid volumes", true, true}};

// Writes the members in `layout` into `folder` and gives the path of the archive (its first
// volume).
std::wstring WriteArchive(const TempFolder& folder, std::vector<RarMember> members, const Layout& layout) {
  if (layout.volumes) {
    members.front().volumeBreak = RarMember::Break::Inside;
    if (members.size() > 2) members[1].volumeBreak = RarMember::Break::After;
  }
  const std::vector<std::string> volumes = MakeRar4Volumes(members, layout.solid);
  for (size_t i = 0; i < volumes.size(); ++i) {
    EXPECT_TRUE(WriteBytes(folder / (L"names.part" + std::to_wstring(i + 1) + L".rar"), volumes[i]));
  }
  return folder / L"names.part1.rar";
}

TEST(RarNames, TheLibraryReadsStoredNamesInTheGivenCodePage) {
  for (const Page& page : kPages) {
    for (const Layout& layout : kLayouts) {
      SCOPED_TRACE(testing::Message() << page.codePage << " " << layout.label);
      TempFolder temp;
      const std::vector<RarMember> members = Members(page);
      const std::vector<Header> headers = ReadHeaders(WriteArchive(temp, members, layout), page.codePage);
      ASSERT_EQ(members.size(), headers.size());
      for (size_t i = 0; i < members.size(); ++i) {
        EXPECT_EQ(members[i].name, headers[i].name);
        EXPECT_EQ(Encode(members[i].name, page.codePage), headers[i].stored);
        EXPECT_EQ(members[i].unicodeName, headers[i].unicode);
        EXPECT_EQ(0, headers[i].tested);
      }
    }
  }
}

// A Unix archiver's UTF-8 name, decomposed as macOS stores it, comes out composed.
TEST(RarNames, Utf8NamesComeOutComposed) {
  TempFolder temp;
  RarMember member{L"\u1112\u1161\u11ab\u1100\u1173\u11af e\u0301.txt", "x"};
  member.codePage = CP_UTF8;
  ASSERT_TRUE(WriteBytes(temp / L"nfd.rar", MakeRar4({member})));
  const std::vector<Header> headers = ReadHeaders(temp / L"nfd.rar", CP_UTF8);
  ASSERT_EQ(1u, headers.size());
  EXPECT_EQ(L"한글 \u00e9.txt", headers[0].name);
}

// The names that the library reads from its Unicode form or from RAR 5's UTF-8 are the same in
// every row, and give no stored bytes to guess from.
TEST(RarNames, UnicodeFormsAndRar5NamesWhateverTheCodePage) {
  const std::wstring name = L"日本語 한국어 中文 ภาษาไทย.txt";
  TempFolder temp;
  ASSERT_TRUE(WriteBytes(temp / L"unicode.rar", MakeRar4({{name, "4"}})));
  ASSERT_TRUE(WriteBytes(temp / L"rar5.rar", MakeRar5({{name, "5"}})));
  for (const Page& page : kPages) {
    const std::vector<Header> rar4 = ReadHeaders(temp / L"unicode.rar", page.codePage);
    ASSERT_EQ(1u, rar4.size());
    EXPECT_EQ(name, rar4[0].name) << page.codePage;
    EXPECT_TRUE(rar4[0].unicode);
    const std::vector<Header> rar5 = ReadHeaders(temp / L"rar5.rar", page.codePage);
    ASSERT_EQ(1u, rar5.size());
    EXPECT_EQ(name, rar5[0].name) << page.codePage;
    EXPECT_EQ("", rar5[0].stored);
  }
}

// Encrypted headers give their names once the password opens them, read the same way.
TEST(RarNames, EncryptedHeadersGiveTheirStoredNames) {
  SKIP_WITHOUT_FIXTURES();
  const std::vector<Header> headers =
      ReadHeaders(Fixture(L"rar/test_read_format_rar4_encrypted_filenames.rar"), 949, L"password");
  std::vector<std::wstring> names;
  for (const Header& header : headers) {
    names.push_back(header.name);
    EXPECT_EQ(Utf8(header.name), header.stored);
    EXPECT_FALSE(header.unicode);
  }
  EXPECT_EQ((std::vector<std::wstring>{L"a.txt", L"b.txt", L"c.txt", L"d.txt"}), names);
}

// Every file below the destination that the names make, folders ending in "\", sorted.
std::vector<std::wstring> TreeOf(const std::vector<RarMember>& members) {
  std::set<std::wstring> tree;
  for (const RarMember& member : members) {
    for (size_t end = member.name.find(L'\\'); end != std::wstring::npos; end = member.name.find(L'\\', end + 1)) {
      tree.insert(member.name.substr(0, end + 1));
    }
    tree.insert(member.name);
  }
  return std::vector<std::wstring>(tree.begin(), tree.end());
}

TEST(RarNames, TheExtractorWritesAndLogsTheNamesOfTheRow) {
  for (const Page& page : kPages) {
    for (const Layout& layout : kLayouts) {
      SCOPED_TRACE(testing::Message() << page.codePage << " " << layout.label);
      TempFolder temp;
      const std::vector<RarMember> members = Members(page);
      const Recorded run = ExtractAlone(ExtractRar, temp.path(), WriteArchive(temp, members, layout), page.row);
      std::vector<std::wstring> lines;
      for (const RarMember& member : members) {
        lines.push_back(member.name + L" " + std::to_wstring(member.data.size()));
        EXPECT_EQ(member.data, ReadBytes(temp / (L"out\\" + member.name))) << Utf8(member.name);
      }
      EXPECT_EQ(Done(lines), run.lines);
      EXPECT_EQ(TreeOf(members), run.tree);
    }
  }
}

// The last member of this archive from other tools has a UTF-8 name without RAR's Unicode form;
// the others have it, and come out the same in every row.
TEST(RarNames, TheSharedUnicodeArchiveInEveryRow) {
  SKIP_WITHOUT_FIXTURES();
  const std::wstring plain = L"abcdefghijklmnopqrsテスト.txt";
  const std::string stored = Utf8(plain);
  for (const Page& page : kPages) {
    const std::vector<Header> headers = ReadHeaders(Fixture(L"rar/test_read_format_rar_unicode.rar"), page.codePage);
    ASSERT_EQ(6u, headers.size()) << page.codePage;
    for (size_t i = 0; i + 1 < headers.size(); ++i) EXPECT_TRUE(headers[i].unicode) << i;
    EXPECT_EQ(L"表だよ\\漢字長いファイル名long-filename-in-漢字.txt", headers[1].name) << page.codePage;
    EXPECT_FALSE(headers.back().unicode);
    EXPECT_EQ(stored, headers.back().stored);
    if (page.codePage == CP_UTF8) {
      EXPECT_EQ(plain, headers.back().name);
    }
  }
}

}  // namespace
