#include "search/lookuptable.h"

#include "platform/fs/faultfs.h"
#include "testsupport/env.h"
#include "testsupport/files.h"
#include "testsupport/tool.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <vector>

using platform::fs::Call;
using platform::fs::Fault;
using platform::fs::FaultyFileSystem;
using platform::fs::Op;
using testing::ElementsAre;

namespace {

// A packed row's field as a value: the test macros take references, and a
// packed field gives none that is aligned.
template <class T>
T Val(T value)
{
    return value;
}


class LookupTableTest : public testing::Test {
protected:
    std::string Path(const std::string& name) const { return dir.Path() + "/" + name; }

    // A table file written byte by byte, independent of the row structs.
    std::string WriteFile(const std::string& name, const std::string& bytes)
    {
        qvtest::WriteText(Path(name), bytes);
        return Path(name);
    }

    template <class Row>
    void WriteRows(const std::string& name, const std::vector<Row>& rows)
    {
        WriteFile(name, std::string(reinterpret_cast<const char*>(rows.data()), rows.size() * sizeof(Row)));
    }

    qvtest::TempDir dir{"lkt-"};
};

std::string U32(uint32_t v)
{
    return {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
}
std::string U16(uint16_t v)
{
    return {char(v), char(v >> 8)};
}

// The rows are the files' byte layouts: fields in order, little-endian, no
// padding.
TEST_F(LookupTableTest, RowsReadTheFileLayoutsInPlace)
{
    TLookupTable<SWordIndexRow> occurrences;
    ASSERT_TRUE(occurrences.OpenReadOnly(WriteFile(
        "1.wix", U32(7) + U32(0x00010203) + U32(0xFFFF0004) + U16(9) + U32(8) + U32(1) + U32(2) + U16(3))));
    ASSERT_EQ(occurrences.Count(), 2u);
    const SWordIndexRow* row = occurrences.Seek(1);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(Val(row->docNumber), 8u);
    EXPECT_EQ(Val(row->page), 3u);
    row = occurrences.First();
    EXPECT_EQ(Val(row->position), 0x00010203u);
    EXPECT_EQ(Val(row->position2), 0xFFFF0004u);
    EXPECT_EQ(Val(row->page), 9u);

    TLookupTable<SLookDocIdRow> docs;
    ASSERT_TRUE(docs.OpenReadOnly(WriteFile("lookdoc.idx", U32(1234) + U16(3) + U32(99) + U16(11))));
    ASSERT_EQ(docs.Count(), 2u);
    EXPECT_EQ(Val(docs.Seek(1)->localId), 99u);
    EXPECT_EQ(Val(docs.Seek(1)->docType), 11u);

    TLookupTable<SResultSetRow> results;
    ASSERT_TRUE(results.Rows().OpenReadOnly(WriteFile(
        "results", U32(50) + U32(6) + U16(4) + U16(12) + U32(0x100) + U32(0x200) + U32(10) + U32(20))));
    const SResultSetRow* hit = results.Rows().First();
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(Val(hit->score), 50u);
    EXPECT_EQ(Val(hit->localId), 6u);
    EXPECT_EQ(Val(hit->docType), 4u);
    EXPECT_EQ(Val(hit->page), 12u);
    EXPECT_EQ(Val(hit->position), 0x100u);
    EXPECT_EQ(Val(hit->position2), 0x200u);
    EXPECT_EQ(Val(hit->contextStart), 10u);
    EXPECT_EQ(Val(hit->contextEnd), 20u);
    EXPECT_EQ(hit->nField[0], 50);  // the same bytes as score

    TLookupTable<SSpeechIndexRow> passages;
    ASSERT_TRUE(passages.OpenReadOnly(WriteFile("para.idx", U32(0x10000) + U32(0x102FF) + U16(4))));
    EXPECT_EQ(Val(passages.First()->end), 0x102FFu);
    EXPECT_EQ(Val(passages.First()->kind), 4u);
}

// The cursor: First, Next, Prev and Seek move it and stop at the ends; a
// trailing partial row is not a row; index checks guard every access.
TEST_F(LookupTableTest, CursorStopsAtTheEnds)
{
    TLookupTable<SLookWordRow> empty;
    EXPECT_EQ(empty.First(), nullptr);
    EXPECT_EQ(empty.CursorIndex(), 0u);
    EXPECT_EQ(empty.Prev(), nullptr);
    EXPECT_EQ(empty.Current(), nullptr);
    EXPECT_FALSE(empty.SetRow(0, SLookWordRow{1, 2}));

    // Three whole rows and five bytes of a fourth.
    TLookupTable<SLookWordRow> table;
    ASSERT_TRUE(table.OpenReadWrite(
        WriteFile("lookword.idx", U32(0) + U32(0) + U32(1) + U32(4) + U32(5) + U32(4) + "12345")));
    ASSERT_EQ(table.Count(), 3u);
    ASSERT_NE(table.First(), nullptr);
    EXPECT_EQ(table.Prev(), nullptr);  // at row 0
    EXPECT_EQ(Val(table.Next()->lastRow), 4u);
    EXPECT_EQ(table.CurrentOffset(), 8u);
    const SLookWordRow* last = table.Next();
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(Val(last->lastRow) + 1, Val(last->firstRow));  // a word without occurrences
    EXPECT_EQ(table.Next(), nullptr);  // on the last row
    EXPECT_EQ(table.CursorIndex(), 2u);
    EXPECT_EQ(table.IndexOf(last), 2u);
    EXPECT_EQ(table.Seek(3), nullptr);  // Seek(count)
    EXPECT_EQ(table.CursorIndex(), 2u);
    const SLookWordRow* back = table.Prev();
    EXPECT_EQ(back, table.Seek(1));

    EXPECT_FALSE(table.SetRow(3, SLookWordRow{9, 9}));
    EXPECT_TRUE(table.SetRow(0, SLookWordRow{7, 8}));
    EXPECT_EQ(table.CursorIndex(), 1u);  // SetRow leaves the cursor
    table.Close();
    EXPECT_EQ(qvtest::ReadText(Path("lookword.idx")).substr(0, 8), U32(7) + U32(8));
    EXPECT_EQ(table.CursorIndex(), 1u);  // and so does closing
    EXPECT_EQ(table.Current(), nullptr);
}

// Rows appended show after a reopen; a short write answers false.
TEST_F(LookupTableTest, AppendedRowsShowAfterReopen)
{
    TLookupTable<SWordIndexRawRow> raw;
    ASSERT_TRUE(raw.OpenAppend(Path("1.wir"), false));
    EXPECT_TRUE(raw.Append(SWordIndexRawRow{3, 1, 2, 0, 0}));
    EXPECT_TRUE(raw.Append(SWordIndexRawRow{4, 1, 2, 0, 0}));
    {
        // The disk fills in the middle of the row: a short write, then no room.
        bool first = true;
        FaultyFileSystem fs([&](const Call& c) {
            if (c.op != Op::Write)
                return Fault::None();
            const Fault fault = first ? Fault::Short(5) : Fault::Error(ENOSPC);
            first = false;
            return fault;
        });
        EXPECT_FALSE(raw.Append(SWordIndexRawRow{5, 1, 2, 0, 0}));
    }
    EXPECT_EQ(raw.Count(), 0u);
    ASSERT_TRUE(raw.ReopenReadOnly());
    EXPECT_EQ(raw.Count(), 2u);  // the five bytes of the short write are no row
    EXPECT_EQ(Val(raw.Seek(1)->wordId), 4u);
}

TEST_F(LookupTableTest, WordBlocksHold256IdsAndOpenOnce)
{
    EXPECT_EQ(WordIndexBlockOf(0), 1u);
    EXPECT_EQ(WordIndexBlockOf(255), 1u);
    EXPECT_EQ(WordIndexBlockOf(256), 2u);

    WriteRows<SWordIndexRow>("1.wix", {{0, 1, 0, 0}});
    WriteRows<SWordIndexRow>("2.wix", {{0, 2, 0, 0}, {1, 3, 0, 0}});
    CWordIndexBlock block(dir.Path() + "\\");
    ASSERT_TRUE(block.OpenFor(10));
    ASSERT_TRUE(block.OpenFor(255));
    EXPECT_EQ(block.Opens(), 1u);
    EXPECT_EQ(block.Table().Count(), 1u);
    ASSERT_TRUE(block.OpenFor(256));
    EXPECT_EQ(block.Opens(), 2u);
    EXPECT_EQ(block.OpenBlock(), 2u);
    EXPECT_EQ(block.Table().Count(), 2u);
    // A block never written is an empty one.
    EXPECT_TRUE(block.OpenFor(256 * 5));
    EXPECT_EQ(block.Table().Count(), 0u);
}

// Searches within one document take its run from the look-up table; a
// document without passages, and a damaged run, find nothing.
TEST_F(LookupTableTest, DocumentSearchesStayInTheDocumentsRun)
{
    WriteRows<SSpeechIndexRow>("para.idx", {{0x10100, 0x102FF, 2}, {0x10300, 0x105FF, 4},  // document 0
                                            {0x10100, 0x101FF, 8}, {0x20100, 0x203FF, 2}}); // document 2
    WriteRows<SLookSpeechRow>("lookpara.idx", {{0, 1}, {2, 1}, {2, 3}, {2, 99}, {0xFFFFFFFF, 0xFFFFFFFE}});
    TLookupTable<SSpeechIndexRow> passages;
    TLookupTable<SLookSpeechRow> look;
    ASSERT_TRUE(passages.OpenReadOnly(Path("para.idx")));
    ASSERT_TRUE(look.OpenReadOnly(Path("lookpara.idx")));

    struct Row {
        uint32_t doc;
        uint32_t position;
        int found;  // the row index, -1 for none
    };
    const Row rows[] = {
        {0, 0x10200, 0}, {0, 0x10400, 1}, {0, 0x10600, -1}, {0, 0x10000, -1},
        {1, 0x10200, -1},  // no passages
        {2, 0x10150, 2},  {2, 0x20200, 3}, {2, 0x10300, -1},
        {3, 0x20200, -1},  // a run past the table
        {4, 0x10200, -1},  // an empty run at the top of the numbers
        {5, 0x10200, -1},  // no look-up row
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.doc) + " " + std::to_string(row.position));
        uint32_t index = 77;
        const bool found = FindDocumentRow(passages, look, row.doc, row.position, ComparePositionToPassage, index);
        EXPECT_EQ(found ? int(index) : -1, row.found);
    }
    EXPECT_EQ(DocumentRows(look, 1, passages.Count()).count, 0u);
    EXPECT_EQ(DocumentRows(look, 2, passages.Count()).first, 2u);

