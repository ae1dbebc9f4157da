/*
 * Both entry points branch on whether the home-page text is empty: ShowAbout puts the address or
 * the guide's name into a modal box, and OpenHomePage hands the address or the guide's full path
 * to the shell.
 */
#include "app/About.h"

#include <shellapi.h>

#include "app/Version.h"

namespace {

const wchar_t kGuideName[] = L"사용법.txt";

// The guide's full path: the program's own, with the file name replaced.
std::wstring GuidePath() {
  std::wstring path(32768, L'\0');
  // Cuts the buffer to the length written. On failure that is 0, no backslash is found, and npos +
  // 1 wraps to 0, leaving the bare file name.
  path.resize(GetModuleFileNameW(nullptr, &path[0], DWORD(path.size())));
  return path.substr(0, path.find_last_of(L'\\') + 1) + kGuideName;
}

std::wstring AboutText(const wchar_t* homePage) {
  std::wstring text =
      L"이 프로그램은 외국어(일본어/중국어)로 된 .ZIP/.RAR./.LZH/.ALZ 파일의 압축을 해제하는 프로그램 입니다."
      L"\r\n\r\n버전 : " VELK_VERSION_TEXT L"\r\n";
  if (*homePage != 0) return text + L"홈페이지 : " + homePage;
  return text + L"사용법 : velk.exe와 같은 폴더의 " + kGuideName;
}

}  // namespace

void ShowAbout(HWND dialog, const wchar_t* homePage) {
  MessageBoxW(dialog, AboutText(homePage).c_str(), L"VELK", MB_OK | MB_ICONWARNING);
}

void OpenHomePage(HWND dialog, const wchar_t* homePage) {
  const std::wstring target = *homePage != 0 ? std::wstring(homePage) : GuidePath();
  ShellExecuteW(dialog, L"open", target.c_str(), L"", L"", SW_SHOW);
}
