/*
 * Turns single directories of a TIFF into upright FreeImage bitmaps of 1, 8, 24 or opaque 32 bits.
 * Opening walks the directory chain once and judges each directory without making its pixels,
 * storing its offset, orientation, need of inversion and either a route or a refusal. Loading
 * jumps to the stored offset, reads by the chosen route, then inverts, converts and turns the
 * page, in that order. libtiff and FreeImage work over the same borrowed XFile, which must stay
 * open while pages are loaded and whose position either library may move.
 */
#include "image/tiffpages.h"

#include "image/plugins.h"

#include "image/bitmapio.h"
#include "util/xfile.h"

#include <tiffio.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace QvImage {
namespace {

// ---- libtiff over an XFile ------------------------------------------------------

tsize_t TiffRead(thandle_t h, tdata_t buffer, tsize_t size)
{
    if (size <= 0)
        return 0;
    auto* file = static_cast<XFile*>(h);
    tsize_t done = 0;
    // One request to the XFile is capped at 1 GiB because its count is 32 bits wide; a 3 GiB read
    // takes at least three rounds. An error after some data shows up as a short count, which
    // libtiff takes as missing data.
    while (done < size) {
        const int32_t got = file->Read(static_cast<uint8_t*>(buffer) + done,
                                       uint32_t(std::min<tsize_t>(size - done, 1 << 30)));
        if (got <= 0)
            break;
        done += got;
    }
    return done;
}

// The TIFF is opened for reading only, so a write is answered as failed.
tsize_t TiffWrite(thandle_t, tdata_t, tsize_t) { return -1; }

toff_t TiffSeek(thandle_t h, toff_t offset, int whence)
{
    auto* file = static_cast<XFile*>(h);
    const int origin = whence == SEEK_SET ? 0 : whence == SEEK_END ? 2 : 1;
    // The unsigned offset is cast back to signed, so that a negative step, wrapped by toff_t,
    // moves backwards again.
    const int64_t at = file->Seek(int64_t(offset), origin);
    // All bits set is the value libtiff tests for a failed seek.
    return at < 0 ? toff_t(-1) : toff_t(at);
}

// Closing the TIFF leaves the XFile open: it belongs to the caller.
int TiffClose(thandle_t) { return 0; }

toff_t TiffSize(thandle_t h)
{
    const int64_t n = static_cast<XFile*>(h)->GetLength();
    return n < 0 ? 0 : toff_t(n);
}

// Zero means no mapping, so libtiff fetches everything through TiffRead. ReadRgba's lent tile
// buffer is needed because of this.
int TiffMap(thandle_t, tdata_t*, toff_t*) { return 0; }
void TiffUnmap(thandle_t, tdata_t, toff_t) {}

// ---- judging a directory --------------------------------------------------------

// Whether libtiff's RGBA reader starts on the directory: it says yes to some
// it then refuses (16-bit CMYK), which matters where no other reader may
// take the page.
bool RgbaBegins(TIFF* tif, char* message)
{
    // A begun image holds memory of its own, so a successful begin is paired with an end even
    // though nothing is read.
    TIFFRGBAImage image;
    if (!TIFFRGBAImageBegin(&image, tif, 1, message))
        return false;
    TIFFRGBAImageEnd(&image);
    return true;
}

// The starting values stand wherever a tag is absent and libtiff supplies no default. A width or
// height left at 0 makes Judge refuse the page.
struct Tags {
    uint32_t width = 0, height = 0;
    uint16_t bits = 1, samples = 1, planar = PLANARCONFIG_CONTIG, compression = COMPRESSION_NONE;
    uint16_t sampleFormat = SAMPLEFORMAT_UINT, orientation = ORIENTATION_TOPLEFT, photometric = 0;
    bool hasPhotometric = false;
    bool tiled = false;
};

Tags ReadTags(TIFF* tif)
{
    Tags t;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &t.width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &t.height);
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &t.bits);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &t.samples);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &t.planar);
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &t.compression);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &t.sampleFormat);
    TIFFGetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &t.orientation);
    // Photometric has no default, so its presence is kept apart: 0 is a real value, min-is-white.
    t.hasPhotometric = TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &t.photometric) == 1;
    t.tiled = TIFFIsTiled(tif) != 0;
    return t;
}

// Rounds up in 64 bits: 1000 rows in strips of 300 need 4. A zero divisor gives 0.
uint64_t CeilDiv(uint64_t a, uint64_t b) { return b ? (a + b - 1) / b : 0; }