    // From any hint, even one of another document or past the table, a
    // search finds what the plain search finds, and keeps the row as hint.
    for (uint32_t start : {0u, 1u, 2u, 3u, 4u, 99u, 0xFFFFFFFFu}) {
        for (const Row& row : rows) {
            SCOPED_TRACE(std::to_string(start) + " " + std::to_string(row.doc) + " " + std::to_string(row.position));
            uint32_t hint = start, index = 77;
            const bool found =
                FindDocumentRowFrom(passages, look, row.doc, row.position, ComparePositionToPassage, hint, index);
            EXPECT_EQ(found ? int(index) : -1, row.found);
            if (found) {
                EXPECT_EQ(hint, index);
            }
        }
    }
}

// Lines sought in order from the one found before, forward and back, far
// and near: the rows a binary search finds.
TEST_F(LookupTableTest, HintedSearchFindsEveryLine)
{
    std::vector<SPageIndexRow> lines;
    for (uint32_t page = 1; page <= 20; ++page)
        for (uint32_t line = 1; line <= 25; ++line)
            lines.push_back(SPageIndexRow{(page << 16) | (line << 8)});
    WriteRows<SPageIndexRow>("page.idx", lines);
    WriteRows<SLookPageRow>("lookpage.idx", {{0, uint32_t(lines.size() - 1)}});
    TLookupTable<SPageIndexRow> table;
    TLookupTable<SLookPageRow> look;
    ASSERT_TRUE(table.OpenReadOnly(Path("page.idx")));
    ASSERT_TRUE(look.OpenReadOnly(Path("lookpage.idx")));
    uint32_t hint = 0;
    for (uint32_t step : {1u, 3u, 9u, 40u, 499u}) {
        for (uint32_t k = 0; k < lines.size(); k += step) {
            const uint32_t i = (k * 7) % 2 == 0 ? k : uint32_t(lines.size() - 1 - k);  // forward and back
            uint32_t index = 0;
            ASSERT_TRUE(FindDocumentRowFrom(table, look, 0, Val(lines[i].lineStart) | 0x33, ComparePointToLine, hint,
                                            index));
            EXPECT_EQ(index, i);
        }
    }
    uint32_t index = 0;
    EXPECT_FALSE(FindDocumentRowFrom(table, look, 0, (21u << 16) | 0x100, ComparePointToLine, hint, index));
    EXPECT_FALSE(FindDocumentRowFrom(table, look, 0, 0x10000u, ComparePointToLine, hint, index));  // line 0
}

