#pragma once

#include <string>

// The command-line text after its first item (the program's path) and the blanks after that
// item. A first item that begins with a double quote ends after the next double quote (or at
// the end of the text); any other ends before the first character at or below U+0020. Every
// character from U+0001 to U+0020 after it is skipped; trailing blanks stay. The result points
// into `commandLine`.
const wchar_t* CommandLineArguments(const wchar_t* commandLine);

// `text` with every double quote removed, wherever it stands; nothing else changes.
std::wstring WithoutAnyQuotes(const wchar_t* text);
