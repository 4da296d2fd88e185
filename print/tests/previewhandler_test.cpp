// The handler interface's defaults, the conversions from attribute to output
// units at several resolutions and zooms, the drawing helpers and the print
// fonts.
#include "print/ui/previewhandler.h"
#include "print/ui/printstate.h"
#include "transcript/themes/printsetup.h"
#include "transcript/themes/themesd.h"

#include <gtest/gtest.h>

#include <QFontInfo>
#include <QImage>

using namespace qvprint;

namespace {

// Records the runs of text instead of drawing them.
class CTextRecorder : public CDC {
public:
    // The base receives nullptr and the capabilities, so the recorder has a resolution to convert
    // with but no image to draw on.
    explicit CTextRecorder(const SDeviceCaps& caps) : CDC(nullptr, caps) {}
    // An empty dx means that the run was written without a spacing array. The tests use this to
    // tell plain runs from spaced ones.
    struct SRun {
        int x;
        int y;
        std::string text;
        std::vector<int> dx;
    };
    // dx holds one advance per byte of text. It is copied, as the caller's array need not outlive
    // the call.
    bool ExtTextOut(int x, int y, uint32_t, const SRect*, std::string_view text, const int* dx) override
    {
        runs.push_back({x, y, std::string(text), dx ? std::vector<int>(dx, dx + text.size()) : std::vector<int>{}});
        return true;
    }
    std::vector<SRun> runs;
};

// Fills in just enough to create a handler, so the tests see the base class's own answers. The
// using line is needed because overriding the short GetSheetCount would otherwise hide the long
// overload.
class CMinimalHandler : public CPreviewHandler {
public:
    using CPreviewHandler::GetSheetCount;
    int GetSheetCount(QWidget*, CDC*) override { return 3; }
    std::string GetDocumentTitle() override { return "Minimal"; }
    bool DrawSheet(CDC*, CDC*, int, float, bool, void*) override { return true; }
    int GetPageFontKind(int, int) override { return kind; }
    // Public, so that a test can change what GetPageFontKind answers between two calls.
    int kind = 0;
};

// A Letter sheet with equal resolution both ways. At 96 dpi it measures 816 by 1056 pixels, and
// the 0.25 inch becomes the offset of 24 that PaperRectAndOffsets expects.
SDeviceCaps Letter(int dpi)
{
    return SDeviceCaps::ForSheet(dpi, dpi, 8.5, 11.0, 0.25, 0.25);
}

}  // namespace

TEST(PreviewHandler, DefaultsOfTheInterface)
{
    CMinimalHandler handler;
    // 0 is answered with 65535, the largest 16-bit number, while 12 comes back as given.
    EXPECT_EQ(handler.GetLastPageNumber(0), 65535);
    EXPECT_EQ(handler.GetLastPageNumber(12), 12);
    // Sheets count from 0 and printed pages from 1, so sheet 4 is page 5; the next line checks the
    // way back.
    EXPECT_EQ(handler.GetPrintedPageNumber(4), 5);
    EXPECT_EQ(handler.PageNumberToSheet(5, 0), 4);
    EXPECT_EQ(handler.GetPrintType(), -1);
    EXPECT_EQ(handler.GetStoredPrintType(), -1);
    EXPECT_TRUE(handler.IsLayoutDirty());
    EXPECT_TRUE(handler.CanPrint());
    EXPECT_EQ(handler.GetZoomFactor(), 0.0);
    handler.SetCurrentSheet(7);
    EXPECT_EQ(handler.GetCurrentSheet(), 7);
    auto ic = CDC::ForInformation(Letter(300));
    EXPECT_EQ(handler.GetSheetCount(nullptr, nullptr, ic.get(), true), 3) << "the long form asks the short";
    // The addresses are compared: without an override, the handler hands out the full-size
    // transcript setup itself.
    EXPECT_EQ(handler.GetPrintSetup(), printstate::GetThemeSetup(ThemePrintType::kFullSizeTranscript));
    ASSERT_NE(handler.GetMessageUI(), nullptr);
}

