// The PDF writer: pages of text and a picture written to memory, read back
// by the kit (pages, sizes, objects where they were put, the picture's
// pixels upright) and by poppler (pdfinfo, pdftotext, pdftoppm); calls out
// of order fail with a reason and leave the document as it was.
#include "adapters/pdf/pdfwriter.h"

#include "pdffixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <regex>
#include <string>
#include <vector>

namespace pdf = platform::pdf;

namespace {

// A picture of 40 x 20 pixels: red on the left half, blue on the right,
// its top row green, so that a picture drawn turned or mirrored shows.
std::vector<uint8_t> Picture()
{
    std::vector<uint8_t> rgb(40 * 20 * 3);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x) {
            uint8_t* p = &rgb[size_t(y * 40 + x) * 3];
            p[0] = y < 4 ? 0 : x < 20 ? 255 : 0;
            p[1] = y < 4 ? 255 : 0;
            p[2] = y < 4 ? 0 : x < 20 ? 0 : 255;
        }
    return rgb;
}

std::vector<uint8_t> TwoPages()
{
    pdf::Writer writer;
    EXPECT_TRUE(writer.IsValid()) << writer.LastError();
    const std::vector<uint8_t> picture = Picture();
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(writer.BeginPage(612, 792));
    EXPECT_TRUE(writer.Text(72, 100, 20, "Inspection of trailer 41"));
    EXPECT_TRUE(writer.Picture({100, 200, 500, 400}, 40, 20, picture.data(), 40 * 3));
    EXPECT_TRUE(writer.FillRect({72, 700, 540, 704}, 0.0f));
    // Landscape, begun without ending the page before.
    EXPECT_TRUE(writer.BeginPage(792, 612));
    EXPECT_TRUE(writer.Text(72, 72, 12, "Second page", "Times-Roman"));
    EXPECT_TRUE(writer.Finish(&bytes)) << writer.LastError();
    EXPECT_EQ(writer.PagesWritten(), 2);
    return bytes;
}

TEST(PdfWriter, PagesOfTextAndAPictureReadBackWhereTheyWerePut)
{
    const std::vector<uint8_t> bytes = TwoPages();
    ASSERT_GT(bytes.size(), 100u);
    std::string error;
    auto doc = pdf::Document::OpenMemory(bytes.data(), bytes.size(), &error);
    ASSERT_NE(doc, nullptr) << error;
    ASSERT_EQ(doc->PageCount(), 2);
    double w = 0, h = 0;
    ASSERT_TRUE(doc->PageSize(0, &w, &h));
    EXPECT_EQ(std::pair(w, h), std::pair(612.0, 792.0));
    ASSERT_TRUE(doc->PageSize(1, &w, &h));
    EXPECT_EQ(std::pair(w, h), std::pair(792.0, 612.0));

    std::vector<pdf::PageObject> objects;
    pdf::Box page;
    ASSERT_TRUE(doc->PageObjects(0, &objects, &page));
    bool text = false, image = false;
    for (const pdf::PageObject& o : objects) {
        if (o.type == pdf::ObjectType::Text)
            text = text || (o.box.left >= 71 && o.box.left < 75 && o.box.bottom > 95 && o.box.bottom < 106);
        if (o.type == pdf::ObjectType::Image)
            image = std::abs(o.box.left - 100) < 0.5 && std::abs(o.box.top - 200) < 0.5 &&
                    std::abs(o.box.right - 500) < 0.5 && std::abs(o.box.bottom - 400) < 0.5;
    }
    EXPECT_TRUE(text);
    EXPECT_TRUE(image);

    // At 1 pixel a point: the picture upright, its top rows green.
    std::vector<uint8_t> pixels(612 * 792 * 3);
    ASSERT_TRUE(doc->Render(0, 612, 792, pixels.data(), 612 * 3));
    auto at = [&](int x, int y) {
        const uint8_t* p = &pixels[(size_t(y) * 612 + size_t(x)) * 3];
        return (p[0] > 128 ? 4 : 0) | (p[1] > 128 ? 2 : 0) | (p[2] > 128 ? 1 : 0);
    };
    EXPECT_EQ(at(200, 210), 2);  // green
    EXPECT_EQ(at(200, 350), 4);  // red
    EXPECT_EQ(at(400, 350), 1);  // blue
    EXPECT_EQ(at(300, 702), 0);  // the rule, black
    EXPECT_EQ(at(300, 600), 7);  // paper
}

