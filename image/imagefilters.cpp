/*
 * Clips a requested rectangle to a bitmap, brings the bitmap to 32 bits and filters it row by row
 * into a newly allocated bitmap of the clipped size. ApplyImgFilter clips, converts and allocates,
 * then calls RunImgFilter, which checks the sizes again, describes the source area in an ImgLock
 * and hands each row to the filter's TransformRow. The input bitmap is only read, so several
 * holders may share it. An empty result stands for every failure.
 */
#include "image/imagefilters.h"

#include <cstring>

namespace QvImage {

// The edges are half open, so rectangles that only touch do not overlap. The sums are made in 64
// bits because bounds as large as the knock-out filter's could overflow 32.
bool CImgFilterBase::IntersectsRect(const ImgLock& lock) const
{
    const ImgRect f = GetBounds();
    const ImgRect& l = lock.rect;
    const int64_t fx = f.x, fy = f.y, lx = l.x, ly = l.y;
    return !(fx >= lx + l.width || fy >= ly + l.height || fx + f.width <= lx || fy + f.height <= ly);
}

uint8_t CKnockoutImgFilter::AlphaOf(int brightness) const
{
    if (brightness <= m_lower)
        return 255;
    if (brightness >= m_upper)
        return 0;
    // Here lower < brightness < upper, so the divisor is above zero. With bounds 100 and 200,
    // brightness 150 gives 255 - 127 = 128.
    return uint8_t(255 + (m_lower - brightness) * 255 / (m_upper - m_lower));
}

void CKnockoutImgFilter::TransformRow(uint8_t* destination, const uint8_t* source, const uint8_t*, int,
                                      const ImgLock& lock)
{
    const size_t bytes = size_t(lock.rect.width) * 4;
    std::memcpy(destination, source, bytes);
    for (size_t i = 0; i < bytes; i += 4) {
        uint8_t* p = destination + i;
        // The weights add up to 256, so white gives exactly 255 and the result stays within 0 to
        // 255. The alpha the source had is overwritten.
        const int brightness = (p[2] * 77 + p[1] * 151 + p[0] * 28) >> 8;
        p[3] = AlphaOf(brightness);
    }
}

bool RunImgFilter(const ImgRect& rect, FIBITMAP* source, FIBITMAP* destination, IImgFilter& filter)
{
    if (!source || !destination || FreeImage_GetBPP(source) != 32 || FreeImage_GetBPP(destination) != 32 ||
        FreeImage_GetImageType(source) != FIT_BITMAP || rect.x < 0 || rect.y < 0 || rect.width <= 0 ||
        rect.height <= 0)
        return false;
    const int64_t sw = FreeImage_GetWidth(source), sh = FreeImage_GetHeight(source);
    if (int64_t(rect.x) + rect.width > sw || int64_t(rect.y) + rect.height > sh ||
        int64_t(FreeImage_GetWidth(destination)) != rect.width ||
        int64_t(FreeImage_GetHeight(destination)) != rect.height)
        return false;
    // FreeImage's scan line 0 is the bottom row: the lock starts at the
    // rectangle's top row and steps downwards.
    const intptr_t srcPitch = intptr_t(FreeImage_GetPitch(source));
    ImgLock lock;
    lock.rect = rect;
    lock.stride = -srcPitch;
    lock.scan0 = FreeImage_GetScanLine(source, int(sh - 1 - rect.y)) + size_t(rect.x) * 4;
    if (!filter.IntersectsRect(lock))
        return true;
    const size_t dstPitch = FreeImage_GetPitch(destination);
    for (int i = 0; i < rect.height; ++i) {
        uint8_t* dst = FreeImage_GetScanLine(destination, rect.height - 1 - i);
        const uint8_t* src = lock.scan0 + lock.stride * i;
        // Clears the row's padding as well, and leaves whatever a filter does not write
        // transparent black.
        std::memset(dst, 0, dstPitch);
        filter.TransformRow(dst, src, src, rect.y + i, lock);
    }
    return true;
}

SharedFIBitmap ApplyImgFilter(const std::optional<ImgRect>& given, const SharedFIBitmap& bitmap,
                              const std::shared_ptr<IImgFilter>& filter)
{
    if (!bitmap || !filter)
        return {};
    const int64_t width = FreeImage_GetWidth(bitmap.get());
    const int64_t height = FreeImage_GetHeight(bitmap.get());
    int64_t x = 0, y = 0, w = width, h = height;
    if (given) {
        x = given->x;
        y = given->y;
        w = given->width;
        h = given->height;
    }
    // Clipped on every side: a rectangle starting left of or above the
    // picture keeps only the part inside it.
    if (x < 0) {
        // With x = -10 and w = 50, the 40 columns inside the picture remain.
        w += x;
        x = 0;
    }
    if (y < 0) {
        h += y;
        y = 0;
    }
    // An x beyond the right edge makes w negative here, which the test for an empty rectangle then
    // catches.
    if (x + w > width)
        w = width - x;
    if (y + h > height)
        h = height - y;
    if (w < 1 || h < 1)
        return {};

    // A source of another form is read as 32 bits, alpha from the filter.
    SharedFIBitmap source = bitmap;
    if (FreeImage_GetBPP(bitmap.get()) != 32 || FreeImage_GetImageType(bitmap.get()) != FIT_BITMAP) {
        source = ShareFIBitmap(FreeImage_ConvertTo32Bits(bitmap.get()));
        if (!source)
            return {};
    }
    SharedFIBitmap result = ShareFIBitmap(FreeImage_Allocate(int(w), int(h), 32, FI_RGBA_RED_MASK,
                                                             FI_RGBA_GREEN_MASK, FI_RGBA_BLUE_MASK));
    if (!result)
        return {};
    if (!RunImgFilter({int32_t(x), int32_t(y), int32_t(w), int32_t(h)}, source.get(), result.get(), *filter))
        return {};
    return result;
}

}  // namespace QvImage
