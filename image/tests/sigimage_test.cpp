// Signature pictures made transparent: knock-out bounds from the fractions,
// rows read with their padding and turned upright, DIBs of other depths
// converted, and DIBs that promise more than they hold refused.
#include "image/sigimage.h"

#include "image/tests/picturetestutil.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace QvImage;

namespace {

// A bottom-up DIB; pixel(x, y) gives B, G, R (and a fourth byte for 32
// bits), y from the top.
template <typename F>
TXGlobalHandle MakeDib(int width, int height, int bits, F pixel, const std::vector<uint8_t>& table = {})
{
    const uint64_t stride = DibRowStride(width, uint32_t(bits));
    TXGlobalHandle dib = CGlobalBlock::Alloc(kDibInfoHeaderSize + table.size() + stride * height);
    TXDibHeader h;
    h.biWidth = width;
    h.biHeight = height;
    h.biBitCount = uint16_t(bits);
    h.biClrUsed = uint32_t(table.size() / 4);
    WriteDibHeader(dib->Data(), h);
    if (!table.empty())
        std::memcpy(dib->Data() + kDibInfoHeaderSize, table.data(), table.size());
    uint8_t* bitsAt = dib->Data() + kDibInfoHeaderSize + table.size();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixel(bitsAt + (height - 1 - y) * stride, x, y);
    return dib;
}

// The knocked-out picture's pixel at (x, y), y from the top.
const uint8_t* Pixel(const SharedSigPicture& b, int x, int y) { return b->ScanLine(b->Height() - 1 - y) + x * 4; }
int Red(const SharedSigPicture& b, int x, int y) { return Pixel(b, x, y)[FI_RGBA_RED]; }
int Alpha(const SharedSigPicture& b, int x, int y) { return Pixel(b, x, y)[FI_RGBA_ALPHA]; }

}  // namespace

TEST(SignatureImage, KnockoutBoundsFromFractions)
{
    EXPECT_EQ(CPvxSignatureImage::KnockoutBound(0.3f), 76);
    EXPECT_EQ(CPvxSignatureImage::KnockoutBound(0.9f), 229);
    EXPECT_EQ(CPvxSignatureImage::KnockoutBound(0.99f), 252);
    EXPECT_EQ(CPvxSignatureImage::KnockoutBound(0.01f), 2);
}

// 5 x 3 at 24 bits: rows of 15 bytes padded to 16. Red = 10 x + 50 y (top
// first) shows that nothing shears and the picture stands upright.
TEST(SignatureImage, DibComesOutUprightWithoutShear)
{
    for (int bits : {24, 32}) {
        SCOPED_TRACE(bits);
        TXGlobalHandle dib = MakeDib(5, 3, bits, [bits](uint8_t* row, int x, int y) {
            uint8_t* p = row + x * (bits / 8);
            p[0] = 0;
            p[1] = 0;
            p[2] = uint8_t(10 * x + 50 * y);
            if (bits == 32)
                p[3] = 0x11;  // not alpha
        });
        CPvxSignatureImage sig(dib.get(), EBitmapContent::kSignature, 0.3f, 0.9f);
        SharedSigPicture t = sig.GetTransparentImage();
        ASSERT_TRUE(t);
        EXPECT_EQ(t->BitsPerPixel(), 32u);
        EXPECT_EQ(uint32_t(t->Width()), 5u);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x) {
                EXPECT_EQ(Red(t, x, y), 10 * x + 50 * y) << x << "," << y;
                EXPECT_EQ(Alpha(t, x, y), 255);  // all darker than 76
            }
        // Kept: the second call is the same picture, not flipped again.
        SharedSigPicture again = sig.GetTransparentImage();
        EXPECT_EQ(again.get(), t.get());
        EXPECT_EQ(Red(again, 0, 2), 100);
    }
}

TEST(SignatureImage, BrightnessBoundsOfBothPaths)
{
    // Grey 76, 150, 229 with 0.3 / 0.9 on a DIB.
    const uint8_t greys[] = {76, 150, 229};
    TXGlobalHandle dib = MakeDib(3, 1, 24, [&](uint8_t* row, int x, int) { std::memset(row + 3 * x, greys[x], 3); });
    CPvxSignatureImage fromDib(dib.get(), EBitmapContent::kSignature, 0.3f, 0.9f);
    SharedSigPicture a = fromDib.GetTransparentImage();
    ASSERT_TRUE(a);
    EXPECT_EQ(Alpha(a, 0, 0), 255);
    EXPECT_EQ(Alpha(a, 1, 0), 255 + (76 - 150) * 255 / 153);
    EXPECT_EQ(Alpha(a, 2, 0), 0);

    // Grey 252 and 253 with 0.99 / 0.01 on a bitmap: a hard cut; rows from
    // a bitmap are not flipped (the top row here is 252).
    TXGlobalHandle bmp = MakeDib(1, 2, 24, [](uint8_t* row, int, int y) { std::memset(row, y == 0 ? 252 : 253, 3); });
    CPvxSignatureImage fromBitmap(bmp.get(), 1, 2, 1, 0.99f, 0.01f);
    EXPECT_EQ(fromBitmap.Content(), EBitmapContent::kSeal);
    SharedSigPicture b = fromBitmap.GetTransparentImage();
    ASSERT_TRUE(b);
    EXPECT_EQ(Red(b, 0, 0), 252);
    EXPECT_EQ(Alpha(b, 0, 0), 255);
    EXPECT_EQ(Alpha(b, 0, 1), 0);
}

