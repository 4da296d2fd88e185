/*
 * Produces the pictures and packages the image tests read, and installs the image library around
 * the whole test run. The ink patterns are pure functions of page and coordinates, so a test can
 * work out any expected pixel without keeping a reference picture. For the many TIFF kinds, Sample
 * turns the pattern into a sample value, Pack lays the values out as row bytes, and
 * WriteTiffDirectory hands them to libtiff as strips or tiles. The ASSERT macros in the void
 * writers return only from the helper, so a caller runs on after a failure unless it checks for
 * one.
 */
#include "image/tests/imagetestkit.h"

#include "bundle/pexfile.h"
#include "image/imagedefaults.h"
#include "image/plugins.h"
#include "testsupport/tool.h"
#include "util/settings.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace imagetest {

// Page 1 has its band in rows 4 to 7. The band number wraps at 16, so page 16 looks like page 0,
// and a page 32 rows high shows a band for pages 0 to 7 only.
bool Ink(int page, int x, int y)
{
    // A page-specific bar pattern: page p has a solid band in rows p*4..p*4+3
    // and a left column, so pages differ and orientation shows.
    return x < 3 || (y / 4) == page % 16 || ((x + y) % 7 == 0 && x > 20);
}

void WriteBilevelTiff(const std::string& path, int w, int h, int pages, int photometric)
{
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    ASSERT_NE(tif, nullptr);
    // Rounds up to whole bytes: a width of 48 takes 6 bytes, a width of 20 takes 3.
    std::vector<uint8_t> row(size_t((w + 7) / 8));
    for (int p = 0; p < pages; ++p) {
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(w));
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(h));
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(1));
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(1));
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, uint16_t(photometric));
        TIFFSetField(tif, TIFFTAG_COMPRESSION, uint16_t(COMPRESSION_NONE));
        TIFFSetField(tif, TIFFTAG_PLANARCONFIG, uint16_t(PLANARCONFIG_CONTIG));
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(h));
        TIFFSetField(tif, TIFFTAG_XRESOLUTION, 200.0f);
        TIFFSetField(tif, TIFFTAG_YRESOLUTION, 200.0f);
        TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, uint16_t(RESUNIT_INCH));
        TIFFSetField(tif, TIFFTAG_SUBFILETYPE, uint32_t(FILETYPE_PAGE));
        // This tag takes two values, the page number from 0 and the total.
        TIFFSetField(tif, TIFFTAG_PAGENUMBER, uint16_t(p), uint16_t(pages));
        for (int y = 0; y < h; ++y) {
            std::fill(row.begin(), row.end(), 0);
            for (int x = 0; x < w; ++x) {
                // A set bit means paper when min-is-black and ink when min-is-white, so the page
                // looks the same either way.
                const bool one = photometric == PHOTOMETRIC_MINISBLACK ? !Ink(p, x, y) : Ink(p, x, y);
                // The leftmost pixel is the highest bit: x = 10 sets 0x20 in byte 1.
                if (one)
                    row[size_t(x / 8)] |= uint8_t(0x80 >> (x % 8));
            }
            ASSERT_EQ(TIFFWriteScanline(tif, row.data(), uint32_t(y), 0), 1);
        }
        // Ends this page and starts an empty directory, which is why every tag is set again in
        // each pass.
        TIFFWriteDirectory(tif);
    }
    TIFFClose(tif);
}

bool TiffCopy(const std::string& from, const std::string& to, const std::string& compression,
              const std::string& byteOrder)
{
    return qvtest::RunTool({"tiffcp", "-c", compression, byteOrder, from, to}).has_value();
}

void WritePicture(const std::string& path, FREE_IMAGE_FORMAT format, int w, int h, int bpp, unsigned dpm)
{
    FIBITMAP* b = bpp == 8 ? FreeImage_AllocateT(FIT_BITMAP, w, h, 8) : FreeImage_Allocate(w, h, bpp);
    ASSERT_NE(b, nullptr);
    // The grey ramp makes each palette index its own brightness.
    if (bpp == 8) {
        RGBQUAD* pal = FreeImage_GetPalette(b);
        for (int i = 0; i < 256; ++i)
            pal[i].rgbRed = pal[i].rgbGreen = pal[i].rgbBlue = uint8_t(i);
    }
    for (int y = 0; y < h; ++y) {
        // FreeImage stores rows from the bottom up, so y = 0 is the lowest row of the picture.
        uint8_t* line = FreeImage_GetScanLine(b, y);
        for (unsigned i = 0; i < FreeImage_GetLine(b); ++i)
            line[i] = uint8_t((i * 7 + unsigned(y) * 3) & 0xFF);
    }
    FreeImage_SetDotsPerMeterX(b, dpm);
    FreeImage_SetDotsPerMeterY(b, dpm);
    ASSERT_TRUE(FreeImage_Save(format, b, path.c_str(), 0));
    FreeImage_Unload(b);
}

