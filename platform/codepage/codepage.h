// The two single-byte code pages the system's texts are in, Windows-1252
// (what the system calls ANSI) and code page 437 (OEM), with conversions to
// and from UTF-8 and the Windows-1252 upper- and lower-casing.
//
// Byte to code point follows the Windows conversion exactly: control bytes
// map to the control code points, and the five bytes Windows-1252 leaves
// undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to U+0081, U+008D, U+008F,
// U+0090 and U+009D, so every byte string survives a round trip through
// UTF-8. Code points a page lacks become '?' on the way back; there is no
// best-fit guessing ("é" never turns into "e").
//
// Threads: every call is a pure function over constant tables. Nothing
// throws except std::bad_alloc from the returned strings.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace codepage {

enum class CodePage {
    Ansi1252,  // Windows-1252, the ANSI code page
    Oem437,    // IBM PC code page 437, the OEM code page
};

// What a code point the page cannot show becomes.
inline constexpr char kDefaultChar = '?';

// The code point of one byte; every byte has one.
char32_t ToUnicode(CodePage page, uint8_t byte);

// The byte for a code point, or none when the page lacks it.
std::optional<uint8_t> FromUnicode(CodePage page, char32_t codePoint);

// Bytes of the page to UTF-8. Always valid UTF-8, zero bytes included.
std::string ToUtf8(CodePage page, std::string_view bytes);

// UTF-8 to bytes of the page. A code point the page lacks, and each
// malformed piece of the input (as decoded by DecodeUtf8), becomes one '?';
// *usedDefault (when given) tells whether that happened.
std::string FromUtf8(CodePage page, std::string_view utf8, bool* usedDefault = nullptr);

// The code points of UTF-8 text. Malformed input is never trusted: each
// maximal ill-formed subsequence (a stray continuation byte, a truncated
// sequence, an overlong form, a surrogate, anything above U+10FFFF) becomes
// one U+FFFD, the way the Unicode standard recommends, and decoding goes on
// after it.
std::u32string DecodeUtf8(std::string_view utf8);

// The replacement for malformed UTF-8.
inline constexpr char32_t kReplacement = U'\uFFFD';

// Whether the bytes are well-formed UTF-8: no overlong forms, surrogates or
// code points above U+10FFFF (DecodeUtf8 replaces nothing).
bool IsWellFormedUtf8(std::string_view bytes);

// The system's text form, as names read from outside are kept: Windows-1252
// bytes, or UTF-8 for a text that page cannot hold. TextToUtf8 takes
// well-formed UTF-8 as it is and anything else as Windows-1252;
// TextFromUtf8 gives Windows-1252 when every character fits the page, else
// the UTF-8 unchanged (so nothing is lost either way).
std::string TextToUtf8(std::string_view text);
std::string TextFromUtf8(std::string_view utf8);

// Windows-1252 casing of one byte, as the Windows ANSI upper- and
// lower-casing does it: ASCII letters, the Latin-1 letters 0xC0-0xDE /
// 0xE0-0xFE (not the multiplication and division signs), and the pairs
// 0x8A/0x9A (S caron), 0x8C/0x9C (OE), 0x8E/0x9E (Z caron) and 0x9F/0xFF
// (Y diaeresis). Micro sign (0xB5) and sharp s (0xDF) have no upper-case
// form in the page and stay as they are; every other byte stays too.
uint8_t AnsiUpper(uint8_t byte);
uint8_t AnsiLower(uint8_t byte);

// Byte by byte with the above; the length never changes.
std::string AnsiUpper(std::string_view bytes);
std::string AnsiLower(std::string_view bytes);
// Equal under the above casing (for ASCII-only case see base/lascii.h).
bool AnsiEqualNoCase(std::string_view a, std::string_view b);

}  // namespace codepage
