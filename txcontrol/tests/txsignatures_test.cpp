// Signatures on transcript pages: the placement reader, the placement
// arithmetic, and the control's drawing, cursor and click over them.
#include "txview/txsignatures.h"
#include "txcontrol/txui.h"

#include "image/ui/imagedraw.h"
#include "transcript/stream/auxdata.h"
#include "transcript/shellservices.h"
#include "transcript/tests/memtxfile.h"
#include "transcript/txpage.h"
#include "shellbase/txoptions.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>

namespace {

[[maybe_unused]] const int g_signaturesDpi = setenv("QT_FONT_DPI", "96", 1);

CTXExtraItem Placement(int32_t page, int16_t line, int16_t column)
{
    CTXExtraItem item;
    item.dwValue1 = uint32_t(page);
    item.dwValue2 = uint32_t(uint16_t(line)) | uint32_t(uint16_t(column)) << 16;
    return item;
}

TEST(SignaturePlacement, ReaderStopsAtTheTable)
{
    CTXAuxData aux;
    aux.SignatureCount = 3;
    aux.ExtraItems = {Placement(4, 12, 30), Placement(-1, 5, 5)};
    aux.wExtraIndex = 2;

    const TXSignaturePlacement first = ReadSignaturePlacement(aux, 0);
    EXPECT_TRUE(first.placed);
    EXPECT_EQ(first.page, 4);
    EXPECT_EQ(first.line, 12);
    EXPECT_EQ(first.column, 30);
    EXPECT_FALSE(ReadSignaturePlacement(aux, 1).placed);  // page below 0
    // Past the end of the shorter table: unplaced, nothing read.
    EXPECT_FALSE(ReadSignaturePlacement(aux, 2).placed);
    EXPECT_FALSE(ReadSignaturePlacement(aux, -1).placed);
    EXPECT_EQ(DefaultSignaturePage(aux), 2u);
    aux.wExtraIndex = -1;
    EXPECT_EQ(DefaultSignaturePage(aux), 0xFFFFu);
}

TEST(SignaturePlacement, UnplacedGoesFiveLinesAboveTheLastAtColumn37)
{
    CTranscriptPage page(0, 1);
    for (uint8_t n = 1; n <= 25; ++n)
        page.AddLine(n, "text");
    const TXSignatureSpot spot = ResolveSignatureSpot(TXSignaturePlacement{}, 3, page);
    EXPECT_FALSE(spot.placed);
    EXPECT_EQ(spot.page, 3u);
    EXPECT_EQ(spot.line, 20);
    EXPECT_EQ(spot.column, 37);
}

TEST(SignaturePlacement, TopOfThePictureTable)
{
    // H = 20, W2 = 10, H2 = 16; lines 1..n of one row each unless stated.
    TXSignatureMetrics m;
    m.rowHeight = 20;
    m.charWidth = 10;
    m.charHeight = 16;
    struct Case {
        const char* text;
        int column;
        int top;
    } cases[] = {
        // y = bottom of line 3 = 60; 60 - 40 - 25 - 4 + 16 + 20
        {"plain", 0, 27},
        // seven dashes on a single row: 3/4 of H2 higher
        {"____-------____", 0, 27 - 12},
        // two rows: y = 80; 80 - 40 - 25 + 16 + 20 (no break after column 6)
        {"first\nsecond", 6, 51},
        // two rows, a break after the column: H + H/4 more
        {"first\nsecond", 2, 26},
        // two rows with dashes: one H2 higher than without
        {"-------\nsecond", 8, 51 - 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CTranscriptPage page(0, 1);
        page.AddLine(1, "a");
        page.AddLine(2, "b");
        page.AddLine(3, c.text);
        int top = 0, x = 0;
        ASSERT_TRUE(ComputeSignatureTop(page, 3, c.column, 0, m, top, x));
        EXPECT_EQ(top, c.top);
        EXPECT_EQ(x, c.column * 10);
    }
    CTranscriptPage page(0, 1);
    page.AddLine(1, "a");
    int top = 0, x = 0;
    EXPECT_FALSE(ComputeSignatureTop(page, 9, 0, 0, m, top, x));

    // Timestamps shown count a row per stamped line above the signature.
    CTranscriptPage stamped(0, 1);
    stamped.AddLine(1, "a", "10:00");
    stamped.AddLine(2, "plain");
    m.timestampsShown = true;
    ASSERT_TRUE(ComputeSignatureTop(stamped, 2, 0, 100, m, top, x));
    EXPECT_EQ(top, 100 + 60 - 40 - 25 - 4 + 16 + 20);
}

TEST(SignaturePlacement, SealBelowSignaturesOnEarlyLines)
{
    EXPECT_EQ(ComputeSealTop(100, 3, 6, 16), 100 + 3 * 16);  // line 3: three rows lower
    EXPECT_EQ(ComputeSealTop(100, 10, 10, 16), 100);         // line 10: the same top
}

// --- the control ---

class SignatureSessionMgr : public CTXSessionMgr {
public:
    bool CloseSession(CTXFile*& file) override
    {
        file = nullptr;
        return true;
    }
};

class SigUI : public CTranscriptUI {
public:
    explicit SigUI(std::shared_ptr<CTXOptions> options) : CTranscriptUI(std::move(options)) {}
    void OnSignatureClicked(int index) override { clicked.push_back(index); }
    bool IsSignatureShown(int index) override
    {
        if (index >= storedRecords)
            throw std::out_of_range("signature record");
        return true;
    }
    QImage LoadBitmapResource(int id) override
    {
        if (id != 744)
            return {};
        QImage seal(125, 125, QImage::Format_RGB32);
        seal.fill(QColor(255, 0, 0));
        return seal;
    }
    void OnLButtonDown(int, int, int) override { ++selections; }

    int storedRecords = 100;
    int selections = 0;
    std::vector<int> clicked;
};

class TXSignatureTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_previous = SetSessionManager(&manager);
        parent.resize(900, 900);
        // Page 0 plain; page 1 signed; 20 lines each.
        for (uint32_t p = 0; p < 2; ++p) {
            CTranscriptPage& page = file.AddPage(p + 1);
            for (uint8_t n = 1; n <= 20; ++n)
                page.AddLine(n, "text of the line", n == 12 ? "10:00:00" : "");
        }
    }
    void TearDown() override
    {
        ui.reset();
        SetSessionManager(m_previous);
    }