bool BuildPex(const std::string& pexPath, const std::vector<std::pair<std::string, uint32_t>>& members)
{
    // Sized once at the start, because the Next pointers below refer into this vector and growing
    // it would leave them dangling.
    std::vector<CAddFilePEX> files(members.size());
    for (size_t i = 0; i < members.size(); ++i) {
        const std::string& path = members[i].first;
        // Keeps the name after the last slash. Without a slash, npos + 1 wraps to 0 and the whole
        // path is used.
        files[i] = CAddFilePEX("", path.substr(path.find_last_of('/') + 1), path, members[i].second);
        if (i)
            files[i - 1].Next = &files[i];
    }
    CPexAuxData aux;
    aux.IsImage = true;
    CWriterPEX writer;
    return writer.BuildPackage(pexPath, &aux, files.data(), nullptr, nullptr, nullptr);
}

// The inequality acts as exclusive or: (0, 0) is paper, (0, 10) ink, (40, 0) ink and (40, 10)
// paper.
bool KindInk(int x, int y) { return (x < kKindWidth / 2) != (y < 4); }

namespace {

// Shifting a 32-bit value by 32 is undefined, hence the separate case. 4 bits give 15.
uint32_t MaxOf(uint16_t bits) { return bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1; }

// Sample s of pixel (x, y): ink is black, paper white; a transparent
// right half of an alpha page has black colour and alpha 0.
uint32_t Sample(const TiffKind& k, int x, int y, int s)
{
    const uint32_t max = MaxOf(k.bits);
    const bool alphaPage = k.extra != 0;
    // On an alpha page every colour sample is black, and the pattern shows in the alpha sample
    // alone.
    const bool ink = alphaPage ? true : KindInk(x, y);
    const bool clear = alphaPage && !KindInk(x, y);
    if (alphaPage && s == k.samples - 1)
        return clear ? 0 : max;
    switch (k.photometric) {
    case PHOTOMETRIC_MINISWHITE: return ink ? max : 0;
    // Ink is pure black: full value in the fourth sample, nothing in the other three.
    case PHOTOMETRIC_SEPARATED: return s == 3 && ink ? max : 0;
    default: return ink ? 0 : max;  // min-is-black, RGB, palette (0 black, last white)
    }
}

// Packs one full-width row with the chosen samples of each pixel side by side. The caller's row
// must be large enough, as nothing here resizes it.
void Pack(const TiffKind& k, int y, int firstSample, int sampleCount, std::vector<uint8_t>& row)
{
    // Needed because the bit loop below only sets bits and never clears them.
    std::fill(row.begin(), row.end(), 0);
    uint64_t bit = 0;
    for (int x = 0; x < kKindWidth; ++x)
        for (int s = firstSample; s < firstSample + sampleCount; ++s) {
            const uint32_t v = Sample(k, x, y, s);
            if (k.bits == 16) {
                row[bit / 8] = uint8_t(v);  // native (little-endian) order, as libtiff takes it
                row[bit / 8 + 1] = uint8_t(v >> 8);
            } else {
                // Highest bit first: at 4 bits, the sample at x = 1 fills the low half of byte 0.
                for (int b = k.bits - 1; b >= 0; --b, ++bit)
                    if (v >> b & 1)
                        row[bit / 8] |= uint8_t(0x80 >> (bit % 8));
                // The loop above has already advanced bit, so the step of 16 must be skipped.
                continue;
            }
            bit += 16;
        }
}

}  // namespace

