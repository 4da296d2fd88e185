// The native-document print handler over the kit itself (the viewer from
// the program's folder): a text exhibit holding a PDF whose pages each carry
// one coloured square, printed full size and condensed to PDF and read back
// (pages by pdfinfo, page numbers by pdftotext, where each square lands by
// pdftoppm); the letter layout of a cell, the kit's page order, a research
// exhibit's second version, the zoom operations and an exhibit that cannot
// be opened; the kit's messages over the fake viewer.
#include "print/ui/vtprinthandler.h"

#include "bundle/pexfile.h"
#include "docviewer/ui/tests/fakeviewer.h"
#include "docviewer/viewertechkit.h"
#include "docviewer/viewertechpages.h"
#include "platform/print/printers.h"
#include "adapters/ui/modal.h"
#include "print/tests/printpdf.h"
#include "print/ui/previewui.h"
#include "testsupport/pdfobjects.h"
#include "testsupport/tool.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QFileDialog>
#include <QImage>
#include <QMessageBox>
#include <QCheckBox>

#include <fstream>

using namespace qvprint;

namespace {

// The square of page k (from 0): 144 points a side, 72 points from the top,
// 72 + 72 k points from the left, in the page's own colour.
constexpr QRgb kColours[] = {qRgb(255, 0, 0), qRgb(0, 160, 0), qRgb(0, 0, 255), qRgb(255, 0, 255),
                             qRgb(0, 200, 200)};

std::string SquaresPdf(int pages)
{
    std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", ""};
    std::string kids;
    for (int k = 0; k < pages; ++k) {
        const int page = 3 + 2 * k;
        kids += std::to_string(page) + " 0 R ";
        objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents " +
                          std::to_string(page + 1) + " 0 R >>");
        const QColor c(kColours[k]);
        char content[128];
        std::snprintf(content, sizeof content, "%.3f %.3f %.3f rg %d %d 144 144 re f", c.redF(), c.greenF(),
                      c.blueF(), 72 + 72 * k, 792 - 72 - 144);
        objects.push_back(qvtest::PdfStreamObject(content));
    }
    objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>";
    return qvtest::PdfOfObjects(objects);
}

// Where a colour lies on a rendered sheet: its pixels' bounding box.
QRect Find(const QImage& image, QRgb colour)
{
    QRect box;
    const QColor want(colour);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - want.red()) < 50 && std::abs(c.green() - want.green()) < 50 &&
                std::abs(c.blue() - want.blue()) < 50)
                box |= QRect(x, y, 1, 1);
        }
    return box;
}

class VTPrintHandler : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_before = SetPrinterSystem(std::make_shared<CPdfPrinters>(
            std::vector<CPdfPrinters::SPrinter>{{"Test Printer", {}, {}, 300}}, "Test Printer"));
        m_setup.nBorderBody = 0;
        m_condensed.nBorderBody = 0;
    }
    void TearDown() override { SetPrinterSystem(m_before); }

    // A text exhibit of the squares document with its own page XML (or
    // without one).
    std::string Exhibit(int pages, bool withPageXml = true)
    {
        const std::string pdf = m_dir.Path() + "/document" + std::to_string(pages) + ".pdf";
        std::ofstream(pdf, std::ios::binary) << SquaresPdf(pages);
        const std::string pageXml = pdf + ".page.xml";
        {
            CViewerTechPages writer;
            writer.Open(pdf, pageXml);
        }
        const std::string pex =
            m_dir.Path() + "/exhibit" + std::to_string(pages) + (withPageXml ? "" : "-bare") + ".pex";
        CPexAuxData aux;
        EXPECT_EQ(CPEXFileFactory::ConstructStellantPEXFile(pex, pdf, uint32_t(pages), &aux,
                                                            withPageXml ? pageXml : std::string(), {}),
                  kPexBuildOk);
        return pex;
    }
    // A research exhibit: the document and its second version for condensed
    // printing (empty: a 0-byte file), the package's page XML the first's.
    std::string TwoVersions(int pages, int secondPages)
    {
        const std::string first = m_dir.Path() + "/first.pdf";
        std::ofstream(first, std::ios::binary) << SquaresPdf(pages);
        const std::string second = m_dir.Path() + "/second" + std::to_string(secondPages) + ".pdf";
        std::ofstream out(second, std::ios::binary);
        if (secondPages > 0)
            out << SquaresPdf(secondPages);
        out.close();
        const std::string pageXml = first + ".page.xml";
        {
            CViewerTechPages writer;
            writer.Open(first, pageXml);
        }
        const std::string pex = m_dir.Path() + "/research" + std::to_string(secondPages) + ".pex";
        CPexAuxData aux;
        aux.IsImage = false;
        CAddFilePEX secondFile({}, "second.pdf", second);
        CAddFilePEX firstFile({}, "first.pdf", first, uint32_t(pages));
        firstFile.Next = &secondFile;
        CAddFilePEX pageML({}, {}, pageXml);
        EXPECT_TRUE(CWriterPEX().BuildPackage(pex, &aux, &firstFile, nullptr, nullptr, &pageML));
        return pex;
    }
    // Page `page` (from 1) of the PDF at 30 dpi.
    QImage Render(const std::string& pdf, int page)
    {
        const std::string stem = pdf + "_p" + std::to_string(page);
        EXPECT_TRUE(qvtest::RunToolText({"pdftoppm", "-r", "30", "-f", std::to_string(page), "-l",
                                         std::to_string(page), "-singlefile", "-png", pdf, stem}));
        return QImage(QString::fromStdString(stem + ".png"));
    }

    CVTScopedKitFolder m_kit{QV_PROGRAM_DIR};
    qvtest::TempDir m_dir{"vtprint-"};
    CTxPS m_setup{CHdrFtr()};
    CTxPS m_condensed{CHdrFtr(), {}, {}, true};
    std::shared_ptr<IPrinterSystem> m_before;
};

