/*
 * Checks how a hit in a transcript grows into an excerpt, how rows are walked and how a row with a
 * highlighted word is measured and drawn. The transcripts are built in memory, and the excerpt
 * tests pass the hit in as both start and end, which the call then overwrites with the bounds of
 * the excerpt. The held counter must be back at zero afterwards, so a page that is taken and not
 * given back fails the test. Page indexes in points and cursors count from 0, while page and line
 * numbers count from 1.
 */
#include "transcript/hitexcerpt.h"

#include "transcript/tests/memtxfile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using qvtest::CMemoryTXFile;

// One page, one row a line, numbered from 1; Q question, A answer, else other.
void Page(CMemoryTXFile& tx, const std::string& kinds)
{
    // The number given to the page is one more than its index, so the first call makes page number
    // 1 at index 0.
    CTranscriptPage& page = tx.AddPage(static_cast<uint32_t>(tx.GetPageCount() + 1));
    for (size_t i = 0; i < kinds.size(); ++i) {
        CNumberedLine* line = page.AddLine(static_cast<uint8_t>(i + 1), std::string(1, kinds[i]) + " row");
        line->SetFlags(kinds[i] == 'Q' ? SPEECH_QUESTION : kinds[i] == 'A' ? SPEECH_ANSWER : SPEECH_COLLOQUY);
    }
}

// Table of rows written as letters, with hit, first and last as 0-based indexes into the string.
// The bounds are inclusive, so before plus after equals last minus first. In QQAAQAAQA a hit at 5
// gives rows 4 to 6, one row on each side. A hit on other text reaches further: in QAOOOOQAQ,
// index 3 gives 1 to 6, from the answer above to the question below.
TEST(ExchangeExcerpt, FindsTheExchangeAroundTheHit)
{
    const struct { const char* rows; int hit, first, last, before, after; } cases[] = {
        {"QQAAQAAQA", 4, 4, 6, 0, 2},
        {"QQAAQAAQA", 5, 4, 6, 1, 1},
        {"QQAAQAAQA", 6, 4, 6, 2, 0},
        {"QAOOOOQAQ", 3, 1, 6, 2, 3},
        {"QAQOOAQA", 3, 2, 5, 1, 2},
        {"QAOQA", 2, 0, 4, 2, 2},
        {"QAAOQ", 1, 0, 4, 1, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.rows) + " hit " + std::to_string(c.hit));
        CMemoryTXFile tx;
        Page(tx, c.rows);
        // Adding 1 turns the string index into a line number. Column 3 is there to be replaced:
        // the excerpt covers whole rows, from column 0 of the first to column 255 of the last.
        CTranscriptPoint start(0, c.hit + 1, 3);
        CTranscriptPoint end = start;
        int32_t before = 0, after = 0;
        ASSERT_TRUE(GetExchangeExcerpt(tx, start, end, before, after, 1, 40, true));
        EXPECT_EQ(CTranscriptPoint(0, c.first + 1, 0), start);
        EXPECT_EQ(CTranscriptPoint(0, c.last + 1, 255), end);
        EXPECT_EQ(c.before, before);
        EXPECT_EQ(c.after, after);
        EXPECT_EQ(0, tx.held);
    }
}

// Long stretches of other text stop at the row limit, across pages; a hit
// on a missing page fails and changes nothing.
TEST(ExchangeExcerpt, StopsAtTheRowLimit)
{
    CMemoryTXFile tx;
    Page(tx, std::string(25, 'O'));
    Page(tx, std::string(25, 'O'));
    Page(tx, std::string(25, 'O'));
    // The hit is on the middle page. A page has 25 rows, so an excerpt of 40 has to run onto a
    // neighbouring page.
    CTranscriptPoint start(1, 10, 0), end = start;
    int32_t before = 0, after = 0;
    ASSERT_TRUE(GetExchangeExcerpt(tx, start, end, before, after, 1, 40, true));
    // The two counts leave out the hit row itself, hence the extra 1.
    EXPECT_EQ(40, before + after + 1);
    EXPECT_EQ(0, tx.held);

    CTranscriptPoint missing(7, 1, 0), missingEnd = missing;
    // The value 5 marks the counts, so a failing call that wrote to them would show.
    before = after = 5;
    EXPECT_FALSE(GetExchangeExcerpt(tx, missing, missingEnd, before, after, 1, 40, true));
    EXPECT_EQ(CTranscriptPoint(7, 1, 0), missing);
    EXPECT_EQ(5, before);
}

