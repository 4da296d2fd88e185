#include "platform/ocr/ocrkit.h"

#include "platform/ocr/tests/ocrpage.h"
#include "testsupport/tool.h"

#include <gtest/gtest.h>

#include <QImage>

#include <atomic>

using platform::ocr::Engine;
using platform::ocr::PageImage;
using platform::ocr::Result;
using platform::ocr::Word;

namespace {

PageImage View(const QImage& image)
{
    PageImage page;
    page.pixels = image.constBits();
    page.width = image.width();
    page.height = image.height();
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
    EXPECT_NEAR(words[0].y2, ocrtest::kFirstBaseline, 25);
    EXPECT_NEAR(words[2].y2, ocrtest::kFirstBaseline + ocrtest::kLineStep, 25);

    // Grey and 24-bit rows give the same words.
    for (QImage::Format format : {QImage::Format_Grayscale8, QImage::Format_RGB888}) {
        SCOPED_TRACE(int(format));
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

    EXPECT_EQ(engine.RecognizeFile(dir.Path() + "/missing.png", words), Result::kUnreadable);
    EXPECT_EQ(engine.RecognizeFile(dir.Path() + "/page.jb2", words), Result::kUnreadable);
    EXPECT_TRUE(Engine::CanReadFile("a/B.TIF"));
    EXPECT_FALSE(Engine::CanReadFile("a.pdf"));
    EXPECT_FALSE(Engine::CanReadFile("dir.png/file"));
}

TEST(OcrKit, BadInputAndCancellation)
{
    Engine engine;
    std::vector<Word> words{Word{}};
    PageImage none;
    EXPECT_EQ(engine.Recognize(none, words), Result::kBadImage);
    EXPECT_TRUE(words.empty());
    const QImage image = ocrtest::RenderTextPage({"Stop"});
    PageImage shortRows = View(image);
    shortRows.bytesPerLine = 10;
    EXPECT_EQ(engine.Recognize(shortRows, words), Result::kBadImage);
    PageImage oddDepth = View(image);
    oddDepth.bitsPerPixel = 16;
    EXPECT_EQ(engine.Recognize(oddDepth, words), Result::kBadImage);

    std::atomic<bool> cancel{true};
    EXPECT_EQ(engine.Recognize(View(image), words, &cancel), Result::kCancelled);

    Engine missing("zzz-no-such-language");
    EXPECT_FALSE(missing.IsOpen());
    EXPECT_EQ(missing.Recognize(View(image), words), Result::kNotOpen);
    EXPECT_FALSE(Engine::HasLanguage("zzz-no-such-language"));
    EXPECT_TRUE(Engine::HasLanguage("eng"));
}