// Whether the strips or tiles the directory has are the ones its page
// needs, with sizes libtiff can compute.
bool LayoutAgrees(TIFF* tif, const Tags& t)
{
    // Separate planes store each sample in strips of its own: RGB of 1000 rows at 100 a strip has
    // 30 strips, not 10.
    const uint64_t planes = t.planar == PLANARCONFIG_SEPARATE ? t.samples : 1;
    if (t.tiled) {
        // Tile sides must be multiples of 16, as TIFF demands. ReadBilevel relies on it: each tile
        // then starts on a whole byte of the row.
        uint32_t tw = 0, th = 0;
        if (!TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tw) || !TIFFGetField(tif, TIFFTAG_TILELENGTH, &th) || tw == 0 ||
            th == 0 || tw % 16 || th % 16)
            return false;
        // The 64-bit size calls give 0 when a size cannot be computed. The readers allocate their
        // buffers from these sizes, so such a page must stop here.
        return TIFFNumberOfTiles(tif) == CeilDiv(t.width, tw) * CeilDiv(t.height, th) * planes &&
               TIFFTileSize64(tif) > 0 && TIFFTileRowSize64(tif) > 0;
    }
    uint32_t rows = 0;
    TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rows);
    if (rows == 0)
        return false;
    // Without the tag, RowsPerStrip defaults to the largest 32-bit number, meaning one strip for
    // the page; the page height is then the true strip height.
    rows = std::min(rows, t.height);
    return TIFFNumberOfStrips(tif) == CeilDiv(t.height, rows) * planes && TIFFStripSize64(tif) > 0 &&
           TIFFScanlineSize64(tif) > 0;
}

// Sub-directories and profiles FreeImage's reader would go on to parse.
bool HasFurtherParts(TIFF* tif)
{
    uint64_t sub = 0;
    if (TIFFGetField(tif, TIFFTAG_EXIFIFD, &sub) == 1 || TIFFGetField(tif, TIFFTAG_GPSIFD, &sub) == 1)
        return true;
    // TIFFGetField is variadic, so the compiler checks none of these pointers. Their types must be
    // the ones the tag hands back: a 16-bit count here, a 32-bit count for the two tags below.
    uint16_t subCount = 0;
    uint64_t* subOffsets = nullptr;
    if (TIFFGetField(tif, TIFFTAG_SUBIFD, &subCount, &subOffsets) == 1)
        return true;
    for (uint32_t tag : {uint32_t(TIFFTAG_PHOTOSHOP), uint32_t(TIFFTAG_RICHTIFFIPTC)}) {
        uint32_t count = 0;
        void* data = nullptr;
        if (TIFFGetField(tif, tag, &count, &data) == 1)
            return true;
    }
    return false;
}

// The directories FreeImage's TIFF reader handles soundly: contiguous
// strips of 4- or 8-bit grey or palette, 8-bit RGB or 8- and 16-bit CMYK,
// with none of the sub-directories and profiles it would follow further.
bool FreeImageReads(TIFF* tif, const Tags& t)
{
    // A false answer does not refuse the page; Judge goes on to ask the RGBA reader about it.
    if (t.tiled || t.planar != PLANARCONFIG_CONTIG || t.sampleFormat != SAMPLEFORMAT_UINT || !t.hasPhotometric)
        return false;
    if (t.compression == COMPRESSION_JPEG || t.compression == COMPRESSION_OJPEG)
        return false;
    uint16_t extra = 0;
    uint16_t* kinds = nullptr;
    // Pages with alpha or other extra samples are left to the RGBA reader, whose pixels ReadRgba
    // lays over white.
    if (TIFFGetField(tif, TIFFTAG_EXTRASAMPLES, &extra, &kinds) == 1 && extra > 0)
        return false;
    if (HasFurtherParts(tif))
        return false;
    bool kind = false;
    switch (t.photometric) {
    case PHOTOMETRIC_MINISWHITE:
    case PHOTOMETRIC_MINISBLACK: kind = t.samples == 1 && (t.bits == 4 || t.bits == 8); break;
    case PHOTOMETRIC_PALETTE: {
        uint16_t *r = nullptr, *g = nullptr, *b = nullptr;
        // A palette page without its colour map does not qualify, since its indices would have no
        // colours.
        kind = t.samples == 1 && (t.bits == 4 || t.bits == 8) && TIFFGetField(tif, TIFFTAG_COLORMAP, &r, &g, &b) == 1;
        break;
    }
    case PHOTOMETRIC_RGB: kind = t.samples == 3 && t.bits == 8; break;
    case PHOTOMETRIC_SEPARATED: {
        // InkSet defaults to CMYK, so four-sample pages that leave the tag out still qualify.
        uint16_t inks = INKSET_CMYK;
        TIFFGetFieldDefaulted(tif, TIFFTAG_INKSET, &inks);
        kind = inks == INKSET_CMYK && t.samples == 4 && (t.bits == 8 || t.bits == 16);
        break;
    }
    default: break;
    }
    if (!kind)
        return false;
    // FreeImage copies whole rows of this size out of every strip.
    return uint64_t(TIFFScanlineSize64(tif)) == CeilDiv(uint64_t(t.width) * t.bits * t.samples, 8);
}

std::string Described(const Tags& t)
{
    return "(bits per sample " + std::to_string(t.bits) + ", samples per pixel " + std::to_string(t.samples) +
           ", photometric " + (t.hasPhotometric ? std::to_string(t.photometric) : std::string("none")) +
           ", compression " + std::to_string(t.compression) + ")";
}

