// The transcript print handlers: sheets printed to PDF and read back with
// pdfinfo and pdftotext -bbox (text and where it lands), full size and
// condensed; the bolding modes; the identity footer; page numbers of
// front-matter pages; the cover part's sheet mapping.
#include "image/ui/imagedraw.h"
#include "platform/print/printers.h"
#include "picture/sigbmp.h"
#include "print/tests/printpdf.h"
#include "print/ui/printstate.h"
#include "print/ui/fenbrooktxprinthandler.h"
#include "print/ui/txprinthandler.h"
#include "testsupport/tool.h"
#include "transcript/themes/themesd.h"
#include "image/sigimage.h"
#include "transcript/tests/memtxfile.h"
#include "transcript/tests/tifffixture.h"
#include "util/guid.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <regex>

using namespace qvprint;
using ::testing::HasSubstr;

namespace txprinttest {

// Boxes are measured from the top left of the page with y growing downwards, so a smaller yMin is
// higher on the sheet. A Letter page is 612 x 792 points.
struct SWord {
    int page;
    double xMin, yMin, xMax, yMax;
    std::string text;
};

// The words of a PDF with their boxes (points), page by page from 1.
std::vector<SWord> ReadWords(const std::string& pdf)
{
    std::vector<SWord> words;
    const auto html = qvtest::RunToolText({"pdftotext", "-bbox", pdf, "-"});
    if (!html)
        return words;
    // Two alternatives in one pattern: a page's opening tag, which fills no group, or a word with
    // its four coordinates and text. One pass then meets pages and words in document order.
    const std::regex token(R"re(<page |<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="([0-9.]+)">([^<]*)</word>)re");
    int page = 0;
    for (auto it = std::sregex_iterator(html->begin(), html->end(), token); it != std::sregex_iterator(); ++it) {
        const std::smatch& m = *it;
        // An empty first group means the match is a page tag. The count goes up before that page's
        // words arrive, so the first page is 1.
        if (!m[1].matched) {
            ++page;
            continue;
        }
        words.push_back({page, std::stod(m[1]), std::stod(m[2]), std::stod(m[3]), std::stod(m[4]), m[5]});
    }
    return words;
}

// nth counts from 0 among equal words of the page: Find(words, 1, "Q.", 2) passes over two and
// returns the third. The decrement stands last in the condition so that just real matches use it
// up. The result points into the vector, which must outlive it unchanged; nullptr means there are
// too few matches.
const SWord* Find(const std::vector<SWord>& words, int page, const std::string& text, int nth = 0)
{
    for (const SWord& word : words)
        if (word.page == page && word.text == text && nth-- == 0)
            return &word;
    return nullptr;
}

std::string TempPdf(const char* name)
{
    // The process id in the name keeps parallel test runs apart.
    return (std::filesystem::temp_directory_path() / (std::string(name) + std::to_string(::getpid()) + ".pdf"))
        .string();
}

// Records runs of text with the weight of the font they were drawn in.
class CWeightRecorder : public CDC {
public:
    explicit CWeightRecorder(const SDeviceCaps& caps) : CDC(nullptr, caps) {}
    bool ExtTextOut(int x, int y, uint32_t, const SRect*, std::string_view text, const int*) override
    {
        // The text is copied because a view need not outlive the call. Positions are kept as they
        // were passed, in the units of the context's capabilities, so tests can compare them
        // without rendering. Weight 0 means no font was selected.
        runs.push_back({std::string(text), CurrentFont() ? CurrentFont()->Description().weight : 0, x, y});
        return true;
    }
    struct SRun {
        std::string text;
        int weight;
        int x, y;
    };
    std::vector<SRun> runs;
    // Compares whole runs, so "Page 1" does not match a run "Page 10". HasPart is for text that
    // may sit inside a longer run.
    bool Has(const std::string& text) const
    {
        return std::any_of(runs.begin(), runs.end(), [&](const SRun& r) { return r.text == text; });
    }
    bool HasPart(const std::string& text) const
    {
        return std::any_of(runs.begin(), runs.end(),
                           [&](const SRun& r) { return r.text.find(text) != std::string::npos; });
    }
};

// Question and answer lines: "Q.  Question <page>-<n>?" / "A.  Answer <page>-<n>."
void AddQaPage(qvtest::CMemoryTXFile& file, uint32_t number, int lines, uint32_t flags = 0)
{
    CTranscriptPage& page = file.AddPage(number);
    for (int n = 1; n <= lines; ++n) {
        const std::string tag = std::to_string(number) + "-" + std::to_string(n);
        page.AddLine(static_cast<uint8_t>(n), n % 2 ? "Q.  Question " + tag + "?" : "A.  Answer " + tag + ".");
    }
    page.SetPageFlags(flags);
}

// Gives each test a PDF printer of its own and a setup that handlers take by pointer. The setup
// has to outlive the handlers, and a test may change it after making one.
class TXPrintHandler : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_before = SetPrinterSystem(std::make_shared<CPdfPrinters>(
            std::vector<CPdfPrinters::SPrinter>{{"Test Printer", {}, {}, 300}}, "Test Printer"));
        // Single spacing and bolding mode 3, which adds no weight while speaker bolding is off,
        // give the tests plain text to start from.
        m_setup.nDoubleSpacing = 0;
        m_setup.nTextBold = 3;
    }
    void TearDown() override
    {
        // The earlier printer system comes back even after a failed assertion, since TearDown
        // still runs. The PDFs stay on disk when QV_KEEP_PDF is set, for looking at a failure.
        SetPrinterSystem(m_before);
        for (const std::string& pdf : m_pdfs)
            if (!std::getenv("QV_KEEP_PDF")) std::filesystem::remove(pdf);
    }

    // Prints every sheet of the handler; the number of sheets.
    int PrintToPdf(CPreviewHandler& handler, const std::string& pdf)
    {
        // Noted before printing, so a file left half written by a failed print is removed as well.
        m_pdfs.push_back(pdf);
        return printtest::PrintSheetsToPdf(handler, pdf, "Transcript");
    }

    // At 300 dpi the sheet is 2550 x 3300 units, and the quarter-inch offsets are 75 units.
    static SDeviceCaps Letter() { return SDeviceCaps::ForSheet(300, 300, 8.5, 11.0, 0.25, 0.25); }

    CTxPS m_setup{CHdrFtr()};
    std::shared_ptr<IPrinterSystem> m_before;
    std::vector<std::string> m_pdfs;
};

}  // namespace txprinttest

