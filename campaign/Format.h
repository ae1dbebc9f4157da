#pragma once

#include <string>

#include "extract/ExtractReport.h"

namespace campaign {

// The formats, each run through its own extractor alone.
enum class Format { Zip, Rar, Lzh };
constexpr Format kFormats[] = {Format::Zip, Format::Rar, Format::Lzh};

// "zip", "rar" or "lzh": on the command line, in file names and in the figures.
const char* FormatName(Format format);
// The extension of a mutant's file: ".zip", ".rar" or ".lzh".
std::wstring Extension(Format format);
// False when `text` names no format; `format` is then left as it was.
bool ParseFormat(const std::wstring& text, Format& format);

using Extractor = ExtractOutcome (*)(const ExtractJob&, ExtractReport&);
Extractor ExtractorOf(Format format);

// The code page of each row of the dialog's combo (0 to 4), in order.
unsigned CodePageOfRow(int row);

}  // namespace campaign
