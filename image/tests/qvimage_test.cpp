/*
 * Tests CQvImageFIImpl from zoom, rotation and paging to loading, saving and hilites. The pictures
 * are written into a folder of each test's own, and libtiff with its command-line tools gives an
 * independent reading of the TIFF pages. A refused load or save is recognised by a result of 0,
 * mostly together with the text in LastImageMessage. A few tests change state shared by the whole
 * process, such as the stored zoom limits, the registry's write fault and g_jbig2Format; the fault
 * and the format number are put back before their tests end.
 */
#include "image/pdfexportoptions.h"
#include "image/plugins.h"
#include "image/qvimagefi.h"
#include "image/tests/imagetestkit.h"
#include "platform/fs/faultfs.h"
#include "platform/registry/registry_testing.h"
#include "testsupport/files.h"
#include "testsupport/tool.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <regex>

using namespace QvImage;
using imagetest::Ink;

namespace {

class QvImageTest : public ::testing::Test {
protected:
    std::string Path(const std::string& name) const { return m_dir.Path() + "/" + name; }
    qvtest::TempDir m_dir{"qvimage-"};
};

// Opens the settings key where the image keeps its zoom limits, so that a test can read the stored
// values without going through the image.
struct ImageLimits : CDrxSettings {
    std::string GetKeyName() const override { return "Settings\\Image"; }
};

TEST_F(QvImageTest, NewImageDefaultsAndZoomLimitsWrittenBack)
{
    ImageLimits limits;
    // Limits left by an earlier test would otherwise be loaded in place of the defaults.
    limits.DeleteSettingsKey();
    {
        // The image lives in an inner block, so that it is destroyed before the stored limits are
        // read below.
        CQvImageFIImpl image(true);
        EXPECT_EQ(image.GetPage(), -1);
        EXPECT_EQ(image.GetPageCount(), 0);
        EXPECT_FALSE(image.HasPrevPage());
        EXPECT_FALSE(image.HasNextPage());
        EXPECT_EQ(image.GetZoomScale(), 1.0f);
        EXPECT_EQ(image.GetFit(), 1);
        EXPECT_EQ(image.GetSelectMode(), 0);
        EXPECT_FLOAT_EQ(image.GetZoomFactor(), 0.1f);
        EXPECT_EQ(image.GetMinZoom(), 10);
        EXPECT_EQ(image.GetMaxZoom(), 1000);
        EXPECT_FALSE(image.IsLoaded());
    }
    int32_t minZoom = 0, maxZoom = 0;
    // Neither the starting 0 nor the fallback -1 can be mistaken for a stored limit.
    limits.GetInt("MinZoom", minZoom, -1);
    limits.GetInt("MaxZoom", maxZoom, -1);
    EXPECT_EQ(minZoom, 10);
    EXPECT_EQ(maxZoom, 1000);
}

// A store that refuses the zoom limits makes Save answer false and keeps
// what was stored before.
TEST_F(QvImageTest, AFailedSaveOfTheZoomLimitsIsReported)
{
    ImageLimits limits;
    limits.DeleteSettingsKey();
    CQvImageFIImpl image(true);
    // This stores the default 10 and 1000, the values that the failed saves below must leave
    // alone.
    ASSERT_TRUE(image.Save());
    image.SetZoomLimits(20, 800);
    // With 0 the first write statement fails, with 1 one gets through before the failure. Reading
    // 10 and not 20 after both shows that a save broken off midway leaves no part of itself
    // behind.
    for (int n : {0, 1}) {
        platform::registry::testing::FailWriteStatementAfter(n);
        EXPECT_FALSE(image.Save()) << n;
        // The fault is switched off before the check, and so that the last Save can succeed.
        platform::registry::testing::FailWriteStatementAfter(-1);
        int32_t minZoom = 0;
        limits.GetInt("MinZoom", minZoom, -1);
        EXPECT_EQ(minZoom, 10) << n;
    }
    EXPECT_TRUE(image.Save());
}

TEST_F(QvImageTest, ZoomIsClampedAndNotifiesRotationWraps)
{
    CQvImageFIImpl image(true);
    int globalChanges = 0;
    image.GlobalViewPropertiesChanged().connect([&](CGlobalViewProperties&) { ++globalChanges; });
    struct Case {
        // Limits are percentages and scales are factors, so 10 and 1000 allow 0.1 to 10.0. With
        // the crossed limits 500 and 200 the maximum wins: 1.0 is raised to 5.0 and then cut to
        // 2.0, and 9.0 is cut to 2.0 as well.
        int32_t minZoom, maxZoom;
        float asked, stored;
    } cases[] = {{10, 1000, 0.01f, 0.1f}, {10, 1000, 50.0f, 10.0f}, {10, 1000, 2.5f, 2.5f}, {500, 200, 1.0f, 2.0f},
                 {500, 200, 9.0f, 2.0f}};
    for (const auto& c : cases) {
        image.SetZoomLimits(c.minZoom, c.maxZoom);
        // A fit mode is set first so that the reset to 0 by SetZoomScale can be seen, both in the
        // image and in its page's view properties.
        image.SetFit(2);
        image.SetZoomScale(c.asked);
        EXPECT_FLOAT_EQ(image.GetZoomScale(), c.stored) << c.asked;
        EXPECT_EQ(image.GetFit(), 0);
        EXPECT_EQ(image.GetPageViewProperties(image.GetPage()).m_fit, 0);
    }
    image.SetZoomLimits(10, 1000);
    image.SetZoomScale(0.1f);
    const int before = globalChanges;
    image.ZoomOut();
    EXPECT_FLOAT_EQ(image.GetZoomScale(), 0.1f);
    // Zooming out at the minimum leaves the scale alone but still sends one notification.
    EXPECT_EQ(globalChanges, before + 1);

    image.RotateLeft();
    // The angle stays within 0 to 270: 0 - 90 wraps to 270, 270 + 180 = 450 wraps to 90, and three
    // right turns from there reach 360, which is 0.
    EXPECT_EQ(image.GetRotation(), 270);
    image.Rotate180();
    EXPECT_EQ(image.GetRotation(), 90);
    image.RotateRight();
    image.RotateRight();
    image.RotateRight();
    EXPECT_EQ(image.GetRotation(), 0);
}

TEST_F(QvImageTest, PagingAMultiPageTiff)
{
    if (!qvtest::ToolOrSkip("tiffcp"))
        return;
    imagetest::WriteBilevelTiff(Path("src.tif"), 64, 80, 3, 0);
    ASSERT_TRUE(imagetest::TiffCopy(Path("src.tif"), Path("g4.tif"), "g4", "-L"));
    CQvImageFIImpl image(true);
    std::vector<int> changes;
    image.PageChanged().connect([&](int p) { changes.push_back(p); });
    ASSERT_EQ(image.Load(Path("g4.tif"), 0), 1) << LastImageMessage();
    EXPECT_EQ(image.GetPageCount(), 3);
    EXPECT_EQ(image.IsMultiPage(), 1);
    image.SetPage(2);
    image.SetPage(0);
    // The leading 0 comes from Load, which announces its page like any other change.
    EXPECT_EQ(changes, (std::vector<int>{0, 2, 0}));
    EXPECT_EQ(image.SetNewPage(0), 0);
    // Page 3 is past the end, -1 is before the start, and there is no page before 0. All three
    // calls are ignored, so the page and the number of notifications stay as they were.
    image.SetPage(3);
    image.SetPage(-1);
    image.SetPrevPage();
    EXPECT_EQ(image.GetPage(), 0);
    EXPECT_EQ(changes.size(), 3u);
    image.SetPage(2);
    image.SetNextPage();
    EXPECT_EQ(image.GetPage(), 2);

    // A second load makes new providers: hilites of the first are gone.
    auto providers = image.GetHilitesProvider();
    // Asking for the hilites of page 1 loads its list, so that finding it not loaded after the
    // second Load shows that the list is new.
    image.GetPageHilites(1);
    ASSERT_EQ(image.Load(Path("g4.tif"), 1), 1);
    EXPECT_NE(image.GetHilitesProvider(), providers);
    EXPECT_FALSE(image.ArePageHilitesLoaded(1));
    // The removal goes through every page and loads each list on the way, even though this hilite
    // is in none of them.
    image.RemoveEqualHilites(*std::make_shared<imagetest::NoHilite>());
    for (int p = 0; p < 3; ++p)
        EXPECT_TRUE(image.ArePageHilitesLoaded(p));
}

// tiffinfo's width, length and resolution of each directory.
struct InfoPage {
    int w = 0, h = 0;
    double xres = 0;
};
// A size line starts a new entry and a resolution line completes the newest one, so the order of
// tiffinfo's output matters. A directory without a resolution keeps 0, and a failed run gives an
// empty list.
std::vector<InfoPage> TiffInfo(const std::string& path)
{
    std::vector<InfoPage> pages;
    auto text = qvtest::RunToolText({"tiffinfo", path});
    if (!text)
        return pages;
    std::regex size("Image Width: (\\d+) Image Length: (\\d+)");
    std::regex res("Resolution: ([0-9.]+), ([0-9.]+)");
    std::smatch m;
    std::istringstream in(*text);
    for (std::string line; std::getline(in, line);) {
        if (std::regex_search(line, m, size))
            pages.push_back({std::stoi(m[1]), std::stoi(m[2]), 0});
        else if (std::regex_search(line, m, res) && !pages.empty())
            pages.back().xres = std::stod(m[1]);
    }
    return pages;
}

// tiff2rgba's pixels of directory 0: true for black.
std::vector<bool> Tiff2Rgba(const std::string& path, const std::string& out, int w, int h)
{
    std::vector<bool> black;
    // Any failure here returns an empty vector, which the caller notices by comparing the size
    // with w x h.
    if (!qvtest::RunTool({"tiff2rgba", "-c", "none", path, out}))
        return black;
    TIFF* tif = TIFFOpen(out.c_str(), "r");
    if (!tif)
        return black;
    std::vector<uint32_t> raster(size_t(w) * h);
    // ORIENTATION_TOPLEFT puts the top row first, so that pixel (x, y) is at y * w + x. libtiff's
    // plain RGBA read would start at the bottom.
    if (TIFFReadRGBAImageOriented(tif, uint32_t(w), uint32_t(h), raster.data(), ORIENTATION_TOPLEFT, 0))
        for (uint32_t px : raster)
            black.push_back(TIFFGetR(px) < 128);
    TIFFClose(tif);
    return black;
}

TEST_F(QvImageTest, TiffFixturesAgreeWithLibtiffTools)
{
    for (const char* tool : {"tiffcp", "tiffinfo", "tiff2rgba"})
        if (!qvtest::ToolOrSkip(tool))
            return;
    // A row of 57 pixels takes 8 bytes and leaves 7 bits unused, which must not show up as pixels.
    const int w = 57, h = 41;  // odd sizes: padding bits in every row
    // The cases marked inverted are the fax pages (g3, g4) with photometric 1 and the packbits
    // page with photometric 0. The lzw and uncompressed pages are shown as libtiff reads them.
    struct Case {
        const char* compression;
        const char* order;
        int photometric;
        bool inverted;  // the rule's pages, shown against libtiff
    } cases[] = {
        {"g4", "-L", 0, false},      {"g4", "-B", 1, true},        {"g3", "-L", 1, true},
        {"g3", "-B", 0, false},      {"lzw", "-B", 1, false},      {"lzw", "-L", 0, false},
        {"packbits", "-L", 0, true}, {"packbits", "-B", 1, false}, {"none", "-B", 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.compression) + c.order + " photometric " + std::to_string(c.photometric));
        const std::string src = Path("src.tif"), tif = Path("case.tif");
        imagetest::WriteBilevelTiff(src, w, h, 2, c.photometric);
        ASSERT_TRUE(imagetest::TiffCopy(src, tif, c.compression, c.order));
        const auto info = TiffInfo(tif);
        ASSERT_EQ(info.size(), 2u);

        CQvImageFIImpl image(false);
        ASSERT_EQ(image.Load(tif, 0), 1) << LastImageMessage();
        EXPECT_EQ(image.GetPageCount(), int(info.size()));
        EXPECT_EQ(image.GetSize().Width, float(info[0].w));
        EXPECT_EQ(image.GetSize().Height, float(info[0].h));
        // FreeImage keeps resolution in whole dots per metre, so converting back to dots per inch
        // loses a little.
        EXPECT_NEAR(image.GetRes().Width, info[0].xres, 0.5);
        EXPECT_EQ(CImageManager::TiffPageNeedsInvert(tif, 0), c.inverted ? 1 : 0);

        const auto reference = Tiff2Rgba(tif, Path("rgba.tif"), w, h);
        // The size is asserted because the loop below indexes this vector without a check.
        ASSERT_EQ(reference.size(), size_t(w * h));
        int differing = 0, wrongInk = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const bool ours = imagetest::IsBlack(image.GetFIBITMAP(), x, y);
                // The page is compared twice: with libtiff's reading, and with the pattern that
                // was drawn. An inverted page must be an exact negative, so all 57 x 41 = 2337
                // pixels differ from libtiff while none differs from the expected ink.
                differing += ours != reference[size_t(y * w + x)];
                wrongInk += ours != (Ink(0, x, y) != c.inverted);
            }
        EXPECT_EQ(differing, c.inverted ? w * h : 0);
        EXPECT_EQ(wrongInk, 0);

