#include "foundation/lencode.h"

#include "testsupport/bytes.h"
#include "testsupport/tool.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

using QVFC::LString;

namespace {

using Bytes = std::vector<uint8_t>;

Bytes B(std::initializer_list<int> values)
{
    Bytes out;
    for (int v : values)
        out.push_back(static_cast<uint8_t>(v));
    return out;
}

// An outside tool's output; what it says on stderr stays in the test log.
std::optional<std::string> RunTool(const std::vector<std::string>& args)
{
    return qvtest::RunToolText(args, std::nullopt, qvtest::ToolStderr::Inherit);
}

std::string WithoutNewlines(std::string s)
{
    std::erase(s, '\n');
    return s;
}

std::vector<Bytes> RandomSamples()
{
    std::mt19937 rng(20240611);
    std::vector<Bytes> samples;
    for (size_t len : {size_t(0), size_t(1), size_t(2), size_t(3), size_t(4), size_t(5), size_t(16),
                       size_t(20), size_t(31), size_t(40), size_t(41), size_t(257), size_t(4099)})
        samples.push_back(qvtest::RandomBytes(rng, len));
    return samples;
}

std::string AsText(const Bytes& b)
{
    return std::string(b.begin(), b.end());
}

int32_t Count(const Bytes& b)
{
    return static_cast<int32_t>(b.size());
}

}  // namespace

TEST(Encoders, HexAndBase64KnownValues)
{
    const Bytes abc = B({'a', 'b', 'c'});
    EXPECT_EQ(QVFC::BytesToHex(B({0x01, 0xAB}).data(), 2), "01ab");
    EXPECT_EQ(QVFC::BytesToBase64(abc.data(), 3), "YWJj");
    EXPECT_EQ(QVFC::BytesToBase64(abc.data(), 1), "YQ==");
    EXPECT_EQ(QVFC::BytesToBase64(abc.data(), 2), "YWI=");
    // Zero or negative counts and missing bytes give the empty text.
    for (auto encode : {&QVFC::BytesToHex, &QVFC::BytesToBase32, &QVFC::BytesToBase64}) {
        EXPECT_EQ(encode(abc.data(), 0), "");
        EXPECT_EQ(encode(abc.data(), -3), "");
        EXPECT_EQ(encode(nullptr, 3), "");
    }
}

// The 32-symbol form: hyphen after every fourth whole symbol, never after the
// zero-filled final one.
TEST(Encoders, Base32KnownValues)
{
    Bytes sixteen;
    for (int i = 0; i < 16; ++i)
        sixteen.push_back(static_cast<uint8_t>(i));
    const struct {
        Bytes bytes;
        const char* text;
    } rows[] = {
        {B({0xFF}), "96"},
        {B({1, 0, 0, 0}), "AEAA-AAA"},
        {B({'a', 'b', 'c'}), "PFUG-G"},
        {B({1, 2, 3, 4, 5}), "AEBA-GBAF-"},
        {sixteen, "AAAT-EA2E-AYDA-RCAK-BJFT-2DJR-B6"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.text);
        EXPECT_EQ(QVFC::BytesToBase32(r.bytes.data(), Count(r.bytes)), r.text);
        const LString text(r.text);
        EXPECT_EQ(QVFC::Base32ToBytes(text.data(), text.size()), r.bytes);
        LString lower(r.text);
        lower.MakeLower();
        EXPECT_EQ(QVFC::Base32ToBytes(lower.data(), lower.size()), r.bytes);
    }
    // Symbol counts: 4 bytes 7 symbols, 16 bytes 26, 20 bytes 32.
    const Bytes twenty(20, 0x5A);
    LString code = QVFC::BytesToBase32(twenty.data(), 20);
    std::erase(code, '-');
    EXPECT_EQ(code.size(), 32u);
}

// Decoders are fed outside text: anything outside the form must stay bounded.
TEST(Encoders, DecodersAreBoundedOnBadText)
{
    const LString bad("zz\xff\0-9", 6);
    EXPECT_EQ(QVFC::HexToBytes(bad.data(), bad.size()).size(), 3u);
    EXPECT_EQ(QVFC::HexToBytes("abc", 3), B({0xAB}));  // odd tail ignored
    EXPECT_EQ(QVFC::Base32ToBytes("I-L-O-V", 7).size(), 0u);
    EXPECT_TRUE(QVFC::Base64ToBytes("=YWJj", 5).empty());  // stops at the first "="
    EXPECT_EQ(QVFC::Base64ToBytes("YWJj\nYWJj", 9), B({'a', 'b', 'c'}));
    EXPECT_EQ(QVFC::Base64ToBytes("YW", 2), B({'a'}));
    EXPECT_TRUE(QVFC::HexToBytes(nullptr, 10).empty());
    EXPECT_TRUE(QVFC::Base32ToBytes(nullptr, 10).empty());
    EXPECT_TRUE(QVFC::Base64ToBytes(nullptr, 10).empty());
}

// Hexadecimal and Base64 against xxd and base64; the 32-symbol form against
// coreutils base32, whose bit stream is the same under another alphabet.
TEST(Encoders, MatchOutsideTools)
{
    const std::string rfc32 = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";
    const std::string ours32 = "ABCDEFGHJKMNPQRSTUWXYZ0123456789";
    for (const Bytes& data : RandomSamples()) {
        SCOPED_TRACE(data.size());
        qvtest::TempFile input("qvfc-encode-");
        ASSERT_FALSE(input.Path().empty());
        ASSERT_TRUE(input.Write(data));

        const auto hex = RunTool({"xxd", "-p", input.Path()});
        ASSERT_TRUE(hex.has_value()) << "xxd did not run";
        EXPECT_EQ(QVFC::BytesToHex(data.data(), Count(data)), WithoutNewlines(*hex));
        const std::string upper = [&] {
            std::string s = WithoutNewlines(*hex);
            for (char& c : s)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            return s;
        }();
        EXPECT_EQ(QVFC::HexToBytes(upper.data(), upper.size()), data);

        const auto b64 = RunTool({"base64", "-w0", input.Path()});
        ASSERT_TRUE(b64.has_value()) << "base64 did not run";
        const LString ours = QVFC::BytesToBase64(data.data(), Count(data));
        EXPECT_EQ(ours, *b64);
        EXPECT_EQ(QVFC::Base64ToBytes(b64->data(), b64->size()), data);
        qvtest::TempFile encoded("qvfc-encode-");
        ASSERT_TRUE(encoded.Write(ours));
        const auto decoded = RunTool({"base64", "-d", encoded.Path()});
        ASSERT_TRUE(decoded.has_value());
        EXPECT_EQ(*decoded, AsText(data));

        const auto b32 = RunTool({"base32", "-w0", input.Path()});
        ASSERT_TRUE(b32.has_value()) << "base32 did not run";
        std::string mapped;
        for (char c : *b32)
            if (rfc32.find(c) != std::string::npos)
                mapped += ours32[rfc32.find(c)];
        LString code = QVFC::BytesToBase32(data.data(), Count(data));
        std::erase(code, '-');
        EXPECT_EQ(code, mapped);
    }
}
