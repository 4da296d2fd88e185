// The sample bundle's exhibits as their tabs show them, against outside
// tools' reading of the same member files: tiffinfo's page count and sizes
// for the TIFF pages, jbig2dec's pixels for the JBIG2 pages, pdfinfo's pages
// and pdftoppm's rendering at 150 dpi for the PDF. Each page's picture, as
// the tab holds it, is saved below QV_PAGES_DIR to be looked at.
#include "viewertestenv.h"

#include "bundle/bundlemanager.h"
#include "bundle/pubbundle.h"
#include "transcript/txpoint.h"
#include "image/ui/imagedocview.h"
#include "samples/samplebundle.h"
#include "testsupport/files.h"
#include "viewer/viewerpages.h"
#include "views/docpage.h"
#include "views/imagecontentui.h"
#include "views/imagedoc.h"
#include "views/imageview.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cstdlib>
#include <iterator>
#include <map>
#include <regex>
#include <sys/stat.h>

using namespace viewertest;

namespace {

// One page of a bitmap as ParsePbms reads it. There, width and height are above zero and bits
// holds exactly height padded rows. Black() checks no range, so callers must keep x below width
// and y below height.
struct Pbm {
    int width = 0, height = 0;
    std::vector<uint8_t> bits;  // rows of (width + 7) / 8 bytes, 1 black
    // The leftmost pixel sits in a byte's highest bit. With width 20 a row takes 3 bytes, so pixel
    // (10, 1) is in byte 1 * 3 + 1 = 4 under the mask 0x80 >> 2 = 0x20.
    bool Black(int x, int y) const { return bits[size_t(y) * size_t((width + 7) / 8) + size_t(x / 8)] & (0x80 >> (x % 8)); }
};

// jbig2dec's PBM output: one P4 picture after another.
std::vector<Pbm> ParsePbms(const qvtest::Bytes& data)
{
    std::vector<Pbm> pages;
    size_t at = 0;
    // Skips blanks and '#' comment lines, which a PBM header may carry between its fields, then
    // reads one decimal number. Without a digit it gives 0, which the size check further down
    // refuses.
    auto number = [&]() {
        while (at < data.size() && (isspace(data[at]) || data[at] == '#')) {
            if (data[at] == '#')
                while (at < data.size() && data[at] != '\n')
                    ++at;
            else
                ++at;
        }
        int v = 0;
        // The bound on v is tested before each digit, so v ends at 9999999 at the most and the
        // multiplication cannot overflow an int.
        while (at < data.size() && isdigit(data[at]) && v < 1000000)
            v = v * 10 + (data[at++] - '0');
        return v;
    };
    // Each turn starts at a magic number. Anything else at this place ends the loop, and the pages
    // read so far are still returned.
    while (at + 2 < data.size() && data[at] == 'P' && data[at + 1] == '4') {
        at += 2;
        Pbm page;
        page.width = number();
        page.height = number();
        ++at;  // the one blank after the height
        // Rows are padded to whole bytes: a picture 20 wide and 3 high takes 3 * 3 = 9 bytes, not
        // 60 bits.
        const size_t size = size_t((page.width + 7) / 8) * size_t(page.height);
        if (page.width <= 0 || page.height <= 0 || data.size() - at < size)
            break;
        page.bits.assign(data.begin() + long(at), data.begin() + long(at + size));
        at += size;
        pages.push_back(std::move(page));
    }
    return pages;
}

// The share of pixels of a that no pixel of b within one pixel matches to
// 64 levels in every channel (renderers round edges differently).
double ShareDiffering(const QImage& a, const QImage& b)
{
    // Just the area both pictures share is compared, so a difference in size has to be checked by
    // the caller. An empty picture counts as wholly different (1.0) and so cannot pass a "less
    // than" check.
    const int w = std::min(a.width(), b.width()), h = std::min(a.height(), b.height());
    if (w <= 0 || h <= 0)
        return 1.0;
    // Each channel has to be close by itself. A sum over the three would let a strong change of
    // one colour pass when the other two agree.
    auto close = [](QRgb p, QRgb q) {
        return std::abs(qRed(p) - qRed(q)) <= 64 && std::abs(qGreen(p) - qGreen(q)) <= 64 &&
               std::abs(qBlue(p) - qBlue(q)) <= 64;
    };
    // The measure is not symmetric: each pixel of a looks for a partner in b, so swapping the
    // pictures can give another share.
    size_t differing = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The search ends at the first neighbour that is close. A corner pixel has 4
            // candidates instead of 9, because places outside the shared area are left out.
            bool match = false;
            for (int dy = -1; dy <= 1 && !match; ++dy)
                for (int dx = -1; dx <= 1 && !match; ++dx) {
                    const int bx = x + dx, by = y + dy;
                    match = bx >= 0 && by >= 0 && bx < w && by < h && close(a.pixel(x, y), b.pixel(bx, by));
                }
            differing += match ? 0 : 1;
        }
    return double(differing) / (double(w) * h);
}

