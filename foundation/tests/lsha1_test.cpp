#include "foundation/lsha1.h"

#include "testsupport/bytes.h"
#include "testsupport/tool.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

using qvtest::Hex;
using qvtest::RandomBytes;

namespace {

enum class Engine { Portable, Accelerated };

void PrintTo(Engine engine, std::ostream* os)
{
    *os << (engine == Engine::Portable ? "portable" : "accelerated");
}

// Runs each case on both compressions; the accelerated one is skipped on
// processors without the SHA instructions.
class Sha1 : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override
    {
        if (GetParam() == Engine::Accelerated && !QVFC::Sha1AcceleratedAvailable())
            GTEST_SKIP() << "no SHA instructions on this processor";
        QVFC::Sha1ForcePortable(GetParam() == Engine::Portable);
    }
    void TearDown() override { QVFC::Sha1ForcePortable(false); }
};

// Digest of the bytes fed in pieces of the given size (0: one piece).
std::string Digest(const void* bytes, size_t length, size_t piece = 0)
{
    QVFC::Sha1Context context;
    QVFC::Sha1Begin(context);
    const auto* p = static_cast<const uint8_t*>(bytes);
    if (!piece)
        piece = length ? length : 1;
    for (size_t done = 0; done < length; done += piece)
        QVFC::Sha1Update(context, p + done, std::min(piece, length - done));
    unsigned char out[QVFC::kSha1DigestLength];
    QVFC::Sha1End(context, out);
    return Hex(out, sizeof out);
}

std::string Digest(const std::string& text, size_t piece = 0)
{
    return Digest(text.data(), text.size(), piece);
}

}  // namespace

// FIPS 180 test vectors, each fed whole and in pieces around the block size.
TEST_P(Sha1, PublishedVectors)
{
    struct Row {
        const char* name;
        std::string message;
        const char* digest;
    } rows[] = {
        {"abc", "abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"empty", "", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {"448 bits", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
        {"million a", std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(Digest(r.message), r.digest);
        for (size_t piece : {1, 63, 64, 65}) {
            SCOPED_TRACE(piece);
            EXPECT_EQ(Digest(r.message, piece), r.digest);
        }
    }
}

// Uneven pieces, so that the buffered and the direct compression alternate.
TEST_P(Sha1, MixedPiecesMatchOnePiece)
{
    std::mt19937 rng(99);
    const auto data = RandomBytes(rng, 5000);
    const std::string whole = Digest(data.data(), data.size());
    QVFC::Sha1Context context;
    QVFC::Sha1Begin(context);
    size_t done = 0;
    const size_t pieces[] = {1, 63, 64, 65, 0, 127, 128, 3, 200};
    for (size_t i = 0; done < data.size(); ++i) {
        const size_t n = std::min(pieces[i % 9], data.size() - done);
        QVFC::Sha1Update(context, data.data() + done, n);
        done += n;
    }
    unsigned char out[QVFC::kSha1DigestLength];
    QVFC::Sha1End(context, out);
    EXPECT_EQ(Hex(out, sizeof out), whole);
}

// Random files around the padding boundaries and up to a few megabytes,
// against sha1sum, read in pieces of about 10 kilobytes as file digests are.
TEST_P(Sha1, MatchesSha1sum)
{
    std::mt19937 rng(4242);
    for (size_t length : {size_t(0), size_t(1), size_t(55), size_t(56), size_t(63), size_t(64), size_t(65),
                          size_t(119), size_t(120), size_t(10240 + 7), size_t(3 * 1024 * 1024 + 17)}) {
        SCOPED_TRACE(length);
        const auto data = RandomBytes(rng, length);
        qvtest::TempFile file("qvfc-crypto-");
        ASSERT_TRUE(file.Write(data));
        const auto printed = qvtest::RunTool({"sha1sum", file.Path()}, std::nullopt, qvtest::ToolStderr::Inherit);
        ASSERT_TRUE(printed.has_value()) << "sha1sum failed";
        const std::string expected(printed->begin(), printed->begin() + std::min<size_t>(40, printed->size()));
        EXPECT_EQ(Digest(data.data(), data.size(), 10240), expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, Sha1, ::testing::Values(Engine::Portable, Engine::Accelerated),
                         [](const auto& info) {
                             return std::string(info.param == Engine::Portable ? "Portable" : "Accelerated");
                         });

// The bit count is kept in two words: a carry out of the low word must reach
// the high one (checked on the count itself; 512 MB of input is not needed).
TEST(Sha1Length, BitCountCarriesIntoHighWord)
{
    QVFC::Sha1Context context;
    QVFC::Sha1Begin(context);
    context.lengthLow = 0xFFFFFFF8u;
    QVFC::Sha1Update(context, "ab", 2);
    EXPECT_EQ(context.lengthLow, 8u);
    EXPECT_EQ(context.lengthHigh, 1u);
    EXPECT_EQ(context.count, 2u);
    EXPECT_EQ(context.block[0], 0x61620000u);
}
