#include "image/fibitmap.h"

#include <cstring>

SharedFIBitmap ShareFIBitmap(FIBITMAP* bitmap)
{
    if (!bitmap)
        return {};
    return SharedFIBitmap(bitmap, [](FIBITMAP* b) { FreeImage_Unload(b); });
}

SharedSigPicture SigPictureFromFIBitmap(FIBITMAP* bitmap)
{
    if (!bitmap || FreeImage_GetBPP(bitmap) != 32)
        return {};
    const auto width = static_cast<int32_t>(FreeImage_GetWidth(bitmap));
    const auto height = static_cast<int32_t>(FreeImage_GetHeight(bitmap));
    auto picture = std::make_shared<CSigPicture>(width, height);
    // Both keep the bottom row first and the bytes in FreeImage's order
    // (blue, green, red, alpha here).
    for (int32_t row = 0; row < height; ++row)
        std::memcpy(picture->ScanLine(row), FreeImage_GetScanLine(bitmap, row), static_cast<size_t>(width) * 4);
    return picture;
}
