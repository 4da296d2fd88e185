#include "txview/txfind.h"

#include "memtxfile.h"

#include <gtest/gtest.h>

namespace {

using qvtest::CMemoryTXFile;

CTranscriptPoint P(uint32_t page, uint32_t line, uint32_t column)
{
    return CTranscriptPoint(page, line, column);
}

// Three pages; page 1 holds a line of two rows (a line feed), page 2 is
// empty, page 3 ends the transcript.
class FindTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        tx.AddPage(1, {"first words here", "look at it", "that is all"});
        tx.AddPage(2, {"the quick brown", "fox jumps\nover the lazy", "dog"});
        tx.AddPage(3);
        tx.AddPage(4, {"closing remarks", "the very last word"});
    }

    std::optional<TxFindMatch> Find(std::string_view text, std::optional<CTranscriptPoint> from,
                                    bool backwards = false, bool matchCase = false, bool wholeWord = false)
    {
        CTXFileFindRows rows(tx);
        TxFindOptions options;
        options.backwards = backwards;
        options.matchCase = matchCase;
        options.wholeWord = wholeWord;
        return FindInRows(rows, text, from, options);
    }

    CMemoryTXFile tx;
};

TEST_F(FindTest, ForwardsAndBackwardsReachTheEnds)
{
    auto last = Find("last word", std::nullopt);
    ASSERT_TRUE(last);
    EXPECT_EQ(last->range, CTranscriptRange(P(3, 2, 9), P(3, 2, 18)));
    EXPECT_EQ(last->page, 3u);
    EXPECT_EQ(last->line, 2u);

    // Backwards without a point starts after the last row.
    auto first = Find("first", std::nullopt, true);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->range, CTranscriptRange(P(0, 1, 0), P(0, 1, 5)));
    auto lastBack = Find("word", std::nullopt, true);
    ASSERT_TRUE(lastBack);
    EXPECT_EQ(lastBack->range.GetStart(), P(3, 2, 14));
}

TEST_F(FindTest, SearchStartsAfterTheSelectionForwardsAndBeforeItBackwards)
{
    // "the" at page 1 line 1 column 0 is selected: forwards finds the next.
    auto next = Find("the", P(1, 1, 3));
    ASSERT_TRUE(next);
    EXPECT_EQ(next->range.GetStart(), P(1, 2, 15));  // "over the lazy": second row of line 2
    // Backwards from the selection's start finds the one before.
    auto prev = Find("th", P(1, 1, 0), true);
    ASSERT_TRUE(prev);
    EXPECT_EQ(prev->range, CTranscriptRange(P(0, 3, 0), P(0, 3, 2)));  // inside "that"
}

