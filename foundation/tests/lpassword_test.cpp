#include "foundation/lpassword.h"

#include "foundation/lencode.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

using QVFC::LBlowfish;
using QVFC::LPassword;
using QVFC::LString;

namespace {

// The bytes behind a password's stored text, deciphered with the given context.
std::string Deciphered(const LPassword& password, const LBlowfish& cipher)
{
    const auto text = password.GetText();
    auto bytes = QVFC::Base64ToBytes(text.data(), text.size());
    cipher.Decrypt(bytes.data(), static_cast<int64_t>(bytes.size()));
    return std::string(bytes.begin(), bytes.end());
}

bool AllPrintable(const std::string& text)
{
    for (unsigned char c : text)
        if (c < 33 || c > 125)
            return false;
    return true;
}

// Keeps the key setting out of the way of tests that need the built-in key.
class PasswordTest : public ::testing::Test {
protected:
    void SetUp() override { unsetenv("QUOVELLA_PASSWORD_KEY"); }
};

}  // namespace

// The clear text is padded with blanks to 16 bytes, or to the next multiple
// of 8 above 16, before enciphering.
TEST_F(PasswordTest, BlockLengths)
{
    struct Row {
        std::string clear;
        size_t cipherBytes;
    } rows[] = {
        {"", 16},
        {"a", 16},
        {std::string(16, 'x'), 16},
        {std::string(17, 'x'), 24},
        {std::string(24, 'x'), 24},
        {std::string(25, 'x'), 32},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.clear.size());
        LPassword password;
        password.SetPlainText(LString(r.clear));
        EXPECT_EQ(password.GetText().size(), (r.cipherBytes + 2) / 3 * 4);
        const std::string bytes = Deciphered(password, LPassword::DefaultCipher());
        ASSERT_EQ(bytes.size(), r.cipherBytes);
        EXPECT_EQ(bytes, r.clear + std::string(r.cipherBytes - r.clear.size(), ' '));
        EXPECT_EQ(password.GetPlainText(), r.clear);
    }
}

TEST_F(PasswordTest, EmptyAndAbsentTexts)
{
    LPassword empty;
    empty.SetPlainText("");
    EXPECT_EQ(empty.GetText().size(), 24u);
    EXPECT_EQ(empty.GetPlainText(), "");

    LPassword absent(nullptr, false);
    EXPECT_TRUE(absent.GetText().empty());
    EXPECT_EQ(absent.GetPlainText(), "");

    LPassword cleared("secret", false);
    cleared.SetPlainText(static_cast<const char*>(nullptr));
    EXPECT_TRUE(cleared.GetText().empty());
    cleared.SetPlainText("secret");
    cleared.SetText(static_cast<const char*>(nullptr));
    EXPECT_TRUE(cleared.GetText().empty());

    // Text that is not Base64 decodes to nothing: empty, no failure.
    LPassword garbage("!!!!", true);
    EXPECT_EQ(garbage.GetPlainText(), "");
}

TEST_F(PasswordTest, SurroundingBlanksAreDropped)
{
    LPassword clear("  pass word \t", false);
    EXPECT_EQ(clear.GetPlainText(), "pass word");

    LPassword enciphered(" \tABCDEFGH12345678 \n", true);
    EXPECT_EQ(enciphered.GetText(), "ABCDEFGH12345678");

    LPassword copy;
    copy.SetText(clear);
    EXPECT_EQ(copy.GetText(), clear.GetText());
    EXPECT_EQ(copy.GetPlainText(), "pass word");
    copy.Clear();
    EXPECT_TRUE(copy.GetText().empty());
}

TEST_F(PasswordTest, PadAndUnpad)
{
    LPassword password("abc", false);
    password.Pad();
    const LString padded = password.GetPlainText();
    ASSERT_EQ(padded.size(), 17u);
    EXPECT_EQ(padded.substr(0, 4), std::string("abc\x01"));
    EXPECT_TRUE(AllPrintable(padded.substr(4)));

    // The marker is present: a second Pad changes nothing.
    const LString stored = password.GetText();
    password.Pad();
    EXPECT_EQ(password.GetText(), stored);

    password.Unpad();
    EXPECT_EQ(password.GetPlainText(), "abc");
    // Unpad without a marker keeps the text.
    password.Unpad();
    EXPECT_EQ(password.GetPlainText(), "abc");

    struct Row {
        size_t clear;
        size_t padded;
    } rows[] = {{0, 17}, {10, 17}, {11, 18}, {20, 27}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.clear);
        LPassword p(std::string(r.clear, 'q').c_str(), false);
        p.Pad();
        const LString text = p.GetPlainText();
        ASSERT_EQ(text.size(), r.padded);
        EXPECT_EQ(text[r.clear], '\x01');
        EXPECT_TRUE(AllPrintable(text.substr(r.clear + 1)));
        p.Unpad();
        EXPECT_EQ(p.GetPlainText(), std::string(r.clear, 'q'));
    }
}

