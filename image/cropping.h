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
#include "image/core/imagelib.h"

#include <string>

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

}  // namespace QvImage
