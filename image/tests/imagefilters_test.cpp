// The knock-out filter and the row loop: alpha from brightness, clipping of
// the rectangle on every side, other source depths.
#include "image/imagefilters.h"

#include "image/tests/picturetestutil.h"

#include <gtest/gtest.h>

using namespace QvImage;
using qvpicture::Grey;
using qvpicture::Make;
using qvpicture::Pixel;

TEST(ImageFilters, KnockoutAlphaFromBrightness)
{
    struct Case {
        int lower, upper, brightness, alpha;
    } cases[] = {
        {76, 229, 76, 255}, {76, 229, 229, 0}, {76, 229, 255, 0}, {76, 229, 150, 132},
        {76, 229, 0, 255},  {252, 2, 252, 255}, {252, 2, 253, 0},  {252, 2, 100, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lower << "/" << c.upper << " at " << c.brightness);
        EXPECT_EQ(CKnockoutImgFilter(c.lower, c.upper).AlphaOf(c.brightness), c.alpha);
    }
}

// Through the whole loop: colours kept, alpha set, rows where they were.
TEST(ImageFilters, AppliesToEveryPixelKeepingColours)
{
    SharedFIBitmap src = Make(3, 2);
    Grey(src.get(), 0, 0, 0);    // black stays opaque
    Grey(src.get(), 1, 0, 255);  // white turns transparent, colour kept
    Grey(src.get(), 2, 0, 150);
    qvpicture::Set(src.get(), 0, 1, 200, 10, 10, 7);  // the old alpha is not used
    Grey(src.get(), 1, 1, 76);
    Grey(src.get(), 2, 1, 229);
    auto filter = std::make_shared<CKnockoutImgFilter>(76, 229);
    SharedFIBitmap out = ApplyImgFilter(std::nullopt, src, filter);
    ASSERT_TRUE(out);
    EXPECT_EQ(FreeImage_GetBPP(out.get()), 32u);
    EXPECT_EQ(Pixel(out.get(), 0, 0)[FI_RGBA_ALPHA], 255);
    EXPECT_EQ(Pixel(out.get(), 0, 0)[FI_RGBA_RED], 0);
    EXPECT_EQ(Pixel(out.get(), 1, 0)[FI_RGBA_ALPHA], 0);
    EXPECT_EQ(Pixel(out.get(), 1, 0)[FI_RGBA_BLUE], 255);
    EXPECT_EQ(Pixel(out.get(), 2, 0)[FI_RGBA_ALPHA], 132);
    // (200 x 77 + 10 x 151 + 10 x 28) >> 8 = 67: opaque, colour as it was.
    EXPECT_EQ(Pixel(out.get(), 0, 1)[FI_RGBA_ALPHA], 255);
    EXPECT_EQ(Pixel(out.get(), 0, 1)[FI_RGBA_RED], 200);
    EXPECT_EQ(Pixel(out.get(), 1, 1)[FI_RGBA_ALPHA], 255);
    EXPECT_EQ(Pixel(out.get(), 2, 1)[FI_RGBA_ALPHA], 0);
}

// Rectangles are clipped on all four sides; one wholly outside gives
// nothing. Pixel (x, y) of the source holds grey 10 x + 40 y, so the result
// shows where it was read from.
TEST(ImageFilters, RectangleClippedOnEverySide)
{
    SharedFIBitmap src = Make(4, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            Grey(src.get(), x, y, uint8_t(10 * x + 40 * y));
    auto filter = std::make_shared<CKnockoutImgFilter>(255, 255);
    struct Case {
        const char* name;
        ImgRect rect;
        int width, height, firstX, firstY;  // size, and where its top-left pixel came from
    } cases[] = {
        {"inside", {1, 1, 2, 2}, 2, 2, 1, 1},
        {"past the right and bottom", {2, 1, 10, 10}, 2, 2, 2, 1},
        {"left of the picture", {-2, 0, 4, 1}, 2, 1, 0, 0},
        {"above the picture", {1, -1, 2, 3}, 2, 2, 1, 0},
        {"larger on every side", {-5, -5, 20, 20}, 4, 3, 0, 0},
        {"x at the width", {4, 0, 2, 2}, 0, 0, 0, 0},
        {"wholly left", {-3, 0, 3, 2}, 0, 0, 0, 0},
        {"wholly above", {0, -2, 2, 2}, 0, 0, 0, 0},
        {"zero height", {0, 0, 2, 0}, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SharedFIBitmap out = ApplyImgFilter(c.rect, src, filter);
        if (c.width == 0) {
            EXPECT_FALSE(out);
            continue;
        }
        ASSERT_TRUE(out);
        EXPECT_EQ(int(FreeImage_GetWidth(out.get())), c.width);
        EXPECT_EQ(int(FreeImage_GetHeight(out.get())), c.height);
        EXPECT_EQ(Pixel(out.get(), 0, 0)[FI_RGBA_RED], 10 * c.firstX + 40 * c.firstY);
        EXPECT_EQ(Pixel(out.get(), c.width - 1, c.height - 1)[FI_RGBA_RED],
                  10 * (c.firstX + c.width - 1) + 40 * (c.firstY + c.height - 1));
    }
}

TEST(ImageFilters, TwentyFourBitSourceAsItsThirtyTwoBitForm)
{
    SharedFIBitmap rgb = Make(2, 1, 24);
    qvpicture::Set(rgb.get(), 0, 0, 100, 150, 200);
    Grey(rgb.get(), 1, 0, 240);
    SharedFIBitmap rgba = Make(2, 1, 32);
    qvpicture::Set(rgba.get(), 0, 0, 100, 150, 200, 0);
    qvpicture::Set(rgba.get(), 1, 0, 240, 240, 240, 0);
    auto filter = std::make_shared<CKnockoutImgFilter>(76, 229);
    SharedFIBitmap a = ApplyImgFilter(std::nullopt, rgb, filter);
    SharedFIBitmap b = ApplyImgFilter(std::nullopt, rgba, filter);
    ASSERT_TRUE(a && b);
    for (int x = 0; x < 2; ++x)
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(Pixel(a.get(), x, 0)[k], Pixel(b.get(), x, 0)[k]) << x << "/" << k;
}

// A filter whose rectangle misses the locked area leaves the new bitmap as
// made (all zero).
TEST(ImageFilters, FilterOutsideTheLockProcessesNoRow)
{
    struct Elsewhere : CKnockoutImgFilter {
        Elsewhere() : CKnockoutImgFilter(76, 229) {}
        ImgRect GetBounds() const override { return {100, 100, 5, 5}; }
    };
    SharedFIBitmap src = Make(2, 2);
    Grey(src.get(), 0, 0, 0);
    SharedFIBitmap out = ApplyImgFilter(std::nullopt, src, std::make_shared<Elsewhere>());
    ASSERT_TRUE(out);
    EXPECT_EQ(Pixel(out.get(), 0, 0)[FI_RGBA_ALPHA], 0);
}