// Picks the reader for the current directory or says why there is none. The refusing branches set
// only the text and leave route as the struct starts it, so Load's test for kRefused rests on that
// starting value.
TiffDirectory Judge(TIFF* tif)
{
    TiffDirectory d;
    // The offset lets Load reach this directory directly, without walking the chain again.
    d.offset = TIFFCurrentDirOffset(tif);
    const Tags t = ReadTags(tif);
    d.width = t.width;
    d.height = t.height;
    // Values outside 1 to 8 count as 1, stored upright.
    d.orientation = t.orientation >= 1 && t.orientation <= 8 ? t.orientation : 1;
    d.needsInvert = TiffDirectoryNeedsInvert(tif);
    // Size is tested before the layout, which divides the page into strips or tiles.
    if (t.width == 0 || t.height == 0) {
        d.refusal = "It has no size.";
        return d;
    }
    if (!TIFFIsCODECConfigured(t.compression)) {
        d.refusal = "Its compression cannot be read " + Described(t) + ".";
        return d;
    }
    if (!LayoutAgrees(tif, t)) {
        d.refusal = "Its strips or tiles do not match the page " + Described(t) + ".";
        return d;
    }
    // A missing photometric counts as grey for this test alone; ReadBilevel then takes such a page
    // as min-is-white.
    const bool grey = !t.hasPhotometric || t.photometric == PHOTOMETRIC_MINISWHITE ||
                      t.photometric == PHOTOMETRIC_MINISBLACK;
    // Bilevel pages leave before the bound on decoded size: they are held at one bit a pixel.
    if (t.bits == 1 && t.samples == 1 && grey && t.sampleFormat == SAMPLEFORMAT_UINT) {
        d.route = TiffRoute::kBilevel;
        return d;
    }
    // FreeImage holds the page whole at its own depth, then converts it:
    // a deep page past the bound goes to the RGBA reader, which decodes
    // it in bands into 24 bits, or is refused.
    const uint64_t decoded = CeilDiv(uint64_t(t.width) * t.bits * t.samples, 8) * t.height;
    // 11,000 x 12,000 pixels of four 16-bit samples take 88,000 bytes a row, 1,056,000,000 in all,
    // and are too deep. At 1,100 x 1,200 the same kind takes 10,560,000 and passes.
    const bool tooDeep = decoded > kMaxDecodedBytes;
    if (FreeImageReads(tif, t) && !tooDeep) {
        d.route = TiffRoute::kFreeImage;
        return d;
    }
    char message[1024] = {};
    // LogLuv's float samples come out of its codec as 8-bit colour.
    const bool logLuv = t.photometric == PHOTOMETRIC_LOGLUV || t.photometric == PHOTOMETRIC_LOGL;
    // Signed and float samples are refused here, before the RGBA reader is asked. An undefined
    // sample format is read as unsigned.
    if (t.sampleFormat != SAMPLEFORMAT_UINT && t.sampleFormat != SAMPLEFORMAT_VOID && !logLuv) {
        d.refusal = "Its samples are not unsigned integers " + Described(t) + ".";
    } else if (TIFFRGBAImageOK(tif, message) && (!tooDeep || RgbaBegins(tif, message))) {
        // At ordinary depth the reader's first yes is enough, and a later refusal surfaces in
        // ReadRgba. A page that is too deep must also get through the begin, so that its refusal
        // can name the size.
        d.route = TiffRoute::kRgba;
    } else if (tooDeep) {
        d.refusal = "Its pixels would take more than " + std::to_string(kMaxDecodedBytes / 1000000) +
                    " MB once decoded " + Described(t) + ".";
    } else {
        // Terminated by hand, so that appending the message cannot run past the buffer.
        message[sizeof message - 1] = 0;
        d.refusal = std::string("Its pixels cannot be read: ") + message + " " + Described(t) + ".";
    }
    return d;
}

// The resolution as FreeImage's TIFF reader gives it: 300 dpi when the
// tags are absent, inches when the unit is none.
void ReadResolution(TIFF* tif, FIBITMAP* b)
{
    // These values survive when their tags are absent, because TIFFGetField then leaves its
    // arguments alone.
    float x = 300.0f, y = 300.0f;
    uint16_t unit = RESUNIT_INCH;
    TIFFGetField(tif, TIFFTAG_RESOLUTIONUNIT, &unit);
    TIFFGetField(tif, TIFFTAG_XRESOLUTION, &x);
    TIFFGetField(tif, TIFFTAG_YRESOLUTION, &y);
    if (unit == RESUNIT_NONE && x > 0 && y > 0)
        unit = RESUNIT_INCH;
    // Rounds to the nearest whole number. Zero, negative, not-a-number and values too large for
    // unsigned become 0.
    auto dpm = [](double v) { return v > 0 && v < 4e9 ? unsigned(v + 0.5) : 0u; };
    // 150 dots an inch is 150 / 0.0254 = 5905.5, stored as 5906 a metre. With any unit but inch or
    // centimetre the bitmap keeps the resolution it was allocated with.
    if (unit == RESUNIT_INCH) {
        FreeImage_SetDotsPerMeterX(b, dpm(x / 0.0254));
        FreeImage_SetDotsPerMeterY(b, dpm(y / 0.0254));
    } else if (unit == RESUNIT_CENTIMETER) {
        FreeImage_SetDotsPerMeterX(b, dpm(x * 100.0));
        FreeImage_SetDotsPerMeterY(b, dpm(y * 100.0));
    }
}

