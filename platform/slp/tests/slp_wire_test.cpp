#include "platform/slp/slp_wire.h"
#include "platform/slp/tests/slp_test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

using namespace qvslp;
using namespace qvslp::wire;

namespace {

std::vector<uint8_t> TwoUrlReply(uint16_t flags = 0, bool withAuth = false)
{
    return test::EncodeSrvRply(0x4242, 0, {{300, "service:x://a:1/p"}, {65535, "service:x://b"}}, flags, "en",
                               withAuth);
}

}  // namespace

// The request, byte for byte: header fields, the length patched in, the
// request-multicast flag, every string with its length, an empty SPI.
TEST(SrvRqst, LayoutByteForByte)
{
    SrvRqst r;
    r.xid = 0x1234;
    r.multicast = true;
    r.serviceType = "service:x";
    r.predicate = "(a=1)";
    std::vector<uint8_t> out;
    ASSERT_TRUE(BuildSrvRqst(r, out));
    std::vector<uint8_t> expected = {2, 1, 0, 0, 47, 0x20, 0, 0, 0, 0, 0x12, 0x34, 0, 2, 'e', 'n', 0, 0, 0, 9};
    for (const char* s : {"service:x"})
        expected.insert(expected.end(), s, s + 9);
    expected.insert(expected.end(), {0, 7, 'D', 'E', 'F', 'A', 'U', 'L', 'T', 0, 5, '(', 'a', '=', '1', ')', 0, 0});
    EXPECT_EQ(out, expected);

    r.multicast = false;
    r.prList = "10.0.0.1,10.0.0.2";
    ASSERT_TRUE(BuildSrvRqst(r, out));
    test::Request back;
    ASSERT_TRUE(test::DecodeSrvRqst(out.data(), out.size(), back));
    EXPECT_EQ(back.header.flags, 0);
    EXPECT_EQ(back.prList, "10.0.0.1,10.0.0.2");
    EXPECT_EQ(back.scopeList, "DEFAULT");
}

TEST(SrvRqst, RefusesWhatDoesNotFitOneDatagram)
{
    SrvRqst r;
    r.serviceType = "service:x";
    r.predicate = std::string(kMaxRequestSize, 'a');
    std::vector<uint8_t> out{1};
    EXPECT_FALSE(BuildSrvRqst(r, out));
    EXPECT_TRUE(out.empty());
    r.predicate = std::string(70000, 'a');  // beyond a 16-bit length
    EXPECT_FALSE(BuildSrvRqst(r, out, 1 << 20));
}

TEST(SrvRply, ReadsEntriesAndSkipsAuthBlocks)
{
    for (bool withAuth : {false, true}) {
        SCOPED_TRACE(withAuth);
        const auto bytes = TwoUrlReply(0, withAuth);
        SrvRply reply;
        ASSERT_EQ(ParseSrvRply(bytes.data(), bytes.size(), reply), ReplyParse::Ok);
        EXPECT_EQ(reply.header.xid, 0x4242);
        EXPECT_EQ(reply.header.language, "en");
        EXPECT_EQ(reply.errorCode, 0);
        ASSERT_EQ(reply.entries.size(), 2u);
        EXPECT_EQ(reply.entries[0].lifetime, 300);
        EXPECT_EQ(reply.entries[0].url, "service:x://a:1/p");
        EXPECT_EQ(reply.entries[1].lifetime, 65535);
        EXPECT_EQ(reply.entries[1].url, "service:x://b");
    }
}

// A reader of outside input: every cut of a valid reply is refused, never
// read past, whatever the cut hits (header, tag, count, URL, auth block).
TEST(SrvRply, EveryTruncationIsRefused)
{
    const auto full = TwoUrlReply(0, true);
    for (size_t n = 0; n < full.size(); ++n) {
        SCOPED_TRACE(n);
        // A copy of exactly n bytes, so the sanitizers catch any overread.
        std::vector<uint8_t> cut(full.begin(), full.begin() + static_cast<long>(n));
        SrvRply reply;
        EXPECT_EQ(ParseSrvRply(cut.data(), cut.size(), reply), ReplyParse::Malformed);
    }
}

// With the overflow flag the sender says it cut the message: the complete
// entries before the cut are kept.
TEST(SrvRply, OverflowKeepsTheCompleteEntries)
{
    const auto full = TwoUrlReply(kFlagOverflow);
    const size_t firstEntryEnd = 14 + 2 + 2 + 2 + (1 + 2 + 2 + 17 + 1);
    for (size_t n : {firstEntryEnd - 1, firstEntryEnd, full.size() - 1, full.size()}) {
        SCOPED_TRACE(n);
        std::vector<uint8_t> cut(full.begin(), full.begin() + static_cast<long>(n));
        SrvRply reply;
        ASSERT_EQ(ParseSrvRply(cut.data(), cut.size(), reply), ReplyParse::Ok);
        EXPECT_EQ(reply.entries.size(), n == full.size() ? 2u : n >= firstEntryEnd ? 1u : 0u);
    }
}

