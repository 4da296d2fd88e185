/*
 * Converts between packed DIB blocks and QImage and draws such blocks through a QPainter.
 * ImageFromDIB is the single decoder: DrawDIBStretched and DrawSignatureOnScreen both hand it
 * their block and take a null image as the sign to draw nothing. DIBFromBitmapHandle goes the
 * other way and fills a newly allocated block. Both directions turn rows over, since a DIB
 * normally stores its bottom row first and a QImage its top row. The drawing functions change
 * painter state between save and restore, so the caller's settings survive.
 */
#include "image/ui/imagedraw.h"

#include "base/sdlogger.h"
#include "picture/sigbmp.h"

#include <QPaintEngine>
#include <QPainter>

#include <cstring>

namespace {

// Pictures larger than this are not made from a DIB (256 MiB of pixels).
constexpr uint64_t kMaxPixels = uint64_t(64) << 20;

// Little-endian read by single bytes, so p needs no alignment and the host's byte order does not
// matter: 00 7C 00 00 gives 0x7C00. The casts come before the shifts because p[3] << 24 could
// overflow a signed int.
uint32_t ReadU32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The decoder has fixed channel positions and never applies masks, so other layouts must be
// refused here. For 16 bits 5-5-5 passes; 5-6-5, with red 0xF800, does not.
bool StandardMasks(const uint8_t* masks, uint16_t bits)
{
    const uint32_t r = ReadU32(masks), g = ReadU32(masks + 4), b = ReadU32(masks + 8);
    if (bits == 32)
        return r == 0x00FF0000 && g == 0x0000FF00 && b == 0x000000FF;
    if (bits == 16)
        return r == 0x7C00 && g == 0x03E0 && b == 0x001F;
    return false;
}

// Sets mode only when it returns true; callers must not use it after false.
bool CompositionFor(uint32_t rop, QPainter::CompositionMode& mode)
{
    switch (rop) {
    case kRopSrcCopy: mode = QPainter::CompositionMode_Source; return true;
    case kRopSrcAnd: mode = QPainter::RasterOp_SourceAndDestination; return true;
    case kRopSrcPaint: mode = QPainter::RasterOp_SourceOrDestination; return true;
    case kRopSrcInvert: mode = QPainter::RasterOp_SourceXorDestination; return true;
    default: return false;
    }
}

// Raster operations need the raster engine; elsewhere the picture is
// drawn over what is there.
void SetComposition(QPainter& dc, QPainter::CompositionMode mode)
{
    // An inactive painter has no engine, hence the null test. Without the raster engine a bitwise
    // mode is dropped and the painter keeps the mode it had.
    const bool raster = dc.paintEngine() != nullptr && dc.paintEngine()->type() == QPaintEngine::Raster;
    if (raster || mode == QPainter::CompositionMode_Source)
        dc.setCompositionMode(mode);
}

}  // namespace