// The count is split around the hit with the odd row going after it. When the hit is included it
// uses up one row: 10 leaves 9, split 4 and 5. When it is not, 4 gives 2 and 2. Clamping moves
// only the end points: from row 2, four rows back stop at row 1, yet before is still 4. The column
// of the hit is kept at both ends.
TEST(FixedExcerpt, SplitsAndClamps)
{
    CMemoryTXFile tx;
    Page(tx, std::string(30, 'O'));
    Page(tx, std::string(5, 'O'));
    const struct { const char* name; CTranscriptPoint hit; int count; bool include; int before, after;
                   CTranscriptPoint start, end; } cases[] = {
        {"one row, hit included", {0, 8, 2}, 1, true, 0, 0, {0, 8, 2}, {0, 8, 2}},
        {"two rows: the hit and one after", {0, 8, 2}, 2, true, 0, 1, {0, 8, 2}, {0, 9, 2}},
        {"near page 0 the start clamps, the count stays", {0, 2, 0}, 10, true, 4, 5, {0, 1, 0}, {0, 7, 0}},
        {"from a page's last row onto the next page", {0, 30, 0}, 2, true, 0, 1, {0, 30, 0}, {1, 1, 0}},
        {"back across a page", {1, 1, 0}, 4, false, 2, 2, {0, 29, 0}, {1, 3, 0}},
        {"past the last row clamps", {1, 4, 0}, 10, true, 4, 5, {0, 30, 0}, {1, 5, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CTranscriptPoint start = c.hit, end = c.hit;
        int32_t before = -1, after = -1;
        EXPECT_TRUE(GetFixedExcerpt(tx, start, end, before, after, c.count, c.include));
        EXPECT_EQ(c.before, before);
        EXPECT_EQ(c.after, after);
        EXPECT_EQ(c.start, start);
        EXPECT_EQ(c.end, end);
        EXPECT_EQ(0, tx.held);
    }
}

// Rows of a line with line feeds are rows of their own.
TEST(RowSteps, WalkRowsAcrossPagesAndSkipEmptyPages)
{
    CMemoryTXFile tx;
    tx.AddPage(1).AddLine(1, "a\nb");
    tx.AddPage(2);
    tx.AddPage(3).AddLine(1, "c");
    // The cursor starts out holding page 0, taken here by the test.
    CRowCursor cursor{0, 0, tx.GetPage(0)};
    EXPECT_FALSE(StepRowBack(tx, cursor));
    ASSERT_TRUE(StepRowForward(tx, cursor));
    EXPECT_EQ(1, cursor.nRow);
    ASSERT_TRUE(StepRowForward(tx, cursor));
    // The page at index 1 has no lines, so the step goes from index 0 straight to 2.
    EXPECT_EQ(2, cursor.wPage);
    EXPECT_EQ(0, cursor.nRow);
    // A step that fails at the end of the transcript leaves the cursor where it was.
    EXPECT_FALSE(StepRowForward(tx, cursor));
    EXPECT_EQ(2, cursor.wPage);
    ASSERT_TRUE(StepRowBack(tx, cursor));
    EXPECT_EQ(0, cursor.wPage);
    EXPECT_EQ(1, cursor.nRow);
    // The cursor's page may differ from the one taken at the start, so the release goes through
    // the cursor. One release brings the counter to zero only if the steps gave back the pages
    // they left.
    tx.ReleasePage(cursor.pPage);
    EXPECT_EQ(0, tx.held);
}

// A device that measures 7 units a character, 10 in the word's font, and
// records what it draws.
class FakeDevice : public ITXRowDevice {
public:
    int32_t GetTextWidth(std::string_view text, bool wordFont) override
    {
        // The two widths differ so that text measured in the wrong font changes the total.
        return static_cast<int32_t>(text.size()) * (wordFont ? 10 : 7);
    }
    bool TextOut(int32_t x, int32_t y, std::string_view text, bool wordFont) override
    {
        // Each call is logged as x,y, then a star for the word's font, then the text in brackets.
        // One string thus shows order, position and font.
        drawn += std::to_string(x) + "," + std::to_string(y) + (wordFont ? "*" : "") + "[" + std::string(text) + "]";
        return true;
    }
    std::string drawn;
};

TEST(HighlightedRow, MeasuresAndDrawsTheWordInItsFont)
{
    FakeDevice dc;
    // Column 4 is the 0-based start of the word. The parts measure 28, 50 and 42, so drawing from
    // x 100 puts the word at 128 and the rest at 178.
    EXPECT_EQ(4 * 7 + 5 * 10 + 6 * 7, MeasureHighlightedRow(dc, "Did hello there", 4));
    EXPECT_TRUE(DrawHighlightedRow(dc, "Did hello there", 4, 100, 20));
    EXPECT_EQ("100,20[Did ]128,20*[hello]178,20[ there]", dc.drawn);
    // A column beyond the text: all prefix, no word, no rest.
    const CHighlightSplit s = SplitHighlightedRow("short", 40);
    EXPECT_EQ("short", s.prefix);
    EXPECT_EQ("", s.word);
    EXPECT_EQ("", s.rest);
}

TEST(IsBlankText, BlanksAndLineFeedsOnly)
{
    EXPECT_TRUE(IsBlankText(nullptr));
    EXPECT_TRUE(IsBlankText(""));
    EXPECT_TRUE(IsBlankText("  \n "));
    EXPECT_FALSE(IsBlankText(" x"));
    // A tab is not a blank here, unlike in isspace.
    EXPECT_FALSE(IsBlankText("\t"));
}

}  // namespace
