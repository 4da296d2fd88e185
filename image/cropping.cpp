/*
 * Cuts rectangles out of bitmaps and delivers them as a new bitmap, as RTF text or as an image
 * file. Packed DIBs first become FreeImage bitmaps through an in-memory BMP file, and page files
 * are loaded through CPageSlicer, which keeps the last page loaded. Both saving paths end in
 * SaveBitmapToFile, while the RTF path encodes to memory. Rectangles count rows from the top,
 * whereas FreeImage's scan lines count from the bottom, so the code that copies rows itself has to
 * flip them.
 */
#include "image/cropping.h"

#include "base/sdlogger.h"
#include "base/lascii.h"
#include "image/bitmapio.h"
#include "image/plugins.h"
#include "image/qvimagefi.h"
#include "util/xfile.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <vector>

namespace QvImage {

namespace {

// The result may be the source itself, shared rather than copied, so callers must not write to its
// pixels.
SharedFIBitmap As32Bits(const SharedFIBitmap& source)
{
    // Depth alone is not enough: FreeImage also has 32-bit types such as FIT_FLOAT whose four
    // bytes are not colour channels.
    if (FreeImage_GetBPP(source.get()) == 32 && FreeImage_GetImageType(source.get()) == FIT_BITMAP)
        return source;
    return ShareFIBitmap(FreeImage_ConvertTo32Bits(source.get()));
}

SharedFIBitmap Allocate32(int width, int height)
{
    // The sign is tested before the casts, since a negative int would turn into a huge uint64_t.
    // FreeImage hands back zeroed pixels, which CropGdipBitmap relies on for the uncovered parts
    // of a crop.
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
    // A dot before the last separator belongs to a folder: "a.b/page" has no extension, while
    // "a.b/page.TIF" yields "tif".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return FIF_UNKNOWN;
    std::string ext = path.substr(dot + 1);
    if (ext.empty() || ext.size() > 8)
        return FIF_UNKNOWN;
    for (char& c : ext) {
        if (!std::isalnum(static_cast<unsigned char>(c)))
            return FIF_UNKNOWN;
        c = QVFC::AsciiLower(c);
    }
    // A format FreeImage can read but not write counts as unknown, so callers learn of it before
    // any pixels are cut.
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
    // A negative height marks a top-down DIB. The ceiling needs the row count, as a negative value
    // cast to uint64_t would be refused for its size.
    const int rows = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    if (!PagePixelsAllowed(uint64_t(h.biWidth), uint64_t(rows)))
        return {};
    // 14 bytes is the size of the BMP file header that a packed DIB lacks. The vector starts
    // zeroed, so the header's reserved bytes 6 to 9 need no writing.
    std::vector<uint8_t> file(14 + dib.Size());
    // Where the pixels start, counted from the file's beginning: with a 40-byte header and no
    // colour table, 14 + 40 + 0 = 54.
    const uint64_t offset = 14 + uint64_t(h.biSize) + DIBColorTableSize(h);
    const uint32_t total = uint32_t(file.size());
    file[0] = 'B';
    file[1] = 'M';
    // The file size goes to bytes 2 to 5 and the pixel offset to bytes 10 to 13, low byte first
    // whatever the machine's byte order. An offset of 54 is stored as 54, 0, 0, 0.
    for (int i = 0; i < 4; ++i) {
        file[2 + i] = uint8_t(total >> (8 * i));
        file[10 + i] = uint8_t(offset >> (8 * i));
    }
    std::memcpy(file.data() + 14, dib.Data(), dib.Size());
    // FreeImage reads this buffer in place, so the vector must outlive the memory handle. The
    // loaded bitmap has its own pixels and survives both.
    FIMEMORY* memory = FreeImage_OpenMemory(file.data(), DWORD(file.size()));
    if (!memory)
        return {};
    SharedFIBitmap bitmap = ShareFIBitmap(FreeImage_LoadFromMemory(FIF_BMP, memory, 0));
    FreeImage_CloseMemory(memory);
    return bitmap;
}

}  // namespace

// Works in three coordinate systems: source pixels (sx, sy), the scaled picture (x, y, px, py) and
// the crop (scaled minus origin). Example: a 1000-wide source scaled to 4000, origin 2000, crop
// 400. The factor is 4, the crop covers 2000 to 2400, source columns 498 to 602 are cut and scaled
// to 416 columns starting at 1992, and copying skips the first 8 of them.
SharedFIBitmap CImageManagerGdiPlusBase::CropGdipBitmap(const SharedFIBitmap& source, SizeF scaled, PointF origin,
                                                        SizeF crop)
{
    const int scaledWidth = int(scaled.Width), scaledHeight = int(scaled.Height);
    const int cropWidth = int(crop.Width), cropHeight = int(crop.Height);
    if (cropWidth <= 0 || cropHeight <= 0 || !source)
        return {};
    SharedFIBitmap result = Allocate32(cropWidth, cropHeight);
    SDLogPPDebugF("Crop bitmap of width %d and height %d allocated with status = %d", cropWidth, cropHeight,
                  result ? 0 : 3);
    if (!result) {
        SetLastImageMessage("The picture of the selection is too large to be made.");
        return {};
    }
    const int sourceWidth = int(FreeImage_GetWidth(source.get()));
    const int sourceHeight = int(FreeImage_GetHeight(source.get()));
    const int ox = int(origin.X), oy = int(origin.Y);
    // The part of the scaled picture the crop covers; the rest stays clear.
    const int x0 = std::max(0, ox), y0 = std::max(0, oy);
    const int x1 = std::min(scaledWidth, ox + cropWidth), y1 = std::min(scaledHeight, oy + cropHeight);
    // A crop lying wholly beside the picture is a valid, fully clear result, not a failure. The
    // source size test also guards the divisions below.
    if (x1 <= x0 || y1 <= y0 || sourceWidth <= 0 || sourceHeight <= 0)
        return result;

    // Cut before scaling: only the source pixels under the crop (and a
    // margin for the filter) are scaled, so a small piece of a deep zoom
    // never makes a picture of the whole zoomed page.
    const double kx = double(scaledWidth) / sourceWidth, ky = double(scaledHeight) / sourceHeight;
    // Without scaling, source and scaled coordinates are the same, so these starting values
    // already describe the piece and need no margin.
    int sx0 = x0, sy0 = y0, sx1 = x1, sy1 = y1;
    int px0 = x0, py0 = y0;  // the piece's corner in scaled coordinates
    int pieceWidth = x1 - x0, pieceHeight = y1 - y0;
    if (scaledWidth != sourceWidth || scaledHeight != sourceHeight) {
        constexpr int kMargin = 2;
        // Rounds outwards, then adds the margin, so the filter has real neighbours at the crop's
        // edges. The clamps keep the rectangle inside the source, as FreeImage_Copy requires.
        sx0 = std::max(0, int(std::floor(x0 / kx)) - kMargin);
        sy0 = std::max(0, int(std::floor(y0 / ky)) - kMargin);
        sx1 = std::min(sourceWidth, int(std::ceil(x1 / kx)) + kMargin);
        sy1 = std::min(sourceHeight, int(std::ceil(y1 / ky)) + kMargin);
        px0 = int(std::lround(sx0 * kx));
        py0 = int(std::lround(sy0 * ky));
        // The max keeps the piece reaching the crop's far edge should rounding fall short of it.
        pieceWidth = std::max(x1, int(std::lround(sx1 * kx))) - px0;
        pieceHeight = std::max(y1, int(std::lround(sy1 * ky))) - py0;
    }
    SharedFIBitmap piece;
    // The margin grows with the zoom: at a factor of 100, two source pixels add 200 columns on
    // each side. The piece can thus exceed the ceiling although the crop itself passed; it then
    // stays empty and the function fails below.
    if (PagePixelsAllowed(uint64_t(pieceWidth), uint64_t(pieceHeight))) {
        // Cutting comes before the conversion, so a large page of another depth is not converted
        // whole.
        SharedFIBitmap cut = ShareFIBitmap(FreeImage_Copy(source.get(), sx0, sy0, sx1, sy1));
        SharedFIBitmap cut32 = cut ? As32Bits(cut) : SharedFIBitmap();
        if (cut32 && (pieceWidth != sx1 - sx0 || pieceHeight != sy1 - sy0))
            piece = ShareFIBitmap(FreeImage_Rescale(cut32.get(), pieceWidth, pieceHeight, FILTER_BILINEAR));
        else
            piece = cut32;
    }
    SDLogPPDebugF("Scaled bitmap of width %d and height %d allocated with status = %d", pieceWidth, pieceHeight,
                  piece ? 0 : 3);
    SDLogPPDebugF("Scaling DrawImage from width %f and height %f with status %d", double(sx1 - sx0),
                  double(sy1 - sy0), piece ? 0 : 3);
    if (!piece) {
        // A blank picture handed on as the crop would be copied as if it
        // were the selection.
        SetLastImageMessage("The picture of the selection cannot be made.");
        return {};
    }

    // Rows from the top: FreeImage's scan line 0 is the bottom one.
    const int pieceRows = int(FreeImage_GetHeight(piece.get()));
    const int pieceCols = int(FreeImage_GetWidth(piece.get()));
    for (int sy = y0; sy < y1; ++sy) {
        // Row within the piece; the target row is counted from the crop's origin instead. With an
        // origin of -10, scaled row 0 lands in crop row 10 and the ten rows above stay clear.
        const int row = sy - py0;
        if (row < 0 || row >= pieceRows)
            continue;
        // Limits the copy to columns present in both crop and piece, so the memcpy stays inside
        // both scan lines.
        const int from = std::max(x0, px0), to = std::min(x1, px0 + pieceCols);
        if (to <= from)
            continue;
        const uint8_t* src = FreeImage_GetScanLine(piece.get(), pieceRows - 1 - row);
        uint8_t* dst = FreeImage_GetScanLine(result.get(), cropHeight - 1 - (sy - oy));
        std::memcpy(dst + size_t(from - ox) * 4, src + size_t(from - px0) * 4, size_t(to - from) * 4);
    }
    return result;
}

std::string BitmapToRtfPicture(FIBITMAP* bitmap)
{
    static const char kDigits[] = "0123456789ABCDEF";
    std::string text = "{\\pict\\pngblip ";
    if (bitmap) {
        const std::vector<uint8_t> png = EncodeBitmap(FIF_PNG, bitmap, PNG_DEFAULT);
        // Two digits per byte plus the closing brace. A byte 0xA7 becomes "A7", high half first.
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
    // The destructor resets *scale on each return path, early failures included; a null scale is
    // left alone.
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
    // A given format that cannot be written falls back to the path's extension, just as
    // FIF_UNKNOWN does.
    const FREE_IMAGE_FORMAT format =
        given != FIF_UNKNOWN && FreeImage_FIFSupportsWriting(given) ? given : FormatOfPath(path);
    if (format == FIF_UNKNOWN)
        return 0;
    // The far edges are truncated after adding, not the sizes: X 1.6 with Width 2.6 gives 1 to 4,
    // three columns, where truncating the width would give two.
    const int left = int(rect.X), top = int(rect.Y);
    const int right = int(rect.X + rect.Width), bottom = int(rect.Y + rect.Height);
    SharedFIBitmap piece;
    if (right > left && bottom > top)
        piece = ShareFIBitmap(FreeImage_Copy(image.get(), left, top, right, bottom));
    // Empty here for an empty rectangle and also for one reaching outside the bitmap, which
    // FreeImage_Copy refuses rather than clips.
    if (!piece) {
        if (!fallback)
            return 0;
        piece = ShareFIBitmap(FreeImage_Clone(image.get()));
        if (!piece)
            return 0;
    }
    // A 32-bit piece loses its alpha channel here.
    if (FreeImage_GetBPP(piece.get()) != 24) {
        piece = ShareFIBitmap(FreeImage_ConvertTo24Bits(piece.get()));
        if (!piece)
            return 0;
    }
    return SaveBitmapToFile(format, piece.get(), path, 0) == 0 ? 1 : 0;
}

// Constructor and destructor are defined here because the header merely declares CQvImageFIImpl,
// and unique_ptr needs the complete type to delete it.
CPageSlicer::CPageSlicer() = default;
CPageSlicer::~CPageSlicer() = default;

// The bitmap belongs to m_image: callers must not unload it, and asking for another path or page
// ends its life.
FIBITMAP* CPageSlicer::Page(const std::string& path, int page)
{
    if (!m_image || path != m_path || page != m_page) {
        m_image = std::make_unique<CQvImageFIImpl>(false);
        m_path = path;
        m_page = page;
        // Dropping the object after a failed load makes the next call try again, even for the same
        // path and page.
        if (!m_image->Load(path, page)) {
            m_image.reset();
            return nullptr;
        }
    }
    return m_image->GetFIBITMAP();
}

bool CPageSlicer::PageSize(const std::string& path, int page, double& width, double& height)
{
    FIBITMAP* bitmap = Page(path, page);
    if (!bitmap)
        return false;
    width = double(FreeImage_GetWidth(bitmap));
    height = double(FreeImage_GetHeight(bitmap));
    return width > 0 && height > 0;
}

bool CPageSlicer::CropToJpeg(const std::string& path, int page, double x, double y, double width, double height,
                             const std::string& target)
{
    FIBITMAP* bitmap = Page(path, page);
    if (!bitmap)
        return false;
    const int left = int(x), top = int(y);
    // Right and bottom are clipped, but a negative left or top is refused. On a page 800 wide, x
    // 700 with width 200 cuts columns 700 to 799.
    const int right = std::min(int(x + width), int(FreeImage_GetWidth(bitmap)));
    const int bottom = std::min(int(y + height), int(FreeImage_GetHeight(bitmap)));
    if (left < 0 || top < 0 || right <= left || bottom <= top)
        return false;
    FIBITMAP* piece = FreeImage_Copy(bitmap, left, top, right, bottom);
    if (piece)
        piece = CQvImageFIImpl::MakeAcceptableForJPEG(piece);
    if (!piece) {
        SDLOG_ERROR("The slice of " + path + " could not be cut");
        return false;
    }
    const int result = SaveBitmapToFile(FIF_JPEG, piece, target, JPEG_DEFAULT);
    // The piece is a plain pointer, so it is released before the result is examined, covering
    // success and failure alike.
    FreeImage_Unload(piece);
    if (result != 0) {
        SDLOG_ERROR("The slice " + target + " could not be written");
        return false;
    }
    return true;
}

}  // namespace QvImage