// ---- FreeImage shown one directory ----------------------------------------------

// FreeImage's I/O over the XFile with the header's first-directory offset
// replaced: FreeImage then reads that directory as the file's first and
// only page, without walking the chain.
struct OneDirectory {
    // Borrowed. The header array has room for the 16 bytes of a BigTIFF header; headerSize says
    // how many of them, 8 or 16, replace the file's own.
    XFile* file;
    uint8_t header[16];
    int64_t headerSize;
};

unsigned DLL_CALLCONV OneRead(void* buffer, unsigned size, unsigned count, fi_handle handle)
{
    auto* o = static_cast<OneDirectory*>(handle);
    // Taken before the read, which moves the position.
    const int64_t at = o->file->GetPosition();
    const unsigned items = XFileIO()->read_proc(buffer, size, count, o->file);
    const int64_t got = int64_t(items) * size;
    // Overwrites just the part of the read that overlaps the header. Four bytes read at position 4
    // of a classic file are replaced by header[4] to header[7]; a read beyond the header skips the
    // loop.
    for (int64_t i = std::max<int64_t>(at, 0); i < std::min(at + got, o->headerSize); ++i)
        static_cast<uint8_t*>(buffer)[i - at] = o->header[i];
    return items;
}

unsigned DLL_CALLCONV OneWrite(void*, unsigned, unsigned, fi_handle) { return 0; }

int DLL_CALLCONV OneSeek(fi_handle handle, long offset, int origin)
{
    // The patched header is as long as the real one, so positions are passed on unchanged.
    return XFileIO()->seek_proc(static_cast<OneDirectory*>(handle)->file, offset, origin);
}

long DLL_CALLCONV OneTell(fi_handle handle) { return XFileIO()->tell_proc(static_cast<OneDirectory*>(handle)->file); }

// ---- pixels ---------------------------------------------------------------------

void SetGreyPalette(FIBITMAP* b, bool minIsWhite)
{
    RGBQUAD* pal = FreeImage_GetPalette(b);
    const unsigned n = FreeImage_GetColorsUsed(b);
    for (unsigned i = 0; i < n; ++i) {
        // Spreads the entries evenly from 0 to 255: two colours give 0 and 255, sixteen go in
        // steps of 17. The test on n avoids dividing by zero for a single entry.
        const auto v = uint8_t(n > 1 ? i * 255 / (n - 1) : 0);
        pal[i].rgbRed = pal[i].rgbGreen = pal[i].rgbBlue = minIsWhite ? uint8_t(255 - v) : v;
        pal[i].rgbReserved = 0;
    }
}

void KeepAttributes(FIBITMAP* to, FIBITMAP* from, bool swapAxes)
{
    // A quarter turn swaps the axes: a fax page of 200 by 100 dots becomes one of 100 by 200. The
    // resolution is set after the metadata is cloned, so these values are the ones that stay.
    const unsigned x = FreeImage_GetDotsPerMeterX(from), y = FreeImage_GetDotsPerMeterY(from);
    FreeImage_CloneMetadata(to, from);
    FreeImage_SetDotsPerMeterX(to, swapAxes ? y : x);
    FreeImage_SetDotsPerMeterY(to, swapAxes ? x : y);
}

// Replaces b by r (when r exists) keeping its resolution and metadata.
FIBITMAP* Replace(FIBITMAP* b, FIBITMAP* r)
{
    // b is given up in every case: freed when r is another bitmap or null, handed back when r is b
    // itself. Callers can therefore write b = Replace(b, convert(b)) without a leak, and a null
    // result leaves nothing to free.
    if (r && r != b) {
        KeepAttributes(r, b, false);
        FreeImage_Unload(b);
        return r;
    }
    if (!r)
        FreeImage_Unload(b);
    return r;
}

FIBITMAP* OverWhite(FIBITMAP* b)
{
    RGBQUAD white{255, 255, 255, 0};
    // FALSE makes FreeImage use the white given here rather than a background colour stored in the
    // picture. The result has 24 bits.
    return Replace(b, FreeImage_Composite(b, FALSE, &white, nullptr));
}

// A 4-bit page as 8 bits with the same 16 colours (FreeImage's own
// conversion keeps the indices but not the colours of grey pages).
FIBITMAP* Expand4To8(FIBITMAP* b)
{
    const unsigned w = FreeImage_GetWidth(b), h = FreeImage_GetHeight(b);
    FIBITMAP* r = FreeImage_Allocate(int(w), int(h), 8);
    if (!r)
        return nullptr;
    // Only the first 16 of the 256 entries are filled; four-bit indices cannot reach the others.
    std::memcpy(FreeImage_GetPalette(r), FreeImage_GetPalette(b), 16 * sizeof(RGBQUAD));
    for (unsigned y = 0; y < h; ++y) {
        const BYTE* in = FreeImage_GetScanLine(b, int(y));
        BYTE* out = FreeImage_GetScanLine(r, int(y));
        // The left pixel of each pair is in the high half of the byte: 0xA3 gives 10, then 3.
        for (unsigned x = 0; x < w; ++x)
            out[x] = BYTE(x & 1 ? in[x / 2] & 0x0F : in[x / 2] >> 4);
    }
    // Transparent entries are carried over so that MakeDrawable still sees them and can lay the
    // page over white.
    if (FreeImage_IsTransparent(b) && FreeImage_GetTransparencyCount(b) > 0)
        FreeImage_SetTransparencyTable(r, FreeImage_GetTransparencyTable(b),
                                       int(std::min(16u, FreeImage_GetTransparencyCount(b))));
    return r;
}

