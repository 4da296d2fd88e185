// The image print handler: a multi-page TIFF exhibit printed to PDF (page
// count by pdfinfo, where each picture lands by pdftoppm), sheet counts of
// condensed layouts, fitting and the zoom operations.
#include "platform/print/printers.h"
#include "adapters/ui/modal.h"
#include "print/tests/printpdf.h"
#include "print/ui/imageprinthandler.h"
#include "testsupport/tool.h"
#include "transcript/tests/tifffixture.h"
#include "image/ui/imagedocview.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QImage>
#include <QMessageBox>

#include <unistd.h>

#include <filesystem>
#include <fstream>

using namespace qvprint;

namespace {

// A multi-page TIFF of solid width x height pages, one a colour (0xRRGGBB):
// the fixture's one-page files chained, their offsets moved to where their
// bytes land.
std::string WriteTiff(const std::string& name, uint32_t width, uint32_t height, const std::vector<uint32_t>& colours)
{
    auto rd32 = [](const std::vector<uint8_t>& v, size_t at) {
        return uint32_t(v[at]) | uint32_t(v[at + 1]) << 8 | uint32_t(v[at + 2]) << 16 | uint32_t(v[at + 3]) << 24;
    };
    auto wr32 = [](std::vector<uint8_t>& v, size_t at, uint32_t value) {
        for (int i = 0; i < 4; ++i)
            v[at + i] = uint8_t(value >> (8 * i));
    };
    std::vector<uint8_t> out{'I', 'I', 42, 0, 0, 0, 0, 0};
    size_t nextField = 4;  // where the previous directory's successor is written
    for (uint32_t colour : colours) {
        std::vector<uint8_t> rgb;
        for (uint32_t i = 0; i < width * height; ++i) {
            rgb.push_back(uint8_t(colour >> 16));
            rgb.push_back(uint8_t(colour >> 8));
            rgb.push_back(uint8_t(colour));
        }
        std::vector<uint8_t> page = txtest::MakeRgbTiff(width, height, rgb);
        if (out.size() % 2)
            out.push_back(0);
        const uint32_t shift = uint32_t(out.size()) - 8;
        const uint32_t ifdAt = rd32(page, 4);
        const uint16_t entries = uint16_t(page[ifdAt] | page[ifdAt + 1] << 8);
        for (uint16_t e = 0; e < entries; ++e) {
            const size_t at = ifdAt + 2 + e * 12;
            const uint16_t tag = uint16_t(page[at] | page[at + 1] << 8);
            if (tag == 258 || tag == 273)
                wr32(page, at + 8, rd32(page, at + 8) + shift);
        }
        wr32(out, nextField, ifdAt + shift);
        out.insert(out.end(), page.begin() + 8, page.end());
        nextField = out.size() - 4;
    }
    const std::string path =
        (std::filesystem::temp_directory_path() / (name + std::to_string(getpid()) + ".tif")).string();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(out.data()), std::streamsize(out.size()));
    return path;
}

class ImagePrintHandler : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_before = SetPrinterSystem(std::make_shared<CPdfPrinters>(
            std::vector<CPdfPrinters::SPrinter>{{"Test Printer", {}, {}, 300}}, "Test Printer"));
    }
    void TearDown() override
    {
        SetPrinterSystem(m_before);
        for (const std::string& file : m_files)
            std::filesystem::remove(file);
    }
    std::string Tiff(uint32_t w, uint32_t h, const std::vector<uint32_t>& colours)
    {
        m_files.push_back(WriteTiff("qv_imgprint_", w, h, colours));
        return m_files.back();
    }
    int PrintToPdf(CPreviewHandler& handler, const std::string& pdf)
    {
        m_files.push_back(pdf);
        return printtest::PrintSheetsToPdf(handler, pdf, "Exhibit");
    }
    // Page `page` (from 1) of the PDF at 30 dpi.
    QImage Render(const std::string& pdf, int page)
    {
        const std::string stem = pdf + "_p" + std::to_string(page);
        const auto ran = qvtest::RunToolText({"pdftoppm", "-r", "30", "-f", std::to_string(page), "-l",
                                              std::to_string(page), "-singlefile", "-png", pdf, stem});
        EXPECT_TRUE(ran);
        m_files.push_back(stem + ".png");
        return QImage(QString::fromStdString(stem + ".png"));
    }
    static std::string TempPdf(const char* stem)
    {
        return (std::filesystem::temp_directory_path() / (std::string(stem) + std::to_string(getpid()) + ".pdf")).string();
    }

    CTxPS m_setup{CHdrFtr()};
    std::shared_ptr<IPrinterSystem> m_before;
    std::vector<std::string> m_files;
};