// Opens the sample bundle in a real main frame for each test. Member() gives an outside tool the
// picture file, while OpenTab() and PagePicture() give the program's own view of the same exhibit,
// and the tests compare the two.
class SampleExhibitsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip in SetUp also keeps the test's body from running, so no test sees a missing
        // frame.
        if (!qvtest::Exists(SamplePath("sample-bundle.ptz")))
            GTEST_SKIP() << "no samples (build qvsamples_run)";
        m_frame = std::make_unique<CViewerMainFrame>();
        ASSERT_TRUE(m_frame->CreateFrame());
        m_frame->resize(1000, 700);
        m_frame->show();
        m_frame->OpenViewerFile(SamplePath("sample-bundle.ptz"));
        // The tests use the current bundle without asking again, so a bundle that did not open has
        // to stop them here.
        ASSERT_NE(CBundleManager::GetInstance()->FindCurrentBundle(), nullptr);
        // The result is ignored because the folder exists from the second test on. Only the last
        // level of the path is created.
        mkdir(QV_PAGES_DIR, 0755);
        // Forgets the message boxes recorded while the bundle opened, so that the tests' closing
        // checks speak only of what the tabs did.
        m_env.script.boxes.clear();
    }

    // The picture member of the exhibit's package, as unzip reads it.
    std::string Member(const SampleExhibit& exhibit)
    {
        const std::string pex =
            CBundleManager::GetInstance()->GetExhibitNativeFile(CContentId(0, exhibit.guid)).native();
        const std::string file = exhibit.file;
        // The member is called p0 with the exhibit's own extension, so "sample-exhibit.tif" is
        // read from "p0.tif". The exhibit's file name must have a dot, or substr() throws.
        const auto bytes = qvtest::RunTool({"unzip", "-p", pex, "p0" + file.substr(file.rfind('.'))});
        if (!bytes || bytes->empty())
            return {};
        // The string is built from a byte range, not from a C string, so zero bytes inside the
        // picture are kept.
        const std::string path = m_dir.Path() + "/" + exhibit.file;
        qvtest::WriteText(path, std::string(bytes->begin(), bytes->end()));
        return path;
    }

    // The exhibit's tab, opened as the Documents panel opens it.
    CQvImage* OpenTab(const SampleExhibit& exhibit)
    {
        // Each step that can fail gives null: the tab does not open, the active page is no
        // document page, or it has no image window or document. A caller needs just one check.
        if (!m_frame->OpenTabPage(CPubDataTypes::Document, CContentId(0, exhibit.guid), false))
            return nullptr;
        auto* page = dynamic_cast<CDocumentPageWnd*>(m_frame->GetActivePage());
        CImageContentUI* window = page != nullptr ? page->GetImageWnd() : nullptr;
        return window != nullptr && window->GetImageDoc() != nullptr ? window->GetImageDoc()->Image() : nullptr;
    }

    // Page n's picture as the tab holds it, saved as <file>-<n + 1>.png.
    QImage PagePicture(CQvImage& image, const SampleExhibit& exhibit, int n)
    {
        // Pages count from 0 here and from 1 in the saved file's name. The events queued by the
        // page change are run before the bitmap is read.
        image.SetPage(n);
        QApplication::processEvents();
        QImage picture = PageImageFromDib(image.GetBitmapInfo(), image.GetBitmapBits());
        picture.save(QString::fromStdString(std::string(QV_PAGES_DIR) + "/" + exhibit.file + "-" +
                                            std::to_string(n + 1) + ".png"));
        return picture;
    }

    // Members are destroyed in reverse order, so the frame goes first, while the temporary folder
    // and the environment still exist.
    ViewerEnv m_env;
    qvtest::TempDir m_dir{"qvsampleexhibits-"};
    std::unique_ptr<CViewerMainFrame> m_frame;
};

// Finds a sample by its file name. An unknown name is a mistake in the test itself, so it aborts
// and callers need no check. The reference points into kSampleExhibits.
const SampleExhibit& Exhibit(const char* file)
{
    for (const SampleExhibit& e : kSampleExhibits)
        if (std::string(e.file) == file)
            return e;
    std::abort();
}