bool HasTransparency(FIBITMAP* b)
{
    if (!FreeImage_IsTransparent(b))
        return false;
    // At 32 bits the flag alone decides, whatever the alpha values are. A palette counts only if
    // some entry is below 255, so an opaque table costs no conversion.
    if (FreeImage_GetBPP(b) == 32)
        return true;
    const unsigned n = FreeImage_GetTransparencyCount(b);
    const BYTE* table = FreeImage_GetTransparencyTable(b);
    return table && std::any_of(table, table + n, [](BYTE a) { return a != 255; });
}

}  // namespace

bool IsDrawable(FIBITMAP* b)
{
    if (FreeImage_GetImageType(b) != FIT_BITMAP)
        return false;
    switch (FreeImage_GetBPP(b)) {
    // One-bit pages pass without a look at their transparency.
    case 1: return true;
    case 8:
    case 32: return !HasTransparency(b);
    case 24: return true;
    default: return false;
    }
}

namespace {

// Orientations 5 to 8 swap rows and columns: `to` (as deep as `from`, its
// sides swapped) receives the upright page. kBytes 0 is one bit a pixel.
template <int kBytes>
void Transpose(FIBITMAP* from, FIBITMAP* to, int orientation)
{
    // The sides of the stored page, not of the turned one.
    const int w = int(FreeImage_GetWidth(from)), h = int(FreeImage_GetHeight(from));
    // The turned page is h wide and w high; (x, y) in it comes from the
    // stored row r and column c.
    for (int y = 0; y < w; ++y) {
        // FreeImage keeps the bottom row first, so row y from the top is scan line w - 1 - y of a
        // page w high.
        BYTE* out = FreeImage_GetScanLine(to, w - 1 - y);
        // The bit loop only sets bits, so the row has to start out clear.
        if constexpr (kBytes == 0)
            std::memset(out, 0, FreeImage_GetLine(to));
        // With orientation 6 and a stored page 3 wide and 2 high, the upright top left pixel takes
        // c = 0 and r = 2 - 1 - 0 = 1: the stored bottom left, a clockwise quarter turn.
        const int c = orientation == 5 || orientation == 6 ? y : w - 1 - y;
        for (int x = 0; x < h; ++x) {
            const int r = orientation == 5 || orientation == 8 ? x : h - 1 - x;
            const BYTE* in = FreeImage_GetScanLine(from, h - 1 - r);
            if constexpr (kBytes == 0) {
                // The leftmost pixel is the highest bit: column 10 is byte 1, mask 0x20.
                if (in[c >> 3] & (0x80 >> (c & 7)))
                    out[x >> 3] |= BYTE(0x80 >> (x & 7));
            } else {
                std::memcpy(out + x * kBytes, in + c * kBytes, kBytes);
            }
        }
    }
}

}  // namespace

TIFF* OpenTiffOver(XFile& file)
{
    // Rewound so that libtiff finds the header at byte 0, wherever the last user left the file.
    // The XFile must outlive the TIFF returned, which is the caller's to close.
    file.Seek(0, 0);
    return TIFFClientOpen("image", "rm", &file, TiffRead, TiffWrite, TiffSeek, TiffClose, TiffSize, TiffMap,
                          TiffUnmap);
}

bool TiffDirectoryNeedsInvert(TIFF* tif)
{
    uint16_t bits = 0, compression = 0, photometric = 0;
    // Writers often leave out BitsPerSample and Compression on bilevel
    // pages: their defaults (1, none) count as if written.
    if (!TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits) || bits != 1)
        return false;
    if (!TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression) ||
        !TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric))
        return false;
    // The two kinds of compression swap on opposite photometrics: fax pages when min-is-black,
    // PackBits pages when min-is-white. Bilevel pages under any other compression stay as they
    // are.
    if (compression == COMPRESSION_CCITTFAX3 || compression == COMPRESSION_CCITTFAX4)
        return photometric == PHOTOMETRIC_MINISBLACK;
    if (compression == COMPRESSION_PACKBITS)
        return photometric == PHOTOMETRIC_MINISWHITE;
    return false;
}

bool TiffPageReader::Open(XFile& file)
{
    // Drops an earlier file first, so one reader can be opened again and again.
    Close();
    m_file = &file;
    m_tif = OpenTiffOver(file);
    if (!m_tif)
        return false;
    // One pass over the chain; libtiff stops at a directory it has seen.
    do {
        // Opening has already read the first directory, so it is judged before the next one is
        // asked for. A directory that cannot be read ends the list without failing the open, and
        // the pages found before it stay usable. Refused pages are listed too, which keeps the
        // page numbers in step with the file.
        m_directories.push_back(Judge(m_tif));
    } while (m_directories.size() < size_t(kMaxTiffDirectories) && TIFFReadDirectory(m_tif));
    return true;
}