int Sign(int v)
{
    return (v > 0) - (v < 0);
}

TEST(WordTextOrder, ComparesCodeUnitsWithPrefixesFirst)
{
    struct Row {
        const char* a;
        const char* b;
        int order;
    };
    const Row rows[] = {
        {"abc", "abd", -1},
        {"abc", "abc", 0},
        {"abc", "abcd", -1},  // a prefix first
        {"b", "abc", 1},
        {"Zebra", "apple", -1},  // by code unit, not by case
        // The euro sign is byte 0x80 but U+20AC, after e acute (0xE9, U+00E9).
        {"\x80", "\xE9", 1},
        {"\x9F", "\xFF", 1},  // Y diaeresis U+0178 after y diaeresis U+00FF
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.a) + " / " + row.b);
        EXPECT_EQ(Sign(CompareWordText(row.a, row.b)), row.order);
        EXPECT_EQ(Sign(CompareWordText(row.b, row.a)), -row.order);
    }
}

TEST(WordTextOrder, PrefixesAndTheWildcardPlace)
{
    EXPECT_EQ(CompareWordPrefix("obj", "objection", 3, false), 0);
    EXPECT_LT(CompareWordPrefix("obj", "object", 3 + 1, false), 0);  // whole "obj" before "obje"
    EXPECT_GT(CompareWordPrefix("obk", "objection", 3, false), 0);
    // "_" takes the word's character where the lengths agree.
    EXPECT_EQ(CompareWordPrefix("c_t", "cat", 3, true), 0);
    EXPECT_EQ(CompareWordPrefix("c_t", "cot", 3, true), 0);
    EXPECT_LT(CompareWordPrefix("c_t", "cuts", 3, true), 0);  // whole texts: "c_t" < "cuts"
    EXPECT_NE(CompareWordPrefix("c_t", "cat", 3, false), 0);  // only with wildcards on

    const char text[] = "alpha\0beta\0gam";
    EXPECT_EQ(WordTextAt(text, sizeof text - 1, 6), "beta");
    EXPECT_EQ(WordTextAt(text, sizeof text - 1, 11), "gam");  // no zero byte: the rest
    EXPECT_EQ(WordTextAt(text, sizeof text - 1, 99), "");
}