        image.SetPage(1);
        ASSERT_TRUE(image.IsLoaded());
        // Row 4 lies in the band of page 1, so this point also shows that the page really changed.
        EXPECT_EQ(imagetest::IsBlack(image.GetFIBITMAP(), 10, 4), Ink(1, 10, 4) != c.inverted);
    }
}

TEST_F(QvImageTest, FailedLoadsSayWhyAndLongNamesDoNotAbort)
{
    qvtest::WriteText(Path("x.abc"), "not an image at all");
    CQvImageFIImpl image(true);
    // Neither the extension nor the content names a known format, so this is the general message
    // for an unrecognised file.
    EXPECT_EQ(image.Load(Path("x.abc"), 0), 0);
    EXPECT_EQ(LastImageMessage(), "Unable to load file \"" + Path("x.abc") + "\". It is not in the required format.");

    // FreeImage would make a message over 512 characters of such a name.
    const std::string longName = m_dir.Path() + "/" + std::string(250, 'n') + "/" + std::string(350, 'm') + ".tif";
    // Load has to answer 0 with a message of its own, and Save below must cope with the same name.
    EXPECT_EQ(image.Load(longName, 0), 0);
    EXPECT_NE(LastImageMessage().find("cannot be opened"), std::string::npos);
    EXPECT_EQ(image.Save(longName, false), 0);

    EXPECT_EQ(image.Load(Path("missing.pex"), 0), 0);
    EXPECT_NE(LastImageMessage().find("missing.pex"), std::string::npos);
    // The file starts like a ZIP archive, so that a look at its first bytes does not settle the
    // matter.
    qvtest::WriteText(Path("text.pex"), "PK\x03\x04 damaged");
    EXPECT_EQ(image.Load(Path("text.pex"), 0), 0);
    EXPECT_FALSE(LastImageMessage().empty());
}

