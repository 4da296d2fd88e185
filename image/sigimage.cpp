/*
 * Turns a signature bitmap into a 32-bit picture with the paper knocked out and keeps it for later
 * calls. Both kinds of source go through WrapDibRows, which gives upside-down rows, and then
 * MakeTransparent, which filters them and stores the picture. They differ in where the turn is
 * made: a DIB source turns the stored picture afterwards, a bitmap source turns the rows before
 * filtering. When the rows cannot be read the stored picture stays empty, so the next call tries
 * again.
 */
#include "image/sigimage.h"

#include "base/sdlogger.h"
#include "image/plugins.h"

#include <cstring>

namespace QvImage {

CPvxSignatureImage::CPvxSignatureImage(const CGlobalBlock* bitmap, int width, int height, int extra,
                                       float lowFraction, float highFraction)
    : CSigBmp(bitmap, width, height, EBitmapContent(extra)), m_low(lowFraction), m_high(highFraction)
{
}

CPvxSignatureImage::CPvxSignatureImage(const CGlobalBlock* dib, EBitmapContent content, float lowFraction,
                                       float highFraction)
    : CSigBmp(dib, content), m_low(lowFraction), m_high(highFraction)
{
}

CPvxSignatureImage::~CPvxSignatureImage()
{
    m_picture.reset();
}

int CPvxSignatureImage::KnockoutBound(float fraction)
{
    // Truncated, not rounded: 1.0 gives 255 and 0.9 gives 229 (229.95).
    return int(double(fraction) * 255.5);
}

SharedFIBitmap CPvxSignatureImage::MakeTransparent(const SharedFIBitmap& bitmap)
{
    auto filter = std::make_shared<CKnockoutImgFilter>(KnockoutBound(m_low), KnockoutBound(m_high));
    SharedFIBitmap knockedOut = ApplyImgFilter(std::nullopt, bitmap, filter);
    // Replaces whatever picture was kept, so a direct call also decides what GetTransparentImage
    // answers from then on.
    m_picture = SigPictureFromFIBitmap(knockedOut.get());
    return knockedOut;
}

SharedFIBitmap CPvxSignatureImage::WrapDibRows(const CGlobalBlock& dib)
{
    TXDibHeader h;
    const uint8_t* bits = DIBBitsAddress(dib);
    if (!bits || !GetDIBHeaderInfo(&dib, h) || h.biPlanes != 1)
        return {};
    const bool bitfields = h.biCompression == 3 && h.biBitCount == 32;
    if (h.biCompression != 0 && !bitfields)
        return {};
    const int bpp = h.biBitCount;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32)
        return {};
    const int width = h.biWidth;
    const int rows = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    // Checked before the allocation, which takes four bytes a pixel whatever the depth of the
    // source.
    if (!PagePixelsAllowed(uint64_t(width), uint64_t(rows)))
        return {};
    SharedFIBitmap out =
        ShareFIBitmap(FreeImage_Allocate(width, rows, 32, FI_RGBA_RED_MASK, FI_RGBA_GREEN_MASK, FI_RGBA_BLUE_MASK));
    if (!out)
        return {};
    const uint64_t stride = DibRowStride(width, uint32_t(bpp));
    const uint8_t* table = dib.Data() + h.biSize;
    const uint32_t colours = bpp <= 8 ? uint32_t(DIBColorTableSize(h) / 4) : 0;
    for (int r = 0; r < rows; ++r) {
        const uint8_t* src = bits + uint64_t(r) * stride;
        // Memory row r at the picture's row r from the top, whichever way
        // the DIB runs: FlipImageIfNeeded turns the result upright.
        const int memoryFromTop = h.biHeight < 0 ? rows - 1 - r : r;
        uint8_t* dst = FreeImage_GetScanLine(out.get(), rows - 1 - memoryFromTop);
        for (int x = 0; x < width; ++x) {
            uint8_t* p = dst + size_t(x) * 4;
            if (bpp >= 24) {
                const uint8_t* s = src + size_t(x) * (bpp / 8);
                p[FI_RGBA_BLUE] = s[0];
                p[FI_RGBA_GREEN] = s[1];
                p[FI_RGBA_RED] = s[2];
            } else {
                // The leftmost pixel sits in the highest bits: at 4 bits x = 1 is the low half of
                // byte 0, at 1 bit x = 10 is bit 5 of byte 1.
                uint32_t index = bpp == 8 ? src[x]
                                 : bpp == 4 ? (src[x / 2] >> (x % 2 ? 0 : 4)) & 0x0F
                                            : (src[x / 8] >> (7 - x % 8)) & 1;
                // An index past the end of the colour table gives black instead of reading into
                // the pixels behind it.
                const uint8_t* c = index < colours ? table + size_t(index) * 4 : nullptr;
                p[FI_RGBA_BLUE] = c ? c[0] : 0;
                p[FI_RGBA_GREEN] = c ? c[1] : 0;
                p[FI_RGBA_RED] = c ? c[2] : 0;
            }
            p[FI_RGBA_ALPHA] = 255;  // the fourth byte of a 32-bit DIB is not alpha
        }
    }
    return out;
}

SharedFIBitmap CPvxSignatureImage::BitmapUpright(const CGlobalBlock& bitmap)
{
    // The wrapped rows stand upside down either way a DIB runs.
    SharedFIBitmap rows = WrapDibRows(bitmap);
    // Turned here because FlipImageIfNeeded leaves pictures from this kind of source alone.
    if (rows)
        FreeImage_FlipVertical(rows.get());
    return rows;
}

SharedSigPicture CPvxSignatureImage::GetTransparentImage()
{
    if (m_picture)
        return m_picture;
    if (m_source == ESigSource::kDib && m_dib) {
        SharedFIBitmap wrapper = WrapDibRows(*m_dib);
        if (!wrapper) {
            SDLogPPWarn("Failed to create signature bitmap\tPvxSignatureImage " + std::to_string(__LINE__) +
                        " CPvxSignatureImage::GetTransparentImage");
            return m_picture;
        }
        MakeTransparent(wrapper);
        // Must follow MakeTransparent: it turns the stored picture, not the wrapper.
        FlipImageIfNeeded();
        return m_picture;
    }
    if (m_source == ESigSource::kBitmap && m_bitmap) {
        SharedFIBitmap upright = BitmapUpright(*m_bitmap);
        if (upright)
            MakeTransparent(upright);
        return m_picture;
    }
    // Also reached when the kind of source is known but its block is absent.
    SDLogPPErrorF("CPvxSignatureImage::GetTransparentImage: incorrect image format: %d", int(m_source));
    return m_picture;
}

void CPvxSignatureImage::FlipImageIfNeeded()
{
    if (m_source != ESigSource::kDib || !m_picture)
        return;
    SDLogPPDebug("Flipping signature image vertically\tPvxSignatureImage " + std::to_string(__LINE__) +
                 " CPvxSignatureImage::FlipImageIfNeeded");
    // Turns the picture in place, so every holder sees it, and a second call would undo the first:
    // call it once for each picture made.
    m_picture->FlipVertical();
}

}  // namespace QvImage
