#pragma once

#include <cstddef>

#include "extract/rar/RarWalk.h"

// The members written here rather than by the library: their data comes through the library's
// test, into memory for the writers when it is small, else into a file opened here, and the file
// gets the time and attributes that the library would give it.

// Whether the member whose header is `header` is written here, at `path`.
bool IsWrittenHere(const RarWalk& walk, const RARHeaderDataEx& header, const wchar_t* path);

// Takes a block of the current member's data, as the library unpacked it.
void TakeData(RarWalk& walk, const char* block, size_t bytes);

// Tests the member through the library, its data going into the sink. Gives the library's
// result, or ERAR_ECREATE when the file cannot be created (the library has passed over the
// member then).
int TestIntoSink(RarWalk& walk, const RARHeaderDataEx& header, const wchar_t* path);

// Finishes a member that the library tested whole into the sink, and reports what became of it.
// False when it is left to the library (its data went past its declared size), which is to be
// given it again.
bool FinishHere(RarWalk& walk, const RARHeaderDataEx& header, const wchar_t* path);
