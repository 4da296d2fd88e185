// The line tokenizer: token kinds and texts over small inputs, the end of
// input, refills at the buffer's edge, a token too long, and the OEM road
// against iconv.
#include "import/converters/txtokenizer.h"

#include "testsupport/tool.h"
#include "util/xerr.h"
#include "util/xfile.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

struct Tok {
    int32_t kind;
    std::string text;
    int32_t value = 0;
    bool operator==(const Tok& o) const { return kind == o.kind && text == o.text && value == o.value; }
};

std::ostream& operator<<(std::ostream& os, const Tok& t)
{
    return os << "{" << t.kind << ",\"" << t.text << "\"," << t.value << "}";
}

struct TokRun {
    std::vector<Tok> tokens;
    uint16_t lastTime = 0;
    bool failed = false;
    std::string code;
};

TokRun Tokenize(const std::string& bytes, bool oem = false)
{
    qvtest::TempFile file("qvtok-");
    EXPECT_TRUE(file.Write(bytes));
    XFile stream;
    EXPECT_TRUE(stream.Open(file.Path(), kXFileModeRead));
    XErrClear();
    CTXTokenizer tokenizer;
    TokRun run;
    if (!tokenizer.Attach(&stream, oem)) {
        run.failed = true;
        run.code = XErrGetCode();
        return run;
    }
    CTXToken token;
    size_t guard = 0;
    while (tokenizer.GetToken(token) && ++guard < bytes.size() * 2 + 10)
        run.tokens.push_back({token.nKind, token.strText, token.nValue});
    EXPECT_FALSE(tokenizer.GetToken(token));
    run.lastTime = tokenizer.m_wLastTime;
    run.failed = tokenizer.Failed();
    run.code = XErrGetCode();
    return run;
}

// The tokens without the end of input.
std::vector<Tok> Body(const std::string& bytes)
{
    TokRun run = Tokenize(bytes);
    EXPECT_FALSE(run.tokens.empty());
    EXPECT_EQ(run.tokens.back().kind, TXTOK_END);
    run.tokens.pop_back();
    return run.tokens;
}

constexpr int32_t P = TXTOK_PUNCT;

TEST(TXTokenizer, KindsOfTheTable)
{
    const std::vector<std::pair<std::string, std::vector<Tok>>> cases = {
        {"2d", {{4, "2d"}}},
        {"3rd", {{4, "3rd"}}},
        {"1st 4th", {{4, "1st"}, {14, " "}, {4, "4th"}}},
        {"2nd-", {{4, "2nd"}, {P, "-", 128}}},
        {"2nda", {{0, "2nda"}}},
        {"10:30", {{5, "10:30"}}},
        {"10:30:15", {{5, "10:30:15"}}},
        {"10am", {{5, "10am"}}},
        {"10a.m.", {{5, "10a.m."}}},
        {"10A", {{5, "10A"}}},
        {"10AM", {{0, "10AM"}}},
        {"10:3", {{1, "10"}, {P, ":", 4}, {1, "3"}}},
        {"123:45", {{1, "123"}, {P, ":", 4}, {1, "45"}}},
        {"12/25/2010", {{6, "12/25/2010"}}},
        {"1/2", {{6, "1/2"}}},
        {"3/1999", {{6, "3/1999"}}},
        // The third group is too short; the rest still reads as a date.
        {"1/2/3", {{1, "1"}, {P, "/", 128}, {6, "2/3"}}},
        {"1,000", {{1, "1,000"}}},
        {"1,000.50", {{2, "1,000.50"}}},
        {"-5", {{1, "-5"}}},
        {"-", {{P, "-", 128}}},
        {"5-year", {{0, "5-year"}}},
        {"555-1212", {{3, "555-1212"}}},
        {"$1,000.50", {{7, "$1,000"}, {P, ".", 8}, {1, "50"}}},
        {"#12", {{8, "#12"}}},
        {"#", {{15, "#"}}},
        {"##", {{15, "##"}}},
        {"[CLIP-01.MPG]", {{17, "[CLIP-01.MPG]"}}},
        {"[a.mpg]", {{17, "[a.mpg]"}}},
        {"[a.avi]", {{P, "[", 16}, {11, "a"}, {P, ".", 8}, {11, "avi"}, {P, "]", 32}}},
        {"U.S.", {{9, "U.S."}}},
        {"Ph.D.", {{9, "Ph.D."}}},
        {"e.g.,", {{9, "e.g."}, {P, ",", 4}}},
        {"Mr.", {{11, "Mr"}, {P, ".", 8}}},
        {"U.S.A", {{11, "U"}, {P, ".", 8}, {11, "S"}, {P, ".", 8}, {11, "A"}}},
        {"\t", {{14, " "}}},
        {"caf\xE9", {{11, "caf"}, {15, "\xE9"}}},
        {"don't O'Brien lawyers'", {{11, "don't"}, {14, " "}, {11, "O'Brien"}, {14, " "}, {11, "lawyers'"}}},
        {"B12 x-1", {{12, "B12"}, {14, " "}, {12, "x-1"}}},
        {"...", {{P, "...", 128}}},
        {"a;b", {{11, "a"}, {P, ";", 4100}, {11, "b"}}},
        {"\"`'", {{P, "\"", 64}, {P, "`", 64}, {P, "'", 64}}},
        {"\x01", {{16, "\x01"}}},
        {"%&*", {{15, "%&*"}}},
        {"\r\n\r\n", {{19, "\r\n\r"}, {19, "\n"}}},
        {"\r\r\n", {{19, "\r\r\n"}}},
        {"\n\r", {{19, "\n\r"}}},
        {"\n\n", {{19, "\n"}, {19, "\n"}}},
        {"\f\f", {{20, "\f"}, {20, "\f"}}},
    };
    for (const auto& [input, want] : cases)
        EXPECT_EQ(Body(input), want) << "input: " << input;
}

