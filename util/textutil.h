// Small text and memory routines of the utility library: zero-padded
// numbers, a null-safe string length, hexadecimal digits, ASCII case-free
// comparison, message texts by name and allocation that reports to the error state.
//
// Threads: safe from any thread, except that LoadResourceText and XAlloc
// report failures to the process-wide error state (util/xerr.h), which
// belongs to the thread doing file work.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The value in decimal, padded with zeros to width (0-9; other widths are
// taken as 0).
std::string FormatZeroPadded(int32_t value, int width);
// 0 for no text, else its length.
size_t SafeStrLen(const char* text);
// '0'-'9', then 'A'-'F', for 0-15 (the low four bits of value).
char HexDigitChar(unsigned value);
// The two upper-case digits of the byte, high nibble first, and a NUL.
void ByteToHex(char out[3], uint8_t byte);

// Whether two texts are equal when ASCII letters are compared without
// regard to case (other bytes as they stand: no locale, no code page).
bool AsciiEqualNoCase(std::string_view a, std::string_view b);
// The text kept under name among the program's message texts (the error
// state's message lookup). False when there is none: then "XERR_RESDATA"
// is reported to the error state (unless name is "XERR_RESDATA" itself).
bool LoadResourceText(std::string& text, const char* name);
// malloc; when it gives nothing, "XERR_OUTOFMEMORY" is reported to the
// error state and the result is null. Free with free().
void* XAlloc(size_t size);