TEST_F(ImagePrintHandler, SheetCountsOfCondensedLayouts)
{
    const std::string tiff = Tiff(8, 8, {0xFF0000, 0x00FF00, 0x0000FF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFF0000});
    struct Case {
        int columns, rows, notes, start, end, sheets;
    } const cases[] = {
        {2, 2, 0, 1, 0, 3},   // 1 + ceil(6 / 4)
        {2, 2, 2, 0, 0, 4},   // a notes column: 2 a sheet
        {2, 2, 4, 0, 0, 3},   // one cell kept: 3 a sheet
        {1, 1, 0, 0, 0, 7},
        {2, 2, 0, -3, -1, 2}, // negative counts count as 0
        {2, 2, 0, 5, 5, 7},   // more full-size pages than pages
        {0, 0, 0, 0, 0, 7},   // an empty grid prints one a sheet
    };
    for (const Case& c : cases) {
        CTxPS setup(CHdrFtr(), {}, {}, true);
        setup.nTranscriptColumns = c.columns;
        setup.nTranscriptRows = c.rows;
        setup.nNotesMode = c.notes;
        setup.nStartFullSized = c.start;
        setup.nEndFullSized = c.end;
        CQvImagePrintHandler handler(0, tiff, &setup);
        ASSERT_EQ(handler.GetPageCount(), 7);
        EXPECT_EQ(handler.GetSheetCount(nullptr, nullptr), c.sheets)
            << c.columns << "x" << c.rows << " notes " << c.notes << " start " << c.start << " end " << c.end;
        EXPECT_EQ(handler.GetPrintType(), 15);
    }
    CQvImagePrintHandler full(0, tiff, &m_setup);
    EXPECT_EQ(full.GetSheetCount(nullptr, nullptr), 7);
    EXPECT_EQ(full.GetPrintType(), 14);
}

TEST_F(ImagePrintHandler, UnreadableFileLeavesAnUntitledEmptyDocument)
{
    const std::string bad = (std::filesystem::temp_directory_path() / ("qv_imgprint_bad" + std::to_string(getpid()) + ".tif")).string();
    m_files.push_back(bad);
    std::ofstream(bad) << "not a picture";
    std::string shown;
    CScopedModalHook answer([&shown](QDialog& dialog) {
        if (auto* box = qobject_cast<QMessageBox*>(&dialog))
            shown = box->text().toStdString();
        return 0;
    });
    CQvImagePrintHandler handler(0, bad, &m_setup);
    EXPECT_THAT(shown, ::testing::StartsWith("Error opening " + bad + ".\n"));
    EXPECT_EQ(handler.GetPageCount(), 0);
    EXPECT_EQ(handler.GetSheetCount(nullptr, nullptr), 0);
    EXPECT_EQ(handler.Document().GetTitle(), "Untitled");
    std::string header = "x", footer = "y";
    EXPECT_TRUE(handler.GetPageHeaderTexts(0, header, footer));
    EXPECT_EQ(header + footer, "");
    EXPECT_EQ(handler.GetDocumentTitle(), "");
}

