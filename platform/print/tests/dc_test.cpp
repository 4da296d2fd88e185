// The device context over an image and over a PDF printer: where fills and
// texts land, which faces the Windows names are drawn in, what the printer
// writes (read back with pdfinfo and pdftotext) and how its file is put in
// place.
#include "platform/print/dc.h"
#include "platform/fs/faultfs.h"
#include "platform/print/printers.h"
#include "testsupport/files.h"
#include "testsupport/tool.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QFontInfo>
#include <QImage>

#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>

using namespace qvprint;
using ::testing::HasSubstr;

namespace {

bool IsDark(const QImage& image, int x, int y)
{
    return qGray(image.pixel(x, y)) < 128;
}

// The leftmost and rightmost dark columns of the image (-1 when none).
std::pair<int, int> DarkColumns(const QImage& image)
{
    int first = -1;
    int last = -1;
    for (int x = 0; x < image.width(); ++x) {
        for (int y = 0; y < image.height(); ++y) {
            if (IsDark(image, x, y)) {
                if (first < 0)
                    first = x;
                last = x;
                break;
            }
        }
    }
    return {first, last};
}

std::string TempPath(const char* name)
{
    return (std::filesystem::temp_directory_path() / (std::string(name) + std::to_string(::getpid()) + ".pdf"))
        .string();
}

}  // namespace

TEST(DeviceContext, CapabilitiesOfASheet)
{
    const SDeviceCaps caps = SDeviceCaps::ForSheet(300, 600, 8.5, 11.0, 0.25, 0.5);
    auto dc = CDC::ForInformation(caps);
    EXPECT_EQ(dc->GetDeviceCaps(DeviceCap::kLogPixelsX), 300);
    EXPECT_EQ(dc->GetDeviceCaps(DeviceCap::kLogPixelsY), 600);
    EXPECT_EQ(dc->GetDeviceCaps(DeviceCap::kPhysicalWidth), 2550);
    EXPECT_EQ(dc->GetDeviceCaps(DeviceCap::kPhysicalHeight), 6600);
    EXPECT_EQ(dc->GetDeviceCaps(DeviceCap::kPhysicalOffsetX), 75);
    EXPECT_EQ(dc->GetDeviceCaps(DeviceCap::kPhysicalOffsetY), 300);
    EXPECT_EQ(dc->GetDeviceCaps(DeviceCap::kHorzRes), 2400);
    EXPECT_EQ(dc->GetDeviceCaps(DeviceCap::kVertRes), 6000);
    EXPECT_TRUE(dc->IsInformationContext());
}

TEST(DeviceContext, WindowsFacesAreDrawnInTheirStandIns)
{
    struct Case {
        const char* face;
        const char* family;
    } cases[] = {{"Courier New", "Liberation Mono"},
                 {"Arial", "Liberation Sans"},
                 {"MS Sans Serif", "Liberation Sans"},
                 {"Times New Roman", "Liberation Serif"}};
    for (const Case& c : cases) {
        SLogFont lf;
        lf.height = -40;
        lf.faceName = c.face;
        CFont font(lf);
        const QFontInfo info(font.QtFont());
        EXPECT_EQ(info.family().toStdString(), c.family) << c.face;
        EXPECT_EQ(info.pixelSize(), 40) << c.face;
    }
}

TEST(DeviceContext, FillsAndTextLandWhereAsked)
{
    QImage image(400, 100, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        auto dc = CDC::ForImage(image, SDeviceCaps::ForSheet(144, 144, 400 / 144.0, 100 / 144.0));
        EXPECT_EQ(qRound(image.dotsPerMeterX() * 0.0254), 144);
        dc->FillRect({10, 10, 13, 12}, Qt::black);  // right and bottom lie outside
    }
    EXPECT_TRUE(IsDark(image, 10, 10));
    EXPECT_TRUE(IsDark(image, 12, 11));
    EXPECT_FALSE(IsDark(image, 13, 10));
    EXPECT_FALSE(IsDark(image, 10, 12));

    SLogFont lf;
    lf.height = -30;
    lf.faceName = "Courier New";
    CFont font(lf);
    for (uint32_t align : {kTaLeft, kTaRight, kTaCenter}) {
        image.fill(Qt::white);
        int width = 0;
        {
            auto dc = CDC::ForImage(image, SDeviceCaps::ForSheet(96, 96, 400 / 96.0, 100 / 96.0));
            dc->SelectFont(&font);
            dc->SetBkMode(kTransparent);
            dc->SetTextAlign(align | kTaTop);
            width = dc->GetTextExtent("MMMM").width();
            const std::vector<int> widths = dc->GetCharWidths();
            ASSERT_EQ(widths.size(), 256u);
            EXPECT_EQ(width, 4 * widths['M']);
            EXPECT_EQ(widths['i'], widths['M']) << "a fixed-pitch face";
            dc->TextOut(200, 20, "MMMM");
        }
        const auto [first, last] = DarkColumns(image);
        ASSERT_GE(first, 0);
        const int left = align == kTaLeft ? 200 : align == kTaRight ? 200 - width : 200 - width / 2;
        EXPECT_NEAR(first, left, 4) << align;
        EXPECT_NEAR(last, left + width, 5) << align;
    }
}

