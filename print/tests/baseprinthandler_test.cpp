// The base print handler: sheet counts and page mapping, font kinds, page
// layout and the margin question, and sheets drawn into images and into a
// recording context (what text lands where).
#include "base/caughtexception.h"
#include "base/sdexception.h"
#include "platform/print/printers.h"
#include "print/ui/baseprinthandler.h"
#include "print/ui/printstate.h"
#include "transcript/themes/companyinfo.h"
#include "transcript/themes/stationery.h"
#include "transcript/themes/themesd.h"
#include "image/ui/imagedraw.h"
#include "adapters/ui/modal.h"
#include "util/ui/messagebox.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QImage>

using namespace qvprint;
using ::testing::Contains;
using ::testing::HasSubstr;

namespace {

// Records the runs of text instead of drawing them.
class CRunRecorder : public CDC {
public:
    explicit CRunRecorder(const SDeviceCaps& caps) : CDC(nullptr, caps) {}
    bool ExtTextOut(int x, int y, uint32_t, const SRect*, std::string_view text, const int*) override
    {
        texts.emplace_back(text);
        positions.emplace_back(x, y);
        return true;
    }
    std::vector<std::string> texts;
    std::vector<QPoint> positions;
};

// A document of blank pages; each cell drawn is recorded and filled black.
class CPagesHandler : public CBasePrintHandler {
public:
    CPagesHandler(CTxPS* setup, int pages, int lead = 0, int trail = 0)
        : CBasePrintHandler(0, setup), m_nPages(pages), m_nLead(lead), m_nTrail(trail)
    {
    }
    std::string GetDocumentTitle() override { return "Pages"; }
    int GetPageCount() override { return m_nPages; }
    bool GetLeadTrailPages(int& first, int& last) override
    {
        first = m_nLead;
        last = m_nTrail;
        return true;
    }
    bool GetPageHeaderTexts(int, std::string& header, std::string& footer) override
    {
        header.clear();
        footer.clear();
        return true;
    }
    bool HasStationery() override { return stationery != nullptr; }
    bool IsFullPageStationery() override { return stationery && stationery->GetPosition() == 0; }
    const CStationery* GetStationery() override { return stationery; }
    bool IsDraftCopy() override { return draft; }
    bool DoDrawPage(const SRect& cell, int page, const SPageStyle&) override
    {
        cells.push_back(cell);
        pages.push_back(page);
        if (fill)
            FillRectScaled(m_pOutputDC, m_pAttributeDC, cell, Qt::black, m_fZoom);
        if (reenter)
            reentered = DrawSheet(m_pOutputDC, m_pAttributeDC, 0, m_fZoom, false, nullptr);
        return true;
    }
    bool IsFullSizeSheet() override { return m_bFullSheet; }
    void SetFullSizeSheet(bool full) override { m_bFullSheet = full; }

    std::vector<SRect> cells;
    std::vector<int> pages;
    bool fill = false;
    bool draft = false;
    const CStationery* stationery = nullptr;
    bool reenter = false;
    bool reentered = true;

private:
    int m_nPages;
    int m_nLead;
    int m_nTrail;
    bool m_bFullSheet = true;
};

// Answers the margin question and counts the times it was asked.
class CAnswer : public CPreviewHandlerMessageUI {
public:
    explicit CAnswer(int answer, int* asked) : m_nAnswer(answer), m_pAsked(asked) {}
    int ShowMessage(QWidget*, const std::string& text, const std::string&, unsigned) override
    {
        EXPECT_EQ(text, kMarginQuestion);
        ++*m_pAsked;
        return m_nAnswer;
    }

private:
    int m_nAnswer;
    int* m_pAsked;
};

class BasePrintHandler : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Every question is answered by the tests' own message interface.
        m_noBoxes = std::make_unique<CScopedModalHook>([](QDialog& dialog) {
            ADD_FAILURE() << "a dialog showed: " << dialog.windowTitle().toStdString();
            return 0;
        });
        m_before = SetPrinterSystem(std::make_shared<CPdfPrinters>(
            std::vector<CPdfPrinters::SPrinter>{{"Test Printer", {}, {}, 300}}, "Test Printer"));
    }
    void TearDown() override { SetPrinterSystem(m_before); }

    static std::unique_ptr<CTxPS> Condensed(int columns, int rows)
    {
        auto setup = std::make_unique<CTxPS>(CHdrFtr(), std::string(), std::string(), true);
        setup->nTranscriptColumns = columns;
        setup->nTranscriptRows = rows;
        return setup;
    }
    // A letter sheet at the resolution with a quarter inch not printable.
    static SDeviceCaps Letter(int dpi) { return SDeviceCaps::ForSheet(dpi, dpi, 8.5, 11.0, 0.25, 0.25); }

    std::shared_ptr<IPrinterSystem> m_before;
    std::unique_ptr<CScopedModalHook> m_noBoxes;
};

}  // namespace