TEST(PreviewHandler, BusyGuardRefusesReentry)
{
    // The flag belongs to the caller and the guard works on it by reference, so it must outlive
    // the guards.
    int32_t busy = 0;
    {
        CDrxMutex outer(busy);
        EXPECT_TRUE(outer.IsOwner());
        EXPECT_EQ(busy, 1);
        {
            // The flag is already 1, so this guard does not become the owner. Were it to clear the
            // flag on leaving, a third caller could enter while the outer one is still at work.
            CDrxMutex inner(busy);
            EXPECT_FALSE(inner.IsOwner());
        }
        EXPECT_EQ(busy, 1) << "the inner guard leaves the flag alone";
    }
    EXPECT_EQ(busy, 0);
}

TEST(PageGeometry, UnitConversions)
{
    auto low = CDC::ForInformation(Letter(72));
    // The two resolutions differ on purpose, so a mix-up of the axes shows: half an inch is 300
    // units across but 150 down.
    auto printer = CDC::ForInformation(SDeviceCaps::ForSheet(600, 300, 8.5, 11.0));
    EXPECT_EQ(HundredthsToDeviceX(printer.get(), 50), 300);
    EXPECT_EQ(HundredthsToDeviceY(printer.get(), 50), 150);
    // 1/144 inch: 0 stays 0, anything else at least one unit.
    EXPECT_EQ(HalfPointsToDeviceX(low.get(), 0), 0);
    // One unit is half a pixel at 72 dpi and is raised to 1. Three units are 1.5 pixels and are
    // cut to 1, not rounded up.
    EXPECT_EQ(HalfPointsToDeviceX(low.get(), 1), 1);
    EXPECT_EQ(HalfPointsToDeviceY(low.get(), 3), 1);
    // 14 x 600 / 144 = 58.33, cut to 58; down the page it is 14 x 300 / 144 = 29.17, cut to 29.
    EXPECT_EQ(HalfPointsToDeviceX(printer.get(), 14), 58);
    EXPECT_EQ(HalfPointsToDeviceY(printer.get(), 14), 29);

    auto screen = CDC::ForInformation(Letter(96));
    // Zoom 2.0 stands for 100 %: 600 units at 600 dpi are one inch, hence 96 pixels, and zoom 1.0
    // gives half of that. 601 units come to 96.16 and are cut to 96.
    struct Case {
        int x;
        float zoom;
        int expected;
    } cases[] = {
        {600, 2.0f, 96}, {600, 1.0f, 48}, {600, 0.5f, 24}, {601, 2.0f, 96}, {1000, 3.0f, 240}, {-600, 2.0f, -96},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ToOutputX(screen.get(), printer.get(), c.x, c.zoom), c.expected) << c.x << " at " << c.zoom;
    EXPECT_EQ(ToOutputY(screen.get(), printer.get(), 300, 2.0f), 96) << "vertical resolution";
    // Printing: one context, nothing converted whatever the zoom.
    EXPECT_EQ(ToOutputX(printer.get(), printer.get(), 1234, 0.5f), 1234);
    // Converted in place, each edge by its own axis. The rectangle runs from 1 to 2 inches both
    // ways, although its x and y numbers differ.
    SRect rect{600, 300, 1200, 600};
    ToOutputRect(screen.get(), printer.get(), rect, 2.0f);
    EXPECT_EQ(rect, (SRect{96, 96, 192, 192}));
}

TEST(PageGeometry, PaperRectAndOffsets)
{
    auto printer = CDC::ForInformation(Letter(600));
    auto screen = CDC::ForInformation(Letter(96));
    SRect paper;
    QPoint offset;
    GetPaperRect(screen.get(), printer.get(), 2.0f, paper, &offset);
    EXPECT_EQ(paper, (SRect{0, 0, 816, 1056}));
    EXPECT_EQ(offset, QPoint(24, 24));
    // The offset is optional and may be null. At zoom 1.0 the paper is half of 816 by 1056.
    GetPaperRect(screen.get(), printer.get(), 1.0f, paper, nullptr);
    EXPECT_EQ(paper, (SRect{0, 0, 408, 528}));
}

