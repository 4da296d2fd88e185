// The characters of index words. Letters are judged by one table of the
// Windows-1252 page, each byte classed by the Unicode general category of
// the character it stands for, never by the process locale; case is folded
// in ASCII only ('A'-'Z' and 'a'-'z', as the C library does in the C
// locale), so that every installation stores and finds the same words
// ("É" stays "É").
//
// Pure functions, safe from any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The general category, by its first letter; decimal digits apart from
// other numbers.
enum class EWordCharClass : char {
    Letter = 'L',
    Mark = 'M',
    Digit = 'D',        // Nd
    OtherNumber = 'N',  // Nl, No (superscripts, fractions)
    Punctuation = 'P',
    Symbol = 'S',
    Separator = 'Z',
    Other = 'C',        // controls, format, bytes the page leaves undefined
};

EWordCharClass WordCharClass(uint8_t byte);
inline bool IsWordLetter(uint8_t byte) { return WordCharClass(byte) == EWordCharClass::Letter; }
inline bool IsWordDigit(uint8_t byte) { return WordCharClass(byte) == EWordCharClass::Digit; }
// What an index word is made of.
inline bool IsWordLetterOrDigit(uint8_t byte) { return IsWordLetter(byte) || IsWordDigit(byte); }

// Whether c, neither letter nor digit, is passed over inside a word of a
// line or a query: an apostrophe or a lone hyphen ("don't", "well-known").
// Two or more hyphens in a row are a dash, as transcripts write broken-off
// speech ("I was--the car"), and end the word. previous and next are the
// characters beside c ('\0' where there is none).
inline bool IsWordJoiner(char previous, char c, char next)
{
    return c == '\'' || (c == '-' && previous != '-' && next != '-');
}

// ASCII case folding of an index word or a query word.
std::string LowerWord(std::string_view word);
std::string UpperWord(std::string_view word);