// A cell keeps the letter page's proportions: its width when the page fits
// its height, else its height, centred.
TEST(VTPrintHandlerLayout, LetterTargetOfACell)
{
    struct Case {
        const char* name;
        SRect cell, target;
    } const cases[] = {
        // 10 x 14 inches at 100 units an inch: 10 wide, 12.94 high, at the top.
        {"tall cell", {0, 0, 1000, 1400}, {0, 0, 1000, 1294}},
        // 10 x 12 inches: 12 high, 9.27 wide, centred.
        {"short cell", {0, 0, 1000, 1200}, {36, 0, 963, 1200}},
        {"moved", {50, 20, 900, 1120}, {50, 20, 900, 1120}},
        {"empty", {10, 10, 10, 10}, {10, 10, 10, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SRect got = CVTPrintHandler::LetterTarget(c.cell);
        EXPECT_EQ(got.left, c.target.left);
        EXPECT_EQ(got.top, c.target.top);
        EXPECT_EQ(got.right, c.target.right);
        EXPECT_EQ(got.bottom, c.target.bottom);
    }
}

TEST_F(VTPrintHandler, FullSizePagesLandInTheirCells)
{
    CVTPrintHandler handler(1, Exhibit(3), &m_setup);
    ASSERT_EQ(handler.GetPageCount(), 3);
    EXPECT_FALSE(handler.HasTwoVersions());
    EXPECT_EQ(handler.GetPrintType(), 16);
    EXPECT_EQ(handler.GetPreviewPart(), static_cast<CPreviewHandler*>(&handler));
    const std::string pdf = m_dir.Path() + "/full.pdf";
    ASSERT_EQ(printtest::PrintSheetsToPdf(handler, pdf, "Exhibit"), 3);
    const auto info = qvtest::RunToolText({"pdfinfo", pdf});
    ASSERT_TRUE(info);
    EXPECT_THAT(*info, ::testing::ContainsRegex("Pages: +3"));

    // The letter target in printer pixels (300 dpi) from the printable
    // area's corner; the render is at 30 dpi from the paper's.
    SRect target = handler.GetLastTarget();
    SDevMode mode;
    ASSERT_TRUE(Printers().GetDefaultDevMode("Test Printer", mode));
    const auto dc = Printers().CreateDC("Test Printer", mode);
    ASSERT_TRUE(dc);
    target.left += dc->Caps().offsetX;
    target.right += dc->Caps().offsetX;
    target.top += dc->Caps().offsetY;
    target.bottom += dc->Caps().offsetY;
    ASSERT_FALSE(target.IsEmpty());
    EXPECT_NEAR(double(target.Height()) / target.Width(), 11.0 / 8.5, 0.01);
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        const QImage sheet = Render(pdf, k + 1);
        ASSERT_FALSE(sheet.isNull());
        const QRect square = Find(sheet, kColours[k]);
        ASSERT_FALSE(square.isEmpty());
        const double scale = 0.1;
        EXPECT_NEAR(square.left(), (target.left + (72.0 + 72 * k) / 612 * target.Width()) * scale, 2);
        EXPECT_NEAR(square.top(), (target.top + 72.0 / 792 * target.Height()) * scale, 2);
        EXPECT_NEAR(square.width(), 144.0 / 612 * target.Width() * scale, 2);
        // No other page's square on this sheet.
        for (int other = 0; other < 3; ++other) {
            if (other != k) {
                EXPECT_TRUE(Find(sheet, kColours[other]).isEmpty()) << other;
            }
        }
    }
}

TEST_F(VTPrintHandler, CondensedSheetsHoldFourPagesWithTheirNumbers)
{
    m_condensed.nTranscriptColumns = 2;
    m_condensed.nTranscriptRows = 2;
    m_condensed.nStartFullSized = 0;
    m_condensed.nEndFullSized = 0;
    m_condensed.nPageLayoutOrder = 1;  // across, then down
    CVTPrintHandler handler(1, Exhibit(5), &m_condensed);
    ASSERT_EQ(handler.GetPageCount(), 5);
    EXPECT_EQ(handler.GetPrintType(), 17);
    const std::string pdf = m_dir.Path() + "/condensed.pdf";
    ASSERT_EQ(printtest::PrintSheetsToPdf(handler, pdf, "Exhibit"), 2);
    const auto info = qvtest::RunToolText({"pdfinfo", pdf});
    ASSERT_TRUE(info);
    EXPECT_THAT(*info, ::testing::ContainsRegex("Pages: +2"));

    const QImage first = Render(pdf, 1);
    ASSERT_FALSE(first.isNull());
    const int midX = first.width() / 2;
    const int midY = first.height() / 2;
    // Pages 1 to 4 top left, top right, bottom left, bottom right.
    const QRect squares[] = {Find(first, kColours[0]), Find(first, kColours[1]), Find(first, kColours[2]),
                             Find(first, kColours[3])};
    for (const QRect& square : squares)
        ASSERT_FALSE(square.isEmpty());
    EXPECT_LT(squares[0].right(), midX);
    EXPECT_LT(squares[0].bottom(), midY);
    EXPECT_GT(squares[1].left(), midX);
    EXPECT_LT(squares[1].bottom(), midY);
    EXPECT_LT(squares[2].right(), midX);
    EXPECT_GT(squares[2].top(), midY);
    EXPECT_GT(squares[3].left(), midX);
    EXPECT_GT(squares[3].top(), midY);
    EXPECT_TRUE(Find(first, kColours[4]).isEmpty());
    const QImage second = Render(pdf, 2);
    EXPECT_FALSE(Find(second, kColours[4]).isEmpty());

    // Each cell carries its own page number.
    const auto text = qvtest::RunToolText({"pdftotext", "-f", "1", "-l", "1", pdf, "-"});
    ASSERT_TRUE(text);
    for (const char* number : {"1", "2", "3", "4"})
        EXPECT_THAT(*text, ::testing::ContainsRegex(std::string("(^|[^0-9])") + number + "([^0-9]|$)")) << *text;
    const auto last = qvtest::RunToolText({"pdftotext", "-f", "2", "-l", "2", pdf, "-"});
    ASSERT_TRUE(last);
    EXPECT_THAT(*last, ::testing::HasSubstr("5"));
}

// Printing page 5 alone: the kit has drawn pages 1 to 4 first.
TEST_F(VTPrintHandler, EarlierPagesAreDrawnBeforeALaterOne)
{
    CVTPrintHandler handler(1, Exhibit(5), &m_setup);
    ASSERT_EQ(handler.GetPageCount(), 5);
    for (int page = 0; page < 5; ++page)
        EXPECT_FALSE(handler.IsPageDrawn(page));
    QImage sheet(850, 1100, QImage::Format_RGB32);
    sheet.fill(Qt::white);
    auto dc = CDC::ForImage(sheet, SDeviceCaps::ForSheet(100, 100, 8.5, 11));
    ASSERT_EQ(handler.GetSheetCount(nullptr, dc.get()), 5);
    ASSERT_TRUE(handler.DrawSheet(dc.get(), dc.get(), 4, 2.0f, false, nullptr));
    dc.reset();
    for (int page = 0; page < 5; ++page)
        EXPECT_TRUE(handler.IsPageDrawn(page)) << page;
    // Only page 5's square is on the sheet.
    EXPECT_FALSE(Find(sheet, kColours[4]).isEmpty());
    for (int k = 0; k < 4; ++k) {
        EXPECT_TRUE(Find(sheet, kColours[k]).isEmpty()) << k;
    }

    // Another exhibit opened in its place brings its own pages only, none
    // of them drawn yet.
    ASSERT_TRUE(handler.Open(Exhibit(3)));
    EXPECT_EQ(handler.GetPageCount(), 3);
    for (int page = 0; page < 3; ++page)
        EXPECT_FALSE(handler.IsPageDrawn(page)) << page;
}

// A research exhibit prints its second version on a condensed setup, one
// page a sheet; a second version of 0 bytes leaves the first, condensed as
// any document.
TEST_F(VTPrintHandler, SecondVersionOfAResearchExhibitOnCondensedSheets)
{
    m_condensed.nTranscriptColumns = 2;
    m_condensed.nTranscriptRows = 2;
    m_condensed.nStartFullSized = 0;
    m_condensed.nEndFullSized = 0;
    const std::string research = TwoVersions(3, 5);
    {
        CVTPrintHandler handler(1, research, &m_condensed);
        EXPECT_TRUE(handler.HasTwoVersions());
        ASSERT_EQ(handler.GetPageCount(), 5) << "the second version's own pages";
        bool fullSize = false;
        EXPECT_EQ(handler.SheetToFirstPage(3, fullSize), 3);
        EXPECT_TRUE(fullSize);
        const std::string pdf = m_dir.Path() + "/research.pdf";
        ASSERT_EQ(printtest::PrintSheetsToPdf(handler, pdf, "Research"), 5);
        const QImage last = Render(pdf, 5);
        EXPECT_FALSE(Find(last, kColours[4]).isEmpty());
    }
    {
        // Full size: the first version.
        CVTPrintHandler handler(1, research, &m_setup);
        EXPECT_TRUE(handler.HasTwoVersions());
        EXPECT_EQ(handler.GetPageCount(), 3);
        EXPECT_EQ(handler.GetSheetCount(nullptr, nullptr), 3);
    }
    {
        CVTPrintHandler handler(1, TwoVersions(5, 0), &m_condensed);
        EXPECT_FALSE(handler.HasTwoVersions());
        EXPECT_EQ(handler.GetPageCount(), 5);
        EXPECT_EQ(handler.GetSheetCount(nullptr, nullptr), 2) << "four a sheet";
    }
}

TEST_F(VTPrintHandler, ZoomStepsAndLimits)
{
    CVTPrintHandler handler(1, "", &m_setup);
    struct Case {
        int from;
        bool in;
        int to;
    } const cases[] = {
        {15, false, 10}, {20, false, 10}, {21, false, 11}, {1995, true, 2000}, {100, true, 110},
        {0, true, 110},  // best fit starts from the handler's 100 %
        {0, false, 90},
    };
    for (const Case& c : cases) {
        m_setup.nZoomPercent = c.from;
        c.in ? handler.ZoomIn() : handler.ZoomOut();
        EXPECT_EQ(m_setup.nZoomPercent, c.to) << c.from << (c.in ? " in" : " out");
    }
    EXPECT_FALSE(handler.IsBestFit());
    handler.ToggleBestFit();
    EXPECT_TRUE(handler.IsBestFit());
    EXPECT_EQ(m_setup.nZoomPercent, 0);
}

// A package without its page XML still prints its pages: the kit writes
// the page XML of the shown document.
TEST_F(VTPrintHandler, PackageWithoutPageXmlGetsOneFromTheKit)
{
    CVTPrintHandler handler(1, Exhibit(3, false), &m_setup);
    EXPECT_EQ(handler.GetPageCount(), 3);
    EXPECT_EQ(handler.GetSheetCount(nullptr, nullptr), 3);
}

TEST_F(VTPrintHandler, AnExhibitThatCannotBeOpenedHasNoPages)
{
    const std::string notPex = m_dir.Path() + "/broken.pex";
    std::ofstream(notPex) << "not a package";
    for (const std::string& path : {notPex, m_dir.Path() + "/missing.pex", std::string()}) {
        SCOPED_TRACE(path);
        CVTPrintHandler handler(1, path, &m_setup);
        EXPECT_EQ(handler.GetPageCount(), 0);
        EXPECT_EQ(handler.GetSheetCount(nullptr, nullptr), 0);
    }
}

}  // namespace

