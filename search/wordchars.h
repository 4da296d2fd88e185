// Which Windows-1252 characters make up index words: one 256-entry table,
// made once from the Unicode class of each byte's character (letters of
// any case and the decimal digits 0-9), never from the process locale, so
// every installation splits and orders words alike. Case is folded in
// ASCII only: "É" stays "É" in an index word.
//
// Pure functions over a constant table; any thread.
#pragma once

#include <cstdint>

namespace wordchars {

// The character's Unicode class is a letter (Lu, Ll, Lt, Lm, Lo).
bool IsLetter(uint8_t byte);
// A letter or one of the decimal digits.
bool IsLetterOrDigit(uint8_t byte);

}  // namespace wordchars
