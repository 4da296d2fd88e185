// Fixtures of the image library's tests: bilevel TIFFs written with libtiff
// and converted by tiffcp, packages of them, and the library installed once
// in a private registry.
#pragma once

#include <FreeImage.h>
#include <tiffio.h>

#include <cstdint>
#include <string>
#include <vector>

namespace imagetest {

// A 1-bit page whose pixel (x, y) is ink when Ink(page, x, y).
bool Ink(int page, int x, int y);

// Writes an uncompressed bilevel TIFF of `pages` pages (w x h, 200 dpi)
// with the photometric value (0 min-is-white, 1 min-is-black): sample 1
// where Ink() holds for min-is-black, 0 for min-is-white, so ink is black.
void WriteBilevelTiff(const std::string& path, int w, int h, int pages, int photometric);
// tiffcp with the compression ("g3", "g4", "lzw", "packbits", "none") and
// byte order ("-B" or "-L"); false when it failed.
bool TiffCopy(const std::string& from, const std::string& to, const std::string& compression,
              const std::string& byteOrder);
// A small 8-bit grey or 24-bit colour picture saved by FreeImage by name
// into a test folder of ours.
void WritePicture(const std::string& path, FREE_IMAGE_FORMAT format, int w, int h, int bpp, unsigned dpm = 0);
// A package of image members; each entry (path, page count).
bool BuildPex(const std::string& pexPath, const std::vector<std::pair<std::string, uint32_t>>& members);
// Pages of the kinds libtiff writes (depths, photometrics, alpha, planes,
// tiles, codecs), kKindWidth x kKindHeight at 150 dpi, each showing KindInk:
// black ink on the left half below row 4 and on the right half above it,
// so that any flip or lost row order shows. A page with alpha is black
// throughout, opaque where there is ink and clear elsewhere.
inline constexpr int kKindWidth = 64, kKindHeight = 32;
bool KindInk(int x, int y);
struct TiffKind {
    const char* name;
    uint16_t bits, samples, photometric;
    uint16_t extra = 0;  // EXTRASAMPLE_* of a last alpha sample, 0 for none
    uint16_t planar = PLANARCONFIG_CONTIG;
    uint16_t compression = COMPRESSION_NONE;
    bool tiled = false;
    bool omitBitsPerSample = false;
};
// One of each kind; the page order is fixed.
const std::vector<TiffKind>& EveryTiffKind();
// Writes the kind as the next directory of an open TIFF.
void WriteTiffDirectory(TIFF* tif, const TiffKind& kind);
void WriteTiffKinds(const std::string& path, const std::vector<TiffKind>& kinds);
// Whether the pixel of a 1-bit FreeImage page at (x, y), counted from the
// top, shows black.
bool IsBlack(FIBITMAP* bitmap, int x, int y);

}  // namespace imagetest

#include "image/hilites.h"

namespace imagetest {
// A hilite kind equal to none other.
class NoHilite : public QvImage::CPageHilite {
public:
    NoHilite() : CPageHilite(0, 0, {}) {}
    bool IsSameKind(const CPageHilite&) const override { return false; }
    bool IsEqual(const CPageHilite&) const override { return false; }
};
}  // namespace imagetest