TEST(TXTokenizer, TimesSetTheLastTimeOfDay)
{
    EXPECT_EQ(Tokenize("10:30").lastTime, (10 << 8) + 30);
    EXPECT_EQ(Tokenize("1:30").lastTime, (13 << 8) + 30);
    EXPECT_EQ(Tokenize("9:05 10am 10A").lastTime, (9 << 8) + 5);
    EXPECT_EQ(Tokenize("10am").lastTime, 0);
}

TEST(TXTokenizer, EndOfInput)
{
    // An empty file: the end token, then false.
    TokRun empty = Tokenize("");
    ASSERT_EQ(empty.tokens.size(), 1u);
    EXPECT_EQ(empty.tokens[0], (Tok{TXTOK_END, ""}));

    // The last character without a line end is delivered.
    EXPECT_EQ(Body("ab x"), (std::vector<Tok>{{11, "ab"}, {14, " "}, {11, "x"}}));
    // Ctrl-Z ends the input, in the middle too.
    EXPECT_EQ(Body("ab\x1a" "cd"), (std::vector<Tok>{{11, "ab"}}));
    // NUL bytes inside the text are dropped; a trailing NUL is harmless.
    EXPECT_EQ(Body(std::string("a\0\0b\0", 5)), (std::vector<Tok>{{11, "a"}, {11, "b"}}));
}

TEST(TXTokenizer, TokensAcrossRefills)
{
    // Words laid so that tokens straddle every 16 KiB block boundary.
    std::string text;
    std::vector<Tok> want;
    while (text.size() < 70000) {
        const std::string word = "w" + std::string(text.size() % 37 + 1, 'x');
        text += word + " 12:34\r\n";
        want.push_back({11, word});
        want.push_back({14, " "});
        want.push_back({5, "12:34"});
        want.push_back({19, "\r\n"});
    }
    EXPECT_EQ(Body(text), want);
}

TEST(TXTokenizer, ATokenTooLongFails)
{
    // 16 KiB of letters: the refill cannot keep the token; the stream ends
    // with the error pending.
    // Digits, stops and colons send the scan back to the token's start
    // after the failed refill: it must still end.
    std::string stops, times;
    while (stops.size() < 16384)
        stops += "a.";
    while (times.size() < 16384)
        times += "12:";
    for (const std::string& token : {std::string(16384, 'a'), std::string(16384, '7'), stops, times}) {
        TokRun run = Tokenize("ab " + token + " cd");
        EXPECT_TRUE(run.failed) << token.substr(0, 4);
        EXPECT_EQ(run.code, "PI_ERRTOKENTOOLONG") << token.substr(0, 4);
    }
    // 8 KiB still fits.
    TokRun fits = Tokenize(std::string(8000, 'a') + "\n");
    EXPECT_FALSE(fits.failed);
    ASSERT_EQ(fits.tokens.size(), 3u);
    EXPECT_EQ(fits.tokens[0].text.size(), 8000u);
}

TEST(TXTokenizer, PositionFollowsTheCurrentCharacter)
{
    qvtest::TempFile file("qvtok-");
    ASSERT_TRUE(file.Write(std::string(20000, 'a').replace(100, 1, " ")));
    XFile stream;
    ASSERT_TRUE(stream.Open(file.Path(), kXFileModeRead));
    CTXTokenizer tokenizer;
    EXPECT_EQ(tokenizer.GetPosition(), 0);
    ASSERT_TRUE(tokenizer.Attach(&stream, false));
    CTXToken token;
    ASSERT_TRUE(tokenizer.GetToken(token));
    EXPECT_EQ(tokenizer.GetPosition(), 100);
    ASSERT_TRUE(tokenizer.GetToken(token));
    EXPECT_EQ(tokenizer.GetPosition(), 101);
}

// The OEM road gives what iconv gives from CP437 to CP1252, wherever iconv
// maps the byte.
TEST(TXTokenizer, OemRoadMatchesIconv)
{
    if (!qvtest::ToolAvailable("iconv"))
        GTEST_SKIP() << "iconv not installed";
    // Bytes from 128 up are symbol characters, so each is one token of its
    // own when separated by blanks.
    for (int b = 128; b < 256; ++b) {
        const std::string byte(1, static_cast<char>(b));
        auto mapped = qvtest::RunTool({"iconv", "-f", "CP437", "-t", "CP1252"}, qvtest::Bytes(byte.begin(), byte.end()));
        if (!mapped || mapped->size() != 1)
            continue;  // iconv has no 1252 byte for it
        TokRun run = Tokenize(byte, true);
        ASSERT_GE(run.tokens.size(), 2u) << b;
        EXPECT_EQ(run.tokens[0].text, std::string(1, static_cast<char>((*mapped)[0]))) << "byte " << b;
    }
    // OEM off keeps the bytes.
    EXPECT_EQ(Tokenize("\x82", false).tokens[0].text, "\x82");
}

}  // namespace
