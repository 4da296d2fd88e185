#include "adapters/pdf/pdfkit.h"

#include "pdffixture.h"
#include "testsupport/pdfobjects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <cstring>

using platform::pdf::Document;
using platform::pdf::ObjectType;
using platform::pdf::PageObject;

namespace {

std::unique_ptr<Document> OpenBytes(const qvtest::Bytes& bytes, std::string* error = nullptr)
{
    return Document::OpenMemory(bytes.data(), bytes.size(), error);
}

qvtest::Bytes Load(const std::string& path)
{
    std::string text = qvtest::ReadText(path);
    return qvtest::Bytes(text.begin(), text.end());
}

qvtest::RgbImage Render(Document& doc, int page, int width, int height)
{
    qvtest::RgbImage image;
    image.width = width;
    image.height = height;
    image.pixels.assign(static_cast<size_t>(width) * height * 3, 0);
    EXPECT_TRUE(doc.Render(page, width, height, image.pixels.data(), static_cast<size_t>(width) * 3))
        << doc.LastError();
    return image;
}

TEST(PixelSize, PointsTimesSinglePrecisionScaleTruncated)
{
    struct Case {
        double w, h;
        float scale;
        int width, height;
    } cases[] = {
        {612, 792, 300.0f / 72.0f, 2549, 3299},  // just short of 2550 x 3300
        {612, 792, 96.0f / 72.0f, 816, 1056},
        {595.28, 841.89, 300.0f / 72.0f, 2480, 3507},
        {0, 792, 300.0f / 72.0f, 0, 3299},
        {-5, 1e300, 300.0f / 72.0f, 0, 0},  // nonsense sizes give no pixels, not overflow
    };
    for (const Case& c : cases) {
        int width = -1, height = -1;
        platform::pdf::PixelSize(c.w, c.h, c.scale, &width, &height);
        EXPECT_EQ(width, c.width) << c.w;
        EXPECT_EQ(height, c.height) << c.h;
    }
}

class PdfKit : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!qvtest::ToolAvailable("mutool")) GTEST_SKIP() << "mutool not installed";
    }
    qvtest::TempDir dir{"qvpdf-"};
};

TEST_F(PdfKit, CountsAndMeasuresPages)
{
    auto pdf = qvtest::MakePdf(dir, "two.pdf",
                               {qvtest::kLetterPage, "%%MediaBox 0 0 842 595\n%%Rotate 90\n0 0 1 rg 10 10 50 50 re f\n"});
    ASSERT_TRUE(pdf);
    auto doc = Document::OpenPath(*pdf);
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->PageCount(), 2);
    double w = 0, h = 0;
    ASSERT_TRUE(doc->PageSize(0, &w, &h));
    EXPECT_DOUBLE_EQ(w, 612);
    EXPECT_DOUBLE_EQ(h, 792);
    ASSERT_TRUE(doc->PageSize(1, &w, &h));  // rotated: measured as shown
    EXPECT_DOUBLE_EQ(w, 595);
    EXPECT_DOUBLE_EQ(h, 842);
    for (int page : {-1, 2}) {
        EXPECT_FALSE(doc->PageSize(page, &w, &h)) << page;
        EXPECT_FALSE(doc->LastError().empty());
        uint8_t pixel[3];
        EXPECT_FALSE(doc->Render(page, 1, 1, pixel, 3)) << page;
    }
}

