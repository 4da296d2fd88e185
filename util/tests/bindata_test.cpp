// CBinData: growth, the Base64 and hexadecimal text forms (Base64 checked
// against coreutils' base64), file loading and extraction; RIPEMD-160
// against the published vectors; the CCreateHash fingerprint's construction.
#include "util/bindata.h"
#include "util/ripemd160.h"
#include "util/xerr.h"
#include "util/xfile.h"

#include "platform/fs/faultfs.h"
#include "testsupport/bytes.h"
#include "testsupport/tool.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

CBinData FromBytes(const Bytes& bytes)
{
    CBinData data;
    if (!bytes.empty()) {
        EXPECT_TRUE(data.Append(bytes.data(), static_cast<int32_t>(bytes.size())));
    }
    return data;
}

Bytes ToBytes(const CBinData& data)
{
    return Bytes(data.GetData(), data.GetData() + data.GetLength());
}

std::string Text(const CBinData& data)
{
    // The text forms end with a NUL that counts in the length.
    EXPECT_GE(data.GetLength(), 1);
    EXPECT_EQ(data.GetData()[data.GetLength() - 1], 0);
    return std::string(data.GetText());
}

std::string Base64Of(const Bytes& bytes)
{
    CBinData data = FromBytes(bytes);
    EXPECT_TRUE(data.ToBase64());
    return Text(data);
}

// Three bytes give four characters; the NUL makes the length 5.
TEST(BinDataBase64, ThreeBytesGiveFourCharacters)
{
    CBinData data = FromBytes({'a', 'b', 'c'});
    ASSERT_TRUE(data.ToBase64());
    EXPECT_EQ(data.GetLength(), 5);
    EXPECT_EQ(Text(data), "YWJj");
}

TEST(BinDataBase64, OneAndTwoBytesArePadded)
{
    EXPECT_EQ(Base64Of({'a'}), "YQ==");
    EXPECT_EQ(Base64Of({'a', 'b'}), "YWI=");
}

// An empty buffer becomes the empty text.
TEST(BinDataBase64, EmptyBufferGivesEmptyText)
{
    CBinData data;
    ASSERT_TRUE(data.ToBase64());
    EXPECT_EQ(data.GetLength(), 1);
    EXPECT_EQ(data.GetData()[0], 0);
}

// 57 bytes fill exactly one line: 76 characters, then CR LF.
TEST(BinDataBase64, FullLineEndsWithLineBreak)
{
    const std::string text = Base64Of(Bytes(57, 0xA5));
    ASSERT_EQ(text.size(), 78u);
    EXPECT_EQ(text.substr(76), "\r\n");
    EXPECT_EQ(text.find('\r'), 76u);
}

// The padding counts toward the 76 characters of a line.
TEST(BinDataBase64, PaddingCountsInTheLine)
{
    // 56 bytes: 18 groups and a group of two -> 76 characters with "=".
    const std::string text = Base64Of(Bytes(56, 1));
    ASSERT_EQ(text.size(), 78u);
    EXPECT_EQ(text[75], '=');
    EXPECT_EQ(text.substr(76), "\r\n");
}

// Our text equals `base64 -w 76` with CR LF line ends (base64 always ends
// with a newline; we end with one only after a full line).
TEST(BinDataBase64, MatchesCoreutilsBase64)
{
    if (!qvtest::ToolAvailable("base64"))
        GTEST_SKIP() << "base64 not installed";
    std::mt19937 rng(3106);
    for (size_t n : {1u, 2u, 3u, 56u, 57u, 58u, 114u, 170u, 171u, 1000u, 4099u}) {
        SCOPED_TRACE(n);
        const Bytes bytes = qvtest::RandomBytes(rng, n);
        const auto tool = qvtest::RunToolText({"base64", "-w", "76"}, bytes);
        ASSERT_TRUE(tool);
        std::string expected;
        for (char c : *tool) {
            if (c == '\n')
                expected += "\r\n";
            else
                expected += c;
        }
        const std::string ours = Base64Of(bytes);
        const size_t chars = (n + 2) / 3 * 4;
        if (chars % 76 != 0)
            expected.resize(expected.size() - 2);
        EXPECT_EQ(ours, expected);
    }
}

