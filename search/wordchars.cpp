#include "search/wordchars.h"

#include "platform/codepage/codepage.h"

#include <array>

namespace {

constexpr uint8_t kLetter = 1;
constexpr uint8_t kDigit = 2;

// The letters among the characters Windows-1252 maps to: Basic Latin,
// Latin-1 (less the two signs among its letters), the nine of Latin
// Extended the page's 0x80 row carries and its modifier circumflex (Lm).
// Nothing else it maps to is a letter.
bool IsUnicodeLetter(char32_t c)
{
    if ((c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z'))
        return true;
    if (c == 0xAA || c == 0xB5 || c == 0xBA)  // ª µ º
        return true;
    if (c >= 0xC0 && c <= 0xFF)
        return c != 0xD7 && c != 0xF7;  // × ÷
    switch (c) {
    case 0x0152: case 0x0153:  // Œ œ
    case 0x0160: case 0x0161:  // Š š
    case 0x0178:               // Ÿ
    case 0x017D: case 0x017E:  // Ž ž
    case 0x0192:               // ƒ
    case 0x02C6:               // ˆ
        return true;
    default:
        return false;
    }
}

std::array<uint8_t, 256> MakeTable()
{
    std::array<uint8_t, 256> table{};
    for (unsigned b = 0; b < 256; ++b) {
        const char32_t c = codepage::ToUnicode(codepage::CodePage::Ansi1252, uint8_t(b));
        if (IsUnicodeLetter(c))
            table[b] = kLetter;
        else if (c >= U'0' && c <= U'9')
            table[b] = kDigit;
    }
    return table;
}

const std::array<uint8_t, 256>& Table()
{
    static const std::array<uint8_t, 256> table = MakeTable();
    return table;
}

}  // namespace

namespace wordchars {

bool IsLetter(uint8_t byte)
{
    return Table()[byte] == kLetter;
}

bool IsLetterOrDigit(uint8_t byte)
{
    return Table()[byte] != 0;
}

}  // namespace wordchars
