// The JBIG2 plug-in through FreeImage's own functions: registration, the
// file identification check, pages loaded singly and through multi-page
// handles, saves checked against jbig2dec, and every failure reported as a
// message with nothing raised into FreeImage.
#include "base/sdlogger.h"
#include "image/bitmapio.h"
#include "image/plugins.h"
#include "platform/fs/faultfs.h"
#include "platform/jbig2/jb2encoder.h"
#include "platform/jbig2/jb2kit.h"
#include "platform/jbig2/testpages.h"
#include "testsupport/files.h"
#include "testsupport/tool.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
using qvjb2::TestPage;

// Every text the plug-in reports, in order. The fixture empties it before each test, and loops
// that count messages empty it again for each case.
std::vector<std::string> g_messages;

// A null text is stored as an empty string, because building a std::string from null is undefined;
// the report still counts as one entry.
void DLL_CALLCONV CollectMessage(FREE_IMAGE_FORMAT, const char* text) { g_messages.push_back(text ? text : ""); }

// Registration runs once, on the first call, and later calls return the same id. The message
// callback goes in first, so a report made during registration is collected too.
FREE_IMAGE_FORMAT Format() {
    static const FREE_IMAGE_FORMAT fif = [] {
        FreeImage_SetOutputMessage(CollectMessage);
        return FreeImage_RegisterLocalPlugin(JBig2Init);
    }();
    return fif;
}

// The plug-in's own entry table, for the calls FreeImage never makes with
// the arguments a test needs (a page beyond the end).
Plugin Entries() {
    // Zeroed first, so an entry JBig2Init does not fill is null and not a stray pointer.
    Plugin p{};
    JBig2Init(&p, Format());
    return p;
}

// FreeImage reads and writes our files through this.
struct Stream : QvImage::MemoryStream {
    // FreeImage is handed the address of this member together with Handle(), so a Stream has to
    // outlive any multi-page handle opened on it.
    FreeImageIO io = QvImage::MemoryStream::IO();
    explicit Stream(Bytes b = {}) { bytes = std::move(b); }
};

// The caller owns the bitmap and unloads it. The default of 11811 dots per metre is 300 dpi (300 /
// 0.0254 = 11811.02).
FIBITMAP* ToBitmap(const TestPage& page, bool minIsBlack = false, unsigned dpm = 11811) {
    FIBITMAP* b = FreeImage_Allocate(int(page.width), int(page.height), 1);
    RGBQUAD* pal = FreeImage_GetPalette(b);
    // The palette index that shows black: 1 when the lowest index is white, 0 when it is black.
    // The pixel bits below are inverted to match, so both forms show the same page.
    const BYTE black = minIsBlack ? 0 : 1;
    pal[black].rgbRed = pal[black].rgbGreen = pal[black].rgbBlue = 0;
    pal[1 - black].rgbRed = pal[1 - black].rgbGreen = pal[1 - black].rgbBlue = 255;
    for (uint32_t y = 0; y < page.height; ++y) {
        // FreeImage keeps the bottom row first, so page row 0 goes to scan line height - 1.
        BYTE* line = FreeImage_GetScanLine(b, int(page.height - 1 - y));
        // Inverting whole bytes also flips the unused bits after the last column; ShowsPage stops
        // at the page width and never looks at them.
        for (uint32_t i = 0; i < page.stride; ++i)
            line[i] = minIsBlack ? BYTE(~page.bits[y * page.stride + i]) : page.bits[y * page.stride + i];
    }
    FreeImage_SetDotsPerMeterX(b, dpm);
    FreeImage_SetDotsPerMeterY(b, dpm);
    return b;
}

