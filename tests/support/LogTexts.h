#pragma once

// The log's texts as the tests expect them, spelled out here rather than taken from the
// product's header, so that a typo there is caught.
inline const wchar_t kDamaged[] = L" 에러 : 파일이 손상됨";
inline const wchar_t kCannotCreate[] = L" 에러 : 파일 생성 실패";
inline const wchar_t kCannotWrite[] = L" 에러 : 파일 쓰기 실패";
inline const wchar_t kNoPassword[] = L" 에러 : 에러코드(22)";
inline const wchar_t kOpenFailed[] = L"파일 열기 실패:";
inline const wchar_t kStopped[] = L"중지";
inline const wchar_t kFinished[] = L"종료";
