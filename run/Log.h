#pragma once

#include <windows.h>
#include <commctrl.h>

#include <string>

// The progress log: a report-view list-view with one column that holds no text of its own
// (LVS_OWNERDATA). The lines are kept here, for as long as the list exists, and the list asks
// for the text of each row that it paints or is asked for. Only this module sends the
// list-view messages.
//
// The user copies from it: Ctrl+C the selected lines, Ctrl+A selects them all, and its
// right-click menu offers 복사 (the selected lines) and 모두 복사 (every line), as plain text on
// the clipboard, each line ended by CRLF.

// Creates the log's one column, headed "메시지", and the store of its lines. Call once, before
// the first line.
void InitLogList(HWND list);

// Formats a line by the wide printf conventions of the platform ("%s" a UTF-16 string, "%d",
// "%x", "%I64u") and appends it as the new last line, scrolled into view. A line longer than
// 2047 characters is cut there. Text from an archive must only ever be an argument.
void LogLine(HWND list, const wchar_t* format, ...);

// Answers a notification of the log list, which its dialog forwards from WM_NOTIFY: the text
// of a row (LVN_GETDISPINFOW), copied into the buffer that the list gives. Returns TRUE for
// the notifications it answers.
INT_PTR AnswerLogList(const NMHDR* notification);

// While held (a run is busy), a line only adds to the list's count: under Wine each repaint
// or scroll of the list redraws its themed scroll bars, which costs more than extracting a
// small file. A held list is scrolled to its end and drawn by RefreshLog now and then, and
// once more when it is released.
void HoldLogPainting(HWND list, int hold);

// Brings the held `list` up to date if it is on the screen, has new lines and its refresh is
// due: at most every 100 ms, and further apart, up to a second, when drawing it takes long,
// so that it costs the run about 1%. Otherwise does nothing.
void RefreshLog(HWND list);

// The number of lines, and the text of line `index` (empty past the end), as the list gives them.
int LogLineCount(HWND list);
std::wstring LogLineAt(HWND list, int index);

// For tests and the benchmark: `observer` is called with `context` and each line appended to
// `list`, until it is set to null or the list is destroyed.
using LogLineObserver = void (*)(void* context, const wchar_t* line);
void SetLogLineObserver(HWND list, LogLineObserver observer, void* context);
