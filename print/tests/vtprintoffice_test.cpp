// The native-document handler over a word-processing exhibit that the kit
// converts through LibreOffice (slow: one conversion a run): a two-page RTF
// document printed full size and condensed to PDF, pages counted by pdfinfo
// and the ink of each page found by pdftoppm inside its cell.
#include "print/ui/vtprinthandler.h"

#include "bundle/pexfile.h"
#include "docviewer/viewertechkit.h"
#include "docviewer/viewertechpages.h"
#include "platform/print/printers.h"
#include "print/tests/printpdf.h"
#include "testsupport/tool.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QImage>

#include <fstream>

using namespace qvprint;

namespace {

// Writes a small RTF file, gathers its page data, builds one exhibit file from both and prints
// that exhibit through two handlers that differ only in their setup. The steps depend on each
// other in that order, since each reads the file the one before wrote. Both printing passes share
// the single exhibit, so the slow part is not repeated, and each PDF is turned back into an image
// and judged by where its dark pixels lie.
constexpr char kTwoPages[] =
    "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Liberation Serif;}}\\paperw12240\\paperh15840\\margl1440\\margr1440"
    "\\margt1440\\margb1440\\f0\\fs96 First page heading\\par\\fs24 The witness was sworn.\\par\\page"
    "\\fs96 Second page heading\\par\\fs24 Examination continued.\\par}";

// The bounding box of dark pixels in the rectangle of the image.
QRect Ink(const QImage& image, const QRect& within)
{
    // Starts as a null rectangle, which a union ignores, so an area without dark pixels comes back
    // empty. The area must lie inside the image, because pixel() is called without a bounds check
    // here.
    QRect box;
    for (int y = within.top(); y <= within.bottom(); ++y)
        for (int x = within.left(); x <= within.right(); ++x)
            if (qGray(image.pixel(x, y)) < 100)
                box |= QRect(x, y, 1, 1);
    return box;
}

TEST(VTPrintOffice, WordProcessingExhibitPrintedFullSizeAndCondensed)
{
    if (!qvtest::ToolAvailable("soffice"))
        GTEST_SKIP() << "LibreOffice not installed";
    const auto before = SetPrinterSystem(std::make_shared<CPdfPrinters>(
        std::vector<CPdfPrinters::SPrinter>{{"Test Printer", {}, {}, 300}}, "Test Printer"));
    CVTScopedKitFolder kit(QV_PROGRAM_DIR);
    qvtest::TempDir dir("vtprint-office-");
    const std::string rtf = dir.Path() + "/statement.rtf";
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the writer opens it.
    std::ofstream(rtf, std::ios::binary) << kTwoPages;
    const std::string pageXml = dir.Path() + "/pages.xml";
    {
        // The inner block destroys the writer before the page XML is handed to the exhibit
        // builder.
        CViewerTechPages writer;
        writer.Open(rtf, pageXml);
    }
    const std::string pex = dir.Path() + "/statement.pex";
    CPexAuxData aux;
    ASSERT_EQ(CPEXFileFactory::ConstructStellantPEXFile(pex, rtf, 2, &aux, pageXml, {}), kPexBuildOk);

    // Pages count from 1. With -singlefile pdftoppm adds no page number to the stem, so the name
    // read back is exactly stem.png.
    auto render = [&](const std::string& pdf, int page) {
        const std::string stem = pdf + "_p" + std::to_string(page);
        EXPECT_TRUE(qvtest::RunToolText({"pdftoppm", "-r", "30", "-f", std::to_string(page), "-l",
                                         std::to_string(page), "-singlefile", "-png", pdf, stem}));
        return QImage(QString::fromStdString(stem + ".png"));
    };

    CTxPS full{CHdrFtr()};
    full.nBorderBody = 0;
    {
        CVTPrintHandler handler(1, pex, &full);
        ASSERT_EQ(handler.GetPageCount(), 2);
        const std::string pdf = dir.Path() + "/full.pdf";
        ASSERT_EQ(printtest::PrintSheetsToPdf(handler, pdf, "Statement"), 2);
        const auto info = qvtest::RunToolText({"pdfinfo", pdf});
        ASSERT_TRUE(info);
        EXPECT_THAT(*info, ::testing::ContainsRegex("Pages: +2"));
        for (int page = 1; page <= 2; ++page) {
            const QImage sheet = render(pdf, page);
            ASSERT_FALSE(sheet.isNull());
            // The heading sits in the page's top quarter, inside the margins.
            const QRect ink = Ink(sheet, sheet.rect());
            ASSERT_FALSE(ink.isEmpty()) << page;
            // At 30 dpi a letter sheet is 330 pixels high, so the limit is 82, while the one-inch
            // top margin ends at 30.
            EXPECT_LT(ink.top(), sheet.height() / 4) << page;
            EXPECT_GT(ink.left(), sheet.width() / 20) << page;
        }
    }

    CTxPS condensed{CHdrFtr(), {}, {}, true};
    condensed.nBorderBody = 0;
    condensed.nTranscriptColumns = 2;
    condensed.nTranscriptRows = 1;
    condensed.nStartFullSized = 0;
    condensed.nEndFullSized = 0;
    {
        CVTPrintHandler handler(1, pex, &condensed);
        const std::string pdf = dir.Path() + "/condensed.pdf";
        // Two columns by one row give two cells, so both document pages share one sheet.
        ASSERT_EQ(printtest::PrintSheetsToPdf(handler, pdf, "Statement"), 1);
        const QImage sheet = render(pdf, 1);
        ASSERT_FALSE(sheet.isNull());
        // Two pixels are left out on either side of the middle, so a mark on the dividing line
        // counts for neither page.
        const int middle = sheet.width() / 2;
        EXPECT_FALSE(Ink(sheet, QRect(0, 0, middle - 2, sheet.height())).isEmpty()) << "page 1 at the left";
        EXPECT_FALSE(Ink(sheet, QRect(middle + 2, 0, sheet.width() - middle - 2, sheet.height())).isEmpty())
            << "page 2 at the right";
    }
    SetPrinterSystem(before);
}

}  // namespace
