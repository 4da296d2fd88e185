// Small text and memory routines of the utility library: zero-padded
// numbers, a null-safe string length, message texts by name and allocation
// that reports to the error state. Hexadecimal digits are the foundation's
// (foundation/lencode.h), ASCII case too (base/lascii.h).
//
// Threads: safe from any thread, except that LoadResourceText and XAlloc
// report failures to the process-wide error state (util/xerr.h), which
// belongs to the thread doing file work.
#pragma once

#include "base/lascii.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The value in decimal, padded with zeros to width (0-9; other widths are
// taken as 0).
std::string FormatZeroPadded(int32_t value, int width);
// 0 for no text, else its length.
size_t SafeStrLen(const char* text);

// The foundation's ASCII case-free comparison, under the name the libraries
// above it call it by.
using QVFC::AsciiEqualNoCase;

// The text kept under name among the program's message texts (the error
// state's message lookup). False when there is none: then "XERR_RESDATA"
// is reported to the error state (unless name is "XERR_RESDATA" itself).
bool LoadResourceText(std::string& text, const char* name);
// malloc; when it gives nothing, "XERR_OUTOFMEMORY" is reported to the
// error state and the result is null. Free with free().
void* XAlloc(size_t size);
