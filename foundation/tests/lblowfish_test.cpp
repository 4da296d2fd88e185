#include "foundation/lblowfish.h"

#include "testsupport/bytes.h"
#include "testsupport/tool.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

using QVFC::LBlowfish;
using qvtest::FromHex;
using qvtest::Hex;
using qvtest::RandomBytes;

namespace {

uint32_t Big(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

// Reverses the bytes of every 32-bit word: the outside tool reads words most
// significant byte first, the buffer mode least significant first.
void SwapWords(std::vector<uint8_t>& bytes)
{
    for (size_t i = 0; i + 4 <= bytes.size(); i += 4) {
        std::swap(bytes[i], bytes[i + 3]);
        std::swap(bytes[i + 1], bytes[i + 2]);
    }
}

}  // namespace

// The published ECB test vectors (8-byte keys; blocks written big-endian).
TEST(LBlowfish, PublishedVectors)
{
    struct Row {
        const char* key;
        const char* plain;
        const char* cipher;
    } rows[] = {
        {"0000000000000000", "0000000000000000", "4EF997456198DD78"},
        {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"},
        {"3000000000000000", "1000000000000001", "7D856F9A613063F2"},
        {"1111111111111111", "1111111111111111", "2466DD878B963C9D"},
        {"0123456789ABCDEF", "1111111111111111", "61F9C3802281B096"},
        {"1111111111111111", "0123456789ABCDEF", "7D0CC630AFDA1EC7"},
        {"0000000000000000", "0000000000000000", "4EF997456198DD78"},
        {"FEDCBA9876543210", "0123456789ABCDEF", "0ACEAB0FC6A0A28D"},
        {"7CA110454A1A6E57", "01A1D6D039776742", "59C68245EB05282B"},
        {"0131D9619DC1376E", "5CD54CA83DEF57DA", "B1B8CC0B250F09A0"},
        {"07A1133E4A0B2686", "0248D43806F67172", "1730E5778BEA1DA4"},
        {"3849674C2602319E", "51454B582DDF440A", "A25E7856CF2651EB"},
        {"04B915BA43FEB5B6", "42FD443059577FA2", "353882B109CE8F1A"},
        {"0113B970FD34F2CE", "059B5E0851CF143A", "48F4D0884C379918"},
        {"0170F175468FB5E6", "0756D8E0774761D2", "432193B78951FC98"},
        {"43297FAD38E373FE", "762514B829BF486A", "13F04154D69D1AE5"},
        {"07A7137045DA2A16", "3BDD119049372802", "2EEDDA93FFD39C79"},
        {"04689104C2FD3B2F", "26955F6835AF609A", "D887E0393C2DA6E3"},
        {"37D06BB516CB7546", "164D5E404F275232", "5F99D04F5B163969"},
        {"1F08260D1AC2465E", "6B056E18759F5CCA", "4A057A3B24D3977B"},
        {"584023641ABA6176", "004BD6EF09176062", "452031C1E4FADA8E"},
        {"025816164629B007", "480D39006EE762F2", "7555AE39F59B87BD"},
        {"49793EBC79B3258F", "437540C8698F3CFA", "53C55F9CB49FC019"},
        {"4FB05E1515AB73A7", "072D43A077075292", "7A8E7BFA937E89A3"},
        {"49E95D6D4CA229BF", "02FE55778117F12A", "CF9C5D7A4986ADB5"},
        {"018310DC409B26D6", "1D9D5C5018F728C2", "D1ABB290658BC778"},
        {"1C587F1C13924FEF", "305532286D6F295A", "55CB3774D13EF201"},
        {"0101010101010101", "0123456789ABCDEF", "FA34EC4847B268B2"},
        {"1F1F1F1F0E0E0E0E", "0123456789ABCDEF", "A790795108EA3CAE"},
        {"E0FEE0FEF1FEF1FE", "0123456789ABCDEF", "C39E072D9FAC631D"},
        {"0000000000000000", "FFFFFFFFFFFFFFFF", "014933E0CDAFF6E4"},
        {"FFFFFFFFFFFFFFFF", "0000000000000000", "F21E9A77B71C49BC"},
        {"0123456789ABCDEF", "0000000000000000", "245946885754369A"},
        {"FEDCBA9876543210", "FFFFFFFFFFFFFFFF", "6B5C5A9C5D9E0A5A"},
    };
    static_assert(sizeof rows / sizeof rows[0] == 34);
    for (const auto& r : rows) {
        SCOPED_TRACE(r.key);
        const auto key = FromHex(r.key);
        const auto plain = FromHex(r.plain);
        const auto cipher = FromHex(r.cipher);
        LBlowfish bf;
        bf.SetKey(key.data(), static_cast<int32_t>(key.size()));
        uint32_t left = Big(plain.data());
        uint32_t right = Big(plain.data() + 4);
        bf.EncryptBlock(left, right);
        EXPECT_EQ(left, Big(cipher.data()));
        EXPECT_EQ(right, Big(cipher.data() + 4));
        bf.DecryptBlock(left, right);
        EXPECT_EQ(left, Big(plain.data()));
        EXPECT_EQ(right, Big(plain.data() + 4));
    }
}

// Random data and 16-byte keys against openssl's Blowfish in ECB mode.
TEST(LBlowfish, MatchesOpenssl)
{
    std::mt19937 rng(7321);
    for (size_t length : {size_t(8), size_t(64), size_t(4096), size_t(65536 + 8)}) {
        SCOPED_TRACE(length);
        const auto key = RandomBytes(rng, 16);
        const auto data = RandomBytes(rng, length);

        LBlowfish bf;
        bf.SetKey(key.data(), 16);
        auto ours = data;
        bf.Encrypt(ours.data(), static_cast<int64_t>(ours.size()));

        auto input = data;
        SwapWords(input);
        const auto theirs = qvtest::RunTool({"openssl", "enc", "-bf-ecb", "-provider", "legacy", "-provider",
                                             "default", "-nopad", "-K", Hex(key.data(), key.size())},
                                            input, qvtest::ToolStderr::Inherit);
        ASSERT_TRUE(theirs.has_value()) << "openssl enc -bf-ecb failed";
        auto expected = *theirs;
        SwapWords(expected);
        EXPECT_EQ(Hex(ours.data(), ours.size()), Hex(expected.data(), expected.size()));

        bf.Decrypt(ours.data(), static_cast<int64_t>(ours.size()));
        EXPECT_TRUE(ours == data);
    }
}

// Whole blocks only: the tail of a buffer, and a buffer shorter than a block,
// stay as they were.
TEST(LBlowfish, BufferModeLeavesPartialBlockAlone)
{
    LBlowfish bf;
    bf.SetKey("8bytekey", 8);
    const uint8_t original[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};

    uint8_t buffer[12];
    std::memcpy(buffer, original, sizeof buffer);
    bf.Encrypt(buffer, 12);
    EXPECT_NE(std::memcmp(buffer, original, 8), 0);
    EXPECT_EQ(std::memcmp(buffer + 8, original + 8, 4), 0);
    bf.Decrypt(buffer, 12);
    EXPECT_EQ(std::memcmp(buffer, original, 12), 0);

    for (int64_t length : {int64_t(0), int64_t(1), int64_t(7), int64_t(-8)}) {
        std::memcpy(buffer, original, sizeof buffer);
        bf.Encrypt(buffer, length);
        EXPECT_EQ(std::memcmp(buffer, original, 12), 0) << length;
    }
}

// The buffer mode reads words least significant byte first, left half first.
TEST(LBlowfish, BufferWordsAreLittleEndian)
{
    LBlowfish bf;
    bf.SetKey("\x01\x23\x45\x67\x89\xAB\xCD\xEF", 8);
    uint8_t buffer[8] = {0x78, 0x56, 0x34, 0x12, 0xF0, 0xDE, 0xBC, 0x9A};
    uint32_t left = 0x12345678, right = 0x9ABCDEF0;
    bf.EncryptBlock(left, right);
    bf.Encrypt(buffer, 8);
    const uint32_t gotLeft = buffer[0] | (buffer[1] << 8) | (buffer[2] << 16) | (uint32_t(buffer[3]) << 24);
    const uint32_t gotRight = buffer[4] | (buffer[5] << 8) | (buffer[6] << 16) | (uint32_t(buffer[7]) << 24);
    EXPECT_EQ(gotLeft, left);
    EXPECT_EQ(gotRight, right);
}

TEST(LBlowfish, KeysDifferAndOnlySeventyTwoBytesCount)
{
    LBlowfish a, b;
    a.SetKey("first key", 9);
    b.SetKey("other key", 9);
    uint32_t l1 = 1, r1 = 2, l2 = 1, r2 = 2;
    a.EncryptBlock(l1, r1);
    b.EncryptBlock(l2, r2);
    EXPECT_TRUE(l1 != l2 || r1 != r2);

    // Bytes beyond the 72nd take no part; the 72nd does.
    std::vector<uint8_t> longKey(80);
    for (size_t i = 0; i < longKey.size(); ++i)
        longKey[i] = static_cast<uint8_t>(i * 37 + 1);
    LBlowfish full, cut, shorter;
    full.SetKey(longKey.data(), 80);
    cut.SetKey(longKey.data(), 72);
    shorter.SetKey(longKey.data(), 71);
    uint32_t fl = 5, fr = 6, cl = 5, cr = 6, sl = 5, sr = 6;
    full.EncryptBlock(fl, fr);
    cut.EncryptBlock(cl, cr);
    shorter.EncryptBlock(sl, sr);
    EXPECT_EQ(fl, cl);
    EXPECT_EQ(fr, cr);
    EXPECT_TRUE(sl != cl || sr != cr);

    // A copy carries the key schedule, and rekeying starts from the initial tables.
    LBlowfish copy = a;
    uint32_t l3 = 1, r3 = 2;
    copy.EncryptBlock(l3, r3);
    EXPECT_EQ(l3, l1);
    EXPECT_EQ(r3, r1);
    copy.SetKey("other key", 9);
    copy.SetKey("first key", 9);
    l3 = 1;
    r3 = 2;
    copy.EncryptBlock(l3, r3);
    EXPECT_EQ(l3, l1);
    EXPECT_TRUE(copy.IsAllocated());
}
