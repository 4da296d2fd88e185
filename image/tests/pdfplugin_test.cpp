/*
 * Runs the PDF plug-in through FreeImage's own calls and checks formats, page sizes, pixels,
 * settings and error messages. PdfFormat registers the plug-in once for the process, and MemoryPdf
 * feeds it PDF bytes through FreeImage memory streams. FreeImage's messages go through Collect
 * into g_messages, which the tests search, so a test clears the list before a step whose messages
 * it judges. The fixture builds a two-page file for each test and skips the test when mutool is
 * absent. PIXEL_LIMIT is picked up in PDFInit, so a changed setting counts only after
 * ReadSettingsAgain.
 */
#include "image/plugins.h"
#include "pdffixture.h"
#include "platform/registry/registry.h"
#include "testsupport/env.h"
#include "testsupport/pdfobjects.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace reg = platform::registry;

namespace {

std::vector<std::string> g_messages;

void Collect(FREE_IMAGE_FORMAT, const char* message) { g_messages.push_back(message); }

// FreeImage with our plug-in, registered once as the program does.
int PdfFormat()
{
    // The static initialiser runs on the first call only. A second registration would add a
    // further format number for the same plug-in. FreeImage must be initialised first, because
    // registering adds to the plug-in list that this call builds.
    static int format = [] {
        FreeImage_Initialise(FALSE);
        FreeImage_SetOutputMessage(Collect);
        // With null for the format, description, extension and pattern, FreeImage asks the
        // plug-in's own callbacks for them, which is what the registration test reads back.
        return static_cast<int>(FreeImage_RegisterLocalPlugin(PDFInit, nullptr, nullptr, nullptr, nullptr));
    }();
    return format;
}

// A PDF in memory, opened as FreeImage opens files: through I/O functions.
class MemoryPdf {
public:
    explicit MemoryPdf(const std::string& bytes) : m_bytes(bytes)
    {
        // FreeImage reads a wrapped buffer in place and takes no copy, so the stream must point
        // into m_bytes and not into the caller's string.
        m_memory = FreeImage_OpenMemory(reinterpret_cast<BYTE*>(m_bytes.data()), static_cast<DWORD>(m_bytes.size()));
    }
    ~MemoryPdf()
    {
        // The multi-page bitmap reads its pages from m_memory, so it is closed before the stream,
        // and both before m_bytes is destroyed.
        if (m_multi) FreeImage_CloseMultiBitmap(m_multi);
        FreeImage_CloseMemory(m_memory);
    }
    // The caller owns the returned bitmap and unloads it. Null means the load failed.
    FIBITMAP* LoadSingle(int flags = 0)
    {
        return FreeImage_LoadFromMemory(static_cast<FREE_IMAGE_FORMAT>(PdfFormat()), m_memory, flags);
    }
    FIMULTIBITMAP* Multi(int flags = 0)
    {
        // The first successful open is kept, so the flags of later calls have no effect. After a
        // failed open m_multi stays null and the next call tries again.
        if (!m_multi)
            m_multi = FreeImage_LoadMultiBitmapFromMemory(static_cast<FREE_IMAGE_FORMAT>(PdfFormat()), m_memory, flags);
        return m_multi;
    }
    FIMEMORY* Memory() { return m_memory; }

private:
    std::string m_bytes;
    FIMEMORY* m_memory = nullptr;
    FIMULTIBITMAP* m_multi = nullptr;
};

struct Size {
    unsigned width, height;
    bool operator==(const Size&) const = default;
};

Size SizeOf(FIBITMAP* dib)
{
    // A failed load compares as 0 x 0, so the size check reports it and the test need not guard
    // the pointer first.
    return dib ? Size{FreeImage_GetWidth(dib), FreeImage_GetHeight(dib)} : Size{0, 0};
}

// A page as an outside renderer would give it: rows from the top, R G B.
qvtest::RgbImage ToRgb(FIBITMAP* dib)
{
    // The bitmap must have 24 bits per pixel, as the three-byte steps below assume.
    qvtest::RgbImage image;
    image.width = static_cast<int>(FreeImage_GetWidth(dib));
    image.height = static_cast<int>(FreeImage_GetHeight(dib));
    image.pixels.resize(static_cast<size_t>(image.width) * image.height * 3);
    for (int y = 0; y < image.height; ++y) {
        const BYTE* row = FreeImage_GetScanLine(dib, image.height - 1 - y);
        for (int x = 0; x < image.width; ++x) {
            uint8_t* p = &image.pixels[(static_cast<size_t>(y) * image.width + x) * 3];
            // The FI_RGBA constants give each colour's byte offset in FreeImage's
            // platform-dependent order, so the result is R G B whatever that order is.
            p[0] = row[x * 3 + FI_RGBA_RED];
            p[1] = row[x * 3 + FI_RGBA_GREEN];
            p[2] = row[x * 3 + FI_RGBA_BLUE];
        }
    }
    return image;
}

bool SawMessage(const std::string& part)
{
    // A part of the text is enough, and every message since the last clear is searched, not just
    // the newest.
    for (const std::string& m : g_messages)
        if (m.find(part) != std::string::npos) return true;
    return false;
}

class PdfPlugin : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed assertion or a skip in SetUp also keeps the test body from running.
        ASSERT_GE(PdfFormat(), 0);
        if (!qvtest::ToolAvailable("mutool")) GTEST_SKIP() << "mutool not installed";
        g_messages.clear();
        // The second page is 200 x 100 points with its left half green. Its odd scaled size,
        // unlike the first page's, shows how sizes are rounded.
        auto pdf = qvtest::MakePdf(dir, "letter.pdf",
                                   {qvtest::kLetterPage, "%%MediaBox 0 0 200 100\n0 1 0 rg 0 0 100 100 re f\n"});
        ASSERT_TRUE(pdf);
        letter = qvtest::ReadText(*pdf);
        letterPath = *pdf;
    }
    // PDFInit reads PIXEL_LIMIT; run it again after changing the value.
    void ReadSettingsAgain()
    {
        // The callbacks land in a throwaway table. Only PDFInit's second look at the setting is
        // wanted here, and it gets the same format number as at registration.
        Plugin plugin{};
        PDFInit(&plugin, PdfFormat());
    }

    qvtest::TempDir dir{"qvpdfplugin-"};
    std::string letter, letterPath;
};

