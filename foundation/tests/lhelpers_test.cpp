// The small helpers every library shares: little-endian loads and stores,
// ASCII case, hexadecimal digits and file tests.
#include "base/lascii.h"
#include "foundation/lbyteorder.h"
#include "foundation/lencode.h"
#include "base/lfiletest.h"

#include "testsupport/files.h"
#include "testsupport/tool.h"

#include <gtest/gtest.h>

#include <strings.h>

#include <algorithm>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace QVFC;

namespace {

struct WordRow {
    const char* name;
    uint64_t value;
    uint8_t bytes[8];  // little-endian
};

// Edge values and a pattern whose bytes all differ, so a swapped or shifted
// byte cannot pass.
const WordRow kWords[] = {
    {"zero", 0, {0, 0, 0, 0, 0, 0, 0, 0}},
    {"all ones", ~uint64_t{0}, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
    {"pattern", 0x8877665544332211u, {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88}},
    {"top bits", 0x8000800080008080u, {0x80, 0x80, 0x00, 0x80, 0x00, 0x80, 0x00, 0x80}},
};

}  // namespace

// Every width at every offset of a buffer (so unaligned addresses too):
// loads read the bytes as little-endian, stores write them back exactly and
// touch nothing around them, appends add the same bytes.
TEST(ByteOrder, LoadsStoresAndAppendsAtAnyOffset)
{
    for (const WordRow& row : kWords) {
        SCOPED_TRACE(row.name);
        for (size_t offset = 0; offset < 8; ++offset) {
            SCOPED_TRACE(offset);
            uint8_t buffer[24];
            std::fill(std::begin(buffer), std::end(buffer), 0xA5);
            std::copy(row.bytes, row.bytes + 8, buffer + offset);
            const uint8_t* p = buffer + offset;
            EXPECT_EQ(LoadLE16(p), static_cast<uint16_t>(row.value));
            EXPECT_EQ(LoadLE32(p), static_cast<uint32_t>(row.value));
            EXPECT_EQ(LoadLE64(p), row.value);

            for (size_t width : {2u, 4u, 8u}) {
                uint8_t out[24];
                std::fill(std::begin(out), std::end(out), 0x5A);
                if (width == 2)
                    StoreLE16(out + offset, static_cast<uint16_t>(row.value));
                else if (width == 4)
                    StoreLE32(out + offset, static_cast<uint32_t>(row.value));
                else
                    StoreLE64(out + offset, row.value);
                for (size_t i = 0; i < sizeof out; ++i) {
                    const bool inside = i >= offset && i < offset + width;
                    EXPECT_EQ(out[i], inside ? row.bytes[i - offset] : 0x5A) << "width " << width << " byte " << i;
                }
            }
        }
        std::vector<uint8_t> appended{0xEE};
        AppendLE16(appended, static_cast<uint16_t>(row.value));
        AppendLE32(appended, static_cast<uint32_t>(row.value));
        const std::vector<uint8_t> expected{0xEE,         row.bytes[0], row.bytes[1], row.bytes[0],
                                            row.bytes[1], row.bytes[2], row.bytes[3]};
        EXPECT_EQ(appended, expected);
    }
}

// Only the 52 ASCII letters change case; every other byte, those from 0x80
// up included (Windows-1252 letters such as 0xC0 and 0xE0), stays.
TEST(AsciiCase, OnlyAsciiLettersChange)
{
    for (int b = 0; b < 256; ++b) {
        const char c = static_cast<char>(b);
        const bool upper = b >= 'A' && b <= 'Z';
        const bool lower = b >= 'a' && b <= 'z';
        EXPECT_EQ(AsciiLower(c), upper ? static_cast<char>(b + 32) : c) << b;
        EXPECT_EQ(AsciiUpper(c), lower ? static_cast<char>(b - 32) : c) << b;
        EXPECT_EQ(AsciiLower(static_cast<unsigned char>(b)), static_cast<unsigned char>(AsciiLower(c))) << b;
        EXPECT_EQ(AsciiUpper(static_cast<unsigned char>(b)), static_cast<unsigned char>(AsciiUpper(c))) << b;
    }
    EXPECT_EQ(ToAsciiLower("Ab\xC0\xE0Z@[`{"), "ab\xC0\xE0z@[`{");
    EXPECT_EQ(ToAsciiUpper("aB\xC0\xE0z@[`{"), "AB\xC0\xE0Z@[`{");
    EXPECT_EQ(ToAsciiUpper(std::string("a\0b", 3)), std::string("A\0B", 3));
}

TEST(AsciiCase, CaseFreeComparisons)
{
    struct Row {
        const char* a;
        const char* b;
        bool equal;
    } rows[] = {
        {"", "", true},
        {"Bundle.XML", "bUNDLE.xml", true},
        {"abc", "abcd", false},
        {"\xC0", "\xE0", false},  // Windows-1252 case partners are not ASCII
        {"@", "`", false},        // 0x40 and 0x60 differ by the case bit only
        {"[", "{", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.a) + " / " + row.b);
        EXPECT_EQ(AsciiEqualNoCase(row.a, row.b), row.equal);
        EXPECT_EQ(AsciiEqualNoCase(row.b, row.a), row.equal);
    }
    EXPECT_FALSE(AsciiEqualNoCase(std::string_view("a\0", 2), "a"));
    EXPECT_TRUE(AsciiEndsWithNoCase("Letter.PTX", ".ptx"));
    EXPECT_TRUE(AsciiEndsWithNoCase(".ptx", ".PTX"));
    EXPECT_TRUE(AsciiEndsWithNoCase("x", ""));
    EXPECT_FALSE(AsciiEndsWithNoCase("ptx", ".ptx"));
    EXPECT_FALSE(AsciiEndsWithNoCase("a.ptx.bak", ".ptx"));
}

