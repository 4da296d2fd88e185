#include "platform/codepage/codepage.h"

#include <algorithm>
#include <array>
#include <utility>

namespace codepage {

namespace {

// Bytes 0x00-0x7F are ASCII in both pages; these are the upper halves.

// Windows-1252. 0x80-0x9F differ from Latin-1; the five bytes the page
// leaves undefined pass through as the C1 control of the same value, as the
// Windows conversion does. 0xA0-0xFF are Latin-1.
constexpr std::array<char16_t, 128> kUpper1252 = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98
    0x00A0, 0x00A1, 0x00A2, 0x00A3, 0x00A4, 0x00A5, 0x00A6, 0x00A7,  // A0
    0x00A8, 0x00A9, 0x00AA, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x00AF,  // A8
    0x00B0, 0x00B1, 0x00B2, 0x00B3, 0x00B4, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x00B8, 0x00B9, 0x00BA, 0x00BB, 0x00BC, 0x00BD, 0x00BE, 0x00BF,  // B8
    0x00C0, 0x00C1, 0x00C2, 0x00C3, 0x00C4, 0x00C5, 0x00C6, 0x00C7,  // C0
    0x00C8, 0x00C9, 0x00CA, 0x00CB, 0x00CC, 0x00CD, 0x00CE, 0x00CF,  // C8
    0x00D0, 0x00D1, 0x00D2, 0x00D3, 0x00D4, 0x00D5, 0x00D6, 0x00D7,  // D0
    0x00D8, 0x00D9, 0x00DA, 0x00DB, 0x00DC, 0x00DD, 0x00DE, 0x00DF,  // D8
    0x00E0, 0x00E1, 0x00E2, 0x00E3, 0x00E4, 0x00E5, 0x00E6, 0x00E7,  // E0
    0x00E8, 0x00E9, 0x00EA, 0x00EB, 0x00EC, 0x00ED, 0x00EE, 0x00EF,  // E8
    0x00F0, 0x00F1, 0x00F2, 0x00F3, 0x00F4, 0x00F5, 0x00F6, 0x00F7,  // F0
    0x00F8, 0x00F9, 0x00FA, 0x00FB, 0x00FC, 0x00FD, 0x00FE, 0x00FF,  // F8
};

// Code page 437: accented letters, box drawing, Greek and mathematics.
constexpr std::array<char16_t, 128> kUpper437 = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F8
};

struct Reverse {
    char16_t codePoint;
    uint8_t byte;
};

// The upper half sorted by code point, for a binary search back.
constexpr std::array<Reverse, 128> MakeReverse(const std::array<char16_t, 128>& upper)
{
    std::array<Reverse, 128> reverse{};
    for (size_t i = 0; i < upper.size(); ++i)
        reverse[i] = {upper[i], static_cast<uint8_t>(0x80 + i)};
    std::sort(reverse.begin(), reverse.end(),
              [](const Reverse& a, const Reverse& b) { return a.codePoint < b.codePoint; });
    return reverse;
}

constexpr std::array<Reverse, 128> kReverse1252 = MakeReverse(kUpper1252);
constexpr std::array<Reverse, 128> kReverse437 = MakeReverse(kUpper437);

// Each page's upper half maps to 128 distinct code points, none of them ASCII.
constexpr bool IsOneToOne(const std::array<Reverse, 128>& reverse)
{
    for (size_t i = 0; i < reverse.size(); ++i) {
        if (reverse[i].codePoint < 0x80)
            return false;
        if (i > 0 && reverse[i - 1].codePoint == reverse[i].codePoint)
            return false;
    }
    return true;
}
static_assert(IsOneToOne(kReverse1252) && IsOneToOne(kReverse437));

const std::array<char16_t, 128>& UpperHalf(CodePage page)
{
    return page == CodePage::Oem437 ? kUpper437 : kUpper1252;
}

const std::array<Reverse, 128>& ReverseOf(CodePage page)
{
    return page == CodePage::Oem437 ? kReverse437 : kReverse1252;
}

// Windows-1252 casing, byte to byte.
constexpr std::array<uint8_t, 256> MakeUpperTable()
{
    std::array<uint8_t, 256> table{};
    for (int b = 0; b < 256; ++b)
        table[b] = static_cast<uint8_t>(b);
    for (int b = 'a'; b <= 'z'; ++b)
        table[b] = static_cast<uint8_t>(b - 0x20);
    for (int b = 0xE0; b <= 0xFE; ++b) {
        if (b != 0xF7)  // the division sign is no letter
            table[b] = static_cast<uint8_t>(b - 0x20);
    }
    table[0x9A] = 0x8A;  // s caron
    table[0x9C] = 0x8C;  // oe
    table[0x9E] = 0x8E;  // z caron
    table[0xFF] = 0x9F;  // y diaeresis
    return table;
}

constexpr std::array<uint8_t, 256> MakeLowerTable()
{
    // The inverse of the upper-casing: every upper-case letter has exactly
    // one lower-case byte that maps to it.
    const std::array<uint8_t, 256> upper = MakeUpperTable();
    std::array<uint8_t, 256> table{};
    for (int b = 0; b < 256; ++b)
        table[b] = static_cast<uint8_t>(b);
    for (int b = 0; b < 256; ++b) {
        if (upper[b] != b)
            table[upper[b]] = static_cast<uint8_t>(b);
    }
    return table;
}

