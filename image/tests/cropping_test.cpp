// Scaled crops, RTF picture groups and crops saved as image files (through
// the file layer's replacement: a failed write keeps the old file).
#include "image/cropping.h"

#include "image/qvimagefi.h"
#include "image/tests/picturetestutil.h"
#include "testsupport/tool.h"
#include "testsupport/writerconformance.h"
#include "testsupport/files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace QvImage;
using qvpicture::Make;
using qvpicture::Pixel;

namespace {

// A bottom-up packed DIB of width x height at 24 or 32 bits (8 bits: a grey
// table); red = 10 x + 40 y + seed, y from the top.
TXGlobalHandle PackedDib(int width, int height, int bits, int seed = 0)
{
    const uint64_t stride = DibRowStride(width, uint32_t(bits));
    const size_t table = bits == 8 ? 1024 : 0;
    TXGlobalHandle dib = CGlobalBlock::Alloc(kDibInfoHeaderSize + table + stride * height);
    TXDibHeader h;
    h.biWidth = width;
    h.biHeight = height;
    h.biBitCount = uint16_t(bits);
    WriteDibHeader(dib->Data(), h);
    uint8_t* p = dib->Data() + kDibInfoHeaderSize;
    for (size_t i = 0; i < table; i += 4)
        std::memset(p + i, int(i / 4), 3);
    uint8_t* bitsAt = p + table;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* px = bitsAt + (height - 1 - y) * stride + x * (bits / 8);
            const uint8_t red = uint8_t(10 * x + 40 * y + seed);
            if (bits == 8) {
                px[0] = red;
            } else {
                px[0] = 1;
                px[1] = 2;
                px[2] = red;
            }
        }
    return dib;
}

SharedFIBitmap Decode(std::vector<uint8_t> bytes)
{
    FIMEMORY* m = FreeImage_OpenMemory(bytes.data(), DWORD(bytes.size()));
    const FREE_IMAGE_FORMAT fif = FreeImage_GetFileTypeFromMemory(m, 0);
    SharedFIBitmap b = ShareFIBitmap(FreeImage_LoadFromMemory(fif, m, 0));
    FreeImage_CloseMemory(m);
    return b;
}

}  // namespace

TEST(Cropping, ScaledCrop)
{
    SharedFIBitmap src = Make(4, 3, 24);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            qvpicture::Set(src.get(), x, y, uint8_t(10 * x + 40 * y), 5, 6);

    // Same size, at the origin: a 32-bit copy.
    SharedFIBitmap copy = CImageManagerGdiPlusBase::CropGdipBitmap(src, {4, 3}, {0, 0}, {4, 3});
    ASSERT_TRUE(copy);
    EXPECT_NE(copy.get(), src.get());
    EXPECT_EQ(FreeImage_GetBPP(copy.get()), 32u);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) {
            EXPECT_EQ(Pixel(copy.get(), x, y)[FI_RGBA_RED], 10 * x + 40 * y);
            EXPECT_EQ(Pixel(copy.get(), x, y)[FI_RGBA_ALPHA], 255);
        }
    // A piece from the top-left based origin; what lies outside is clear.
    SharedFIBitmap piece = CImageManagerGdiPlusBase::CropGdipBitmap(src, {4.7f, 3.2f}, {2.9f, 1}, {3, 2});
    ASSERT_TRUE(piece);
    EXPECT_EQ(Pixel(piece.get(), 0, 0)[FI_RGBA_RED], 60);
    EXPECT_EQ(Pixel(piece.get(), 1, 1)[FI_RGBA_RED], 110);
    EXPECT_EQ(Pixel(piece.get(), 2, 0)[FI_RGBA_ALPHA], 0);

    // The sizes are truncated; a scaled picture has the scaled size.
    SharedFIBitmap big = CImageManagerGdiPlusBase::CropGdipBitmap(src, {400, 300}, {0, 0}, {100.9f, 50.9f});
    ASSERT_TRUE(big);
    EXPECT_EQ(FreeImage_GetWidth(big.get()), 100u);
    EXPECT_EQ(FreeImage_GetHeight(big.get()), 50u);
    EXPECT_EQ(Pixel(big.get(), 10, 10)[FI_RGBA_RED], 0);  // still the first source pixel
    EXPECT_FALSE(CImageManagerGdiPlusBase::CropGdipBitmap(src, {4, 3}, {0, 0}, {0.5f, 3}));
}

// A piece of a deep zoom is cut before it is scaled: the zoomed page would
// be far past any memory, and the piece still shows the source under it.
// One that cannot be made at all is no picture, not a blank one.
TEST(Cropping, DeepZoomCutsFirstAndRefusesWhatCannotBeMade)
{
    SharedFIBitmap src = Make(300, 300, 24);
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 300; ++x)
            qvpicture::Set(src.get(), x, y, uint8_t(x), uint8_t(y), 7);

    // Zoom 400: 120000 x 120000 scaled, far past the page ceiling.
    SharedFIBitmap deep = CImageManagerGdiPlusBase::CropGdipBitmap(src, {120000, 120000}, {60200, 40200}, {200, 200});
    ASSERT_TRUE(deep);
    EXPECT_EQ(FreeImage_GetWidth(deep.get()), 200u);
    EXPECT_NEAR(Pixel(deep.get(), 0, 0)[FI_RGBA_RED], 150, 1);
    EXPECT_NEAR(Pixel(deep.get(), 0, 0)[FI_RGBA_GREEN], 100, 1);
    EXPECT_EQ(Pixel(deep.get(), 199, 199)[FI_RGBA_ALPHA], 255);

    // At an even zoom the piece agrees with the whole page scaled and cut.
    SharedFIBitmap whole = ShareFIBitmap(FreeImage_Rescale(src.get(), 900, 900, FILTER_BILINEAR));
    SharedFIBitmap piece = CImageManagerGdiPlusBase::CropGdipBitmap(src, {900, 900}, {300, 450}, {60, 40});
    ASSERT_TRUE(piece);
    int worst = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 60; ++x)
            for (int c : {FI_RGBA_RED, FI_RGBA_GREEN})
                worst = std::max(worst, std::abs(int(Pixel(piece.get(), x, y)[c]) - int(Pixel(whole.get(), 300 + x, 450 + y)[c])));
    EXPECT_LE(worst, 2);

    SetLastImageMessage({});
    EXPECT_FALSE(CImageManagerGdiPlusBase::CropGdipBitmap(src, {120000, 120000}, {0, 0}, {20000, 20000}));
    EXPECT_FALSE(LastImageMessage().empty());
}

