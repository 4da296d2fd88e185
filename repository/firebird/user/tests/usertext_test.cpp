// The texts the user object keeps in preferences (current issues, case list
// chunks) and the domain part of a logon name, without a database.
#include "repository/firebird/user/luserfactoryimpl.h"
#include "repository/firebird/user/luserimpl.h"

#include <gtest/gtest.h>

namespace usertexttest {

TEST(CaseIssuesText, ItemsAreFourLittleEndianBytesInHex)
{
    EXPECT_EQ(QVDB::FormatCaseIssues({5, 0}), "0x05000000, 0x;");
    EXPECT_EQ(QVDB::FormatCaseIssues({300}), "0x2c010000;");
    EXPECT_EQ(QVDB::FormatCaseIssues({}), ";");
    EXPECT_EQ(QVDB::FormatCaseIssues({-1}), "0xffffffff;");
}

TEST(CaseIssuesText, ReadingGivesBackWhatWasWrittenAndStopsOnAnythingElse)
{
    struct Row {
        const char* text;
        std::vector<int32_t> numbers;
    };
    const Row rows[] = {
        {"0x05000000, 0x;", {5, 0}},
        {";", {}},
        {"", {}},
        {"0x05000000, zz", {5}},
        {"  0x2c010000 ,0x01000000;", {300, 1}},
        // Odd or short digit runs are no identifier: 0.
        {"0x123;", {0}},
        {"0x0500;", {0}},
        // A first item that does not start with a digit ends the reading.
        {"x05000000;", {}},
        // A digit without an x is stepped over.
        {"7 0x05000000;", {5}},
        // After an item, reading goes on at the next hexadecimal digit.
        {"0x05000000zz;0x06000000", {5, 6}},
        // Hexadecimal letters run on into the item.
        {"0x05000000e;", {0}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        std::vector<int32_t> numbers = {99};
        QVDB::ParseCaseIssues(row.text, numbers);
        std::vector<int32_t> expected = {99};
        expected.insert(expected.end(), row.numbers.begin(), row.numbers.end());
        EXPECT_EQ(numbers, expected);
    }
}

TEST(CaseIssuesText, TheKeyUsesLowerCaseHex)
{
    QVFC::LIdent id;
    id.SetFromHex("0A0B0C0D0E0F1011");
    EXPECT_EQ(QVDB::CaseIssuesKey(id), "Case.0x0a0b0c0d0e0f1011.CurrentIssues");
    EXPECT_EQ(QVDB::MyCasesKey(12), "MyCases.12");
}

TEST(MyCasesText, ChunksStayUnderTheLimit)
{
    std::vector<QVFC::LIdent> cases;
    for (int i = 0; i < 100; ++i) {
        QVFC::LIdent id;
        const uint8_t bytes[8] = {9, 8, 7, 6, 5, 4, static_cast<uint8_t>(i >> 8), static_cast<uint8_t>(i)};
        id.SetBytes(bytes, 8);
        cases.push_back(id);
    }
    const std::vector<QVFC::LString> chunks = QVDB::ChunkMyCases(cases);
    ASSERT_GT(chunks.size(), 1u);
    const size_t item = cases[0].ToCode().size() + 1;
    std::vector<QVFC::LIdent> back;
    for (const QVFC::LString& chunk : chunks) {
        EXPECT_LT(chunk.size(), QVDB::kMyCasesChunkLimit);
        EXPECT_EQ(chunk.size() % item, 0u);
        // Full: one more item would reach the limit.
        if (&chunk != &chunks.back()) {
            EXPECT_GE(chunk.size() + item, QVDB::kMyCasesChunkLimit);
        }
        QVDB::ParseMyCasesChunk(chunk, back);
    }
    EXPECT_EQ(back, cases);
    EXPECT_TRUE(QVDB::ChunkMyCases({}).empty());
}

TEST(MyCasesText, AnItemTooLongForAChunkGetsOneOfItsOwn)
{
    // Another client may store an identifier of any length; an empty chunk
    // before it would end the list there.
    QVFC::LIdent small;
    small.SetFromHex("0102030405060708");
    const std::vector<uint8_t> bytes(400, 0xAB);
    QVFC::LIdent large;
    large.SetBytes(bytes.data(), static_cast<int32_t>(bytes.size()));
    ASSERT_GE(large.ToCode().size(), QVDB::kMyCasesChunkLimit);
    const std::vector<QVFC::LIdent> cases = {large, small, large};
    const std::vector<QVFC::LString> chunks = QVDB::ChunkMyCases(cases);
    ASSERT_EQ(chunks.size(), 3u);
    std::vector<QVFC::LIdent> back;
    for (const QVFC::LString& chunk : chunks) {
        EXPECT_FALSE(chunk.empty());
        QVDB::ParseMyCasesChunk(chunk, back);
    }
    EXPECT_EQ(back, cases);
}

TEST(LogonDomain, EverythingBeforeTheLastBackslash)
{
    EXPECT_EQ(QVDB::LogonDomainOf("corp.example.com\\ann"), "corp.example.com");
    EXPECT_EQ(QVDB::LogonDomainOf("a\\b\\c"), "a\\b");
    EXPECT_EQ(QVDB::LogonDomainOf("plain"), "plain");
    EXPECT_EQ(QVDB::LogonDomainOf(""), "");
}

}  // namespace usertexttest
