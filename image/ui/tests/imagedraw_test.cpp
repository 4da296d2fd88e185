#include "image/ui/imagedraw.h"

#include "picture/sigbmp.h"

#include <QPainter>

#include <cstring>

#include <gtest/gtest.h>

namespace {

// A w x h picture: black ink on white, one black pixel at (1, 0) and a
// red one at (0, h - 1).
QImage Sample(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::white);
    image.setPixel(1, 0, qRgb(0, 0, 0));
    image.setPixel(0, h - 1, qRgb(255, 0, 0));
    return image;
}

TEST(DibFromBitmap, RoundTripsEachDepthBottomUp)
{
    for (uint16_t bits : {uint16_t(1), uint16_t(8), uint16_t(24), uint16_t(32)}) {
        SCOPED_TRACE(bits);
        QImage source = Sample(5, 3);
        if (bits == 1)
            source.setPixel(0, 2, qRgb(0, 0, 0));  // a two-colour picture
        TXGlobalHandle dib = DIBFromBitmapHandle(source, 0, bits, 3780);
        ASSERT_TRUE(dib);
        TXDibHeader h;
        ASSERT_TRUE(GetDIBHeaderInfo(dib.get(), h));
        EXPECT_EQ(h.biWidth, 5);
        EXPECT_EQ(h.biHeight, 3);  // bottom-up
        EXPECT_EQ(h.biBitCount, bits);
        EXPECT_EQ(h.biXPelsPerMeter, 3780);
        EXPECT_EQ(h.biYPelsPerMeter, 3780);
        EXPECT_EQ(dib->Size(), kDibInfoHeaderSize + DIBColorTableSize(h) + DibRowStride(5, bits) * 3);

        const QImage back = ImageFromDIB(dib.get());
        ASSERT_EQ(back.size(), QSize(5, 3));
        EXPECT_EQ(back.pixel(1, 0), qRgb(0, 0, 0));
        EXPECT_EQ(back.pixel(4, 1), qRgb(255, 255, 255));
        if (bits >= 24) {
            EXPECT_EQ(back.pixel(0, 2), qRgb(255, 0, 0));
        }
    }
}

TEST(DibFromBitmap, BottomRowComesFirstInTheBits)
{
    TXGlobalHandle dib = DIBFromBitmapHandle(Sample(2, 2), 0, 24, 0);
    ASSERT_TRUE(dib);
    const uint8_t* bits = DIBBitsAddress(*dib);
    ASSERT_NE(bits, nullptr);
    // The first stored row is the picture's bottom row: red at x 0, as B, G, R.
    EXPECT_EQ(bits[0], 0);
    EXPECT_EQ(bits[1], 0);
    EXPECT_EQ(bits[2], 255);
}

TEST(DibFromBitmap, RefusesWhatItCannotMake)
{
    EXPECT_FALSE(DIBFromBitmapHandle(QImage(), 0, 0, 0));
    EXPECT_FALSE(DIBFromBitmapHandle(Sample(2, 2), 1, 8, 0));   // RLE
    EXPECT_FALSE(DIBFromBitmapHandle(Sample(2, 2), 0, 16, 0));  // no 16-bit writer
    EXPECT_EQ(DIBFromBitmapHandle(Sample(2, 2), 0, 0, 0) ? 32 : 0, 32);
}

TEST(ImageFromDib, TopDownAndDamagedBlocks)
{
    TXGlobalHandle dib = DIBFromBitmapHandle(Sample(3, 2), 0, 32, 0);
    ASSERT_TRUE(dib);
    // Flip the header to top-down: the stored first row is now the top row.
    TXDibHeader h;
    ASSERT_TRUE(GetDIBHeaderInfo(dib.get(), h));
    h.biHeight = -2;
    WriteDibHeader(dib->Data(), h);
    const QImage top = ImageFromDIB(dib.get());
    ASSERT_EQ(top.size(), QSize(3, 2));
    EXPECT_EQ(top.pixel(0, 0), qRgb(255, 0, 0));

    // A block cut short of its rows, and an RLE header, give no picture.
    TXGlobalHandle cut = CGlobalBlock::Alloc(dib->Size() - 4);
    std::memcpy(cut->Data(), dib->Data(), cut->Size());
    EXPECT_TRUE(ImageFromDIB(cut.get()).isNull());
    h.biCompression = 1;
    WriteDibHeader(dib->Data(), h);
    EXPECT_TRUE(ImageFromDIB(dib.get()).isNull());
    EXPECT_TRUE(ImageFromDIB(nullptr).isNull());
}