TEST_F(FindTest, PhraseAcrossRowsLinesAndPagesIsJoinedByOneBlank)
{
    struct Case {
        const char* pattern;
        CTranscriptRange range;
        uint32_t acceptedPage, acceptedLine;
    } cases[] = {
        // Two rows of one line (a line feed between them).
        {"jumps over", {P(1, 2, 4), P(1, 2, 14)}, 1, 2},
        // Two lines of a page.
        {"brown fox", {P(1, 1, 10), P(1, 2, 3)}, 1, 1},
        // Across pages, over the empty page 2.
        {"dog closing", {P(1, 3, 0), P(3, 1, 7)}, 1, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        auto m = Find(c.pattern, std::nullopt);
        ASSERT_TRUE(m);
        EXPECT_EQ(m->range, c.range);
        EXPECT_EQ(m->page, c.acceptedPage);
        EXPECT_EQ(m->line, c.acceptedLine);
        // Backwards the match is accepted in the row where it ends.
        auto b = Find(c.pattern, std::nullopt, true);
        ASSERT_TRUE(b);
        EXPECT_EQ(b->range, c.range);
    }
}

TEST_F(FindTest, WholeWordAndCase)
{
    // "AT" typed in capitals matches the word "at", not the letters in "that".
    auto at = Find("AT", std::nullopt, false, false, true);
    ASSERT_TRUE(at);
    EXPECT_EQ(at->range, CTranscriptRange(P(0, 2, 5), P(0, 2, 7)));
    auto atBack = Find("AT", std::nullopt, true, false, true);
    ASSERT_TRUE(atBack);
    EXPECT_EQ(atBack->range, CTranscriptRange(P(0, 2, 5), P(0, 2, 7)));
    // Without whole word, going on after that match finds the letters in "that".
    auto inThat = Find("at", P(0, 2, 7));
    ASSERT_TRUE(inThat);
    EXPECT_EQ(inThat->range.GetStart(), P(0, 3, 2));

    EXPECT_FALSE(Find("AT", std::nullopt, false, true));
    EXPECT_TRUE(Find("at", std::nullopt, false, true));
    EXPECT_FALSE(Find("nowhere", std::nullopt));
    EXPECT_FALSE(Find("", std::nullopt));
}

TEST_F(FindTest, WholeWordLooksAtTheTextPastTheSearchStart)
{
    // Backwards from inside "quick" ("qu|ick"): "qu" is not a whole word
    // even though the search sees only the text before the point.
    EXPECT_FALSE(Find("qu", P(1, 1, 6), true, false, true));
    EXPECT_TRUE(Find("qu", P(1, 1, 6), true, false, false));
}

TEST(FindRows, LongPatternsAreSearchedWhole)
{
    CMemoryTXFile tx;
    const std::string a(70, 'a'), b(70, 'b'), c(70, 'c');
    tx.AddPage(1, {"x " + a, b, c + " y"});
    CTXFileFindRows rows(tx);
    const std::string pattern = a + " " + b + " " + c;  // 212 characters over three lines
    auto m = FindInRows(rows, pattern, std::nullopt, {});
    ASSERT_TRUE(m);
    EXPECT_EQ(m->range, CTranscriptRange(P(0, 1, 2), P(0, 3, 70)));
    TxFindOptions back;
    back.backwards = true;
    auto mb = FindInRows(rows, pattern, std::nullopt, back);
    ASSERT_TRUE(mb);
    EXPECT_EQ(mb->range, m->range);
    // One character more than the text holds finds nothing.
    EXPECT_FALSE(FindInRows(rows, pattern + "z", std::nullopt, {}));
}

TEST(FindRows, AnsiCaseFoldingAndWordCharacters)
{
    CMemoryTXFile tx;
    // E acute, upper and lower, in Windows-1252.
    tx.AddPage(1, {"caf\xE9 au lait", "CAF\xC9"});
    CTXFileFindRows rows(tx);
    auto all = FindAllInRows(rows, "caf\xC9", false, true);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].range, CTranscriptRange(P(0, 1, 0), P(0, 1, 4)));
    EXPECT_EQ(all[1].range, CTranscriptRange(P(0, 2, 0), P(0, 2, 4)));
    // An accented letter is part of a word: "caf" is no whole word here.
    EXPECT_TRUE(FindAllInRows(rows, "caf", false, true).empty());
    EXPECT_TRUE(IsAnsiWordChar(0xE9));
    EXPECT_TRUE(IsAnsiWordChar(0xDF));
    EXPECT_FALSE(IsAnsiWordChar(0xD7));  // multiplication sign
    EXPECT_FALSE(IsAnsiWordChar('-'));
}

TEST(FindRows, TextPastColumn255IsNotSearched)
{
    CMemoryTXFile tx;
    tx.AddPage(1, {std::string(250, ' ') + "seen!" + "hidden"});
    CTXFileFindRows rows(tx);
    auto seen = FindInRows(rows, "seen!", std::nullopt, {});
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->range.GetEnd(), P(0, 1, 255));
    EXPECT_FALSE(FindInRows(rows, "hidden", std::nullopt, {}));
}

TEST(FindRows, EmptyAndRowlessTranscripts)
{
    CMemoryTXFile none;
    CTXFileFindRows noRows(none);
    EXPECT_FALSE(FindInRows(noRows, "a", std::nullopt, {}));
    TxFindOptions back;
    back.backwards = true;
    EXPECT_FALSE(FindInRows(noRows, "a", std::nullopt, back));

    CMemoryTXFile empty;
    empty.AddPage(1);
    empty.AddPage(2);
    CTXFileFindRows emptyRows(empty);
    EXPECT_FALSE(FindInRows(emptyRows, "a", std::nullopt, {}));
    EXPECT_FALSE(FindInRows(emptyRows, "a", P(1, 0, 0), back));
    EXPECT_EQ(empty.held, 1);  // the source holds one page at a time
}

TEST(FindRows, FindAllMovesOnAfterEachMatch)
{
    CMemoryTXFile tx;
    tx.AddPage(1, {"aaaa", "aa"});
    CTXFileFindRows rows(tx);
    // Matches do not overlap: two in the first line, one in the second.
    auto all = FindAllInRows(rows, "aa", true, false);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[1].range, CTranscriptRange(P(0, 1, 2), P(0, 1, 4)));
    EXPECT_EQ(FindAllInRows(rows, "aa", true, false, 2).size(), 2u);
}

}  // namespace