using namespace txprinttest;

TEST_F(TXPrintHandler, FullSizeSheetsCarryTheNumberedLinesInOrder)
{
    qvtest::CMemoryTXFile file;
    AddQaPage(file, 1, 25);
    AddQaPage(file, 2, 25);
    CTXAuxData aux;
    aux.szTitle = "Deposition of Jones";
    m_setup.nFirstPageLineNumber = 0;  // the first page numbered too
    CTXPrintHandler handler(&file, &aux, 0, &m_setup);
    EXPECT_EQ(handler.GetDocumentTitle(), "Deposition of Jones");
    EXPECT_EQ(handler.GetFirstPageNumber(), 1);
    EXPECT_EQ(handler.GetLastPageNumber(0), 2);

    const std::string pdf = TempPdf("qv_txprint_full_");
    EXPECT_EQ(PrintToPdf(handler, pdf), 2);
    // The memory file counts the pages handed out and not yet returned; a handler that keeps one
    // leaves this above 0.
    EXPECT_EQ(file.held, 0) << "every page read is given back";
    if (!qvtest::ToolOrSkip("pdftotext"))
        return;
    const auto info = qvtest::RunToolText({"pdfinfo", pdf});
    ASSERT_TRUE(info);
    // The number of blanks after the colon is pdfinfo's column padding, so the pattern takes one
    // or more.
    EXPECT_THAT(*info, ::testing::ContainsRegex("Pages: +2"));

    const std::vector<SWord> words = ReadWords(pdf);
    for (int page = 1; page <= 2; ++page) {
        double lastY = 0;
        for (int n = 1; n <= 25; ++n) {
            // pdftotext splits at blanks, so "Q.  Question 1-3?" yields the word "1-3?". The mark
            // belongs to it: "?" on odd lines, "." on even ones.
            const std::string tag = std::to_string(page) + "-" + std::to_string(n) + (n % 2 ? "?" : ".");
            const SWord* text = Find(words, page, tag);
            ASSERT_TRUE(text) << "page " << page << " line " << n;
            EXPECT_GT(text->yMin, lastY) << "lines run down the page";
            lastY = text->yMin;
            // The line number sits left of the text on the same row.
            const SWord* label = Find(words, page, n % 2 ? "Q." : "A.", (n - 1) / 2);
            ASSERT_TRUE(label);
            bool numbered = false;
            // The same digits may stand elsewhere on the sheet, for instance in a page number. A
            // word counts as the line number when it shares the label's row within 2 points and
            // ends before the label begins.
            for (const SWord& w : words)
                if (w.page == page && w.text == std::to_string(n) && std::abs(w.yMin - label->yMin) < 2 &&
                    w.xMax < label->xMin)
                    numbered = true;
            EXPECT_TRUE(numbered) << "line number " << n << " on page " << page;
        }
        // Twenty-five lines fill most of the text height of a letter sheet.
        EXPECT_GT(lastY, 400.0);
        // 3 - page is the other page: sheet 1 must not hold "2-1?", nor sheet 2 "1-1?".
        EXPECT_EQ(Find(words, page, std::to_string(3 - page) + "-1?"), nullptr) << "one page per sheet";
    }
}

TEST_F(TXPrintHandler, CondensedSheetsPlaceFourPagesInTheirQuarters)
{
    qvtest::CMemoryTXFile file;
    for (uint32_t p = 1; p <= 5; ++p)
        AddQaPage(file, p, 25);
    CTxPS condensed(CHdrFtr(), {}, {}, true);
    // Two columns by two rows put four pages on a sheet, so five pages need 2 sheets, the second
    // holding one page.
    condensed.nTranscriptColumns = 2;
    condensed.nTranscriptRows = 2;
    condensed.nDoubleSpacing = 0;
    CTXPrintHandler handler(&file, nullptr, 0, &condensed);
    // With no auxiliary data there is no title to take, and the handler falls back to this one.
    EXPECT_EQ(handler.GetDocumentTitle(), "Transcript");

    const std::string pdf = TempPdf("qv_txprint_cond_");
    EXPECT_EQ(PrintToPdf(handler, pdf), 2);
    EXPECT_EQ(file.held, 0);
    if (!qvtest::ToolOrSkip("pdftotext"))
        return;
    const std::vector<SWord> words = ReadWords(pdf);
    // Pages run down the first column, then down the second.
    const SWord* p1 = Find(words, 1, "1-1?");
    const SWord* p2 = Find(words, 1, "2-1?");
    const SWord* p3 = Find(words, 1, "3-1?");
    const SWord* p4 = Find(words, 1, "4-1?");
    ASSERT_TRUE(p1 && p2 && p3 && p4);
    // The centre lines of a Letter sheet in points, 306 across and 396 down, divide it into the
    // four quarters.
    const double midX = 612 / 2.0;
    const double midY = 792 / 2.0;
    EXPECT_LT(p1->xMax, midX);
    EXPECT_LT(p1->yMax, midY);
    // Page 2 lies under page 1, not beside it. Filling by rows would put it at the top right,
    // where page 3 belongs.
    EXPECT_LT(p2->xMax, midX);
    EXPECT_GT(p2->yMin, midY);
    EXPECT_GT(p3->xMin, midX);
    EXPECT_LT(p3->yMax, midY);
    EXPECT_GT(p4->xMin, midX);
    EXPECT_GT(p4->yMin, midY);
    // Every line of a quarter page is there, inside its quarter.
    const SWord* last = Find(words, 1, "1-25?");
    ASSERT_TRUE(last);
    // The last line of page 1 has to end above the middle of the sheet; text too large for its
    // quarter would run into page 2.
    EXPECT_LT(last->yMax, midY);
    EXPECT_GT(last->yMin, p1->yMin);
    // The fifth page starts the second sheet.
    EXPECT_TRUE(Find(words, 2, "5-1?"));
    EXPECT_FALSE(Find(words, 1, "5-1?"));
}

