#include "foundation/lident.h"

#include <gtest/gtest.h>

#include <vector>

using QVFC::LIdent;
using QVFC::LString;

namespace {

LIdent Make(std::vector<uint8_t> bytes)
{
    LIdent id;
    id.SetBytes(bytes.data(), static_cast<int32_t>(bytes.size()));
    return id;
}

}  // namespace

TEST(LIdent, NumbersAreLittleEndian)
{
    LIdent id;
    id.SetNumber(0x04030201);
    ASSERT_EQ(id.GetLength(), 4);
    EXPECT_EQ(id.ToHex(), "01020304");
    EXPECT_EQ(id.AsNumber(), 0x04030201u);
    id.SetNumber(1);
    EXPECT_EQ(id.ToCode(), "AEAA-AAA");
    id.SetNumber(0xFFFFFFFF);
    EXPECT_EQ(id.AsNumber(), 0xFFFFFFFFu);  // unsigned, not sign-extended

    id.SetNumber(0);
    EXPECT_TRUE(id.IsEmpty());
    EXPECT_EQ(id.GetBytes(), nullptr);
    EXPECT_EQ(Make({1, 2, 3}).AsNumber(), 0u);
    EXPECT_EQ(Make({1, 0, 0, 0, 9}).AsNumber(), 1u);
}

// Length first, then the first differing byte as unsigned; the word-at-a-time
// pass must not change the byte order's verdict.
TEST(LIdent, CompareOrdersByLengthThenBytes)
{
    const struct {
        const char* name;
        LIdent a, b;
        int expected;
    } rows[] = {
        {"both empty", LIdent(), LIdent(), 0},
        {"empty before any", LIdent(), Make({0}), -1},
        {"shorter first whatever the bytes", Make({0xFF, 0xFF}), Make({0, 0, 0}), -1},
        {"longer after", Make({0, 0, 0}), Make({0xFF, 0xFF}), 1},
        {"equal", Make({1, 2, 3, 4, 5}), Make({1, 2, 3, 4, 5}), 0},
        {"unsigned bytes", Make({0x80}), Make({0x7F}), 1},
        // little-endian words would order 0x0100 above 0x0001 the other way
        {"first byte decides in a word", Make({1, 0, 0, 0}), Make({0, 1, 0, 0}), 1},
        {"difference in the tail", Make({1, 2, 3, 4, 5, 6}), Make({1, 2, 3, 4, 5, 7}), -1},
        {"difference in the second word", Make({1, 2, 3, 4, 0, 0, 0, 9}), Make({1, 2, 3, 4, 0, 0, 1, 0}), -1},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(r.a.Compare(r.b), r.expected);
        EXPECT_EQ(r.b.Compare(r.a), -r.expected);
        EXPECT_EQ(r.a == r.b, r.expected == 0);
        EXPECT_EQ(r.a != r.b, r.expected != 0);
    }
}

TEST(LIdent, TextFormsRoundTrip)
{
    const LIdent id = Make({0x00, 0x01, 0xAB, 0xFF, 0x10});
    EXPECT_EQ(id.ToHex(), "0001abff10");
    EXPECT_EQ(LIdent::FromHex("0001ABFF10"), id);
    EXPECT_EQ(LIdent::FromCode(id.ToCode()), id);
    EXPECT_EQ(LIdent::FromBase64("AAGr/xA="), id);
    EXPECT_EQ(LIdent::FromCode("aeaa-aaa"), LIdent::FromCode("AEAAAAA"));
    EXPECT_EQ(LIdent::FromCode("aeaa-aaa").AsNumber(), 1u);
    EXPECT_EQ(LIdent::FromBase64("YWJj"), Make({'a', 'b', 'c'}));
    EXPECT_TRUE(LIdent::FromBase64("").IsEmpty());
}

// Reading stops at the first pair that is not two digits.
TEST(LIdent, FromHexTextStopsAtFirstBadPair)
{
    const struct {
        const char* text;
        std::vector<uint8_t> bytes;
    } rows[] = {
        {"0aFF", {0x0A, 0xFF}}, {"0aF", {0x0A}},    {"0a zz 01", {0x0A}}, {"0az1", {0x0A}},
        {"g0", {}},             {"", {}},           {"-1", {}},           {"00", {0x00}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.text);
        const LIdent id = LIdent::FromHexText(r.text);
        EXPECT_EQ(std::vector<uint8_t>(id.GetBytes(), id.GetBytes() + id.GetLength()), r.bytes);
    }
}

TEST(LIdent, IsHexAndIsCode)
{
    EXPECT_TRUE(LIdent::IsHex("00aAfF"));
    for (const LString& bad : {LString(""), LString("abc"), LString("0g"), LString("0 "), LString("0\0", 2)})
        EXPECT_FALSE(LIdent::IsHex(bad)) << bad;
    EXPECT_TRUE(LIdent::IsCode("----"));
    EXPECT_TRUE(LIdent::IsCode("aeaa-AAA-9"));
    for (const LString& bad : {LString(""), LString("AEI"), LString("l"), LString("o0"), LString("V"), LString("A A")})
        EXPECT_FALSE(LIdent::IsCode(bad)) << bad;
}

// Invalid text leaves the identifier as it was.
TEST(LIdent, SetFromTextKeepsValueOnBadText)
{
    const LIdent before = Make({7, 8});
    for (const char* bad : {"0g", "abc", ""}) {
        LIdent id = before;
        EXPECT_FALSE(id.SetFromHex(bad)) << bad;
        EXPECT_EQ(id, before) << bad;
    }
    LIdent id = before;
    EXPECT_FALSE(id.SetFromCode(""));
    EXPECT_EQ(id, before);
    EXPECT_FALSE(id.SetFromCode("AB*"));
    EXPECT_EQ(id, before);

    EXPECT_TRUE(id.SetFromCode("----"));
    EXPECT_TRUE(id.IsEmpty());
    EXPECT_TRUE(id.SetFromHex("0a0B"));
    EXPECT_EQ(id, Make({0x0A, 0x0B}));
}

TEST(LIdent, CopiesOwnTheirBytes)
{
    LIdent a = Make({1, 2, 3});
    LIdent b(a);
    EXPECT_NE(a.GetBytes(), b.GetBytes());
    a.Assign(a);  // self-assignment keeps the bytes
    EXPECT_EQ(a, b);
    a.SetBytes(a.GetBytes() + 1, 2);  // from its own bytes
    EXPECT_EQ(a, Make({2, 3}));
    LIdent moved(std::move(b));
    EXPECT_EQ(moved, Make({1, 2, 3}));
    EXPECT_TRUE(b.IsEmpty());  // NOLINT(bugprone-use-after-move): moved-from is empty

    ASSERT_TRUE(a.Allocate(5));
    EXPECT_EQ(a.GetLength(), 5);
    ASSERT_TRUE(a.Allocate(0));
    EXPECT_TRUE(a.IsEmpty());
    a.SetBytes("x", -1);
    EXPECT_TRUE(a.IsEmpty());
}