// Whether the bitmap shows the page's black pixels black, whatever its
// palette order.
bool ShowsPage(FIBITMAP* b, const TestPage& page) {
    // A null bitmap gives false, so the result of a failed load can be passed straight in.
    if (!b || FreeImage_GetWidth(b) != page.width || FreeImage_GetHeight(b) != page.height)
        return false;
    const RGBQUAD* pal = FreeImage_GetPalette(b);
    for (uint32_t y = 0; y < page.height; ++y) {
        const BYTE* line = FreeImage_GetScanLine(b, int(page.height - 1 - y));
        for (uint32_t x = 0; x < page.width; ++x) {
            // The leftmost pixel is the highest bit of its byte: x = 10 is in byte 1, shifted
            // right by 7 - 2 = 5.
            const int index = (line[x / 8] >> (7 - x % 8)) & 1;
            // Red alone decides black here, with 0 as black. The two sides are compared as truth
            // values, so a black pixel shown white fails just as a white one shown black does.
            if ((pal[index].rgbRed == 0) != (page.Pixel(x, y) == 1))
                return false;
        }
    }
    return true;
}

// A refused save gives an empty vector, which callers test before loading the result.
Bytes Save(FIBITMAP* b) {
    Stream s;
    if (!FreeImage_SaveToHandle(Format(), b, &s.io, s.Handle(), 0))
        return {};
    return s.bytes;
}

// Gives null when the load fails; otherwise the caller unloads the bitmap, which outlives the
// stream it was read from.
FIBITMAP* Load(const Bytes& file) {
    Stream s(file);
    return FreeImage_LoadFromHandle(Format(), &s.io, s.Handle(), 0);
}

Bytes MultiPageFile(const std::vector<TestPage>& pages, bool sequential) {
    std::vector<qvjb2::EncodedPage> encoded;
    for (const auto& p : pages)
        encoded.push_back(qvjb2::EncodePage(p.bits.data(), p.stride, p.width, p.height));
    qvjb2::FileOptions options;
    options.sequential = sequential;
    return qvjb2::WriteFile(encoded, options);
}

// The logger's configured file, or the default name when there is no logger or it has no name set.
std::string LogFile() {
    const std::string configured = CSDLogger::GetLogger() ? CSDLogger::GetLogger()->GetLogFileName() : "";
    return configured.empty() ? CSDLogger::DefaultLogFileName() : configured;
}

class Jbig2Plugin : public ::testing::Test {
protected:
    // FIF_UNKNOWN is -1, so a failed registration ends the test here, before its body uses the id.
    void SetUp() override {
        ASSERT_GE(Format(), 0);
        g_messages.clear();
    }
};

TEST_F(Jbig2Plugin, RegistersItsFormatAndExtensions) {
    EXPECT_EQ(QvImage::g_jbig2Format, Format());
    EXPECT_STREQ(FreeImage_GetFormatFromFIF(Format()), "JBIG2");
    EXPECT_STREQ(FreeImage_GetFIFDescription(Format()), "Joint Bi-level Image Group 2");
    EXPECT_STREQ(FreeImage_GetFIFExtensionList(Format()), "jb2,jbig2,jbg2");
    // The upper-case name shows that the extension lookup ignores case.
    EXPECT_EQ(FreeImage_GetFIFFromFilename("scan.JBG2"), Format());
}

TEST_F(Jbig2Plugin, ValidatesTheIdentificationFromTheStart) {
    // Nine pixels need two bytes a row. The temporary zero bytes live until the end of this full
    // expression, so the pointer passed to EncodePage stays valid while it runs.
    const Bytes good = qvjb2::WriteFile({qvjb2::EncodePage(Bytes(2, 0).data(), 2, 9, 1)});
    // The identification is eight bytes long; one bit is flipped in each in turn, so a check that
    // skipped any of them would accept a bad file.
    for (size_t i = 0; i < 8; ++i) {
        Bytes bad = good;
        bad[i] ^= 0x20;
        Stream s(bad);
        EXPECT_FALSE(FreeImage_ValidateFromHandle(Format(), &s.io, s.Handle())) << "byte " << i;
    }
    // One byte short of the identification: a short read has to count as no match.
    Stream shortFile(Bytes(good.begin(), good.begin() + 7));
    EXPECT_FALSE(FreeImage_ValidateFromHandle(Format(), &shortFile.io, shortFile.Handle()));
    Stream s(good);
    s.position = 5;  // wherever the stream stands, the test reads from offset 0
    EXPECT_TRUE(FreeImage_ValidateFromHandle(Format(), &s.io, s.Handle()));
    s.position = 3;
    EXPECT_EQ(FreeImage_GetFileTypeFromHandle(&s.io, s.Handle()), Format());
}

