/*
 * Walks the raw command line in place to find where the arguments begin, and copies text without
 * its double quotes into a new string.
 */
#include "app/CommandLine.h"

const wchar_t* CommandLineArguments(const wchar_t* commandLine) {
  const wchar_t* at = commandLine;
  if (*at == L'"') {
    ++at;
    while (*at != 0 && *at != L'"') ++at;
    if (*at == L'"') ++at;
  } else {
    while (*at > L' ') ++at;
  }
  while (*at != 0 && *at <= L' ') ++at;
  return at;
}

std::wstring WithoutAnyQuotes(const wchar_t* text) {
  std::wstring kept;
  for (const wchar_t* at = text; *at != 0; ++at) {
    if (*at != L'"') kept += *at;
  }
  return kept;
}