TEST_F(QvImageTest, SinglePageFormatsShowTheirOnePage)
{
    imagetest::WritePicture(Path("a.jpg"), FIF_JPEG, 40, 30, 24);
    CQvImageFIImpl image(true);
    ASSERT_EQ(image.Load(Path("a.jpg"), 3), 1);
    EXPECT_EQ(image.GetPageCount(), 1);
    // A format with one page shows that page for any number from 0 up and keeps the number asked
    // for, here 3, although the count is 1.
    EXPECT_EQ(image.GetPage(), 3);
    EXPECT_EQ(image.GetSize().Width, 40);
    imagetest::WritePicture(Path("a.bmp"), FIF_BMP, 40, 30, 24);
    ASSERT_EQ(image.Load(Path("a.bmp"), 0), 1);
    EXPECT_EQ(image.GetRes().Width, 96);  // no resolution stored
    ASSERT_EQ(image.Load(Path("a.jpg"), 3), 1);
    // A negative page is refused, even though the same file has just loaded.
    EXPECT_EQ(image.Load(Path("a.jpg"), -1), 0);

    CQvImageFIImpl empty(true);
    // An image without a bitmap answers 300, unlike the 96 of a bitmap that stores no resolution.
    EXPECT_EQ(empty.GetRes().Width, 300);
}

