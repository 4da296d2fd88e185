// The word-index content lists over a case made from the template; the GUID
// list's file is read back byte by byte, not through the lookup table.
#include "caselib/reports/wordindexcontent.h"

#include "caselib/reports/tests/reportfixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

class WordIndexContentTest : public reptest::ReportCaseTest {
protected:
    void Seed()
    {
        Sqlite(
            "INSERT INTO Transcript (TranscriptId, GUID, IsRealtime, DocumentType, Name, Comment, Deponent, "
            "DepoAttorney, DepoParty, Volume, Defendant, Plaintiff, CaseNumber) VALUES "
            "(1, '{T1}', 0, 0, 'Young', '', '', '', '', '', '', '', ''),"
            "(2, '{T2}', 1, 0, 'Adams', '', '', '', '', '', '', '', ''),"
            "(3, '{T3}', 0, 0, 'Baker', '', '', '', '', '', '', '', '');"
            "INSERT INTO Document (DocumentId, GUID, Name, Type, Author, Recipient, BeginBates, EndBates, Flags, "
            "NumImages, IsImage, HasOCR) VALUES "
            "(1, '{D1}', 'Memo', '', '', '', '', '', 0, 1, 1, 1),"
            "(2, '{D2}', 'Letter', '', '', '', '', '', 0, 1, 1, 0),"
            "(3, '{D3}', 'Contract', '', '', '', '', '', 0, 1, 1, 1);"
            "INSERT INTO Research (ResearchId, GUID, Title, Type, Author, Comments) VALUES "
            "(1, '{R1}', 'Zoning', '', '', ''), (2, '{R2}', 'Appeals', '', '', '');");
    }

    // The file's rows as "kind:GUID", read with the row layout of the list.
    static std::vector<std::string> ReadRows(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(bytes.size() % 40, 0u);
        std::vector<std::string> rows;
        for (size_t at = 0; at + 40 <= bytes.size(); at += 40) {
            const unsigned kind = uint8_t(bytes[at]) | unsigned(uint8_t(bytes[at + 1])) << 8;
            std::string guid = bytes.substr(at + 2, 38);
            guid.resize(std::strlen(guid.c_str()));
            rows.push_back(std::to_string(kind) + ":" + guid);
        }
        return rows;
    }
};

// Transcripts without the realtime one, then OCR documents, then research,
// each kind by its title ascending.
TEST_F(WordIndexContentTest, GuidListHoldsEachKindInTitleOrder)
{
    Seed();
    Open();
    const std::string path = m_dir.Path() + "/sort.tbl";
    TLookupTable<bnd::SContentGuidRow> table;
    table.SetFileName(path);
    ASSERT_TRUE(bnd::GetWordIndexContentGuids(&Db(), table));
    EXPECT_EQ(table.Count(), 6u);
    ASSERT_NE(table.First(), nullptr);
    EXPECT_EQ(bnd::ContentGuidText(*table.First()), "{T3}");
    table.Close();

    const std::vector<std::string> expected{"1:{T3}", "1:{T1}", "2:{D3}", "2:{D1}", "3:{R2}", "3:{R1}"};
    EXPECT_EQ(ReadRows(path), expected);
}

// The sort table holds the same items in the same order, by local id.
TEST_F(WordIndexContentTest, SortTableNumbersTheItemsInListOrder)
{
    Seed();
    Open();
    const std::string path = m_dir.Path() + "/sortkeys.tbl";
    TLookupTable<SSortWordIndexRow> table;
    table.SetFileName(path);
    ASSERT_TRUE(bnd::GetWordIndexSortTable(&Db(), table));
    table.Close();
    // Rows of ten bytes: sort position, local id (32 bits each), type (16).
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(bytes.size(), 6u * 10);
    auto u32 = [&](size_t at) {
        return uint32_t(uint8_t(bytes[at])) | uint32_t(uint8_t(bytes[at + 1])) << 8 |
               uint32_t(uint8_t(bytes[at + 2])) << 16 | uint32_t(uint8_t(bytes[at + 3])) << 24;
    };
    std::vector<std::string> rows;
    for (size_t at = 0; at < bytes.size(); at += 10)
        rows.push_back(std::to_string(u32(at)) + ":" + std::to_string(u32(at + 4)) + ":" +
                       std::to_string(uint8_t(bytes[at + 8]) | uint8_t(bytes[at + 9]) << 8));
    EXPECT_EQ(rows, (std::vector<std::string>{"0:3:1", "1:1:1", "2:3:2", "3:1:2", "4:2:3", "5:1:3"}));
}

// A case without OCR documents and research gives transcript rows only; a
// case with no content at all gives an empty file.
TEST_F(WordIndexContentTest, KindsWithoutItemsGiveNoRows)
{
    Sqlite("INSERT INTO Transcript (TranscriptId, GUID, IsRealtime, DocumentType, Name, Comment, Deponent, "
           "DepoAttorney, DepoParty, Volume, Defendant, Plaintiff, CaseNumber) VALUES "
           "(1, '{T1}', 0, 0, 'Young', '', '', '', '', '', '', '', '');"
           "INSERT INTO Document (DocumentId, GUID, Name, Type, Author, Recipient, BeginBates, EndBates, Flags, "
           "NumImages, IsImage, HasOCR) VALUES (1, '{D1}', 'Memo', '', '', '', '', '', 0, 1, 1, 0);");
    Open();
    const std::string path = m_dir.Path() + "/sort.tbl";
    TLookupTable<bnd::SContentGuidRow> table;
    table.SetFileName(path);
    ASSERT_TRUE(bnd::GetWordIndexContentGuids(&Db(), table));
    table.Close();
    EXPECT_EQ(ReadRows(path), std::vector<std::string>{"1:{T1}"});

    Sqlite("DELETE FROM Transcript;");
    TLookupTable<bnd::SContentGuidRow> empty;
    empty.SetFileName(m_dir.Path() + "/empty.tbl");
    ASSERT_TRUE(bnd::GetWordIndexContentGuids(&Db(), empty));
    EXPECT_EQ(empty.Count(), 0u);
}

// A table whose file cannot be opened for writing gets nothing.
TEST_F(WordIndexContentTest, UnwritableTableIsLeftAlone)
{
    Seed();
    Open();
    TLookupTable<bnd::SContentGuidRow> table;
    table.SetFileName(m_dir.Path() + "/missing/sort.tbl");
    EXPECT_FALSE(bnd::GetWordIndexContentGuids(&Db(), table));
    EXPECT_EQ(table.Count(), 0u);
}

// Seven folders in the build's order, three of them the same OCR folder.
TEST_F(WordIndexContentTest, FolderListNamesSevenFolders)
{
    Open();
    std::vector<std::pair<int32_t, std::string>> folders{{99, "stale"}};
    bnd::GetWordIndexContentFolders(&Db(), folders);
    const std::string data = Db().GetProjectFolder();
    const std::vector<std::pair<int32_t, std::string>> expected{
        {1, data + "\\Transcripts\\"}, {2, data + "\\OCR\\"},      {5, data + "\\Exhibits\\"},
        {7, data + "\\OCR\\"},         {3, data + "\\Research\\"}, {6, data + "\\OCR\\"},
        {4, data + "\\Pleadings\\"},
    };
    EXPECT_EQ(folders, expected);
}

}  // namespace