TEST(TXPrintHandlerBolding, ModesPickWholeLinesOrLabels)
{
    using Heavy = CTXPrintHandler::Heavy;
    const uint32_t q = SPEECH_CLASSIFIED | SPEECH_QUESTION | SPEECH_QA_START;
    // A continued question: the same classification without the start flag. Whole-line bolding
    // covers it, label bolding does not.
    const uint32_t qMore = SPEECH_CLASSIFIED | SPEECH_QUESTION;
    const uint32_t a = SPEECH_CLASSIFIED | SPEECH_ANSWER | SPEECH_QA_START;
    const uint32_t speaker = SPEECH_CLASSIFIED | SPEECH_COLLOQUY | SPEECH_COLLOQUY_START;
    // In these cases modes 0, 1, 2 and 4 make whole lines heavy, and 5, 6 and 7 the label alone.
    // Mode 3 does nothing unless speaker bolding is on, which makes the speaker's line heavy. A
    // label needs the start flag as well as the text: "Quite so." has the flag but no label, "Q.
    // not a start" the label but no flag.
    struct Case {
        int mode;
        bool speakerBolding;
        uint32_t flags;
        const char* text;
        Heavy expected;
    } cases[] = {
        {2, false, speaker, "MR. SMITH: Objection.", Heavy::kAll},
        {0, false, q, "Q.  Where?", Heavy::kAll},
        {0, false, a, "A.  Here.", Heavy::kNone},
        {1, false, a, "A.  Here.", Heavy::kAll},
        {4, false, qMore, "continued question", Heavy::kAll},
        {5, false, q, "  Q. Where were you?", Heavy::kLabel},
        {5, false, q, "Quite so.", Heavy::kNone},
        {5, false, qMore, "Q. not a start", Heavy::kNone},
        {5, false, a, "A.  Here.", Heavy::kNone},
        {6, false, a, "A:  Here.", Heavy::kLabel},
        {7, false, q, "Q.  Where?", Heavy::kLabel},
        {7, false, a, "A.  Here.", Heavy::kLabel},
        {3, false, q, "Q.  Where?", Heavy::kNone},
        {3, true, speaker, "MR. SMITH: Objection.", Heavy::kAll},
        {3, false, speaker, "MR. SMITH: Objection.", Heavy::kNone},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CTXPrintHandler::LineBolding(c.mode, c.speakerBolding, c.flags, c.text), c.expected)
            << c.mode << " " << c.text;
    // Leading blanks count towards the label: two blanks and "Q." make 4.
    EXPECT_EQ(CTXPrintHandler::LabelLength("  Q. Where"), 4u);
    // A label may end the line, but text joined straight to it, as in "A.B", makes it no label,
    // and the length is 0.
    EXPECT_EQ(CTXPrintHandler::LabelLength("A:"), 2u);
    EXPECT_EQ(CTXPrintHandler::LabelLength("A.B"), 0u);
    EXPECT_EQ(CTXPrintHandler::LabelLength("Quite"), 0u);
}

TEST_F(TXPrintHandler, LabelBoldingDrawsTheLabelHeavyAndTheRestNormal)
{
    qvtest::CMemoryTXFile file;
    CTranscriptPage& page = file.AddPage(1);
    page.AddLine(1, "  Q. Where were you?");
    // Starts with a Q but has no mark after it, so it must come out as one run of normal weight.
    page.AddLine(2, "Quite so, I said.");
    m_setup.nTextBold = 5;
    CTXPrintHandler handler(&file, nullptr, 0, &m_setup);
    CWeightRecorder dc(Letter());
    ASSERT_EQ(handler.GetSheetCount(nullptr, &dc), 1);
    ASSERT_TRUE(handler.DrawSheet(&dc, &dc, 0, 2.0f, false, nullptr));
    // The weights are checked just for runs that turn up. Counting the labels, and asking for the
    // two other runs at the end, keeps the test from passing when the line was not split or not
    // drawn.
    int labels = 0;
    for (const auto& run : dc.runs) {
        // The run holds the leading blanks too, the four characters LabelLength reports; the rest
        // starts with the blank after the mark.
        if (run.text == "  Q.") {
            ++labels;
            EXPECT_EQ(run.weight, 900);
        }
        if (run.text == " Where were you?" || run.text == "Quite so, I said.") {
            EXPECT_EQ(run.weight, kFwNormal) << run.text;
        }
    }
    EXPECT_EQ(labels, 1);
    EXPECT_TRUE(dc.Has(" Where were you?"));
    EXPECT_TRUE(dc.Has("Quite so, I said."));
}

TEST_F(TXPrintHandler, FrontMatterPagesKeepTheirNumberBandEmpty)
{
    qvtest::CMemoryTXFile file;
    // The flag takes the number off the page, not the page out of the print: three sheets are
    // still expected.
    AddQaPage(file, 1, 5, TXPAGE_NO_PAGE_NUMBER);
    AddQaPage(file, 2, 5);
    AddQaPage(file, 3, 5);
    m_setup.nPageNumInMargin = 0;  // each page draws its own number
    CTXPrintHandler handler(&file, nullptr, 0, &m_setup);
    // Starting values that no count can have, so both must be written by the call.
    int lead = -1;
    int trail = -1;
    handler.GetLeadTrailPages(lead, trail);
    // Counts the unnumbered pages at the front and at the back: page 1 carries the flag, page 3
    // does not.
    EXPECT_EQ(lead, 1);
    EXPECT_EQ(trail, 0);
    CWeightRecorder dc(Letter());
    ASSERT_EQ(handler.GetSheetCount(nullptr, &dc), 3);
    for (int sheet = 0; sheet < 3; ++sheet)
        ASSERT_TRUE(handler.DrawSheet(&dc, &dc, sheet, 2.0f, false, nullptr));
    // All three sheets went into one recorder, so a missing "Page 1" means that no sheet drew it.
    EXPECT_FALSE(dc.Has("Page 1"));
    EXPECT_TRUE(dc.Has("Page 2"));
    EXPECT_TRUE(dc.Has("Page 3"));
    EXPECT_EQ(file.held, 0);
}