TEST(BinDataBase64, RoundTrip)
{
    std::mt19937 rng(76);
    for (size_t n : {0u, 1u, 2u, 3u, 4u, 57u, 58u, 300u, 5000u}) {
        SCOPED_TRACE(n);
        const Bytes bytes = qvtest::RandomBytes(rng, n);
        CBinData data = FromBytes(bytes);
        ASSERT_TRUE(data.ToBase64());
        ASSERT_TRUE(data.FromBase64());
        EXPECT_EQ(ToBytes(data), bytes);
    }
}

// Line breaks and blanks between and inside groups are skipped.
TEST(BinDataBase64, DecodingSkipsBreaksAndBlanks)
{
    CBinData plain;
    ASSERT_TRUE(plain.SetText("SGVsbG8sIHdvcmxkIQ=="));
    ASSERT_TRUE(plain.FromBase64());
    CBinData broken;
    ASSERT_TRUE(broken.SetText(" SGV\r\nsbG8s IHd\tvc mxk\nIQ= =\r\n"));
    ASSERT_TRUE(broken.FromBase64());
    EXPECT_EQ(plain.View(), "Hello, world!");
    EXPECT_EQ(broken.View(), plain.View());
}

// A text that ends inside a group fails and leaves the contents alone,
// also when a "=" waits for the end of its group and after whole lines.
TEST(BinDataBase64, TextCutShortFails)
{
    const std::string lines = Base64Of(Bytes(201, 0x5A));  // no padding
    for (const std::string& text : {std::string("YWJjZA"), std::string("YWJjYQ="), lines + "YWJ"}) {
        SCOPED_TRACE(text);
        CBinData data;
        ASSERT_TRUE(data.SetText(text.c_str()));
        EXPECT_FALSE(data.FromBase64());
        EXPECT_EQ(data.GetLength(), static_cast<int32_t>(text.size()) + 1);
        EXPECT_STREQ(data.GetText(), text.c_str());
    }
}