TEST(DeviceContext, ClipAndSavedStates)
{
    QImage image(100, 40, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        auto dc = CDC::ForImage(image, SDeviceCaps::ForSheet(96, 96, 100 / 96.0, 40 / 96.0));
        const int saved = dc->SaveDC();
        dc->SetTextColor(Qt::red);
        dc->IntersectClipRect({0, 0, 50, 40});
        dc->FillRect({0, 0, 100, 10}, Qt::black);
        EXPECT_TRUE(dc->RestoreDC(saved));
        EXPECT_EQ(dc->GetTextColor(), QColor(Qt::black));
        dc->FillRect({0, 20, 100, 30}, Qt::black);
        EXPECT_FALSE(dc->RestoreDC(saved)) << "restored once only";
    }
    EXPECT_TRUE(IsDark(image, 49, 5));
    EXPECT_FALSE(IsDark(image, 50, 5));
    EXPECT_TRUE(IsDark(image, 99, 25));
}

TEST(DeviceContext, CellHeightFontFillsItsCell)
{
    SLogFont lf;
    lf.height = 60;
    lf.faceName = "Times New Roman";
    CFont font(lf);
    auto dc = CDC::ForInformation(SDeviceCaps::ForSheet(300, 300, 1, 1));
    dc->SelectFont(&font);
    const STextMetrics tm = dc->GetTextMetrics();
    EXPECT_NEAR(tm.height, 60, 2);
    EXPECT_GT(tm.internalLeading, 0);
}

TEST(PdfPrinter, WritesItsPagesToTheOutputFile)
{
    const std::string pdf = TempPath("qv_print_dc_");
    CPdfPrinters printers({{"Test Printer", {}, {}, 300}}, "Test Printer");
    SDevMode mode;
    ASSERT_TRUE(printers.GetDefaultDevMode("Test Printer", mode));
    auto dc = printers.CreateDC("Test Printer", mode);
    ASSERT_TRUE(dc);
    EXPECT_EQ(dc->GetDeviceCaps(DeviceCap::kLogPixelsX), 300);
    EXPECT_EQ(dc->GetDeviceCaps(DeviceCap::kPhysicalWidth), 2550);
    EXPECT_EQ(dc->GetDeviceCaps(DeviceCap::kPhysicalOffsetX), 75);
    EXPECT_FALSE(printers.CreateDC("Missing", mode));
    EXPECT_FALSE(printers.CreateIC("Missing"));

    SLogFont lf;
    lf.height = -50;
    lf.faceName = "Arial";
    CFont font(lf);
    ASSERT_TRUE(dc->StartDoc("Doc", pdf));
    for (const char* text : {"first sheet", "second sheet", "third sheet"}) {
        ASSERT_TRUE(dc->StartPage());
        dc->SelectFont(&font);
        dc->TextOut(100, 100, text);
        ASSERT_TRUE(dc->EndPage());
    }
    ASSERT_TRUE(dc->EndDoc());
    if (qvtest::ToolOrSkip("pdfinfo")) {
        const auto info = qvtest::RunToolText({"pdfinfo", pdf});
        ASSERT_TRUE(info);
        EXPECT_THAT(*info, ::testing::ContainsRegex("Pages: +3"));
    }
    if (qvtest::ToolOrSkip("pdftotext")) {
        const auto text = qvtest::RunToolText({"pdftotext", pdf, "-"});
        ASSERT_TRUE(text);
        EXPECT_THAT(*text, HasSubstr("second sheet"));
    }

    std::filesystem::remove(pdf);
}