// The order is the C library's strcasecmp in the C locale: letters folded
// to lower case, so '_' (between the cases) sorts before every letter, and
// bytes from 0x80 up after them; a prefix sorts first.
TEST(AsciiCase, CaseFreeOrderIsStrcasecmps)
{
    const char* texts[] = {"", "a", "A", "ab", "aB", "b", "_", "[", "Z", "z", "\xC0", "\xE0", "a\xC0", "Bundle", "bundles"};
    auto sign = [](int v) { return v < 0 ? -1 : v > 0 ? 1 : 0; };
    for (const char* a : texts)
        for (const char* b : texts) {
            SCOPED_TRACE(std::string(a) + " / " + b);
            EXPECT_EQ(sign(AsciiCompareNoCase(a, b)), sign(::strcasecmp(a, b)));
        }
    static_assert(AsciiCompareNoCase("_x", "Ax") < 0);
}

// Digits of both cases read; everything around them in the byte order, and
// bytes from 0x80 up, do not.
TEST(HexDigits, ValuesAndCharacters)
{
    for (int b = 0; b < 256; ++b) {
        const char c = static_cast<char>(b);
        int expected = -1;
        if (b >= '0' && b <= '9')
            expected = b - '0';
        else if (b >= 'a' && b <= 'f')
            expected = b - 'a' + 10;
        else if (b >= 'A' && b <= 'F')
            expected = b - 'A' + 10;
        EXPECT_EQ(HexDigitValue(c), expected) << b;
    }
    EXPECT_EQ(HexDigitValue('/'), -1);
    EXPECT_EQ(HexDigitValue(':'), -1);
    EXPECT_EQ(HexDigitValue('G'), -1);
    EXPECT_EQ(HexDigitValue('g'), -1);
    EXPECT_EQ(HexDigitValue('\0'), -1);

    const std::string digits = "0123456789ABCDEF";
    for (unsigned v = 0; v < 16; ++v) {
        EXPECT_EQ(HexDigitChar(v), digits[v]);
        EXPECT_EQ(HexDigitChar(v + 0x30), digits[v]) << "only the low four bits count";
        EXPECT_EQ(HexDigitValue(HexDigitChar(v)), static_cast<int>(v));
    }
    char hex[3];
    ByteToHex(hex, 0xA7);
    EXPECT_STREQ(hex, "A7");
    ByteToHex(hex, 0x05);
    EXPECT_STREQ(hex, "05");
    ByteToHex(hex, 0x00);
    EXPECT_STREQ(hex, "00");
    ByteToHex(hex, 0xFF);
    EXPECT_STREQ(hex, "FF");
}

// What each test says of a file, a folder, links to both, a dangling link,
// a missing name and the empty path.
TEST(FileTests, WhatIsAtAPath)
{
    const qvtest::TempDir folder("lhelpers_test.");
    ASSERT_FALSE(folder.Path().empty());
    const std::string file = folder.Path() + "/file";
    const std::string sub = folder.Path() + "/sub";
    qvtest::WriteText(file, "x");
    ASSERT_EQ(::mkdir(sub.c_str(), 0700), 0);
    ASSERT_EQ(::symlink(file.c_str(), (folder.Path() + "/to-file").c_str()), 0);
    ASSERT_EQ(::symlink(sub.c_str(), (folder.Path() + "/to-sub").c_str()), 0);
    ASSERT_EQ(::symlink((folder.Path() + "/gone").c_str(), (folder.Path() + "/dangling").c_str()), 0);

    struct Row {
        std::string path;
        bool anything;
        bool file;
        bool folder;
    } rows[] = {
        {file, true, true, false},
        {sub, true, false, true},
        {folder.Path() + "/to-file", true, true, false},
        {folder.Path() + "/to-sub", true, false, true},
        {folder.Path() + "/dangling", false, false, false},
        {folder.Path() + "/missing", false, false, false},
        {file + "/below-a-file", false, false, false},
        {"", false, false, false},
        {"/dev/null", true, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        EXPECT_EQ(PathExists(row.path), row.anything);
        EXPECT_EQ(FileExists(row.path), row.file);
        EXPECT_EQ(FolderExists(row.path), row.folder);
    }
}