// A page 1,701 wide keeps its last column; palette, resolution and pixels
// survive the round trip, and jbig2dec reads the saved file the same way.
TEST_F(Jbig2Plugin, SavedPagesLoadAndDecodeWithJbig2dec) {
    // 1701 is 212 x 8 + 5, so a row takes 213 bytes and the last one uses five bits. Rounding the
    // width down to whole bytes would lose column 1700.
    const TestPage page = qvjb2::MakeTextPage(1701, 500, 31);
    ASSERT_TRUE(page.Pixel(1700, 0) == 0);
    TestPage edged = page;
    // Ink in every third row only, so a last column that came back all white or all black would
    // differ from the page.
    for (uint32_t y = 0; y < edged.height; y += 3)
        edged.Set(1700, y);  // ink in the last column
    struct Case {
        const char* what;
        bool minIsBlack;
        unsigned dpm;
    };
    // The min-is-black source has to come back min-is-white with the same picture, and a
    // resolution of 0 has to come back as 0 and not as some default.
    for (const Case& c : {Case{"min-is-white", false, 11811}, Case{"min-is-black", true, 11811},
                          Case{"no resolution", false, 0}}) {
        SCOPED_TRACE(c.what);
        FIBITMAP* source = ToBitmap(edged, c.minIsBlack, c.dpm);
        const Bytes file = Save(source);
        FreeImage_Unload(source);
        ASSERT_FALSE(file.empty());
        FIBITMAP* loaded = Load(file);
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(FreeImage_GetBPP(loaded), 1u);
        EXPECT_EQ(FreeImage_GetColorType(loaded), FIC_MINISWHITE);
        EXPECT_EQ(FreeImage_GetPalette(loaded)[0].rgbGreen, 255);
        EXPECT_EQ(FreeImage_GetPalette(loaded)[1].rgbGreen, 0);
        EXPECT_EQ(FreeImage_GetDotsPerMeterX(loaded), c.dpm);
        EXPECT_EQ(FreeImage_GetDotsPerMeterY(loaded), c.dpm);
        EXPECT_TRUE(ShowsPage(loaded, edged));
        FreeImage_Unload(loaded);

        if (qvtest::ToolOrSkip("jbig2dec")) {
            qvtest::TempFile in("jb2-");
            ASSERT_TRUE(in.Write(file));
            const auto pbm = qvtest::RunTool({"jbig2dec", "-q", "-t", "pbm", "-o", "-", in.Path()});
            ASSERT_TRUE(pbm.has_value());
            // A raw PBM packs eight pixels to a byte with 1 as black, as the test page does, so
            // the rows can be compared byte for byte after this header.
            const std::string header = "P4\n1701 500\n";
            // Asserted, because the comparisons below would read past the end of a shorter output.
            ASSERT_GE(pbm->size(), header.size() + edged.bits.size());
            EXPECT_EQ(std::string(pbm->begin(), pbm->begin() + long(header.size())), header);
            EXPECT_TRUE(std::equal(edged.bits.begin(), edged.bits.end(), pbm->begin() + long(header.size())));
        }
    }
    EXPECT_TRUE(g_messages.empty());
}

TEST_F(Jbig2Plugin, RefusesBitmapsThatAreNotBitonal) {
    FIBITMAP* grey = FreeImage_Allocate(10, 10, 8);
    FIBITMAP* colour = FreeImage_Allocate(10, 10, 24);
    // One bit deep, so the depth check lets it through and the palette has to rule it out.
    FIBITMAP* tinted = FreeImage_Allocate(10, 10, 1);
    FreeImage_GetPalette(tinted)[1].rgbRed = 200;  // black and red: a palette, not a bitonal page
    struct Case {
        const char* what;
        FIBITMAP* bitmap;
        const char* message;
    };
    for (const Case& c : {Case{"8-bit", grey, "JBIG2 Compress error. Only bitonal images are supported."},
                          Case{"24-bit", colour, "JBIG2 Compress error. Only bitonal images are supported."},
                          Case{"coloured palette", tinted, "JBIG2 Compress error unsupported colourspace."}}) {
        SCOPED_TRACE(c.what);
        g_messages.clear();
        Stream s;
        EXPECT_FALSE(FreeImage_SaveToHandle(Format(), c.bitmap, &s.io, s.Handle(), 0));
        // Exactly one report for each refusal; the assertion also guards the index on the next
        // line.
        ASSERT_EQ(g_messages.size(), 1u);
        EXPECT_EQ(g_messages[0], c.message);
        // The refusal comes before anything is written to the stream.
        EXPECT_TRUE(s.bytes.empty());
        FreeImage_Unload(c.bitmap);
    }
}

