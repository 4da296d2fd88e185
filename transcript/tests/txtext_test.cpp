/*
 * Pins down the text that a transcript range turns into on the clipboard, and how a point moves
 * back to the end of the line before. Points are written as page index, line number and column, so
 * index 0 means printed page 12. The format tests build a two-page transcript in memory, pass a
 * range to a CTxClipboard and compare the result exactly, blanks included. The copy test installs
 * a fake clipboard to see what arrives there. Several tests also expect tx.held to be 0
 * afterwards, so that no page stays held.
 */
#include "transcript/txtext.h"

#include "transcript/sessionmgr.h"
#include "transcript/tests/memtxfile.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using qvtest::CMemoryTXFile;

// Printed pages 12 and 13: three lines each, the second of page 12 with
// two rows; line 120 on page 13 has a three-digit number.
void Fixture(CMemoryTXFile& tx)
{
    CTranscriptPage& p0 = tx.AddPage(12);
    p0.AddLine(1, "Q.  Where were you?");
    p0.AddLine(7, "A.  At home\nall day.");
    p0.AddLine(9, "Q.  Alone?");
    CTranscriptPage& p1 = tx.AddPage(13);
    p1.AddLine(1, "A.  Yes.");
    p1.AddLine(120, "Q.  Sure?");
    tx.fillAux = [](CTXAuxData& aux) { aux.szTitle = "Smith Deposition"; };
}

struct Case {
    const char* name;
    CTranscriptPoint start, end;
    bool heading;
    int style;
    bool lineBreaks;
    const char* text;
};