TEST(PdfWriter, PopplerReadsWhatIsWritten)
{
    const std::vector<uint8_t> bytes = TwoPages();
    qvtest::TempDir dir("qvpdfwriter-");
    const std::string path = dir.Path() + "/written.pdf";
    qvtest::WriteText(path, std::string(bytes.begin(), bytes.end()));
    if (qvtest::ToolOrSkip("pdfinfo")) {
        const auto info = qvtest::RunToolText({"pdfinfo", path});
        ASSERT_TRUE(info.has_value());
        EXPECT_TRUE(std::regex_search(*info, std::regex("Pages: +2\\n"))) << *info;
        EXPECT_TRUE(std::regex_search(*info, std::regex("Page size: +612 x 792 pts"))) << *info;
    }
    if (qvtest::ToolOrSkip("pdftotext")) {
        const auto text = qvtest::RunToolText({"pdftotext", path, "-"});
        ASSERT_TRUE(text.has_value());
        EXPECT_NE(text->find("Inspection of trailer 41"), std::string::npos) << *text;
        EXPECT_NE(text->find("Second page"), std::string::npos) << *text;
    }
    if (qvtest::ToolOrSkip("pdftoppm")) {
        const auto image = qvtest::Pdftoppm300(dir, path);
        ASSERT_TRUE(image.has_value());
        EXPECT_EQ(image->width, 2550);
        const uint8_t* red = image->At(200 * 300 / 72, 350 * 300 / 72);
        EXPECT_GT(red[0], 200);
        EXPECT_LT(red[2], 50);
    }
}

TEST(PdfWriter, CallsOutOfOrderFailWithAReason)
{
    pdf::Writer writer;
    const std::vector<uint8_t> picture = Picture();
    std::vector<uint8_t> bytes{1, 2, 3};
    EXPECT_FALSE(writer.Text(0, 0, 10, "x"));
    EXPECT_EQ(writer.LastError(), "text outside a page");
    EXPECT_FALSE(writer.Picture({0, 0, 10, 10}, 40, 20, picture.data(), 40 * 3));
    EXPECT_FALSE(writer.EndPage());
    EXPECT_FALSE(writer.Finish(&bytes));
    EXPECT_EQ(writer.LastError(), "a document without pages");
    EXPECT_EQ(bytes, (std::vector<uint8_t>{1, 2, 3}));

    for (const auto& size : {std::pair(0.0, 10.0), std::pair(10.0, -1.0), std::pair(1e9, 10.0)})
        EXPECT_FALSE(writer.BeginPage(size.first, size.second));
    ASSERT_TRUE(writer.BeginPage(100, 100));
    EXPECT_FALSE(writer.Picture({0, 0, 10, 10}, 40, 20, picture.data(), 10));  // stride short of a row
    EXPECT_FALSE(writer.Picture({0, 0, 10, 10}, 0, 20, picture.data(), 40 * 3));
    EXPECT_FALSE(writer.Text(0, 0, 0, "x"));
    ASSERT_TRUE(writer.Finish(&bytes));
    EXPECT_EQ(writer.PagesWritten(), 1);
    EXPECT_FALSE(writer.BeginPage(100, 100));
    EXPECT_FALSE(writer.Finish(&bytes));
    EXPECT_NE(pdf::Document::OpenMemory(bytes.data(), bytes.size()), nullptr);
}

}  // namespace
