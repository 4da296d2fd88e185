// ASCII letter case: only 'A'-'Z' and 'a'-'z' change; digits, punctuation,
// control bytes and every byte from 0x80 up stay as they are. No locale and
// no code page: the C library's tolower/toupper/strcasecmp follow the
// process locale, which a Qt program takes from the environment (a Turkish
// one leaves "I"/"i" unpaired). Windows-1252 case is platform/codepage's.
//
// Header-only and built on the standard library alone, so that the platform
// layers below the foundation may include it without linking the foundation.
// Pure functions, safe from any thread; only the functions that return a new
// std::string can throw (std::bad_alloc).
#pragma once

#include <string>
#include <string_view>

namespace QVFC {

constexpr char AsciiLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

constexpr char AsciiUpper(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// The same for callers that hold bytes as unsigned char (so that bytes from
// 0x80 up compare above the letters).
constexpr unsigned char AsciiLower(unsigned char c)
{
    return static_cast<unsigned char>(AsciiLower(static_cast<char>(c)));
}

constexpr unsigned char AsciiUpper(unsigned char c)
{
    return static_cast<unsigned char>(AsciiUpper(static_cast<char>(c)));
}

// The text with its ASCII letters in lower (upper) case.
inline std::string ToAsciiLower(std::string text)
{
    for (char& c : text)
        c = AsciiLower(c);
    return text;
}

inline std::string ToAsciiUpper(std::string text)
{
    for (char& c : text)
        c = AsciiUpper(c);
    return text;
}

// Whether the texts are equal, ASCII letters compared without regard to case.
constexpr bool AsciiEqualNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (AsciiLower(a[i]) != AsciiLower(b[i]))
            return false;
    return true;
}

// The texts' order with ASCII letters compared without regard to case, byte
// by byte as unsigned char (strcasecmp's order in the C locale): negative,
// zero or positive.
constexpr int AsciiCompareNoCase(std::string_view a, std::string_view b)
{
    const size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
        const int ca = AsciiLower(static_cast<unsigned char>(a[i]));
        const int cb = AsciiLower(static_cast<unsigned char>(b[i]));
        if (ca != cb)
            return ca - cb;
    }
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

// Whether text begins with head, ASCII letters compared without regard to case.
constexpr bool AsciiStartsWithNoCase(std::string_view text, std::string_view head)
{
    return text.size() >= head.size() && AsciiEqualNoCase(text.substr(0, head.size()), head);
}

// Whether text ends in tail, ASCII letters compared without regard to case.
constexpr bool AsciiEndsWithNoCase(std::string_view text, std::string_view tail)
{
    return text.size() >= tail.size() && AsciiEqualNoCase(text.substr(text.size() - tail.size()), tail);
}

}  // namespace QVFC
