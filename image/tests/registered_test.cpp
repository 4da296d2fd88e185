// The multi-page image and the image manager over the JBIG2, PDF and
// portable exhibit plug-ins as start-up registers them.
#include "image/bitmapio.h"
#include "image/imagedefaults.h"
#include "image/imagemanager.h"
#include "image/pdfexportoptions.h"
#include "image/plugins.h"
#include "image/qvimagefi.h"
#include "image/tests/imagetestkit.h"
#include "pdffixture.h"
#include "platform/fs/faultfs.h"
#include "platform/jbig2/jb2encoder.h"
#include "platform/jbig2/testpages.h"
#include "platform/registry/registry.h"
#include "testsupport/files.h"
#include "testsupport/logwatch.h"
#include "testsupport/tool.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include <sys/stat.h>

#include <cstring>
#include <optional>

using namespace QvImage;
namespace reg = platform::registry;

namespace {

class RegisteredPlugins : public ::testing::Test {
protected:
    std::string Path(const std::string& name) const { return m_dir.Path() + "/" + name; }
    static std::string Read(const std::string& path) { return qvtest::ReadText(path); }
    // A PDF whose pages are w x h points each, with a black box on each.
    std::optional<std::string> Pdf(const std::string& name, const std::vector<std::pair<int, int>>& sizes)
    {
        std::vector<std::string> pages;
        for (auto [w, h] : sizes)
            pages.push_back("%%MediaBox 0 0 " + std::to_string(w) + " " + std::to_string(h) +
                            "\n0 g 10 10 20 20 re f\n");
        return qvtest::MakePdf(m_dir, name, pages);
    }
    qvtest::TempDir m_dir{"qvregistered-"};
};

bool Shows(FIBITMAP* b, const qvjb2::TestPage& page)
{
    if (!b || FreeImage_GetWidth(b) != page.width || FreeImage_GetHeight(b) != page.height)
        return false;
    for (uint32_t y = 0; y < page.height; ++y)
        for (uint32_t x = 0; x < page.width; ++x)
            if (imagetest::IsBlack(b, int(x), int(y)) != (page.Pixel(x, y) == 1))
                return false;
    return true;
}

TEST_F(RegisteredPlugins, IsJbig2FormatGoesByTheRegisteredExtensions)
{
    ASSERT_NE(g_jbig2Format, -1);
    const struct {
        const char* name;
        bool jbig2;
    } cases[] = {{"page.jb2", true}, {"C:\\exhibits\\PAGE.JB2", true}, {"page.jbig2", true},
                 {"page.jb2.tif", false}, {"page.tif", false}, {"page.pdf", false}, {"", false}};
    for (const auto& c : cases)
        EXPECT_EQ(IsJbig2Format(c.name), c.jbig2) << c.name;
}

TEST_F(RegisteredPlugins, Jbig2FilePagesFlipThroughTheMultiPagePath)
{
    std::vector<qvjb2::TestPage> pages;
    std::vector<qvjb2::EncodedPage> encoded;
    for (uint32_t k = 0; k < 3; ++k) {
        pages.push_back(qvjb2::MakeTextPage(120 + 8 * k, 90, 40 + k));
        const auto& p = pages.back();
        encoded.push_back(qvjb2::EncodePage(p.bits.data(), p.stride, p.width, p.height));
    }
    for (bool sequential : {true, false}) {
        SCOPED_TRACE(sequential ? "sequential" : "random access");
        qvjb2::FileOptions options;
        options.sequential = sequential;
        const std::vector<uint8_t> bytes = qvjb2::WriteFile(encoded, options);
        qvtest::WriteText(Path("three.jb2"), std::string(bytes.begin(), bytes.end()));

        CQvImageFIImpl image(true);
        ASSERT_EQ(image.Load(Path("three.jb2"), 2), 1) << LastImageMessage();
        EXPECT_EQ(image.GetFormat(), g_jbig2Format);
        EXPECT_EQ(image.IsMultiPage(), 1);
        EXPECT_EQ(image.GetPageCount(), 3);
        EXPECT_TRUE(Shows(image.GetFIBITMAP(), pages[2]));
        image.SetPage(0);
        EXPECT_TRUE(Shows(image.GetFIBITMAP(), pages[0]));
        image.SetPage(1);
        EXPECT_TRUE(Shows(image.GetFIBITMAP(), pages[1]));
        // Past the end: the current page stays.
        image.SetPage(3);
        EXPECT_EQ(image.GetPage(), 1);
    }
}

TEST_F(RegisteredPlugins, PdfOnTheSinglePageLoadShowsItsFirstPage)
{
    if (!qvtest::ToolOrSkip("mutool"))
        return;
    const auto pdf = Pdf("two.pdf", {{72, 144}, {144, 72}});
    ASSERT_TRUE(pdf);
    XFile file;
    ASSERT_TRUE(file.Open(*pdf, kXFileModeRead));
    // FreeImage asks a single-page load for page -1: the first page, at 300 dpi
    // (points times the float scale, truncated).
    FIBITMAP* b = LoadWithinCeiling(FREE_IMAGE_FORMAT(g_pdfFormat), XFileIO(), &file, 0);
    ASSERT_NE(b, nullptr) << LastImageMessage();
    EXPECT_EQ(FreeImage_GetWidth(b), 299u);
    EXPECT_EQ(FreeImage_GetHeight(b), 599u);
    FreeImage_Unload(b);
}

TEST_F(RegisteredPlugins, PdfMemberOfAnExhibitIsCachedAndPaged)
{
    if (!qvtest::ToolOrSkip("mutool"))
        return;
    const auto pdf = Pdf("doc.pdf", {{72, 144}, {144, 72}});
    ASSERT_TRUE(pdf);
    ASSERT_TRUE(imagetest::BuildPex(Path("doc.pex"), {{*pdf, 2}}));
    std::string cached;
    {
        CQvImageFIImpl image(false);
        EXPECT_TRUE(image.IsPDFSource(Path("doc.pex")));
        ASSERT_EQ(image.Load(Path("doc.pex"), 1), 1) << LastImageMessage();
        EXPECT_EQ(image.GetPageCount(), 2);
        EXPECT_EQ(image.GetFormat(), g_pdfFormat);
        EXPECT_EQ(FreeImage_GetWidth(image.GetFIBITMAP()), 599u);
        EXPECT_EQ(FreeImage_GetHeight(image.GetFIBITMAP()), 299u);
        image.SetPage(0);
        EXPECT_EQ(FreeImage_GetWidth(image.GetFIBITMAP()), 299u);
        cached = image.GetFileName();
        EXPECT_NE(cached, Path("doc.pex"));
        EXPECT_EQ(Read(cached), Read(*pdf));
    }
    EXPECT_FALSE(qvtest::Exists(cached)) << "the cached copy outlives its image";

    // A package whose PDF member is damaged fails with a reason.
    qvtest::WriteText(Path("bad.pdf"), "%PDF-1.4\nnot a document");
    ASSERT_TRUE(imagetest::BuildPex(Path("bad.pex"), {{Path("bad.pdf"), 1}}));
    CQvImageFIImpl image(false);
    EXPECT_EQ(image.Load(Path("bad.pex"), 0), 0);
    EXPECT_FALSE(LastImageMessage().empty());
}

// A page of the core as an outside renderer draws it: rows from the top,
// R G B, from the DIB the windows draw (its header and bits apart).
qvtest::RgbImage PageOf(CQvImageFIImpl& image)
{
    qvtest::RgbImage out;
    const BITMAPINFOHEADER* h = image.GetBitmapInfoHeader();
    const uint8_t* bits = image.GetBitmapBits();
    if (!h || !bits || h->biBitCount != 24)
        return out;
    out.width = h->biWidth;
    out.height = h->biHeight;
    const size_t pitch = (size_t(out.width) * 24 + 31) / 32 * 4;
    out.pixels.resize(size_t(out.width) * out.height * 3);
    for (int y = 0; y < out.height; ++y) {
        const uint8_t* row = bits + size_t(out.height - 1 - y) * pitch;
        for (int x = 0; x < out.width; ++x) {
            uint8_t* p = &out.pixels[(size_t(y) * out.width + x) * 3];
            p[0] = row[x * 3 + FI_RGBA_RED], p[1] = row[x * 3 + FI_RGBA_GREEN], p[2] = row[x * 3 + FI_RGBA_BLUE];
        }
    }
    return out;
}

// The core renders a PDF's pages into pixels of its own, not FreeImage's,
// and a page turned to is drawn over the memory of the page before when it
// fits: each page is painted white under its drawing (never left black or
// showing the page before it), as mutool draws it, and the page still
// clones, saves and reloads as any FreeImage bitmap does.
TEST_F(RegisteredPlugins, PdfPagesOfTheCoreMatchMutool)
{
    if (!qvtest::ToolOrSkip("mutool"))
        return;
    const auto pdf = qvtest::MakePdf(m_dir, "letter.pdf",
                                     {qvtest::kLetterPage, "%%MediaBox 0 0 200 100\n0 1 0 rg 0 0 100 100 re f\n",
                                      "%%MediaBox 0 0 612 792\n1 0 0 rg 72 72 200 200 re f\n"});
    ASSERT_TRUE(pdf);
    std::vector<qvtest::RgbImage> drawn;
    for (int page = 1; page <= 3; ++page) {
        auto image = qvtest::MutoolDraw300(m_dir, *pdf, page);
        ASSERT_TRUE(image);
        drawn.push_back(std::move(*image));
    }

    CQvImageFIImpl image(false);
    ASSERT_EQ(image.Load(*pdf, 0), 1) << LastImageMessage();
    EXPECT_EQ(image.GetFormat(), g_pdfFormat);
    EXPECT_EQ(image.GetPageCount(), 3);
    // Letter, smaller, letter again, and a letter page after a letter page.
    for (int page : {0, 1, 0, 2}) {
        SCOPED_TRACE("page " + std::to_string(page + 1));
        image.SetPage(page);
        ASSERT_EQ(image.GetPage(), page);
        const qvtest::RgbImage ours = PageOf(image);
        ASSERT_EQ(ours.width, page == 1 ? 833 : 2549);
        EXPECT_LT(qvtest::ShareDiffering(ours, drawn[size_t(page)]), 0.002);
        EXPECT_EQ(std::memcmp(ours.At(ours.width - 1, 0), "\xff\xff\xff", 3), 0) << "unpainted is white";
        EXPECT_NEAR(image.GetOriginalRes().Width, 300, 0.01);
    }

    // Saved through a clone of the page, and read back by FreeImage itself.
    ASSERT_EQ(image.Save(Path("page.png"), false), 1) << LastImageMessage();
    FIBITMAP* back = FreeImage_Load(FIF_PNG, Path("page.png").c_str());
    ASSERT_NE(back, nullptr);
    const qvtest::RgbImage ours = PageOf(image);
    ASSERT_EQ(FreeImage_GetWidth(back), unsigned(ours.width));
    ASSERT_EQ(FreeImage_GetBPP(back), 24u);
    for (int y : {0, 400, ours.height - 1}) {
        const BYTE* row = FreeImage_GetScanLine(back, ours.height - 1 - y);
        for (int x = 0; x < ours.width; x += 7)
            ASSERT_TRUE(row[x * 3 + FI_RGBA_RED] == ours.At(x, y)[0] && row[x * 3 + FI_RGBA_BLUE] == ours.At(x, y)[2])
                << x << "," << y;
    }
    FreeImage_Unload(back);

    // For display: screen resolution, from the same pages.
    CQvImageFIImpl shown(true);
    ASSERT_EQ(shown.Load(*pdf, 1), 1) << LastImageMessage();
    EXPECT_EQ(FreeImage_GetWidth(shown.GetFIBITMAP()), 266u);
    shown.SetPage(0);
    EXPECT_EQ(FreeImage_GetWidth(shown.GetFIBITMAP()), 816u);
}

TEST_F(RegisteredPlugins, SavePdfPageWritesTheOptionsFormat)
{
    if (!qvtest::ToolOrSkip("mutool"))
        return;
    const auto pdf = Pdf("two.pdf", {{72, 144}, {144, 72}});
    ASSERT_TRUE(pdf);
    ASSERT_EQ(mkdir(Path("out").c_str(), 0700), 0);
    struct Case {
        const char* what;
        int32_t type, colour, format;
        int page;
        FREE_IMAGE_FORMAT written;
        const char* name;
        unsigned bpp;
    } cases[] = {
        {"colour JPEG", 0, 0, 0, 0, FIF_JPEG, "p0.jpg", 24},
        {"grey JPEG", 0, 1, 0, 1, FIF_JPEG, "p1.jpg", 8},
        {"G4 TIFF", 1, 2, 0, 1, FIF_TIFF, "p1.tif", 1},
        {"LZW colour TIFF", 1, 0, 1, 0, FIF_TIFF, "p0.tif", 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pub4compat::CPdfExportOptions options(nullptr, false);
        options.PdfImageType = c.type;
        options.PdfColorFormat = c.colour;
        options.PdfImageFormat = c.format;
        options.ExportResolution = 96;
        std::string out;
        ASSERT_NE(CImageManager::SavePdfPageBackwardsCompatability(*pdf, Path("out"), out, c.page, options), 0);
        EXPECT_EQ(out, Path("out/") + c.name);
        FIBITMAP* b = FreeImage_Load(c.written, out.c_str());
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(FreeImage_GetBPP(b), c.bpp);
        EXPECT_EQ(FreeImage_GetWidth(b), c.page == 0 ? 299u : 599u);
        EXPECT_NEAR(FreeImage_GetDotsPerMeterX(b) * 0.0254, 96, 0.5);
        FreeImage_Unload(b);
    }

    pub4compat::CPdfExportOptions options(nullptr, false);
    std::string out;
    EXPECT_EQ(CImageManager::SavePdfPageBackwardsCompatability(*pdf, Path("out"), out, 2, options), 0);
    EXPECT_EQ(CImageManager::SavePdfPageBackwardsCompatability(Path("out/p0.jpg"), Path("out"), out, 0, options), 0);

    // A failed write leaves the page written before.
    const std::string before = Read(Path("out/p0.jpg"));
    {
        platform::fs::FaultyFileSystem fs;
        fs.FailNth(platform::fs::Op::Write, 1, ENOSPC);
        EXPECT_EQ(CImageManager::SavePdfPageBackwardsCompatability(*pdf, Path("out"), out, 0, options), 0);
    }
    EXPECT_EQ(Read(Path("out/p0.jpg")), before);
}

// A GIF of 4 x 4 frames of colour 0, each frame's descriptor giving the
// size asked: the pixels are coded as clear code and index, so the code
// width stays 3 bits.
std::string Gif(const std::vector<std::pair<uint16_t, uint16_t>>& frames)
{
    std::string g = "GIF89a";
    auto u16 = [&g](uint16_t v) { g += char(v & 0xFF), g += char(v >> 8); };
    u16(4), u16(4);
    g += {char(0x80), 0, 0};            // a global table of two colours
    g += std::string("\0\0\0\xff\xff\xff", 6);
    for (auto [w, h] : frames) {
        g += char(0x2C);
        u16(0), u16(0), u16(w), u16(h);
        g += char(0);
        g += char(2);                   // LZW minimum code size
        std::string data;
        uint32_t bits = 0, count = 0;
        auto code = [&](uint32_t c) {
            bits |= c << count;
            for (count += 3; count >= 8; count -= 8, bits >>= 8)
                data += char(bits & 0xFF);
        };
        for (int i = 0; i < 16; ++i)
            code(4), code(0);
        code(5);
        if (count)
            data += char(bits & 0xFF);
        g += char(data.size());
        g += data;
        g += char(0);
    }
    g += char(0x3B);
    return g;
}

// FreeImage asks libtiff for every EXIF tag of a TIFF, and libtiff answers
// each unknown one as an "internal error": those reach the log at debug,
// while a damaged TIFF's errors stay errors.
TEST_F(RegisteredPlugins, LibtiffTagLookupsLogAtDebugAndDamageAtError)
{
    // A grey page: FreeImage's reader is handed it (bilevel pages are not).
    imagetest::WritePicture(Path("page.tif"), FIF_TIFF, 64, 48, 8);
    const std::string bytes = Read(Path("page.tif"));
    // The directory follows the strip: half the file has none.
    qvtest::WriteText(Path("cut.tif"), bytes.substr(0, bytes.size() / 2));
    {
        qvtest::LogWatch log(0);
        CQvImageFIImpl image(true);
        ASSERT_EQ(image.Load(Path("page.tif"), 0), 1) << LastImageMessage();
        const std::string text = log.Text();
        EXPECT_NE(text.find("DEBUG qvsd : TIFFFieldWithTag: Internal error, unknown tag 0x"), std::string::npos);
        EXPECT_EQ(text.find("ERROR qvsd : TIFFFieldWithTag"), std::string::npos);
    }
    {
        // libtiff's own words for an EXIF tag it skips.
        qvtest::LogWatch log(0);
        TIFFErrorExt(nullptr, "TIFFFetchNormalTag",
                     "Defined set_field_type of custom tag %u (%s) is TIFF_SETGET_UNDEFINED and thus tag is not read "
                     "from file",
                     37500u, "MakerNote");
        const std::string text = log.Text();
        EXPECT_NE(text.find("DEBUG qvsd : TIFFFetchNormalTag: Defined set_field_type of custom tag 37500"),
                  std::string::npos)
            << text;
        // Other suites running beside this one write the same log.
        EXPECT_EQ(text.find("ERROR qvsd : TIFFFetchNormalTag"), std::string::npos) << text;
    }
    {
        qvtest::LogWatch log;
        CQvImageFIImpl image(true);
        EXPECT_EQ(image.Load(Path("cut.tif"), 0), 0);
        const std::string text = log.Text();
        EXPECT_NE(text.find("ERROR qvsd : TIFFReadDirectory: "), std::string::npos) << text;
    }
}

TEST_F(RegisteredPlugins, GifFramesAreSizeCheckedAndIconsRefused)
{
    // 12,000 x 12,000 is just above the page ceiling.
    qvtest::WriteText(Path("frames.gif"), Gif({{4, 4}, {12000, 12000}, {4, 4}}));
    ASSERT_TRUE(imagetest::BuildPex(Path("frames.pex"), {{Path("frames.gif"), 3}}));
    for (const char* name : {"frames.gif", "frames.pex"}) {
        SCOPED_TRACE(name);
        CQvImageFIImpl image(false);
        ASSERT_EQ(image.Load(Path(name), 0), 1) << LastImageMessage();
        EXPECT_EQ(image.GetPageCount(), 3);
        EXPECT_EQ(FreeImage_GetWidth(image.GetFIBITMAP()), 4u);
        image.SetPage(1);
        EXPECT_FALSE(image.IsLoaded());
        image.SetPage(2);
        EXPECT_TRUE(image.IsLoaded());
    }
    CQvImageFIImpl image(false);
    ASSERT_EQ(image.Load(Path("frames.gif"), 1), 0);
    EXPECT_NE(LastImageMessage().find("too large"), std::string::npos) << LastImageMessage();

    // FreeImage reads icons, but they are no kind of the image-file table.
    FIBITMAP* icon = FreeImage_Allocate(16, 16, 24);
    const std::vector<uint8_t> ico = EncodeBitmap(FIF_ICO, icon, 0);
    FreeImage_Unload(icon);
    ASSERT_FALSE(ico.empty());
    qvtest::WriteText(Path("a.ico"), std::string(ico.begin(), ico.end()));
    ASSERT_TRUE(imagetest::BuildPex(Path("icon.pex"), {{Path("a.ico"), 1}}));
    for (const char* name : {"a.ico", "icon.pex"}) {
        CQvImageFIImpl refused(false);
        EXPECT_EQ(refused.Load(Path(name), 0), 0) << name;
        EXPECT_FALSE(LastImageMessage().empty()) << name;
    }
}

// The exhibit plug-in reads its display limits at registration: set them,
// register again, and put them back after.
class ExhibitLimits : public RegisteredPlugins {
protected:
    void TearDown() override { Register(0, 0); }
    static void Register(uint32_t pixels, uint32_t dpi)
    {
        reg::HKEY key = nullptr;
        ASSERT_EQ(reg::CreateKey(reg::HKEY_CURRENT_USER, "Software\\Quovella", reg::KEY_ALL_ACCESS, &key),
                  reg::ERROR_SUCCESS);
        for (auto [name, value] : {std::pair{"PIXEL_LIMIT", pixels}, std::pair{"DPI_LIMIT", dpi}}) {
            if (value)
                ASSERT_EQ(reg::SetValue(key, name, reg::REG_DWORD, &value, 4), reg::ERROR_SUCCESS);
            else
                reg::DeleteValue(key, name);
        }
        reg::CloseKey(key);
        Plugin plugin{};
        PEXInit(&plugin, g_pexFormat);
    }
};

TEST_F(ExhibitLimits, RaisedToTheirFloors)
{
    const struct {
        uint32_t pixels, dpi, pixelLimit, dpmLimit;
    } cases[] = {{1000, 10, 53856, 1260}, {60000, 200, 60000, 7874}, {0, 0, 0, 0}};
    for (const auto& c : cases) {
        Register(c.pixels, c.dpi);
        EXPECT_EQ(PexPixelLimit(), c.pixelLimit) << c.pixels;
        EXPECT_EQ(PexDpmLimit(), c.dpmLimit) << c.dpi;
    }
}

TEST_F(ExhibitLimits, DisplayPagesOfSinglePageMembersAreRescaled)
{
    struct Case {
        const char* what;
        uint32_t pixels, dpi;
        unsigned dpm;
        bool display;
        unsigned width, height, shownDpm;
    } cases[] = {
        {"300 dpi down to 200", 0, 200, 11811, true, 400, 200, 7874},
        {"200 dpi member at the limit", 0, 200, 7874, true, 600, 300, 7874},
        {"area down to the pixel limit", 60000, 0, 2835, true, 346, 173, 1635},
        {"both limits", 60000, 200, 11811, true, 346, 173, 6818},
        {"not for display", 60000, 200, 11811, false, 600, 300, 11811},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Register(c.pixels, c.dpi);
        imagetest::WritePicture(Path("member.png"), FIF_PNG, 600, 300, 24, c.dpm);
        ASSERT_TRUE(imagetest::BuildPex(Path("one.pex"), {{Path("member.png"), 1}}));
        CQvImageFIImpl image(c.display);
        ASSERT_EQ(image.Load(Path("one.pex"), 0), 1) << LastImageMessage();
        FIBITMAP* b = image.GetFIBITMAP();
        EXPECT_EQ(FreeImage_GetWidth(b), c.width);
        EXPECT_EQ(FreeImage_GetHeight(b), c.height);
        EXPECT_NEAR(double(FreeImage_GetDotsPerMeterX(b)), c.shownDpm, 2);
        if (c.width != 600) {
            EXPECT_NEAR(image.GetOriginalRes().Width, c.dpm * 0.0254, 0.5);
        }
        QvImage::ReleaseKeptPexPackage();
    }
}

}  // namespace
