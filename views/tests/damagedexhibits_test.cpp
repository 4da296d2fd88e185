// Damaged exhibits opened as the program opens them: a package whose TIFF,
// JBIG2 or PDF member is cut short (a TIFF page's strip too), a package cut
// short itself and one that lacks its picture member either are refused
// ("Could not open content file.", or the frame's "Unable to open the
// document ...") and leave no tab, or open a whole tab whose page says it
// cannot be shown;
// nothing ends the program. A page that fails part way through a document
// (a TIFF page larger than a page may be, a PDF page MuPDF refuses) is
// reported once, the tab stays open and the next page still turns.
#include "viewertestenv.h"

#include "image/tests/imagetestkit.h"
#include "image/ui/imagedocview.h"
#include "platform/jbig2/jb2encoder.h"
#include "platform/jbig2/testpages.h"
#include "adapters/pdf/pdfwriter.h"
#include "shell/tabwnd.h"
#include "testsupport/files.h"
#include "testsupport/pdfobjects.h"
#include "viewer/viewerpages.h"
#include "views/docpage.h"
#include "views/imagecontentui.h"
#include "views/imagedoc.h"
#include "views/imageview.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <tiffio.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

using namespace viewertest;

namespace {

// The first share of the file at from, written to "cut-<name>" beside it.
std::string Cut(const std::string& from, double share, const std::string& name)
{
    const std::string bytes = qvtest::ReadText(from);
    const std::string cut = from.substr(0, from.find_last_of('/') + 1) + "cut-" + name;
    qvtest::WriteText(cut, bytes.substr(0, size_t(double(bytes.size()) * share)));
    return cut;
}

// A G4 TIFF of three text-like pages.
void WriteG4Pages(const std::string& path)
{
    const uint32_t w = 400, h = 300;
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    ASSERT_NE(tif, nullptr);
    std::vector<uint8_t> row((w + 7) / 8);
    for (uint16_t p = 0; p < 3; ++p) {
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, w);
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, h);
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(1));
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(1));
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, uint16_t(PHOTOMETRIC_MINISWHITE));
        TIFFSetField(tif, TIFFTAG_COMPRESSION, uint16_t(COMPRESSION_CCITTFAX4));
        TIFFSetField(tif, TIFFTAG_PLANARCONFIG, uint16_t(PLANARCONFIG_CONTIG));
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, h);
        TIFFSetField(tif, TIFFTAG_XRESOLUTION, 100.0f);
        TIFFSetField(tif, TIFFTAG_YRESOLUTION, 100.0f);
        TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, uint16_t(RESUNIT_INCH));
        TIFFSetField(tif, TIFFTAG_SUBFILETYPE, uint32_t(FILETYPE_PAGE));
        TIFFSetField(tif, TIFFTAG_PAGENUMBER, p, uint16_t(3));
        for (uint32_t y = 0; y < h; ++y) {
            std::fill(row.begin(), row.end(), 0);
            for (uint32_t x = 0; x < w; ++x)
                if (imagetest::Ink(p, int(x), int(y)))
                    row[x / 8] |= uint8_t(0x80 >> (x % 8));
            ASSERT_EQ(TIFFWriteScanline(tif, row.data(), y, 0), 1);
        }
        ASSERT_EQ(TIFFWriteDirectory(tif), 1);
    }
    TIFFClose(tif);
}

// Gives tags of the second page's directory new values (a SHORT entry
// takes at most 0xFFFF): every directory stays where it was.
void PatchSecondPage(const std::string& path, const std::vector<std::pair<uint32_t, uint32_t>>& tags)
{
    std::string b = qvtest::ReadText(path);
    ASSERT_EQ(b.substr(0, 2), "II");
    auto u16 = [&](size_t at) { return uint32_t(uint8_t(b.at(at))) | uint32_t(uint8_t(b.at(at + 1))) << 8; };
    auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
    size_t ifd = u32(4);
    ifd = u32(ifd + 2 + 12 * u16(ifd));
    size_t patched = 0;
    for (uint32_t i = 0, n = u16(ifd); i < n; ++i) {
        const size_t entry = ifd + 2 + 12 * i;
        for (const auto& [tag, value] : tags) {
            if (u16(entry) != tag || u32(entry + 4) != 1)
                continue;
            const bool shortValue = u16(entry + 2) == 3;
            const uint32_t v = shortValue ? std::min<uint32_t>(value, 0xFFFF) : value;
            for (size_t k = 0; k < 4; ++k)
                b[entry + 8 + k] = char(k < (shortValue ? 2u : 4u) ? (v >> (8 * k)) & 0xFF : 0);
            ++patched;
        }
    }
    ASSERT_EQ(patched, tags.size());
    qvtest::WriteText(path, b);
}

