// TIFF pages as the multi-page image and the portable exhibit show them:
// every kind of page libtiff writes comes back drawable with the right
// pixels, turned as its Orientation tag says (against ImageMagick), laid
// over white where it has alpha; pages no reader handles are refused with a
// message while the other pages still turn; the inversion rule takes the
// tags' defaults.
#include "image/imagemanager.h"
#include "image/pdfexportoptions.h"
#include "image/plugins.h"
#include "image/qvimagefi.h"
#include "image/tests/imagetestkit.h"
#include "image/tiffpages.h"
#include "testsupport/files.h"
#include "testsupport/tool.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include <zlib.h>

#include <cmath>
#include <fstream>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

using namespace QvImage;
using namespace imagetest;

namespace {
constexpr int kW = kKindWidth, kH = kKindHeight;
}

namespace {

// The grey level of a pixel counted from the top, whatever the depth.
int Grey(FIBITMAP* b, int x, int y)
{
    const unsigned row = FreeImage_GetHeight(b) - 1 - unsigned(y);
    RGBQUAD c{};
    if (FreeImage_GetBPP(b) <= 8) {
        BYTE i = 0;
        FreeImage_GetPixelIndex(b, unsigned(x), row, &i);
        c = FreeImage_GetPalette(b)[i];
    } else {
        FreeImage_GetPixelColor(b, unsigned(x), row, &c);
    }
    return (c.rgbRed + c.rgbGreen + c.rgbBlue) / 3;
}

bool Drawable(FIBITMAP* b)
{
    const unsigned bpp = FreeImage_GetBPP(b);
    return FreeImage_GetImageType(b) == FIT_BITMAP &&
           (bpp == 1 || bpp == 8 || bpp == 24 || (bpp == 32 && !FreeImage_IsTransparent(b)));
}

class TiffPagesTest : public ::testing::Test {
protected:
    std::string Path(const std::string& name) const { return m_dir.Path() + "/" + name; }
    qvtest::TempDir m_dir{"tiffpages-"};
};

// Black where the pattern has ink, white elsewhere; an alpha page's clear
// half white (over paper), its opaque half black.
void ExpectPattern(CQvImage& image, const std::string& what)
{
    SCOPED_TRACE(what);
    auto& fi = static_cast<CQvImageFIImpl&>(image);
    ASSERT_TRUE(image.IsLoaded()) << LastImageMessage();
    FIBITMAP* b = fi.GetFIBITMAP();
    EXPECT_TRUE(Drawable(b)) << FreeImage_GetBPP(b) << " bits, type " << FreeImage_GetImageType(b);
    ASSERT_EQ(FreeImage_GetWidth(b), unsigned(kW));
    ASSERT_EQ(FreeImage_GetHeight(b), unsigned(kH));
    for (const auto& [x, y] : {std::pair{2, 10}, {kW - 3, 10}, {2, 1}, {kW - 3, 1}, {kW / 2 - 3, kH - 2}}) {
        if (KindInk(x, y))
            EXPECT_LT(Grey(b, x, y), 64) << x << "," << y;
        else
            EXPECT_GT(Grey(b, x, y), 192) << x << "," << y;
    }
    EXPECT_NEAR(image.GetRes().Width, 150, 1);
}

TEST_F(TiffPagesTest, EveryKindOfPageLoadsDrawableFromTheFileAndFromAnExhibit)
{
    const auto& kinds = EveryTiffKind();
    WriteTiffKinds(Path("kinds.tif"), kinds);
    ASSERT_TRUE(imagetest::BuildPex(Path("kinds.pex"), {{Path("kinds.tif"), uint32_t(kinds.size())}}));
    for (const char* file : {"kinds.tif", "kinds.pex"}) {
        CQvImageFIImpl image(false);
        ASSERT_EQ(image.Load(Path(file), 0), 1) << LastImageMessage();
        ASSERT_EQ(image.GetPageCount(), int(kinds.size()));
        // Backwards, so that no page is reached by walking from the one before.
        for (int i = int(kinds.size()) - 1; i >= 0; --i) {
            image.SetPage(i);
            ExpectPattern(image, std::string(file) + ": " + kinds[size_t(i)].name);
        }
    }
}

TEST_F(TiffPagesTest, PagesNoReaderHandlesAreRefusedAndTheOthersStillTurn)
{
    // 24 bits a grey sample: FreeImage's reader aborts on such pages, the
    // RGBA reader does not take them.
    TiffKind odd{"24-bit grey", 24, 1, PHOTOMETRIC_MINISBLACK};
    WriteTiffKinds(Path("odd.tif"), {EveryTiffKind()[2], odd, EveryTiffKind()[7]});
    {
        CQvImageFIImpl image(true);
        ASSERT_EQ(image.Load(Path("odd.tif"), 1), 0);
        EXPECT_EQ(LastImageMessage().rfind("Unable to load page 2 of file \"" + Path("odd.tif") + "\". ", 0), 0u)
            << LastImageMessage();
        EXPECT_NE(LastImageMessage().find("bits per sample 24"), std::string::npos) << LastImageMessage();
        EXPECT_EQ(image.GetPageCount(), 3);
        image.SetPage(2);
        ExpectPattern(image, "page after");
        image.SetPage(0);
        ExpectPattern(image, "page before");
    }
    ASSERT_TRUE(imagetest::BuildPex(Path("odd.pex"), {{Path("odd.tif"), 3}}));
    CQvImageFIImpl image(true);
    ASSERT_EQ(image.Load(Path("odd.pex"), 0), 1);
    image.SetPage(1);
    EXPECT_FALSE(image.IsLoaded());
    image.SetPage(2);
    ExpectPattern(image, "exhibit, page after");

    // Pages on which FreeImage's reader asserts (samples of less than a
    // byte in planes, or 1-bit samples eight to a pixel) end nothing, in a
    // TIFF or inside an exhibit.
    const TiffKind aborting[] = {{"4-bit samples in planes", 4, 2, PHOTOMETRIC_MINISBLACK, 0, PLANARCONFIG_SEPARATE},
                                 {"1-bit, 8 samples", 1, 8, PHOTOMETRIC_MINISBLACK}};
    WriteTiffKinds(Path("abort.tif"), {aborting[0], aborting[1], EveryTiffKind()[2]});
    ASSERT_TRUE(imagetest::BuildPex(Path("abort.pex"), {{Path("abort.tif"), 3}}));
    for (const char* file : {"abort.tif", "abort.pex"}) {
        CQvImageFIImpl pages(true);
        pages.Load(Path(file), 0);
        ASSERT_EQ(pages.GetPageCount(), 3) << file;
        for (int i : {0, 1}) {
            pages.SetPage(i);
            if (pages.IsLoaded()) {
                EXPECT_TRUE(Drawable(pages.GetFIBITMAP())) << file << " page " << i;
            }
        }
        pages.SetPage(2);
        ExpectPattern(pages, std::string(file) + ", the grey page after");
    }
    // The same bytes under a PDF's name, exported as a page for the older
    // bundle format: read as a TIFF, never handed to FreeImage's reader.
    std::filesystem::copy_file(Path("abort.tif"), Path("abort.pdf"));
    std::filesystem::create_directory(Path("out"));
    pub4compat::CPdfExportOptions options(nullptr, false);
    std::string out;
    for (int page : {0, 1})
        (void)CImageManager::SavePdfPageBackwardsCompatability(Path("abort.pdf"), Path("out"), out, page, options);
    EXPECT_NE(CImageManager::SavePdfPageBackwardsCompatability(Path("abort.pdf"), Path("out"), out, 2, options), 0);
    EXPECT_EQ(out, Path("out/p2.jpg"));
}

namespace deep {

void Put16(std::string& out, uint16_t v) { out += char(v & 0xFF), out += char(v >> 8); }
void Put32(std::string& out, uint32_t v) { Put16(out, uint16_t(v)), Put16(out, uint16_t(v >> 16)); }

// A little-endian TIFF of one page, 16 bits a sample CMYK, deflated, whose
// strips all point at the same few kilobytes of coded white: about 10 KB
// on disk for a page of a gigabyte, written byte by byte here.
std::string CmykTiff(uint32_t width, uint32_t height, uint32_t rowsPerStrip)
{
    const uLong stripBytes = uLong(width) * 8 * rowsPerStrip;
    std::vector<Bytef> plain(stripBytes, 0);
    uLongf codedSize = compressBound(stripBytes);
    std::vector<Bytef> coded(codedSize);
    if (compress2(coded.data(), &codedSize, plain.data(), stripBytes, 9) != Z_OK) return {};
    const uint32_t strips = (height + rowsPerStrip - 1) / rowsPerStrip;
    std::string out = "II*";
    out += '\0';
    Put32(out, 0);  // the directory's offset, set below
    const uint32_t data = uint32_t(out.size());
    out.append(reinterpret_cast<const char*>(coded.data()), codedSize);
    const uint32_t offsets = uint32_t(out.size());
    for (uint32_t i = 0; i < strips; ++i) Put32(out, data);
    const uint32_t counts = uint32_t(out.size());
    for (uint32_t i = 0; i < strips; ++i) Put32(out, uint32_t(codedSize));
    const uint32_t bits = uint32_t(out.size());
    for (int i = 0; i < 4; ++i) Put16(out, 16);
    const uint32_t ifd = uint32_t(out.size());
    out[4] = char(ifd), out[5] = char(ifd >> 8), out[6] = char(ifd >> 16), out[7] = char(ifd >> 24);
    struct Entry {
        uint16_t tag, type;
        uint32_t count, value;
    };
    const Entry entries[] = {
        {256, 4, 1, width},       {257, 4, 1, height},     {258, 3, 4, bits},     {259, 3, 1, 8 /* deflate */},
        {262, 3, 1, 5 /* CMYK */}, {273, 4, strips, offsets}, {277, 3, 1, 4},     {278, 4, 1, rowsPerStrip},
        {279, 4, strips, counts}, {284, 3, 1, 1},
    };
    Put16(out, uint16_t(std::size(entries)));
    for (const Entry& e : entries) {
        Put16(out, e.tag), Put16(out, e.type), Put32(out, e.count);
        if (e.type == 3 && e.count == 1)
            Put16(out, uint16_t(e.value)), Put16(out, 0);
        else
            Put32(out, e.value);
    }
    Put32(out, 0);
    return out;
}

// The peak resident size since the last reset, in bytes (Linux).
int64_t PeakResident()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::stoll(line.substr(6)) * 1024;
    return -1;
}

bool ResetPeak()
{
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    return bool(clear.flush());
}

}  // namespace deep