TEST(RowOrder, PositionsLinesAndPages)
{
    const SSpeechIndexRow passage{0x00010100, 0x000103FF, 4};
    EXPECT_LT(ComparePositionToPassage(0x000100FF, passage), 0);
    EXPECT_EQ(ComparePositionToPassage(0x00010100, passage), 0);
    EXPECT_EQ(ComparePositionToPassage(0x000103FF, passage), 0);
    EXPECT_GT(ComparePositionToPassage(0x00010400, passage), 0);

    EXPECT_EQ(ComparePointToLine(0x00020317, SPageIndexRow{0x00020300}), 0);  // column dropped
    EXPECT_NE(ComparePointToLine(0x00020417, SPageIndexRow{0x00020300}), 0);
    EXPECT_EQ(ComparePageLine(0x00030002, SVTPageIndexRow{900, 0x00030002}), 0);
}

template <class Row>
void SortRows(std::vector<Row>& rows, int (*compare)(const Row&, const Row&))
{
    std::stable_sort(rows.begin(), rows.end(), [&](const Row& a, const Row& b) { return compare(a, b) < 0; });
}

TEST(RowOrder, SortsOfBuildAndResults)
{
    std::vector<SWordIndexRawRow> raw = {{2, 0, 5, 0, 1}, {1, 3, 9, 0, 0}, {1, 3, 4, 0, 2}, {1, 3, 8, 0, 0}, {1, 0, 99, 0, 9}};
    SortRows(raw, CompareRawOccurrences);
    std::vector<uint32_t> positions;
    for (const auto& r : raw)
        positions.push_back(Val(r.position));
    EXPECT_THAT(positions, ElementsAre(99u, 8u, 9u, 4u, 5u));  // word, document, page, position

    std::vector<SHitRangeRow> hits = {{3, 5, 6}, {1, 9, 9}, {3, 1, 2}};
    SortRows(hits, CompareHitRanges);
    EXPECT_EQ(Val(hits[0].wordId), 1u);
    EXPECT_EQ(Val(hits[1].firstRow), 1u);

    std::vector<SSortWordIndexRow> sorts = {{0, 5, 3}, {0, 9, 1}, {0, 2, 3}};
    SortRows(sorts, CompareSortRows);
    EXPECT_EQ(Val(sorts[0].localId), 9u);
    EXPECT_EQ(Val(sorts[1].localId), 2u);

    // Document type rank, score descending, then local id, page, position.
    auto result = [](uint16_t type, uint32_t score, uint32_t local, uint16_t page, uint32_t position) {
        SResultSetRow r;
        r.docType = type;
        r.score = score;
        r.localId = local;
        r.page = page;
        r.position = position;
        return r;
    };
    std::vector<SResultSetRow> results = {
        result(8, 90, 1, 0, 0), result(3, 90, 1, 0, 0),  result(1, 10, 7, 0, 0), result(1, 50, 7, 2, 1),
        result(1, 50, 7, 1, 9), result(1, 50, 6, 9, 9),  result(99, 99, 1, 0, 0), result(1, 50, 7, 2, 0),
        result(11, 5, 1, 0, 0), result(4, 1, 1, 0, 0),
    };
    SortRows(results, CompareScoredResults);
    std::vector<std::vector<uint32_t>> order;
    for (const auto& r : results)
        order.push_back({Val(r.docType), Val(r.score), Val(r.localId), Val(r.page), Val(r.position)});
    EXPECT_THAT(order, ElementsAre(std::vector<uint32_t>{1, 50, 6, 9, 9}, std::vector<uint32_t>{1, 50, 7, 1, 9},
                                   std::vector<uint32_t>{1, 50, 7, 2, 0}, std::vector<uint32_t>{1, 50, 7, 2, 1},
                                   std::vector<uint32_t>{1, 10, 7, 0, 0}, std::vector<uint32_t>{11, 5, 1, 0, 0},
                                   std::vector<uint32_t>{4, 1, 1, 0, 0}, std::vector<uint32_t>{3, 90, 1, 0, 0},
                                   std::vector<uint32_t>{8, 90, 1, 0, 0}, std::vector<uint32_t>{99, 99, 1, 0, 0}));
}