TEST_F(BasePrintHandler, NoDefaultPrinterRaises)
{
    auto none = std::make_shared<CPdfPrinters>(std::vector<CPdfPrinters::SPrinter>{}, "");
    auto before = SetPrinterSystem(none);
    CTxPS setup{CHdrFtr()};
    try {
        CPagesHandler handler(&setup, 1);
        ADD_FAILURE() << "no exception";
    } catch (CSDException* caught) {
        const auto e = TakeException(caught);
        EXPECT_EQ(e->GetError(), kNoDefaultPrinterMessage);
    }
    SetPrinterSystem(before);
    CPagesHandler handler(&setup, 1);
    EXPECT_EQ(printstate::GetCurrentPrintSetup(), &setup) << "the handler's setup is the current one";
    EXPECT_EQ(handler.GetPrintType(), 1);
}

TEST_F(BasePrintHandler, SheetsOfACondensedTranscript)
{
    auto setup = Condensed(2, 2);
    setup->nEndFullSized = -1;  // the document's own trail page
    CPagesHandler handler(setup.get(), 30, 2, 1);
    EXPECT_EQ(handler.GetSheetCount(nullptr, nullptr), 10);
    struct Case {
        int sheet;
        int page;
        bool fullSize;
    } cases[] = {{0, 0, true}, {1, 1, true}, {2, 2, false}, {3, 6, false}, {8, 26, false}, {9, 29, true}};
    for (const Case& c : cases) {
        bool full = false;
        EXPECT_EQ(handler.SheetToFirstPage(c.sheet, full), c.page) << c.sheet;
        EXPECT_EQ(full, c.fullSize) << c.sheet;
    }
    // Printed numbers back to sheets.
    for (auto [number, sheet] : std::vector<std::pair<int, int>>{{1, 0}, {2, 1}, {3, 2}, {6, 2}, {7, 3}, {30, 9}})
        EXPECT_EQ(handler.PageNumberToSheet(number, 0), sheet) << number;
}

TEST_F(BasePrintHandler, PagesPerSheetAndLeadPages)
{
    struct Case {
        int notesMode;
        int perSheet;
    } cases[] = {{0, 4}, {2, 2}, {4, 3}, {1, 4}};
    for (const Case& c : cases) {
        auto setup = Condensed(2, 2);
        setup->nNotesMode = c.notesMode;
        CPagesHandler handler(setup.get(), 12);
        EXPECT_EQ(handler.GetPagesPerSheet(), c.perSheet) << c.notesMode;
    }
    // WhichCondensed 1: only the document's own lead pages are full size.
    auto setup = Condensed(2, 2);
    setup->nStartFullSized = 3;
    setup->nWhichCondensed = 1;
    CPagesHandler own(setup.get(), 12, 1, 0);
    EXPECT_EQ(own.GetRange(CBasePrintHandler::RangeKind::kFullSize).first, 1);
    EXPECT_EQ(own.GetSheetCount(nullptr, nullptr), 1 + 3);
    setup->nStartFullSized = 3;
    setup->nWhichCondensed = 0;
    EXPECT_EQ(own.GetRange(CBasePrintHandler::RangeKind::kFullSize).first, 3);
    EXPECT_EQ(own.GetSheetCount(nullptr, nullptr), 3 + 3);
    // More lead and trail pages than pages: one sheet a page, no more.
    setup->nStartFullSized = 5;
    setup->nEndFullSized = 5;
    CPagesHandler tiny(setup.get(), 3);
    EXPECT_EQ(tiny.GetSheetCount(nullptr, nullptr), 3);
}