TEST_F(QvImageTest, OversizedPagesAreRefusedFromTheirHeaders)
{
    // A TIFF whose one directory declares 30,000 x 30,000 pixels over a
    // strip of a few bytes: refused before FreeImage makes its pixels.
    TIFF* tif = TIFFOpen(Path("huge.tif").c_str(), "w");
    ASSERT_NE(tif, nullptr);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, 30000u);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, 30000u);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(8));
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(1));
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, uint16_t(1));
    TIFFSetField(tif, TIFFTAG_COMPRESSION, uint16_t(COMPRESSION_LZW));
    // One strip covers all rows, so a single short write is enough to complete the directory.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 30000u);
    uint8_t bytes[16] = {};
    // The raw call stores the 16 bytes as if already compressed. They could not fill 900,000,000
    // pixels, so only the declared size can lead to the expected message.
    TIFFWriteRawStrip(tif, 0, bytes, sizeof bytes);
    TIFFWriteDirectory(tif);
    TIFFClose(tif);
    CQvImageFIImpl image(true);
    EXPECT_EQ(image.Load(Path("huge.tif"), 0), 0);
    EXPECT_NE(LastImageMessage().find("too large"), std::string::npos) << LastImageMessage();

    // A PNG header claiming 20,000 x 20,000: the header-only load says so.
    imagetest::WritePicture(Path("small.png"), FIF_PNG, 8, 8, 24);
    std::ifstream in(Path("small.png"), std::ios::binary);
    std::string data((std::istreambuf_iterator<char>(in)), {});
    // PNG stores sizes with the high byte first, and 0x4E20 is 20,000. Width and height start at
    // byte 16, after the 8-byte signature, the chunk length and the chunk type.
    const unsigned char size[8] = {0, 0, 0x4E, 0x20, 0, 0, 0x4E, 0x20};
    data.replace(16, 8, reinterpret_cast<const char*>(size), 8);
    uint32_t crc = 0xFFFFFFFFu;  // the IHDR chunk's CRC-32 over type and data
    // Bytes 12 to 28 are the chunk type (4) and its data (13); the length field before them is not
    // part of the sum. With a stale CRC the file would be rejected for that, before its size
    // mattered.
    for (size_t i = 12; i < 29; ++i) {
        crc ^= uint8_t(data[i]);
        // Subtracting the low bit from 0 gives a mask of all ones or all zeros, so the polynomial
        // is applied only when that bit is set.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    crc ^= 0xFFFFFFFFu;
    // The CRC follows the data at bytes 29 to 32, high byte first.
    for (int k = 0; k < 4; ++k)
        data[size_t(29 + k)] = char(crc >> (24 - 8 * k));
    qvtest::WriteText(Path("big.png"), data);
    EXPECT_EQ(image.Load(Path("big.png"), 0), 0);
    EXPECT_NE(LastImageMessage().find("too large"), std::string::npos);
}