constexpr std::array<uint8_t, 256> kUpperCase = MakeUpperTable();
constexpr std::array<uint8_t, 256> kLowerCase = MakeLowerTable();

static_assert(kLowerCase[0xC9] == 0xE9 && kLowerCase[0xD7] == 0xD7 && kLowerCase[0x9F] == 0xFF);

void AppendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Decodes one code point at utf8[pos], advancing pos past it. A malformed
// piece yields kReplacement and advances past its maximal ill-formed
// subsequence: the lead byte and those continuation bytes that could still
// have been part of a well-formed sequence.
char32_t NextCodePoint(std::string_view utf8, size_t& pos)
{
    const auto byteAt = [&utf8](size_t i) { return static_cast<uint8_t>(utf8[i]); };
    const uint8_t lead = byteAt(pos++);
    if (lead < 0x80)
        return lead;

    // Well-formed sequences: how many continuation bytes follow the lead and
    // the range the first of them must be in (which rules out overlong
    // forms, surrogates and values above U+10FFFF).
    int more = 0;
    uint8_t low = 0x80, high = 0xBF;
    char32_t cp = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        more = 1;
        cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        more = 2;
        cp = lead & 0x0F;
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        more = 3;
        cp = lead & 0x07;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    } else {
        return kReplacement;  // continuation byte, C0, C1 or F5-FF
    }

    for (int i = 0; i < more; ++i) {
        if (pos >= utf8.size())
            return kReplacement;
        const uint8_t next = byteAt(pos);
        if (next < low || next > high)
            return kReplacement;  // next starts afresh
        cp = (cp << 6) | (next & 0x3F);
        ++pos;
        low = 0x80;
        high = 0xBF;
    }
    return cp;
}

}  // namespace

char32_t ToUnicode(CodePage page, uint8_t byte)
{
    return byte < 0x80 ? byte : UpperHalf(page)[byte - 0x80];
}

std::optional<uint8_t> FromUnicode(CodePage page, char32_t codePoint)
{
    if (codePoint < 0x80)
        return static_cast<uint8_t>(codePoint);
    if (codePoint > 0xFFFF)
        return std::nullopt;
    const auto& reverse = ReverseOf(page);
    const auto it = std::lower_bound(
        reverse.begin(), reverse.end(), codePoint,
        [](const Reverse& entry, char32_t cp) { return entry.codePoint < cp; });
    if (it == reverse.end() || it->codePoint != codePoint)
        return std::nullopt;
    return it->byte;
}

std::string ToUtf8(CodePage page, std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size());
    for (const char ch : bytes)
        AppendUtf8(out, ToUnicode(page, static_cast<uint8_t>(ch)));
    return out;
}

std::u32string DecodeUtf8(std::string_view utf8)
{
    std::u32string out;
    out.reserve(utf8.size());
    size_t pos = 0;
    while (pos < utf8.size())
        out += NextCodePoint(utf8, pos);
    return out;
}

std::string FromUtf8(CodePage page, std::string_view utf8, bool* usedDefault)
{
    std::string out;
    out.reserve(utf8.size());
    bool replaced = false;
    size_t pos = 0;
    while (pos < utf8.size()) {
        const std::optional<uint8_t> byte = FromUnicode(page, NextCodePoint(utf8, pos));
        if (byte) {
            out += static_cast<char>(*byte);
        } else {
            out += kDefaultChar;
            replaced = true;
        }
    }
    if (usedDefault)
        *usedDefault = replaced;
    return out;
}

uint8_t AnsiUpper(uint8_t byte)
{
    return kUpperCase[byte];
}

uint8_t AnsiLower(uint8_t byte)
{
    return kLowerCase[byte];
}

std::string AnsiUpper(std::string_view bytes)
{
    std::string out(bytes);
    for (char& ch : out)
        ch = static_cast<char>(kUpperCase[static_cast<uint8_t>(ch)]);
    return out;
}

std::string AnsiLower(std::string_view bytes)
{
    std::string out(bytes);
    for (char& ch : out)
        ch = static_cast<char>(kLowerCase[static_cast<uint8_t>(ch)]);
    return out;
}

bool AnsiEqualNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (AnsiUpper(static_cast<uint8_t>(a[i])) != AnsiUpper(static_cast<uint8_t>(b[i])))
            return false;
    }
    return true;
}

bool IsWellFormedUtf8(std::string_view bytes)
{
    size_t i = 0;
    const size_t n = bytes.size();
    while (i < n) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t len;
        char32_t cp;
        if ((c & 0xE0) == 0xC0) {
            len = 2;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            len = 3;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            len = 4;
            cp = c & 0x07;
        } else {
            return false;
        }
        if (i + len > n) {
            return false;
        }
        for (size_t k = 1; k < len; ++k) {
            const auto cc = static_cast<unsigned char>(bytes[i + k]);
            if ((cc & 0xC0) != 0x80) {
                return false;
            }
            cp = (cp << 6) | (cc & 0x3F);
        }
        static const char32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            return false;
        }
        i += len;
    }
    return true;
}

std::string TextToUtf8(std::string_view text)
{
    return IsWellFormedUtf8(text) ? std::string(text) : ToUtf8(CodePage::Ansi1252, text);
}

std::string TextFromUtf8(std::string_view utf8)
{
    bool lost = false;
    std::string ansi = FromUtf8(CodePage::Ansi1252, utf8, &lost);
    return lost ? std::string(utf8) : ansi;
}

}  // namespace codepage