TEST_F(Jbig2Plugin, PagesOfEitherOrganisationThroughMultiPageHandles) {
    std::vector<TestPage> pages;
    // The pages measure 300 x 200, 350 x 220 and 400 x 240, so a wrong page already fails on its
    // size.
    for (uint32_t i = 0; i < 3; ++i)
        pages.push_back(qvjb2::MakeTextPage(300 + 50 * i, 200 + 20 * i, 40 + i));
    for (bool sequential : {true, false}) {
        SCOPED_TRACE(sequential ? "sequential" : "random access");
        Stream s(MultiPageFile(pages, sequential));
        FIMULTIBITMAP* multi = FreeImage_OpenMultiBitmapFromHandle(Format(), &s.io, s.Handle(), 0);
        ASSERT_NE(multi, nullptr);
        ASSERT_EQ(FreeImage_GetPageCount(multi), 3);
        // Out of file order, so each page has to be found by its number and not by reading on from
        // the last one.
        for (int k : {2, 0, 1}) {
            FIBITMAP* page = FreeImage_LockPage(multi, k);
            EXPECT_TRUE(ShowsPage(page, pages[size_t(k)])) << k;
            // FALSE marks the page as unchanged, so closing the handle has no edit to write back.
            FreeImage_UnlockPage(multi, page, FALSE);
        }
        FreeImage_CloseMultiBitmap(multi);

        // A single-page load asks for page -1, which is page 0.
        FIBITMAP* first = Load(s.bytes);
        EXPECT_TRUE(ShowsPage(first, pages[0]));
        FreeImage_Unload(first);
    }
    EXPECT_TRUE(g_messages.empty());
}