TEST_F(QvImageTest, SaveConvertsAndAFailedWriteKeepsTheOldFile)
{
    // A 32-bit page (a loaded file's alpha is laid over white at the load).
    imagetest::WritePicture(Path("deep.bmp"), FIF_BMP, 20, 10, 32);
    // A 40-byte header and 20 x 10 pixels of 4 bytes. Rows of 32-bit pixels need no padding.
    std::vector<uint8_t> dib(40 + 20 * 10 * 4, 0x5A);
    BITMAPINFOHEADER header{};
    header.biSize = 40;
    header.biWidth = 20;
    header.biHeight = 10;
    header.biPlanes = 1;
    header.biBitCount = 32;
    std::memcpy(dib.data(), &header, 40);
    CQvImageFIImpl image(false);
    ASSERT_EQ(image.LoadFromBitmap(dib.data(), dib.size()), 1);
    // If the source did not have 32 bits here, the 24 bits found in the saved file would say
    // nothing about a conversion.
    ASSERT_EQ(FreeImage_GetBPP(image.GetFIBITMAP()), 32u);
    ASSERT_NE(image.Save(Path("out.png"), false), 0);
    FIBITMAP* png = FreeImage_Load(FIF_PNG, Path("out.png").c_str());
    ASSERT_NE(png, nullptr);
    EXPECT_EQ(FreeImage_GetBPP(png), 24u);
    FreeImage_Unload(png);

    EXPECT_EQ(image.Save(Path("out.xyz"), false), 0);
    EXPECT_EQ(LastImageMessage(), "File \"" + Path("out.xyz") + "\" cannot be saved. It is not in the required format.");

    // min-is-black 1-bit to JPEG: 8-bit grey.
    imagetest::WriteBilevelTiff(Path("mono.tif"), 16, 16, 1, 1);
    ASSERT_EQ(image.Load(Path("mono.tif"), 0), 1);
    ASSERT_NE(image.Save(Path("mono.jpg"), true), 0);
    FIBITMAP* jpg = FreeImage_Load(FIF_JPEG, Path("mono.jpg").c_str());
    ASSERT_NE(jpg, nullptr);
    // JPEG cannot hold 1-bit pixels, so the page has to be widened before it is written.
    EXPECT_EQ(FreeImage_GetBPP(jpg), 8u);
    FreeImage_Unload(jpg);

    const std::string before = qvtest::ReadText(Path("out.png"));
    // A different picture is loaded, so a write that did reach out.png would change its bytes.
    ASSERT_EQ(image.Load(Path("deep.bmp"), 0), 1);
    // The save is broken off while writing, while flushing and at the rename. Each round has its
    // own file system object, so the fault of one does not carry over into the next.
    for (auto op : {platform::fs::Op::Write, platform::fs::Op::Flush, platform::fs::Op::Rename}) {
        platform::fs::FaultyFileSystem faulty;
        faulty.FailNth(op, 1, ENOSPC, "out");
        EXPECT_EQ(image.Save(Path("out.png"), false), 0) << platform::fs::OpName(op);
        EXPECT_FALSE(LastImageMessage().empty());
        EXPECT_EQ(qvtest::ReadText(Path("out.png")), before);
    }
    // The four are deep.bmp, out.png, mono.tif and mono.jpg. The refused out.xyz must not have
    // been created either.
    EXPECT_EQ(qvtest::FolderNames(m_dir.Path()).size(), 4u);  // no temporaries left
}