TEST(SrvRply, RefusesLiesAndOddities)
{
    struct Row {
        const char* name;
        std::vector<uint8_t> bytes;
        ReplyParse expected;
    };
    auto withLength = [](std::vector<uint8_t> b, uint32_t length) {
        b[2] = uint8_t(length >> 16);
        b[3] = uint8_t(length >> 8);
        b[4] = uint8_t(length);
        return b;
    };
    auto patched = [](std::vector<uint8_t> b, size_t at, uint8_t v) {
        b[at] = v;
        return b;
    };
    auto trailing = TwoUrlReply();
    trailing.insert(trailing.end(), {9, 9, 9});
    const auto nulUrl = test::EncodeSrvRply(1, 0, {{1, std::string("service:x://a\0b", 15)}});
    const auto emptyUrl = test::EncodeSrvRply(1, 0, {{1, ""}});
    const auto auth = TwoUrlReply(0, true);
    const size_t authLength = 14 + 2 + 2 + 2 + 1 + 2 + 2 + 17 + 1 + 3;  // low byte of the first block's length
    const size_t spiLength = authLength + 4 + 1 + 1;
    Row rows[] = {
        {"trailing bytes beyond the length are ignored", trailing, ReplyParse::Ok},
        {"length larger than the datagram", withLength(TwoUrlReply(), 5000), ReplyParse::Malformed},
        {"length smaller than the header", withLength(TwoUrlReply(), 10), ReplyParse::Malformed},
        {"length cuts an entry", withLength(TwoUrlReply(), 30), ReplyParse::Malformed},
        {"version 1", patched(TwoUrlReply(), 0, 1), ReplyParse::NotAReply},
        {"a request", patched(TwoUrlReply(), 1, kSrvRqst), ReplyParse::NotAReply},
        {"entry count beyond the entries", patched(TwoUrlReply(), 19, 0xFF), ReplyParse::Malformed},
        {"zero byte inside a URL", nulUrl, ReplyParse::Malformed},
        {"empty URL", emptyUrl, ReplyParse::Malformed},
        {"auth block shorter than its fixed part", patched(auth, authLength, 4), ReplyParse::Malformed},
        {"auth block length zero", patched(auth, authLength, 0), ReplyParse::Malformed},
        {"SPI longer than its block", patched(auth, spiLength, 200), ReplyParse::Malformed},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        SrvRply reply;
        EXPECT_EQ(ParseSrvRply(r.bytes.data(), r.bytes.size(), reply), r.expected);
    }
}

TEST(SrvRply, ErrorReplyCarriesNoEntries)
{
    // An error reply may end right after the code.
    auto bytes = test::EncodeSrvRply(7, 4, {});
    bytes.resize(bytes.size() - 2);
    bytes[4] = static_cast<uint8_t>(bytes.size());
    SrvRply reply;
    ASSERT_EQ(ParseSrvRply(bytes.data(), bytes.size(), reply), ReplyParse::Ok);
    EXPECT_EQ(reply.errorCode, 4);
    EXPECT_TRUE(reply.entries.empty());
}

TEST(SrvRply, ProtocolErrorsMapToApiCodes)
{
    const std::pair<uint16_t, Error> rows[] = {
        {0, SLP_OK},
        {1, SLP_LANGUAGE_NOT_SUPPORTED},
        {2, SLP_PARSE_ERROR},
        {3, SLP_INVALID_REGISTRATION},
        {4, SLP_SCOPE_NOT_SUPPORTED},
        {5, SLP_AUTHENTICATION_FAILED},
        {6, SLP_AUTHENTICATION_ABSENT},
        {7, SLP_AUTHENTICATION_FAILED},
        {9, SLP_NOT_IMPLEMENTED},
        {10, SLP_INTERNAL_SYSTEM_ERROR},
        {11, SLP_NETWORK_ERROR},
        {13, SLP_INVALID_UPDATE},
        {14, SLP_NOT_IMPLEMENTED},
        {15, SLP_REFRESH_REJECTED},
        {999, SLP_INTERNAL_SYSTEM_ERROR},
    };
    for (const auto& [code, error] : rows) {
        SCOPED_TRACE(code);
        EXPECT_EQ(MapProtocolError(code), error);
    }
}

// The fuzz target's seed corpus is made here; this test keeps the files in
// step with the encoder. QUOVELLA_WRITE_SEEDS=1 rewrites them.
TEST(SeedCorpus, MatchesTheGenerator)
{
    namespace fs = std::filesystem;
    const auto valid = TwoUrlReply();
    const auto withAuth = TwoUrlReply(0, true);
    auto truncated = withAuth;
    truncated.resize(truncated.size() - 7);
    auto overflow = TwoUrlReply(kFlagOverflow);
    overflow.resize(overflow.size() - 5);
    const std::pair<const char*, std::vector<uint8_t>> seeds[] = {
        {"valid_two_urls.bin", valid},
        {"valid_with_auth.bin", withAuth},
        {"error_scope.bin", test::EncodeSrvRply(9, 4, {})},
        {"empty_reply.bin", test::EncodeSrvRply(9, 0, {}, 0, "de-CH")},
        {"truncated_auth.bin", truncated},
        {"overflow_cut.bin", overflow},
        {"header_only.bin", std::vector<uint8_t>(valid.begin(), valid.begin() + 16)},
    };
    const fs::path dir = fs::path(QV_SOURCE_DIR) / "fuzz/corpus/slp_reply";
    const char* write = std::getenv("QUOVELLA_WRITE_SEEDS");
    if (write && std::string(write) == "1") {
        fs::create_directories(dir);
        for (const auto& [name, bytes] : seeds) {
            std::ofstream out(dir / name, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        }
    }
    for (const auto& [name, bytes] : seeds) {
        SCOPED_TRACE(name);
        std::ifstream in(dir / name, std::ios::binary);
        ASSERT_TRUE(in) << "missing seed; run with QUOVELLA_WRITE_SEEDS=1";
        const std::vector<uint8_t> stored((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(stored, bytes);
    }
}