// Occurrences of one word by the documents' sort positions (this thread's
// table). Documents without a sort row come last: taken as equal to any
// other they made the order intransitive, which std::sort may answer by
// running past its range.
TEST_F(LookupTableTest, OccurrencesFollowTheThreadsSortPositions)
{
    WriteRows<SLookSortWordIndexRow>("sort", {{30}, {10}, {20}});
    TLookupTable<SLookSortWordIndexRow> positions;
    ASSERT_TRUE(positions.OpenReadOnly(Path("sort")));
    positions.Seek(2);
    EXPECT_EQ(SetThreadSortPositions(&positions), nullptr);
    std::vector<SWordIndexRow> rows = {{0, 1, 0, 0}, {7, 1, 0, 0}, {2, 7, 0, 0}, {1, 3, 0, 1}, {1, 2, 0, 1}, {9, 0, 0, 0}};
    SortRows(rows, CompareOccurrencesBySortPosition);
    std::vector<uint32_t> docs;
    for (const auto& r : rows)
        docs.push_back(Val(r.docNumber));
    EXPECT_THAT(docs, ElementsAre(1u, 1u, 2u, 0u, 9u, 7u));
    EXPECT_EQ(Val(rows[0].position), 2u);
    EXPECT_EQ(positions.CursorIndex(), 2u);  // the sort does not move the table

    // Many unsorted documents among sorted ones: a strict order, so
    // std::sort stays in its range and agrees with a stable sort.
    std::vector<SWordIndexRow> many;
    for (uint32_t i = 0; i < 2000; ++i)
        many.push_back({(i * 7919u) % 6, (i * 104729u) % 97, 0, uint16_t(i % 3)});
    std::vector<SWordIndexRow> stable = many;
    std::sort(many.begin(), many.end(),
              [](const SWordIndexRow& a, const SWordIndexRow& b) { return CompareOccurrencesBySortPosition(a, b) < 0; });
    SortRows(stable, CompareOccurrencesBySortPosition);
    for (size_t i = 0; i < many.size(); ++i)
        ASSERT_EQ(CompareOccurrencesBySortPosition(many[i], stable[i]), 0) << i;
    EXPECT_EQ(SetThreadSortPositions(nullptr), &positions);
}