TEST(PageGeometry, ThinRulesSurviveASmallPreview)
{
    auto printer = CDC::ForInformation(Letter(600));
    QImage image(100, 100, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        // The block ends the context before the pixels are read, so the drawing is finished by
        // then.
        auto preview = CDC::ForImage(image, Letter(96));
        // One attribute unit wide, 0.16 of a preview pixel: one pixel.
        FillVerticalBar(preview.get(), printer.get(), 120, 0, 600, 1, Qt::black, 1.0f);
        FillHorizontalBar(preview.get(), printer.get(), 0, 600, 300, 0, Qt::black, 1.0f);  // thickness 0: none
        // At zoom 2.0 the top edge at 600 units falls on row 96, just inside the 100-pixel image.
        // The border thickness of 6 units is 0.96 of a pixel and must still show.
        SRect box{0, 600, 300, 900};
        DrawBorderSides(preview.get(), printer.get(), true, box, 6, 6, 2.0f, true, false, true, false, true);
        EXPECT_EQ(box, (SRect{6, 606, 300, 900})) << "only the sides asked for move";
    }
    // The threshold of 128 only separates black from white, so the checks do not depend on an
    // exact colour value.
    auto dark = [&](int x, int y) { return qGray(image.pixel(x, y)) < 128; };
    EXPECT_TRUE(dark(9, 20)) << "120 units at 50 %: 9.6 pixels";
    // The bar starts in column 9, as 9.6 is cut and not rounded, and must be a single pixel wide,
    // so column 10 stays white.
    EXPECT_FALSE(dark(10, 20));
    EXPECT_FALSE(dark(50, 25));
    EXPECT_TRUE(dark(0, 97)) << "left border";
    EXPECT_TRUE(dark(30, 96)) << "top border";
}

TEST(PageGeometry, TextScaledCharacterByCharacter)
{
    auto printer = CDC::ForInformation(Letter(600));
    CTextRecorder screen(Letter(96));
    std::vector<int> widths(256, 60);  // 60 attribute units: 9.6 screen pixels at 100 %
    // The recorder is the output and the printer supplies the attribute units, so the start 600,
    // 300 becomes 96, 48.
    DrawTextScaled(&screen, printer.get(), widths.data(), 600, 300, 2.0f, "abcde", 5, 0.0, 0, 0);
    ASSERT_EQ(screen.runs.size(), 1u);
    EXPECT_EQ(screen.runs[0].x, 96);
    // Each advance is the difference between two converted positions: 105 - 96 = 9, then 115 - 105
    // = 10. Rounding therefore does not add up, and the total of 48 is exactly 300 units at 0.16.
    EXPECT_EQ(screen.runs[0].y, 48);
    // Positions 660, 720, 780, ... convert to 105, 115, 124, 134, 144.
    EXPECT_EQ(screen.runs[0].dx, (std::vector<int>{9, 10, 9, 10, 10}));

    // Clipped: the characters and "..." fit the clip width (3 x 60 + 180).
    screen.runs.clear();
    // Eight characters need 480 units and the clip is 400. The dots take 180, which leaves 220:
    // three characters need 180, a fourth would make it 240.
    DrawTextScaled(&screen, printer.get(), widths.data(), 0, 0, 2.0f, "abcdefgh", 8, 0.0, 400, 0);
    ASSERT_EQ(screen.runs.size(), 1u);
    EXPECT_EQ(screen.runs[0].text, "abc...");
    screen.runs.clear();
    // Six characters take exactly 360 units, so a text as wide as the clip still counts as
    // fitting.
    DrawTextScaled(&screen, printer.get(), widths.data(), 0, 0, 2.0f, "abcdef", 6, 0.0, 360, 0);
    EXPECT_EQ(screen.runs[0].text, "abcdef") << "a text that fits is kept whole";

    // 160 characters or more: one plain run.
    screen.runs.clear();
    // Exactly 160 characters, the first length that is sent without a spacing array.
    const std::string longText(160, 'x');
    DrawTextScaled(&screen, printer.get(), widths.data(), 600, 0, 2.0f, longText, 160, 0.0, 0, 0);
    ASSERT_EQ(screen.runs.size(), 1u);
    EXPECT_TRUE(screen.runs[0].dx.empty());

    // Printing without extra spacing: plain, at the attribute coordinates.
    CTextRecorder same(Letter(600));
    // The same context serves as output and attribute context, which is how printing is
    // recognised. The zoom of 2.0 then has no effect on the coordinates.
    DrawTextScaled(&same, &same, widths.data(), 600, 300, 2.0f, "abc", 3, 0.0, 0, 0);
    ASSERT_EQ(same.runs.size(), 1u);
    EXPECT_EQ(same.runs[0].x, 600);
    EXPECT_EQ(same.runs[0].y, 300);
    EXPECT_TRUE(same.runs[0].dx.empty());
    // Extra spacing of 1 point on one context: 600 / 72 = 8.33 units more.
    same.runs.clear();
    DrawTextScaled(&same, &same, widths.data(), 0, 0, 2.0f, "abc", 3, 1.0, 0, 0);
    // The characters end at 68.33, 136.67 and 205, which are cut to 68, 136 and 205. The last
    // advance therefore takes up the remainder.
    EXPECT_EQ(same.runs[0].dx, (std::vector<int>{68, 68, 69}));
}