void WriteTiffDirectory(TIFF* tif, const TiffKind& k)
{
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(kKindWidth));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(kKindHeight));
    // With the tag left out, readers fall back on the TIFF default of 1 bit.
    if (!k.omitBitsPerSample)
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, k.bits);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, k.samples);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, k.photometric);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, k.planar);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, k.compression);
    TIFFSetField(tif, TIFFTAG_XRESOLUTION, 150.0f);
    TIFFSetField(tif, TIFFTAG_YRESOLUTION, 150.0f);
    TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, uint16_t(RESUNIT_INCH));
    if (k.extra) {
        // The tag takes a count and a pointer, so the value needs an address.
        uint16_t kind = k.extra;
        TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, uint16_t(1), &kind);
    }
    if (k.photometric == PHOTOMETRIC_PALETTE) {
        const size_t n = size_t(1) << k.bits;
        std::vector<uint16_t> r(n, 0), g(n, 0), b(n, 0);
        // The last index is white to agree with Sample, which returns the highest value for paper;
        // at 4 bits that is entry 15.
        r[n - 1] = g[n - 1] = b[n - 1] = 0xFFFF;
        r[1] = 0xFFFF;  // one colour, unused
        TIFFSetField(tif, TIFFTAG_COLORMAP, r.data(), g.data(), b.data());
    }
    // Lets the rows be passed as RGB while libtiff converts to YCbCr. It belongs to the JPEG
    // codec, so the compression must be set first.
    if (k.photometric == PHOTOMETRIC_YCBCR)
        TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
    // Three separate samples make 3 planes of 1 sample each; interleaved ones make 1 plane of 3.
    const int planes = k.planar == PLANARCONFIG_SEPARATE ? k.samples : 1;
    const int perPlane = k.planar == PLANARCONFIG_SEPARATE ? 1 : k.samples;
    // Four bytes per sample cover every depth up to 32 bits.
    std::vector<uint8_t> row(size_t(kKindWidth) * perPlane * 4 + 8);
    // libtiff encodes this kind from float XYZ, so it bypasses Pack and returns before the tile
    // and strip code.
    if (k.photometric == PHOTOMETRIC_LOGLUV) {
        TIFFSetField(tif, TIFFTAG_SAMPLEFORMAT, uint16_t(SAMPLEFORMAT_IEEEFP));
        TIFFSetField(tif, TIFFTAG_SGILOGDATAFMT, SGILOGDATAFMT_FLOAT);
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(kKindHeight));
        std::vector<float> xyz(size_t(kKindWidth) * 3);
        for (int y = 0; y < kKindHeight; ++y) {
            for (int x = 0; x < kKindWidth; ++x) {
                const float f = KindInk(x, y) ? 0.0f : 1.0f;
                // Paper is the XYZ of D65 white with Y = 1; ink is zero in all three.
                xyz[size_t(x) * 3] = 0.9505f * f;
                xyz[size_t(x) * 3 + 1] = f;
                xyz[size_t(x) * 3 + 2] = 1.089f * f;
            }
            ASSERT_EQ(TIFFWriteScanline(tif, xyz.data(), uint32_t(y), 0), 1);
        }
        ASSERT_TRUE(TIFFWriteDirectory(tif));
        return;
    }
    if (k.tiled) {
        TIFFSetField(tif, TIFFTAG_TILEWIDTH, uint32_t(16));
        TIFFSetField(tif, TIFFTAG_TILELENGTH, uint32_t(16));
        // 8-bit RGB gives 16 x 8 x 3 / 8 = 48 bytes per tile row, 1-bit gives 2.
        const size_t tileRow = (size_t(16) * k.bits * perPlane + 7) / 8;
        std::vector<uint8_t> tile(tileRow * 16);
        for (int p = 0; p < planes; ++p)
            for (int ty = 0; ty < kKindHeight; ty += 16)
                for (int tx = 0; tx < kKindWidth; tx += 16) {
                    for (int r = 0; r < 16; ++r) {
                        // Both page sides are multiples of 16, so ty + r stays inside the page and
                        // no tile needs padding.
                        Pack(k, ty + r, p * (perPlane == 1 ? 1 : 0), perPlane, row);
                        // Cuts the tile's columns out of the full row. As tx is a multiple of 16,
                        // the offset is a whole number of bytes even at 1 bit: tx = 16 starts at
                        // byte 2.
                        std::memcpy(tile.data() + r * tileRow, row.data() + size_t(tx) * k.bits * perPlane / 8,
                                    tileRow);
                    }
                    ASSERT_GE(TIFFWriteTile(tif, tile.data(), uint32_t(tx), uint32_t(ty), 0, uint16_t(p)), 0);
                }
    } else {
        // Strips of 5 rows leave a short last one, 32 = 6 x 5 + 2. JPEG strips must hold whole
        // blocks, which are 16 rows high with subsampled colour.
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(k.compression == COMPRESSION_JPEG ? 16 : 5));
        // Planes form the outer loop so that each is written from top to bottom before the next
        // begins.
        for (int p = 0; p < planes; ++p)
            for (int y = 0; y < kKindHeight; ++y) {
                Pack(k, y, planes > 1 ? p : 0, perPlane, row);
                ASSERT_EQ(TIFFWriteScanline(tif, row.data(), uint32_t(y), uint16_t(p)), 1) << k.name;
            }
    }
    ASSERT_TRUE(TIFFWriteDirectory(tif));
}