    // Signatures with a black 100 x 50 picture each; placements as given.
    void Sign(int signatures, std::vector<CTXExtraItem> placements, int16_t defaultPage = -1)
    {
        file.fillAux = [=](CTXAuxData& aux) {
            aux.dwFlags = kTXFlagSigned;
            aux.SignatureCount = uint16_t(signatures);
            aux.SigPictureCount = uint16_t(std::min(signatures, CTXAuxData::kMaxSigPictures));
            for (int i = 0; i < aux.SigPictureCount; ++i) {
                QImage art(100, 50, QImage::Format_RGB32);
                art.fill(Qt::black);
                aux.SigPictures[i].hRenderCache = DIBFromBitmapHandle(art, 0, 24, 0);
            }
            aux.ExtraItems = placements;
            aux.wExtraIndex = defaultPage;
        };
    }

    SigUI& Open()
    {
        ui = std::make_unique<SigUI>(options);
        ui->Create(&parent, &file, "", QRect(0, 0, 800, 800), 0, 0, 0);
        ui->Show(true);
        ui->SetPageSeparator(false);
        return *ui;
    }
    QImage Paint(int topPage = 1)
    {
        ui->SetTopPosition(uint16_t(topPage), 0);
        ui->Invalidate(true);
        ui->GetClientWidget()->grab();
        return ui->GetFrame();
    }
    // Where the control puts the picture of a signature on line/column of
    // page 1 painted at the top of the window.
    QPoint Expected(int line, int column)
    {
        CTranscriptPage* page = file.GetPage(1);
        const TXTextMetrics tm = ui->GetTextMetrics();
        TXSignatureMetrics m;
        m.rowHeight = tm.tmHeight;
        m.charWidth = tm.tmAveCharWidth;
        m.charHeight = tm.tmHeight;
        m.timestampsShown = options->ShowTimestamps != 0;
        int top = 0, x = 0;
        EXPECT_TRUE(ComputeSignatureTop(*page, line, column, 0, m, top, x));
        file.ReleasePage(page);
        return {3 * ui->GetCharWidth() + x, top};
    }

    SignatureSessionMgr manager;
    qvtest::CMemoryTXFile file;
    std::shared_ptr<CTXOptions> options = std::make_shared<CTXOptions>();
    QWidget parent;
    std::unique_ptr<SigUI> ui;

private:
    CTXSessionMgr* m_previous = nullptr;
};

TEST_F(TXSignatureTest, PictureAndSealDrawnAtThePlacement)
{
    options->ShowTimestamps = 0;
    Sign(1, {Placement(1, 10, 5)});
    Open();
    const QImage frame = Paint();
    const QPoint at = Expected(10, 5);
    // The picture: 80 x 40 at zoom 100, 60 % above its top y, black.
    EXPECT_EQ(frame.pixel(at.x() + 2, at.y() - 20), qRgb(0, 0, 0));
    EXPECT_EQ(frame.pixel(at.x() + 78, at.y() + 10), qRgb(0, 0, 0));
    // The seal: three quarters of the picture further right, full scale,
    // red where the picture does not cover it.
    EXPECT_EQ(frame.pixel(at.x() + 60 + 100, at.y()), qRgb(255, 0, 0));
    EXPECT_EQ(frame.pixel(at.x() + 60 + 130, at.y()), qRgb(255, 255, 255));
    // Nothing on the unsigned page.
    const QImage plain = Paint(0);
    EXPECT_NE(plain.pixel(at.x() + 2, at.y() - 20), qRgb(0, 0, 0));
}