// The same handler over the one fake of the kit's viewer, which records the
// messages it gets: page drawing is opened once and closed at the end, and
// pages before the one printed are drawn once into the small scratch
// raster, the page itself at the letter page's proportions.
namespace {

// A five-page text exhibit for the fake viewer, which shows every file as
// five pages of 50 characters.
std::string FakeExhibit(fakeviewer::CFakeViewer& fake, const qvtest::TempDir& dir)
{
    fake.documentFor = [](const std::string&) {
        fakeviewer::SDocument document;
        document.text = std::string(50, 'x');
        document.pages = 5;
        return document;
    };
    const std::string text = dir.Path() + "/document.txt";
    std::ofstream(text) << std::string(50, 'x');
    const std::string pageXml = dir.Path() + "/pages.xml";
    {
        std::string xml = "<pages>";
        for (int page = 1; page <= 5; ++page)
            xml += "<page ordinal=\"" + std::to_string(page) + "\"><body><range startoffset=\"" +
                   std::to_string(page * 10 - 9) + "\" endoffset=\"" + std::to_string(page * 10) +
                   "\"/></body></page>";
        std::ofstream(pageXml) << xml << "</pages>";
    }
    const std::string pex = dir.Path() + "/exhibit.pex";
    CPexAuxData aux;
    EXPECT_EQ(CPEXFileFactory::ConstructStellantPEXFile(pex, text, 5, &aux, pageXml, {}), kPexBuildOk);
    return pex;
}

TEST(VTPrintHandlerMessages, PagesDrawnInOrderBetweenBeginAndEnd)
{
    const auto before = SetPrinterSystem(std::make_shared<CPdfPrinters>(
        std::vector<CPdfPrinters::SPrinter>{{"Test Printer", {}, {}, 300}}, "Test Printer"));
    fakeviewer::CFakeKitViewer fake(QV_TESTKIT_DIR);
    qvtest::TempDir dir("vtprint-fake-");
    const std::string pex = FakeExhibit(fake, dir);

    CTxPS setup{CHdrFtr()};
    {
        CVTPrintHandler handler(1, pex, &setup);
        ASSERT_EQ(handler.GetPageCount(), 5);
        EXPECT_EQ(fake.Count(kVwBeginPageDraw), 1);
        EXPECT_EQ(fake.Count(kVwEndPageDraw), 0);
        fake.ClearMessages();

        QImage sheet(850, 1100, QImage::Format_RGB32);
        auto dc = CDC::ForImage(sheet, SDeviceCaps::ForSheet(100, 100, 8.5, 11));
        ASSERT_EQ(handler.GetSheetCount(nullptr, dc.get()), 5);
        ASSERT_TRUE(handler.DrawSheet(dc.get(), dc.get(), 4, 2.0f, false, nullptr));
        const auto draws = fake.Of(kVwDrawPage);
        ASSERT_EQ(draws.size(), 5u);
        for (uint32_t page = 0; page < 4; ++page) {
            EXPECT_EQ(draws[page].a, page);
            EXPECT_EQ(draws[page].b, uint32_t(CVTPrintHandler::kScratchSize));
            EXPECT_EQ(draws[page].c, uint32_t(CVTPrintHandler::kScratchSize));
        }
        EXPECT_EQ(draws[4].a, 4u);
        EXPECT_NEAR(double(draws[4].c) / draws[4].b, 11.0 / 8.5, 0.01);
        EXPECT_GT(draws[4].b, 500u) << "the cell's width at 100 dpi";

        // Drawn pages are not drawn again; a kit error still gives the sheet.
        fake.ClearMessages();
        fake.codes[kVwDrawPage] = kKitNoSuchPage;
        ASSERT_TRUE(handler.DrawSheet(dc.get(), dc.get(), 2, 2.0f, false, nullptr));
        ASSERT_EQ(fake.Count(kVwDrawPage), 1);
        EXPECT_EQ(fake.Of(kVwDrawPage)[0].a, 2u);
        fake.codes.clear();

        // A preview at 2000 %: the raster stays bounded.
        fake.ClearMessages();
        auto preview = CDC::ForInformation(SDeviceCaps::ForSheet(100, 100, 8.5, 11));
        ASSERT_TRUE(handler.DrawSheet(preview.get(), dc.get(), 1, 40.0f, false, nullptr));
        ASSERT_EQ(fake.Count(kVwDrawPage), 1);
        const auto deep = fake.Of(kVwDrawPage)[0];
        EXPECT_LE(uint64_t(deep.b) * deep.c, uint64_t(CVTPrintHandler::kMaxRasterPixels));
        EXPECT_GT(uint64_t(deep.b) * deep.c, uint64_t(CVTPrintHandler::kMaxRasterPixels) * 9 / 10);
        EXPECT_GT(handler.GetLastTarget().Width(), 10000) << "the page itself is drawn that large";
    }
    EXPECT_EQ(fake.Count(kVwEndPageDraw), 1);
    SetPrinterSystem(before);
}

// Pages the kit cannot draw: the job goes on to its last sheet, so that
// the printout keeps its order, then names them and answers false.
TEST(VTPrintHandlerMessages, PagesTheKitCannotDrawAreNamedAfterTheJob)
{
    const auto before = SetPrinterSystem(std::make_shared<CPdfPrinters>(
        std::vector<CPdfPrinters::SPrinter>{{"Test Printer", {}, {}, 100}}, "Test Printer"));
    CPrintEngine::ResetLastDialog();
    fakeviewer::CFakeKitViewer fake(QV_TESTKIT_DIR);
    qvtest::TempDir dir("vtprint-fail-");
    const std::string pex = FakeExhibit(fake, dir);
    const std::string pdf = dir.Path() + "/printed.pdf";
    std::vector<std::string> boxes;
    CScopedModalHook answers([&](QDialog& dialog) -> int {
        if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
            boxes.push_back(box->text().toStdString());
            return QMessageBox::Ok;
        }
        if (auto* print = dynamic_cast<CPrintDialog*>(&dialog)) {
            print->PrintToFile()->setChecked(true);
            print->accept();
            return QDialog::Accepted;
        }
        if (auto* files = qobject_cast<QFileDialog*>(&dialog)) {
            files->selectFile(QString::fromStdString(pdf));
            return QDialog::Accepted;
        }
        ADD_FAILURE() << "unexpected dialog " << dialog.windowTitle().toStdString();
        return 0;
    });

