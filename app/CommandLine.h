#pragma once

#include <string>
#include <vector>

// The command-line text after its first item (the program's path) and the blanks after that
// item. A first item that begins with a double quote ends after the next double quote (or at
// the end of the text); any other ends before the first character at or below U+0020. Every
// character from U+0001 to U+0020 after it is skipped; trailing blanks stay. The result points
// into `commandLine`.
const wchar_t* CommandLineArguments(const wchar_t* commandLine);

// `text` with every double quote removed, wherever it stands; nothing else changes.
std::wstring WithoutAnyQuotes(const wchar_t* text);

// The archives that the command-line `arguments` name, in order, as Explorer passes a selection:
// each path quoted or not. The text is cut into words at the characters up to U+0020 outside
// double quotes; a path is the longest run of words from where it begins that names an existing
// file (WithoutAnyQuotes, with the blanks between its words), so an unquoted path may hold
// blanks. A path that names no existing file runs on up to the next word that begins one, or to
// the end: text that names no existing file is one path, as it stands. No path is blank.
std::vector<std::wstring> ArchivesOnCommandLine(const wchar_t* arguments);