// Two calls in the same second used to give the same text when the generator
// was reseeded from the clock; the characters must also be uniform.
TEST(RandomPrintableText, DiffersAndStaysInRange)
{
    const LString first = QVFC::RandomPrintableText(64);
    const LString second = QVFC::RandomPrintableText(64);
    EXPECT_EQ(first.size(), 64u);
    EXPECT_NE(first, second);
    EXPECT_TRUE(AllPrintable(first));
    EXPECT_TRUE(QVFC::RandomPrintableText(0).empty());
    EXPECT_TRUE(QVFC::RandomPrintableText(-3).empty());

    // A plain byte modulo 93 would make codes 33..102 half again as likely as
    // the rest; rejection sampling keeps every code near 1000 in 93000 draws.
    const LString many = QVFC::RandomPrintableText(93000);
    ASSERT_EQ(many.size(), 93000u);
    ASSERT_TRUE(AllPrintable(many));
    std::map<int, int> counts;
    for (unsigned char c : many)
        ++counts[c];
    ASSERT_EQ(counts.size(), 93u);
    int low = 93000, high = 0;
    for (const auto& [code, n] : counts) {
        low = std::min(low, n);
        high = std::max(high, n);
    }
    EXPECT_GT(low, 850);
    EXPECT_LT(high, 1150);
}

TEST_F(PasswordTest, OwnKeyIsUsedAndCopied)
{
    LPassword own;
    own.UseOwnKey("own key!", 8);
    own.SetPlainText("secret");
    LPassword common("secret", false);
    EXPECT_NE(own.GetText(), common.GetText());
    EXPECT_EQ(own.GetPlainText(), "secret");

    LBlowfish cipher;
    cipher.SetKey("own key!", 8);
    EXPECT_EQ(Deciphered(own, cipher), "secret" + std::string(10, ' '));

    const LPassword copy = own;
    EXPECT_EQ(copy.GetPlainText(), "secret");
    LPassword assigned;
    assigned = own;
    EXPECT_EQ(assigned.GetPlainText(), "secret");
}

// Stored texts are read by every deliverable and across releases: the
// built-in key and what it gives must not change.
TEST_F(PasswordTest, BuiltInKeyIsStable)
{
    unsigned char key[LPassword::kKeyLength];
    LPassword::DefaultKey(key);
    const unsigned char expected[] = {0x5C, 0xA3, 0x17, 0xE9, 0x62, 0x0B, 0xD4, 0x8F};
    EXPECT_EQ(std::memcmp(key, expected, sizeof expected), 0);

    LBlowfish cipher;
    cipher.SetKey(expected, 8);
    LPassword password("abc", false);
    EXPECT_EQ(Deciphered(password, cipher), "abc" + std::string(13, ' '));
    EXPECT_EQ(password.GetText(), "pFnuBu/lb+EfhwNMYr5UtQ==");
}

TEST(PasswordKey, ParseKeyText)
{
    struct Row {
        const char* text;
        bool valid;
    } rows[] = {
        {"0123456789abcdef", true}, {"0123456789ABCDEF", true}, {"0123456789abcde", false},
        {"0123456789abcdef0", false}, {"0123456789abcdeg", false}, {"", false},
        {" 123456789abcdef", false}, {nullptr, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.text ? r.text : "(absent)");
        unsigned char key[LPassword::kKeyLength] = {9, 9, 9, 9, 9, 9, 9, 9};
        EXPECT_EQ(LPassword::ParseKeyText(r.text, key), r.valid);
        const unsigned char parsed[] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
        const unsigned char untouched[] = {9, 9, 9, 9, 9, 9, 9, 9};
        EXPECT_EQ(std::memcmp(key, r.valid ? parsed : untouched, 8), 0);
    }
}

// The setting replaces the built-in key; a malformed one is ignored. The
// process-wide context is keyed once, so its check runs in a fresh process.
TEST(PasswordKey, SettingKeysTheDefaultContext)
{
    unsigned char key[LPassword::kKeyLength];
    setenv("QUOVELLA_PASSWORD_KEY", "not a key", 1);
    LPassword::DefaultKey(key);
    EXPECT_EQ(key[0], 0x5C);

    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            setenv("QUOVELLA_PASSWORD_KEY", "00112233445566AA", 1);
            LPassword password("abc", false);
            LBlowfish cipher;
            cipher.SetKey("\x00\x11\x22\x33\x44\x55\x66\xAA", 8);
            std::exit(Deciphered(password, cipher) == "abc" + std::string(13, ' ') ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    unsetenv("QUOVELLA_PASSWORD_KEY");
}