void TiffPageReader::Close()
{
    if (m_tif)
        TIFFClose(m_tif);
    m_tif = nullptr;
    m_file = nullptr;
    m_directories.clear();
}

const TiffDirectory* TiffPageReader::Directory(int index) const
{
    if (index < 0 || size_t(index) >= m_directories.size())
        return nullptr;
    // The pointer holds until the next Open or Close, which refill or clear the list.
    return &m_directories[size_t(index)];
}

// Returns a bitmap the caller must unload, or null with the reason in why. Pages can be asked for
// in any order, and a page that fails does not stop the others.
FIBITMAP* TiffPageReader::Load(int index, std::string& why)
{
    const TiffDirectory* d = Directory(index);
    if (!d || !m_tif) {
        why = "It is not in the file.";
        return nullptr;
    }
    if (d->route == TiffRoute::kRefused) {
        why = d->refusal;
        return nullptr;
    }
    // The readers below take tags and strips from the current directory, so it must be set before
    // any of them runs.
    if (!TIFFSetSubDirectory(m_tif, d->offset)) {
        why = "Its directory cannot be read.";
        return nullptr;
    }
    FIBITMAP* b = d->route == TiffRoute::kBilevel    ? ReadBilevel(*d, why)
                  : d->route == TiffRoute::kFreeImage ? ReadWithFreeImage(*d, why)
                                                      : ReadRgba(*d, why);
    if (!b)
        return nullptr;
    if (d->needsInvert)
        FreeImage_Invert(b);
    // Depth comes before turning: ApplyTiffOrientation handles only 1, 8, 24 and 32 bits, and
    // would treat other depths as four bytes a pixel.
    b = MakeDrawable(b);
    if (b)
        b = ApplyTiffOrientation(b, d->orientation);
    // Both steps free the bitmap when they fail, so only the reason is left to set.
    if (!b)
        why = "Not enough memory for its pixels.";
    return b;
}

FIBITMAP* TiffPageReader::ReadBilevel(const TiffDirectory& d, std::string& why)
{
    uint16_t photometric = PHOTOMETRIC_MINISWHITE;
    TIFFGetField(m_tif, TIFFTAG_PHOTOMETRIC, &photometric);
    FIBITMAP* b = FreeImage_Allocate(int(d.width), int(d.height), 1);
    if (!b) {
        why = "Not enough memory for its pixels.";
        return nullptr;
    }
    // The stored bits are copied as they are and the palette gives them their meaning: under
    // min-is-white, bit 0 shows as 255.
    SetGreyPalette(b, photometric != PHOTOMETRIC_MINISBLACK);
    ReadResolution(m_tif, b);
    const size_t rowBytes = (size_t(d.width) + 7) / 8;
    uint32_t failed = 0, pieces = 0;
    if (TIFFIsTiled(m_tif)) {
        uint32_t tw = 0, th = 0;
        TIFFGetField(m_tif, TIFFTAG_TILEWIDTH, &tw);
        TIFFGetField(m_tif, TIFFTAG_TILELENGTH, &th);
        const tmsize_t tileRow = TIFFTileRowSize(m_tif);
        std::vector<uint8_t> tile(size_t(TIFFTileSize(m_tif)));
        for (uint32_t y = 0; y < d.height; y += th)
            for (uint32_t x = 0; x < d.width; x += tw) {
                ++pieces;
                // Cleared for each tile, so that what a broken tile fails to decode does not show
                // the tile before it.
                std::fill(tile.begin(), tile.end(), 0);
                if (TIFFReadTile(m_tif, tile.data(), x, y, 0, 0) < 0)
                    ++failed;
                // The last column is cut at the page edge: at 100 pixels wide with tiles of 64, a
                // row has 13 bytes, and the tile at x = 64 gives min(8, 13 - 8) = 5 of its 8.
                const size_t bytes = std::min<size_t>(size_t(tileRow), rowBytes - x / 8);
                for (uint32_t r = 0; r < th && y + r < d.height; ++r)
                    std::memcpy(FreeImage_GetScanLine(b, int(d.height - 1 - (y + r))) + x / 8,
                                tile.data() + size_t(r) * size_t(tileRow), bytes);
            }
    } else {
        uint32_t rows = 0;
        TIFFGetFieldDefaulted(m_tif, TIFFTAG_ROWSPERSTRIP, &rows);
        rows = std::min(rows, d.height);
        const tmsize_t line = TIFFScanlineSize(m_tif);
        std::vector<uint8_t> strip(size_t(TIFFStripSize(m_tif)));
        // Strips are numbered from the top. With one sample a pixel there is a single run of them,
        // even when the planes are marked separate.
        for (uint32_t y = 0, s = 0; y < d.height; y += rows, ++s) {
            ++pieces;
            // The last strip may be shorter: 1000 rows at 300 a strip end with one of 100, and
            // only those rows are asked for.
            const uint32_t n = std::min(rows, d.height - y);
            if (TIFFReadEncodedStrip(m_tif, s, strip.data(), tmsize_t(n) * line) < 0)
                ++failed;  // what was decoded is kept, as fax readers do
            for (uint32_t r = 0; r < n; ++r)
                std::memcpy(FreeImage_GetScanLine(b, int(d.height - 1 - (y + r))),
                            strip.data() + size_t(r) * size_t(line), std::min(rowBytes, size_t(line)));
        }
    }
    // One readable strip or tile is enough to keep the page; it fails only when every piece did.
    if (failed == pieces) {
        FreeImage_Unload(b);
        why = "Its pixels cannot be decoded.";
        return nullptr;
    }
    return b;
}