TEST_F(TXPrintHandler, IdentityFooterStacksSignaturesAndOnlyThenTakesTextSpace)
{
    qvtest::CMemoryTXFile file;
    AddQaPage(file, 1, 25);
    CTXAuxData aux;
    auto dc = CDC::ForInformation(Letter());
    // The printable area at 300 dpi: 75 units, a quarter inch, in from each edge of a 2550 x 3300
    // sheet.
    const SRect paper{75, 75, 2475, 3225};

    // No GUID, no signature details: nothing, and the text keeps its room.
    m_setup.nPrintSigDetails = 0;
    m_setup.nPrintUniqueID = 1;
    {
        CTXPrintHandler handler(&file, &aux, 0, &m_setup);
        EXPECT_TRUE(handler.IdentityFooterLines().empty());
        SRect text{150, 150, 2400, 3200};
        handler.DrawIdentityFooter(dc.get(), dc.get(), 2.0f, paper, text, true);
        // The text rectangle goes in and comes back with its bottom raised by the room the footer
        // takes. With no footer lines it has to stay at 3200.
        EXPECT_EQ(text.bottom, 3200);
    }
    // A GUID of the digit '0' throughout counts as none.
    std::memset(&aux.TxGuid, '0', sizeof aux.TxGuid);
    EXPECT_TRUE(CTXPrintHandler(&file, &aux, 0, &m_setup).IdentityFooterLines().empty());

    ASSERT_TRUE(ParseGuid("6B29FC40-CA47-1067-B31D-00DD010662DA", aux.TxGuid));
    aux.SignatureCount = 2;
    aux.Signatures[0].szText3 = "Ann Reporter";
    aux.Signatures[0].szText4 = "Springfield";
    aux.Signatures[1].szText3 = "Bob Notary";
    // A line break inside a field would break the one-line footer entry. Each of the two
    // characters becomes a blank, hence the double blank in "Shelby  ville".
    aux.Signatures[1].szText4 = "Shelby\r\nville";
    // The footer test needs the signed flag, the signature entries and nPrintSigDetails together.
    aux.dwFlags |= kTXFlagSigned;
    m_setup.nPrintSigDetails = 1;
    CTXPrintHandler handler(&file, &aux, 0, &m_setup);
    const std::vector<std::string> lines = handler.IdentityFooterLines();
    // One line for the GUID and one for each of the two signatures. The signatures follow in list
    // order from index 1; the GUID is looked up in the printed sheet below.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1], "Electronically signed by Ann Reporter (Springfield)");
    EXPECT_EQ(lines[2], "Electronically signed by Bob Notary (Shelby  ville)");
    SRect text{150, 150, 2400, 3200};
    handler.DrawIdentityFooter(dc.get(), dc.get(), 2.0f, paper, text, false);
    // 50 units at 300 dpi are a sixth of an inch, 12 points: the room given up has to be at least
    // about a line of text.
    EXPECT_LT(text.bottom, 3200 - 50) << "the text stops above the footer";

    const std::string pdf = TempPdf("qv_txprint_id_");
    EXPECT_EQ(PrintToPdf(handler, pdf), 1);
    if (!qvtest::ToolOrSkip("pdftotext"))
        return;
    const std::vector<SWord> words = ReadWords(pdf);
    // Find compares whole words, which works here because the formatted GUID contains no blank.
    std::string guidText = FormatGuid(aux.TxGuid);
    const SWord* guid = Find(words, 1, guidText);
    ASSERT_TRUE(guid) << guidText;
    EXPECT_GT(guid->xMin, 612 / 2.0) << "at the right";
    // 54 points are three quarters of an inch, so the GUID has to start below 738 of the sheet's
    // 792 points.
    EXPECT_GT(guid->yMin, 792 - 54.0) << "at the foot";
    const SWord* ann = Find(words, 1, "Reporter");
    const SWord* bob = Find(words, 1, "Notary");
    ASSERT_TRUE(ann && bob);
    EXPECT_LT(ann->xMin, 612 / 2.0);
    // Signatures grow upwards from the foot. The one point of slack allows the boxes of
    // neighbouring lines to touch.
    EXPECT_LT(bob->yMax, ann->yMin + 1) << "the second signature stacks above the first";
    const SWord* lastLine = Find(words, 1, "1-25?");
    ASSERT_TRUE(lastLine);
    // The second signature is the upper of the two, so it is the edge that the last text line must
    // stay above.
    EXPECT_LT(lastLine->yMax, bob->yMin) << "no text under the footer";
}

namespace txprinttest {

// A cover part of a given number of sheets that records what it drew.
class CCoveredHandler : public CTXAndCoverPrintHandler {
public:
    // Passes no auxiliary data, so the cover sheets come from the two overrides below and not from
    // a transcript's own cover.
    CCoveredHandler(CTXFile* file, CBasePS* setup, int covers)
        : CTXAndCoverPrintHandler(file, nullptr, 0, setup), m_nCovers(covers)
    {
    }
    std::vector<int> coversDrawn;

protected:
    int CoverSheetCount(QWidget*, CDC*) override { return m_nCovers; }
    bool DrawCoverSheet(CDC*, CDC*, int sheet, float, bool, void*) override
    {
        // Keeps the sheet number as the base class passes it, which shows both the order of the
        // covers and that transcript sheets do not come here.
        coversDrawn.push_back(sheet);
        return true;
    }

private:
    int m_nCovers;
};

// Exists to fire events; it has no behaviour of its own.
class CSender : public CEventProducer {
public:
    std::string ProducerName() const override { return "test"; }
};

}  // namespace txprinttest