// The links the tree shows: the bill of lading from both transcripts, and
// one range of the second linked to two exhibits.
TEST_F(SampleExhibitsTest, LinksReachEveryExhibitAndShareWhatTheTreeShows)
{
    CBundleManager& bundles = *CBundleManager::GetInstance();
    CPubBundle* bundle = bundles.FindCurrentBundle();
    ASSERT_EQ(bundle->GetTranscripts().size(), 2u);
    ASSERT_EQ(bundle->GetExhibits().size(), std::size(kSampleExhibits));
    // An entry is made only for a range list that is not empty, so the map's size is the number of
    // exhibits linked from at least one transcript.
    std::map<std::string, std::vector<std::string>> linkedFrom;  // exhibit -> transcripts
    std::vector<CTranscriptRange> second[std::size(kSampleExhibits)];
    for (const auto& [guid, transcript] : bundle->GetTranscripts())
        for (size_t e = 0; e < std::size(kSampleExhibits); ++e) {
            std::vector<CTranscriptRange> ranges;
            // The call must succeed for each pair of transcript and exhibit. A pair without links
            // may answer with an empty list, which is not recorded.
            ASSERT_TRUE(bundles.GetLinkRanges(CContentId(0, guid), CContentId(0, kSampleExhibits[e].guid), ranges));
            if (!ranges.empty())
                linkedFrom[kSampleExhibits[e].guid].push_back(guid);
            if (transcript.strName == "Deposition of Tomas Reyes")
                second[e] = ranges;
        }
    // The size is checked before the next line, because operator[] there would add an entry for an
    // exhibit that has none.
    EXPECT_EQ(linkedFrom.size(), std::size(kSampleExhibits));
    EXPECT_EQ(linkedFrom[kSampleExhibits[0].guid].size(), 2u);
    // With exactly one range required here, the comparison that follows cannot be met by two empty
    // lists.
    ASSERT_EQ(second[1].size(), 1u);
    EXPECT_EQ(second[1], second[2]);
}

TEST_F(SampleExhibitsTest, TiffPagesAsTiffinfoCountsAndMeasuresThem)
{
    if (!qvtest::ToolOrSkip("tiffinfo") || !qvtest::ToolOrSkip("unzip"))
        return;
    for (const char* name : {"sample-exhibit.tif", "delivery-receipts.tif"}) {
        SCOPED_TRACE(name);
        const SampleExhibit& exhibit = Exhibit(name);
        const std::string member = Member(exhibit);
        ASSERT_FALSE(member.empty());
        const auto info = qvtest::RunToolText({"tiffinfo", member});
        ASSERT_TRUE(info.has_value());
        // The iterator below refers to this regex and to the text in info, so both have to outlive
        // the loop. Matches come in the order of the file's pages.
        const std::regex size("Image Width: (\\d+) Image Length: (\\d+)");
        std::vector<QSize> sizes;
        for (auto it = std::sregex_iterator(info->begin(), info->end(), size); it != std::sregex_iterator(); ++it)
            sizes.emplace_back(std::stoi((*it)[1]), std::stoi((*it)[2]));
        ASSERT_EQ(sizes.size(), exhibit.pages) << *info;

        CQvImage* image = OpenTab(exhibit);
        ASSERT_NE(image, nullptr);
        // An ASSERT, not an EXPECT, because the loop uses the tab's page numbers as indexes into
        // sizes.
        ASSERT_EQ(image->GetPageCount(), int(sizes.size()));
        for (int n = 0; n < image->GetPageCount(); ++n)
            EXPECT_EQ(PagePicture(*image, exhibit, n).size(), sizes[size_t(n)]) << "page " << n + 1;
    }
    EXPECT_TRUE(m_env.script.boxes.empty());
}

