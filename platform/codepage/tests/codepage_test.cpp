/*
 * Checks the conversions, the UTF-8 decoder and the casing in two ways: rows with results written
 * out by hand, and sweeps over large input ranges with glibc as the judge. In the sweeps iconv
 * works in UTF-32LE, four bytes to a code point, which FromUtf32Le and ToUtf32Le translate to and
 * from char32_t. Where glibc and Windows differ, the pass-through lists in kPages decide which
 * expectation applies. The tests share only that constant table.
 */
#include "platform/codepage/codepage.h"

#include <cerrno>
#include <clocale>
#include <cstring>
#include <cwctype>
#include <optional>
#include <string>
#include <vector>

#include <iconv.h>
#include <locale.h>

#include <gtest/gtest.h>

using namespace codepage;

namespace {

// glibc's iconv, the outside reference for the tables and the decoder.
class Iconv {
public:
    // iconv_open reports failure as -1, not null, so the object exists even then and ok() must be
    // asked before Convert.
    Iconv(const char* to, const char* from) : m_cd(iconv_open(to, from)) {}
    ~Iconv()
    {
        if (ok())
            iconv_close(m_cd);
    }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;

    bool ok() const { return m_cd != reinterpret_cast<iconv_t>(-1); }

    // The whole input converted, or none when iconv refuses any of it.
    std::optional<std::string> Convert(std::string_view input)
    {
        // Null input puts the descriptor back in its initial state, so an input refused earlier
        // cannot affect this one.
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        std::string in(input);
        // One input byte gives at most one code point of four bytes, and output in a page is
        // smaller than its UTF-32 input. The spare bytes keep the buffer non-empty for empty
        // input.
        std::string out(input.size() * 4 + 16, '\0');
        char* inPtr = in.data();
        size_t inLeft = in.size();
        char* outPtr = out.data();
        size_t outLeft = out.size();
        // A sequence cut off at the end is an error too, so truncated UTF-8 gives none and not a
        // shorter result.
        if (iconv(m_cd, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1) || inLeft)
            return std::nullopt;
        if (iconv(m_cd, nullptr, nullptr, &outPtr, &outLeft) == static_cast<size_t>(-1))
            return std::nullopt;
        out.resize(out.size() - outLeft);
        return out;
    }

private:
    iconv_t m_cd;
};

// Joins four bytes, lowest first: AC 20 00 00 gives 0x20AC. Naming UTF-32LE, with its byte order,
// keeps iconv from writing a byte order mark in front.
std::u32string FromUtf32Le(const std::string& bytes)
{
    std::u32string out;
    for (size_t i = 0; i + 3 < bytes.size(); i += 4) {
        // Without the step through uint8_t, a byte from 0x80 up could be sign-extended and set the
        // upper bits.
        const auto b = [&](size_t k) { return static_cast<char32_t>(static_cast<uint8_t>(bytes[i + k])); };
        out += b(0) | b(1) << 8 | b(2) << 16 | b(3) << 24;
    }
    return out;
}

std::string ToUtf32Le(char32_t cp)
{
    std::string out(4, '\0');
    for (int k = 0; k < 4; ++k)
        out[k] = static_cast<char>((cp >> (8 * k)) & 0xFF);
    return out;
}

struct Page {
    const char* name;
    CodePage page;
    const char* iconvName;
    // Bytes the reference leaves undefined but Windows passes through.
    std::vector<uint8_t> passThrough;
};

const Page kPages[] = {
    {"Windows-1252", CodePage::Ansi1252, "CP1252", {0x81, 0x8D, 0x8F, 0x90, 0x9D}},
    {"code page 437", CodePage::Oem437, "IBM437", {}},
};

// value has 32 bits so that whole code points can be asked about; cut to a byte, U+0181 would pass
// for 0x81.
bool IsPassThrough(const Page& p, uint32_t value)
{
    for (uint8_t b : p.passThrough)
        if (b == value)
            return true;
    return false;
}

}  // namespace

