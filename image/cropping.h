// Cutting pieces out of page pictures and handing them on: a scaled crop of
// a 32-bit bitmap, an RTF picture group of PNG data, and a crop of a
// device bitmap (a packed DIB) saved as an image file.
//
// Files are written by SaveBitmapToFile (image/bitmapio.h) through XFile's
// replacement: a failed write leaves an old file as it was. FreeImage is
// never given a file name.
//
// Threads: any, one bitmap per thread.
#pragma once

#include "image/geometry.h"
#include "image/fibitmap.h"
#include "picture/imagelib.h"

#include <memory>
#include <string>

class CQvImageFIImpl;

namespace QvImage {


class CImageManagerGdiPlusBase {
public:
    // The crop size (truncated) at origin, from the top-left corner, of the
    // source scaled to the scaled size (each truncated). Only the source
    // pixels under the crop are scaled, so the scaled size may be far past
    // what memory could hold. Result: a new 32-bit bitmap of the crop size
    // (parts of the crop outside the scaled picture are transparent black);
    // empty when the crop size is not positive or the piece cannot be made
    // (the last image message says so), never a blank stand-in.
    static SharedFIBitmap CropGdipBitmap(const SharedFIBitmap& source, SizeF scaled, PointF origin, SizeF crop);
};

// "{\pict\pngblip " + the bitmap's PNG bytes as upper-case hexadecimal +
// "}"; the hexadecimal part is empty when encoding fails.
std::string BitmapToRtfPicture(FIBITMAP* bitmap);

// Cuts the rectangle (each edge truncated) out of the bitmap and saves the
// piece, 24 bits per pixel, in the format of the output path's extension.
// A rectangle that does not fit the bitmap saves the whole bitmap when
// fallback is set and nothing otherwise. scale always holds 1.0 afterwards.
// Result: non-zero when the file was written; 0 for a bitmap that cannot
// be read, one below 24 bits per pixel, an unknown extension, a crop
// refused without fallback, or a failed encoding or write.
int CropAndSaveBitmap(const CGlobalBlock* bitmap, float* scale, const RectF& rect, const std::string& path,
                      bool fallback);
// The same in a format given (FIF_UNKNOWN: the extension's).
int CropAndSaveBitmap(const CGlobalBlock* bitmap, float* scale, const RectF& rect, const std::string& path,
                      bool fallback, FREE_IMAGE_FORMAT format);

// Pieces of one page of an image file at a time, as the image views load
// it: the page last asked for stays loaded, since callers ask a page's size
// and then cut from the same page.
class CPageSlicer {
public:
    CPageSlicer();
    ~CPageSlicer();

    // The page's size in pixels; false when it cannot be loaded.
    bool PageSize(const std::string& path, int page, double& width, double& height);
    // Cuts the rectangle (clipped to the page's right and bottom edges) and
    // writes it as a JPEG through the bitmap writer's file replacement.
    // False, with a logged message, for a rectangle outside the page, a
    // page that cannot be loaded or a failed write.
    [[nodiscard]] bool CropToJpeg(const std::string& path, int page, double x, double y, double width,
                                  double height, const std::string& target);

private:
    FIBITMAP* Page(const std::string& path, int page);

    std::unique_ptr<CQvImageFIImpl> m_image;
    std::string m_path;
    int m_page = -1;
};

}  // namespace QvImage
