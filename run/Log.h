#pragma once

#include <windows.h>

#include <string>

// The progress log: a report-view list-view with one column. Only this module sends the
// list-view messages.

// Creates the log's one column, headed "메시지". Call once, before the first line.
void InitLogList(HWND list);

// Formats a line by the wide printf conventions of the platform ("%s" a UTF-16 string, "%d",
// "%x", "%I64u") and appends it as the new last line, scrolled into view. A line longer than
// 2047 characters is cut there. Text from an archive must only ever be an argument.
void LogLine(HWND list, const wchar_t* format, ...);

// While held (a run is busy), lines are added without repainting the list for each one: under
// Wine a repaint of the list costs more than extracting a small file. A held list is brought up
// to date by RefreshLog at most every quarter second, and at once when it is released.
void HoldLogPainting(HWND list, int hold);

// Repaints the held list if its last repaint is a quarter second old; otherwise does nothing.
void RefreshLog();

// The number of lines, and the text of line `index` (empty past the end).
int LogLineCount(HWND list);
std::wstring LogLineAt(HWND list, int index);
