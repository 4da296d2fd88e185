// The transcript cipher: the block byte order against the published
// Blowfish vectors, the password check block, the enciphering file and the
// decrypting positioned read.
#include "transcript/txcipher.h"

#include "platform/fs/faultfs.h"
#include "testsupport/bytes.h"
#include "testsupport/tool.h"
#include "util/xfile.h"
#include "testsupport/files.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

using qvtest::Bytes;

uint32_t BigEndian32(const Bytes& b, size_t at) {
    return (uint32_t{b[at]} << 24) | (uint32_t{b[at + 1]} << 16) | (uint32_t{b[at + 2]} << 8) | b[at + 3];
}

// The file's byte order: bytes 0-3 are the left half least significant
// byte first. For 00 01 ... 07 the halves are 0x03020100 and 0x07060504.
TEST(TxCipher, BlockHalvesAreLittleEndian) {
    CBlowfishClient cipher;
    cipher.SetKey("KEY");
    uint8_t block[8] = {0, 1, 2, 3, 4, 5, 6, 7};
    uint32_t left = 0x03020100, right = 0x07060504;
    cipher.EncryptBlock(left, right);
    cipher.EncryptBuffer(block, 8);
    uint32_t bufferLeft, bufferRight;
    std::memcpy(&bufferLeft, block, 4);  // the build machine is little-endian
    std::memcpy(&bufferRight, block + 4, 4);
    EXPECT_EQ(left, bufferLeft);
    EXPECT_EQ(right, bufferRight);
    cipher.DecryptBuffer(block, 8);
    EXPECT_EQ(Bytes({0, 1, 2, 3, 4, 5, 6, 7}), Bytes(block, block + 8));
}

