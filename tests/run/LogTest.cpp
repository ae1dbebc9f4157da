#include "run/Log.h"

#include <windows.h>
#include <commctrl.h>
#include <gtest/gtest.h>

#include "app/resource.h"
#include "tests/support/DialogHost.h"
#include "tests/support/Texts.h"

namespace {

// While busy the list is not repainted for each line, but it takes every line, and it paints
// again once the run is over.
TEST(LogLine, ABusyListHoldsItsPaintingUntilTheRunEnds) {
  DialogHost host;
  ShowWindow(host.dialog(), SW_SHOW);
  HWND list = host.item(IDC_LOG_LIST);
  UpdateWindow(host.dialog());
  host.SetBusy(true);
  for (int i = 0; i < 100; ++i) LogLine(list, L"%d", i);
  // No line asked for a repaint of its own.
  EXPECT_FALSE(GetUpdateRect(list, nullptr, FALSE));
  EXPECT_EQ(100u, host.Lines().size());
  EXPECT_EQ(L"99", host.Lines().back());
  host.SetBusy(false);
  LogLine(list, kFinished);
  EXPECT_GE(ListView_GetTopIndex(list) + ListView_GetCountPerPage(list), ListView_GetItemCount(list));
}

// Lines that arrive while the list is held widen its column when it is released.
TEST(LogLine, AHeldListFitsItsColumnWhenReleased) {
  DialogHost host;
  ShowWindow(host.dialog(), SW_SHOW);
  HWND list = host.item(IDC_LOG_LIST);
  const std::wstring wide(120, L'w');
  host.SetBusy(true);
  LogLine(list, L"%s", L"short");
  LogLine(list, L"%s", wide.c_str());
  host.SetBusy(false);
  EXPECT_GT(ListView_GetColumnWidth(list, 0), ListView_GetStringWidth(list, wide.c_str()));
  EXPECT_EQ((std::vector<std::wstring>{L"short", wide}), host.Lines());
}

TEST(LogLine, KeepsArchiveTextAsItIsAndCutsLongLines) {
  DialogHost host;
  HWND list = host.item(IDC_LOG_LIST);
  LogLine(list, L"%s,%I64ubytes", L"100%s %d.txt", 5000000000ull);
  LogLine(list, L"%s", std::wstring(3000, L'x').c_str());
  LogLine(list, L" 에러 : 에러코드(%d)", -3);
  LogLine(list, L"압축풀기 실패:%s(0x%x)", L"a.txt", 10);
  const std::vector<std::wstring> lines = host.Lines();
  ASSERT_EQ(4u, lines.size());
  EXPECT_EQ(L"100%s %d.txt,5000000000bytes", lines[0]);
  EXPECT_EQ(std::wstring(2047, L'x'), lines[1]);
  EXPECT_EQ(L" 에러 : 에러코드(-3)", lines[2]);
  EXPECT_EQ(L"압축풀기 실패:a.txt(0xa)", lines[3]);
}

TEST(LogLine, TheColumnWidensToTheLongestLine) {
  DialogHost host;
  HWND list = host.item(IDC_LOG_LIST);
  const int start = ListView_GetColumnWidth(list, 0);
  LogLine(list, L"%s", L"short");
  EXPECT_EQ(start, ListView_GetColumnWidth(list, 0));
  LogLine(list, L"%s", std::wstring(120, L'w').c_str());
  const int wide = ListView_GetColumnWidth(list, 0);
  EXPECT_GT(wide, ListView_GetStringWidth(list, std::wstring(120, L'w').c_str()));
  LogLine(list, L"%s", L"short again");
  EXPECT_EQ(wide, ListView_GetColumnWidth(list, 0));
  // The last line is scrolled into view.
  for (int i = 0; i < 50; ++i) LogLine(list, L"%d", i);
  const int top = ListView_GetTopIndex(list);
  EXPECT_GE(top + ListView_GetCountPerPage(list), ListView_GetItemCount(list));
}

}  // namespace