TEST(TxClipboard, FormatsRanges)
{
    const Case cases[] = {
        {"one page, text only, joined by blanks", {0, 1, 4}, {0, 7, 255}, true, 0, false,
         "Smith Deposition, (Page 12:1 to 12:7)\r\n"
         "Where were you? A.  At home\r\nall day. "},
        {"end column 10 cuts the last line", {0, 1, 0}, {0, 7, 10}, false, 0, true,
         "Q.  Where were you?\r\nA.  At hom "},
        {"style 1 across pages, three-digit line number whole", {0, 9, 0}, {1, 120, 255}, true, 1, true,
         "Smith Deposition, (Pages 12:9 to 13:120)\r\n"
         "                            12\r\n"
         " 9   Q.  Alone?\r\n"
         "                            13\r\n"
         " 1   A.  Yes.\r\n"
         "120   Q.  Sure? "},
        {"style 2 prefix and continuation rows", {0, 7, 0}, {0, 7, 255}, false, 2, true,
         " 12: 7 A.  At home\r\n       all day. "},
        {"another style value counts as style 2", {0, 9, 0}, {0, 9, 255}, false, 5, true, " 12: 9 Q.  Alone? "},
        // A drag from a line's margin starts at the end of the line before:
        // nothing of that line is copied, not even its number.
        {"start at a line's end leaves the line out", {0, 7, 255}, {1, 1, 255}, false, 1, true,
         "                            12\r\n"
         " 9   Q.  Alone?\r\n"
         "                            13\r\n"
         " 1   A.  Yes. "},
        {"start at a page's last line end starts on the next page", {0, 9, 255}, {1, 1, 255}, false, 1, true,
         "                            13\r\n"
         " 1   A.  Yes. "},
        {"start past the end of a line's text, text only", {0, 1, 40}, {0, 9, 255}, false, 0, true,
         "A.  At home\r\nall day.\r\nQ.  Alone? "},
        {"a range within one line's end copies the empty rest", {0, 9, 255}, {0, 9, 255}, false, 1, true,
         "                            12\r\n"
         " 9    "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CMemoryTXFile tx;
        Fixture(tx);
        CTxClipboard clip;
        EXPECT_EQ(c.text, clip.FormatRangeText(tx, CTranscriptRange(c.start, c.end), c.heading, c.style, false,
                                               c.lineBreaks, nullptr, nullptr));
        EXPECT_EQ(0, tx.held);
    }
}

// Pages whose flags drop their numbers get blanks in their place (and no
// heading line: the copy never starts with an empty line); a citation
// closes the text; the block holds the text and its zero exactly.
TEST(TxClipboard, UnnumberedPagesCitationAndBlock)
{
    CMemoryTXFile tx;
    Fixture(tx);
    CTranscriptPage* page = tx.GetPage(0);
    page->SetPageFlags(TXPAGE_NO_PAGE_NUMBER | TXPAGE_NO_LINE_NUMBERS);
    // The flags were set on the page object that tx keeps, so they still apply to the calls below
    // after the page is given back.
    tx.ReleasePage(page);
    CTxClipboard clip;
    const CTranscriptRange range({0, 9, 0}, {0, 9, 255});
    // Five blanks take the place of the five characters " 9   " that style 1 would write, so the
    // text keeps its column.
    EXPECT_EQ("     Q.  Alone? ", clip.FormatRangeText(tx, range, false, 1, false, true, nullptr, nullptr));
    // Style 2 loses the seven characters " 12: 9 " in the same way. The citation still names 12:9,
    // because the page flags affect the prefixes and not the citation.
    EXPECT_EQ("       Q.  Alone? \r\n(Smith, 12:9-12:9, Vol. 1)\r\n",
              clip.FormatRangeText(tx, range, false, 2, true, true, "Smith", "Vol. 1"));
    TXGlobalHandle block = clip.FormatRange(tx, range, false, 0, false, true, nullptr, nullptr);
    ASSERT_TRUE(block);
    // Building the string from Data and Size counts the closing zero: 11 characters of text and
    // the zero make 12. A comparison as a C string would stop before it.
    EXPECT_EQ(std::string("Q.  Alone? ") + '\0',
              std::string(reinterpret_cast<const char*>(block->Data()), block->Size()));
}

// A range whose first page is missing gives the heading alone, or nothing.
TEST(TxClipboard, MissingFirstPage)
{
    CMemoryTXFile tx;
    Fixture(tx);
    CTxClipboard clip;
    const CTranscriptRange range({5, 1, 0}, {6, 1, 255});
    // The fixture has page indexes 0 and 1 only, so index 5 has no printed number and the heading
    // shows 0 for it.
    EXPECT_EQ("Smith Deposition, (Pages 0:1 to 0:1)\r\n",
              clip.FormatRangeText(tx, range, true, 0, false, true, nullptr, nullptr));
    EXPECT_FALSE(clip.FormatRange(tx, range, false, 0, false, true, nullptr, nullptr));
}

// Records what Copy does to the clipboard. Empty leaves a marker text that SetText overwrites, so
// the final text tells which of the two ran last.
class FakeClipboard : public ITXClipboard {
public:
    bool Open(void*) override { return openable; }
    void Empty() override { text = "(emptied)"; }
    bool SetText(TXGlobalHandle block) override
    {
        text = reinterpret_cast<const char*>(block->Data());
        return true;
    }
    void Close() override { ++closed; }
    bool openable = true;
    std::string text;
    int closed = 0;
};

TEST(TxClipboard, CopyPlacesNumberedText)
{
    CMemoryTXFile tx;
    Fixture(tx);
    FakeClipboard fake;
    // The previous clipboard is kept and put back at the end, since fake is a local object and the
    // installed pointer would otherwise outlive it.
    ITXClipboard* before = SetTXClipboard(&fake);
    CTxClipboard clip;
    const CTranscriptRange range({0, 9, 0}, {0, 9, 255});
    EXPECT_TRUE(clip.Copy(tx, range, nullptr, false, true, true));
    EXPECT_EQ("                            12\r\n 9   Q.  Alone? ", fake.text);
    EXPECT_EQ(1, fake.closed);
    fake.openable = false;
    fake.text.clear();
    EXPECT_FALSE(clip.Copy(tx, range, nullptr, false, false, true));
    // Still empty, without the "(emptied)" marker: when Open fails, Copy must leave the
    // clipboard's present content alone.
    EXPECT_EQ("", fake.text);
    SetTXClipboard(nullptr);
    EXPECT_FALSE(clip.Copy(tx, range, nullptr, false, false, true));
    SetTXClipboard(before);
}

TEST(TxLocation, MovesPointToPreviousLineEnd)
{
    CMemoryTXFile tx;
    Fixture(tx);
    const struct { const char* name; CTranscriptPoint in, out; } rows[] = {
        {"first line of page 0 stays", {0, 1, 0}, {0, 1, 0}},
        {"a later line goes to the line before", {0, 9, 0}, {0, 7, 255}},
        {"first line of a later page goes to the page before", {1, 1, 0}, {0, 9, 255}},
        {"a column other than 0 stays", {1, 1, 3}, {1, 1, 3}},
        {"a line the page lacks stays", {1, 50, 0}, {1, 50, 0}},
        {"a missing page stays", {7, 1, 0}, {7, 1, 0}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        CTranscriptPoint p = r.in;
        // The result is true whether or not the point moved, so only the point itself shows the
        // difference.
        EXPECT_TRUE(MovePointToPreviousLineEnd(p, &tx));
        EXPECT_EQ(r.out, p);
        EXPECT_EQ(0, tx.held);
    }
    CTranscriptPoint p(1, 1, 0);
    EXPECT_TRUE(MovePointToPreviousLineEnd(p, nullptr));
    EXPECT_EQ(CTranscriptPoint(1, 1, 0), p);
}

TEST(TxLocation, TranslatorGivesItsTranscriptBack)
{
    struct Sessions : CTXSessionMgr {
        bool CloseSession(CTXFile*& f) override
        {
            closed = f;
            // The parameter is a reference, so this clears the caller's pointer; closed has to be
            // set first.
            f = nullptr;
            return true;
        }
        CTXFile* closed = nullptr;
    } sessions;
    CMemoryTXFile tx;
    { CTranscriptLocationTranslator t(&sessions, &tx, false); }
    EXPECT_EQ(nullptr, sessions.closed);
    { CTranscriptLocationTranslator t(&sessions, &tx, true); }
    EXPECT_EQ(&tx, sessions.closed);
}

}  // namespace