// The published vectors are big-endian blocks: in this file's order each
// 32-bit half is byte-swapped.
TEST(TxCipher, PublishedVectorsWithSwappedHalves) {
    struct Row {
        const char* key;
        const char* plain;
        const char* cipher;
    } rows[] = {
        {"0000000000000000", "0000000000000000", "4EF997456198DD78"},
        {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"},
        {"3000000000000000", "1000000000000001", "7D856F9A613063F2"},
        {"0123456789ABCDEF", "1111111111111111", "61F9C3802281B096"},
        {"FEDCBA9876543210", "0123456789ABCDEF", "0ACEAB0FC6A0A28D"},
        {"7CA110454A1A6E57", "01A1D6D039776742", "59C68245EB05282B"},
        {"1F1F1F1F0E0E0E0E", "0123456789ABCDEF", "A790795108EA3CAE"},
        {"FEDCBA9876543210", "FFFFFFFFFFFFFFFF", "6B5C5A9C5D9E0A5A"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.key);
        const Bytes key = qvtest::FromHex(r.key);
        const Bytes plain = qvtest::FromHex(r.plain);
        const Bytes expected = qvtest::FromHex(r.cipher);
        CBlowfishClient cipher;
        cipher.SetKey(std::string(key.begin(), key.end()));
        // As words.
        uint32_t left = BigEndian32(plain, 0), right = BigEndian32(plain, 4);
        cipher.EncryptBlock(left, right);
        EXPECT_EQ(BigEndian32(expected, 0), left);
        EXPECT_EQ(BigEndian32(expected, 4), right);
        cipher.DecryptBlock(left, right);
        EXPECT_EQ(BigEndian32(plain, 0), left);
        // As bytes of a file: each half reversed.
        auto swapHalves = [](Bytes b) {
            std::reverse(b.begin(), b.begin() + 4);
            std::reverse(b.begin() + 4, b.end());
            return b;
        };
        Bytes block = swapHalves(plain);
        cipher.EncryptBuffer(block.data(), block.size());
        EXPECT_EQ(swapHalves(expected), block);
    }
}

TEST(TxCipher, UpperCasingUsesTheWindows1252Table) {
    EXPECT_EQ("SECRET", UpperCaseTranscriptPassword("secret"));
    EXPECT_EQ("\xC9T\xC9\x8A\x9F", UpperCaseTranscriptPassword("\xE9t\xE9\x9A\xFF"));  // é š ÿ
    EXPECT_EQ("\xDF\xB5", UpperCaseTranscriptPassword("\xDF\xB5"));                   // ß µ have no upper case
}

// A key is the text upper-cased once, whatever case it came in, and kept
// whole: seventeen characters stay seventeen, so they never open a block.
TEST(TxCipher, KeyIsTheTextUpperCasedAndKeptWhole) {
    struct Row {
        const char* text;
        const char* upper;
    };
    for (const Row& row : {Row{"secret", "SECRET"}, Row{"SeCrEt", "SECRET"}, Row{"SECRET", "SECRET"},
                           Row{"\xE9t\xE9", "\xC9T\xC9"}, Row{"", ""},
                           Row{"abcdefghijklmnopq", "ABCDEFGHIJKLMNOPQ"}}) {
        SCOPED_TRACE(row.text);
        const CTranscriptKey key(row.text);
        EXPECT_EQ(key.Upper(), row.upper);
        EXPECT_EQ(CTranscriptKey(key.Upper()).Upper(), row.upper);
        EXPECT_EQ(key.Empty(), row.upper[0] == 0);
    }
    uint8_t block[16];
    MakePasswordCheckBlock("ABCDEFGHIJKLMNOP", block);
    EXPECT_TRUE(TestPasswordCheckBlock(block, CTranscriptKey("abcdefghijklmnop").Upper()));
    EXPECT_FALSE(TestPasswordCheckBlock(block, CTranscriptKey("abcdefghijklmnopq").Upper()));
}

// The check block's layout, and which passwords test true against it.
TEST(TxCipher, PasswordCheckBlock) {
    uint8_t block[16];
    MakePasswordCheckBlock("SECRET", block);
    uint8_t plain[16];
    std::memcpy(plain, block, 16);
    CBlowfishClient cipher;
    cipher.SetKey("SECRET");
    cipher.DecryptBuffer(plain, 16);
    EXPECT_EQ(Bytes({'S', 'E', 'C', 'R', 'E', 'T', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}), Bytes(plain, plain + 16));

    EXPECT_TRUE(TestPasswordCheckBlock(block, "SECRET"));
    EXPECT_TRUE(TestPasswordCheckBlock(block, UpperCaseTranscriptPassword("SeCrEt")));
    EXPECT_FALSE(TestPasswordCheckBlock(block, "secret"));  // not upper-cased: another key
    EXPECT_FALSE(TestPasswordCheckBlock(block, "SECRE"));
    EXPECT_FALSE(TestPasswordCheckBlock(block, "SECRET2"));
    EXPECT_FALSE(TestPasswordCheckBlock(block, ""));

    // Sixteen characters fill the block with no terminating zero.
    MakePasswordCheckBlock("ABCDEFGHIJKLMNOP", block);
    EXPECT_TRUE(TestPasswordCheckBlock(block, "ABCDEFGHIJKLMNOP"));
    // Seventeen never test true: the block holds only the first sixteen.
    MakePasswordCheckBlock("ABCDEFGHIJKLMNOPQ", block);
    EXPECT_FALSE(TestPasswordCheckBlock(block, "ABCDEFGHIJKLMNOPQ"));
    EXPECT_FALSE(TestPasswordCheckBlock(block, "ABCDEFGHIJKLMNOP"));
}

// plain completed with 'X' bytes to whole blocks, enciphered.
Bytes Enciphered(Bytes plain, const std::string& key) {
    while (plain.size() % 8 != 0)
        plain.push_back('X');
    CBlowfishClient cipher;
    cipher.SetKey(key);
    cipher.EncryptBuffer(plain.data(), plain.size());
    return plain;
}

TEST(EncryptFile, PartialBlocksWaitForFlushSeekOrClose) {
    qvtest::TempDir dir("qvenc-");
    const std::string path = dir.Path() + "/out.bin";
    {
        // Three bytes then Close: one block, the bytes and five 'X'.
        CEncryptFile file("PW");
        ASSERT_TRUE(file.Open(path, kXFileModeWrite));
        ASSERT_TRUE(file.Write("abc", 3));
        ASSERT_TRUE(file.Close());
        EXPECT_EQ(Enciphered({'a', 'b', 'c'}, "PW"), qvtest::ReadBytes(path));
    }
    std::filesystem::remove(path);
    {
        // Twenty bytes in one call: two blocks written, four bytes pending.
        CEncryptFile file("PW");
        ASSERT_TRUE(file.Open(path, kXFileModeWrite));
        const std::string twenty = "0123456789abcdefghij";
        ASSERT_TRUE(file.Write(twenty.data(), 20));
        // The new file appears only on Close: look at what reached it so far.
        struct stat written {};
        ASSERT_EQ(0, ::fstat(file.GetDescriptor(), &written));
        EXPECT_EQ(16, written.st_size);
        EXPECT_EQ(4u, file.GetPendingCount());
        // Seek completes the pending block first.
        EXPECT_EQ(24, file.Seek(0, 2));
        EXPECT_EQ(0u, file.GetPendingCount());
        ASSERT_TRUE(file.Close());
        EXPECT_EQ(Enciphered(Bytes(twenty.begin(), twenty.end()), "PW"), qvtest::ReadBytes(path));
    }
}

// However the bytes are cut into writes (pieces above the work buffer's
// size included), the file holds the same blocks.
TEST(EncryptFile, AnyCuttingOfTheWritesGivesTheSameFile) {
    std::mt19937 rng(4);
    const Bytes plain = qvtest::RandomBytes(rng, 40003);
    const Bytes expected = Enciphered(plain, "KEY");
    qvtest::TempDir dir("qvenc-");
    for (const size_t maxPiece : {size_t{1}, size_t{7}, size_t{13}, size_t{5000}, size_t{40003}}) {
        SCOPED_TRACE(maxPiece);
        const std::string path = dir.Path() + "/cut" + std::to_string(maxPiece);
        CEncryptFile file("KEY");
        ASSERT_TRUE(file.Open(path, kXFileModeWrite));
        size_t done = 0;
        while (done < plain.size()) {
            const size_t n = std::min(plain.size() - done, 1 + rng() % maxPiece);
            ASSERT_TRUE(file.Write(plain.data() + done, static_cast<uint32_t>(n)));
            done += n;
        }
        ASSERT_TRUE(file.Close());
        EXPECT_EQ(expected, qvtest::ReadBytes(path));
    }
}

// A failed write is reported, takes nothing more and leaves the file being
// replaced as it was.
TEST(EncryptFile, WriteFailureKeepsTheOriginal) {
    qvtest::TempDir dir("qvenc-");
    const std::string path = dir.Path() + "/keep.bin";
    {
        XFile original;
        ASSERT_TRUE(original.Open(path, kXFileModeWrite));
        ASSERT_TRUE(original.Write("original", 8));
        ASSERT_TRUE(original.Close());
    }
    {
        CEncryptFile file("PW");
        ASSERT_TRUE(file.Open(path, kXFileModeWrite));
        ASSERT_TRUE(file.Write("12345678", 8));
        platform::fs::FaultScope fault([](platform::fs::Op op, const std::string&, int64_t position, size_t) {
            return op == platform::fs::Op::Write && position >= 8 ? ENOSPC : 0;
        });
        EXPECT_FALSE(file.Write("abcdefghijklmnopqrst", 20));
        EXPECT_EQ(0u, file.GetPendingCount());
        EXPECT_TRUE(file.HasWriteFailed());
        EXPECT_FALSE(file.Close());
    }
    const Bytes kept = qvtest::ReadBytes(path);
    EXPECT_EQ("original", std::string(kept.begin(), kept.end()));
}

// Every positioned read of a protected file, aligned or not, delivers the
// plain bytes; past the end it reports only what it delivered.
TEST(ReadDecrypted, AnyPositionAndCount) {
    Bytes plain(64);
    for (size_t i = 0; i < plain.size(); ++i)
        plain[i] = static_cast<uint8_t>(i * 7 + 1);
    qvtest::TempFile temp("dec");
    ASSERT_TRUE(temp.Write(Enciphered(plain, "PW")));
    XFile file;
    ASSERT_TRUE(file.Open(temp.Path(), kXFileModeRead));
    CBlowfishClient cipher;
    cipher.SetKey("PW");
    for (uint32_t pos = 0; pos <= 66; ++pos) {
        for (uint32_t count = 0; count <= 26; ++count) {
            SCOPED_TRACE(testing::Message() << "pos " << pos << " count " << count);
            Bytes out(count, 0xEE);
            const uint32_t got = cipher.ReadDecrypted(file, pos, out.data(), count);
            const uint32_t expected = pos >= 64 ? 0 : std::min<uint32_t>(count, 64 - pos);
            ASSERT_EQ(expected, got);
            EXPECT_TRUE(std::equal(out.begin(), out.begin() + got, plain.begin() + pos));
        }
    }
    // The single cases spelled out: the last byte of the second block, and
    // bytes 5 to 7 of it.
    uint8_t one = 0;
    ASSERT_EQ(1u, cipher.ReadDecrypted(file, 15, &one, 1));
    EXPECT_EQ(plain[15], one);
    uint8_t three[3];
    ASSERT_EQ(3u, cipher.ReadDecrypted(file, 13, three, 3));
    EXPECT_EQ(Bytes(plain.begin() + 13, plain.begin() + 16), Bytes(three, three + 3));
}

// A final block that is not whole cannot be deciphered: nothing of it is
// delivered (regression: the count asked for was reported).
TEST(ReadDecrypted, CutFinalBlockDeliversNothingOfIt) {
    Bytes stored = Enciphered(Bytes(24, 'p'), "PW");
    stored.resize(20);
    qvtest::TempFile temp("cut");
    ASSERT_TRUE(temp.Write(stored));
    XFile file;
    ASSERT_TRUE(file.Open(temp.Path(), kXFileModeRead));
    CBlowfishClient cipher;
    cipher.SetKey("PW");
    uint8_t out[16];
    EXPECT_EQ(6u, cipher.ReadDecrypted(file, 10, out, 12));
    EXPECT_EQ(0u, cipher.ReadDecrypted(file, 17, out, 2));
}

}  // namespace
