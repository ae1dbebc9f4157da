#include "campaign/Format.h"

#include <windows.h>

#include "extract/lzh/ExtractLzh.h"
#include "extract/rar/ExtractRar.h"
#include "extract/zip/ExtractZip.h"
#include "tests/support/TestFiles.h"

namespace campaign {

const char* FormatName(Format format) {
  switch (format) {
    case Format::Zip:
      return "zip";
    case Format::Rar:
      return "rar";
    case Format::Lzh:
      return "lzh";
  }
  return "";
}

std::wstring Extension(Format format) { return L"." + Widen(FormatName(format)); }

bool ParseFormat(const std::wstring& text, Format& format) {
  for (Format candidate : kFormats) {
    if (text == Widen(FormatName(candidate))) {
      format = candidate;
      return true;
    }
  }
  return false;
}

Extractor ExtractorOf(Format format) {
  switch (format) {
    case Format::Zip:
      return ExtractZip;
    case Format::Rar:
      return ExtractRar;
    case Format::Lzh:
      return ExtractLzh;
  }
  return nullptr;
}

unsigned CodePageOfRow(int row) {
  static const unsigned kRows[] = {932, 936, 950, 949, CP_UTF8};
  return kRows[row];
}

}  // namespace campaign