TEST_F(SampleExhibitsTest, Jbig2PagesHoldJbig2decsPixels)
{
    if (!qvtest::ToolOrSkip("jbig2dec") || !qvtest::ToolOrSkip("unzip"))
        return;
    const SampleExhibit& exhibit = Exhibit("seal-impressions.jb2");
    const std::string member = Member(exhibit);
    ASSERT_FALSE(member.empty());
    // "-o -" sends the pictures to standard output, where RunTool collects them, so no file is
    // written in between.
    const auto pbm = qvtest::RunTool({"jbig2dec", "-q", "-t", "pbm", "-o", "-", member});
    ASSERT_TRUE(pbm.has_value());
    const std::vector<Pbm> pages = ParsePbms(*pbm);
    ASSERT_EQ(pages.size(), exhibit.pages);

    CQvImage* image = OpenTab(exhibit);
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(image->GetPageCount(), int(pages.size()));
    for (int n = 0; n < image->GetPageCount(); ++n) {
        SCOPED_TRACE(n + 1);
        const Pbm& expected = pages[size_t(n)];
        // One grey byte for each pixel lets the loop read whole rows and split black from white at
        // 128, whatever format the tab's bitmap has.
        const QImage picture = PagePicture(*image, exhibit, n).convertToFormat(QImage::Format_Grayscale8);
        ASSERT_EQ(picture.size(), QSize(expected.width, expected.height));
        size_t differing = 0, black = 0;
        for (int y = 0; y < picture.height(); ++y) {
            const uchar* row = picture.constScanLine(y);
            for (int x = 0; x < picture.width(); ++x) {
                // Counts disagreement in both directions: a dark pixel that should be white and a
                // white one that should be black.
                differing += (row[x] < 128) != expected.Black(x, y) ? 1 : 0;
                black += expected.Black(x, y) ? 1 : 0;
            }
        }
        // No tolerance is needed as for the PDF: a JBIG2 page has just black and white, and
        // decoding leaves nothing to round.
        EXPECT_EQ(differing, 0u);
        EXPECT_GT(black, 1000u);  // a page with something on it
    }
    EXPECT_TRUE(m_env.script.boxes.empty());
}

TEST_F(SampleExhibitsTest, PdfPagesAsPdfinfoMeasuresAndPdftoppmDraws)
{
    if (!qvtest::ToolOrSkip("pdfinfo") || !qvtest::ToolOrSkip("pdftoppm") || !qvtest::ToolOrSkip("unzip"))
        return;
    const SampleExhibit& exhibit = Exhibit("inspection-report.pdf");
    const std::string member = Member(exhibit);
    ASSERT_FALSE(member.empty());
    // Given a page range, pdfinfo prints a size line for each page in it. A sample with more than
    // 99 pages would lack the lines the loop looks for.
    const auto info = qvtest::RunToolText({"pdfinfo", "-f", "1", "-l", "99", member});
    ASSERT_TRUE(info.has_value());
    std::smatch pages;
    ASSERT_TRUE(std::regex_search(*info, pages, std::regex("Pages: +(\\d+)")));
    ASSERT_EQ(std::stoul(pages[1]), exhibit.pages);

    CQvImage* image = OpenTab(exhibit);
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(image->GetPageCount(), int(exhibit.pages));
    for (int n = 0; n < image->GetPageCount(); ++n) {
        SCOPED_TRACE(n + 1);
        std::smatch size;
        // The number must be followed by " size", so the pattern for page 1 does not match the
        // line of page 10.
        const std::regex sizeLine("Page +" + std::to_string(n + 1) + " size: +([0-9.]+) x ([0-9.]+) pts");
        ASSERT_TRUE(std::regex_search(*info, size, sizeLine)) << *info;
        const QImage picture = PagePicture(*image, exhibit, n).convertToFormat(QImage::Format_RGB32);
        // Shown at the screen's 96 dpi.
        EXPECT_NEAR(picture.width(), std::stod(size[1]) * 96 / 72, 1.0);
        // A point is 1/72 inch: a page 792 points high is expected at 792 * 96 / 72 = 1056 pixels,
        // give or take one for rounding.
        EXPECT_NEAR(picture.height(), std::stod(size[2]) * 96 / 72, 1.0);

        // With -singlefile, pdftoppm adds no page number to the root, so the picture is found at
        // root + ".ppm".
        const std::string root = m_dir.Path() + "/poppler" + std::to_string(n + 1);
        ASSERT_TRUE(qvtest::RunTool({"pdftoppm", "-r", "150", "-f", std::to_string(n + 1), "-l",
                                     std::to_string(n + 1), "-singlefile", member, root}));
        QImage poppler(QString::fromStdString(root + ".ppm"));
        ASSERT_FALSE(poppler.isNull());
        // Shows that the tool drew at 150 dpi: 612 points give 1275 pixels.
        EXPECT_EQ(poppler.width(), int(std::stod(size[1]) * 150 / 72 + 0.5));
        // ShareDiffering compares place by place, so the tool's picture is brought to the tab's
        // exact size. The aspect ratio is ignored because rounding may differ by a pixel in one
        // direction.
        poppler = poppler.scaled(picture.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                      .convertToFormat(QImage::Format_RGB32);
        // On a page of 816 by 1056 pixels, 861696 in all, at most 8616 may differ.
        EXPECT_LT(ShareDiffering(picture, poppler), 0.01);
    }
    EXPECT_TRUE(m_env.script.boxes.empty());
}

}  // namespace
