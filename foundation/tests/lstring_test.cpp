#include "foundation/lstring.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

using QVFC::LString;

TEST(LString, CompareNoCaseOrdersEmptyAndEmbeddedZeros)
{
    struct Row {
        const char* name;
        LString a, b;
        int sign;
    } rows[] = {
        {"case ignored", "abc", "ABC", 0},
        {"both empty", "", "", 0},
        {"empty first", "", "a", -1},
        {"empty second", "a", "", 1},
        // stops at the zero byte, then the longer twin orders after
        {"embedded zero", "ab", LString("AB\0x", 4), -1},
        {"plain order", "abc", "abd", -1},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        const int c = r.a.CompareNoCase(r.b);
        EXPECT_EQ((c > 0) - (c < 0), r.sign);
    }
}

TEST(LString, TrimStopsAtHighBytes)
{
    EXPECT_EQ(LString("   \t\n").TrimLeft(), "");
    EXPECT_EQ(LString("\xA0 x").TrimLeft(), "\xA0 x");
    EXPECT_EQ(LString(" x \xA0").TrimRight(), " x \xA0");
    EXPECT_EQ(LString("  x  ").TrimLeft().TrimRight(), "x");
}

TEST(LString, TokenizeFollowsStrtok)
{
    std::list<LString> pieces{"stale"};
    EXPECT_EQ(LString("a\\b").Tokenize("\\", pieces), 2);
    EXPECT_EQ(pieces, (std::list<LString>{"a", "b"}));
    EXPECT_EQ(LString("\\\\").Tokenize("\\", pieces), 0);
    EXPECT_TRUE(pieces.empty());
    EXPECT_EQ(LString("\\\\host\\\\inst\\").Tokenize("\\", pieces), 2);
    EXPECT_EQ(pieces, (std::list<LString>{"host", "inst"}));
}

TEST(LString, ContainsAfterLeading)
{
    EXPECT_TRUE(LString("\\\\host\\inst").ContainsAfterLeading('\\'));
    EXPECT_FALSE(LString("\\\\host").ContainsAfterLeading('\\'));
    EXPECT_FALSE(LString("").ContainsAfterLeading('\\'));
}

TEST(LString, FormatIsCompleteAndReadsWindowsPrefixes)
{
    LString s;
    const std::string big(5000, 'x');
    s.Format("%s-%d", big.c_str(), 7);
    EXPECT_EQ(s, big + "-7");

    // Run-time format texts, as callers pass them; the Windows prefixes must
    // read the same arguments as their C99 counterparts.
    const char* i64 = "%I64d|%I64u|%I32d|%Iu";
    s.Format(i64, static_cast<long long>(-5000000000LL), 18446744073709551615ULL, 42, static_cast<size_t>(9));
    EXPECT_EQ(s, "-5000000000|18446744073709551615|42|9");
    const char* ignored = "%Lf %Fs %Ns %%";
    s.Format(ignored, 1.5, "far", "near");
    EXPECT_EQ(s, "1.500000 far near %");
    EXPECT_EQ(LString::MakeFormatted("%05.1f", 2.25), "002.2");
}

TEST(LString, CaseAndEquality)
{
    LString s("aBc\xE9");
    EXPECT_EQ(LString(s).MakeUpper(), "ABC\xE9");  // C locale: ASCII only
    EXPECT_EQ(LString(s).MakeLower(), "abc\xE9");
    EXPECT_TRUE(LString("abc").IsEqual("abc"));
    EXPECT_FALSE(LString("abc").IsEqual("ABC"));
    EXPECT_FALSE(LString("abc").IsEqual(nullptr));
    EXPECT_TRUE(LString("abc").IsDifferent(LString("abd")));
    EXPECT_TRUE(QVFC::LessNoCase("a", "B"));
}

// Regression: case folding went through the process locale, and under a
// Turkish locale (which a Qt program adopts from the environment) "FILE" and
// "file" compared unequal and "file" upper-cased to "FiLE".
TEST(LString, CaseFoldingIgnoresProcessLocale)
{
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    const char* turkish = nullptr;
    for (const char* name : {"tr_TR.UTF-8", "tr_TR.utf8", "tr_TR.ISO-8859-9", "tr_TR"})
        if ((turkish = std::setlocale(LC_ALL, name)))
            break;
    if (!turkish)
        GTEST_SKIP() << "no Turkish locale installed";
    const int compared = LString("FILE").CompareNoCase("file");
    const LString upper = LString("file").MakeUpper();
    const LString lower = LString("FILE").MakeLower();
    std::setlocale(LC_ALL, saved.c_str());
    EXPECT_EQ(compared, 0);
    EXPECT_EQ(upper, "FILE");
    EXPECT_EQ(lower, "file");
}