// The page drawn at 300 dpi matches what MuPDF's and poppler's own tools
// draw, and the whole bitmap is painted (white where the page is empty).
TEST_F(PdfKit, RendersAsOutsideRenderersDo)
{
    auto pdf = qvtest::MakePdf(dir, "letter.pdf", {qvtest::kLetterPage});
    ASSERT_TRUE(pdf);
    auto doc = Document::OpenPath(*pdf);
    ASSERT_TRUE(doc);
    qvtest::RgbImage ours = Render(*doc, 0, 2549, 3299);
    EXPECT_EQ(std::memcmp(ours.At(5, 5), "\xff\xff\xff", 3), 0);
    EXPECT_EQ(std::memcmp(ours.At(2548, 3298), "\xff\xff\xff", 3), 0);
    // The blue box (300,500)-(420,580) in points, y from the bottom.
    const uint8_t* blue = ours.At(360 * 300 / 72, (792 - 540) * 300 / 72);
    EXPECT_LT(blue[0], 20);
    EXPECT_GT(blue[2], 230);

    auto mutool = qvtest::MutoolDraw300(dir, *pdf);
    ASSERT_TRUE(mutool);
    EXPECT_LT(qvtest::ShareDiffering(ours, *mutool), 0.002);
    if (qvtest::ToolOrSkip("pdftoppm")) {
        auto poppler = qvtest::Pdftoppm300(dir, *pdf);
        ASSERT_TRUE(poppler);
        EXPECT_LT(qvtest::ShareDiffering(ours, *poppler), 0.002);
    }
}

TEST_F(PdfKit, RendersInBlueGreenRedOrderWhenAsked)
{
    auto pdf = qvtest::MakePdf(dir, "red.pdf", {"%%MediaBox 0 0 72 72\n1 0 0 rg 0 0 72 72 re f\n"});
    ASSERT_TRUE(pdf);
    auto doc = Document::OpenPath(*pdf);
    ASSERT_TRUE(doc);
    // Rows with padding, as a bottom-up bitmap's rows are laid out.
    std::vector<uint8_t> pixels(32 * 10, 0);
    ASSERT_TRUE(doc->Render(0, 10, 10, pixels.data(), 32, platform::pdf::PixelOrder::BGR));
    EXPECT_LT(pixels[32 * 5 + 15], 20);   // blue
    EXPECT_GT(pixels[32 * 5 + 17], 230);  // red
}

// A bottom-up bitmap is drawn through a negative stride: the page's top
// (red) lands in the last rows in memory, its bottom (blue) in the first,
// and every byte is written though the buffer held no white.
TEST_F(PdfKit, DrawsBottomUpRowsThroughANegativeStride)
{
    auto pdf = qvtest::MakePdf(dir, "halves.pdf",
                               {"%%MediaBox 0 0 72 72\n1 0 0 rg 0 36 72 36 re f\n0 0 1 rg 0 0 36 36 re f\n"});
    ASSERT_TRUE(pdf);
    auto doc = Document::OpenPath(*pdf);
    ASSERT_TRUE(doc);
    constexpr int kSize = 10, kPitch = 32;
    std::vector<uint8_t> pixels(kPitch * kSize, 0x5A);
    uint8_t* top = pixels.data() + kPitch * (kSize - 1);
    ASSERT_TRUE(doc->Render(0, kSize, kSize, top, -kPitch, platform::pdf::PixelOrder::BGR));
    auto at = [&](int memoryRow, int x) { return &pixels[static_cast<size_t>(memoryRow * kPitch + x * 3)]; };
    EXPECT_EQ(std::vector<uint8_t>(at(kSize - 1, 0), at(kSize - 1, 0) + 3), (std::vector<uint8_t>{0, 0, 255}));  // red, top
    EXPECT_EQ(std::vector<uint8_t>(at(0, 0), at(0, 0) + 3), (std::vector<uint8_t>{255, 0, 0}));  // blue, bottom left
    EXPECT_EQ(std::vector<uint8_t>(at(0, 9), at(0, 9) + 3), (std::vector<uint8_t>{255, 255, 255}));  // white, bottom right
    EXPECT_EQ(pixels[kSize * 3], 0x5A);  // the padding is left alone
    EXPECT_FALSE(doc->Render(0, kSize, kSize, top, -(kSize * 3 - 1)));  // rows would overlap
}

