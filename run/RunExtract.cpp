#include "run/RunExtract.h"

#include <cwchar>
#include <string>

#include "common/Text.h"
#include "extract/lzh/ExtractLzh.h"
#include "extract/rar/ExtractRar.h"
#include "extract/zip/ExtractZip.h"
#include "run/Controls.h"
#include "run/LogLines.h"
#include "run/Paths.h"
#include "run/Progress.h"
#include "run/RunControl.h"

namespace {

void ShowMessage(HWND dialog, const wchar_t* text) { MessageBoxW(dialog, text, L"VELK", MB_OK); }

bool IsBlank(const wchar_t* text) { return text[wcsspn(text, L" ")] == 0; }

using Extractor = int (*)(HWND, HWND, const wchar_t*, const wchar_t*, int*);

// Offers the archive to the extractors in turn; true when one of them took it. The LZH arm
// decides by its result alone and finds the flag as the RAR extractor left it.
bool OfferToExtractors(HWND dialog, HWND list, const wchar_t* archive, const wchar_t* destination) {
  int notThisFormat = 0;
  for (Extractor extract : {ExtractZip, ExtractRar}) {
    notThisFormat = 0;
    if (extract(dialog, list, archive, destination, &notThisFormat) || !notThisFormat) return true;
  }
  return TryLzh(dialog, list, archive, destination, &notThisFormat) != 0;
}

}  // namespace

void RunExtract(HWND dialog) {
  HWND codePages = GetDlgItem(dialog, IDC_CODE_PAGE);
  HWND list = GetDlgItem(dialog, IDC_LOG_LIST);
  StopRequested = 0;
  ClearProgress(dialog);

  wchar_t field[kPathChars] = L"";
  wchar_t destination[kPathChars] = L"";
  GetDlgItemTextW(dialog, IDC_ARCHIVE_PATH, field, kPathChars);
  GetDlgItemTextW(dialog, IDC_DEST_PATH, destination, kPathChars);
  const std::wstring path = WithoutSurroundingQuotes(field);
  const wchar_t* archive = path.c_str();
  const LRESULT row = SendMessageW(codePages, CB_GETCURSEL, 0, 0);
  SelectedCodePage = unsigned(SendMessageW(codePages, CB_GETITEMDATA, row, 0));

  if (archive[0] == 0) {
    ShowMessage(dialog, L"압축(zip/rar) 파일을 먼저 선택해 주삼. 드래그&드롭도 가능함.");
    return;
  }
  if (!IsExistingFile(archive)) {
    ShowMessage(dialog, L"압축 파일 경로가 바르지 않네..");
    return;
  }
  // An empty destination would put the members in the current folder or at the root of the
  // current drive, wherever that happens to be.
  if (IsBlank(destination)) {
    ShowMessage(dialog, L"압축풀 경로를 먼저 선택해 주삼.");
    return;
  }
  if (!OfferToExtractors(dialog, list, archive, destination)) {
    ShowMessage(dialog, L"풀 수 있는 압축 파일이 아니거나 파일이 손상됐어.");
  }
  FinishProgress();
  LogLine(list, kFinishedLine);
}