    CTxPS setup{CHdrFtr()};
    {
        CVTPrintHandler handler(1, pex, &setup);
        ASSERT_EQ(handler.GetPageCount(), 5);
        fake.drawPageCodes = {{1, kKitNoSuchPage}, {3, kKitNoSuchPage}};
        fake.ClearMessages();
        CNewPreviewUI printer(nullptr, nullptr);
        EXPECT_FALSE(printer.Print(&handler, CNewPreviewUI::kDialogRange, CNewPreviewUI::kDialogRange, true, false,
                                   nullptr));
        std::vector<uint32_t> drawn;
        for (const fakeviewer::SMessage& m : fake.Of(kVwDrawPage))
            drawn.push_back(m.a);
        EXPECT_EQ(drawn, (std::vector<uint32_t>{0, 1, 2, 3, 4})) << "every page asked for, in order";
        EXPECT_TRUE(handler.TakePagesNotDrawn().empty()) << "the job took them";
    }
    EXPECT_EQ(boxes, std::vector<std::string>{CNewPreviewUI::PagesNotDrawnText({2, 4})});
    EXPECT_EQ(CNewPreviewUI::PagesNotDrawnText({2, 4}),
              "Pages 2 and 4 of the document could not be drawn; their places in the printout are blank.");
    EXPECT_EQ(CNewPreviewUI::PagesNotDrawnText({3}),
              "Page 3 of the document could not be drawn; its place in the printout is blank.");
    if (qvtest::ToolOrSkip("pdfinfo")) {
        EXPECT_THAT(qvtest::RunToolText({"pdfinfo", pdf}).value_or(""),
                    ::testing::HasSubstr("Pages:           5\n"));
    }
    SetPrinterSystem(before);
}

}  // namespace