TEST_F(TXPrintHandler, CoverSheetsComeFirstAndShiftTheTranscript)
{
    qvtest::CMemoryTXFile file;
    for (uint32_t p = 1; p <= 3; ++p)
        AddQaPage(file, p, 5);
    CWeightRecorder dc(Letter());
    {
        CTXPrintHandler plain(&file, nullptr, 0, &m_setup);
        CTXAndCoverPrintHandler covered(&file, nullptr, 0, &m_setup);
        EXPECT_EQ(covered.GetSheetCount(nullptr, &dc), plain.GetSheetCount(nullptr, &dc))
            << "without a drawn cover the sheets are the transcript's";
        EXPECT_EQ(covered.GetStoredPrintType(), 7);
    }
    CCoveredHandler handler(&file, &m_setup, 2);
    // Two covers and three transcript pages.
    EXPECT_EQ(handler.GetSheetCount(nullptr, &dc), 5);
    EXPECT_EQ(handler.GetCoverPageCount(), 2);
    EXPECT_EQ(handler.GetFirstPageNumber(), 1);
    // Page numbers are the transcript's own: the covers add sheets but leave the range at 1 to 3.
    EXPECT_EQ(handler.GetLastPageNumber(0), 3);
    // Numbers up to the cover count lead to the cover sheets themselves, 1 to sheet 0 and 2 to
    // sheet 1. Number 3 is past them and goes to its own index plus the covers, 2 + 2 = 4.
    EXPECT_EQ(handler.PageNumberToSheet(1, 0), 0);
    EXPECT_EQ(handler.PageNumberToSheet(2, 0), 1);
    EXPECT_EQ(handler.PageNumberToSheet(3, 0), 2 + 2);
    for (int sheet = 0; sheet < 5; ++sheet)
        ASSERT_TRUE(handler.DrawSheet(&dc, &dc, sheet, 2.0f, false, nullptr));
    // Each cover is drawn once and in order, although five sheets were requested.
    EXPECT_EQ(handler.coversDrawn, (std::vector<int>{0, 1}));
    EXPECT_TRUE(dc.HasPart("Question 3-1?"));

    // The handler holds a pointer to this setup, so the change reaches it at the next count: 5 - 2
    // = 3 sheets, and page 1 is sheet 0 again.
    m_setup.nNoCoverPagePrint = 1;
    EXPECT_EQ(handler.GetSheetCount(nullptr, &dc), 3);
    EXPECT_EQ(handler.PageNumberToSheet(1, 0), 0);

    // A change of the transcript setups lays the handler out again.
    handler.SetLayoutDirty(false);
    CSender sender;
    // The sender is never connected to the handler here; the event has to reach it through its id
    // and code.
    sender.FireSimple(CTXAndCoverPrintHandler::kFullSizeSetupChanged + 0, CTXAndCoverPrintHandler::kSetupChangedCode);
    EXPECT_TRUE(handler.IsLayoutDirty());
    handler.SetLayoutDirty(false);
    // The same code under another id must leave the layout alone: the handler looks at both.
    sender.FireSimple(14300, CTXAndCoverPrintHandler::kSetupChangedCode);
    EXPECT_FALSE(handler.IsLayoutDirty());
    sender.FireSimple(CTXAndCoverPrintHandler::kCondensedSetupChanged, CTXAndCoverPrintHandler::kSetupChangedCode);
    EXPECT_TRUE(handler.IsLayoutDirty());
}

TEST_F(TXPrintHandler, TheTranscriptsOwnCoverPrintsOnTheFirstSheet)
{
    qvtest::CMemoryTXFile file;
    AddQaPage(file, 1, 5);
    CTXAuxData aux;
    const std::string cover = "{\\rtf1\\ansi\\fs28 Deposition of the witness\\par}";
    // The length is given without a terminating zero; the cover is the RTF text alone.
    ASSERT_TRUE(aux.CoverPageRtf.Assign(cover.data(), static_cast<uint32_t>(cover.size())));
    CTXAndCoverPrintHandler handler(&file, &aux, 0, &m_setup);
    const std::string pdf = TempPdf("qv_txprint_cover_");
    // One cover sheet and one transcript page. The cover count is read after printing, when the
    // sheets have been counted.
    ASSERT_EQ(PrintToPdf(handler, pdf), 2);
    EXPECT_EQ(handler.GetCoverPageCount(), 1);
    if (!qvtest::ToolOrSkip("pdftotext"))
        return;
    const auto first = qvtest::RunToolText({"pdftotext", "-f", "1", "-l", "1", pdf, "-"});
    const auto second = qvtest::RunToolText({"pdftotext", "-f", "2", "-l", "2", pdf, "-"});
    ASSERT_TRUE(first && second);
    EXPECT_THAT(*first, HasSubstr("Deposition of the witness"));
    // Cover and transcript may not share a sheet.
    EXPECT_THAT(*first, ::testing::Not(HasSubstr("Question 1-1?")));
    EXPECT_THAT(*second, HasSubstr("Question 1-1?"));

    m_setup.nNoCoverPagePrint = 1;
    // With the cover switched off, the same transcript and auxiliary data give just the one page.
    CTXAndCoverPrintHandler uncovered(&file, &aux, 0, &m_setup);
    EXPECT_EQ(PrintToPdf(uncovered, TempPdf("qv_txprint_uncovered_")), 1);
}

namespace txprinttest {

// An appended word index of a fixed number of pages that records what it
// was asked to draw.
class CIndexPart : public CPreviewHandler {
public:
    explicit CIndexPart(int pages) : m_nPages(pages) {}
    int GetSheetCount(QWidget*, CDC*) override { return m_nPages; }
    std::string GetDocumentTitle() override { return "Index"; }
    bool DrawSheet(CDC*, CDC*, int sheet, float, bool, void* job) override
    {
        // The job pointer carries a number here and not an address, so it is turned back into an
        // integer and never followed.
        drawn.emplace_back(sheet, reinterpret_cast<intptr_t>(job));
        return true;
    }
    std::vector<std::pair<int, intptr_t>> drawn;

private:
    int m_nPages;
};

}  // namespace txprinttest