TEST(Cropping, RtfPictureHoldsThePng)
{
    SharedFIBitmap src = Make(2, 1, 24);
    qvpicture::Set(src.get(), 0, 0, 255, 0, 0);
    qvpicture::Set(src.get(), 1, 0, 0, 0, 255);
    const std::string rtf = BitmapToRtfPicture(src.get());
    const std::string head = "{\\pict\\pngblip 89504E470D0A1A0A";
    ASSERT_EQ(rtf.compare(0, head.size(), head), 0) << rtf.substr(0, 40);
    ASSERT_EQ(rtf.back(), '}');
    const std::string hex = rtf.substr(15, rtf.size() - 16);
    ASSERT_EQ(hex.find_first_not_of("0123456789ABCDEF"), std::string::npos);
    std::vector<uint8_t> png;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        png.push_back(uint8_t(std::stoi(hex.substr(i, 2), nullptr, 16)));
    SharedFIBitmap back = Decode(png);
    ASSERT_TRUE(back);
    EXPECT_EQ(FreeImage_GetWidth(back.get()), 2u);
    EXPECT_EQ(Pixel(back.get(), 0, 0)[FI_RGBA_RED], 255);
    EXPECT_EQ(Pixel(back.get(), 1, 0)[FI_RGBA_BLUE], 255);
    EXPECT_EQ(BitmapToRtfPicture(nullptr), "{\\pict\\pngblip }");
}

TEST(Cropping, CropAndSaveBitmap)
{
    qvtest::TempDir dir;
    struct Case {
        const char* name;
        int bits;
        RectF rect;
        bool fallback;
        const char* file;
        int width, height;  // 0: nothing saved
        int firstRed;
    } cases[] = {
        // Edges 1, 1, 4 (4.4) and 3 (3.1), each truncated.
        {"inside", 24, {1.5f, 1.9f, 2.9f, 1.2f}, false, "a.png", 3, 2, 50},
        {"32-bit source", 32, {0, 0, 3, 2}, false, "b.bmp", 3, 2, 0},
        {"outside, with fallback", 24, {2, 2, 10, 10}, true, "c.png", 4, 3, 0},
        {"outside, without fallback", 24, {2, 2, 10, 10}, false, "d.png", 0, 0, 0},
        {"8-bit", 8, {0, 0, 2, 2}, true, "e.png", 0, 0, 0},
        {"unknown extension", 24, {0, 0, 2, 2}, true, "f.nosuch", 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TXGlobalHandle dib = PackedDib(4, 3, c.bits);
        const std::string path = dir.Path() + "/" + c.file;
        float scale = 3.5f;
        const int result = CropAndSaveBitmap(dib.get(), &scale, c.rect, path, c.fallback);
        EXPECT_EQ(scale, 1.0f);
        EXPECT_EQ(result != 0, c.width != 0);
        const std::vector<uint8_t> bytes = qvtest::ReadBytes(path);
        if (c.width == 0) {
            EXPECT_TRUE(bytes.empty());
            continue;
        }
        SharedFIBitmap back = Decode(bytes);
        ASSERT_TRUE(back);
        EXPECT_EQ(FreeImage_GetBPP(back.get()), 24u);
        EXPECT_EQ(int(FreeImage_GetWidth(back.get())), c.width);
        EXPECT_EQ(int(FreeImage_GetHeight(back.get())), c.height);
        EXPECT_EQ(Pixel(back.get(), 0, 0)[FI_RGBA_RED], c.firstRed);
    }
    float scale = 0;
    EXPECT_EQ(CropAndSaveBitmap(nullptr, &scale, {0, 0, 1, 1}, dir.Path() + "/g.png", true), 0);
    EXPECT_EQ(scale, 1.0f);

    if (qvtest::ToolOrSkip("file")) {
        const auto text = qvtest::RunToolText({"file", "-b", dir.Path() + "/c.png"});
        ASSERT_TRUE(text.has_value());
        EXPECT_NE(text->find("PNG image data, 4 x 3, 8-bit/color RGB"), std::string::npos) << *text;
    }
}

TEST(Cropping, FailedSaveKeepsTheOldFile)
{
    static int seed = 0;
    auto write = [](const std::string& path) {
        TXGlobalHandle dib = PackedDib(8, 8, 24, ++seed);
        float scale = 1;
        // The suite's link has no extension: the format is given.
        return CropAndSaveBitmap(dib.get(), &scale, {0, 0, 6, 6}, path, false, FIF_PNG) != 0;
    };
    qvtest::RunWriterConformance({"cropped picture",
                                  [write](const std::string& folder) {
                                      const std::string path = folder + "/page.png";
                                      EXPECT_TRUE(write(path));
                                      return path;
                                  },
                                  write});
}