TEST_F(PdfPlugin, RegistersAsAReaderOfPdfFiles)
{
    FREE_IMAGE_FORMAT fif = static_cast<FREE_IMAGE_FORMAT>(PdfFormat());
    EXPECT_EQ(QvImage::g_pdfFormat, PdfFormat());
    EXPECT_EQ(FreeImage_GetFIFFromFormat("PDF"), fif);
    EXPECT_STREQ(FreeImage_GetFIFDescription(fif), "Portable Document Format");
    EXPECT_STREQ(FreeImage_GetFIFExtensionList(fif), "pdf");
    MemoryPdf pdf(letter);
    EXPECT_EQ(FreeImage_GetFileTypeFromMemory(pdf.Memory(), 0), fif);
    // This begins with "%P" as a PDF does, so a signature check that stopped after two characters
    // would accept it.
    MemoryPdf notPdf("%PNG not a pdf");
    EXPECT_NE(FreeImage_GetFileTypeFromMemory(notPdf.Memory(), 0), fif);

    // Nothing is written: the save fails.
    FIBITMAP* page = pdf.LoadSingle();
    ASSERT_TRUE(page);
    FIMEMORY* out = FreeImage_OpenMemory();
    EXPECT_FALSE(FreeImage_SaveToMemory(fif, page, out, 0));
    FreeImage_CloseMemory(out);
    FreeImage_Unload(page);
}

