#pragma once

#include <string>

namespace unlha32 {

// The one command that UnlhaW runs: extract `member` of `archive` under `destination`.
struct Command {
  std::wstring archive;
  std::wstring destination;
  std::wstring member;
};

// Reads `x -n ARCHIVE DESTINATION MEMBER`: five values separated by blanks or tabs, each bare
// (no quotation mark in it) or enclosed in double quotation marks (no quotation mark inside,
// a blank or the end after it). The last three must not be empty. True when `text` has exactly
// this shape; `command` is filled only then.
bool ParseCommand(const wchar_t* text, Command& command);

}  // namespace unlha32
