#pragma once

// The texts a run shows: the lines of the progress log and its message boxes. Those with "%s",
// "%d" or "%x" are formats, with the archive's text only ever as an argument.

// Under a member's line: what went wrong with it.
constexpr wchar_t kDamagedLine[] = L" 에러 : 파일이 손상됨";
constexpr wchar_t kCannotCreateLine[] = L" 에러 : 파일 생성 실패";
constexpr wchar_t kCannotWriteLine[] = L" 에러 : 파일 쓰기 실패";
constexpr wchar_t kErrorCodeLine[] = L" 에러 : 에러코드(%d)";
constexpr wchar_t kNeedsPasswordLine[] = L" 에러 : 암호가 필요함";
constexpr wchar_t kOutOfMemoryLine[] = L" 에러 : 메모리가 모자람";

// After the last member, unindented: the archive is damaged there, and members may be lost.
constexpr wchar_t kArchiveDamagedLine[] = L"에러 : 압축 파일이 손상됨";

// A member, or its output file, that could not be opened: "%s" is its name or path.
constexpr wchar_t kOpenFailedLine[] = L"파일 열기 실패:%s";
// An LZH member the library failed on: its name and the library's code.
constexpr wchar_t kExtractFailedLine[] = L"압축풀기 실패:%s(0x%x)";
// The LZH library could not open the archive.
constexpr wchar_t kArchiveOpenFailedLine[] = L"파일 열기 실패";

// A member's line: ZIP, RAR and ALZ before the data, LZH once written.
constexpr wchar_t kMemberLine[] = L"%s,%I64ubytes";
constexpr wchar_t kLzhMemberLine[] = L"%s(%I64ubytes)";

// Before the members of each archive when one Extract goes through several: its file name.
constexpr wchar_t kArchiveLine[] = L"[압축 파일] %s";

constexpr wchar_t kStoppedLine[] = L"중지";
constexpr wchar_t kFinishedLine[] = L"종료";

// Message boxes, captioned kBoxCaption.
constexpr wchar_t kBoxCaption[] = L"VELK";
constexpr wchar_t kNoArchiveBox[] = L"압축(zip/rar) 파일을 먼저 선택해 주삼. 드래그&드롭도 가능함.";
constexpr wchar_t kBadArchivePathBox[] = L"압축 파일 경로가 바르지 않네..";
constexpr wchar_t kNoDestinationBox[] = L"압축풀 경로를 먼저 선택해 주삼.";
constexpr wchar_t kCannotExtractBox[] = L"풀 수 있는 압축 파일이 아니거나 파일이 손상됐어.";
constexpr wchar_t kLzhLibraryMissingBox[] =
    L"LZH 파일을 풀려면 UNLHA32.DLL이 필요합니다. 홈페이지가면 있으니까 홈페이지 가서 다운받으셈";