TEST_F(Jbig2Plugin, FailuresAreReportedNotRaised) {
    const Plugin p = Entries();
    const TestPage small = qvjb2::MakeTextPage(64, 64, 5);
    const Bytes good = MultiPageFile({small}, true);
    // A page the page information makes 20,000 pixels square: refused before
    // its bitmap is made.
    qvjb2::EncodedPage huge = qvjb2::EncodePage(small.bits.data(), small.stride, 64, 64);
    // Only the declared size changes; the encoded data is still that of 64 x 64 pixels. At one bit
    // a pixel the declared page would need 50 million bytes.
    huge.width = huge.height = 20000;
    struct Case {
        const char* what;
        Bytes file;
        int page;
        size_t memoryCap;
        const char* message;
    };
    // The good file holds page 0 only, so page 1 is the first beyond the end. A memoryCap of 0
    // leaves the decoder's limit alone.
    const Case cases[] = {
        {"page beyond the end", good, 1, 0, "JBIG2 Decompress error -7 setting document page."},
        {"damaged file", Bytes(good.begin(), good.begin() + 30), 0, 0, "JBIG2 Decompress error -11 starting document."},
        {"oversized page", qvjb2::WriteFile({huge}), 0, 0,
         "JBIG2 Decompress error page size not allowed (20000 x 20000 pixels)."},
        {"memory cap", good, 0, 300, "JBIG2 Decompress error -13 decompressing page."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_messages.clear();
        // The setter returns the limit it replaces. That is put back before the assertions below,
        // since a failed ASSERT leaves the test at once and would keep the cap for later tests.
        const size_t previous = c.memoryCap ? JB2_Set_Memory_Limit(c.memoryCap) : 0;
        Stream s(c.file);
        // The result is not tested here: whichever step finds the failure, open, load and close
        // together must report it once.
        void* data = p.open_proc(&s.io, s.Handle(), TRUE);
        EXPECT_EQ(p.load_proc(&s.io, s.Handle(), c.page, 0, data), nullptr);
        p.close_proc(&s.io, s.Handle(), data);
        if (c.memoryCap)
            JB2_Set_Memory_Limit(previous);
        ASSERT_EQ(g_messages.size(), 1u);
        EXPECT_EQ(g_messages[0], c.message);
    }

    // The decoder's own account of a failure goes to the log.
    CSDLogger::GetLogger()->SetLogLevel(2);
    // The log may already hold earlier text, so its length is noted and only what is added after
    // it is searched.
    const size_t logged = qvtest::ReadText(LogFile()).size();
    const size_t previous = JB2_Set_Memory_Limit(300);
    Stream s(good);
    EXPECT_EQ(p.load_proc(&s.io, s.Handle(), 0, 0, p.open_proc(&s.io, s.Handle(), TRUE)), nullptr);
    JB2_Set_Memory_Limit(previous);
    const std::string log = qvtest::ReadText(LogFile()).substr(logged);
    EXPECT_NE(log.find("JBIG2 Error   : "), std::string::npos) << log;

    // The page count of a damaged file is 0, with the reason reported.
    g_messages.clear();
    Stream damaged(Bytes(good.begin(), good.begin() + 30));
    EXPECT_EQ(p.pagecount_proc(&damaged.io, damaged.Handle(), nullptr), 0);
    ASSERT_EQ(g_messages.size(), 1u);
    EXPECT_EQ(g_messages[0], "JBIG2 Decompress error -11 starting document.");
    Stream notJbig2(Bytes(100, 'x'));
    FIMULTIBITMAP* multi = FreeImage_OpenMultiBitmapFromHandle(Format(), &notJbig2.io, notJbig2.Handle(), 0);
    ASSERT_NE(multi, nullptr);  // Open opens nothing; the count tells
    EXPECT_EQ(FreeImage_GetPageCount(multi), 0);
    // With a count of 0 there is no page to lock, and the request gives null.
    EXPECT_EQ(FreeImage_LockPage(multi, 0), nullptr);
    FreeImage_CloseMultiBitmap(multi);
}

// Gives 0 on success or the errno value of the failure, such as ENOSPC.
int SaveAsJbig2(FIBITMAP* b, const std::string& path) {
    return QvImage::SaveBitmapToFile(FREE_IMAGE_FORMAT(QvImage::g_jbig2Format), b, path, 0);
}

TEST_F(Jbig2Plugin, AFailedFileWriteLeavesTheOldFile) {
    qvtest::TempDir dir("jb2save-");
    const std::string path = dir.Path() + "/page.jb2";
    const std::string old = "the old contents";
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(old.data(), 1, old.size(), f);
    std::fclose(f);

    const TestPage page = qvjb2::MakeTextPage(200, 100, 6);
    FIBITMAP* b = ToBitmap(page);
    {
        // The fault lasts only as long as this block, so the later read and the second save meet
        // the real file system.
        platform::fs::FaultyFileSystem fs;
        fs.FailNth(platform::fs::Op::Write, 1, ENOSPC);
        EXPECT_EQ(SaveAsJbig2(b, path), ENOSPC);
    }
    auto read = [&] {
        Bytes content;
        if (FILE* in = std::fopen(path.c_str(), "rb")) {
            int ch;
            while ((ch = std::fgetc(in)) != EOF)
                content.push_back(uint8_t(ch));
            std::fclose(in);
        }
        return content;
    };
    EXPECT_EQ(read(), Bytes(old.begin(), old.end()));

    // The same save without the fault replaces the old contents; the page is loaded from what is
    // then on disk.
    EXPECT_EQ(SaveAsJbig2(b, path), 0);
    FIBITMAP* loaded = Load(read());
    EXPECT_TRUE(ShowsPage(loaded, page));
    FreeImage_Unload(loaded);
    FreeImage_Unload(b);
}

}  // namespace