TEST_F(TXSignatureTest, EmptyTableShowsTheSealOnTheDefaultPageOnly)
{
    options->ShowTimestamps = 0;
    Sign(1, {}, 1);
    SigUI& control = Open();
    const QImage frame = Paint();
    const QPoint at = Expected(15, 37);  // fifth-last line, column 37
    EXPECT_EQ(frame.pixel(at.x() + 10, at.y()), qRgb(255, 0, 0));
    // No signature picture for an unplaced signature: no black box there.
    int black = 0;
    for (int x = at.x(); x < at.x() + 80; ++x)
        black += frame.pixel(x, at.y() - 20) == qRgb(0, 0, 0);
    EXPECT_LT(black, 40);
    EXPECT_TRUE(control.PageHasSignature(1));
    EXPECT_FALSE(control.PageHasSignature(0));
    int index = -1;
    EXPECT_TRUE(control.FindSignatureOnPage(1, index));
    EXPECT_EQ(index, 0);
    EXPECT_FALSE(control.FindSignatureOnPage(0, index));
}

TEST_F(TXSignatureTest, ShortTableAndFewerStoredRecordsDrawNothingMore)
{
    // Three signatures, a table of one, two stored selection records: the
    // second and third are unplaced (the default page is none), and the
    // third's record lookup fails; painting goes on without an error.
    options->ShowTimestamps = 0;
    Sign(3, {Placement(1, 10, 5)});
    SigUI& control = Open();
    control.storedRecords = 2;
    const QImage frame = Paint();
    const QPoint at = Expected(10, 5);
    EXPECT_EQ(frame.pixel(at.x() + 2, at.y() - 20), qRgb(0, 0, 0));
    EXPECT_TRUE(control.PageHasSignature(1));
    EXPECT_FALSE(control.PageHasSignature(0));
    EXPECT_FALSE(control.SignatureShownSafely(2));

    // Placed where the lookup fails: not drawn, not a signature page.
    Sign(3, {Placement(0, 3, 0), Placement(0, 3, 0), Placement(1, 10, 5)});
    control.SetTranscript(&file, nullptr);
    const QImage none = Paint();
    EXPECT_NE(none.pixel(at.x() + 2, at.y() - 20), qRgb(0, 0, 0));
    EXPECT_FALSE(control.PageHasSignature(1));
}

TEST_F(TXSignatureTest, SignaturePagesHaveNoRulesButTimestampRowsKeepTheirs)
{
    options->ShowTimestamps = 1;
    options->DrawRules = 1;
    Sign(1, {Placement(1, 18, 0)});
    SigUI& control = Open();
    const QImage frame = Paint();
    const TXTextMetrics tm = control.GetTextMetrics();
    const int x = control.GetClientSize().width() - 3;
    const int H = tm.tmHeight;
    const QRgb rule = qRgb(220, 220, 255);
    EXPECT_NE(frame.pixel(x, tm.tmAscent), rule);               // line 1's row
    EXPECT_EQ(frame.pixel(x, 11 * H + tm.tmAscent), rule);      // line 12's timestamp row
    EXPECT_NE(frame.pixel(x, 12 * H + tm.tmAscent), rule);      // line 12's text row
    const QImage plain = Paint(0);
    EXPECT_EQ(plain.pixel(x, tm.tmAscent), rule);
}

TEST_F(TXSignatureTest, ClickAndCursorOverASignaturePage)
{
    options->ShowTimestamps = 0;
    Sign(2, {Placement(0, 2, 0), Placement(1, 10, 5)});
    SigUI& control = Open();
    Paint(0);
    const int H = control.GetLineHeight();
    const int textX = 3 * control.GetCharWidth() + 10;
    // Page 1 starts 20 rows down.
    const int onSigned = 20 * H + 3 * H + 2;
    EXPECT_TRUE(control.OnClickSignature(textX, onSigned));
    EXPECT_TRUE(control.OnClickSignature(textX, H + 2));  // page 0 carries signature 0
    EXPECT_EQ(control.clicked, (std::vector<int>{1, 0}));

    // Through the window: a click on a signed page starts no selection.
    control.clicked.clear();
    control.HandleLButtonDown(textX, onSigned, 0);
    EXPECT_EQ(control.clicked, std::vector<int>{1});
    EXPECT_EQ(control.selections, 0);

    control.OnSetCursor(QPoint(textX, onSigned));
    EXPECT_EQ(control.GetClientWidget()->cursor().shape(), control.GetSignatureCursor().shape());
    control.OnSetCursor(QPoint(2, onSigned));
    EXPECT_EQ(control.GetClientWidget()->cursor().shape(), control.GetMarginCursor().shape());

    // Without the signed flag no page counts for the cursor and the click.
    file.fillAux = [](CTXAuxData& aux) {
        aux.SignatureCount = 1;
        aux.ExtraItems = {Placement(1, 10, 5)};
    };
    control.SetTranscript(&file, nullptr);
    Paint(0);
    control.clicked.clear();
    EXPECT_FALSE(control.OnClickSignature(textX, onSigned));
    control.HandleLButtonDown(textX, onSigned, 0);
    EXPECT_EQ(control.selections, 1);
    control.OnSetCursor(QPoint(textX, onSigned));
    EXPECT_EQ(control.GetClientWidget()->cursor().shape(), Qt::IBeamCursor);
    EXPECT_TRUE(control.PageHasSignature(1));  // rules still follow the placement
}

}  // namespace