// "=" third ends after one byte, "=" fourth after two; nothing after counts.
TEST(BinDataBase64, PaddingEndsTheData)
{
    struct Row {
        const char* name;
        const char* text;
        const char* bytes;
    };
    const Row rows[] = {
        {"third", "YQ==", "a"},
        {"fourth", "YWI=", "ab"},
        {"rest ignored", "YQ==YWJj", "a"},
        {"rest cut short ignored", "YWI=Y", "ab"},
        {"first place counts as zero", "=Q==", "\x01"},
        {"none", "", ""},
        {"only blanks", " \r\n ", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CBinData data;
        ASSERT_TRUE(data.SetText(row.text));
        ASSERT_TRUE(data.FromBase64());
        EXPECT_EQ(data.View(), row.bytes);
    }
}

// The text ends at its first NUL, even inside a group, and even when
// the contents go on.
TEST(BinDataBase64, DecodingStopsAtTheFirstNul)
{
    CBinData data;
    ASSERT_TRUE(data.Append("YWJjYWJj\0YWJj", 13));
    ASSERT_TRUE(data.FromBase64());
    EXPECT_EQ(data.View(), "abcabc");
    CBinData cut;
    ASSERT_TRUE(cut.Append("YWJjYW\0Jj", 9));
    EXPECT_FALSE(cut.FromBase64());
    EXPECT_EQ(cut.GetLength(), 9);
}

// 0x0A 0xFF give "0AFF" (length 5) and back.
TEST(BinDataHex, UpperCaseAndBack)
{
    CBinData data = FromBytes({0x0A, 0xFF});
    ASSERT_TRUE(data.ToHex());
    EXPECT_EQ(data.GetLength(), 5);
    EXPECT_EQ(Text(data), "0AFF");
    ASSERT_TRUE(data.FromHex());
    EXPECT_EQ(ToBytes(data), (Bytes{0x0A, 0xFF}));
}

TEST(BinDataHex, LowerCaseDigitsAreRead)
{
    CBinData data;
    ASSERT_TRUE(data.SetText("0aff7c"));
    ASSERT_TRUE(data.FromHex());
    EXPECT_EQ(ToBytes(data), (Bytes{0x0A, 0xFF, 0x7C}));
}

// Fewer than two characters only set the length.
TEST(BinDataHex, ShortTextGivesNothing)
{
    for (const char* text : {"", "A"}) {
        SCOPED_TRACE(text);
        CBinData data;
        ASSERT_TRUE(data.SetText(text));
        ASSERT_TRUE(data.FromHex());
        EXPECT_EQ(data.GetLength(), 0);
    }
}

TEST(BinDataHex, RoundTripAgainstTestHex)
{
    std::mt19937 rng(11);
    const Bytes bytes = qvtest::RandomBytes(rng, 300);
    CBinData data = FromBytes(bytes);
    ASSERT_TRUE(data.ToHex());
    std::string upper = qvtest::Hex(bytes.data(), bytes.size());
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(Text(data), upper);
    ASSERT_TRUE(data.FromHex());
    EXPECT_EQ(ToBytes(data), bytes);
}

// A larger Reserve loses the contents; a smaller one keeps the array.
TEST(BinDataGrowth, ReserveReplacesOrKeeps)
{
    CBinData data;
    ASSERT_TRUE(data.Reserve(8));
    EXPECT_EQ(data.GetCapacity(), 8);
    std::memcpy(data.GetData(), "abcdefgh", 8);
    const uint8_t* array = data.GetData();
    ASSERT_TRUE(data.Reserve(4));
    EXPECT_EQ(data.GetData(), array);
    EXPECT_EQ(data.GetLength(), 4);
    EXPECT_EQ(data.GetCapacity(), 8);
    EXPECT_EQ(data.View(), "abcd");
    ASSERT_TRUE(data.Reserve(100));
    EXPECT_EQ(data.GetLength(), 100);
    EXPECT_EQ(data.GetCapacity(), 100);
}

// Appending 10 bytes to a full buffer with the step 64 adds 64.
TEST(BinDataGrowth, AppendGrowsByTheStep)
{
    CBinData data;
    ASSERT_TRUE(data.Reserve(16));
    ASSERT_EQ(data.GetCapacity(), 16);
    ASSERT_TRUE(data.Append("0123456789", 10));
    EXPECT_EQ(data.GetCapacity(), 16 + 64);
    EXPECT_EQ(data.GetLength(), 26);
    EXPECT_EQ(data.View().substr(16), "0123456789");
}

// A count above the step grows by the count itself.
TEST(BinDataGrowth, AppendGrowsByTheCountWhenLarger)
{
    CBinData data(4);
    const std::string text(10, 'x');
    ASSERT_TRUE(data.Append(text.data(), 10));
    EXPECT_EQ(data.GetCapacity(), 10);
    ASSERT_TRUE(data.Append("yz", -1));
    EXPECT_EQ(data.GetCapacity(), 14);
    EXPECT_EQ(data.View(), text + "yz");
}

TEST(BinDataGrowth, AppendOfNothingFails)
{
    CBinData data;
    EXPECT_FALSE(data.Append("abc", 0));
    EXPECT_FALSE(data.Append("", -1));
    EXPECT_FALSE(data.Append("abc", -5));
    EXPECT_EQ(data.GetLength(), 0);
    CBinData empty;
    EXPECT_FALSE(data.AppendData(empty));
}

TEST(BinDataGrowth, AppendByteAndAppendData)
{
    CBinData data(0);
    for (char c : std::string("hello"))
        ASSERT_TRUE(data.AppendByte(static_cast<uint8_t>(c)));
    EXPECT_EQ(data.GetCapacity(), 5);  // a step below 1 grows by 1
    CBinData other;
    ASSERT_TRUE(other.Append(" world", -1));
    ASSERT_TRUE(data.AppendData(other));
    ASSERT_TRUE(data.AppendData(data));
    EXPECT_EQ(data.View(), "hello worldhello world");
}

TEST(BinDataFile, LoadFileWithAndWithoutTerminator)
{
    qvtest::TempFile file;
    ASSERT_FALSE(file.Path().empty());
    ASSERT_TRUE(file.Write(std::string("abc\0def", 7)));
    CBinData data;
    ASSERT_TRUE(data.LoadFile(file.Path(), false));
    EXPECT_EQ(data.View(), std::string("abc\0def", 7));
    EXPECT_EQ(data.GetData()[7], 0);  // the NUL is there, not counted
    ASSERT_TRUE(data.LoadFile(file.Path(), true));
    EXPECT_EQ(data.GetLength(), 8);
    EXPECT_EQ(data.GetData()[7], 0);
    EXPECT_FALSE(data.LoadFile(file.Path() + ".missing", true));
}

TEST(BinDataFile, LoadEmptyFile)
{
    qvtest::TempFile file;
    ASSERT_TRUE(file.Write(std::string()));
    CBinData data;
    ASSERT_TRUE(data.LoadFile(file.Path(), true));
    EXPECT_EQ(data.GetLength(), 1);
}

TEST(BinDataExtract, Rows)
{
    struct Row {
        const char* name;
        const char* text;
        const char* start;
        const char* end;
        bool ok;
        const char* out;
    };
    const Row rows[] = {
        {"plain", "xx<Sign>abc</Sign>yy", "<Sign>", "</Sign>", true, "abc"},
        {"first of each", "<a>1</a><a>2</a>", "<a>", "</a>", true, "1"},
        {"nothing between", "<Sign></Sign>", "<Sign>", "</Sign>", false, ""},
        {"end only before", "</Sign><Sign>abc", "<Sign>", "</Sign>", false, ""},
        {"end inside the start tag", "<ab>x", "<ab>", "b", false, ""},
        {"start missing", "abc</Sign>", "<Sign>", "</Sign>", false, ""},
        {"end missing", "<Sign>abc", "<Sign>", "</Sign>", false, ""},
        {"empty tag", "<Sign>abc</Sign>", "", "</Sign>", false, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CBinData data;
        ASSERT_TRUE(data.SetText(row.text));
        CBinData out;
        EXPECT_EQ(data.ExtractBetween(out, row.start, row.end), row.ok);
        if (row.ok) {
            EXPECT_EQ(out.GetLength(), static_cast<int32_t>(std::strlen(row.out)) + 1);
            EXPECT_STREQ(out.GetText(), row.out);
        }
    }
}

// The contents must end with a NUL.
TEST(BinDataExtract, NeedsTerminator)
{
    CBinData data;
    ASSERT_TRUE(data.Append("<a>1</a>", -1));
    CBinData out;
    EXPECT_FALSE(data.ExtractBetween(out, "<a>", "</a>"));
}

std::string Ripemd160Hex(const std::string& message)
{
    // Through the three calls: every full block, then the tail.
    Ripemd160State state;
    Ripemd160Init(state);
    const auto* p = reinterpret_cast<const uint8_t*>(message.data());
    size_t left = message.size();
    for (; left >= 64; left -= 64, p += 64) {
        uint32_t words[16];
        Ripemd160BlockWords(p, words);
        Ripemd160Compress(state, words);
    }
    Ripemd160Finish(state, p, static_cast<uint32_t>(message.size()), 0);
    uint8_t digest[20];
    Ripemd160DigestBytes(state, digest);
    return qvtest::Hex(digest, 20);
}

// The published test messages of the algorithm's designers; the 56-byte one
// needs the extra block for the length.
TEST(Ripemd160, PublishedVectors)
{
    struct Row {
        std::string message;
        const char* digest;
    };
    const Row rows[] = {
        {"", "9c1185a5c5e9fc54612808977ee8f548b2258d31"},
        {"a", "0bdc9d2d256b3ee9daae347be6f4dc835a467ffe"},
        {"abc", "8eb208f7e05d987a9b044a8e98c6b087f15a0bfc"},
        {"message digest", "5d0689ef49d2fae572b881b123a85ffa21595f36"},
        {"abcdefghijklmnopqrstuvwxyz", "f71c27109c692c1b56bbdceb5b9d2865b3708dbc"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "12a053384a9c0c88e405a06c27dcf49ada62eb2b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "b0e20b6e3116640286ed3a87a5713079b21f5189"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.message);
        EXPECT_EQ(Ripemd160Hex(row.message), row.digest);
    }
    std::string digits;
    for (int i = 0; i < 8; ++i)
        digits += "1234567890";
    EXPECT_EQ(Ripemd160Hex(digits), "9b752e45573d4b39f4dbd3323cab82bf63326bfb");
    EXPECT_EQ(Ripemd160Hex(std::string(1000000, 'a')), "52783243c1697bdbe16d37f97f68f08325dc1528");
}

// A 55-byte tail fits the length into the last block, a 56-byte one does
// not; both agree with the stream form and with openssl where it has the
// algorithm.
TEST(Ripemd160, TailLengthsAroundTheBoundary)
{
    const bool haveOpenssl = qvtest::ToolOrSkip("openssl") &&
                             qvtest::RunToolText({"openssl", "dgst", "-rmd160", "-r"}, qvtest::Bytes{}).has_value();
    for (size_t n : {54u, 55u, 56u, 63u, 64u, 119u, 120u, 128u}) {
        SCOPED_TRACE(n);
        const std::string message(n, 'q');
        Ripemd160Stream stream;
        stream.Add(message.substr(0, n / 3));
        stream.Add(message.substr(n / 3));
        uint8_t digest[20];
        stream.Finish(digest);
        EXPECT_EQ(qvtest::Hex(digest, 20), Ripemd160Hex(message));
        if (haveOpenssl) {
            const auto out = qvtest::RunToolText({"openssl", "dgst", "-rmd160", "-r"},
                                                 qvtest::Bytes(message.begin(), message.end()));
            ASSERT_TRUE(out);
            EXPECT_EQ(out->substr(0, 40), Ripemd160Hex(message));
        }
    }
}

TEST(CreateHash, TextAndFileAgreeAndFollowTheConstruction)
{
    // Recover the fixed block from the empty text's value is not possible;
    // instead check the parts the construction fixes: the form, that a file
    // and a text of the same bytes agree, and that a short last block keeps
    // the tail of the block before it.
    const std::string empty = CCreateHash::CreateHash("");
    ASSERT_EQ(empty.size(), 40u);
    for (char c : empty)
        EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')) << empty;
    EXPECT_EQ(CCreateHash::CreateHash(nullptr), empty);

    std::mt19937 rng(160);
    for (size_t n : {1u, 63u, 64u, 65u, 4095u, 4096u, 4097u, 10000u}) {
        SCOPED_TRACE(n);
        Bytes bytes = qvtest::RandomBytes(rng, n);
        for (auto& b : bytes)
            b = static_cast<uint8_t>('a' + b % 26);  // a text without NUL
        const std::string text(bytes.begin(), bytes.end());
        qvtest::TempFile file;
        ASSERT_TRUE(file.Write(text));
        const std::string fromFile = CCreateHash::CreateFileHash(file.Path());
        EXPECT_EQ(fromFile, CCreateHash::CreateHash(text.c_str()));
        EXPECT_NE(fromFile, empty);
    }
}

// The short last block re-uses the previous block's tail: "x" after a block
// of 'A's differs from "x" after a block of 'B's even though both end the
// same way, and a 65-byte text differs from its 64-byte prefix.
TEST(CreateHash, ShortBlockKeepsThePreviousTail)
{
    const std::string a = std::string(64, 'A') + "x";
    const std::string b = std::string(64, 'B') + "x";
    EXPECT_NE(CCreateHash::CreateHash(a.c_str()), CCreateHash::CreateHash(b.c_str()));
    // "x" + 63 'A's as a full block equals 64 'A's followed by "x" short:
    // the short block is "x" over the 'A' block, compressed as a whole.
    const std::string fullAs = std::string(64, 'A') + "x" + std::string(63, 'A');
    EXPECT_EQ(CCreateHash::CreateHash(a.c_str()), CCreateHash::CreateHash(fullAs.c_str()));
}

// The fingerprint is not the RIPEMD-160 digest of the data.
TEST(CreateHash, IsNotThePlainDigest)
{
    std::string upper = Ripemd160Hex("abc");
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_NE(CCreateHash::CreateHash("abc"), upper);
}

// Regression: a read that failed partway gave the fingerprint of the part
// read, an identity of some other file.
TEST(CreateHash, ReadFailingPartwayGivesEmptyText)
{
    qvtest::TempFile file;
    ASSERT_TRUE(file.Write(std::string(50000, 'x')));
    platform::fs::FaultScope fault([](platform::fs::Op op, const std::string&, int64_t position, size_t) {
        return op == platform::fs::Op::Read && position > 0 ? EIO : 0;
    });
    EXPECT_EQ(CCreateHash::CreateFileHash(file.Path()), "");
    XErrClear();
}

TEST(CreateHash, MissingFileGivesEmptyText)
{
    qvtest::TempDir dir;
    EXPECT_EQ(CCreateHash::CreateFileHash(dir.Path() + "/none.bin"), "");
    EXPECT_EQ(XErrGetCode(), "XERR_FILENOTFOUND");  // the file layer's report
    XErrClear();
}

}  // namespace

namespace {

// The remote-access server holds the same fixed leading block: these values
// must never change.
TEST(CreateHash, PinnedValues)
{
    EXPECT_EQ(CCreateHash::CreateHash(""), "A8FD86D0FA68124E225FD2ADC58AD63E67E6E33F");
    EXPECT_EQ(CCreateHash::CreateHash("abc"), "E7ADF30D2402BABA51EBBA1746714D29FFAC7ECC");
}

}  // namespace