// The single-page load (page -1) gives the first page; letter paper comes
// out 2549 x 3299 at 300 dpi and 816 x 1056 for display.
TEST_F(PdfPlugin, RendersPagesAtPrintAndDisplayScale)
{
    MemoryPdf pdf(letter);
    FIBITMAP* print = pdf.LoadSingle();
    ASSERT_TRUE(print);
    // Letter paper is 612 x 792 points. 612 x 4.1666665 is just under 2550 and 792 x 4.1666665
    // just under 3300, and both are truncated. The extra parentheses keep the comma in the braces
    // from splitting the macro's arguments.
    EXPECT_EQ(SizeOf(print), (Size{2549, 3299}));
    EXPECT_EQ(FreeImage_GetBPP(print), 24u);
    // FreeImage gives a new bitmap 2835 dots per metre, and 2835 x 4.1666665 = 11812.4995 is cut
    // to 11812. A direct conversion of 300 dpi would give 11811.
    EXPECT_EQ(FreeImage_GetDotsPerMeterX(print), 11812u);  // FreeImage's 72 dpi, scaled
    // The tag belongs to the bitmap, so its value is read before the page is unloaded.
    FITAG* tag = nullptr;
    ASSERT_TRUE(FreeImage_GetMetadata(FIMD_CUSTOM, print, "OriginalRes", &tag));
    EXPECT_EQ(*static_cast<const double*>(FreeImage_GetTagValue(tag)), 300.0);

    auto mutool = qvtest::MutoolDraw300(dir, letterPath);
    ASSERT_TRUE(mutool);
    qvtest::RgbImage ours = ToRgb(print);
    // Two renderers need not agree on every pixel, so a small share below 0.002 is let through.
    EXPECT_LT(qvtest::ShareDiffering(ours, *mutool), 0.002);
    EXPECT_EQ(std::memcmp(ours.At(2548, 0), "\xff\xff\xff", 3), 0);  // unpainted is white
    FreeImage_Unload(print);

    FIMULTIBITMAP* multi = pdf.Multi(0x1);
    ASSERT_TRUE(multi);
    EXPECT_EQ(FreeImage_GetPageCount(multi), 2);
    // Display scale is 96/72. The second page gives 200 x 96/72 = 266.67 and 100 x 96/72 = 133.33,
    // truncated to 266 x 133.
    struct {
        int page;
        Size size;
    } pages[] = {{0, {816, 1056}}, {1, {266, 133}}};
    for (const auto& p : pages) {
        FIBITMAP* dib = FreeImage_LockPage(multi, p.page);
        EXPECT_EQ(SizeOf(dib), p.size) << p.page;
        // FALSE says the page was not changed, so nothing is to be written back.
        if (dib) FreeImage_UnlockPage(multi, dib, FALSE);
    }
    EXPECT_FALSE(FreeImage_LockPage(multi, 2));
}

TEST_F(PdfPlugin, PixelLimitShrinksOnlyDisplayPages)
{
    qvtest::TempDir registry("qvpdfreg-");
    // The registry is pointed at an empty folder of this test's own. Stores are closed after the
    // variable is set, so that none opened earlier stays in use.
    qvtest::ScopedEnv env("QUOVELLA_REGISTRY_DIR", registry.Path().c_str());
    reg::CloseStores();
    // The order of the cases matters, since the stored value lasts from one to the next: "no key"
    // has to come first, and each later case overwrites the value before it. Zero and text give
    // the same size as no key at all.
    struct Case {
        const char* what;
        std::optional<uint32_t> dword;
        const char* text;
        Size display;
    } cases[] = {
        {"no key", std::nullopt, nullptr, {816, 1056}},
        {"100, raised to 53856", 100u, nullptr, {235, 304}},
        {"zero", 0u, nullptr, {816, 1056}},
        {"text", std::nullopt, "100", {816, 1056}},
    };
    for (const Case& c : cases) {
        if (c.dword || c.text) {
            reg::HKEY key = nullptr;
            ASSERT_EQ(reg::CreateKey(reg::HKEY_CURRENT_USER, "Software\\Quovella", reg::KEY_ALL_ACCESS, &key), 0);
            if (c.dword) {
                ASSERT_EQ(reg::SetDword(key, "PIXEL_LIMIT", *c.dword), 0);
            }
            if (c.text) {
                ASSERT_EQ(reg::SetString(key, "PIXEL_LIMIT", c.text), 0);
            }
            reg::CloseKey(key);
        }
        // This goes between storing the value and loading, or the page would still be drawn with
        // the setting of the case before.
        ReadSettingsAgain();
        MemoryPdf pdf(letter);
        FIBITMAP* display = pdf.LoadSingle(0x1);
        EXPECT_EQ(SizeOf(display), c.display) << c.what;
        // The print page is loaded under the same setting as the display page and must keep its
        // full size in every case.
        FIBITMAP* print = pdf.LoadSingle(0);
        EXPECT_EQ(SizeOf(print), (Size{2549, 3299})) << c.what;
        FreeImage_Unload(display);
        FreeImage_Unload(print);
    }
    // The value is removed and the settings read again while the test's registry is still in use,
    // so later tests do not inherit a small limit.
    reg::DeleteTree(reg::HKEY_CURRENT_USER, "Software\\Quovella");
    ReadSettingsAgain();
    reg::CloseStores();
}

