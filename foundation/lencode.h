// Hexadecimal digits one by one, and text forms of byte strings: lower-case
// hexadecimal, the 32-symbol form of
// identifiers ("ABCDEFGHJKMNPQRSTUWXYZ0123456789", hyphen after every
// fourth whole symbol) and standard Base64 (RFC 4648, "=" padding, no line breaks).
//
// Encoders take a byte range; a count of zero or less, or no bytes, gives the
// empty text. Decoders accept any text and never read or write out of bounds;
// text outside the form gives a bounded, unspecified result (see each call),
// so callers that care test it first with the matching Is... call.
//
// Threads: pure functions, safe from any thread. Nothing throws except
// std::bad_alloc when memory runs out.
#pragma once

#include "foundation/lstring.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace QVFC {

// The value of a hexadecimal digit of either case (0-15); -1 for any other
// character.
int HexDigitValue(char c);
// '0'-'9', then upper-case 'A'-'F', for the low four bits of value.
char HexDigitChar(unsigned value);
// The two upper-case digits of the byte, high half first, and a NUL.
void ByteToHex(char out[3], uint8_t byte);

// Two characters per byte, high half first, "0123456789abcdef".
LString BytesToHex(const void* bytes, int32_t count);
// Five bits per symbol, most significant bit first; 1 to 4 bits left at the
// end are zero-filled into one final symbol, never followed by a hyphen.
LString BytesToBase32(const void* bytes, int32_t count);
// 3 bytes give 4 characters, the last group padded with "=".
LString BytesToBase64(const void* bytes, int32_t count);

// Non-empty, even length, every character a hexadecimal digit of either case.
bool IsHexText(const char* text, size_t length);
// Non-empty, every character a hyphen or (upper-cased) one of the 32 symbols.
bool IsBase32Text(const char* text, size_t length);

// One byte per pair of digits, high digit first (either case). On text
// IsHexText rejects: length/2 bytes, a trailing odd character ignored and a
// non-digit read as 0.
std::vector<uint8_t> HexToBytes(const char* text, size_t length);
// Symbols ignoring case; hyphens (and, on text IsBase32Text rejects, every
// other non-symbol) are skipped. m symbols give floor(5m/8) bytes; bits left
// over are dropped.
std::vector<uint8_t> Base32ToBytes(const char* text, size_t length);
// Decodes up to the first character outside the 64-character alphabet (so
// the first "=" ends it) or the end; the result is the whole bytes decoded.
std::vector<uint8_t> Base64ToBytes(const char* text, size_t length);

}  // namespace QVFC