// A 16-bit CMYK page of 11,000 x 12,000 pixels (within the pixel ceiling)
// is a gigabyte at its own depth: FreeImage held it whole and converted it
// twice, 1.8 GB for a file of 10 KB. Its decoded size is bounded before
// any pixel is made.
TEST_F(TiffPagesTest, ADeepPageIsReadWithinTheDecodedBound)
{
    const std::string tiff = deep::CmykTiff(11000, 12000, 100);
    ASSERT_LT(tiff.size(), 20000u);
    qvtest::WriteText(Path("deep.tif"), tiff);
    if (qvtest::ToolAvailable("tiffinfo")) {
        auto info = qvtest::RunToolText({"tiffinfo", Path("deep.tif")});
        ASSERT_TRUE(info);
        EXPECT_NE(info->find("Image Width: 11000 Image Length: 12000"), std::string::npos) << *info;
        EXPECT_NE(info->find("Bits/Sample: 16"), std::string::npos) << *info;
    }
    const bool measured = deep::ResetPeak();
    const int64_t before = deep::PeakResident();
    {
        // No reader takes it in bands (libtiff's RGBA reader has no 16-bit
        // CMYK): refused, saying why.
        CQvImageFIImpl image(true);
        EXPECT_EQ(image.Load(Path("deep.tif"), 0), 0);
        EXPECT_NE(LastImageMessage().find("Its pixels would take more than 560 MB once decoded"), std::string::npos)
            << LastImageMessage();
    }
    if (measured && before > 0) {
        EXPECT_LT(deep::PeakResident() - before, int64_t(100) << 20);
    }
    // The same kind of page within the bound still reads.
    qvtest::WriteText(Path("deep-small.tif"), deep::CmykTiff(1100, 1200, 100));
    CQvImageFIImpl small(true);
    ASSERT_EQ(small.Load(Path("deep-small.tif"), 0), 1) << LastImageMessage();
    EXPECT_TRUE(Drawable(small.GetFIBITMAP()));
    EXPECT_EQ(FreeImage_GetWidth(small.GetFIBITMAP()), 1100u);
}