// Every byte of each page against glibc's table; the bytes glibc leaves
// undefined map to the C1 control of the same value.
TEST(CodePage, BytesMatchIconv)
{
    for (const Page& p : kPages) {
        SCOPED_TRACE(p.name);
        Iconv toUnicode("UTF-32LE", p.iconvName);
        ASSERT_TRUE(toUnicode.ok());
        for (int b = 0; b < 256; ++b) {
            SCOPED_TRACE(b);
            const char32_t ours = ToUnicode(p.page, static_cast<uint8_t>(b));
            const auto theirs = toUnicode.Convert(std::string(1, static_cast<char>(b)));
            if (IsPassThrough(p, b)) {
                EXPECT_FALSE(theirs);
                EXPECT_EQ(ours, static_cast<char32_t>(b));
            } else {
                ASSERT_TRUE(theirs);
                EXPECT_EQ(std::u32string(1, ours), FromUtf32Le(*theirs));
            }
        }
    }
}

// The way back, for every code point of the Basic Multilingual Plane and a
// few above it: mapped exactly when glibc maps it, to the same byte.
TEST(CodePage, CodePointsMatchIconv)
{
    for (const Page& p : kPages) {
        SCOPED_TRACE(p.name);
        Iconv fromUnicode(p.iconvName, "UTF-32LE");
        ASSERT_TRUE(fromUnicode.ok());
        std::vector<char32_t> codePoints;
        for (char32_t cp = 0; cp < 0x10000; ++cp) {
            if (cp < 0xD800 || cp > 0xDFFF)
                codePoints.push_back(cp);
        }
        codePoints.insert(codePoints.end(), {0x10000, 0x1F600, 0x10FFFF});
        int mapped = 0;
        for (const char32_t cp : codePoints) {
            const std::optional<uint8_t> ours = FromUnicode(p.page, cp);
            // iconv has no mapping for these, so they are judged by value and must not reach the
            // comparison below.
            if (IsPassThrough(p, cp)) {
                ASSERT_TRUE(ours) << std::hex << static_cast<uint32_t>(cp);
                EXPECT_EQ(*ours, cp);
                ++mapped;
                continue;
            }
            const auto theirs = fromUnicode.Convert(ToUtf32Le(cp));
            // Both sides lacking the code point is agreement: the encoding name does not ask for
            // transliteration, so iconv refuses such a character instead of writing a lookalike.
            ASSERT_EQ(ours.has_value(), theirs.has_value()) << std::hex << static_cast<uint32_t>(cp);
            if (ours) {
                ASSERT_EQ(theirs->size(), 1u);
                EXPECT_EQ(*ours, static_cast<uint8_t>((*theirs)[0])) << std::hex << static_cast<uint32_t>(cp);
                ++mapped;
            }
        }
        // One code point for each byte: for Windows-1252, 5 pass-through and 251 from glibc.
        // Another count would mean bytes that no code point reaches or that several share.
        EXPECT_EQ(mapped, 256);
    }
}

// All 256 bytes go to UTF-8 and back unchanged, zero byte included.
TEST(CodePage, EveryByteRoundTrips)
{
    std::string all;
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    for (const Page& p : kPages) {
        SCOPED_TRACE(p.name);
        const std::string utf8 = ToUtf8(p.page, all);
        EXPECT_EQ(DecodeUtf8(utf8).find(kReplacement), std::u32string::npos);
        bool usedDefault = true;
        EXPECT_EQ(FromUtf8(p.page, utf8, &usedDefault), all);
        EXPECT_FALSE(usedDefault);
    }
}

