#pragma once

#include <windows.h>

#include <string>

// The About box and the home-page button. `homePage` is the maker's address of this build, or
// empty, as in the release: then both lead to the guide, 사용법.txt beside velk.exe.

// Shows the About box over `dialog`: what the program does, its version, and the home page or
// the guide. Returns when it is answered.
void ShowAbout(HWND dialog, const wchar_t* homePage);

// Opens the home page in the browser, or the guide in its editor.
void OpenHomePage(HWND dialog, const wchar_t* homePage);
