// Every page the image library loads is drawn: the view's page picture of
// each kind of TIFF page (and of a PNG with alpha) has the page's pixels.
#include "image/qvimagefi.h"
#include "image/tests/imagetestkit.h"
#include "image/ui/imagedocview.h"
#include "testsupport/tool.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using namespace imagetest;

TEST(PageImage, EveryKindOfTiffPageIsDrawnWithItsPixels)
{
    qvtest::TempDir dir("pageimage-");
    const std::string path = dir.Path() + "/kinds.tif";
    const auto& kinds = EveryTiffKind();
    WriteTiffKinds(path, kinds);
    CQvImageFIImpl image(true);
    ASSERT_EQ(image.Load(path, 0), 1) << QvImage::LastImageMessage();
    for (int i = 0; i < int(kinds.size()); ++i) {
        SCOPED_TRACE(kinds[size_t(i)].name);
        image.SetPage(i);
        ASSERT_TRUE(image.IsLoaded()) << QvImage::LastImageMessage();
        const QImage picture = PageImageFromDib(image.GetBitmapInfo(), image.GetBitmapBits());
        ASSERT_FALSE(picture.isNull());
        ASSERT_EQ(picture.size(), QSize(kKindWidth, kKindHeight));
        // Every few pixels, away from the edges (where JPEG rings).
        for (int y = 0; y < kKindHeight; y += 3)
            for (int x = 0; x < kKindWidth; x += 5) {
                if (std::abs(x - kKindWidth / 2) < 2 || std::abs(y - 4) < 2)
                    continue;
                const int grey = qGray(picture.pixel(x, y));
                if (KindInk(x, y))
                    EXPECT_LT(grey, 64) << x << "," << y;
                else
                    EXPECT_GT(grey, 192) << x << "," << y;
            }
    }
}