TEST(CodePage, UnmappableBecomesQuestionMark)
{
    struct Row {
        const char* name;
        CodePage page;
        std::string utf8;
        std::string bytes;
        bool usedDefault;
    } rows[] = {
        {"euro in ANSI", CodePage::Ansi1252, "5 \u20AC", "5 \x80", false},
        {"euro in OEM", CodePage::Oem437, "5 \u20AC", "5 ?", true},
        {"e acute in OEM", CodePage::Oem437, "caf\u00E9", "caf\x82", false},
        // no best fit: A macron is not turned into A
        {"A macron", CodePage::Ansi1252, "\u0100x", "?x", true},
        {"box drawing in ANSI", CodePage::Ansi1252, "\u2554", "?", true},
        {"outside the BMP", CodePage::Ansi1252, "a\U0001F600b", "a?b", true},
        {"empty", CodePage::Oem437, "", "", false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        // Starts with the wrong answer, so the row also proves that FromUtf8 writes the flag in
        // both cases.
        bool usedDefault = !r.usedDefault;
        EXPECT_EQ(FromUtf8(r.page, r.utf8, &usedDefault), r.bytes);
        EXPECT_EQ(usedDefault, r.usedDefault);
    }
}

// Malformed UTF-8: one replacement per maximal ill-formed subsequence,
// decoding resumes right after it, and each replacement is one '?'.
TEST(Utf8, MalformedInputIsReplacedPieceByPiece)
{
    const char32_t R = kReplacement;
    // In the mixed example F1 80 80, E1 80 and C2 are three truncated pieces, so three
    // replacements precede 'b'. A piece ends early when the second byte is out of range: E0 wants
    // A0 to BF, ED wants 80 to 9F, F4 wants 80 to 8F. In those rows the lead stands alone and each
    // byte after it is stray. C0 and F5 never lead.
    struct Row {
        const char* name;
        std::string utf8;
        std::u32string codePoints;
    } rows[] = {
        {"mixed example", "\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64",
         {U'a', R, R, R, U'b', R, U'c', R, R, U'd'}},
        {"overlong slash", "\xC0\xAF", {R, R}},
        {"overlong three bytes", "\xE0\x80\xAF", {R, R, R}},
        {"surrogate", "\xED\xA0\x80", {R, R, R}},
        {"above U+10FFFF", "\xF4\x90\x80\x80", {R, R, R, R}},
        {"F5 lead", "\xF5\x80", {R, R}},
        {"truncated at end", "x\xE2\x82", {U'x', R}},
        {"truncated four bytes", "\xF0\x9F\x98", {R}},
        {"lead then ASCII", "\xC3(", {R, U'('}},
        {"largest", "\xF4\x8F\xBF\xBF", {0x10FFFF}},
        {"embedded zero", std::string("a\0b", 3), {U'a', 0, U'b'}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(DecodeUtf8(r.utf8), r.codePoints);
        bool usedDefault = false;
        const std::string bytes = FromUtf8(CodePage::Ansi1252, r.utf8, &usedDefault);
        // Each code point gives one byte, mapped or '?', so even the well-formed U+10FFFF, which
        // the page lacks, counts as one.
        EXPECT_EQ(bytes.size(), r.codePoints.size());
    }
}

// The decoder accepts exactly what glibc accepts, with the same code
// points: every one- and two-byte input, every three-byte input with a
// multi-byte lead, and four-byte inputs around the edges.
TEST(Utf8, DecoderAgreesWithIconv)
{
    Iconv decoder("UTF-32LE", "UTF-8");
    ASSERT_TRUE(decoder.ok());
    int disagreements = 0;
    // Where glibc accepts, the code points must be equal, so a properly encoded U+FFFD is no
    // disagreement. Where it refuses, one replacement anywhere is enough; their exact number is
    // tested by the rows above.
    const auto check = [&](const std::string& input) {
        const std::u32string ours = DecodeUtf8(input);
        const auto theirs = decoder.Convert(input);
        const bool same = theirs ? ours == FromUtf32Le(*theirs)
                                 : ours.find(kReplacement) != std::u32string::npos;
        // Every disagreement is counted but only the first ten are reported, or a broken decoder
        // would flood the output.
        if (!same && ++disagreements <= 10) {
            std::string hex;
            for (char c : input)
                hex += ::testing::PrintToString(static_cast<int>(static_cast<uint8_t>(c))) + " ";
            ADD_FAILURE() << "input " << hex << (theirs ? "accepted" : "refused") << " by iconv";
        }
    };
    for (int a = 0; a < 256; ++a) {
        check(std::string(1, static_cast<char>(a)));
        for (int b = 0; b < 256; ++b) {
            const std::string two{static_cast<char>(a), static_cast<char>(b)};
            check(two);
            if (a >= 0xE0) {
                for (int c = 0; c < 256; ++c)
                    check(two + static_cast<char>(c));
            }
        }
    }
    // For the third and fourth bytes the limits of the continuation range 80 to BF, their outer
    // neighbours and a split inside suffice. The second byte runs through the whole range, because
    // its limits depend on the lead: F0 starts at 90, F4 ends at 8F.
    const int edges[] = {0x00, 0x7F, 0x80, 0x8F, 0x90, 0xBF, 0xC0};
    for (int a = 0xF0; a <= 0xF8; ++a)
        for (int b = 0x80; b <= 0xC0; ++b)
            for (int c : edges)
                for (int d : edges)
                    check({static_cast<char>(a), static_cast<char>(b), static_cast<char>(c),
                           static_cast<char>(d)});
    EXPECT_EQ(disagreements, 0);
}

// The casing rows that matter, then every byte against glibc's simple case
// mapping restricted to the page.
TEST(AnsiCase, UpperAndLowerTables)
{
    struct Row {
        uint8_t lower, upper;
    } pairs[] = {
        {'a', 'A'}, {'z', 'Z'}, {0xE0, 0xC0}, {0xE9, 0xC9}, {0xFE, 0xDE},
        {0x9A, 0x8A}, {0x9C, 0x8C}, {0x9E, 0x8E}, {0xFF, 0x9F},
    };
    for (const auto& r : pairs) {
        SCOPED_TRACE(static_cast<int>(r.lower));
        EXPECT_EQ(AnsiUpper(r.lower), r.upper);
        EXPECT_EQ(AnsiLower(r.upper), r.lower);
    }
    // No case partner in the page: division and multiplication signs,
    // micro sign, sharp s, f hook, ordinal indicators, digits.
    for (const uint8_t same : {0xF7, 0xD7, 0xB5, 0xDF, 0x83, 0xAA, 0xBA, 0x30, 0x81, 0x00}) {
        SCOPED_TRACE(static_cast<int>(same));
        EXPECT_EQ(AnsiUpper(same), same);
        EXPECT_EQ(AnsiLower(same), same);
    }

    const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    if (!utf8)
        GTEST_SKIP() << "no C.UTF-8 locale for the cross-check";
    for (int b = 0; b < 256; ++b) {
        SCOPED_TRACE(b);
        // A case partner outside the page means the byte stays. Micro sign U+00B5 has the upper
        // case U+039C, which the page lacks, so 0xB5 is expected; U+00FF has U+0178, which is
        // 0x9F.
        const auto expected = [&](wint_t mapped) {
            const std::optional<uint8_t> byte = FromUnicode(CodePage::Ansi1252, static_cast<char32_t>(mapped));
            return byte ? *byte : static_cast<uint8_t>(b);
        };
        // The wide functions work on code points, not page bytes: 0x9A becomes U+0161, is raised
        // to U+0160 and returns as 0x8A.
        const wint_t cp = ToUnicode(CodePage::Ansi1252, static_cast<uint8_t>(b));
        EXPECT_EQ(AnsiUpper(static_cast<uint8_t>(b)), expected(towupper_l(cp, utf8)));
        EXPECT_EQ(AnsiLower(static_cast<uint8_t>(b)), expected(towlower_l(cp, utf8)));
    }
    freelocale(utf8);
}

TEST(AnsiCase, StringsKeepTheirLength)
{
    // The literal is split after \xDF because a hex escape takes in every hex digit that follows,
    // and 'e' is one.
    const std::string mixed("Stra\xDF" "e caf\xE9 \x9C\x00x", 13);
    EXPECT_EQ(AnsiUpper(mixed), std::string("STRA\xDF" "E CAF\xC9 \x8C\x00X", 13));
    EXPECT_EQ(AnsiLower(AnsiUpper(mixed)), std::string("stra\xDF" "e caf\xE9 \x9C\x00x", 13));
    EXPECT_EQ(AnsiUpper(""), "");
}

// The system's text form: Windows-1252 bytes where the page holds the
// text, UTF-8 where it does not; both ways keep every character.
TEST(TextForm, ToAndFromUtf8)
{
    // In the windows-1252 row a space follows E9, which would open a three-byte sequence, so the
    // text is not UTF-8 and is read as the page. The last row holds a real U+FFFD: well-formed,
    // and to be kept as it is.
    struct Row {
        const char* name;
        std::string text;  // the system's form
        std::string utf8;
    } rows[] = {
        {"ascii", "Brief 1", "Brief 1"},
        {"windows-1252", "Caf\xE9 \x80", "Caf\xC3\xA9 \xE2\x82\xAC"},
        {"outside the page", "\xCE\xA9mega", "\xCE\xA9mega"},
        {"spelled replacement", "\xEF\xBF\xBD", "\xEF\xBF\xBD"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(codepage::TextToUtf8(row.text), row.utf8);
        EXPECT_EQ(codepage::TextFromUtf8(row.utf8), row.text);
    }
    EXPECT_TRUE(codepage::IsWellFormedUtf8("\xC3\xA9"));
    EXPECT_FALSE(codepage::IsWellFormedUtf8("\xE9t\xE9"));
    EXPECT_FALSE(codepage::IsWellFormedUtf8("\xC0\xAF"));  // overlong
}