// The rule reads BitsPerSample and Compression with their defaults: a
// Group 4 min-is-black page without the BitsPerSample tag is inverted as
// the same page with it is. FreeImage itself hands both back as their
// photometric says, as libtiff does: the rule alone swaps them.
TEST_F(TiffPagesTest, TheInversionRuleTakesTheTagsDefaults)
{
    TiffKind g4{"G4 min-is-black", 1, 1, PHOTOMETRIC_MINISBLACK, 0, PLANARCONFIG_CONTIG, COMPRESSION_CCITTFAX4};
    TiffKind bare = g4;
    bare.omitBitsPerSample = true;
    WriteTiffKinds(Path("with.tif"), {g4});
    WriteTiffKinds(Path("without.tif"), {bare});
    {
        TIFF* tif = TIFFOpen(Path("without.tif").c_str(), "r");
        ASSERT_NE(tif, nullptr);
        uint16_t bits = 0;
        EXPECT_EQ(TIFFGetField(tif, TIFFTAG_BITSPERSAMPLE, &bits), 0) << "the fixture lacks the tag";
        TIFFClose(tif);
    }
    for (const char* file : {"with.tif", "without.tif"}) {
        SCOPED_TRACE(file);
        EXPECT_EQ(CImageManager::TiffPageNeedsInvert(Path(file), 0), 1);
        CQvImageFIImpl image(false);
        ASSERT_EQ(image.Load(Path(file), 0), 1) << LastImageMessage();
        FIBITMAP* b = image.GetFIBITMAP();
        for (const auto& [x, y] : {std::pair{2, 10}, {kW - 3, 10}})
            EXPECT_EQ(Grey(b, x, y) < 128, !KindInk(x, y)) << x << "," << y;

        XFile f;
        ASSERT_TRUE(f.Open(Path(file), kXFileModeRead));
        FIBITMAP* plain = FreeImage_LoadFromHandle(FIF_TIFF, XFileIO(), &f, 0);
        ASSERT_NE(plain, nullptr);
        EXPECT_EQ(Grey(plain, 2, 10) < 128, KindInk(2, 10));
        FreeImage_Unload(plain);
    }
}