TEST_F(QvImageTest, LoadFromBitmapChecksThePackedDib)
{
    // Rows are padded to a multiple of 4 bytes: 5 pixels of 3 bytes make 15, rounded up to 16. The
    // whole block is 40 + 3 x 16 = 88 bytes.
    const int w = 5, h = 3, stride = 16;
    std::vector<uint8_t> dib(40 + size_t(stride) * h);
    BITMAPINFOHEADER header{};
    header.biSize = 40;
    header.biWidth = w;
    header.biHeight = -h;  // top-down
    header.biPlanes = 1;
    header.biBitCount = 24;
    std::memcpy(dib.data(), &header, 40);
    dib[40] = 0x11;  // first row, first pixel's blue
    CQvImageFIImpl image(false);
    ASSERT_EQ(image.LoadFromBitmap(dib.data(), dib.size()), 1);
    EXPECT_EQ(image.GetSize().Width, w);
    // The first row of a top-down block is the top of the picture, which in FreeImage is the last
    // scan line.
    EXPECT_EQ(FreeImage_GetScanLine(image.GetFIBITMAP(), h - 1)[0], 0x11);

    // Each case breaks one rule. One byte less than 88 cuts into the last row, and 100,000 x
    // 100,000 pixels would need about 30 GB, a size that does not fit in 32 bits.
    struct Case {
        const char* what;
        int32_t width, height;
        uint16_t bpp;
        size_t size;
    } refused[] = {{"rows past the block", w, h, 24, dib.size() - 1},
                   {"no width", 0, h, 24, dib.size()},
                   {"odd depth", w, h, 7, dib.size()},
                   {"huge", 100000, 100000, 24, dib.size()}};
    for (const auto& c : refused) {
        header.biWidth = c.width;
        header.biHeight = c.height;
        header.biBitCount = c.bpp;
        std::memcpy(dib.data(), &header, 40);
        EXPECT_EQ(image.LoadFromBitmap(dib.data(), c.size), 0) << c.what;
    }
}