TEST_F(BasePrintHandler, FontKindOfAPage)
{
    auto setup = Condensed(2, 2);
    setup->nWhichCondensed = 0;
    setup->nStartFullSized = 1;
    setup->nEndFullSized = 1;
    setup->nStartAlternate = 2;
    setup->nEndAlternate = 0;
    setup->nFirstPageLineNumber = 0;
    setup->nLastPagesLineNumber = 2;
    CPagesHandler handler(setup.get(), 10);
    struct Case {
        int page;
        int question;
        int kind;
    } cases[] = {
        {0, 1, 3},  // a lead page of the alternate range
        {1, 1, 3},
        {2, 1, 1},  // middle, condensed
        {9, 1, 2},  // a full-size trail page
        {5, 4, 1},  // line numbers in the middle
        {8, 4, 0},  // past the line-number range
        {5, 5, 5},
        {5, 6, 6},
    };
    for (const Case& c : cases)
        EXPECT_EQ(handler.GetPageFontKind(c.page, c.question), c.kind) << c.page << "/" << c.question;
}

TEST_F(BasePrintHandler, PrintingDrawsAtTheAttributeCoordinates)
{
    CTxPS setup{CHdrFtr()};
    setup.nPageNumInMargin = 0;
    setup.nExternalBorder = 0;
    setup.nExternalShadow = 0;
    CPagesHandler handler(&setup, 3);
    QImage image(850, 1100, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        auto printer = CDC::ForImage(image, Letter(100));
        EXPECT_TRUE(handler.DrawSheet(printer.get(), printer.get(), 1, 2.0f, false, nullptr));
    }
    // Margins of half an inch on a printable area 25 units in: 25..(800+25-50).
    EXPECT_EQ(handler.GetTextRect(), (SRect{25, 25, 775, 1025}));
    EXPECT_EQ(handler.GetPaperRect(), (SRect{25, 25, 775, 1025}));
    ASSERT_EQ(handler.pages, std::vector<int>{1});
    EXPECT_EQ(handler.cells[0].left, 25);
    EXPECT_EQ(handler.cells[0].right, 775);

    // A preview (other context) starts at the paper's edge.
    CPagesHandler preview(&setup, 3);
    auto printer = CDC::ForInformation(Letter(100));
    auto screen = CDC::ForInformation(Letter(50));
    EXPECT_TRUE(preview.DrawSheet(screen.get(), printer.get(), 0, 2.0f, false, nullptr));
    EXPECT_EQ(preview.GetTextRect(), (SRect{50, 50, 800, 1050}));
    // Past the end: nothing drawn, true.
    EXPECT_TRUE(preview.DrawSheet(screen.get(), printer.get(), 3, 2.0f, false, nullptr));
    EXPECT_EQ(preview.pages.size(), 1u);
}