// A picture of pixels from ImageMagick's PGM output.
struct Grid {
    int w = 0, h = 0;
    std::vector<uint8_t> v;
};

Grid ParsePgm(const qvtest::Bytes& bytes)
{
    Grid g;
    std::string head(bytes.begin(), bytes.begin() + std::min<size_t>(bytes.size(), 64));
    int max = 0, used = 0;
    if (std::sscanf(head.c_str(), "P5 %d %d %d%n", &g.w, &g.h, &max, &used) != 3 || max != 255)
        return {};
    const size_t at = size_t(used) + 1;
    if (bytes.size() < at + size_t(g.w) * g.h)
        return {};
    g.v.assign(bytes.begin() + long(at), bytes.begin() + long(at + size_t(g.w) * g.h));
    return g;
}

TEST_F(TiffPagesTest, OrientationTurnsThePageAsImageMagickDoes)
{
    if (!qvtest::ToolOrSkip("convert"))
        return;
    // A bilevel page and the colour pages of each other reader.
    const TiffKind kinds[] = {{"bilevel", 1, 1, PHOTOMETRIC_MINISWHITE},
                          {"24-bit RGB", 8, 3, PHOTOMETRIC_RGB},
                          {"48-bit RGB", 16, 3, PHOTOMETRIC_RGB}};
    for (const TiffKind& k : kinds)
        for (uint16_t orientation = 1; orientation <= 8; ++orientation) {
            SCOPED_TRACE(std::string(k.name) + ", orientation " + std::to_string(orientation));
            const std::string path = Path("turned.tif");
            TIFF* tif = TIFFOpen(path.c_str(), "w");
            ASSERT_NE(tif, nullptr);
            TIFFSetField(tif, TIFFTAG_ORIENTATION, orientation);
            WriteTiffDirectory(tif, k);
            TIFFClose(tif);
            // The pattern tells every turn and flip apart.
            const auto reference =
                ParsePgm(qvtest::RunTool({"convert", path, "-auto-orient", "-colorspace", "gray", "-depth", "8",
                                          "pgm:-"})
                             .value_or(qvtest::Bytes{}));
            ASSERT_FALSE(reference.v.empty());

            CQvImageFIImpl image(false);
            ASSERT_EQ(image.Load(path, 0), 1) << LastImageMessage();
            FIBITMAP* b = image.GetFIBITMAP();
            ASSERT_EQ(int(FreeImage_GetWidth(b)), reference.w);
            ASSERT_EQ(int(FreeImage_GetHeight(b)), reference.h);
            int differing = 0;
            for (int y = 0; y < reference.h; ++y)
                for (int x = 0; x < reference.w; ++x)
                    differing += (Grey(b, x, y) < 128) != (reference.v[size_t(y) * reference.w + x] < 128);
            EXPECT_EQ(differing, 0);
            EXPECT_EQ(FreeImage_GetWidth(b), unsigned(orientation >= 5 ? kH : kW));
        }
}

TEST_F(TiffPagesTest, AlphaOfOtherFormatsIsLaidOverWhite)
{
    FIBITMAP* b = FreeImage_Allocate(kW, kH, 32);
    ASSERT_NE(b, nullptr);
    for (int y = 0; y < kH; ++y) {
        BYTE* line = FreeImage_GetScanLine(b, kH - 1 - y);
        for (int x = 0; x < kW; ++x) {
            // Black everywhere; opaque where the pattern has ink, clear elsewhere.
            line[4 * x + FI_RGBA_ALPHA] = KindInk(x, y) ? 255 : 0;
        }
    }
    FreeImage_SetTransparent(b, TRUE);
    FreeImage_SetDotsPerMeterX(b, 5906);
    FreeImage_SetDotsPerMeterY(b, 5906);
    ASSERT_TRUE(FreeImage_Save(FIF_PNG, b, Path("alpha.png").c_str(), 0));
    FreeImage_Unload(b);
    CQvImageFIImpl image(true);
    ASSERT_EQ(image.Load(Path("alpha.png"), 0), 1) << LastImageMessage();
    ExpectPattern(image, "PNG with alpha");
}

}  // namespace
