#pragma once

#include <windows.h>

#include "run/Log.h"
#include "run/Progress.h"

// The texts of the progress log, written once for every extractor. Those with "%s" or "%d"
// are formats for LogLine, with the archive's text only ever as an argument.

// Under a member's line: what went wrong with it.
constexpr wchar_t kDamagedLine[] = L" 에러 : 파일이 손상됨";
constexpr wchar_t kCannotCreateLine[] = L" 에러 : 파일 생성 실패";
constexpr wchar_t kCannotWriteLine[] = L" 에러 : 파일 쓰기 실패";
constexpr wchar_t kErrorCodeLine[] = L" 에러 : 에러코드(%d)";

// A member, or its output file, that could not be opened: "%s" is its name or path.
constexpr wchar_t kOpenFailedLine[] = L"파일 열기 실패:%s";
// An LZH member the library failed on: its name and the library's code.
constexpr wchar_t kExtractFailedLine[] = L"압축풀기 실패:%s(0x%x)";
// The LZH library could not open the archive.
constexpr wchar_t kArchiveOpenFailedLine[] = L"파일 열기 실패";

constexpr wchar_t kStoppedLine[] = L"중지";
constexpr wchar_t kFinishedLine[] = L"종료";

// A ZIP or RAR member about to be written: "name,SIZEbytes".
inline void LogMember(HWND list, const wchar_t* name, unsigned long long size) {
  LogLine(list, L"%s,%I64ubytes", name, size);
}

// An LZH member that was written: "name(SIZEbytes)".
inline void LogLzhMember(HWND list, const wchar_t* name, unsigned size) { LogLine(list, L"%s(%ubytes)", name, size); }

// An error line of the current member (one of the texts above), counted for the progress text.
template <typename... Arguments>
void LogError(HWND list, const wchar_t* format, Arguments... arguments) {
  ProgressError();
  LogLine(list, format, arguments...);
}

// The run was stopped by the user.
inline void LogStopped(HWND list) {
  ProgressStopped();
  LogLine(list, kStoppedLine);
}