TEST_F(BasePrintHandler, CondensedCellsInAnImage)
{
    auto setup = Condensed(2, 2);
    setup->nWhichCondensed = 0;
    setup->nStartFullSized = 0;
    setup->nEndFullSized = 0;
    CPagesHandler handler(setup.get(), 8);
    handler.fill = true;
    QImage image(850, 1100, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        auto printer = CDC::ForImage(image, Letter(100));
        EXPECT_TRUE(handler.DrawSheet(printer.get(), printer.get(), 1, 2.0f, false, nullptr));
    }
    // Down, then across.
    EXPECT_EQ(handler.pages, (std::vector<int>{4, 5, 6, 7}));
    ASSERT_EQ(handler.cells.size(), 4u);
    EXPECT_LT(handler.cells[0].bottom, handler.cells[1].top) << "rows apart";
    EXPECT_LT(handler.cells[0].right, handler.cells[2].left) << "columns apart";
    const SRect& cell = handler.cells[3];
    EXPECT_EQ(qGray(image.pixel((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2)), 0);
    // Between the columns: white (the gap) or grey (the separator).
    EXPECT_NE(qGray(image.pixel((handler.cells[0].right + handler.cells[2].left) / 2, 300)), 0);

    setup->nPageLayoutOrder = 1;
    handler.pages.clear();
    auto ic = CDC::ForInformation(Letter(100));
    handler.DrawSheet(ic.get(), ic.get(), 1, 2.0f, false, nullptr);
    EXPECT_EQ(handler.pages, (std::vector<int>{4, 6, 5, 7})) << "across, then down, in column order";
}

TEST_F(BasePrintHandler, CondensedRangeTexts)
{
    auto setup = Condensed(2, 2);
    setup->nWhichCondensed = 0;
    setup->nStartFullSized = 0;
    setup->nEndFullSized = 0;
    setup->nCondensedPageNum = 1;
    setup->nCondensedPageRange = 1;
    setup->nPageOrderPos = 5;
    setup->nPageRangePos = 5;
    CPagesHandler handler(setup.get(), 7);
    CRunRecorder dc(Letter(100));
    handler.DrawSheet(&dc, &dc, 1, 2.0f, false, nullptr);
    EXPECT_THAT(dc.texts, Contains("2 (Pages 5 to 7)")) << "sheet 2 holds pages 5 to 7; no word \"Page\"";

    CPagesHandler single(setup.get(), 7);
    dc.texts.clear();
    // Rebuild the sheet grid for one page alone on the last sheet.
    setup->nTranscriptRows = 1;
    setup->nTranscriptColumns = 2;
    single.DrawSheet(&dc, &dc, 3, 2.0f, false, nullptr);
    EXPECT_THAT(dc.texts, Contains("4 (Page 7)"));
    EXPECT_EQ(setup->nPageNumPage, 1) << "restored after the sheet";
}

TEST_F(BasePrintHandler, BackSideThenFrontLeavesTheSetup)
{
    auto setup = Condensed(2, 2);
    setup->nLeftMargin = 1000;
    setup->nRightMargin = 500;
    setup->nPageNumPos = 0;
    setup->nPageRangePos = 3;
    setup->nPageOrderPos = 5;
    setup->nStartFullSized = -1;  // what the transcript's own lead pages make of it
    const CTxPS before(*setup);
    CPagesHandler handler(setup.get(), 20);
    CRunRecorder dc(Letter(100));
    ASSERT_TRUE(handler.DrawSheet(&dc, &dc, 2, 2.0f, true, nullptr));
    const int backLeft = handler.cells.at(0).left;
    handler.cells.clear();
    ASSERT_TRUE(handler.DrawSheet(&dc, &dc, 3, 2.0f, false, nullptr));
    EXPECT_TRUE(setup->IsEqual(before));
    EXPECT_EQ(setup->nLeftMargin, 1000);
    EXPECT_EQ(setup->nPageNumPos, 0);
    EXPECT_EQ(setup->nPageRangePos, 3);
    EXPECT_EQ(setup->nInternalBorder, before.nInternalBorder);
    // The back side had the wide margin on the right: its cells start half
    // an inch (50 units) further left.
    EXPECT_EQ(handler.GetTextRect().left, 100 - 25);
    EXPECT_EQ(handler.cells.at(0).left - backLeft, 50);
}

TEST_F(BasePrintHandler, PageNumberPlacement)
{
    CTxPS setup{CHdrFtr()};
    CPagesHandler handler(&setup, 3);
    CRunRecorder dc(Letter(100));
    handler.DrawSheet(&dc, &dc, 0, 2.0f, false, nullptr);
    SRect rect{100, 100, 700, 1000};
    const SRect kept = rect;
    handler.PlacePageNumber(-1, "1", false, rect, 12, true);
    EXPECT_EQ(rect, kept);
    dc.texts.clear();
    handler.PlacePageNumber(5, "Page 3", false, rect, 12, true);
    EXPECT_LT(rect.bottom, kept.bottom);
    EXPECT_EQ(rect.top, kept.top);
    EXPECT_THAT(dc.texts, Contains("Page 3"));
    EXPECT_EQ(handler.PageNumberText(3, ""), "Page 3");
    setup.bPageNumberBrackets = true;
    EXPECT_EQ(handler.PageNumberText(3, " (x)"), "[Page 3] (x)");
    setup.nPageNumPage = 0;
    EXPECT_EQ(handler.PageNumberText(3, ""), "[3]");
    EXPECT_EQ(handler.PageNumberText(0, "Pages 1 to 4"), "Pages 1 to 4");
}

TEST_F(BasePrintHandler, NoHeaderOnTheFirstPageKeepsItsBands)
{
    CBasePS* theme = printstate::GetThemeSetup(ThemePrintType::kFullSizeTranscript);
    const CHdrFtr saved = theme->GetHdrFtr();
    theme->GetHdrFtr().SetLine(0, "Left head", "Centre head", "Right head");
    theme->GetHdrFtr().SetLine(2, "", "Foot", "");
    CTxPS setup{CHdrFtr()};
    setup.nExternalBorder = 0;
    setup.nExternalShadow = 0;
    setup.nPageNumInMargin = 1;
    CRunRecorder dc(Letter(100));
    CPagesHandler shown(&setup, 3);
    shown.DrawSheet(&dc, &dc, 0, 2.0f, false, nullptr);
    EXPECT_THAT(dc.texts, Contains("Centre head"));
    EXPECT_THAT(dc.texts, Contains("Page 1")) << ::testing::PrintToString(dc.texts);
    const SRect withHeader = shown.cells.at(0);

    setup.nNoHdrFirstPage = 1;
    dc.texts.clear();
    CPagesHandler hidden(&setup, 3);
    hidden.DrawSheet(&dc, &dc, 0, 2.0f, false, nullptr);
    EXPECT_TRUE(dc.texts.empty()) << "nothing in the margins of page 1";
    EXPECT_EQ(hidden.cells.at(0), withHeader) << "the bands are reserved all the same";
    hidden.DrawSheet(&dc, &dc, 1, 2.0f, false, nullptr);
    EXPECT_THAT(dc.texts, Contains("Centre head")) << "page 2 has its header";
    theme->GetHdrFtr().Assign(saved);
}

TEST_F(BasePrintHandler, MarginQuestionAskedOnceAndMarginsRaised)
{
    CTxPS setup{CHdrFtr()};
    setup.nLeftMargin = 100;  // 0.1 inch on a sheet printable from 0.25 inch
    setup.nTopMargin = 100;
    setup.nMarginLineNums = 1;
    int asked = 0;
    CPagesHandler handler(&setup, 3);
    handler.SetMessageUI(std::make_unique<CAnswer>(kIdYes, &asked));
    auto dc = CDC::ForInformation(Letter(100));
    handler.DrawSheet(dc.get(), dc.get(), 0, 2.0f, false, nullptr);
    handler.DrawSheet(dc.get(), dc.get(), 1, 2.0f, false, nullptr);
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(CBasePrintHandler::IsMarginQuestionOpen());
    // Left: the offset and the line-number column; top: the offset.
    const int leftExtra = HalfPointsToDeviceY(dc.get(), 14) + handler.GetLineNumberWidth();
    EXPECT_EQ(setup.nLeftMargin, (25 + leftExtra) * 1000 / 100 + ((25 + leftExtra) * 1000 % 100 ? 1 : 0));
    EXPECT_EQ(setup.nTopMargin, 250);
    EXPECT_EQ(setup.nBottomMargin, 500) << "already wide enough";

    // No: the margins stay, and the question is not asked again.
    CTxPS narrow{CHdrFtr()};
    narrow.nLeftMargin = 100;
    narrow.nMarginLineNums = 1;
    asked = 0;
    CPagesHandler refused(&narrow, 3);
    refused.SetMessageUI(std::make_unique<CAnswer>(kIdNo, &asked));
    refused.DrawSheet(dc.get(), dc.get(), 0, 2.0f, false, nullptr);
    refused.DrawSheet(dc.get(), dc.get(), 0, 2.0f, false, nullptr);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(narrow.nLeftMargin, 100);
}

TEST_F(BasePrintHandler, ReentrantDrawingIsRefused)
{
    CTxPS setup{CHdrFtr()};
    CPagesHandler handler(&setup, 2);
    handler.reenter = true;
    auto dc = CDC::ForInformation(Letter(100));
    EXPECT_TRUE(handler.DrawSheet(dc.get(), dc.get(), 0, 2.0f, false, nullptr));
    EXPECT_FALSE(handler.reentered);
    handler.reenter = false;
    EXPECT_TRUE(handler.DrawSheet(dc.get(), dc.get(), 1, 2.0f, false, nullptr)) << "the guard was released";
}

TEST_F(BasePrintHandler, ColumnsForTimestampsAndLineNumbers)
{
    CTxPS setup{CHdrFtr()};
    setup.nMarginLineNums = 0;
    setup.nTimeStampMode = 0;
    setup.nMarginTimeStamps = 0;
    CPagesHandler handler(&setup, 2);
    int asked = 0;
    handler.SetMessageUI(std::make_unique<CAnswer>(kIdNo, &asked));
    handler.SetTimeStampDigits(2);
    auto dc = CDC::ForInformation(Letter(100));
    handler.DrawSheet(dc.get(), dc.get(), 0, 2.0f, false, nullptr);
    const int g = HalfPointsToDeviceX(dc.get(), 14);
    const int x0 = handler.GetTextRect().left;
    const int L = handler.GetLineNumberWidth();
    const int T = handler.GetTimeStampWidth();
    ASSERT_GT(L, 0);
    ASSERT_GT(T, 0);
    const auto columns = handler.GetColumns();
    EXPECT_EQ(columns.timeStampX, x0 + g + T);
    EXPECT_EQ(columns.lineNumberX, x0 + 2 * g + T + L);
    EXPECT_EQ(columns.lineNumberIndent, g + T + L);
    EXPECT_EQ(columns.timeStampIndent, g + T);

    setup.nTimeStampMode = 1;
    setup.nMarginTimeStamps = 1;
    handler.DrawSheet(dc.get(), dc.get(), 0, 2.0f, false, nullptr);
    EXPECT_EQ(handler.GetColumns().timeStampX, handler.GetTextRect().right + g + T);
    EXPECT_EQ(handler.GetColumns().lineNumberX, handler.GetTextRect().left + L);
}

TEST_F(BasePrintHandler, FrameWithShadowDoubleBorderAndDraftMark)
{
    CTxPS setup{CHdrFtr()};
    setup.nExternalBorder = 4;
    setup.nExternalShadow = 1;
    CPagesHandler handler(&setup, 1);
    handler.draft = true;
    QImage image(850, 1100, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        auto printer = CDC::ForImage(image, Letter(100));
        ASSERT_TRUE(handler.DrawSheet(printer.get(), printer.get(), 0, 2.0f, false, nullptr));
    }
    const int y = 500;
    auto grey = [&](int x) { return qGray(image.pixel(x, y)); };
    // Double line on the left: line, gap, line (one unit each at 100 dpi).
    EXPECT_EQ(grey(25), 0);
    EXPECT_EQ(grey(26), 255);
    EXPECT_EQ(grey(27), 0);
    EXPECT_EQ(grey(28), 255);
    // The shadow strip along the right edge, light grey, 4 units wide.
    EXPECT_EQ(grey(774), 192);
    EXPECT_EQ(grey(771), 192);
    EXPECT_NE(grey(769), 192);
    ASSERT_EQ(handler.cells.size(), 1u);
    EXPECT_GE(handler.cells[0].left, 29) << "inside both lines";

    CRunRecorder dc(Letter(100));
    handler.DrawSheet(&dc, &dc, 0, 2.0f, false, nullptr);
    EXPECT_THAT(dc.texts, Contains("Draft Copy"));
    // Borders off for the body: no frame, no mark of a border.
    setup.nBorderBody = 0;
    image.fill(Qt::white);
    {
        auto printer = CDC::ForImage(image, Letter(100));
        handler.draft = false;
        handler.DrawSheet(printer.get(), printer.get(), 0, 2.0f, false, nullptr);
    }
    EXPECT_EQ(grey(25), 255);
    EXPECT_EQ(setup.nExternalBorder, 4) << "restored after the sheet";
}

TEST_F(BasePrintHandler, PositionedStationeryTakesItsBand)
{
    QImage red(30, 15, QImage::Format_RGB32);
    red.fill(qRgb(255, 0, 0));
    const TXGlobalHandle dib = DIBFromBitmapHandle(red, 0, 24, 3780);
    ASSERT_TRUE(dib);
    CStationery picture;
    picture.SetPicture(dib.get(), 30, 15, 2);  // top centre
    CTxPS setup{CHdrFtr()};
    setup.nExternalBorder = 0;
    setup.nExternalShadow = 0;
    CPagesHandler plain(&setup, 1);
    CPagesHandler handler(&setup, 1);
    handler.stationery = &picture;
    QImage image(850, 1100, QImage::Format_RGB32);
    image.fill(Qt::white);
    auto ic = CDC::ForInformation(Letter(100));
    plain.DrawSheet(ic.get(), ic.get(), 0, 2.0f, false, nullptr);
    {
        auto printer = CDC::ForImage(image, Letter(100));
        ASSERT_TRUE(handler.DrawSheet(printer.get(), printer.get(), 0, 2.0f, false, nullptr));
    }
    // A third of the paper (750 / 3 = 250) wide, 125 high, in the middle
    // third along the paper's top edge.
    EXPECT_EQ(image.pixel(400, 80) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(image.pixel(270, 80) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(image.pixel(400, 155) & 0xFFFFFF, 0xFFFFFFu);
    // The band (125 + the padding of 15/144 inch) comes off the text.
    ASSERT_EQ(handler.cells.size(), 1u);
    EXPECT_GE(handler.cells[0].top, 25 + 125 + 10);
    EXPECT_GT(handler.cells[0].top, plain.cells.at(0).top);
    EXPECT_EQ(handler.cells[0].bottom, plain.cells.at(0).bottom);
}

TEST_F(BasePrintHandler, RichTextStationeryDrawsBehindAndLeavesTheText)
{
    const std::string rtf = "{\\rtf1\\ansi\\fs96 BACKGROUND\\par}";
    CStationery background;
    background.SetRtf(rtf.data(), static_cast<uint32_t>(rtf.size()), 0);
    CTxPS setup{CHdrFtr()};
    setup.nExternalBorder = 0;
    setup.nExternalShadow = 0;
    auto draw = [&](const CStationery* stationery, QImage& image, std::vector<SRect>& cells) {
        image = QImage(850, 1100, QImage::Format_RGB32);
        image.fill(Qt::white);
        CPagesHandler handler(&setup, 1);
        handler.stationery = stationery;
        auto printer = CDC::ForImage(image, Letter(100));
        ASSERT_TRUE(handler.DrawSheet(printer.get(), printer.get(), 0, 2.0f, false, nullptr));
        cells = handler.cells;
    };
    QImage plain, covered;
    std::vector<SRect> plainCells, coveredCells;
    draw(nullptr, plain, plainCells);
    draw(&background, covered, coveredCells);
    // The text's dark pixels lie near the printable area's top left.
    int dark = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 850; ++x)
            if (qGray(covered.pixel(x, y)) < 128 && qGray(plain.pixel(x, y)) >= 128)
                ++dark;
    EXPECT_GT(dark, 200);
    ASSERT_EQ(coveredCells.size(), 1u);
    ASSERT_EQ(plainCells.size(), 1u);
    EXPECT_EQ(coveredCells[0].top, plainCells[0].top) << "the text rectangle is not changed";
    EXPECT_EQ(coveredCells[0].bottom, plainCells[0].bottom);
}

TEST_F(BasePrintHandler, PreviewDrawsTheAttributeLayoutScaled)
{
    auto setup = Condensed(2, 2);
    setup->nWhichCondensed = 0;
    setup->nStartFullSized = 0;
    setup->nEndFullSized = 0;
    auto printer = CDC::ForInformation(Letter(600));
    std::vector<SRect> first;
    for (float zoom : {2.0f, 1.0f, 0.5f}) {
        CPagesHandler handler(setup.get(), 4);
        handler.fill = true;
        QImage image(850, 1100, QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            auto screen = CDC::ForImage(image, Letter(96));
            ASSERT_TRUE(handler.DrawSheet(screen.get(), printer.get(), 0, zoom, false, nullptr));
            ASSERT_EQ(handler.cells.size(), 4u);
            for (const SRect& cell : handler.cells) {
                SRect out = cell;
                ToOutputRect(screen.get(), printer.get(), out, zoom);
                const int x = (out.left + out.right) / 2;
                const int y = (out.top + out.bottom) / 2;
                EXPECT_EQ(qGray(image.pixel(x, y)), 0) << zoom;
                EXPECT_EQ(qGray(image.pixel(out.left, y)), 0) << zoom;
            }
        }
        // The layout itself does not depend on the zoom.
        if (first.empty())
            first = handler.cells;
        EXPECT_EQ(handler.cells, first) << zoom;
    }
}