constexpr uint32_t kTagImageWidth = 256, kTagImageLength = 257, kTagStripByteCounts = 279;

void WriteJbig2Pages(const std::string& path)
{
    std::vector<qvjb2::EncodedPage> pages;
    for (uint32_t p = 0; p < 2; ++p) {
        const qvjb2::TestPage page = qvjb2::MakeTextPage(600, 800, 7 + p);
        pages.push_back(qvjb2::EncodePage(page.bits.data(), page.stride, page.width, page.height));
    }
    const std::vector<uint8_t> bytes = qvjb2::WriteFile(pages);
    qvtest::WriteText(path, std::string(bytes.begin(), bytes.end()));
}

void WritePdfPages(const std::string& path)
{
    platform::pdf::Writer writer;
    std::vector<uint8_t> bytes;
    for (const char* text : {"First page of the report", "Second page of the report"}) {
        ASSERT_TRUE(writer.BeginPage(612, 792));
        ASSERT_TRUE(writer.Text(72, 100, 24, text));
        ASSERT_TRUE(writer.FillRect({72, 200, 540, 600}, 0.3f));
    }
    ASSERT_TRUE(writer.Finish(&bytes)) << writer.LastError();
    qvtest::WriteText(path, std::string(bytes.begin(), bytes.end()));
}

// Three pages, of which the second is claimed by a page-tree node that
// holds none: MuPDF counts it and refuses to load it.
void WritePdfWithARefusedPage(const std::string& path)
{
    const std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 6 0 R >>",
        "<< /Type /Pages /Parent 2 0 R /Kids [] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 7 0 R >>",
        "<< /Length 22 >>\nstream\n0 g 20 20 100 100 re f\nendstream",
        "<< /Length 22 >>\nstream\n0 g 80 80 100 100 re f\nendstream",
    };
    qvtest::WriteText(path, qvtest::PdfOfObjects(objects, "1.4"));
}

class DamagedExhibitsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_frame = std::make_unique<CViewerMainFrame>();
        ASSERT_TRUE(m_frame->CreateFrame());
        m_frame->resize(900, 700);
        m_frame->show();
        m_env.script.boxes.clear();
    }

    std::string Pex(const std::string& member, uint32_t pages)
    {
        const std::string pex = member + ".pex";
        EXPECT_TRUE(imagetest::BuildPex(pex, {{member, pages}}));
        return pex;
    }

    CDocumentPageWnd* Page() const { return dynamic_cast<CDocumentPageWnd*>(m_frame->GetActivePage()); }
    CPubImageView* View() const
    {
        CDocumentPageWnd* page = Page();
        return page != nullptr && page->GetImageWnd() != nullptr ? page->GetImageWnd()->GetImageView() : nullptr;
    }
    size_t Tabs() const { return m_frame->GetTabClient()->Children().size(); }

    // Paints the view as the screen would, twice, and lets what the
    // painting reports be shown.
    void Paint()
    {
        for (int i = 0; i < 2; ++i) {
            if (CPubImageView* view = View())
                view->viewport()->repaint();
            QApplication::processEvents();
        }
        FlushDeletes();
    }

    std::string Path(const std::string& name) const { return m_dir.Path() + "/" + name; }

    ViewerEnv m_env;
    qvtest::TempDir m_dir{"qvdamaged-"};
    std::unique_ptr<CViewerMainFrame> m_frame;
};

