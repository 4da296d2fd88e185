/*
 * Runs the real engine on pages drawn by RenderTextPage and checks the words, boxes, plain text
 * and result codes it gives. Pages go in as rows in memory through View, or as PNG files in a
 * temporary folder. Expected positions come from the drawing constants in ocrpage.h with some
 * pixels of tolerance, as glyph edges do not fall exactly on them. The data for "eng" must be
 * installed.
 */
#include "platform/ocr/ocrkit.h"

#include "platform/ocr/tests/ocrpage.h"
#include "testsupport/files.h"
#include "testsupport/tool.h"

#include <gtest/gtest.h>

#include <QImage>

#include <atomic>

using platform::ocr::Engine;
using platform::ocr::PageImage;
using platform::ocr::Result;
using platform::ocr::Word;

namespace {

// The result borrows the image's pixels, so the QImage must outlive it. The depths of the formats
// used here, 32, 24 and 8, are the ones Recognize accepts.
PageImage View(const QImage& image)
{
    PageImage page;
    page.pixels = image.constBits();
    page.width = image.width();
    page.height = image.height();
    // QImage pads rows to a multiple of four bytes: 1275 pixels of RGB888 take 3825 bytes but lie
    // 3828 apart.
    page.bytesPerLine = int32_t(image.bytesPerLine());
    page.bitsPerPixel = image.depth();
    page.dpi = ocrtest::kDpi;
    return page;
}

}  // namespace

// Words come back in reading order with boxes around the drawn text.
TEST(OcrKit, ReadsWordsWithBoxesInReadingOrder)
{
    Engine engine;
    ASSERT_TRUE(engine.IsOpen());
    const QImage image = ocrtest::RenderTextPage({"Shipper Marrow", "Bill of Lading"});
    std::vector<Word> words;
    ASSERT_EQ(engine.Recognize(View(image), words), Result::kOk);
    // An assertion that stops the test, since the loop below indexes expected by the same count.
    ASSERT_EQ(words.size(), 5u);
    const char* expected[] = {"Shipper", "Marrow", "Bill", "of", "Lading"};
    for (size_t i = 0; i < words.size(); ++i) {
        SCOPED_TRACE(expected[i]);
        EXPECT_EQ(words[i].text, expected[i]);
        EXPECT_GT(words[i].confidence, 50.0f);
        EXPECT_LT(words[i].x1, words[i].x2);
        EXPECT_LT(words[i].y1, words[i].y2);
    }
    // The first word starts at the left margin; each line's words sit
    // above its baseline.
    EXPECT_NEAR(words[0].x1, ocrtest::kLeft, 15);
    EXPECT_LT(words[0].x2, words[1].x1);
    // The p in "Shipper" reaches below the baseline, which the tolerance allows for.
    EXPECT_NEAR(words[0].y2, ocrtest::kFirstBaseline, 25);
    // Word 2, "Bill", opens the second line: 150 + 130 = 280, so 255 to 305 passes.
    EXPECT_NEAR(words[2].y2, ocrtest::kFirstBaseline + ocrtest::kLineStep, 25);

    // Grey and 24-bit rows give the same words.
    for (QImage::Format format : {QImage::Format_Grayscale8, QImage::Format_RGB888}) {
        SCOPED_TRACE(int(format));
        // The RGB32 page above took the four-byte branch of the grey conversion; these two take
        // the one-byte and three-byte branches.
        const QImage other = image.convertToFormat(format);
        std::vector<Word> again;
        ASSERT_EQ(engine.Recognize(View(other), again), Result::kOk);
        ASSERT_EQ(again.size(), words.size());
        EXPECT_EQ(again[4].text, "Lading");
    }
}

TEST(OcrKit, ReadsImageFilesAndRefusesOthers)
{
    qvtest::TempDir dir("ocrkit-");
    const std::string png = dir.Path() + "/page.png";
    ASSERT_TRUE(ocrtest::RenderTextPage({"Exhibit"}).save(QString::fromStdString(png)));
    Engine engine;
    std::vector<Word> words;
    ASSERT_EQ(engine.RecognizeFile(png, words), Result::kOk);
    ASSERT_EQ(words.size(), 1u);
    EXPECT_EQ(words[0].text, "Exhibit");

    // This name passes the extension check and fails when the file is read; the .jb2 name below is
    // refused by its extension alone.
    EXPECT_EQ(engine.RecognizeFile(dir.Path() + "/missing.png", words), Result::kUnreadable);
    EXPECT_EQ(engine.RecognizeFile(dir.Path() + "/page.jb2", words), Result::kUnreadable);
    EXPECT_TRUE(Engine::CanReadFile("a/B.TIF"));
    EXPECT_FALSE(Engine::CanReadFile("a.pdf"));
    EXPECT_FALSE(Engine::CanReadFile("dir.png/file"));
}