TEST_F(PdfKit, ListsPageObjectsWithTheirBoxes)
{
    qvtest::TempFile pbm("qvpdf-img-", dir.Path());
    ASSERT_TRUE(pbm.Write(std::string("P4\n8 8\n") + std::string(8, '\x55')));
    auto pdf = qvtest::MakePdf(dir, "objects.pdf",
                               {"%%MediaBox 0 0 612 792\n%%Font F1 Helvetica\n%%Image Im1 " + pbm.Path() +
                                    "\n"
                                    "BT /F1 12 Tf 72 720 Td (Top line) Tj ET\n"
                                    "BT 3 Tr /F1 12 Tf 72 300 Td (invisible OCR text) Tj ET\n"
                                    "0 0 1 rg 300 500 120 80 re f\n"
                                    "q 100 0 0 50 10 10 cm /Im1 Do Q\n",
                                "%%MediaBox 0 0 612 792\n"});
    ASSERT_TRUE(pdf);
    auto doc = Document::OpenPath(*pdf);
    ASSERT_TRUE(doc);
    std::vector<PageObject> objects;
    platform::pdf::Box page;
    ASSERT_TRUE(doc->PageObjects(0, &objects, &page)) << doc->LastError();
    EXPECT_DOUBLE_EQ(page.Width(), 612);
    EXPECT_DOUBLE_EQ(page.Height(), 792);
    ASSERT_EQ(objects.size(), 4u);
    EXPECT_EQ(objects[0].type, ObjectType::Text);
    EXPECT_NEAR(objects[0].box.left, 72, 1);
    EXPECT_LT(objects[0].box.top, 792 - 720);  // y from the top: the text sits near it
    EXPECT_NEAR(objects[0].box.bottom, 792 - 720, 4);
    EXPECT_EQ(objects[1].type, ObjectType::Text);
    EXPECT_EQ(objects[2].type, ObjectType::Path);
    EXPECT_NEAR(objects[2].box.left, 300, 0.01);
    EXPECT_NEAR(objects[2].box.top, 792 - 580, 0.01);
    EXPECT_NEAR(objects[2].box.right, 420, 0.01);
    EXPECT_NEAR(objects[2].box.bottom, 792 - 500, 0.01);
    EXPECT_EQ(objects[3].type, ObjectType::Image);
    EXPECT_NEAR(objects[3].box.left, 10, 0.01);
    EXPECT_NEAR(objects[3].box.bottom, 782, 0.01);

    ASSERT_TRUE(doc->PageObjects(1, &objects, &page));  // an empty page has none
    EXPECT_TRUE(objects.empty());
}

TEST(PdfKitInput, RefusesWhatIsNoPdfWithAReason)
{
    const std::string garbage = "%PDF-1.4\n this is not a document at all \n%%EOF\n";
    const std::vector<std::string> inputs{"", "%PDF", garbage, std::string(5000, '\0')};
    for (const std::string& input : inputs) {
        std::string error;
        auto doc = OpenBytes(qvtest::Bytes(input.begin(), input.end()), &error);
        EXPECT_FALSE(doc) << input.size();
        EXPECT_FALSE(error.empty());
    }
}

// A PDF of the objects given (object k is bodies[k - 1], object 1 the
// catalogue), written here byte by byte so that page trees MuPDF's tools
// would not write can be tried.
qvtest::Bytes PdfOf(const std::vector<std::string>& bodies)
{
    const std::string out = qvtest::PdfOfObjects(bodies, "1.4");
    return qvtest::Bytes(out.begin(), out.end());
}

