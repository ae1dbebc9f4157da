/*
 * Tests the built velk.exe from outside: a test starts it as a process of its own, finds its
 * dialog by process id, drives and reads it with window messages, then checks the log, the files
 * on disk and the exit code. VelkProcess carries that exchange. Its constructor may end without a
 * dialog, so the tests assert dialog() before they send anything, and they make VELK close before
 * they ask for ExitCode, which waits for the end. The last test starts no process: it loads the
 * executable as data and reads its icon and version resources.
 */
#include <windows.h>
#include <commctrl.h>
#include <psapi.h>
#include <gtest/gtest.h>

#include "app/resource.h"
#include "tests/support/TestSupport.h"
#include "tests/support/Texts.h"
#include "tests/support/ZipMaker.h"
#include "tools/RemoteDialog.h"

namespace {

// velk.exe, built beside this program.
std::wstring VelkPath() {
  wchar_t path[MAX_PATH] = L"";
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder = path;
  // The + 1 keeps the backslash: C:\out\tests.exe becomes C:\out\velk.exe.
  return folder.substr(0, folder.find_last_of(L'\\') + 1) + L"velk.exe";
}

// VELK as a process of its own, started with `arguments` after its quoted path, driven and read
// through window messages. The process is ended if the test leaves it running.
class VelkProcess {
 public:
  explicit VelkProcess(const std::wstring& arguments) {
    // CreateProcessW gets no separate application name, so without the quotes a space in the
    // folder's name would make the program's path ambiguous. The arguments are appended as they
    // are; a caller that needs quotes around a path puts them in itself.
    std::wstring commandLine = L"\"" + VelkPath() + L"\"";
    if (!arguments.empty()) commandLine += L" " + arguments;
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    // CreateProcessW may write into the command line, so it gets the string's own buffer. On
    // failure the handles in info_ stay null, which the destructor tests for, and dialog_ stays
    // null, which the tests assert on.
    if (!CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info_)) {
      return;
    }
    // An idle process need not have its dialog yet, so the loop goes on looking, 600 times at 100
    // ms, for about a minute.
    WaitForInputIdle(info_.hProcess, 60000);
    for (int attempt = 0; attempt < 600 && dialog_ == nullptr; ++attempt) {
      dialog_ = FindVelkDialog(info_.dwProcessId);
      if (dialog_ == nullptr) Sleep(100);
    }
  }
  ~VelkProcess() {
    if (info_.hProcess == nullptr) return;
    // A wait of 0 ms only asks whether the process has ended. It is still running when, for
    // instance, a failed ASSERT left the test early. The thread's handle needs closing as well as
    // the process's.
    if (WaitForSingleObject(info_.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(info_.hProcess, 1);
    CloseHandle(info_.hThread);
    CloseHandle(info_.hProcess);
  }
  // A copy would close the same handles a second time.
  VelkProcess(const VelkProcess&) = delete;
  VelkProcess& operator=(const VelkProcess&) = delete;

  HWND dialog() const { return dialog_; }
  HANDLE process() const { return info_.hProcess; }
  HWND item(int id) const { return GetDlgItem(dialog_, id); }
  // WM_GETTEXT itself, not GetWindowTextW, which would give another process's control's
  // text as it was created; the system carries the buffer across.
  std::wstring Text(int id) const {
    wchar_t text[1024] = L"";
    SendMessageW(item(id), WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(text));
    return text;
  }
  std::vector<std::wstring> Lines() const { return RemoteLogLines(item(IDC_LOG_LIST)); }

  // Clicks a button and returns once VELK has handled it; false if it did not within a minute
  // (a message box waiting for an answer, for instance).
  bool Click(int id) {
    DWORD_PTR result = 0;
    // A return of 0 means failure or timeout, so what the handler itself returned goes to
    // `result`, which nobody reads.
    return SendMessageTimeoutW(dialog_, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(item(id)),
                               SMTO_NORMAL, 60000, &result) != 0;
  }

  // Posts a click, which VELK handles while the test goes on.
  void PostClick(int id) {
    PostMessageW(dialog_, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(item(id)));
  }

  // Waits for a message box of VELK's, answers it with OK, waits until VELK is back in its
  // dialog and returns the box's text; empty if none came within a minute.
  std::wstring AnswerMessageBox() {
    HWND box = nullptr;
    for (int attempt = 0; attempt < 600 && box == nullptr; ++attempt) {
      box = FindOtherDialog(info_.dwProcessId, dialog_);
      if (box == nullptr) Sleep(100);
    }
    if (box == nullptr) return L"";
    wchar_t text[1024] = L"";
    // The text is read before OK is posted, because the answer destroys the box and its controls.
    SendMessageW(GetDlgItem(box, 0xFFFF), WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(text));
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    for (int attempt = 0; attempt < 600 && IsWindow(box); ++attempt) Sleep(100);
    // WM_NULL does nothing, but a sent message returns only when VELK's thread has taken it, so
    // the thread is handling messages again by then.
    SendMessageW(dialog_, WM_NULL, 0, 0);
    return text;
  }

  // Posts a key to the control that has the focus in VELK, as the keyboard would. While other
  // tests' windows hold the activation VELK has no focus; the key then goes to the archive
  // field, which gets the focus once VELK is activated.
  void PressKey(WPARAM key) {
    GUITHREADINFO thread = {};
    // GetGUIThreadInfo fails unless cbSize is set.
    thread.cbSize = sizeof thread;
    GetGUIThreadInfo(info_.dwThreadId, &thread);
    HWND target = thread.hwndFocus != nullptr ? thread.hwndFocus : item(IDC_ARCHIVE_PATH);
    PostMessageW(target, WM_KEYDOWN, key, 1);
    // The 1 is the repeat count; 0xC0000001 adds bits 30 and 31, which mark a key that was down
    // and is now released.
    PostMessageW(target, WM_KEYUP, key, 0xC0000001);
  }

  // The exit code once the process has ended, STILL_ACTIVE if it does not end within a minute.
  DWORD ExitCode() {
    DWORD code = STILL_ACTIVE;
    if (WaitForSingleObject(info_.hProcess, 60000) == WAIT_OBJECT_0) GetExitCodeProcess(info_.hProcess, &code);
    return code;
  }

 private:
  PROCESS_INFORMATION info_ = {};
  HWND dialog_ = nullptr;
};

TEST(EndToEnd, TheCommandLineFillsTheFieldsAndEscEndsWithExitCodeZero) {
  TempFolder temp;
  const std::wstring archive = temp / L"my archives\\photos.zip";
  struct Case {
    std::wstring arguments;
    std::wstring archiveField;
    std::wstring destinationField;
  } cases[] = {
      {L"\"" + archive + L"\"", archive, temp / L"my archives\\photos\\"},
      {L"first.zip second.zip", L"first.zip second.zip", L"first.zip second\\"},
      {L"", L"", L""},
  };
  for (const Case& c : cases) {
    VelkProcess velk(c.arguments);
    ASSERT_NE(nullptr, velk.dialog()) << Utf8(c.arguments);
    EXPECT_EQ(c.archiveField, velk.Text(IDC_ARCHIVE_PATH)) << Utf8(c.arguments);
    EXPECT_EQ(c.destinationField, velk.Text(IDC_DEST_PATH)) << Utf8(c.arguments);
    EXPECT_TRUE(IsWindowEnabled(velk.item(IDC_EXTRACT)));
    EXPECT_FALSE(IsWindowEnabled(velk.item(IDC_STOP)));
    velk.PressKey(VK_ESCAPE);
    EXPECT_EQ(0u, velk.ExitCode()) << Utf8(c.arguments);
  }
}

TEST(EndToEnd, ExtractsARealArchiveNamedOnTheCommandLine) {
  SKIP_WITHOUT_FIXTURES();
  TempFolder temp;
  ASSERT_TRUE(CreateDirectoryW((temp / L"일본 자료").c_str(), nullptr));
  // The folder's name has a space and Korean letters, so the path also tests the quoting and the
  // passing of such letters on the command line.
  const std::wstring archive = temp / L"일본 자료\\filename_cp932.zip";
  ASSERT_TRUE(CopyFileW(Fixture(L"zip/libarchive/test_read_format_zip_filename_cp932.zip").c_str(), archive.c_str(), TRUE));

  VelkProcess velk(L"\"" + archive + L"\"");
  ASSERT_NE(nullptr, velk.dialog());
  const std::wstring destination = temp / L"일본 자료\\filename_cp932\\";
  EXPECT_EQ(archive, velk.Text(IDC_ARCHIVE_PATH));
  EXPECT_EQ(destination, velk.Text(IDC_DEST_PATH));
  // The test leaves the selection alone: the member names come out right below because row 0, code
  // page 932, is selected from the start.
  HWND codePages = velk.item(IDC_CODE_PAGE);
  EXPECT_EQ(0, SendMessageW(codePages, CB_GETCURSEL, 0, 0));
  EXPECT_EQ(932, SendMessageW(codePages, CB_GETITEMDATA, 0, 0));

  // Click returns only after the run, so the log and the folder can be read at once. The log shows
  // the members with a slash, the tree with backslashes and one at the end of each folder.
  ASSERT_TRUE(velk.Click(IDC_EXTRACT));
  EXPECT_EQ((std::vector<std::wstring>{L"表だよ/一覧表.txt,5bytes", L"表だよ/漢字.txt,5bytes", kFinished}), velk.Lines());
  EXPECT_EQ((std::vector<std::wstring>{L"表だよ\\", L"表だよ\\一覧表.txt", L"表だよ\\漢字.txt"}), ListTree(destination));
  EXPECT_EQ("Hello", ReadBytes(destination + L"表だよ\\一覧表.txt"));
  EXPECT_EQ("kanji", ReadBytes(destination + L"表だよ\\漢字.txt"));
  EXPECT_TRUE(IsWindowEnabled(velk.item(IDC_EXTRACT)));
  EXPECT_FALSE(IsWindowEnabled(velk.item(IDC_STOP)));

  // Posted, because this click ends the dialog; ExitCode does the waiting.
  velk.PostClick(IDCANCEL);
  EXPECT_EQ(0u, velk.ExitCode());
}

TEST(EndToEnd, TwoNamesMakeOneArchivePathThatExtractRefuses) {
  SKIP_WITHOUT_FIXTURES();
  TempFolder temp;
  const std::wstring first = temp / L"first.zip";
  ASSERT_TRUE(CopyFileW(Fixture(L"zip/libarchive/test_read_format_zip_filename_cp932.zip").c_str(), first.c_str(), TRUE));
  // The first name alone is an existing archive, so splitting the arguments at the space would
  // extract it, and the checks on the field, the box and the log would fail.
  VelkProcess velk(first + L" " + first);
  ASSERT_NE(nullptr, velk.dialog());
  EXPECT_EQ(first + L" " + first, velk.Text(IDC_ARCHIVE_PATH));
  // Click would wait here for the message box, which is answered only by the next call.
  velk.PostClick(IDC_EXTRACT);
  EXPECT_EQ(L"압축 파일 경로가 바르지 않네..", velk.AnswerMessageBox());
  EXPECT_TRUE(velk.Lines().empty());
  velk.PressKey(VK_ESCAPE);
  EXPECT_EQ(0u, velk.ExitCode());
}

TEST(EndToEnd, HostileMembersAreReportedAndNothingLeavesTheDestination) {
  TempFolder temp;
  const std::wstring archive = temp / L"hostile.zip";
  ASSERT_TRUE(MakeZip(archive, {{"../up.txt", "u"}, {"a|b.txt", "p"}, {"CON.txt", "c"}, {"ok.txt", "fine"}}));
  VelkProcess velk(L"\"" + archive + L"\"");
  ASSERT_NE(nullptr, velk.dialog());
  ASSERT_TRUE(velk.Click(IDC_EXTRACT));
  // A character Windows allows in no name is written as '_', a device's name with '_' in front.
  EXPECT_EQ((std::vector<std::wstring>{L"파일 열기 실패:../up.txt", L"a_b.txt,1bytes", L"_CON.txt,1bytes",
                                       L"ok.txt,4bytes", kFinished}),
            velk.Lines());
  // The whole temporary folder is listed, not just hostile\, since ../up.txt would land beside the
  // archive.
  EXPECT_EQ((std::vector<std::wstring>{L"hostile.zip", L"hostile\\", L"hostile\\_CON.txt", L"hostile\\a_b.txt",
                                       L"hostile\\ok.txt"}),
            ListTree(temp.path()));
  velk.PostClick(IDCANCEL);
  EXPECT_EQ(0u, velk.ExitCode());
}

TEST(EndToEnd, ClosingDuringARunStopsItAndLeavesNoCutFile) {
  TempFolder temp;
  const std::wstring archive = temp / L"big.zip";
  // A gigabyte of zeros keeps the run busy long enough for the close to arrive in the middle of
  // it.
  ASSERT_TRUE(MakeZipOfZeros(archive, "big.bin", 1ull << 30, {{"after.txt", "later"}}));
  VelkProcess velk(L"\"" + archive + L"\"");
  ASSERT_NE(nullptr, velk.dialog());
  velk.PostClick(IDC_EXTRACT);
  for (int attempt = 0; attempt < 600 && velk.Lines().empty(); ++attempt) Sleep(10);
  // Exactly one line shows that the run has begun its first member and has not yet reached
  // after.txt or its end.
  ASSERT_EQ((std::vector<std::wstring>{L"big.bin,1073741824bytes"}), velk.Lines());
  PostMessageW(velk.dialog(), WM_CLOSE, 0, 0);
  EXPECT_EQ(0u, velk.ExitCode());
  // The destination folder stays, but the partly written big.bin is gone and after.txt was never
  // written.
  EXPECT_EQ((std::vector<std::wstring>{L"big.zip", L"big\\"}), ListTree(temp.path()));
}

// The modules loaded in `process`, by path.
std::vector<std::wstring> ModulePaths(HANDLE process) {
  HMODULE modules[512];
  DWORD bytes = 0;
  std::vector<std::wstring> paths;
  if (!EnumProcessModules(process, modules, sizeof modules, &bytes)) return paths;
  // `bytes` is the size that all modules would need, which can exceed the array, hence the second
  // bound.
  for (DWORD i = 0; i < bytes / sizeof(HMODULE) && i < 512; ++i) {
    wchar_t path[MAX_PATH] = L"";
    GetModuleFileNameExW(process, modules[i], path, MAX_PATH);
    paths.push_back(path);
  }
  return paths;
}

// Both strings are taken by value because CharLowerW changes them in place; paths on Windows may
// differ in case.
bool Contains(std::wstring text, std::wstring part) {
  CharLowerW(&text[0]);
  CharLowerW(&part[0]);
  return text.find(part) != std::wstring::npos;
}

TEST(EndToEnd, TheManifestBringsCommonControlsSix) {
  VelkProcess velk(L"");
  ASSERT_NE(nullptr, velk.dialog());
  int commonControls = 0;
  int version6 = 0;
  for (const std::wstring& path : ModulePaths(velk.process())) {
    if (!Contains(path, L"\\comctl32.dll")) continue;
    ++commonControls;
    // Version 6 is loaded from the side-by-side folder, and only for a process whose manifest asks
    // for it; others get the library of the system folder. The x86 in the name fits a 32-bit
    // velk.exe only.
    if (Contains(path, L"\\winsxs\\x86_microsoft.windows.common-controls_6595b64144ccf1df_6.")) ++version6;
  }
  EXPECT_EQ(1, commonControls);
  EXPECT_EQ(1, version6);
  velk.PressKey(VK_RETURN);
  EXPECT_EQ(0u, velk.ExitCode());
}

struct IconImage {
  LONG width;
  LONG height;
  WORD bitsPerPixel;
  bool operator==(const IconImage& other) const {
    return width == other.width && height == other.height && bitsPerPixel == other.bitsPerPixel;
  }
};

// GoogleTest finds this function through the argument's namespace and prints a failed comparison
// as 48x48x24 instead of raw bytes.
void PrintTo(const IconImage& image, std::ostream* out) {
  *out << image.width << "x" << image.height << "x" << image.bitsPerPixel;
}

#pragma pack(push, 2)
// An entry takes 14 bytes in the resource. Without the packing the compiler would pad the struct
// to 16 for its DWORD, and every entry after the first would be read from the wrong place.
struct GroupIconEntry {
  BYTE width;
  BYTE height;
  BYTE colours;
  BYTE reserved;
  WORD planes;
  WORD bitCount;
  DWORD bytes;
  WORD id;
};
#pragma pack(pop)

// The pointer leads into the loaded module: it needs no freeing and is valid until FreeLibrary. A
// missing resource gives null.
const void* ResourceData(HMODULE module, const wchar_t* name, const wchar_t* type) {
  HRSRC found = FindResourceW(module, name, type);
  return found == nullptr ? nullptr : LockResource(LoadResource(module, found));
}

// The images of an icon resource as their bitmap headers give them.
std::vector<IconImage> IconImages(HMODULE module, int id) {
  std::vector<IconImage> images;
  const auto* group = static_cast<const WORD*>(ResourceData(module, MAKEINTRESOURCEW(id), RT_GROUP_ICON));
  if (group == nullptr) return images;
  // Three WORDs come before the entries, the third being their count. Each entry then names its
  // image, an RT_ICON resource, by id.
  const auto* entries = reinterpret_cast<const GroupIconEntry*>(group + 3);
  for (WORD i = 0; i < group[2]; ++i) {
    const auto* header =
        static_cast<const BITMAPINFOHEADER*>(ResourceData(module, MAKEINTRESOURCEW(entries[i].id), RT_ICON));
    // An icon's header counts the colour image and its mask together, so a 48 pixel icon has a
    // biHeight of 96. A missing image is left out, which makes the list too short for the
    // comparison.
    if (header != nullptr) images.push_back({header->biWidth, header->biHeight / 2, header->biBitCount});
  }
  return images;
}

TEST(EndToEnd, VelkCarriesItsIconsAndItsVersion) {
  const std::wstring velk = VelkPath();
  // Loaded as data, the executable runs no code and only its resources can be read.
  HMODULE module = LoadLibraryExW(velk.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  ASSERT_NE(nullptr, module);
  EXPECT_EQ((std::vector<IconImage>{{48, 48, 24}, {32, 32, 8}, {16, 16, 8}}), IconImages(module, IDI_LARGE));
  EXPECT_EQ((std::vector<IconImage>{{16, 16, 8}}), IconImages(module, IDI_SMALL));
  FreeLibrary(module);

  DWORD ignored = 0;
  std::vector<char> info(GetFileVersionInfoSizeW(velk.c_str(), &ignored));
  ASSERT_FALSE(info.empty());
  ASSERT_TRUE(GetFileVersionInfoW(velk.c_str(), 0, DWORD(info.size()), info.data()));
  void* value = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", &value, &length));
  const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
  // MAKELONG takes the low word first: (0, 1) is 1.0 and (1, 0) below is 0.1, together 1.0.0.1.
  EXPECT_EQ(MAKELONG(0, 1), LONG(fixed->dwFileVersionMS));
  EXPECT_EQ(MAKELONG(1, 0), LONG(fixed->dwFileVersionLS));
  EXPECT_EQ(MAKELONG(0, 1), LONG(fixed->dwProductVersionMS));
  EXPECT_EQ(MAKELONG(1, 0), LONG(fixed->dwProductVersionLS));
  ASSERT_TRUE(VerQueryValueW(info.data(), L"\\VarFileInfo\\Translation", &value, &length));
  // Four bytes are a single pair of language and code page. The same two numbers, in hexadecimal,
  // name the string block 041204b0 read below.
  ASSERT_EQ(4u, length);
  EXPECT_EQ(0x0412, static_cast<const WORD*>(value)[0]);
  EXPECT_EQ(0x04b0, static_cast<const WORD*>(value)[1]);
  ASSERT_TRUE(VerQueryValueW(info.data(), L"\\StringFileInfo\\041204b0\\FileVersion", &value, &length));
  EXPECT_EQ(L"1.0.0.1", std::wstring(static_cast<const wchar_t*>(value)));
}

}  // namespace