TEST_F(TXPrintHandler, BundleHandlerAppendsTheWordIndexOnItsOwnSheet)
{
    qvtest::CMemoryTXFile file;
    // An odd number of pages, so that a duplex job needs a padding sheet before the index.
    for (uint32_t p = 1; p <= 37; ++p)
        AddQaPage(file, p, 3);
    CWeightRecorder dc(Letter());

    // Without AppendWordIndex the document ends with the transcript.
    {
        auto part = std::make_unique<CIndexPart>(4);
        // The handler takes ownership of the part. This plain pointer still reads the records and
        // is valid as long as the handler lives.
        CIndexPart* index = part.get();
        cui::CFenbrookTXPrintHandler handler(&file, nullptr, 0, &m_setup, false, std::move(part));
        // Duplex is on, yet there is no padding: 37 pages stay 37 sheets when no index follows.
        EXPECT_EQ(handler.GetSheetCount(nullptr, nullptr, &dc, true), 37);
        EXPECT_EQ(handler.GetAppendedIndexPageCount(), 0);
        EXPECT_EQ(handler.GetLastPageNumber(0), 37);
        ASSERT_TRUE(handler.DrawSheet(&dc, &dc, 36, 2.0f, false, nullptr));
        // The print type follows the sheet last drawn: 1 for a transcript sheet here, 3 for an
        // index sheet further down.
        EXPECT_EQ(handler.GetPrintType(), 1);
        EXPECT_TRUE(index->drawn.empty());
    }

    m_setup.nAppendWordIndex = 1;
    auto part = std::make_unique<CIndexPart>(4);
    CIndexPart* index = part.get();
    cui::CFenbrookTXPrintHandler handler(&file, nullptr, 0, &m_setup, false, std::move(part));
    // A duplex job: page 38 prints blank and the index begins on page 39.
    EXPECT_EQ(handler.GetSheetCount(nullptr, nullptr, &dc, true), 38 + 4);
    // The padding sheet counts as the transcript's, 37 + 1 = 38, so the index starts at sheet
    // index 38.
    EXPECT_EQ(handler.GetTranscriptPageCount(), 38);
    EXPECT_EQ(handler.GetAppendedIndexPageCount(), 4);
    // Drops what the earlier handler drew, so that an empty list speaks for the padding sheet
    // alone.
    dc.runs.clear();
    ASSERT_TRUE(handler.DrawSheet(&dc, &dc, 37, 2.0f, false, nullptr));
    EXPECT_TRUE(dc.runs.empty()) << "the padding sheet is blank";
    EXPECT_TRUE(index->drawn.empty());
    // The index is asked for its own sheet, 38 - 38 = 0. The job value it receives is 38, not the
    // 1 handed in here.
    ASSERT_TRUE(handler.DrawSheet(&dc, &dc, 38, 2.0f, false, reinterpret_cast<void*>(intptr_t{1})));
    EXPECT_EQ(handler.GetPrintType(), 3);
    ASSERT_EQ(index->drawn.size(), 1u);
    EXPECT_EQ(index->drawn[0].first, 0);
    EXPECT_EQ(index->drawn[0].second, 38) << "the index goes on from the transcript's last page number";

    // Without duplex it begins on page 38.
    EXPECT_EQ(handler.GetSheetCount(nullptr, nullptr, &dc, false), 37 + 4);
    // The index pages go on with the transcript's numbers, 38 to 41, and each number leads to the
    // sheet one below it.
    EXPECT_EQ(handler.GetLastPageNumber(0), 41);
    EXPECT_EQ(handler.PageNumberToSheet(38, 0), 37);
    EXPECT_EQ(handler.PageNumberToSheet(41, 0), 40);
    EXPECT_EQ(handler.PageNumberToSheet(5, 0), 4);
    ASSERT_TRUE(handler.DrawSheet(&dc, &dc, 2, 2.0f, false, nullptr));
    // The handler last drew an index sheet with type 3; drawing a transcript sheet has to bring
    // the type back.
    EXPECT_EQ(handler.GetPrintType(), 1);
    EXPECT_TRUE(dc.HasPart("Question 3-1?"));

    // No setup given: the theme's, condensed when asked.
    cui::CFenbrookTXPrintHandler condensed(&file, nullptr, 0, nullptr, true, nullptr);
    EXPECT_EQ(condensed.GetPrintSetup(), printstate::GetThemeSetup(ThemePrintType::kCondensedTranscript));
    // Choosing the sheet is enough to set the type; nothing needs to be drawn.
    condensed.SetCurrentSheet(0);
    EXPECT_EQ(condensed.GetPrintType(), 2);
}

namespace txprinttest {

// A transcript whose longest timestamp is known without a file.
class CStampedFile : public qvtest::CMemoryTXFile {
public:
    // Eight characters, the length of a stamp such as "10:01:02", give the timestamp column its
    // width.
    int32_t GetMaxText2Width() override { return 8; }
};

// Returns the first run that equals the text as a whole, or nullptr. It points into the recorder's
// list, so it must not be used after that list is cleared or more is drawn.
const CWeightRecorder::SRun* RunOf(const CWeightRecorder& dc, const std::string& text)
{
    for (const auto& run : dc.runs)
        if (run.text == text)
            return &run;
    return nullptr;
}

}  // namespace txprinttest

TEST_F(TXPrintHandler, TimestampsLineNumbersAndTextKeepTheirColumns)
{
    CStampedFile file;
    CTranscriptPage& page = file.AddPage(1);
    page.AddLine(1, "First line.", "10:01:02");
    page.AddLine(2, "Second line.", "10:01:09");
    m_setup.nFirstPageLineNumber = 0;
    // 0 puts the timestamps to the left of the line numbers, 1 to the right of the text, and -1
    // turns them off.
    for (int mode : {0, 1, -1}) {
        m_setup.nTimeStampMode = mode;
        CTXPrintHandler handler(&file, nullptr, 0, &m_setup);
        // A recorder for each mode, since a stamp left from an earlier one would be found when
        // timestamps are off.
        CWeightRecorder dc(Letter());
        ASSERT_EQ(handler.GetSheetCount(nullptr, &dc), 1);
        ASSERT_TRUE(handler.DrawSheet(&dc, &dc, 0, 2.0f, false, nullptr));
        const auto* stamp = RunOf(dc, "10:01:02");
        // RunOf wants the whole run, so "1" finds the line number and not a stamp or a page number
        // containing that digit.
        const auto* number = RunOf(dc, "1");
        const auto* text = RunOf(dc, "First line.");
        ASSERT_TRUE(number && text) << mode;
        EXPECT_LT(number->x, text->x) << mode;
        EXPECT_EQ(number->y, text->y) << mode;
        if (mode == -1) {
            EXPECT_EQ(stamp, nullptr) << "timestamps off";
            continue;
        }
        ASSERT_TRUE(stamp) << mode;
        EXPECT_EQ(stamp->y, text->y);
        if (mode == 0)
            EXPECT_LT(stamp->x, number->x) << "timestamps first on the left";
        else
            EXPECT_GT(stamp->x, text->x) << "timestamps on the right";
    }
}