void WriteTiffKinds(const std::string& path, const std::vector<TiffKind>& kinds)
{
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    ASSERT_NE(tif, nullptr);
    for (const TiffKind& k : kinds)
        WriteTiffDirectory(tif, k);
    TIFFClose(tif);
}

const std::vector<TiffKind>& EveryTiffKind()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. An entry's index is also its page number in a file written from the list.
    static const std::vector<TiffKind> kinds = {
        {"2-bit grey", 2, 1, PHOTOMETRIC_MINISBLACK},
        {"4-bit grey, min-is-white", 4, 1, PHOTOMETRIC_MINISWHITE},
        {"8-bit grey, LZW", 8, 1, PHOTOMETRIC_MINISBLACK, 0, PLANARCONFIG_CONTIG, COMPRESSION_LZW},
        {"16-bit grey", 16, 1, PHOTOMETRIC_MINISBLACK},
        {"16-bit grey, min-is-white", 16, 1, PHOTOMETRIC_MINISWHITE},
        {"4-bit palette", 4, 1, PHOTOMETRIC_PALETTE},
        {"8-bit palette, deflate", 8, 1, PHOTOMETRIC_PALETTE, 0, PLANARCONFIG_CONTIG, COMPRESSION_ADOBE_DEFLATE},
        {"24-bit RGB", 8, 3, PHOTOMETRIC_RGB},
        {"48-bit RGB", 16, 3, PHOTOMETRIC_RGB},
        {"RGB in planes", 8, 3, PHOTOMETRIC_RGB, 0, PLANARCONFIG_SEPARATE},
        {"RGB in tiles", 8, 3, PHOTOMETRIC_RGB, 0, PLANARCONFIG_CONTIG, COMPRESSION_NONE, true},
        {"RGBA, unassociated", 8, 4, PHOTOMETRIC_RGB, EXTRASAMPLE_UNASSALPHA},
        {"64-bit RGBA, associated", 16, 4, PHOTOMETRIC_RGB, EXTRASAMPLE_ASSOCALPHA},
        {"grey and alpha", 8, 2, PHOTOMETRIC_MINISBLACK, EXTRASAMPLE_UNASSALPHA},
        {"8-bit CMYK", 8, 4, PHOTOMETRIC_SEPARATED},
        {"16-bit CMYK", 16, 4, PHOTOMETRIC_SEPARATED},
        {"LogLuv", 32, 3, PHOTOMETRIC_LOGLUV, 0, PLANARCONFIG_CONTIG, COMPRESSION_SGILOG},
        {"JPEG", 8, 3, PHOTOMETRIC_YCBCR, 0, PLANARCONFIG_CONTIG, COMPRESSION_JPEG},
        {"bilevel G4 tiles", 1, 1, PHOTOMETRIC_MINISWHITE, 0, PLANARCONFIG_CONTIG, COMPRESSION_CCITTFAX4, true},
        {"bilevel deflate, no BitsPerSample", 1, 1, PHOTOMETRIC_MINISBLACK, 0, PLANARCONFIG_CONTIG,
         COMPRESSION_ADOBE_DEFLATE, false, true},
    };
    return kinds;
}

bool IsBlack(FIBITMAP* b, int x, int y)
{
    // Turns a row counted from the top into FreeImage's count from the bottom: of 32 rows, y = 0
    // is row 31.
    const int row = int(FreeImage_GetHeight(b)) - 1 - y;
    BYTE index = 0;
    FreeImage_GetPixelIndex(b, unsigned(x), unsigned(row), &index);
    // The palette decides which index is black, so both polarities work. The bitmap must have a
    // palette.
    const RGBQUAD* pal = FreeImage_GetPalette(b);
    return pal[index].rgbRed < 128;
}

namespace {

class ImageLibraryEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        m_registry = std::make_unique<qvtest::TempDir>("qvimage-reg-");
        // The private registry folder and the settings root are in place before the library is
        // installed.
        setenv("QUOVELLA_REGISTRY_DIR", m_registry->Path().c_str(), 1);
        SetSettingsRootKeyPath(std::string("SOFTWARE\\Quovella\\ImageTest"));
        QvImage::InstallImageLibrary();
    }
    void TearDown() override
    {
        // Undone in reverse order: the library shuts down while its settings root and folder still
        // exist.
        QvImage::ShutdownImageLibrary();
        SetSettingsRootKeyPath(std::nullopt);
        m_registry.reset();
    }

private:
    std::unique_ptr<qvtest::TempDir> m_registry;
};

// Runs during static initialisation, so the environment is registered before main starts the
// tests. GoogleTest owns the object and deletes it.
const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new ImageLibraryEnvironment);

}  // namespace
}  // namespace imagetest