FIBITMAP* TiffPageReader::ReadWithFreeImage(const TiffDirectory& d, std::string& why)
{
    OneDirectory one{m_file, {}, 0};
    m_file->Seek(0, 0);
    // Eight bytes is the whole of a classic header; fewer cannot be patched.
    if (m_file->Read(one.header, 16) < 8) {
        why = "Its header cannot be read.";
        return nullptr;
    }
    const bool big = one.header[0] == 'M';
    // Writes the offset in the file's own byte order: 0x1234 in four bytes is 34 12 00 00 in a
    // little-endian file and 00 00 12 34 in a big-endian one.
    auto put = [&](int at, int bytes, uint64_t value) {
        for (int i = 0; i < bytes; ++i)
            one.header[at + (big ? bytes - 1 - i : i)] = uint8_t(value >> (8 * i));
    };
    // BigTIFF keeps its first-directory offset in 8 bytes at position 8, classic TIFF in 4 bytes
    // at position 4.
    if (TIFFIsBigTIFF(m_tif)) {
        put(8, 8, d.offset);
        one.headerSize = 16;
    } else {
        put(4, 4, d.offset);
        one.headerSize = 8;
    }
    FreeImageIO io{OneRead, OneWrite, OneSeek, OneTell};
    // Reading the header moved the position, and FreeImage starts reading from wherever the handle
    // stands.
    m_file->Seek(0, 0);
    FIBITMAP* b = FreeImage_LoadFromHandle(FIF_TIFF, &io, &one, 0);
    if (!b) {
        why = "Its pixels cannot be decoded.";
        return nullptr;
    }
    // A bitmap of another size is not the page that was judged, so it is turned down rather than
    // shown in its place.
    if (FreeImage_GetWidth(b) != d.width || FreeImage_GetHeight(b) != d.height) {
        FreeImage_Unload(b);
        why = "Its pixels cannot be decoded.";
        return nullptr;
    }
    return b;
}

FIBITMAP* TiffPageReader::ReadRgba(const TiffDirectory& d, std::string& why)
{
    char message[1024] = {};
    TIFFRGBAImage image;
    // This can still fail on a page Judge sent here, since the check made there accepts some pages
    // that the begin refuses.
    if (!TIFFRGBAImageBegin(&image, m_tif, 1, message)) {
        message[sizeof message - 1] = 0;
        why = std::string("Its pixels cannot be read: ") + message;
        return nullptr;
    }
    // Rows as stored; the page is turned upright afterwards.
    image.req_orientation = image.orientation;
    FIBITMAP* b = FreeImage_Allocate(int(d.width), int(d.height), 24);
    if (!b) {
        TIFFRGBAImageEnd(&image);
        why = "Not enough memory for its pixels.";
        return nullptr;
    }
    ReadResolution(m_tif, b);
    // Reading without a mapping, the RGBA reader refuses uncompressed tiles
    // unless its raw buffer is exactly one tile: lend it one of that size.
    std::vector<uint8_t> rawTile;
    uint16_t compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(m_tif, TIFFTAG_COMPRESSION, &compression);
    if (TIFFIsTiled(m_tif) && compression == COMPRESSION_NONE) {
        rawTile.resize(size_t(TIFFTileSize(m_tif)));
        TIFFReadBufferSetup(m_tif, rawTile.data(), tmsize_t(rawTile.size()));
    }
    // Bands of whole strips or tiles, so no strip is decoded twice.
    uint32_t unit = 0;
    if (TIFFIsTiled(m_tif))
        TIFFGetField(m_tif, TIFFTAG_TILELENGTH, &unit);
    else
        TIFFGetFieldDefaulted(m_tif, TIFFTAG_ROWSPERSTRIP, &unit);
    // A missing RowsPerStrip comes back as a huge default and is cut to the page height. At least
    // 1 keeps the division below valid.
    unit = std::max<uint32_t>(1, std::min(unit, d.height));
    // At least 256 rows at a time, rounded up to whole units: strips of 100 rows give bands of
    // 300, tiles of 16 give 256, strips of 1000 stay at 1000.
    const uint32_t band = unit >= 256 ? unit : unit * ((256 + unit - 1) / unit);
    std::vector<uint32_t> raster;
    uint32_t done = 0;
    for (uint32_t y = 0; y < d.height; y += band) {
        const uint32_t rows = std::min(band, d.height - y);
        // Zeroed for each band: a pixel the reader leaves untouched has alpha 0 and comes out
        // white.
        raster.assign(size_t(d.width) * rows, 0);
        image.row_offset = int(y);
        image.col_offset = 0;
        // A failing band ends the reading but keeps the bands above it. The page is given up only
        // when the first one fails.
        if (!TIFFRGBAImageGet(&image, raster.data(), d.width, rows))
            break;
        for (uint32_t r = 0; r < rows; ++r) {
            BYTE* out = FreeImage_GetScanLine(b, int(d.height - 1 - (y + r)));
            const uint32_t* in = raster.data() + size_t(r) * d.width;
            for (uint32_t x = 0; x < d.width; ++x) {
                // The reader's colours are premultiplied: over white, as paper.
                const uint32_t px = in[x], paper = 255 - TIFFGetA(px);
                // Clear black becomes 0 + 255, white; black at alpha 128 becomes 127. The cap
                // holds sums that would pass 255 and wrap in a byte.
                out[3 * x + FI_RGBA_RED] = BYTE(std::min<uint32_t>(255, TIFFGetR(px) + paper));
                out[3 * x + FI_RGBA_GREEN] = BYTE(std::min<uint32_t>(255, TIFFGetG(px) + paper));
                out[3 * x + FI_RGBA_BLUE] = BYTE(std::min<uint32_t>(255, TIFFGetB(px) + paper));
            }
        }
        done += rows;
    }
    TIFFRGBAImageEnd(&image);
    if (!rawTile.empty())
        TIFFReadBufferSetup(m_tif, nullptr, 1024);  // libtiff's own again, before ours goes
    if (done == 0) {
        FreeImage_Unload(b);
        why = "Its pixels cannot be decoded.";
        return nullptr;
    }
    return b;
}

