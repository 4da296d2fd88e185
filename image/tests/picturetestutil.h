// Small 32- and 24-bit FreeImage bitmaps for the picture tests, addressed
// from the top-left corner.
#pragma once

#include "image/fibitmap.h"

#include <FreeImage.h>

#include <cstdint>

namespace qvpicture {

inline SharedFIBitmap Make(int width, int height, int bpp = 32)
{
    return ShareFIBitmap(
        FreeImage_Allocate(width, height, bpp, FI_RGBA_RED_MASK, FI_RGBA_GREEN_MASK, FI_RGBA_BLUE_MASK));
}

inline uint8_t* Pixel(FIBITMAP* b, int x, int y)
{
    const int bytes = int(FreeImage_GetBPP(b)) / 8;
    return FreeImage_GetScanLine(b, int(FreeImage_GetHeight(b)) - 1 - y) + x * bytes;
}

inline void Set(FIBITMAP* b, int x, int y, uint8_t r, uint8_t g, uint8_t bl, uint8_t a = 255)
{
    uint8_t* p = Pixel(b, x, y);
    p[FI_RGBA_RED] = r;
    p[FI_RGBA_GREEN] = g;
    p[FI_RGBA_BLUE] = bl;
    if (FreeImage_GetBPP(b) == 32)
        p[FI_RGBA_ALPHA] = a;
}

// A grey level whose brightness ((77 + 151 + 28) g >> 8) is g itself.
inline void Grey(FIBITMAP* b, int x, int y, uint8_t g) { Set(b, x, y, g, g, g); }

}  // namespace qvpicture
