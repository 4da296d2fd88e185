// The stand-ins the program starts with: the viewer kit's hold, the word
// index manager's noise words, printing's pictures and handler, the video
// events.
#include "docviewer/viewertechkit.h"
#include "print/ui/printui.h"
#include "print/ui/sigbmpdraw.h"
#include "search/wordindexmanager.h"
#include "transcript/tests/memtxfile.h"
#include "video/historicalvideoevents.h"

#include "base/caughtexception.h"
#include "base/sdexception.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

namespace {

// No viewer library lies beside the test program: an acquisition fails and
// takes no use, and the releases start-up makes all the same never take the
// count below zero.
TEST(ViewerTechKit, UsesAreCountedAndNeverGoBelowZero)
{
    EXPECT_FALSE(LoadViewerTechKit());
    // A second failed attempt must leave no more trace than the first: the count is still 0 before
    // the releases begin.
    LoadViewerTechKit();
    EXPECT_EQ(ViewerTechKitUseCount(), 0);
    ReleaseViewerTechKit();
    ReleaseViewerTechKit();  // releases without a use
    EXPECT_EQ(ViewerTechKitUseCount(), 0);
    EXPECT_FALSE(IsViewerTechKitLoaded());
}

TEST(WordIndexManager, NoiseWordsOneALine)
{
    CSimpleWordIndexManager* manager = CSimpleWordIndexManager::GetInstance();
    // Four words out of six lines: blank lines are skipped, also the one holding just a carriage
    // return. Blanks around a word are trimmed, and the last word counts without a line end.
    EXPECT_EQ(manager->LoadNoiseWords("the\r\n  And \n\n\r\nof\nCaf\xE9"), 4u);
    EXPECT_TRUE(manager->IsNoiseWord("THE"));
    EXPECT_TRUE(manager->IsNoiseWord("and"));
    EXPECT_TRUE(manager->IsNoiseWord("CAF\xE9"));
    EXPECT_FALSE(manager->IsNoiseWord("CAF\xC9"));  // case folds in ASCII only: \xC9 stays
    EXPECT_FALSE(manager->IsNoiseWord(""));
    EXPECT_FALSE(manager->IsNoiseWord("witness"));
    EXPECT_EQ(manager->LoadNoiseWords(""), 0u);
    // The words live in a single shared manager, so it is destroyed here to keep them from later
    // tests. HasInstance must not create a new one, or the next check would fail.
    CSimpleWordIndexManager::DestroyInstance();
    EXPECT_FALSE(CSimpleWordIndexManager::HasInstance());
}

// A packed 24-bit DIB, bottom-up, of the given pixels (rows top first).
TXGlobalHandle MakeDib(int width, int height, const std::vector<uint32_t>& rgbTopFirst)
{
    // The caller supplies width times height values, because the copy below reads index y * width
    // + x for each pixel. The top byte of a value is ignored.
    TXDibHeader header;
    header.biWidth = width;
    header.biHeight = height;
    header.biBitCount = 24;
    // Rows of a DIB are padded to a multiple of four bytes: two pixels take 6 bytes but a stride
    // of 8. Stepping by 6 would shift each row after the first.
    uint64_t stride = DibRowStride(width, 24);
    TXGlobalHandle dib = CGlobalBlock::Alloc(kDibInfoHeaderSize + stride * height);
    WriteDibHeader(dib->Data(), header);
    uint8_t* bits = dib->Data() + kDibInfoHeaderSize;
    for (int y = 0; y < height; ++y) {
        // The first row given is stored last. With two rows, y = 0 goes to offset stride and y = 1
        // to offset 0.
        uint8_t* row = bits + stride * (height - 1 - y);
        for (int x = 0; x < width; ++x) {
            uint32_t rgb = rgbTopFirst[y * width + x];
            // A 24-bit DIB stores blue, green, red, so 0xFF0000 becomes the bytes 00 00 FF.
            row[x * 3] = rgb & 0xFF;
            row[x * 3 + 1] = (rgb >> 8) & 0xFF;
            row[x * 3 + 2] = (rgb >> 16) & 0xFF;
        }
    }
    return dib;
}

// pixel() sets the alpha byte to FF for an RGB32 image; it is masked off so that the result
// compares with plain colour numbers.
QRgb At(const QImage& image, int x, int y)
{
    return image.pixel(x, y) & 0xFFFFFF;
}

TEST(PrintableBitmap, DrawnScaledAndClipped)
{
    TXGlobalHandle dib = MakeDib(2, 2, {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF});
    CSigBmp picture(dib.get(), EBitmapContent::kSignature);

    QImage page(20, 20, QImage::Format_RGB32);
    page.fill(0x808080);
    {
        QPainter painter(&page);
        // Smoothing would blend neighbouring pixels when the picture is enlarged, and the exact
        // colours checked below would be lost.
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        // Two pixels at zoom 2 cover columns and rows 4 to 7. The clip is 7 wide and ends at
        // column 6, so column 7 keeps the page's grey.
        DrawPrintableBitmap(painter, 4, 4, &picture, QRect(0, 0, 7, 20), 0, 2.0f, false);
    }
    EXPECT_EQ(At(page, 4, 4), 0xFF0000u);
    EXPECT_EQ(At(page, 4, 7), 0x0000FFu);  // bottom-left, scaled by two
    EXPECT_EQ(At(page, 7, 4), 0x808080u);  // clipped away
    EXPECT_EQ(At(page, 3, 3), 0x808080u);

    // A zoom of 0 or less, or no picture, draws nothing.
    QImage untouched(20, 20, QImage::Format_RGB32);
    untouched.fill(0x808080);
    {
        QPainter painter(&untouched);
        DrawPrintableBitmap(painter, 0, 0, &picture, untouched.rect(), 0, 0.0f, false);
        DrawPrintableBitmap(painter, 0, 0, &picture, untouched.rect(), 0, -1.5f, false);
        DrawPrintableBitmap(painter, 0, 0, nullptr, untouched.rect(), 0, 1.0f, false);
    }
    // The origin is where the picture's red corner would land if one of the calls had drawn.
    EXPECT_EQ(untouched.pixel(0, 0) & 0xFFFFFF, 0x808080u);
}

TEST(PrintableBitmap, SealLeavesItsWhiteOut)
{
    TXGlobalHandle dib = MakeDib(2, 1, {0xFFFFFF, 0x9E1B1B});
    CSigBmp seal(dib.get(), EBitmapContent::kSeal);
    QImage page(2, 1, QImage::Format_RGB32);
    // The page is neither white nor the seal's red, so a pixel left out shows up as the page's own
    // colour.
    page.fill(0x00FFFF);
    {
        QPainter painter(&page);
        DrawPrintableBitmap(painter, 0, 0, &seal, page.rect(), 0, 1.0f, true);
    }
    EXPECT_EQ(At(page, 0, 0), 0x00FFFFu);
    EXPECT_EQ(At(page, 1, 0), 0x9E1B1Bu);
}

TEST(TranscriptPrintHandler, NoDefaultPrinterRaises)
{
    CBasePrintHandler::SetPrinterProbeForTest([] { return false; });
    try {
        CTXPrintHandler handler(nullptr, nullptr, 0, 0);
        // Reached only when the constructor returns. It records the failure without leaving the
        // test, so the probe is still replaced below.
        ADD_FAILURE() << "no exception";
    } catch (CSDException* caught) {
        const auto e = TakeException(caught);
        EXPECT_EQ(e->GetError(), kNoDefaultPrinterMessage);
    }
    CBasePrintHandler::SetPrinterProbeForTest([] { return true; });
    CTXPrintHandler handler(nullptr, nullptr, 0, 0);
    EXPECT_EQ(handler.GetFile(), nullptr);
    // The probe is set on the class, not on one handler, so it would carry over into later tests
    // if it were not replaced here.
    CBasePrintHandler::SetPrinterProbeForTest({});
}

TEST(PrintStandIns, FrontEndRefusesContentOutsideTheBundleAndPreviewShowsNoRemoteContent)
{
    cui::CPrintUI* ui = cui::CPrintUI::GetInstance();
    EXPECT_FALSE(ui->Print("id", CPubDataTypes::Transcript, TxPrintLayout::Full, false, nullptr));
    EXPECT_FALSE(ui->PrintPreview("id", CPubDataTypes::Transcript, TxPrintLayout::Full, false, nullptr));
    EXPECT_FALSE(ui->PageSetup("id", CPubDataTypes::Document, TxPrintLayout::Condensed, nullptr));
    cui::CPrintUI::DestroyInstance();
    EXPECT_FALSE(cui::CPrintUI::HasInstance());

    CCoverPagePreviewDlg preview;
    preview.SetCaseTitle("Doe v. Roe");
    // The link's text has to survive as plain words, while both switches that would let a click
    // follow it are off.
    preview.SetContent("<p>Cover <a href=\"http://example.invalid/\">link</a></p>");
    EXPECT_EQ(preview.windowTitle(), "Cover Page - Doe v. Roe");
    EXPECT_FALSE(preview.Browser()->openExternalLinks());
    EXPECT_FALSE(preview.Browser()->openLinks());
    EXPECT_EQ(preview.Browser()->toPlainText(), "Cover link");

    CQvXTPPopupBar bar(2);
    // The popup opens flush below the button: its left edge 10 and 20 + 15 = 35, one row past
    // QRect's own bottom() of 34.
    EXPECT_EQ(bar.PopupPosition(QRect(10, 20, 30, 15)), QPoint(10, 35));
}

TEST(HistoricalVideoEvents, KindsAndFields)
{
    // With the six numbers at -1 the event names no position, and that is what counts as playing
    // from the start.
    CQvHistoricalVideoPlayEvent play(-1, -1, -1, -1, -1, -1, "tx-1");
    EXPECT_EQ(play.GetType(), 17100);
    EXPECT_EQ(play.GetCode(), 37);
    EXPECT_TRUE(play.PlaysFromStart());
    const CQvHistoricalVideoMessageEvent* seen = CQvHistoricalVideoMessageEvent::From(&play);
    ASSERT_NE(seen, nullptr);
    EXPECT_EQ(seen->GetKind(), EHistoricalVideoKind::kPlay);
    EXPECT_EQ(seen->GetContentId(), "tx-1");

    CQvHistoricalVideoLocationChangeEvent moved(3, 4, 12, -1, "tx-1");
    EXPECT_EQ(CQvHistoricalVideoMessageEvent::From(&moved)->GetKind(), EHistoricalVideoKind::kLocationChange);
    EXPECT_EQ(CQvHistoricalVideoCloseEvent("tx-1").GetKind(), EHistoricalVideoKind::kClose);
    CDrxEvent other(17100, 36);
    EXPECT_EQ(CQvHistoricalVideoMessageEvent::From(&other), nullptr);
    // Carries the same type and code as the play event above and is still refused: the object's
    // class decides, not its numbers alone. The event before it differs in the code as well.
    CDrxEvent plain(17100, 37);
    EXPECT_EQ(CQvHistoricalVideoMessageEvent::From(&plain), nullptr);
}

}  // namespace
