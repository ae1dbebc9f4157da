#pragma once

// The program's texts as the tests expect them, spelled out here rather than taken from the
// product's headers, so that a typo there is caught.

// Log lines, and the fixed parts of those that take a name or a code.
inline const wchar_t kDamaged[] = L" 에러 : 파일이 손상됨";
inline const wchar_t kCannotCreate[] = L" 에러 : 파일 생성 실패";
inline const wchar_t kCannotWrite[] = L" 에러 : 파일 쓰기 실패";
inline const wchar_t kErrorCode[] = L" 에러 : 에러코드(";
inline const wchar_t kNeedsPassword[] = L" 에러 : 암호가 필요함";
inline const wchar_t kOutOfMemory[] = L" 에러 : 메모리가 모자람";
inline const wchar_t kArchiveDamaged[] = L"에러 : 압축 파일이 손상됨";
inline const wchar_t kOpenFailed[] = L"파일 열기 실패:";
inline const wchar_t kExtractFailed[] = L"압축풀기 실패:";
inline const wchar_t kArchiveOpenFailed[] = L"파일 열기 실패";
inline const wchar_t kArchiveLine[] = L"[압축 파일] ";  // before the file name of each archive of a queue
inline const wchar_t kStopped[] = L"중지";
inline const wchar_t kFinished[] = L"종료";

// Message boxes.
inline const wchar_t kBoxCaption[] = L"VELK";
inline const wchar_t kChooseFirst[] = L"압축(zip/rar) 파일을 먼저 선택해 주삼. 드래그&드롭도 가능함.";
inline const wchar_t kBadPath[] = L"압축 파일 경로가 바르지 않네..";
inline const wchar_t kNoDestination[] = L"압축풀 경로를 먼저 선택해 주삼.";
inline const wchar_t kCannotExtract[] = L"풀 수 있는 압축 파일이 아니거나 파일이 손상됐어.";
inline const wchar_t kLzhLibraryMissing[] =
    L"LZH 파일을 풀려면 UNLHA32.DLL이 필요합니다. 홈페이지가면 있으니까 홈페이지 가서 다운받으셈";
// The About box: its first part, then the version, then the home page or, without one, the guide
// (AboutText in DialogHost.h puts them together).
inline const wchar_t kAboutStart[] =
    L"이 프로그램은 외국어(일본어/중국어)로 된 .ZIP/.RAR./.LZH/.ALZ 파일의 압축을 해제하는 프로그램 입니다."
    L"\r\n\r\n버전 : ";
inline const wchar_t kAboutHomePage[] = L"\r\n홈페이지 : ";
inline const wchar_t kAboutGuide[] = L"\r\n사용법 : velk.exe와 같은 폴더의 사용법.txt";

// The preview balloon's line when the guess was not sure.
inline const wchar_t kUnsureLine[] = L"다른 코드페이지일 수도 있음. 이름이 이상하면 바꿔 보삼.";
// Its last line when archives follow the chosen one: the parts before and after their number.
inline const wchar_t kQueueNoteStart[] = L"압축 파일 ";
inline const wchar_t kQueueNoteEnd[] = L"개가 더 있음. 압축 풀기 한 번에 차례로 다 풀림.";
