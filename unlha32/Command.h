#pragma once

#include <string>

namespace unlha32 {

// The one command that UnlhaW runs: extract `member` of `archive` under `destination`.
struct Command {
  std::wstring archive;
  std::wstring destination;
  std::wstring member;
  std::wstring output;   // the name to write it under; empty for its own
  unsigned ordinal = 0;  // which member of that name, counted from 1; 0 for the last
};

// Reads `x -n [-o OUTPUT] [-i ORDINAL] ARCHIVE DESTINATION MEMBER`: values separated by blanks
// or tabs, each bare (no quotation mark in it) or enclosed in double quotation marks (no
// quotation mark inside, a blank or the end after it). The switches may come in either order,
// each at most once; ORDINAL is a decimal number from 1. The other values must not be empty.
// True when `text` has exactly this shape; `command` is filled only then.
bool ParseCommand(const wchar_t* text, Command& command);

}  // namespace unlha32