TEST_F(PdfPlugin, DamagedFilesAndMissingPagesFailWithAReason)
{
    // The header is right and the rest is not, so the file type is recognised and the failure
    // comes only when the document is opened.
    MemoryPdf damaged("%PDF-1.7\nthis is not the rest of a PDF file\n");
    EXPECT_EQ(FreeImage_GetFileTypeFromMemory(damaged.Memory(), 0), PdfFormat());  // valid by its header
    EXPECT_FALSE(damaged.LoadSingle());
    EXPECT_TRUE(SawMessage("<OpenContentErr>eOpenFailContentDamaged</OpenContentErr>FreeImage Open() unable to open PDF document."));

    g_messages.clear();
    MemoryPdf pdf(letter);
    FIMULTIBITMAP* multi = pdf.Multi();
    ASSERT_TRUE(multi);
    EXPECT_FALSE(FreeImage_LockPage(multi, 5));  // FreeImage itself refuses pages past the count
    // The single-page load shares the stream with the multi-page bitmap that is still open.
    FIBITMAP* past = FreeImage_LoadFromMemory(static_cast<FREE_IMAGE_FORMAT>(PdfFormat()), pdf.Memory(), 0);
    EXPECT_TRUE(past);  // page -1: the first
    FreeImage_Unload(past);
}

// FreeImage follows a failed Open with PageCount, Load and Close without
// data: the last message is still why the file did not open. Without a
// failed Open before it, missing data is still complained of.
TEST_F(PdfPlugin, AFailedOpenKeepsItsReasonAsTheLastMessage)
{
    const std::string reason =
        "<OpenContentErr>eOpenFailContentDamaged</OpenContentErr>FreeImage Open() unable to open PDF document.";
    {
        // The inner block makes the destructor close the multi-page bitmap before the messages are
        // checked, so a complaint from Close would show up as the last one.
        MemoryPdf damaged("%PDF-1.7\nthis is not the rest of a PDF file\n");
        // FreeImage may return null or a bitmap without pages for a file that fails to open. Both
        // are accepted, but the second must offer nothing to lock.
        if (FIMULTIBITMAP* multi = damaged.Multi()) {
            EXPECT_EQ(FreeImage_GetPageCount(multi), 0);
            EXPECT_FALSE(FreeImage_LockPage(multi, 0));
        }
    }
    ASSERT_FALSE(g_messages.empty());
    EXPECT_EQ(g_messages.back(), reason);
    EXPECT_FALSE(SawMessage("data is invalid"));

    g_messages.clear();
    MemoryPdf damaged("%PDF-1.7\nthis is not the rest of a PDF file\n");
    EXPECT_FALSE(damaged.LoadSingle());
    ASSERT_FALSE(g_messages.empty());
    EXPECT_EQ(g_messages.back(), reason);

    g_messages.clear();
    MemoryPdf pdf(letter);
    FIBITMAP* page = pdf.LoadSingle();  // a good open clears the failure
    ASSERT_TRUE(page);
    FreeImage_Unload(page);
    Plugin plugin{};
    PDFInit(&plugin, PdfFormat());
    // Close is called directly with null data. As the open before it succeeded, there is no
    // earlier reason to protect and the complaint must appear.
    plugin.close_proc(nullptr, nullptr, nullptr);
    EXPECT_TRUE(SawMessage("FreeImage Close() PDF plugin data is invalid"));
}