QImage ImageFromDIB(const CGlobalBlock* dib)
{
    TXDibHeader h;
    if (dib == nullptr || !GetDIBHeaderInfo(dib, h) || h.biSize != kDibInfoHeaderSize)
        return {};
    const uint8_t* bits = DIBBitsAddress(*dib);
    // INT32_MIN is excluded because its negation below would overflow.
    if (bits == nullptr || h.biWidth <= 0 || h.biHeight == 0 || h.biHeight == INT32_MIN)
        return {};
    const uint16_t bpp = h.biBitCount;
    const bool fields = h.biCompression == 3;
    // With compression 3 the three masks sit directly behind the header, where a paletted DIB has
    // its colour table.
    if (!(h.biCompression == 0 || (fields && StandardMasks(dib->Data() + h.biSize, bpp))))
        return {};
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
        return {};
    const int width = h.biWidth;
    const bool topDown = h.biHeight < 0;
    const int height = topDown ? -h.biHeight : h.biHeight;
    // Multiplied in 64 bits, since the product of two int sizes can overflow an int.
    if (uint64_t(width) * uint64_t(height) > kMaxPixels)
        return {};
    const uint64_t stride = DibRowStride(width, bpp);

    // The colour table; indexes past it read as black.
    const uint32_t colours = bpp <= 8 ? DIBColorCount(h) : 0;
    const uint8_t* table = dib->Data() + h.biSize;
    // Sized for each index the pixel bits can form, not for the colours stored, so the lookups
    // below need no range check. With 4 bits and 10 stored colours, entries 10 to 15 stay black.
    QList<QRgb> palette(bpp <= 8 ? (1 << bpp) : 0, qRgb(0, 0, 0));
    for (uint32_t i = 0; i < colours && i < uint32_t(palette.size()); ++i)
        palette[int(i)] = qRgb(table[4 * i + 2], table[4 * i + 1], table[4 * i]);

    QImage image(width, height, QImage::Format_RGB32);
    if (image.isNull())
        return {};
    for (int row = 0; row < height; ++row) {
        // For a bottom-up DIB of height 3, picture row 0 comes from stored row 2; a top-down one
        // is read in order.
        const uint8_t* src = bits + stride * uint64_t(topDown ? row : height - 1 - row);
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(row));
        for (int x = 0; x < width; ++x) {
            switch (bpp) {
            // The leftmost pixel is the highest bit: x = 10 reads byte 1, shifted right by 7 - 2 =
            // 5.
            case 1: out[x] = palette[(src[x >> 3] >> (7 - (x & 7))) & 1]; break;
            // Two pixels share a byte, the even x in the high half.
            case 4: out[x] = palette[(src[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xF]; break;
            case 8: out[x] = palette[src[x]]; break;
            case 16: {
                const uint16_t v = uint16_t(src[2 * x] | src[2 * x + 1] << 8);
                // Scales 0..31 to 0..255 with truncation: 31 gives 255 and 16 gives 131.
                out[x] = qRgb(((v >> 10) & 31) * 255 / 31, ((v >> 5) & 31) * 255 / 31, (v & 31) * 255 / 31);
                break;
            }
            case 24: out[x] = qRgb(src[3 * x + 2], src[3 * x + 1], src[3 * x]); break;
            default: out[x] = qRgb(src[4 * x + 2], src[4 * x + 1], src[4 * x]); break;
            }
        }
    }
    return image;
}

TXGlobalHandle DIBFromBitmapHandle(const QImage& bitmap, uint32_t compression, uint16_t bitCount,
                                   int32_t pelsPerMeter)
{
    if (bitmap.isNull() || compression != 0)
        return nullptr;
    if (bitCount == 0) {
        // Depths without a case of their own, such as 16, become 32.
        const int depth = bitmap.depth();
        bitCount = depth == 1 ? 1 : depth == 8 ? 8 : depth == 24 ? 24 : 32;
    }
    QImage source;
    QList<QRgb> palette;
    switch (bitCount) {
    case 1:
        source = bitmap.convertToFormat(QImage::Format_Mono);
        palette = source.colorTable();
        break;
    case 8:
        // An indexed picture keeps its indexes and colours. Others turn into grey, where the pixel
        // value is its own index into the ramp built below.
        if (bitmap.format() == QImage::Format_Indexed8) {
            source = bitmap;
            palette = source.colorTable();
        } else {
            source = bitmap.convertToFormat(QImage::Format_Grayscale8);
            for (int i = 0; i < 256; ++i)
                palette.push_back(qRgb(i, i, i));
        }
        break;
    // BGR888 has the byte order of a 24-bit DIB, so rows can be copied unchanged.
    case 24: source = bitmap.convertToFormat(QImage::Format_BGR888); break;
    case 32: source = bitmap.convertToFormat(QImage::Format_RGB32); break;
    default: return nullptr;
    }
    if (source.isNull())
        return nullptr;
    if (bitCount == 1 && palette.size() < 2)
        palette = {qRgb(0, 0, 0), qRgb(255, 255, 255)};

    TXDibHeader h;
    h.biWidth = source.width();
    h.biHeight = source.height();
    h.biPlanes = 1;
    h.biBitCount = bitCount;
    h.biCompression = 0;
    h.biXPelsPerMeter = pelsPerMeter;
    h.biYPelsPerMeter = pelsPerMeter;
    const uint64_t stride = DibRowStride(h.biWidth, bitCount);
    const uint64_t image = stride * uint64_t(h.biHeight);
    h.biSizeImage = uint32_t(image);
    const uint32_t colours = bitCount <= 8 ? (1u << bitCount) : 0;
    // Header, table of four bytes a colour, then pixels: 100 x 50 at 8 bits takes 40 + 1024 + 5000
    // = 6064 bytes. The sum is kept in 64 bits so that the limit is tested before narrowing to
    // size_t.
    const uint64_t total = kDibInfoHeaderSize + uint64_t(colours) * 4 + image;
    if (stride == 0 || total > CGlobalBlock::kMaxSize)
        return nullptr;
    TXGlobalHandle dib = CGlobalBlock::Alloc(size_t(total));
    if (!dib)
        return nullptr;
    uint8_t* p = dib->Data();
    WriteDibHeader(p, h);
    for (uint32_t i = 0; i < colours && i < uint32_t(palette.size()); ++i) {
        const QRgb c = palette[int(i)];
        p[kDibInfoHeaderSize + 4 * i] = uint8_t(qBlue(c));
        p[kDibInfoHeaderSize + 4 * i + 1] = uint8_t(qGreen(c));
        p[kDibInfoHeaderSize + 4 * i + 2] = uint8_t(qRed(c));
    }
    uint8_t* bits = p + kDibInfoHeaderSize + colours * 4;
    // The bytes that hold pixels, rounded up and without row padding: 10 pixels at 1 bit need 2
    // bytes. Copying this much avoids relying on QImage and the DIB padding their rows alike.
    const size_t rowBytes = size_t((uint64_t(h.biWidth) * bitCount + 7) / 8);
    for (int row = 0; row < h.biHeight; ++row) {
        uint8_t* out = bits + stride * uint64_t(h.biHeight - 1 - row);
        std::memcpy(out, source.constScanLine(row), rowBytes);
        // RGB32 keeps 0xFF in this byte, which the copy brought along.
        if (bitCount == 32)
            for (int x = 0; x < h.biWidth; ++x)
                out[4 * x + 3] = 0;  // the fourth byte is unused in a DIB
    }
    return dib;
}

bool DrawDIBStretched(QPainter& dc, const QRect& destination, const CGlobalBlock* dib, const QRect& source,
                      uint32_t rop)
{
    QPainter::CompositionMode mode;
    // Settled before decoding, so an unknown operation costs nothing and leaves the painter
    // untouched.
    if (!CompositionFor(rop, mode))
        return false;
    const QImage image = ImageFromDIB(dib);
    if (image.isNull())
        return false;
    dc.save();
    dc.setRenderHint(QPainter::SmoothPixmapTransform, false);
    SetComposition(dc, mode);
    dc.drawImage(destination, image, source);
    dc.restore();
    return true;
}

bool DrawSignatureOnScreen(QPainter& dc, int x, int y, CSigBmp& picture, const QRect& bounds, int shift,
                           float scale, bool fullScale, QRect* drawn)
{
    if (picture.SourceKind() == ESigSource::kRichText)
        return false;
    const CGlobalBlock* block = picture.GetDIB();
    // The bitmap is the fallback when there is no DIB. If both are null, ImageFromDIB returns a
    // null image and the function ends below.
    if (block == nullptr)
        block = picture.GetBitmap();
    const QImage image = ImageFromDIB(block);
    if (image.isNull())
        return false;
    const float f = fullScale ? scale : scale * 0.8f;
    const int w = int(float(picture.Width()) * f);
    const int h = int(float(picture.Height()) * f);
    if (w <= 0 || h <= 0)
        return false;
    // With a picture height of 100, scale 1 and fullScale off, h is 80 and the bottom lies at y +
    // 32.
    const int bottom = y + int(0.4 * h);
    if (bottom < 0)
        return false;
    QRect target(x, bottom - h, w, h);
    QRect source(0, 0, image.width(), image.height());
    if (target.top() < 0) {
        // The rows above the window are cut off, in the picture's rows.
        const int cut = -target.top();
        // Converts screen rows to image rows. With h = 80, bottom = 62 and an image 200 rows high,
        // 18 rows are cut, so the source starts at 18 * 200 / 80 = 45. The remaining 155 rows fill
        // 62, the same 2.5 ratio as before. setTop keeps the bottom edge, so both rectangles
        // shrink.
        source.setTop(int(int64_t(cut) * image.height() / h));
        target.setTop(0);
    }
    if (x > bounds.right())
        return false;
    // Comes after the test of x, which therefore applies to the unshifted position.
    if (target.right() >= bounds.right())
        target.translate(-shift, 0);
    // A bottom of exactly 0 passes the earlier test, but the cut then leaves no height.
    if (target.isEmpty() || source.isEmpty())
        return false;
    dc.save();
    dc.setRenderHint(QPainter::SmoothPixmapTransform, false);
    // ANDing with white (all bits set) keeps the page's pixels, while black turns them black.
    SetComposition(dc, QPainter::RasterOp_SourceAndDestination);
    dc.drawImage(target, image, source);
    dc.restore();
    // Receives the rectangle after cutting and shifting; on a false return it is not written.
    if (drawn != nullptr)
        *drawn = target;
    return true;
}