TEST_F(DamagedExhibitsTest, ADamagedExhibitIsRefusedOrShownWholeNeverHalfBuilt)
{
    WriteG4Pages(Path("pages.tif"));
    // The second page's strip runs past the end of the file.
    WriteG4Pages(Path("cutpage.tif"));
    PatchSecondPage(Path("cutpage.tif"), {{kTagStripByteCounts, 0x100000}});
    WriteJbig2Pages(Path("pages.jb2"));
    WritePdfPages(Path("pages.pdf"));
    struct Case {
        const char* what;
        std::string pex;
    };
    std::vector<Case> cases = {
        {"TIFF member cut short", Pex(Cut(Path("pages.tif"), 0.4, "pages.tif"), 3)},
        {"TIFF page cut short", Pex(Path("cutpage.tif"), 3)},
        {"JBIG2 member cut short", Pex(Cut(Path("pages.jb2"), 0.5, "pages.jb2"), 2)},
        {"PDF member cut short", Pex(Cut(Path("pages.pdf"), 0.5, "pages.pdf"), 2)},
        {"package cut short", Cut(Pex(Path("pages.tif"), 3), 0.6, "pages.pex")},
    };
    if (qvtest::ToolOrSkip("zip")) {
        const std::string pex = Path("nopicture.pex");
        ASSERT_TRUE(imagetest::BuildPex(pex, {{Path("pages.tif"), 3}}));
        ASSERT_TRUE(qvtest::RunTool({"zip", "-q", "-d", pex, "p0.tif"}));
        cases.push_back({"package without its picture member", pex});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_env.script.boxes.clear();
        m_frame->OpenViewerFile(c.pex);
        Paint();
        if (Tabs() == 0) {
            // The tab's refusal, or the frame's for a file it cannot open,
            // which gives the reason the reader found.
            ASSERT_EQ(m_env.script.boxes.size(), 1u);
            const std::string& box = m_env.script.boxes[0];
            const std::string refused = "Unable to open the document " + c.pex + ": ";
            EXPECT_TRUE(box.rfind("Could not open content file", 0) == 0 ||
                        (box.rfind(refused, 0) == 0 && box.size() > refused.size() + 1 && box.back() == '.'))
                << box;
        } else {
            // A whole tab: its header, its image window with view and
            // document; what cannot be shown is said once at most.
            ASSERT_EQ(Tabs(), 1u);
            ASSERT_NE(Page(), nullptr);
            EXPECT_NE(Page()->GetHeader(), nullptr);
            ASSERT_NE(View(), nullptr);
            EXPECT_NE(Page()->GetImageWnd()->GetImageDoc(), nullptr);
            EXPECT_LE(m_env.script.boxes.size(), 1u);
            View()->OnNextPage();
            Paint();
            EXPECT_LE(m_env.script.boxes.size(), 2u);
        }
        m_frame->CloseAllPages();
        FlushDeletes();
    }
}

TEST_F(DamagedExhibitsTest, APageFailingPartWayIsReportedOnceAndTheNextPageStillTurns)
{
    // The second page claims more pixels than a page may have.
    WriteG4Pages(Path("damaged.tif"));
    PatchSecondPage(Path("damaged.tif"), {{kTagImageWidth, 0xFFFF}, {kTagImageLength, 0xFFFF}});
    WritePdfWithARefusedPage(Path("refused.pdf"));
    for (const auto& [what, pex] : {std::pair<const char*, std::string>{"TIFF", Pex(Path("damaged.tif"), 3)},
                                    std::pair<const char*, std::string>{"PDF", Pex(Path("refused.pdf"), 3)}}) {
        SCOPED_TRACE(what);
        m_env.script.boxes.clear();
        m_frame->OpenViewerFile(pex);
        Paint();
        ASSERT_EQ(Tabs(), 1u) << (m_env.script.boxes.empty() ? "" : m_env.script.boxes[0]);
        ASSERT_NE(View(), nullptr);
        CTabPageWnd* tab = m_frame->GetActivePage();
        const std::shared_ptr<CQvImage> image = View()->Image();
        ASSERT_NE(image, nullptr);
        ASSERT_EQ(image->GetPageCount(), 3);
        EXPECT_TRUE(m_env.script.boxes.empty());

        View()->OnNextPage();
        Paint();
        Paint();
        EXPECT_EQ(m_env.script.boxes.size(), 1u);
        EXPECT_EQ(m_frame->GetActivePage(), tab);
        EXPECT_EQ(Tabs(), 1u);

        View()->OnNextPage();
        Paint();
        EXPECT_EQ(image->GetPage(), 2);
        EXPECT_FALSE(PageImageFromDib(image->GetBitmapInfo(), image->GetBitmapBits()).isNull());
        EXPECT_EQ(m_env.script.boxes.size(), 1u);
        m_frame->CloseAllPages();
        FlushDeletes();
    }
}

}  // namespace