TEST(DrawDibStretched, StretchesAndCombines)
{
    TXGlobalHandle dib = DIBFromBitmapHandle(Sample(2, 2), 0, 24, 0);
    QImage canvas(8, 8, QImage::Format_RGB32);
    canvas.fill(qRgb(0, 255, 0));
    {
        QPainter p(&canvas);
        // AND: white leaves the green, red AND green is black.
        EXPECT_TRUE(DrawDIBStretched(p, QRect(0, 0, 4, 4), dib.get(), QRect(0, 0, 2, 2), kRopSrcAnd));
        EXPECT_TRUE(DrawDIBStretched(p, QRect(4, 4, 4, 4), dib.get(), QRect(0, 0, 2, 2), kRopSrcCopy));
        EXPECT_FALSE(DrawDIBStretched(p, QRect(0, 0, 4, 4), dib.get(), QRect(0, 0, 2, 2), 0x12345678));
        EXPECT_FALSE(DrawDIBStretched(p, QRect(0, 0, 4, 4), nullptr, QRect(0, 0, 2, 2), kRopSrcCopy));
    }
    EXPECT_EQ(canvas.pixel(0, 0), qRgb(0, 255, 0));  // white AND green
    EXPECT_EQ(canvas.pixel(3, 3), qRgb(0, 255, 0));
    EXPECT_EQ(canvas.pixel(0, 3), qRgb(0, 0, 0));    // red AND green
    EXPECT_EQ(canvas.pixel(3, 0), qRgb(0, 0, 0));    // black (1, 0) doubled
    EXPECT_EQ(canvas.pixel(4, 4), qRgb(255, 255, 255));
    EXPECT_EQ(canvas.pixel(7, 4), qRgb(0, 0, 0));
    EXPECT_EQ(canvas.pixel(4, 7), qRgb(255, 0, 0));
}

TEST(SignatureOnScreen, PlacesSixtyPercentAboveTheLine)
{
    QImage art(100, 50, QImage::Format_RGB32);
    art.fill(Qt::black);
    TXGlobalHandle dib = DIBFromBitmapHandle(art, 0, 24, 0);
    CSigBmp picture(dib.get(), EBitmapContent::kSignature);
    ASSERT_TRUE(picture.IsValid());
    QImage canvas(400, 300, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    QPainter p(&canvas);
    const QRect bounds(0, 0, 400, 300);

    QRect drawn;
    // Signatures at 0.8 of the scale: 80 x 40, bottom at y + 16.
    ASSERT_TRUE(DrawSignatureOnScreen(p, 10, 100, picture, bounds, 0, 1.0f, false, &drawn));
    EXPECT_EQ(drawn, QRect(10, 76, 80, 40));
    // Full scale at zoom 1.5: 150 x 75, bottom at y + 30.
    ASSERT_TRUE(DrawSignatureOnScreen(p, 10, 100, picture, bounds, 0, 1.5f, true, &drawn));
    EXPECT_EQ(drawn, QRect(10, 55, 150, 75));
    // Cut at the top of the window; gone when its bottom is above it.
    ASSERT_TRUE(DrawSignatureOnScreen(p, 10, 5, picture, bounds, 0, 1.0f, false, &drawn));
    EXPECT_EQ(drawn, QRect(10, 0, 80, 21));
    EXPECT_FALSE(DrawSignatureOnScreen(p, 10, -17, picture, bounds, 0, 1.0f, false));
    // Right of the bounds nothing; reaching their edge it moves by shift.
    EXPECT_FALSE(DrawSignatureOnScreen(p, 400, 100, picture, bounds, 0, 1.0f, false));
    ASSERT_TRUE(DrawSignatureOnScreen(p, 350, 100, picture, bounds, 60, 1.0f, false, &drawn));
    EXPECT_EQ(drawn.left(), 290);
    p.end();
    EXPECT_EQ(canvas.pixel(20, 100), qRgb(0, 0, 0));

    CSigBmp empty(nullptr, EBitmapContent::kSignature);
    QPainter q(&canvas);
    EXPECT_FALSE(DrawSignatureOnScreen(q, 10, 100, empty, bounds, 0, 1.0f, false));
}

}  // namespace