TEST_F(ImagePrintHandler, ZoomOperations)
{
    const std::string tiff = Tiff(8, 8, {0xFF0000});
    CQvImagePrintHandler handler(0, tiff, &m_setup);
    EXPECT_NEAR(handler.GetZoomFactor(), 0.1, 1e-6);
    handler.ZoomIn();
    EXPECT_NEAR(handler.GetZoom(), 1.1f, 1e-5);
    EXPECT_EQ(m_setup.nZoomPercent, 110);
    EXPECT_FALSE(m_setup.bIsBestFit);
    handler.SetZoomPercent(100);  // doubled
    EXPECT_NEAR(handler.GetZoom(), 2.2f, 1e-5);
    handler.ToggleBestFit();
    EXPECT_TRUE(handler.IsBestFit());
    handler.ToggleBestFit();
    EXPECT_FALSE(handler.IsBestFit());
    EXPECT_EQ(m_setup.nZoomPercent, 220);
    // At a zoom equal to the step, zooming out keeps it.
    handler.SetZoomPercent(-95);
    ASSERT_NEAR(handler.GetZoom(), 0.11f, 1e-4);
    handler.ZoomOut();
    EXPECT_NEAR(handler.GetZoom(), 0.01f, 1e-4);
    // A step not smaller than the zoom keeps it.
    handler.ZoomOut();
    EXPECT_NEAR(handler.GetZoom(), 0.01f, 1e-4);
    EXPECT_GT(handler.GetZoom(), 0.0f);
}

TEST_F(ImagePrintHandler, BestFitOfPortraitPageOnLandscapeCellUsesHeightRatio)
{
    // 100 x 200 pixels at the device's resolution.
    const std::string tiff = Tiff(100, 200, {0x000000});
    // A 400 x 100 pixel view at 100 dpi: height ratio 0.5 wins.
    m_setup.bIsBestFit = true;
    QImage sheet(400, 100, QImage::Format_RGB32);
    auto dc = CDC::ForImage(sheet, SDeviceCaps::ForSheet(100, 100, 4.0, 1.0, 0, 0));
    const SRect cell{0, 0, 400, 100};
    SPageStyle style;
    dc->Painter()->fillRect(sheet.rect(), Qt::white);
    // Drawn without a sheet around it: output and attribute one context.
    class Probe : public CQvImagePrintHandler {
    public:
        using CQvImagePrintHandler::CQvImagePrintHandler;
        void Use(CDC* dc) { m_pOutputDC = m_pAttributeDC = dc; }
    };
    Probe probe(0, tiff, &m_setup);
    probe.Use(dc.get());
    EXPECT_TRUE(probe.DoDrawPage(cell, 0, style));
    // The file has no resolution: the device's is used.
    EXPECT_NEAR(probe.GetScaledHeight(), 100.0, 0.5);
    EXPECT_NEAR(probe.GetScaledWidth(), 50.0, 0.5);
    EXPECT_EQ(sheet.pixelColor(25, 50), QColor(Qt::black));
    EXPECT_EQ(sheet.pixelColor(75, 50), QColor(Qt::white));
}