// The transcript search's result table: rows read at once, a copy of its
// own, and a temporary "~MF" file that goes with the table.
TEST_F(LookupTableTest, ResultTableKeepsItsRowsInATemporary)
{
    qvtest::ScopedEnv tmp("TMPDIR", dir.Path().c_str());
    auto table = std::make_unique<TLookupTable<SResultSetRow>>();
    EXPECT_EQ(table->GetRowCount(), 0u);
    EXPECT_FALSE(table->Seek(0));
    EXPECT_EQ(table->Current().nField[0], 0);
    for (int32_t i = 1; i <= 3; ++i) {
        SResultSetRow row;
        row.nField[0] = i * 100;
        ASSERT_TRUE(table->Append(row));
        EXPECT_EQ(table->GetRowCount(), size_t(i));  // readable at once
    }
    ASSERT_TRUE(table->Seek(1));
    EXPECT_EQ(table->Current().nField[0], 200);
    EXPECT_FALSE(table->Seek(3));
    EXPECT_EQ(table->Current().nField[0], 200);

    // The temporaries lie in the process's own folder inside $TMPDIR.
    const std::vector<std::string> own = qvtest::FolderNames(dir.Path());
    ASSERT_EQ(own.size(), 1u);
    const std::string temps = dir.Path() + "/" + own[0];
    std::vector<std::string> files = qvtest::FolderNames(temps);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].rfind("~MF", 0), 0u);

    TLookupTable<SResultSetRow> copy = *table;
    SResultSetRow more;
    more.nField[0] = 400;
    ASSERT_TRUE(table->Append(more));
    EXPECT_EQ(table->GetRowCount(), 4u);
    EXPECT_EQ(copy.GetRowCount(), 3u);
    EXPECT_EQ(copy.Current().nField[0], 200);  // the copy's cursor too
    EXPECT_EQ(qvtest::FolderNames(temps).size(), 2u);

    table->Clear();
    EXPECT_EQ(table->GetRowCount(), 0u);
    EXPECT_EQ(qvtest::FolderNames(temps).size(), 1u);
    ASSERT_TRUE(table->Append(more));
    EXPECT_EQ(table->GetRowCount(), 1u);
    table.reset();
    EXPECT_EQ(qvtest::FolderNames(temps).size(), 1u);  // the copy's
}

// A closed result table's file, its name gone, serves the next table made
// in the same folder: the next reads its own rows alone, goes on appending
// after them, and a table made while it is open takes a new file.
TEST_F(LookupTableTest, ResultTablesReuseTheFileOfOneClosed)
{
    qvtest::ScopedEnv tmp("TMPDIR", dir.Path().c_str());
    CMemoryMapFile::DropScratchFiles();
    auto row = [](int32_t value) {
        SResultSetRow r;
        r.nField[0] = value;
        return r;
    };
    {
        TLookupTable<SResultSetRow> first;
        std::vector<SResultSetRow> rows;
        for (int32_t i = 0; i < 100; ++i)
            rows.push_back(row(i));
        ASSERT_TRUE(first.AppendRows(rows.data(), rows.size()));
        ASSERT_EQ(first.GetRowCount(), 100u);
    }
    const std::vector<std::string> own = qvtest::FolderNames(dir.Path());
    ASSERT_EQ(own.size(), 1u);
    const std::string temps = dir.Path() + "/" + own[0];
    EXPECT_TRUE(qvtest::FolderNames(temps).empty());

    TLookupTable<SResultSetRow> second;
    for (int32_t v : {7, 8, 9})
        ASSERT_TRUE(second.Append(row(v)));
    EXPECT_TRUE(qvtest::FolderNames(temps).empty());  // the kept file
    ASSERT_EQ(second.GetRowCount(), 3u);
    ASSERT_TRUE(second.Seek(2));
    EXPECT_EQ(second.Current().nField[0], 9);
    ASSERT_TRUE(second.Append(row(10)));
    ASSERT_EQ(second.GetRowCount(), 4u);
    ASSERT_TRUE(second.Seek(3));
    EXPECT_EQ(second.Current().nField[0], 10);
    ASSERT_TRUE(second.Seek(0));
    EXPECT_EQ(second.Current().nField[0], 7);

    TLookupTable<SResultSetRow> third;
    ASSERT_TRUE(third.Append(row(1)));
    EXPECT_EQ(qvtest::FolderNames(temps).size(), 1u);
    EXPECT_EQ(third.GetRowCount(), 1u);
    CMemoryMapFile::DropScratchFiles();
}