// Print to file writes beside the file and puts the document in its place
// only when it is whole: while pages are drawn the file is absent (or the
// one before, untouched); an aborted print or a rename that fails leaves
// the one before and no temporary. A new file gets 0666 less the umask, as
// every saved file does; an existing one keeps its mode.
TEST(PdfPrinter, TheFileAppearsOnlyWhenWhole)
{
    qvtest::TempDir dir;
    const std::string pdf = dir.Path() + "/printed.pdf";
    CPdfPrinters printers({{"Test Printer", {}, {}, 300}}, "Test Printer");
    SDevMode mode;
    ASSERT_TRUE(printers.GetDefaultDevMode("Test Printer", mode));
    const mode_t mask = ::umask(0);
    ::umask(mask);
    // Prints two pages; what the folder and the file are between them.
    struct Seen {
        std::vector<std::string> names;
        std::string file;
    };
    auto print = [&](bool abort, Seen& seen) {
        auto dc = printers.CreateDC("Test Printer", mode);
        if (!dc || !dc->StartDoc("Doc", pdf))
            return false;
        for (const char* text : {"first sheet", "second sheet"}) {
            if (!dc->StartPage())
                return false;
            dc->TextOut(100, 100, text);
            (void)dc->EndPage();  // the document's end answers for its pages
            seen.names = qvtest::FolderNames(dir.Path());
            seen.file = qvtest::Exists(pdf) ? qvtest::ReadText(pdf) : "(none)";
        }
        if (abort) {
            EXPECT_TRUE(dc->AbortDoc());
            return false;
        }
        return dc->EndDoc();
    };

    Seen seen;
    ASSERT_TRUE(print(false, seen));
    EXPECT_EQ(seen.file, "(none)");
    ASSERT_EQ(seen.names.size(), 1u);  // the temporary beside it
    EXPECT_NE(seen.names[0], "printed.pdf");
    EXPECT_EQ(qvtest::FolderNames(dir.Path()), std::vector<std::string>{"printed.pdf"});
    struct stat st {};
    ASSERT_EQ(::stat(pdf.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
    if (qvtest::ToolOrSkip("pdfinfo")) {
        const auto info = qvtest::RunToolText({"pdfinfo", pdf});
        ASSERT_TRUE(info);
        EXPECT_THAT(*info, ::testing::ContainsRegex("Pages: +2"));
    }

    qvtest::WriteText(pdf, "the print before");
    ASSERT_EQ(::chmod(pdf.c_str(), 0640), 0);
    EXPECT_FALSE(print(true, seen));
    EXPECT_EQ(seen.file, "the print before");
    EXPECT_EQ(qvtest::ReadText(pdf), "the print before");
    EXPECT_EQ(qvtest::FolderNames(dir.Path()), std::vector<std::string>{"printed.pdf"});

    {
        platform::fs::FaultyFileSystem fs([&](const platform::fs::Call& call) {
            return call.op == platform::fs::Op::Rename && call.target == pdf ? platform::fs::Fault::Error(EIO)
                                                                              : platform::fs::Fault::None();
        });
        EXPECT_FALSE(print(false, seen));
    }
    EXPECT_EQ(qvtest::ReadText(pdf), "the print before");
    EXPECT_EQ(qvtest::FolderNames(dir.Path()), std::vector<std::string>{"printed.pdf"});

    ASSERT_TRUE(print(false, seen));
    EXPECT_EQ(seen.file, "the print before");
    ASSERT_EQ(::stat(pdf.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(qvtest::ReadText(pdf).rfind("%PDF-", 0), 0u);
}

TEST(PrinterSystem, InstalledPrintersReplaceTheSystems)
{
    auto fake = std::make_shared<CPdfPrinters>(std::vector<CPdfPrinters::SPrinter>{{"Only", {}, {}, 300}}, "Only");
    auto before = SetPrinterSystem(fake);
    EXPECT_EQ(Printers().DefaultPrinter(), "Only");
    EXPECT_EQ(Printers().PrinterNames(), std::vector<std::string>{"Only"});
    SetPrinterSystem(before);
    EXPECT_NE(&Printers(), fake.get());
}

// The system's list always ends with the PDF file printer, which is the
// default where no queue is, only prints to a file and writes a PDF there.
TEST(PrinterSystem, SystemListEndsWithThePdfFilePrinter)
{
    auto before = SetPrinterSystem(nullptr);
    IPrinterSystem& printers = Printers();
    ASSERT_FALSE(printers.PrinterNames().empty());
    EXPECT_EQ(printers.PrinterNames().back(), kPdfFilePrinterName);
    EXPECT_TRUE(printers.PrintsToFileOnly(kPdfFilePrinterName));
    EXPECT_FALSE(printers.DefaultPrinter().empty());
    SDevMode mode;
    ASSERT_TRUE(printers.GetDefaultDevMode(kPdfFilePrinterName, mode));
    auto ic = printers.CreateIC(kPdfFilePrinterName);
    ASSERT_TRUE(ic);
    EXPECT_EQ(ic->GetDeviceCaps(DeviceCap::kLogPixelsX), 600);
    qvtest::TempDir folder{"qvpdfprinter-"};
    const std::string pdf = folder.Path() + "/out.pdf";
    auto dc = printers.CreateDC(kPdfFilePrinterName, mode);
    ASSERT_TRUE(dc);
    ASSERT_TRUE(dc->StartDoc("Doc", pdf));
    ASSERT_TRUE(dc->StartPage());
    dc->TextOut(600, 600, "to the file");
    ASSERT_TRUE(dc->EndPage());
    ASSERT_TRUE(dc->EndDoc());
    if (qvtest::ToolOrSkip("pdftotext")) {
        const auto text = qvtest::RunToolText({"pdftotext", pdf, "-"});
        ASSERT_TRUE(text);
        EXPECT_THAT(*text, HasSubstr("to the file"));
    }
    SetPrinterSystem(before);
}
