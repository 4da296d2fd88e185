// Captions and order of the transcript tree's entries, and the excerpt
// texts of a link, without a tree.
#include "shell/txfolders.h"
#include "shell/txtreeitems.h"

#include "memtxfile.h"

#include <gtest/gtest.h>

using namespace NavTreeItems;

namespace {

// Each value carries its own quotation marks because it is pasted into the markup as a complete
// attribute value. As the expected captions show, the first two are text and background of a
// selected entry, the last two those of a selected entry without focus.
const CCaptionColours kColours{"\"#FFFFFF\"", "\"#000080\"", "\"#000000\"", "\"#C0C0C0\""};

// A day count past the calendar that still claims to be valid.
COleDateTime PastTheCalendar()
{
    COleDateTime date(1e9);
    // Forces the status to valid, so that the caption code has to cope with the day count itself
    // and cannot reject the date by its status.
    date.SetStatus(COleDateTime::valid);
    return date;
}

COleDateTime Undated()
{
    COleDateTime date;
    // The status alone marks the date as missing; the day count keeps its default.
    date.SetStatus(COleDateTime::invalid);
    return date;
}

TEST(TxTreeCaptions, TranscriptCaptionTable)
{
    struct Row {
        const char* name;
        COleDateTime date;
        // The rule matters only for dates that are hard to show. March 1, 1850 becomes Dec 31,
        // 1969 under Insertion but keeps its own day under Modification; a date past the calendar
        // gets the same 1969 day under Insertion and is dropped under Modification.
        TxDateRule rule;
        bool video;
        bool isSigned;
        // The plain text spells out "(video)" and "(signed)", while the markup starts with a blank
        // and shows image 8 for video and image 11 for signed, in that order.
        const char* plain;
        const char* normal;
    } rows[] = {
        {"signed with video", COleDateTime(2024, 6, 11, 9, 30, 0), TxDateRule::Insertion, true, true,
         "Jun 11, 2024   Deposition (video) (signed)", " Jun 11, 2024   Deposition<IMGA INDEX=8/><IMG INDEX=11/>"},
        {"plain", COleDateTime(2001, 1, 2, 0, 0, 0), TxDateRule::Insertion, false, false, "Jan 02, 2001   Deposition",
         " Jan 02, 2001   Deposition"},
        {"undated starts with the title", Undated(), TxDateRule::Insertion, false, true, "Deposition (signed)",
         " Deposition<IMG INDEX=11/>"},
        {"before 1900 inserted", COleDateTime(1850, 3, 1, 0, 0, 0), TxDateRule::Insertion, false, false,
         "Dec 31, 1969   Deposition", " Dec 31, 1969   Deposition"},
        {"before 1900 re-captioned", COleDateTime(1850, 3, 1, 0, 0, 0), TxDateRule::Modification, false, false,
         "Mar 01, 1850   Deposition", " Mar 01, 1850   Deposition"},
        {"outside the calendar inserted", PastTheCalendar(), TxDateRule::Insertion, false, false,
         "Dec 31, 1969   Deposition", " Dec 31, 1969   Deposition"},
        {"outside the calendar re-captioned", PastTheCalendar(), TxDateRule::Modification, false, false,
         "Deposition", " Deposition"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const CTreeCaptions c = BuildTxCaptions("Deposition", row.date, row.video, row.isSigned, row.rule, kColours);
        EXPECT_EQ(c.plain, row.plain);
        EXPECT_EQ(c.normal, row.normal);
    }
    // The highlight encloses date and title only. The image tag follows the closing font tag, so
    // the picture stays outside the coloured area.
    const CTreeCaptions c =
        BuildTxCaptions("Deposition", COleDateTime(2024, 6, 11, 0, 0, 0), true, false, TxDateRule::Insertion, kColours);
    EXPECT_EQ(c.selected, " <font color=\"#FFFFFF\" bgcolor=\"#000080\">Jun 11, 2024   Deposition</font><IMGA INDEX=8/>");
    EXPECT_EQ(c.unfocused,
              " <font color=\"#000000\" bgcolor=\"#C0C0C0\">Jun 11, 2024   Deposition</font><IMGA INDEX=8/>");
}

TEST(TxTreeCaptions, TitleFromTheDataIsNeverTakenAsMarkup)
{
    // The title is escaped as it stands and not decoded first: its "&amp;" turns into "&amp;amp;"
    // in the markup, so the user sees the same characters as in the plain caption.
    const CTreeCaptions c = BuildTxCaptions("A <b>&amp; B", Undated(), false, false, TxDateRule::Insertion, kColours);
    EXPECT_EQ(c.plain, "A <b>&amp; B");
    EXPECT_EQ(c.normal, " A &lt;b&gt;&amp;amp; B");
}

// Key 1 compares titles only, so "Vell" and "VELL" tie although their dates differ. Key 2 compares
// dates, puts undated entries before dated ones and falls back to the title on a tie. An unknown
// key makes everything equal. The accented titles are in single-byte codes, not UTF-8.
TEST(TxTreeCaptions, OrderByTitleAndDate)
{
    const COleDateTime may(2024, 5, 1, 0, 0, 0), june(2024, 6, 1, 0, 0, 0);
    struct Row {
        const char* name;
        const char* titleA;
        COleDateTime dateA;
        const char* titleB;
        COleDateTime dateB;
        int key;
        int sign;
        bool absolute;
    } rows[] = {
        {"title ignores case", "alpha", may, "BETA", may, 1, -1, false},
        {"title equal but for case", "Vell", may, "VELL", june, 1, 0, false},
        {"title with accented capitals", "\xC9tude", may, "\xE9tude", may, 1, 0, false},
        {"earlier date first", "b", may, "a", june, 2, -1, false},
        {"later date", "a", june, "b", may, 2, 1, false},
        {"same date by title, absolute", "b", may, "a", may, 2, 1, true},
        {"undated before dated", "z", Undated(), "a", may, 2, -1, false},
        {"dated after undated", "a", may, "z", Undated(), 2, 1, false},
        {"both undated by title, absolute", "a", Undated(), "b", Undated(), 2, -1, true},
        {"unknown key", "a", may, "b", june, 0, 0, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Reset for each row, so a true afterwards must come from the call. The table expects it
        // just where key 2 had to fall back to the titles.
        bool absolute = false;
        const int answer = CompareTxOrder(row.titleA, row.dateA, row.titleB, row.dateB, row.key, absolute);
        // Reduces the answer to -1, 0 or 1, since only its sign counts: an answer of -5 gives 0 -
        // 1 = -1.
        EXPECT_EQ((answer > 0) - (answer < 0), row.sign);
        EXPECT_EQ(absolute, row.absolute);
    }
}

TEST(TxTreeCaptions, CountCaptionsSayItemForOneOnly)
{
    EXPECT_EQ(FormatExhibitsCaption(0), "Exhibits (0 items)");
    EXPECT_EQ(FormatExhibitsCaption(1), "Exhibits (1 item)");
    EXPECT_EQ(FormatExhibitsCaption(2), "Exhibits (2 items)");
    EXPECT_EQ(FormatLinkedDocCaption("Bill of Lading", 0), "Bill of Lading (0 items)");
    EXPECT_EQ(FormatLinkedDocCaption("Bill of Lading", 1), "Bill of Lading (1 item)");
    EXPECT_EQ(FormatLinkedDocCaption("Bill of Lading", 4), "Bill of Lading (4 items)");
}

// Line 1 of page index 0: "Q. Did AT&amp;T ship the <crate>?"
//                          0         1         2         3
//                          0123456789012345678901234567890123
class ExcerptTexts : public ::testing::Test {
protected:
    ExcerptTexts()
    {
        // The 1 is the printed page number; the page's index is 0. The text is stored with its
        // character reference, and columns count the stored characters, so "&amp;" takes up five.
        tx.AddPage(1, {"Q. Did AT&amp;T ship the <crate>?", "A. Yes.\x01 It did."});
    }
    qvtest::CMemoryTXFile tx;
};

TEST_F(ExcerptTexts, LineIsSplitAroundTheLinkedSpan)
{
    struct Row {
        const char* name;
        // A point is page index from 0, line from 1 and column from 0. Columns 7 up to 15 cover
        // the eight stored characters "AT&amp;T", which are decoded to "AT&T" only after the cut.
        // An end of 0xFF lies beyond the 33 characters of the line and means its end. When the
        // range ends on a later line, the span stops at the end of the first.
        CTranscriptPoint start, end;
        const char* before;
        const char* span;
        const char* after;
    } rows[] = {
        // The end column is the first column after the span.
        {"middle, references decoded", {0, 1, 7}, {0, 1, 15}, "Q. Did ", "AT&T", " ship the <crate>?"},
        {"from the line start", {0, 1, 0}, {0, 1, 2}, "", "Q.", " Did AT&T ship the <crate>?"},
        {"to the line end", {0, 1, 25}, {0, 1, 0xFF}, "Q. Did AT&T ship the ", "<crate>?", ""},
        {"over two lines", {0, 1, 20}, {0, 2, 3}, "Q. Did AT&T ship", " the <crate>?", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const CExcerptTexts t = ReadExcerptTexts(&tx, CTranscriptRange(row.start, row.end));
        EXPECT_EQ(t.position, "1:1");
        EXPECT_EQ(t.before, row.before);
        EXPECT_EQ(t.span, row.span);
        EXPECT_EQ(t.after, row.after);
    }
    // Checked once after the loop, so a hold left behind by one of the four reads shows up here.
    EXPECT_EQ(tx.held, 0);
}

// The link document holds page indexes; the excerpt cites the printed
// page, whatever the numbering.
TEST(ExcerptPositions, CiteThePrintedPage)
{
    struct Row {
        const char* name;
        // Printed numbers in page order. Index 2 of {1, 2, 9, 10} is cited as page 9, which adding
        // one to the index would get wrong.
        std::vector<uint32_t> numbers;
        uint32_t index;
        const char* cited;
    } rows[] = {
        {"numbered from 1", {1, 2, 3}, 1, "2:7"},
        {"numbered from 41", {41, 42, 43}, 2, "43:7"},
        {"after a gap", {1, 2, 9, 10}, 2, "9:7"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        qvtest::CMemoryTXFile tx;
        for (uint32_t number : row.numbers)
            tx.AddPage(number, std::vector<std::string>(8, "Q. Where was the crate?"));
        // Columns 3 to 7 hold "Where"; the end column 8 is not part of it.
        const CExcerptTexts t = ReadExcerptTexts(&tx, CTranscriptRange({row.index, 7, 3}, {row.index, 7, 8}));
        EXPECT_EQ(t.position, row.cited);
        EXPECT_EQ(t.span, "Where");
    }
}

// Without the transcript neither the printed page nor the text is known,
// and nothing is cited.
TEST_F(ExcerptTexts, WithoutATranscriptNothingIsCited)
{
    // The range alone would be enough to build "13:7", but that could be the wrong printed page,
    // so the position stays empty along with the texts.
    const CExcerptTexts t = ReadExcerptTexts(nullptr, CTranscriptRange({12, 7, 3}, {12, 7, 9}));
    EXPECT_TRUE(t.position.empty() && t.before.empty() && t.span.empty() && t.after.empty());
}

TEST_F(ExcerptTexts, CaptionsHighlightTheSpanAndEscapeTheText)
{
    // The span runs to the end of the line, which leaves the text after it empty.
    const CExcerptTexts t = ReadExcerptTexts(&tx, CTranscriptRange({0, 1, 25}, {0, 1, 0xFF}));
    const CTreeCaptions c = BuildExcerptCaptions(t, 0x000000, kColours);
    EXPECT_EQ(c.plain, "1:1  Q. Did AT&T ship the <crate>?");
    EXPECT_EQ(c.normal, " 1:1   Q. Did AT&amp;T ship the <font color=\"#000000\" bgcolor=\"#C0C0C0\">&lt;crate&gt;?</font>");
    // A selected entry marks the span by text colour alone, without a background. The empty text
    // after the span still gets its pair of font tags here and in the unfocused caption, but not
    // in the normal one.
    EXPECT_EQ(c.selected,
              " <font color=\"#FFFFFF\">1:1   </font><font color=\"#FFFFFF\">Q. Did AT&amp;T ship the </font>"
              "<font color=\"#C0C0C0\">&lt;crate&gt;?</font><font color=\"#FFFFFF\"></font>");
    EXPECT_EQ(c.unfocused,
              " <font color=\"#000000\">1:1   </font><font color=\"#000000\">Q. Did AT&amp;T ship the </font>"
              "<font color=\"#C0C0C0\">&lt;crate&gt;?</font><font color=\"#000000\"></font>");

    // A control character inside the span is drawn as a blank.
    const CExcerptTexts yes = ReadExcerptTexts(&tx, CTranscriptRange({0, 2, 3}, {0, 2, 9}));
    // Reading keeps the control character; only the caption builder replaces it. With the blank
    // that follows, the markup therefore has two blanks after "Yes.".
    EXPECT_EQ(yes.span, "Yes.\x01 ");
    EXPECT_NE(BuildExcerptCaptions(yes, 0, kColours).normal.find(">Yes.  </font>"), std::string::npos);
}

}  // namespace