TEST_F(QvImageTest, MultiPageFormatsStopAtTheFirstUnregisteredPlugin)
{
    EXPECT_EQ(CQvImageFIImpl::IsMultiPage(FIF_TIFF), 1);
    EXPECT_EQ(CQvImageFIImpl::IsMultiPage(FIF_PNG), 0);
    const int jbig2 = g_jbig2Format;
    // With JBIG2 marked as unregistered, the PEX and PDF formats are no longer reported as
    // multi-page either, though their own numbers are unchanged.
    g_jbig2Format = -1;
    EXPECT_EQ(CQvImageFIImpl::IsMultiPage(g_pexFormat), 0);
    EXPECT_EQ(CQvImageFIImpl::IsMultiPage(g_pdfFormat), 0);
    // The number is shared by the whole process, so it is put back for the tests that follow.
    g_jbig2Format = jbig2;
    EXPECT_EQ(CQvImageFIImpl::IsMultiPage(g_pexFormat), 1);
}

}  // namespace

namespace {

// A hilite that equals any other of the same colour, whatever its page, so a separate key object
// can find it. It starts on page 0, and the test sets m_page where it needs another.
class KeyHilite : public QvImage::CPageHilite {
public:
    explicit KeyHilite(COLORREF c) : CPageHilite(0, c, {1, 1, 2, 2}) {}
    bool IsSameKind(const CPageHilite& o) const override { return dynamic_cast<const KeyHilite*>(&o) != nullptr; }
    bool IsEqual(const CPageHilite& o) const override { return o.m_colour == m_colour; }
};

TEST_F(QvImageTest, HilitesFoundOnAnyPageAndSurviveTheirImage)
{
    imagetest::WriteBilevelTiff(Path("three.tif"), 16, 16, 3, 0);
    // The test holds its own reference, so the hilite outlives the image in the block below.
    auto survivor = std::make_shared<KeyHilite>(7);
    int pageChanges = 0;
    {
        CQvImageFIImpl image(true);
        ASSERT_EQ(image.Load(Path("three.tif"), 0), 1);
        image.GetHilitesProvider()->ChangedSignal().connect([&](CPageHilites&, CPageHilite&) { ++pageChanges; });
        // The page is set before AddHilite, so that the hilite belongs to page 2 while page 0 is
        // the one shown.
        survivor->m_page = 2;
        ASSERT_TRUE(image.AddHilite(survivor));
        KeyHilite key(7);
        // Page -1 makes the search cover all pages.
        key.m_page = -1;
        HilitePtr found;
        EXPECT_TRUE(image.FindHilite(key, found));
        EXPECT_EQ(found, survivor);
        // The change travels from the hilite through its page's list to the provider's signal, and
        // is counted once.
        survivor->NotifyChanged();
        EXPECT_EQ(pageChanges, 1);
    }
    survivor->NotifyChanged();  // its list is gone with the image
    EXPECT_EQ(pageChanges, 1);
}

}  // namespace