// A palette DIB is read through its colours instead of as 24-bit rows.
TEST(SignatureImage, PaletteDibsConverted)
{
    // 1 bit: black ink on white; 8 bits: index into four colours.
    const std::vector<uint8_t> mono = {0, 0, 0, 0, 255, 255, 255, 0};
    TXGlobalHandle one = MakeDib(9, 1, 1, [](uint8_t* row, int x, int) {
        if (x % 2)
            row[x / 8] |= uint8_t(0x80 >> (x % 8));
    }, mono);
    CPvxSignatureImage a(one.get(), EBitmapContent::kSignature, 0.3f, 0.9f);
    SharedSigPicture t = a.GetTransparentImage();
    ASSERT_TRUE(t);
    for (int x = 0; x < 9; ++x)
        EXPECT_EQ(Alpha(t, x, 0), x % 2 ? 0 : 255) << x;

    const std::vector<uint8_t> four = {0, 0, 10, 0, 0, 0, 20, 0, 0, 0, 30, 0, 0, 0, 40, 0};
    TXGlobalHandle eight = MakeDib(3, 2, 8, [](uint8_t* row, int x, int y) { row[x] = uint8_t((x + y) % 4); }, four);
    CPvxSignatureImage b(eight.get(), EBitmapContent::kSignature, 0.3f, 0.9f);
    SharedSigPicture u = b.GetTransparentImage();
    ASSERT_TRUE(u);
    EXPECT_EQ(Red(u, 0, 0), 10);
    EXPECT_EQ(Red(u, 2, 1), 40);
}

// Blocks whose header promises more than they hold, or a form that is not
// read, give no picture and no read past the block.
TEST(SignatureImage, DibsThatDoNotFitAreRefused)
{
    auto withHeader = [](TXDibHeader h, size_t bytesAfter) {
        TXGlobalHandle dib = CGlobalBlock::Alloc(kDibInfoHeaderSize + bytesAfter);
        WriteDibHeader(dib->Data(), h);
        return dib;
    };
    TXDibHeader tall;
    tall.biWidth = 4;
    tall.biHeight = 1000;
    tall.biBitCount = 24;
    TXDibHeader table;
    table.biWidth = 1;
    table.biHeight = 1;
    table.biBitCount = 8;
    table.biClrUsed = 0x10000000;
    TXDibHeader sixteen;
    sixteen.biWidth = 1;
    sixteen.biHeight = 1;
    sixteen.biBitCount = 16;
    TXDibHeader rle = table;
    rle.biClrUsed = 0;
    rle.biCompression = 1;
    rle.biSizeImage = 4;
    struct Case {
        const char* name;
        TXGlobalHandle dib;
    } cases[] = {
        {"rows past the block", withHeader(tall, 48)},
        {"colour table past the block", withHeader(table, 16)},
        {"16-bit", withHeader(sixteen, 4)},
        {"run-length compressed", withHeader(rle, 1024 + 4)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CPvxSignatureImage sig(c.dib.get(), EBitmapContent::kSignature, 0.3f, 0.9f);
        EXPECT_FALSE(sig.GetTransparentImage());
    }
    CPvxSignatureImage none(nullptr, EBitmapContent::kSignature, 0.3f, 0.9f);
    EXPECT_FALSE(none.GetTransparentImage());
}

TEST(SignatureImage, CopySharesTheTransparentPicture)
{
    TXGlobalHandle dib = MakeDib(2, 2, 24, [](uint8_t* row, int x, int) { std::memset(row + 3 * x, 0, 3); });
    CPvxSignatureImage a(dib.get(), EBitmapContent::kSignature, 0.3f, 0.9f);
    SharedSigPicture t = a.GetTransparentImage();
    CPvxSignatureImage b(nullptr, EBitmapContent::kSignature, 0.3f, 0.9f);
    b.CopyFrom(a);
    EXPECT_EQ(b.GetTransparentImage().get(), t.get());
}