TEST(PageGeometry, BitmapAsRunsLeavesTheTransparentColourOut)
{
    // White, red, red, white on a green page: the outer pixels must stay green and the middle run
    // must be drawn.
    QImage picture(4, 1, QImage::Format_RGB32);
    picture.setPixel(0, 0, qRgb(255, 255, 255));
    picture.setPixel(1, 0, qRgb(255, 0, 0));
    picture.setPixel(2, 0, qRgb(255, 0, 0));
    picture.setPixel(3, 0, qRgb(255, 255, 255));
    QImage page(4, 1, QImage::Format_RGB32);
    page.fill(qRgb(0, 255, 0));
    {
        auto dc = CDC::ForImage(page, Letter(96));
        EXPECT_TRUE(DrawBitmapAsRuns(dc.get(), &picture, qRgb(255, 255, 255), {0, 0, 4, 1}, QRect(), false));
        // A missing picture is reported through the return value.
        EXPECT_FALSE(DrawBitmapAsRuns(dc.get(), nullptr, 0, {0, 0, 4, 1}, QRect(), false));
    }
    // The mask removes the alpha byte that QImage::pixel returns along with the colour.
    EXPECT_EQ(page.pixel(0, 0) & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(page.pixel(1, 0) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(page.pixel(3, 0) & 0xFFFFFF, 0x00FF00u);
}

TEST(PrintFonts, CatalogueAndFaces)
{
    const auto& names = GetPrintFontNames();
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    EXPECT_NE(std::find(names.begin(), names.end(), "Courier New"), names.end());
    // The pitch sits in the low bits of pitchAndFamily, so the mask keeps just the family.
    EXPECT_EQ(FindLogFont("Courier New").pitchAndFamily & 0xF0, kFfModern);
    // A face that is not installed: the default description, the system's face.
    EXPECT_EQ(FindLogFont("No Such Face Anywhere"), SLogFont{});
    // A negative height asks for a character height, so -40 must come out as a font of 40 pixels
    // even without the wanted face.
    FontPtr fallback = CreatePrintFont("No Such Face Anywhere", -40, false);
    EXPECT_TRUE(fallback->Description().faceName.empty());
    EXPECT_EQ(QFontInfo(fallback->QtFont()).pixelSize(), 40);

    // Two descriptions with the same face name but different pitch, so the test can tell which one
    // was kept.
    SLogFont first;
    first.faceName = "Dup";
    first.pitchAndFamily = 1;
    SLogFont second = first;
    second.pitchAndFamily = 2;
    const auto catalogue = BuildFontCatalogue({first, second});
    ASSERT_EQ(catalogue.size(), 1u);
    EXPECT_EQ(catalogue.at("Dup").pitchAndFamily, 1) << "the first description stays";

    CMinimalHandler handler;
    auto printer = CDC::ForInformation(Letter(600));
    // 12 points are a sixth of an inch, 100 units at 600 dpi. The result is negative because it is
    // a character height.
    EXPECT_EQ(handler.PointsToHeight(12, printer.get()), -100);
    EXPECT_EQ(handler.PointsToHeight(13, printer.get()), -108);  // 108.33 rounded
    // -21 / 2 is -10.5, which MulDiv rounds away from zero; plain integer division would give -10.
    EXPECT_EQ(MulDiv(-7, 3, 2), -11);
}

TEST(PrintFonts, TranscriptFontsFollowThePagesKind)
{
    auto* setup = dynamic_cast<CTxPS*>(printstate::GetThemeSetup(ThemePrintType::kFullSizeTranscript));
    ASSERT_NE(setup, nullptr);
    CMinimalHandler handler;
    auto ic = CDC::ForInformation(Letter(300));
    const CFont* normal = nullptr;
    const CFont* bold = nullptr;
    // Kind 3 stands between two kinds that use the full-size font, so the choice must also switch
    // back after the alternate font was used.
    for (int kind : {2, 3, 0}) {
        handler.kind = kind;
        ASSERT_TRUE(CreateTranscriptFonts(handler, {}, &normal, &bold, -50, false, 0, true, ic.get(), ic.get(), false));
        // The pointers handed back are the handler's own fonts, compared by address. The caller
        // must not delete them.
        const CFont* expected = kind == 3 ? handler.m_altNormal.get() : handler.m_fullNormal.get();
        EXPECT_EQ(normal, expected) << kind;
        EXPECT_EQ(bold->Description().weight, kFwBold);
        EXPECT_EQ(normal->Description().height, -50);
    }
    // The handler's kind is still 0 from the loop, yet the condensed font is chosen: the eighth
    // argument, now false, decides it.
    ASSERT_TRUE(CreateTranscriptFonts(handler, {}, &normal, &bold, -50, false, 0, false, ic.get(), ic.get(), false));
    EXPECT_EQ(normal, handler.m_condNormal.get()) << "condensed sheet";
    EXPECT_EQ(handler.m_lineNumber->Description().height, -50) << "condensed: the text height";
    // From here on normal and bold must not be used, as the handler has let go of its fonts.
    handler.DeleteAllFonts();
    EXPECT_EQ(handler.m_fullNormal, nullptr);
}

TEST(PrintFonts, PreviewFontNeverTallerThanTheScaledAttributeLine)
{
    auto printer = CDC::ForInformation(Letter(600));
    auto screen = CDC::ForInformation(Letter(96));
    // The fraction 0.7 gives heights that are not whole pixels, where rounding up would break the
    // limits below.
    for (float zoom : {1.0f, 2.0f, 0.7f}) {
        FontPtr attribute;
        FontPtr output;
        CreateMatchedFontPair(screen.get(), printer.get(), 12, zoom, false, kFfModern, "Times New Roman", attribute,
                              output);
        // The attribute font depends on the printer alone, so its height is -100 at each of the
        // three zooms.
        EXPECT_EQ(attribute->Description().height, -100);
        // Measures a full line including both leadings. The font is deselected before returning,
        // because the contexts outlive the fonts made in the loop.
        auto line = [](CDC* dc, const CFont* font) {
            dc->SelectFont(font);
            const STextMetrics tm = dc->GetTextMetrics();
            dc->SelectFont(nullptr);
            return tm.height + tm.internalLeading + tm.externalLeading;
        };
        // The printer's line height converted to preview pixels is the room one line has. A taller
        // preview font would make lines overlap.
        const int limit = ToOutputY(screen.get(), printer.get(), line(printer.get(), attribute.get()), zoom);
        EXPECT_LE(line(screen.get(), output.get()), limit) << zoom;
        // Also bounds the nominal size: at zoom 2.0 it is 96 x 12 x 2 / 144 = 16 pixels, and at
        // 0.7 it is 5.6, cut to 5.
        EXPECT_LE(-output->Description().height, static_cast<int>(96 * 12 * zoom / 144.0)) << zoom;
    }
    // One context: no reduction.
    FontPtr attribute;
    FontPtr output;
    // With the same context on both sides, the output font keeps the attribute font's height of
    // -100.
    CreateMatchedFontPair(printer.get(), printer.get(), 12, 2.0f, true, kFfModern, "Arial", attribute, output);
    EXPECT_EQ(output->Description().height, -100);
}