TEST_F(TXPrintHandler, DoubleSpacingAndLineFeedsMoveDownByRows)
{
    qvtest::CMemoryTXFile file;
    CTranscriptPage& page = file.AddPage(1);
    page.AddLine(1, "Alpha.");
    page.AddLine(2, "Bravo.");
    // One transcript line of two rows: the line feed starts a new row but not a new line, which is
    // where double spacing makes a difference.
    page.AddLine(3, "Charlie\nDelta.");
    page.AddLine(4, "Echo.");
    // Returns three distances down the page: from one line to the next, between the two rows of
    // one line, and from its second row to the line after.
    auto gaps = [&](int doubleSpacing) {
        m_setup.nDoubleSpacing = doubleSpacing;
        CTXPrintHandler handler(&file, nullptr, 0, &m_setup);
        CWeightRecorder dc(Letter());
        EXPECT_EQ(handler.GetSheetCount(nullptr, &dc), 1);
        EXPECT_TRUE(handler.DrawSheet(&dc, &dc, 0, 2.0f, false, nullptr));
        const auto* a = RunOf(dc, "Alpha.");
        const auto* b = RunOf(dc, "Bravo.");
        const auto* c = RunOf(dc, "Charlie");
        const auto* d = RunOf(dc, "Delta.");
        const auto* e = RunOf(dc, "Echo.");
        EXPECT_TRUE(a && b && c && d && e);
        // The lambda returns a value, so it cannot use ASSERT. The empty list makes the size
        // checks below stop the test before anything is indexed.
        if (!(a && b && c && d && e))
            return std::vector<int>{};
        EXPECT_EQ(c->x, d->x) << "a row after a line feed starts at the text column";
        return std::vector<int>{b->y - a->y, d->y - c->y, e->y - d->y};
    };
    const std::vector<int> single = gaps(0);
    const std::vector<int> twice = gaps(1);
    ASSERT_EQ(single.size(), 3u);
    ASSERT_EQ(twice.size(), 3u);
    EXPECT_GT(single[0], 0);
    EXPECT_EQ(single[1], single[0]) << "the second row of a line is one row down";
    EXPECT_EQ(single[2], single[0]);
    // With a row height of r the three gaps are r, r, r at single spacing and 2r, r, 2r at double
    // spacing.
    EXPECT_EQ(twice[1], twice[0] / 2) << "rows of one line stay one row apart";
    EXPECT_EQ(twice[2], twice[0]);
    EXPECT_GT(twice[0], single[0]);
}

namespace txprinttest {

// A handler whose first signature has a plain blue picture 1 x 0.5 inch.
class CSignedHandler : public CTXPrintHandler {
public:
    using CTXPrintHandler::CTXPrintHandler;
    std::shared_ptr<CSigBmp> GetSignatureBitmap(int index) override
    {
        // Other signatures get an empty pointer, which stands for no picture.
        if (index != 0)
            return {};
        QImage blue(100, 50, QImage::Format_RGB32);
        blue.fill(qRgb(0, 0, 255));
        const TXGlobalHandle dib = DIBFromBitmapHandle(blue, 0, 24, 0);
        return std::make_shared<CSigBmp>(dib.get(), EBitmapContent::kSignature);
    }
};

// The box of the pixels of one colour (empty: none).
QRect PixelsOf(const QImage& image, QRgb colour)
{
    // Starts as a null rectangle, and uniting that with a pixel gives the pixel's own box. The
    // masks leave the alpha byte out of the comparison. Colours must match exactly, so blended
    // edge pixels stay outside the box and widths need some slack.
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF))
                box |= QRect(x, y, 1, 1);
    return box;
}

}  // namespace txprinttest

TEST_F(TXPrintHandler, SignaturePictureAndSealSitAtTheAnchor)
{
    qvtest::CMemoryTXFile file;
    AddQaPage(file, 1, 25);
    CTXAuxData aux;
    aux.SignatureCount = 1;
    aux.Signatures[0].szText3 = "Ann Reporter";
    aux.dwFlags |= kTXFlagSigned;
    aux.ExtraItems.push_back({0, 20u | (10u << 16), {}});  // page 0, line 20, column 10
    // The loader belongs to the class, not to one handler, so it serves every handler made below
    // and is cleared at the end of the test.
    CTXPrintHandler::SetSealLoader([] {
        QImage red(125, 125, QImage::Format_RGB32);
        red.fill(qRgb(255, 0, 0));
        return red;
    });
    // Prints the one page on a 100-dpi image, where one pixel is a hundredth of an inch, with the
    // picture and the seal switched separately.
    auto draw = [&](bool image, bool seal) {
        m_setup.bPrintSigImage = image;
        m_setup.bPrintSeal = seal;
        CSignedHandler handler(&file, &aux, 0, &m_setup);
        QImage sheet(850, 1100, QImage::Format_RGB32);
        sheet.fill(Qt::white);
        {
            // The inner block ends the context, and with it the drawing, before the image is
            // returned.
            auto dc = CDC::ForImage(sheet, SDeviceCaps::ForSheet(100, 100, 8.5, 11.0, 0.25, 0.25));
            EXPECT_EQ(handler.GetSheetCount(nullptr, dc.get()), 1);
            EXPECT_TRUE(handler.DrawSheet(dc.get(), dc.get(), 0, 2.0f, false, nullptr));
        }
        return sheet;
    };
    const QImage both = draw(true, true);
    const QRect blue = PixelsOf(both, qRgb(0, 0, 255));
    const QRect red = PixelsOf(both, qRgb(255, 0, 0));
    ASSERT_FALSE(blue.isEmpty());
    ASSERT_FALSE(red.isEmpty());
    // One inch at 100 dpi. The seal's 125 pixels correspond to an inch and a quarter.
    EXPECT_NEAR(blue.width(), 100, 3);
    EXPECT_NEAR(red.width(), 125, 3);
    EXPECT_GE(red.left(), blue.right() - 2) << "the seal starts after the picture";
    EXPECT_GT(blue.top(), 400) << "on line 20, below the first nineteen";
    EXPECT_LT(blue.top(), 520);
    // An inch for the margin and at least 5 pixels for each of the ten columns: more than 150.
    EXPECT_GT(blue.left(), 100 + 10 * 5) << "ten columns into the text";

    // Each switch is turned off in turn while the other stays on, and the picture it controls has
    // to vanish.
    EXPECT_TRUE(PixelsOf(draw(false, true), qRgb(0, 0, 255)).isEmpty());
    EXPECT_TRUE(PixelsOf(draw(true, false), qRgb(255, 0, 0)).isEmpty());

    // A missing seal is logged and the page prints without it.
    CTXPrintHandler::SetSealLoader([] { return QImage(); });
    const QImage noSeal = draw(true, true);
    EXPECT_TRUE(PixelsOf(noSeal, qRgb(255, 0, 0)).isEmpty());
    // A seal that cannot be loaded may not take the signature picture with it.
    EXPECT_FALSE(PixelsOf(noSeal, qRgb(0, 0, 255)).isEmpty());
    CTXPrintHandler::SetSealLoader({});
}

