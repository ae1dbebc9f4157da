/*
 * Drives a hosted dialog through its about and home page buttons and checks what each brings up.
 * The home page text decides both: when it is empty, the box's last line and the button point to
 * the guide beside the program instead. The second test therefore writes that guide, ties text
 * files to Notepad for its duration, and waits for another process to show it.
 */
#include "app/About.h"

#include <windows.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/resource.h"
#include "tests/support/DialogHost.h"
#include "tests/support/TestSupport.h"
#include "tests/support/Texts.h"

namespace {

TEST(About, TheBoxShowsTheVersionAndTheHomePageOrElseTheGuide) {
  struct Case {
    const wchar_t* homePage;
    std::wstring last;  // the box's last line
  } cases[] = {
      {L"", L"사용법 : velk.exe와 같은 폴더의 사용법.txt"},
      {L"https://velk.example.net/", L"홈페이지 : https://velk.example.net/"},
  };
  for (const Case& c : cases) {
    DialogHost host;
    host.SetHomePage(c.homePage);
    host.Command(IDC_ABOUT);
    const std::vector<DialogEvent> events = host.TakeEvents();
    ASSERT_EQ(1u, events.size()) << Utf8(c.homePage);
    EXPECT_EQ(AboutText(c.homePage), events[0].text) << Utf8(c.homePage);
    // With no line break in the text, rfind gives npos, and npos + 1 wraps to 0, so the whole text
    // is compared.
    EXPECT_EQ(c.last, events[0].text.substr(events[0].text.rfind(L'\n') + 1)) << Utf8(c.homePage);
    EXPECT_EQ(kBoxCaption, events[0].caption);
    EXPECT_EQ(UINT(MB_ICONWARNING), events[0].style);
  }
}

std::wstring BesideThisProgram(const std::wstring& name) {
  wchar_t path[MAX_PATH] = L"";
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  const std::wstring program = path;
  // The + 1 keeps the backslash, so the name can follow directly.
  return program.substr(0, program.find_last_of(L'\\') + 1) + name;
}

// Windows opens text files with Notepad; Wine's prefix knows Notepad's command but does not tie
// ".txt" to it. This does, while it lives, unless the tie is there already.
class TextFilesOpenInNotepad {
 public:
  TextFilesOpenInNotepad() {
    HKEY key = nullptr;
    // A tie found here belongs to the system: made_ stays false and the destructor leaves it
    // alone.
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, kKey, 0, KEY_READ, &key) == ERROR_SUCCESS) {
      RegCloseKey(key);
      return;
    }
    if (RegCreateKeyExW(HKEY_CLASSES_ROOT, kKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) != ERROR_SUCCESS) return;
    const wchar_t type[] = L"txtfile";
    // REG_SZ data must include the closing null, which sizeof of the array counts.
    RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(type), sizeof type);
    RegCloseKey(key);
    made_ = true;
  }
  ~TextFilesOpenInNotepad() {
    if (made_) RegDeleteKeyW(HKEY_CLASSES_ROOT, kKey);
  }
  // A copy would delete the key while the first object still relies on it.
  TextFilesOpenInNotepad(const TextFilesOpenInNotepad&) = delete;
  TextFilesOpenInNotepad& operator=(const TextFilesOpenInNotepad&) = delete;

 private:
  static constexpr const wchar_t* kKey = L".txt";
  bool made_ = false;
};

// Without a home page the button opens the guide that comes beside the program.
TEST(About, WithoutAHomePageTheButtonOpensTheGuide) {
  const std::wstring guide = BesideThisProgram(L"사용법.txt");
  ASSERT_TRUE(WriteBytes(guide, "\xEF\xBB\xBFVELK\r\n"));
  // Must stand before the command below, which needs the tie to open the guide.
  const TextFilesOpenInNotepad notepad;
  DialogHost host;
  host.SetHomePage(L"");
  host.Command(IDC_HOME_PAGE);
  HWND editor = AwaitOtherProcessWindow(L"사용법.txt");
  EXPECT_NE(nullptr, editor);
  if (editor != nullptr) CloseOtherProcess(editor);
  EXPECT_TRUE(host.TakeEvents().empty());
  DeleteFileW(guide.c_str());
}

}  // namespace
