#include "image/cropping.h"

#include "base/sdlogger.h"
#include "image/bitmapio.h"
#include "image/plugins.h"
#include "util/xfile.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

namespace QvImage {

namespace {

SharedFIBitmap As32Bits(const SharedFIBitmap& source)
{
    if (FreeImage_GetBPP(source.get()) == 32 && FreeImage_GetImageType(source.get()) == FIT_BITMAP)
        return source;
    return ShareFIBitmap(FreeImage_ConvertTo32Bits(source.get()));
}

SharedFIBitmap Allocate32(int width, int height)
{
    if (width <= 0 || height <= 0 || !PagePixelsAllowed(uint64_t(width), uint64_t(height)))
        return {};
    return ShareFIBitmap(FreeImage_Allocate(width, height, 32, FI_RGBA_RED_MASK, FI_RGBA_GREEN_MASK,
                                            FI_RGBA_BLUE_MASK));
}

// The writer format of a path's extension; FreeImage sees only a short
// name of our own, never the path.
FREE_IMAGE_FORMAT FormatOfPath(const std::string& path)
{
    const size_t slash = path.find_last_of("/\\");
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return FIF_UNKNOWN;
    std::string ext = path.substr(dot + 1);
    if (ext.empty() || ext.size() > 8)
        return FIF_UNKNOWN;
    for (char& c : ext) {
        if (!std::isalnum(static_cast<unsigned char>(c)))
            return FIF_UNKNOWN;
        c = char(std::tolower(static_cast<unsigned char>(c)));
    }
    const FREE_IMAGE_FORMAT format = FreeImage_GetFIFFromFilename(("x." + ext).c_str());
    return format != FIF_UNKNOWN && FreeImage_FIFSupportsWriting(format) ? format : FIF_UNKNOWN;
}

// The packed DIB as a FreeImage bitmap of its own depth, read through
// FreeImage's bitmap-file reader from memory, once the block is known to
// hold what its header promises.
SharedFIBitmap FromPackedDib(const CGlobalBlock& dib)
{
    TXDibHeader h;
    if (!DIBBitsAddress(dib) || !GetDIBHeaderInfo(&dib, h))
        return {};
    const int rows = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    if (!PagePixelsAllowed(uint64_t(h.biWidth), uint64_t(rows)))
        return {};
    std::vector<uint8_t> file(14 + dib.Size());
    const uint64_t offset = 14 + uint64_t(h.biSize) + DIBColorTableSize(h);
    const uint32_t total = uint32_t(file.size());
    file[0] = 'B';
    file[1] = 'M';
    for (int i = 0; i < 4; ++i) {
        file[2 + i] = uint8_t(total >> (8 * i));
        file[10 + i] = uint8_t(offset >> (8 * i));
    }
    std::memcpy(file.data() + 14, dib.Data(), dib.Size());
    FIMEMORY* memory = FreeImage_OpenMemory(file.data(), DWORD(file.size()));
    if (!memory)
        return {};
    SharedFIBitmap bitmap = ShareFIBitmap(FreeImage_LoadFromMemory(FIF_BMP, memory, 0));
    FreeImage_CloseMemory(memory);
    return bitmap;
}

}  // namespace

SharedFIBitmap CImageManagerGdiPlusBase::CropGdipBitmap(const SharedFIBitmap& source, SizeF scaled, PointF origin,
                                                        SizeF crop)
{
    const int scaledWidth = int(scaled.Width), scaledHeight = int(scaled.Height);
    const int cropWidth = int(crop.Width), cropHeight = int(crop.Height);
    SharedFIBitmap result = Allocate32(cropWidth, cropHeight);
    SDLogPPDebugF("Crop bitmap of width %d and height %d allocated with status = %d", cropWidth, cropHeight,
                  result ? 0 : 3);
    if (!result || !source)
        return result;
    SharedFIBitmap source32 = As32Bits(source);
    if (!source32)
        return result;
    const int sourceWidth = int(FreeImage_GetWidth(source32.get()));
    const int sourceHeight = int(FreeImage_GetHeight(source32.get()));
    SharedFIBitmap intermediate;
    if (scaledWidth == sourceWidth && scaledHeight == sourceHeight)
        intermediate = source32;  // read only: no scaling, no copy
    else if (scaledWidth > 0 && scaledHeight > 0 && PagePixelsAllowed(uint64_t(scaledWidth), uint64_t(scaledHeight)))
        intermediate = ShareFIBitmap(
            FreeImage_Rescale(source32.get(), scaledWidth, scaledHeight, FILTER_BILINEAR));
    SDLogPPDebugF("Scaled bitmap of width %d and height %d allocated with status = %d", scaledWidth, scaledHeight,
                  intermediate ? 0 : 3);
    SDLogPPDebugF("Scaling DrawImage from width %f and height %f with status %d", double(sourceWidth),
                  double(sourceHeight), intermediate ? 0 : 3);
    if (!intermediate)
        return result;

    // Rows from the top: FreeImage's scan line 0 is the bottom one.
    const int ox = int(origin.X), oy = int(origin.Y);
    for (int y = 0; y < cropHeight; ++y) {
        const int sy = oy + y;
        if (sy < 0 || sy >= scaledHeight)
            continue;
        const int x0 = std::max(0, -ox);
        const int x1 = std::min(cropWidth, scaledWidth - ox);
        if (x1 <= x0)
            continue;
        const uint8_t* src = FreeImage_GetScanLine(intermediate.get(), scaledHeight - 1 - sy);
        uint8_t* dst = FreeImage_GetScanLine(result.get(), cropHeight - 1 - y);
        std::memcpy(dst + size_t(x0) * 4, src + size_t(ox + x0) * 4, size_t(x1 - x0) * 4);
    }
    return result;
}

std::string BitmapToRtfPicture(FIBITMAP* bitmap)
{
    static const char kDigits[] = "0123456789ABCDEF";
    std::string text = "{\\pict\\pngblip ";
    if (bitmap) {
        const std::vector<uint8_t> png = EncodeBitmap(FIF_PNG, bitmap, PNG_DEFAULT);
        text.reserve(text.size() + png.size() * 2 + 1);
        for (uint8_t b : png) {
            text += kDigits[b >> 4];
            text += kDigits[b & 0x0F];
        }
    }
    text += '}';
    return text;
}

int CropAndSaveBitmap(const CGlobalBlock* bitmap, float* scale, const RectF& rect, const std::string& path,
                      bool fallback)
{
    return CropAndSaveBitmap(bitmap, scale, rect, path, fallback, FIF_UNKNOWN);
}

int CropAndSaveBitmap(const CGlobalBlock* bitmap, float* scale, const RectF& rect, const std::string& path,
                      bool fallback, FREE_IMAGE_FORMAT given)
{
    struct ScaleOne {
        float* scale;
        ~ScaleOne()
        {
            if (scale)
                *scale = 1.0f;
        }
    } scaleOne{scale};
    if (!bitmap)
        return 0;
    SharedFIBitmap image = FromPackedDib(*bitmap);
    SDLogPPDebug(image ? "Success" : "Failure");
    if (!image || FreeImage_GetBPP(image.get()) < 24)
        return 0;
    const FREE_IMAGE_FORMAT format =
        given != FIF_UNKNOWN && FreeImage_FIFSupportsWriting(given) ? given : FormatOfPath(path);
    if (format == FIF_UNKNOWN)
        return 0;
    const int left = int(rect.X), top = int(rect.Y);
    const int right = int(rect.X + rect.Width), bottom = int(rect.Y + rect.Height);
    SharedFIBitmap piece;
    if (right > left && bottom > top)
        piece = ShareFIBitmap(FreeImage_Copy(image.get(), left, top, right, bottom));
    if (!piece) {
        if (!fallback)
            return 0;
        piece = ShareFIBitmap(FreeImage_Clone(image.get()));
        if (!piece)
            return 0;
    }
    if (FreeImage_GetBPP(piece.get()) != 24) {
        piece = ShareFIBitmap(FreeImage_ConvertTo24Bits(piece.get()));
        if (!piece)
            return 0;
    }
    return SaveBitmapToFile(format, piece.get(), path, 0) == 0 ? 1 : 0;
}

}  // namespace QvImage