TEST(OcrKit, BadInputAndCancellation)
{
    Engine engine;
    // Starts with one word in it, so the empty check below proves that a refused call clears the
    // list.
    std::vector<Word> words{Word{}};
    PageImage none;
    EXPECT_EQ(engine.Recognize(none, words), Result::kBadImage);
    EXPECT_TRUE(words.empty());
    const QImage image = ocrtest::RenderTextPage({"Stop"});
    PageImage shortRows = View(image);
    // A row of 1275 pixels at 32 bits needs 5100 bytes.
    shortRows.bytesPerLine = 10;
    EXPECT_EQ(engine.Recognize(shortRows, words), Result::kBadImage);
    PageImage oddDepth = View(image);
    // At 16 bits a row needs only 2550 bytes and has 5100, so the depth alone causes the refusal.
    oddDepth.bitsPerPixel = 16;
    EXPECT_EQ(engine.Recognize(oddDepth, words), Result::kBadImage);

    // Raised before the call, so the answer comes from the check ahead of the grey conversion and
    // not from the polling during a read.
    std::atomic<bool> cancel{true};
    EXPECT_EQ(engine.Recognize(View(image), words, &cancel), Result::kCancelled);

    Engine missing("zzz-no-such-language");
    EXPECT_FALSE(missing.IsOpen());
    EXPECT_EQ(missing.Recognize(View(image), words), Result::kNotOpen);
    EXPECT_FALSE(Engine::HasLanguage("zzz-no-such-language"));
    EXPECT_TRUE(Engine::HasLanguage("eng"));
}

// The plain text of a page: words parted by blanks, lines ended by line
// feeds, every drawn character with its box and the engine's blanks and
// line feeds with none.
TEST(OcrKit, PlainTextWithCharacterBoxes)
{
    Engine engine;
    ASSERT_TRUE(engine.IsOpen());
    qvtest::TempDir dir("ocrkit-");
    const std::string path = dir.Path() + "/page.png";
    ASSERT_TRUE(ocrtest::RenderTextPage({"Shipper Marrow", "Bill of Lading"}).save(QString::fromStdString(path)));
    std::unique_ptr<platform::ocr::IPlainText> text;
    ASSERT_EQ(engine.RecognizeFileAsPlainText(path, text), Result::kOk);
    ASSERT_TRUE(text != nullptr);
    std::wstring chars;
    int32_t length = 0;
    ASSERT_EQ(text->GetText(chars), 0);
    ASSERT_EQ(text->GetLength(length), 0);
    // Both lines have 14 characters, so the text is 30 long, with a blank at index 7 and line
    // feeds at 14 and 29.
    EXPECT_EQ(chars, L"Shipper Marrow\nBill of Lading\n");
    EXPECT_EQ(size_t(length), chars.size());

    using Edge = platform::ocr::IPlainText::Edge;
    int32_t left = 0, right = 0, top = 0, bottom = 0, nextLeft = 0;
    ASSERT_EQ(text->GetCharEdge(0, Edge::Left, left), 0);
    ASSERT_EQ(text->GetCharEdge(0, Edge::Right, right), 0);
    ASSERT_EQ(text->GetCharEdge(0, Edge::Top, top), 0);
    ASSERT_EQ(text->GetCharEdge(0, Edge::Bottom, bottom), 0);
    ASSERT_EQ(text->GetCharEdge(1, Edge::Left, nextLeft), 0);
    EXPECT_NEAR(left, ocrtest::kLeft, 15);
    EXPECT_LT(left, right);
    // Boxes of neighbouring letters may overlap by a few pixels.
    EXPECT_LE(right, nextLeft + 3);
    EXPECT_LT(top, bottom);
    EXPECT_NEAR(bottom, ocrtest::kFirstBaseline, 25);
    int32_t value = 0;
    EXPECT_LT(text->GetCharEdge(7, Edge::Left, value), 0);                   // the blank
    EXPECT_LT(text->GetCharEdge(14, Edge::Left, value), 0);                  // the line feed
    EXPECT_LT(text->GetCharEdge(length, Edge::Left, value), 0);              // past the end
    text->Release();
    EXPECT_LT(text->GetText(chars), 0);

    // text still holds the released object here; the failed call must reset it.
    EXPECT_EQ(engine.RecognizeFileAsPlainText(dir.Path() + "/none.png", text), Result::kUnreadable);
    EXPECT_TRUE(text == nullptr);
}