// A page tree under object 2 whose root claims count and whose kids are
// pages (objects 3 on) or the nodes given, then the pages.
qvtest::Bytes PageTree(int pages, const std::string& count, const std::string& extraKids = "",
                       const std::vector<std::string>& extraObjects = {})
{
    std::vector<std::string> bodies{"<< /Type /Catalog /Pages 2 0 R >>", ""};
    std::string kids;
    for (int i = 0; i < pages; ++i) {
        kids += std::to_string(3 + i) + " 0 R ";
        bodies.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + std::to_string(100 + i) + " 200] >>");
    }
    bodies[1] = "<< /Type /Pages /Kids [" + kids + extraKids + "] /Count " + count + " >>";
    bodies.insert(bodies.end(), extraObjects.begin(), extraObjects.end());
    return PdfOf(bodies);
}

// The page count is the root's claim held to the nodes the tree holds: a
// few hundred bytes claiming two billion pages have the pages they hold. A
// branch that claims a page it lacks still counts one, so that the pages
// after it keep their numbers (the claimed page fails to load).
TEST(PdfKitInput, ThePageCountIsHeldToTheNodesOfTheTree)
{
    struct Row {
        const char* name;
        qvtest::Bytes pdf;
        int pages;
        std::vector<int> open;  // pages that load
    };
    // Objects 6 and 7: a branch holding page 8 and a branch back to the root.
    const std::vector<std::string> branches{"<< /Type /Pages /Kids [8 0 R 2 0 R] /Count 1 >>",
                                            "<< /Type /Pages /Kids [8 0 R 6 0 R] /Count 1 >>",
                                            "<< /Type /Page /MediaBox [0 0 300 200] >>"};
    const Row rows[] = {
        {"as claimed", PageTree(3, "3"), 3, {0, 1, 2}},
        {"two billion claimed", PageTree(1, "2147483647"), 1, {0}},
        {"more claimed than held", PageTree(3, "5"), 3, {0, 1, 2}},
        {"fewer claimed than held: the claim", PageTree(3, "2"), 2, {0, 1}},
        {"no count", PageTree(2, "null"), 0, {}},
        {"an empty branch claiming a page", PageTree(2, "3", "5 0 R", {"<< /Type /Pages /Kids [] /Count 1 >>"}), 3,
         {0, 1}},
        {"a cycle and a node in two branches count once", PageTree(3, "1000000", "6 0 R 7 0 R", branches), 6,
         {0, 1, 2, 3}},
        {"a flat tree with kids that are no pages", PageTree(100, "102", "99999 0 R 5", {}), 100, {0, 63, 64, 99}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::string error;
        auto doc = OpenBytes(row.pdf, &error);
        ASSERT_TRUE(doc) << error;
        EXPECT_EQ(doc->PageCount(), row.pages);
        for (int page : row.open) {
            double w = 0, h = 0;
            EXPECT_TRUE(doc->PageSize(page, &w, &h)) << page << ": " << doc->LastError();
        }
        double w = 0, h = 0;
        EXPECT_FALSE(doc->PageSize(row.pages, &w, &h));
    }
    EXPECT_LT(PageTree(1, "2147483647").size(), 450u);
}

// A pass over every page of a flat tree: each page's look-up walked the
// tree's kids, and the pass took the square of the pages (some 8 seconds
// for 20,000 here); with the tree mapped once it grows with the pages. The
// test compares the processor time of two sizes, so a loaded machine does
// not decide it.
TEST(PdfKitInput, APassOverAFlatTreeOfManyPagesIsLinear)
{
    auto passSeconds = [](int pages) {
        const qvtest::Bytes pdf = PageTree(pages, std::to_string(pages));  // read from as long as the document lives
        auto doc = OpenBytes(pdf);
        EXPECT_TRUE(doc);
        if (!doc)
            return 0.0;
        timespec before{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &before);
        EXPECT_EQ(doc->PageCount(), pages);
        double w = 0, h = 0;
        for (int page = 0; page < pages; ++page) {
            EXPECT_TRUE(doc->PageSize(page, &w, &h)) << page;
            EXPECT_EQ(w, 100 + page) << page;  // each page is the one the tree puts there
            if (w != 100 + page)
                break;
        }
        timespec after{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &after);
        return static_cast<double>(after.tv_sec - before.tv_sec) + (after.tv_nsec - before.tv_nsec) / 1e9;
    };
    const double small = passSeconds(5000);
    const double large = passSeconds(20000);
    // Four times the pages: about four times the time when linear, sixteen
    // when quadratic.
    EXPECT_LT(large, 10 * std::max(small, 1e-3)) << small << " s, then " << large << " s";
}

// A flat tree is regrouped in memory to be looked up quickly: what pages
// take from the root (here the media box) and a destination's page (found
// from the page object up) are as the file says.
TEST(PdfKitInput, AManyPageTreeKeepsWhatPagesInheritAndWhereDestinationsPoint)
{
    constexpr int kPages = 300;
    std::vector<std::string> bodies{"<< /Type /Catalog /Pages 2 0 R /Dests << /late [252 0 R /XYZ 10 20 0] >> >>",
                                    ""};
    std::string kids;
    for (int i = 0; i < kPages; ++i) {
        kids += std::to_string(3 + i) + " 0 R ";
        bodies.push_back("<< /Type /Page /Parent 2 0 R >>");
    }
    bodies[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(kPages) +
                " /MediaBox [0 0 300 400] >>";
    const qvtest::Bytes pdf = PdfOf(bodies);
    auto doc = OpenBytes(pdf);
    ASSERT_TRUE(doc);
    ASSERT_EQ(doc->PageCount(), kPages);
    for (int page : {0, 63, 64, 249, 299}) {
        double w = 0, h = 0;
        ASSERT_TRUE(doc->PageSize(page, &w, &h)) << page;
        EXPECT_EQ(w, 300) << page;
        EXPECT_EQ(h, 400) << page;
    }
    std::vector<platform::pdf::NamedDestination> destinations;
    ASSERT_TRUE(doc->NamedDestinations(&destinations)) << doc->LastError();
    ASSERT_EQ(destinations.size(), 1u);
    EXPECT_EQ(destinations[0].name, "late");
    EXPECT_EQ(destinations[0].page, 249);  // object 252 is the 250th page
}

TEST(PdfKitInput, AFailingReadFailsTheOpenWithoutThrowing)
{
    std::string error;
    int64_t calls = 0;
    auto doc = Document::Open(
        100000,
        [&](uint64_t, void*, size_t) -> int64_t {
            ++calls;
            return -1;
        },
        &error);
    EXPECT_FALSE(doc);
    EXPECT_GT(calls, 0);
    EXPECT_FALSE(error.empty());

    auto throwing = Document::Open(
        100000, [](uint64_t, void*, size_t) -> int64_t { throw std::runtime_error("device gone"); }, &error);
    EXPECT_FALSE(throwing);
}

TEST_F(PdfKit, ReadsOnlyThroughTheBlockReaderAndSurvivesTruncation)
{
    auto pdf = qvtest::MakePdf(dir, "letter.pdf", {qvtest::kLetterPage});
    ASSERT_TRUE(pdf);
    qvtest::Bytes bytes = Load(*pdf);
    // A file cut short: the kit repairs what it can or refuses it, and
    // never reads past the length it was given.
    for (size_t cut : {bytes.size() - 10, bytes.size() / 2, size_t{20}}) {
        uint64_t furthest = 0;
        auto doc = Document::Open(cut, [&](uint64_t position, void* buffer, size_t count) -> int64_t {
            if (position >= cut) return 0;
            size_t n = std::min<uint64_t>(count, cut - position);
            std::memcpy(buffer, bytes.data() + position, n);
            furthest = std::max<uint64_t>(furthest, position + n);
            return static_cast<int64_t>(n);
        });
        EXPECT_LE(furthest, cut);
        if (doc && doc->PageCount() > 0) {
            uint8_t pixels[30];
            doc->Render(0, 10, 1, pixels, 30);  // may fail, must not crash
        }
    }
}

}  // namespace