// The document kept between FreeImage's page locks serves only the same
// bytes: two files of the same length told apart, each page its own.
TEST_F(PdfPlugin, TheKeptDocumentServesOnlyItsOwnFile)
{
    // One page filled with a colour; the two files differ in that alone.
    auto solid = [](const std::string& colour) {
        const std::string content = colour + " rg 0 0 72 72 re f\n";
        // The references 2 0 R, 3 0 R and 4 0 R depend on the order of this array, with the
        // catalog as object 1.
        const std::string objects[] = {
            "<< /Type /Catalog /Pages 2 0 R >>",
            "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 72 72] /Contents 4 0 R >>",
            "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "endstream",
        };
        return qvtest::PdfOfObjects({std::begin(objects), std::end(objects)}, "1.4");
    };
    const std::string green = solid("0 1 0"), red = solid("1 0 0");
    // Equal lengths are the point of the test: a kept document matched by length alone would be
    // served for the wrong file.
    ASSERT_EQ(green.size(), red.size());
    MemoryPdf greenFile(green), redFile(red);
    MemoryPdf* files[] = {&greenFile, &redFile};
    // The turns go green, red, green, red, so each file is also returned to after the other one
    // has been loaded.
    for (int turn = 0; turn < 4; ++turn) {
        FIBITMAP* dib = files[turn % 2]->LoadSingle();
        ASSERT_TRUE(dib) << turn;
        // The colour fills the whole page, so one pixel well inside it is enough.
        const BYTE* pixel = FreeImage_GetScanLine(dib, 100) + 100 * 3;
        EXPECT_EQ(pixel[FI_RGBA_RED], turn % 2 ? 255 : 0) << turn;
        EXPECT_EQ(pixel[FI_RGBA_GREEN], turn % 2 ? 0 : 255) << turn;
        FreeImage_Unload(dib);
    }
}

// A 200-inch page would take 10.8 GB at 300 dpi: refused before any pixel
// is made, while its size can still be read.
TEST_F(PdfPlugin, RefusesPagesAboveThePixelCeiling)
{
    // 14400 points at 72 to the inch make the 200 inches.
    auto pdf = qvtest::MakePdf(dir, "huge.pdf", {"%%MediaBox 0 0 14400 14400\n0 0 1 rg 0 0 100 100 re f\n"});
    ASSERT_TRUE(pdf);
    MemoryPdf huge(qvtest::ReadText(*pdf));
    EXPECT_FALSE(huge.LoadSingle());
    EXPECT_TRUE(SawMessage("too large"));
    // With FIF_LOAD_NOPIXELS the load returns a bitmap that has a size but no pixel memory, so the
    // ceiling does not apply.
    FIBITMAP* header = huge.LoadSingle(FIF_LOAD_NOPIXELS);
    ASSERT_TRUE(header);
    EXPECT_FALSE(FreeImage_HasPixels(header));
    EXPECT_EQ(SizeOf(header), (Size{59999, 59999}));  // 14400 x 4.1666665, truncated
    FreeImage_Unload(header);
    // At 24 bits this would still need about 1.1 GB. The refusal returns null, so there is nothing
    // to unload.
    FIBITMAP* display = huge.LoadSingle(0x1);  // 19200 x 19200 is still too large
    EXPECT_FALSE(display);
}

}  // namespace