// Rows appended in blocks read back whole; a block that fails to be written
// fails the append, and the blocks before it stay.
TEST_F(LookupTableTest, ResultRowsAppendInBlocks)
{
    qvtest::ScopedEnv tmp("TMPDIR", dir.Path().c_str());
    std::vector<SResultSetRow> rows(5000);
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i].nField[0] = int32_t(i);
    TLookupTable<SResultSetRow> table;
    EXPECT_TRUE(table.AppendRows(rows.data(), 0));
    EXPECT_EQ(table.GetRowCount(), 0u);
    size_t writes = 0;
    {
        FaultyFileSystem fs([&](const Call& c) {
            writes += c.op == Op::Write;
            return Fault::None();
        });
        ASSERT_TRUE(table.AppendRows(rows.data(), rows.size()));
    }
    EXPECT_LE(writes, 3u);  // 5,000 rows in three blocks, not a write a row
    ASSERT_EQ(table.GetRowCount(), 5000u);
    ASSERT_TRUE(table.Seek(4999));
    EXPECT_EQ(table.Current().nField[0], 4999);

    TLookupTable<SResultSetRow> full;
    {
        size_t n = 0;
        FaultyFileSystem fs([&](const Call& c) {
            if (c.op != Op::Write)
                return Fault::None();
            return ++n == 2 ? Fault::Error(ENOSPC) : Fault::None();
        });
        EXPECT_FALSE(full.AppendRows(rows.data(), rows.size()));
    }
    const size_t kept = full.GetRowCount();
    EXPECT_GT(kept, 0u);
    EXPECT_LT(kept, 5000u);
    ASSERT_TRUE(full.Seek(kept - 1));
    EXPECT_EQ(full.Current().nField[0], int32_t(kept - 1));
}

// The content views read a hit of the result table by bytes: a transcript
// hit's packed point as field 0 (the score's place until a search scores),
// an image hit's page at byte 10 and then its left, top, right and bottom
// as 16-bit values, which are the two packed corners of the OCR box
// (position = top << 16 | left, position2 = bottom << 16 | right).
TEST_F(LookupTableTest, ResultRowsKeepTheLayoutTheViewsRead)
{
    qvtest::ScopedEnv tmp("TMPDIR", dir.Path().c_str());
    const auto word16 = [](const SResultSetRow& row, size_t byte) {
        const auto* bytes = reinterpret_cast<const uint8_t*>(&row);
        return uint16_t(bytes[byte] | (bytes[byte + 1] << 8));
    };
    SResultSetRow image;
    image.localId = 1;
    image.docType = 2;
    image.page = 7;
    image.position = (uint32_t(40) << 16) | 30;    // top 40, left 30
    image.position2 = (uint32_t(90) << 16) | 250;  // bottom 90, right 250
    SResultSetRow transcript;
    transcript.nField[0] = int32_t((uint32_t(12) << 16) | (uint32_t(5) << 8) | 3);

    TLookupTable<SResultSetRow> results;
    ASSERT_TRUE(results.Append(image));
    ASSERT_TRUE(results.Append(transcript));
    ASSERT_TRUE(results.Seek(0));
    const SResultSetRow& read = results.Current();
    EXPECT_EQ(word16(read, 10), 7u);
    EXPECT_EQ(word16(read, 12), 30u);
    EXPECT_EQ(word16(read, 14), 40u);
    EXPECT_EQ(word16(read, 16), 250u);
    EXPECT_EQ(word16(read, 18), 90u);
    EXPECT_EQ(word16(read, 8), 2u);  // the document type before it
    ASSERT_TRUE(results.Seek(1));
    EXPECT_EQ(uint32_t(results.Current().nField[0]), 0x000C0503u);
    EXPECT_EQ(Val(results.Current().score), 0x000C0503u);
    static_assert(offsetof(SResultSetRow, page) == 10 && offsetof(SResultSetRow, position) == 12 &&
                  offsetof(SResultSetRow, position2) == 16);
}

}  // namespace