TEST_F(TXPrintHandler, BundleHandlerMakesTransparentSignatureAndSealImages)
{
    qvtest::CMemoryTXFile file;
    AddQaPage(file, 1, 5);
    CTXAuxData aux;
    aux.SignatureCount = 2;
    // Two signatures but one picture, so index 1 is a real signature with nothing to show, and
    // index 2 lies past the list.
    aux.SigPictureCount = 1;
    // Three bytes for each of the 4 x 2 pixels, 24 zeros in all: a black picture.
    aux.SigPictures[0].Data = txtest::MakeRgbTiff(4, 2, std::vector<uint8_t>(4 * 2 * 3, 0));
    cui::CFenbrookTXPrintHandler handler(&file, &aux, 0, &m_setup, false, nullptr);
    const auto picture = handler.GetSignatureBitmap(0);
    ASSERT_TRUE(picture);
    // The cast succeeds just for the bundle's own picture class; a plain CSigBmp would give an
    // empty pointer.
    EXPECT_TRUE(std::dynamic_pointer_cast<QvImage::CPvxSignatureImage>(picture));
    EXPECT_EQ(picture->Content(), EBitmapContent::kSignature);
    EXPECT_FALSE(handler.GetSignatureBitmap(1)) << "a signature without a picture";
    EXPECT_FALSE(handler.GetSignatureBitmap(2)) << "past the list";
    EXPECT_FALSE(handler.GetSignatureBitmap(-1));

    QImage art(8, 8, QImage::Format_RGB32);
    art.fill(Qt::red);
    const TXGlobalHandle bitmap = DIBFromBitmapHandle(art, 0, 32, 0);
    // The seal goes through a separate method with its size given, and has to come out as the same
    // class with the seal's content kind.
    const auto seal = handler.CreateSealBitmap(bitmap.get(), 125, 125);
    ASSERT_TRUE(seal);
    EXPECT_TRUE(std::dynamic_pointer_cast<QvImage::CPvxSignatureImage>(seal));
    EXPECT_EQ(seal->Content(), EBitmapContent::kSeal);
}

TEST_F(TXPrintHandler, PreviewPlacesTextWhereThePrinterWouldScaledByTheZoom)
{
    qvtest::CMemoryTXFile file;
    AddQaPage(file, 1, 25);
    // Lays the page out on the attribute context and draws it on the output context. The printer
    // passes itself as both, the preview a screen and the printer's measurements.
    auto printerPlaces = [&](CDC& output, CDC& attribute, float zoom) {
        CTXPrintHandler handler(&file, nullptr, 0, &m_setup);
        EXPECT_EQ(handler.GetSheetCount(nullptr, &attribute), 1);
        EXPECT_TRUE(handler.DrawSheet(&output, &attribute, 0, zoom, false, nullptr));
    };
    CWeightRecorder printer(Letter());
    printerPlaces(printer, printer, 2.0f);
    // A line near the foot of the page, where an error in the scale shows more than it would on
    // the first line.
    const auto* printed = RunOf(printer, "A.  Answer 1-24.");
    ASSERT_TRUE(printed);

    // A 100 dpi screen at 100 %: a third of the printer's 300 dpi.
    CWeightRecorder screen(SDeviceCaps::ForSheet(100, 100, 8.5, 11.0, 0.25, 0.25));
    auto attribute = CDC::ForInformation(Letter());
    printerPlaces(screen, *attribute, 2.0f);
    const auto* shown = RunOf(screen, "A.  Answer 1-24.");
    ASSERT_TRUE(shown);
    // The preview shows the whole sheet: the printer's origin is a quarter
    // inch (25 screen units) in.
    EXPECT_NEAR(shown->x, printed->x / 3.0 + 25, 2);
    EXPECT_NEAR(shown->y, printed->y / 3.0 + 25, 2);
}

TEST_F(TXPrintHandler, SheetMappingCountsOnlyTheTranscriptsOwnSheets)
{
    // Back matter behind cover sheets: the last sheet still shows the last page.
    qvtest::CMemoryTXFile file;
    AddQaPage(file, 1, 5);
    AddQaPage(file, 2, 5);
    // An unnumbered page at the end, so the sheet mapping has to deal with back matter and covers
    // at once.
    AddQaPage(file, 3, 5, TXPAGE_NO_PAGE_NUMBER);
    CCoveredHandler covered(&file, &m_setup, 2);
    CWeightRecorder dc(Letter());
    ASSERT_EQ(covered.GetSheetCount(nullptr, &dc), 5);
    // Sheet 4 less two covers is transcript index 2, the third page. Taking the covers off twice,
    // or not at all, would miss it.
    ASSERT_TRUE(covered.DrawSheet(&dc, &dc, 4, 2.0f, false, nullptr));
    EXPECT_TRUE(dc.HasPart("Question 3-1?"));

    // Drawing never counts the bundle's sheets again (which would pad a
    // job that is not duplex).
    m_setup.nAppendWordIndex = 1;
    cui::CFenbrookTXPrintHandler handler(&file, nullptr, 0, &m_setup, false, std::make_unique<CIndexPart>(2));
    // Three pages and two index sheets. A duplex count would pad the odd page and give 4 + 2 = 6.
    ASSERT_EQ(handler.GetSheetCount(nullptr, nullptr, &dc, false), 5);
    dc.runs.clear();
    ASSERT_TRUE(handler.DrawSheet(&dc, &dc, 2, 2.0f, false, nullptr));
    EXPECT_TRUE(dc.HasPart("Question 3-1?"));
    // Read after drawing: a recount with padding would have turned this into 4.
    EXPECT_EQ(handler.GetTranscriptPageCount(), 3);
    EXPECT_EQ(handler.GetAppendedIndexPageCount(), 2);
}