FIBITMAP* MakeDrawable(FIBITMAP* b)
{
    // b is taken over: the result replaces it, and null means it has been freed. Later steps must
    // use only the returned pointer.
    if (!b || IsDrawable(b))
        return b;
    // First the sample type is brought down to an ordinary bitmap, then the second switch deals
    // with depth and transparency.
    switch (FreeImage_GetImageType(b)) {
    case FIT_BITMAP: break;
    case FIT_UINT16: b = Replace(b, FreeImage_ConvertTo8Bits(b)); break;
    case FIT_RGB16:
    case FIT_RGBF: b = Replace(b, FreeImage_ConvertTo24Bits(b)); break;
    case FIT_RGBA16:
    case FIT_RGBAF:
        b = Replace(b, FreeImage_ConvertTo32Bits(b));
        // Marked transparent so that IsDrawable turns it down and the switch below lays it over
        // white.
        if (b)
            FreeImage_SetTransparent(b, TRUE);
        break;
    // TRUE stretches the values found in the picture over 0 to 255.
    default: b = Replace(b, FreeImage_ConvertToStandardType(b, TRUE)); break;
    }
    if (!b || IsDrawable(b))
        return b;
    switch (FreeImage_GetBPP(b)) {
    case 8:
    // Only pages with transparency get this far at 8 or 32 bits; opaque ones have already been
    // returned.
    case 32: return OverWhite(b);
    case 4: {
        b = Replace(b, Expand4To8(b));
        return b && !IsDrawable(b) ? OverWhite(b) : b;
    }
    case 16: return Replace(b, FreeImage_ConvertTo24Bits(b));
    default: return Replace(b, FreeImage_ConvertTo24Bits(b));
    }
}

FIBITMAP* ApplyTiffOrientation(FIBITMAP* b, int orientation)
{
    if (!b || orientation <= 1 || orientation > 8)
        return b;
    if (orientation <= 4) {
        bool ok = true;
        // Orientation 3 is a half turn, made of both flips; 2 takes only the horizontal one and 4
        // only the vertical one. These work in place.
        if (orientation == 2 || orientation == 3)
            ok = FreeImage_FlipHorizontal(b) != 0;
        if (orientation == 3 || orientation == 4)
            ok = ok && FreeImage_FlipVertical(b) != 0;
        if (!ok) {
            FreeImage_Unload(b);
            return nullptr;
        }
        return b;
    }
    const unsigned bpp = FreeImage_GetBPP(b);
    // Height is passed as width and width as height, as Transpose expects of its target.
    FIBITMAP* t = FreeImage_Allocate(int(FreeImage_GetHeight(b)), int(FreeImage_GetWidth(b)), int(bpp));
    if (!t) {
        FreeImage_Unload(b);
        return nullptr;
    }
    // Transpose moves indices, not colours, so the palette has to go along with them.
    if (bpp <= 8)
        std::memcpy(FreeImage_GetPalette(t), FreeImage_GetPalette(b), sizeof(RGBQUAD) * FreeImage_GetColorsUsed(b));
    switch (bpp) {
    case 1: Transpose<0>(b, t, orientation); break;
    case 8: Transpose<1>(b, t, orientation); break;
    case 24: Transpose<3>(b, t, orientation); break;
    // Reached with 32 bits, as long as the page has been through MakeDrawable.
    default: Transpose<4>(b, t, orientation); break;
    }
    KeepAttributes(t, b, true);
    FreeImage_Unload(b);
    return t;
}

}  // namespace QvImage
