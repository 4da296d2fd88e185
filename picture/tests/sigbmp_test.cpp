// The signature picture's data half: placement on the page, offsets, the
// mask, copies.
#include "picture/sigbmp.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// A bottom-up 24-bit DIB; rows: height rows of width B, G, R pixels, top first.
TXGlobalHandle Dib24(int width, int height, const std::vector<std::vector<uint8_t>>& rows)
{
    const uint64_t stride = DibRowStride(width, 24);
    TXGlobalHandle dib = CGlobalBlock::Alloc(kDibInfoHeaderSize + stride * height);
    TXDibHeader h;
    h.biWidth = width;
    h.biHeight = height;
    h.biBitCount = 24;
    WriteDibHeader(dib->Data(), h);
    for (int y = 0; y < height; ++y)
        std::memcpy(dib->Data() + kDibInfoHeaderSize + (height - 1 - y) * stride, rows[y].data(), rows[y].size());
    return dib;
}

}  // namespace

TEST(SigBmp, PlacesThePictureOnTheSignatureLine)
{
    // 200 x 50 at y 1000 on a 600-dpi device, scale 1: 1200 x 300 units, the
    // line at 60 % of the height.
    TXGlobalHandle dib = Dib24(200, 50, std::vector<std::vector<uint8_t>>(50, std::vector<uint8_t>(600, 255)));
    CSigBmp sig(dib.get(), EBitmapContent::kSignature);
    EXPECT_EQ(sig.Width(), 200);
    EXPECT_EQ(sig.Height(), 50);
    ASSERT_TRUE(sig.ScaleImage(600, 600, 100, 1000, 1.0f, 1.0f));
    EXPECT_EQ(sig.TargetRect().left, 100);
    EXPECT_EQ(sig.TargetRect().right, 1300);
    EXPECT_EQ(sig.TargetRect().top, 820);
    EXPECT_EQ(sig.TargetRect().bottom, 1120);
    EXPECT_EQ(sig.SourceRect().right, 200);
    EXPECT_EQ(sig.SourceRect().bottom, 50);

    // Single-precision factors: y 10, height 5 gives a top offset of 6.
    EXPECT_EQ(sig.GetTopOffset(10, 5), 6);
    EXPECT_EQ(sig.GetBottomOffset(10, 5), 12);
    EXPECT_EQ(sig.GetTopOffset(1000, 300), 819);  // 1000 - 180.0000072
    // 819 + 254.4 reaches 73 below the line; never a positive overhang.
    EXPECT_EQ(sig.GetOverhang(1000, 300), -73);
    EXPECT_EQ(sig.GetOverhang(1000, 0), 0);
}

TEST(SigBmp, EmptyAndBitmapPictures)
{
    CSigBmp none(nullptr, EBitmapContent::kSeal);
    EXPECT_EQ(none.GetDIB(), nullptr);
    EXPECT_EQ(none.GetBitmap(), nullptr);
    EXPECT_EQ(none.GetMask(), nullptr);
    EXPECT_EQ(none.Width(), 0);
    EXPECT_EQ(none.Content(), EBitmapContent::kSeal);

    TXGlobalHandle bmp = Dib24(2, 1, {{0, 0, 0, 255, 255, 255}});
    CSigBmp fromBitmap(bmp.get(), 2, 1, EBitmapContent::kSeal);
    EXPECT_EQ(fromBitmap.SourceKind(), ESigSource::kBitmap);
    EXPECT_EQ(fromBitmap.GetDIB(), nullptr);
    ASSERT_NE(fromBitmap.GetBitmap(), nullptr);
    EXPECT_NE(fromBitmap.GetBitmap(), bmp.get());  // its own copy
}

// Every pixel that is not pure white is ink, near-white too; rows come out
// top first.
TEST(SigBmp, MaskInksEveryNonWhitePixel)
{
    TXGlobalHandle dib =
        Dib24(3, 2, {{255, 255, 254, 255, 255, 255, 0, 0, 0}, {255, 255, 255, 10, 20, 30, 255, 255, 255}});
    CSigBmp sig(dib.get(), EBitmapContent::kSignature);
    const CGlobalBlock* mask = sig.GetMask();
    ASSERT_NE(mask, nullptr);
    TXDibHeader h;
    ASSERT_TRUE(GetDIBHeaderInfo(mask, h));
    EXPECT_EQ(h.biBitCount, 32);
    EXPECT_EQ(h.biHeight, -2);
    const uint8_t* p = DIBBitsAddress(*mask);
    ASSERT_NE(p, nullptr);
    auto ink = [p](int x, int y) { return p[(y * 3 + x) * 4] == 0; };
    EXPECT_TRUE(ink(0, 0));  // (254, 255, 255) as R, G, B
    EXPECT_FALSE(ink(1, 0));
    EXPECT_TRUE(ink(2, 0));
    EXPECT_FALSE(ink(0, 1));
    EXPECT_TRUE(ink(1, 1));
    EXPECT_FALSE(ink(2, 1));
}

TEST(SigBmp, CopySharesOwnerAndPictureButCopiesTheBlocks)
{
    TXGlobalHandle dib = Dib24(1, 1, {{1, 2, 3}});
    CSigBmp a(dib.get(), EBitmapContent::kSignature);
    a.SetOwnerValue(7);
    a.SetSharedOwner(std::make_shared<int>(5));
    a.GetMask();
    CSigBmp b(nullptr, EBitmapContent::kSeal);
    b.CopyFrom(a);
    EXPECT_EQ(b.OwnerValue(), 7);
    EXPECT_EQ(b.SharedOwner(), a.SharedOwner());
    EXPECT_EQ(b.Content(), EBitmapContent::kSignature);
    ASSERT_NE(b.GetDIB(), nullptr);
    EXPECT_NE(b.GetDIB(), a.GetDIB());
    EXPECT_EQ(b.Width(), 1);
    ASSERT_NE(b.GetMask(), nullptr);
}

// The knocked-out picture's own type: rows of four bytes a pixel, zeroed,
// turned upside down whole (an odd count leaves the middle row), and no
// room for a negative size.
TEST(SigPicture, RowsAndFlip)
{
    for (int height : {3, 4}) {
        SCOPED_TRACE(height);
        CSigPicture picture(2, height);
        ASSERT_EQ(picture.Height(), height);
        for (int row = 0; row < height; ++row)
            for (int byte = 0; byte < 8; ++byte) {
                EXPECT_EQ(picture.ScanLine(row)[byte], 0);
                picture.ScanLine(row)[byte] = uint8_t(10 * row + byte);
            }
        picture.FlipVertical();
        for (int row = 0; row < height; ++row)
            for (int byte = 0; byte < 8; ++byte)
                EXPECT_EQ(picture.ScanLine(row)[byte], 10 * (height - 1 - row) + byte) << row << "," << byte;
    }
    CSigPicture none(-3, 5);
    EXPECT_EQ(none.Width(), 0);
    none.FlipVertical();
}