TEST_F(ImagePrintHandler, PagesPrintedToPdfLandInTheirCells)
{
    const std::string tiff = Tiff(60, 80, {0xFF0000, 0x0000FF, 0x00FF00});
    m_setup.bIsBestFit = true;
    m_setup.nBorderBody = 0;
    CQvImagePrintHandler handler(0, tiff, &m_setup);
    const std::string pdf = TempPdf("qv_imgprint_full_");
    ASSERT_EQ(PrintToPdf(handler, pdf), 3);
    const auto info = qvtest::RunToolText({"pdfinfo", pdf});
    ASSERT_TRUE(info);
    EXPECT_THAT(*info, ::testing::ContainsRegex("Pages: +3"));
    const QRgb want[] = {qRgb(255, 0, 0), qRgb(0, 0, 255), qRgb(0, 255, 0)};
    for (int page = 1; page <= 3; ++page) {
        const QImage png = Render(pdf, page);
        ASSERT_FALSE(png.isNull());
        // The picture fills the cell's width from its top-left corner: a
        // point a third of the way in and down is the page's colour, the
        // bottom right corner of the sheet is paper.
        const QColor inside = png.pixelColor(png.width() / 3, png.height() / 3);
        const QColor wanted(want[page - 1]);
        EXPECT_NEAR(inside.red(), wanted.red(), 40) << page;
        EXPECT_NEAR(inside.green(), wanted.green(), 40) << page;
        EXPECT_NEAR(inside.blue(), wanted.blue(), 40) << page;
        const QColor corner = png.pixelColor(png.width() - 3, png.height() - 3);
        EXPECT_GT(corner.red() + corner.green() + corner.blue(), 700) << page;
    }

    CTxPS condensed(CHdrFtr(), {}, {}, true);
    condensed.nTranscriptColumns = 2;
    condensed.nTranscriptRows = 1;
    condensed.nStartFullSized = 0;
    condensed.bIsBestFit = true;
    CQvImagePrintHandler two(0, tiff, &condensed);
    const std::string pdf2 = TempPdf("qv_imgprint_cond_");
    ASSERT_EQ(PrintToPdf(two, pdf2), 2);
    const QImage png = Render(pdf2, 1);
    ASSERT_FALSE(png.isNull());
    // Red in the left cell, blue in the right.
    int redLeft = 0, blueRight = 0;
    for (int y = 0; y < png.height(); ++y)
        for (int x = 0; x < png.width(); ++x) {
            const QColor c = png.pixelColor(x, y);
            if (c.red() > 200 && c.blue() < 60 && x < png.width() / 2)
                ++redLeft;
            if (c.blue() > 200 && c.red() < 60 && x >= png.width() / 2)
                ++blueRight;
        }
    EXPECT_GT(redLeft, 100);
    EXPECT_GT(blueRight, 100);
}

// The page's own number is laid out inside its cell, above or below the
// picture: on the PDF the words "Page 1" lie on the paper, and the box
// pdftotext gives them has ink in both halves and none of the picture's red.
TEST_F(ImagePrintHandler, PageNumberStaysClearOfThePicture)
{
    const std::string tiff = Tiff(85, 110, {0xFF0000});
    for (int position : {2, 4}) {
        SCOPED_TRACE(position);
        CTxPS setup{CHdrFtr()};
        setup.bIsBestFit = true;
        setup.nPageNumInMargin = 0;
        setup.nPageNumPos = position;
        setup.nPageNumPage = 1;
        setup.nPageNumberPitch = 14;
        CQvImagePrintHandler handler(0, tiff, &setup);
        const std::string pdf = TempPdf(position < 3 ? "qv_imgprint_top_" : "qv_imgprint_bottom_");
        ASSERT_EQ(PrintToPdf(handler, pdf), 1);
        if (!qvtest::ToolOrSkip("pdftotext") || !qvtest::ToolOrSkip("pdftoppm"))
            return;
        int words = 0;
        const QRectF box = printtest::WordsBox(pdf, {"Page", "1"}, words);
        ASSERT_EQ(words, 2);
        EXPECT_GE(box.top(), 0.0);
        EXPECT_LE(box.bottom(), 792.0);
        const std::string stem = pdf + "_words";
        ASSERT_TRUE(qvtest::RunToolText({"pdftoppm", "-r", "144", "-singlefile", "-png", pdf, stem}));
        m_files.push_back(stem + ".png");
        const QImage png(QString::fromStdString(stem + ".png"));
        ASSERT_FALSE(png.isNull());
        const printtest::SInk ink = printtest::InkIn(png, box, 144);
        EXPECT_EQ(ink.coloured, 0) << "the picture covers the number";
        EXPECT_GT(ink.above, 10);
        EXPECT_GT(ink.below, 10) << "the number's lower half is hidden";
        // And the picture is still there, below or above it.
        const QColor inside = png.pixelColor(png.width() / 2, png.height() / 2);
        EXPECT_GT(inside.red(), 200);
        EXPECT_LT(inside.green(), 80);
    }
}

}  // namespace
