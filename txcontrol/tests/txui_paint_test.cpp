// The transcript display control's window and painting: fonts and
// metrics, page geometry, and pixels sampled from rendered frames.
#include "txcontrol/txui.h"

#include "base/sdexception.h"
#include "image/ui/imagedraw.h"
#include "adapters/ui/tests/reporthook.h"
#include "transcript/stream/auxdata.h"
#include "transcript/shellservices.h"
#include "transcript/tests/memtxfile.h"
#include "transcript/txpage.h"
#include "shellbase/txoptions.h"

#include <QCoreApplication>
#include <QFontInfo>
#include <QPainter>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>

namespace {

// Before the suite's QApplication exists: zoom 100 is 16 pixels.
[[maybe_unused]] const int g_paintDpi = setenv("QT_FONT_DPI", "96", 1);

// Gives files back without deleting them (the tests own them).
class PaintSessionMgr : public CTXSessionMgr {
public:
    bool CloseSession(CTXFile*& file) override
    {
        if (file != nullptr)
            closed.push_back(file);
        file = nullptr;
        return true;
    }
    std::vector<CTXFile*> closed;
};

class TestUI : public CTranscriptUI {
public:
    explicit TestUI(std::shared_ptr<CTXOptions> options) : CTranscriptUI(std::move(options)) {}
    using CTranscriptUI::LabelPrefixLength;
    using CTranscriptUI::LineIsBold;

    bool DrawMarginBackground(QPainter& dc, const QRect& margin) override
    {
        if (!tintMargin)
            return false;
        dc.fillRect(margin, QColor(255, 240, 200));
        return true;
    }
    bool IsTimestampOwnRow() override { return ownRow; }
    void OnSignatureClicked(int index) override { clicked.push_back(index); }
    bool IsSignatureShown(int index) override
    {
        // As the application manager's lookup does past the stored records.
        if (index >= storedRecords)
            throw std::out_of_range("signature record");
        return true;
    }
    void OnVisiblePagesChanged() override { ++visibleChanges; }
    void OnVScroll(QWidget*, int, int code, int) override { scrollCodes.push_back(code); }
    void OnAfterDraw(QPainter&, const TXTextMetrics&) override
    {
        ++draws;
        if (drawFails)
            throw new CSDException(kSDErrorGeneral, "The page cannot be drawn.", nullptr, __FILE__, __LINE__);
    }
    QImage LoadBitmapResource(int id) override
    {
        if (id != 744 || !withSeal)
            return {};
        QImage seal(125, 125, QImage::Format_RGB32);
        seal.fill(QColor(255, 0, 0));
        return seal;
    }

    bool tintMargin = false;
    bool ownRow = true;
    bool withSeal = true;
    int storedRecords = 100;
    int visibleChanges = 0;
    std::vector<int> clicked;
    std::vector<int> scrollCodes;
    bool drawFails = false;
    int draws = 0;
};

// Dark pixels (grey below 128) in a rectangle of the frame.
int Ink(const QImage& frame, const QRect& rect)
{
    int count = 0;
    const QRect r = rect.intersected(frame.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (qGray(frame.pixel(x, y)) < 128)
                ++count;
    return count;
}

// The darkest channel value in a rectangle.
int Darkest(const QImage& frame, const QRect& rect)
{
    int darkest = 255;
    const QRect r = rect.intersected(frame.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QRgb c = frame.pixel(x, y);
            darkest = std::min({darkest, qRed(c), qGreen(c), qBlue(c)});
        }
    return darkest;
}

class TXPaintTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_previous = SetSessionManager(&manager);
        parent.resize(900, 700);
    }
    void TearDown() override
    {
        ui.reset();
        SetSessionManager(m_previous);
    }

    // Pages of lines "line N" numbered 1..count.
    void AddTextPage(uint32_t number, int count, const std::string& prefix = "line ")
    {
        std::vector<std::string> lines;
        for (int i = 1; i <= count; ++i)
            lines.push_back(prefix + std::to_string(i));
        file.AddPage(number, lines);
    }

    TestUI& Open(QSize size = {700, 500})
    {
        ui = std::make_unique<TestUI>(options);
        ui->Create(&parent, &file, "", QRect(QPoint(0, 0), size), 0, 0, 0);
        ui->Show(true);
        return *ui;
    }

    // Renders the whole client area and answers the frame.
    QImage Paint()
    {
        ui->Invalidate(true);
        ui->GetClientWidget()->grab();
        return ui->GetFrame();
    }

    int H() const { return ui->GetLineHeight(); }
    int W() const { return ui->GetCharWidth(); }
    // Left edge of the text of a row.
    int TextX() const { return 3 * W() + 4; }

    PaintSessionMgr manager;
    qvtest::CMemoryTXFile file;
    std::shared_ptr<CTXOptions> options = std::make_shared<CTXOptions>();
    QWidget parent;
    std::unique_ptr<TestUI> ui;

private:
    CTXSessionMgr* m_previous = nullptr;
};

TEST_F(TXPaintTest, FontsFollowTheZoomWithinBounds)
{
    EXPECT_EQ(CTranscriptUI::FontHeightForZoom(100), -12);
    EXPECT_EQ(CTranscriptUI::FontHeightForZoom(150), -18);
    EXPECT_EQ(CTranscriptUI::FontHeightForZoom(87), -10);

    AddTextPage(1, 3);
    TestUI& control = Open();
    const QFontInfo normal(control.GetNormalFont());
    EXPECT_EQ(normal.pixelSize(), 16);
    EXPECT_EQ(normal.family(), QStringLiteral("Liberation Mono"));
    EXPECT_TRUE(normal.fixedPitch());
    EXPECT_EQ(QFontInfo(control.GetBoldFont()).weight(), QFont::Black);

    // A zoom of 0 or less, or past 1000, is held to the bounds: no empty font.
    control.SetZoom(0);
    EXPECT_EQ(control.GetZoom(), CTranscriptUI::kMinZoom);
    EXPECT_GT(control.GetLineHeight(), 0);
    EXPECT_GT(control.GetCharWidth(), 0);
    control.SetZoom(-40);
    EXPECT_EQ(control.GetZoom(), CTranscriptUI::kMinZoom);
    control.SetZoom(5000);
    EXPECT_EQ(control.GetZoom(), CTranscriptUI::kMaxZoom);
    control.SetZoom(150);
    EXPECT_EQ(QFontInfo(control.GetNormalFont()).pixelSize(), 24);
}

TEST_F(TXPaintTest, LayoutFromTheTranscript)
{
    CTranscriptPage& first = file.AddPage(7);
    first.AddLine(1, "0123456789", "10:00:00");
    AddTextPage(1234, 2);
    TestUI& control = Open();
    // Columns: the widest line plus 2; the margin three characters; the
    // page-number digits of the last page's printed number.
    EXPECT_EQ(control.GetTextLeft(control.GetCharWidth()), 3 * control.GetCharWidth());
    EXPECT_EQ(control.GetPageNumberDigits(), 4);
    uint32_t count = 0;
    control.GetPageCount(count);
    EXPECT_EQ(count, 2u);
    uint32_t page = 0;
    control.GetCurrentPage(page);
    EXPECT_EQ(page, 7u);
}

TEST_F(TXPaintTest, PageHeightTable)
{
    // Three lines, one with a line feed (4 rows), two with timestamps.
    CTranscriptPage& page = file.AddPage(1);
    page.AddLine(1, "one", "10:00");
    page.AddLine(2, "two\nthree", "10:01");
    page.AddLine(3, "four");
    file.AddPage(2);  // no rows
    TestUI& control = Open();
    const int h = control.GetLineHeight();

    struct Case {
        bool separator;
        int showTimestamps;
        bool ownRow;
        int rows;
        int empty;
    } cases[] = {
        {true, 1, true, 6 * h + 8, 8},
        {false, 1, true, 6 * h, 0},
        {true, 0, true, 4 * h + 8, 8},
        {true, 1, false, 4 * h + 8, 8},  // timestamps in the margin
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.separator << c.showTimestamps << c.ownRow);
        control.SetPageSeparator(c.separator);
        options->ShowTimestamps = c.showTimestamps;
        control.ownRow = c.ownRow;
        EXPECT_EQ(control.GetPageHeight(0u), c.rows);
        EXPECT_EQ(control.GetPageHeight(1u), c.empty);
    }
}

TEST_F(TXPaintTest, MarginTintAndTextColour)
{
    AddTextPage(1, 5);
    TestUI& control = Open();
    control.tintMargin = true;
    const QImage frame = Paint();
    const int margin = 3 * W();
    EXPECT_EQ(frame.pixel(1, 2 * H() + 1), qRgb(255, 240, 200));
    EXPECT_EQ(frame.pixel(margin + 2 * W(), frame.height() - 2), qRgb(255, 255, 255));
    // Text is drawn in the text colour right of the margin.
    EXPECT_LT(Darkest(frame, QRect(TextX(), 0, 6 * W(), H())), 60);

    control.tintMargin = false;
    EXPECT_EQ(Paint().pixel(1, 2 * H() + 1), qRgb(255, 255, 255));
}

TEST_F(TXPaintTest, LineNumbersEndHalfACharacterLeftOfTheText)
{
    AddTextPage(1, 12);
    file.AddPage(2, {"grey"}).SetPageFlags(TXPAGE_NO_LINE_NUMBERS);
    TestUI& control = Open({700, 1000});
    control.SetPageSeparator(false);
    const QImage frame = Paint();
    const int w = W();
    const int L = 3 * w;
    // "12" ends W/2 left of the margin rule; nothing of it right of that.
    const QRect number12(L - w / 2 - 2 * w, 11 * H(), 2 * w, H());
    EXPECT_GT(Ink(frame, number12), 0);
    EXPECT_EQ(Ink(frame, QRect(L - w / 2 + 1, 11 * H(), w / 2 - 2, H())), 0);
    // Ordinary numbers are black, the flagged page's grey.
    EXPECT_LT(Darkest(frame, number12), 60);
    const QRect greyNumber(L - w / 2 - w, 12 * H(), w, H());
    EXPECT_GE(Darkest(frame, greyNumber), 110);
    EXPECT_LE(Darkest(frame, greyNumber), 140);
    EXPECT_LT(Darkest(frame, QRect(TextX(), 12 * H(), 4 * W(), H())), 60);  // text keeps its colour
}

TEST_F(TXPaintTest, RowsOfALineWithLineFeeds)
{
    CTranscriptPage& page = file.AddPage(1);
    page.AddLine(1, "first\nsecond\nthird");
    page.AddLine(2, "next");
    TestUI& control = Open();
    const QImage frame = Paint();
    for (int row = 0; row < 4; ++row)
        EXPECT_GT(Ink(frame, QRect(TextX(), row * H(), 5 * W(), H())), 0) << row;
    // The number is drawn on the first row only; row 4 is "next"'s number.
    const QRect numbers(0, 0, 3 * W() - W() / 2, H());
    EXPECT_GT(Ink(frame, numbers), 0);
    EXPECT_EQ(Ink(frame, numbers.translated(0, H())), 0);
    EXPECT_EQ(Ink(frame, numbers.translated(0, 2 * H())), 0);
    EXPECT_GT(Ink(frame, numbers.translated(0, 3 * H())), 0);

    // A bold label applies to the line's first row only.
    qvtest::CMemoryTXFile labelled;
    labelled.AddPage(1).AddLine(1, "Q. one\nQ. two")->SetFlags(SPEECH_QUESTION | SPEECH_QA_START);
    control.SetTranscript(&labelled, nullptr);
    options->Bolding = 3;
    const QImage plain = Paint();
    options->Bolding = 5;
    const QImage bold = Paint();
    const QRect label(TextX(), 0, 2 * W(), H());
    EXPECT_GT(Ink(bold, label), Ink(plain, label));
    EXPECT_EQ(Ink(bold, label.translated(0, H())), Ink(plain, label.translated(0, H())));
}

TEST_F(TXPaintTest, BoldingCodesTable)
{
    // Line 1 a question with its label, line 2 an answer, line 3 colloquy,
    // line 4 plain; the same letters on each after the label.
    CTranscriptPage& page = file.AddPage(1);
    page.AddLine(1, "  Q. Where were you")->SetFlags(SPEECH_QUESTION | SPEECH_QA_START);
    page.AddLine(2, "  A. Where were you")->SetFlags(SPEECH_ANSWER | SPEECH_QA_START);
    page.AddLine(3, "     Where were you")->SetFlags(SPEECH_COLLOQUY);
    page.AddLine(4, "     Where were you")->SetFlags(0);
    TestUI& control = Open();
    options->Bolding = 3;
    const QImage plain = Paint();
    const auto words = [&](int row) { return QRect(TextX() + 5 * W(), row * H(), 14 * W(), H()); };
    const auto label = [&](int row) { return QRect(TextX(), row * H(), 4 * W(), H()); };
    const int normalInk = Ink(plain, words(3));
    ASSERT_GT(normalInk, 0);
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(Ink(plain, words(row)), normalInk) << "code 3 bolds nothing, row " << row;

    struct Case {
        int code;
        bool colloquyBold;
        bool bold[4];
        bool boldLabel[2];
    } cases[] = {
        {0, false, {true, false, false, false}, {true, false}},
        {1, false, {false, true, false, false}, {false, true}},
        {2, false, {true, true, true, true}, {true, true}},
        {4, false, {true, true, false, false}, {true, true}},
        {5, false, {false, false, false, false}, {true, false}},
        {6, false, {false, false, false, false}, {false, true}},
        {7, false, {false, false, false, false}, {true, true}},
        {3, true, {false, false, true, false}, {false, false}},
    };
    const int plainLabel = Ink(plain, label(0));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        options->Bolding = c.code;
        options->ColloquyBold = c.colloquyBold ? 1 : 0;
        const QImage frame = Paint();
        for (int row = 0; row < 4; ++row)
            EXPECT_EQ(Ink(frame, words(row)) > normalInk, c.bold[row]) << "row " << row;
        for (int row = 0; row < 2; ++row)
            EXPECT_EQ(Ink(frame, label(row)) > plainLabel, c.boldLabel[row]) << "label " << row;
    }
    (void)control;
}

TEST_F(TXPaintTest, LabelPrefixTable)
{
    struct Case {
        const char* text;
        uint32_t flags;
        int code;
        int prefix;
    } cases[] = {
        {"  Q. Where", SPEECH_QUESTION | SPEECH_QA_START, 7, 4},
        {"Q: Where", SPEECH_QUESTION | SPEECH_QA_START, 5, 2},
        {"Q Where", SPEECH_QUESTION | SPEECH_QA_START, 5, 1},
        {"  Q. Where", SPEECH_QUESTION, 7, 0},                 // no label carried
        {"  Q. Where", SPEECH_QUESTION | SPEECH_QA_START, 6, 0},  // answers only
        {" A. Yes", SPEECH_ANSWER | SPEECH_QA_START, 6, 3},
        {" A. Yes", SPEECH_ANSWER | SPEECH_QA_START, 5, 0},
        {"  X. Yes", SPEECH_ANSWER | SPEECH_QA_START, 7, 0},
        {"   ", SPEECH_QUESTION | SPEECH_QA_START, 7, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CNumberedLine line(1, c.text);
        line.dwSpeechFlags = c.flags;
        EXPECT_EQ(TestUI::LabelPrefixLength(line, c.code), c.prefix);
    }
}

TEST_F(TXPaintTest, RulesUnderRowsInTheRuleColour)
{
    AddTextPage(1, 3);
    TestUI& control = Open();
    control.SetPageSeparator(false);
    const TXTextMetrics tm = control.GetTextMetrics();
    const int x = control.GetClientSize().width() - 3;
    EXPECT_EQ(Paint().pixel(x, tm.tmAscent), qRgb(255, 255, 255));
    options->DrawRules = 1;
    const QImage frame = Paint();
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(frame.pixel(x, row * H() + tm.tmAscent), qRgb(220, 220, 255)) << row;
    // The page's margin rule in the same colour.
    EXPECT_EQ(frame.pixel(3 * W(), H() + 2), qRgb(220, 220, 255));
}

TEST_F(TXPaintTest, PageSeparatorLines)
{
    AddTextPage(1, 2);
    AddTextPage(2, 2);
    TestUI& control = Open();
    const int bottom = 2 * H();
    const int x = control.GetClientSize().width() - 3;
    QImage frame = Paint();
    EXPECT_EQ(frame.pixel(x, bottom + 2), qRgb(0, 0, 0));
    EXPECT_EQ(frame.pixel(x, bottom + 3), qRgb(0, 0, 0));
    EXPECT_EQ(frame.pixel(x, bottom + 5), qRgb(0, 0, 0));
    // The next page starts 8 pixels below the last row, as its height says.
    EXPECT_GT(Ink(frame, QRect(TextX(), bottom + 8, 6 * W(), H())), 0);
    EXPECT_EQ(control.GetPageHeight(0u), bottom + 8);

    control.SetPageSeparator(false);
    frame = Paint();
    EXPECT_EQ(frame.pixel(x, bottom + 2), qRgb(255, 255, 255));
    EXPECT_GT(Ink(frame, QRect(TextX(), bottom, 6 * W(), H())), 0);
}

TEST_F(TXPaintTest, PagesWithoutRows)
{
    // Empty pages around one with text, separators off as the controller
    // sets them: painting walks past them and stops at the last page.
    file.AddPage(10);
    AddTextPage(11, 2);
    file.AddPage(12);
    file.AddPage(13);
    TestUI& control = Open();
    control.SetPageSeparator(false);
    const QImage frame = Paint();
    EXPECT_GT(Ink(frame, QRect(TextX(), 0, 6 * W(), H())), 0);
    int first = 0, last = 0;
    control.GetVisiblePageNumbers(first, last);
    EXPECT_EQ(first, 11);
    EXPECT_EQ(last, 11);
    EXPECT_EQ(file.held, 0);  // every page given back

    // A transcript of nothing but empty pages paints nothing and ends.
    qvtest::CMemoryTXFile empty;
    for (uint32_t n = 1; n <= 3; ++n)
        empty.AddPage(n);
    control.SetTranscript(&empty, nullptr);
    Paint();
    control.GetVisiblePageNumbers(first, last);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(last, 1);
    EXPECT_EQ(empty.held, 0);
}

TEST_F(TXPaintTest, VisiblePagesOfAVeryShortWindow)
{
    AddTextPage(5, 20);
    AddTextPage(6, 20);
    TestUI& control = Open({700, 500});
    Paint();
    int first = 0, last = 0;
    control.GetVisiblePageNumbers(first, last);
    EXPECT_EQ(first, 5);
    EXPECT_EQ(last, 6);

    // Lower than one row: no row is fully visible, both are the top page's.
    control.SetTopPosition(1, 0);
    control.GetHwnd()->resize(700, H() / 2 + 30);
    Paint();
    control.GetVisiblePageNumbers(first, last);
    EXPECT_EQ(first, 6);
    EXPECT_EQ(last, 6);
}

TEST_F(TXPaintTest, TimestampsOnTheirOwnRowOrInTheMargin)
{
    CTranscriptPage& page = file.AddPage(1);
    page.AddLine(1, "text", "10:00:01");
    page.AddLine(2, "more");
    TestUI& control = Open();
    options->ShowTimestamps = 1;
    QImage frame = Paint();
    // Own row: the stamp in dark red where the text starts, the text below.
    const QRect stamp(TextX(), 0, 8 * W(), H());
    EXPECT_GT(Ink(frame, stamp), 0);
    bool red = false;
    for (int y = stamp.top(); y <= stamp.bottom(); ++y)
        for (int x = stamp.left(); x <= stamp.right(); ++x)
            red = red || frame.pixel(x, y) == qRgb(128, 0, 0);
    EXPECT_TRUE(red);
    EXPECT_GT(Ink(frame, QRect(TextX(), H(), 4 * W(), H())), 0);

    // In the margin: the text moves up to the first row.
    control.ownRow = false;
    frame = Paint();
    EXPECT_GT(Ink(frame, QRect(W() / 2, 0, 2 * W(), H())), 0);
    options->ShowTimestamps = 0;
    frame = Paint();
    EXPECT_EQ(Ink(frame, QRect(TextX(), H(), 4 * W(), H())) > 0, true);  // "more"
}

TEST_F(TXPaintTest, TranscriptGoesBackThroughTheSessionManager)
{
    AddTextPage(1, 2);
    qvtest::CMemoryTXFile second;
    second.AddPage(1, {"other"});
    {
        TestUI& control = Open();
        control.SetTranscript(&second, nullptr);
        ASSERT_EQ(manager.closed.size(), 1u);
        EXPECT_EQ(manager.closed[0], &file);
        EXPECT_EQ(control.GetTranscript(), &second);
        control.ReleaseTranscript();
        EXPECT_EQ(control.GetTranscript(), nullptr);
        ASSERT_EQ(manager.closed.size(), 2u);
        EXPECT_EQ(manager.closed[1], &second);
        // Nothing to paint without a transcript, and nothing given back twice.
        Paint();
        ui.reset();
    }
    EXPECT_EQ(manager.closed.size(), 2u);
}

TEST_F(TXPaintTest, SelectedCellsAreInverted)
{
    AddTextPage(1, 3);
    TestUI& control = Open();
    const QImage before = Paint();
    control.SetSelection(CTranscriptRange(CTranscriptPoint(0, 2, 1), CTranscriptPoint(0, 2, 3)));
    const QImage after = Paint();
    const int x = TextX() + W() + W() / 2;
    const int y = H() + 1;
    const QRgb was = before.pixel(x, y);
    EXPECT_EQ(after.pixel(x, y), qRgb(255 - qRed(was), 255 - qGreen(was), 255 - qBlue(was)));
    EXPECT_EQ(after.pixel(TextX() + 4 * W(), y), before.pixel(TextX() + 4 * W(), y));
}

TEST_F(TXPaintTest, WheelNotchesBecomeLineSteps)
{
    AddTextPage(1, 3);
    TestUI& control = Open();
    control.HandleWheel(120);   // one notch forward: two rows up
    control.HandleWheel(-60);   // half a notch back (a fine wheel): one row down
    control.HandleWheel(-30);
    EXPECT_EQ(control.scrollCodes, (std::vector<int>{SB_LINEUP, SB_LINEUP, SB_LINEDOWN}));
}

TEST_F(TXPaintTest, AFailingPaintIsReportedOnce)
{
    AddTextPage(1, 3);
    TestUI& control = Open();
    CReportRecorder reports;
    control.drawFails = true;
    Paint();
    Paint();
    control.GetClientWidget()->grab();  // an expose renders again
    QCoreApplication::processEvents();
    EXPECT_EQ(control.draws, 3);
    EXPECT_EQ(reports.texts, (std::vector<std::string>{"The page cannot be drawn."}));

    // Once painting works the frame is shown without rendering again.
    control.drawFails = false;
    Paint();
    control.GetClientWidget()->grab();
    EXPECT_EQ(control.draws, 4);
    QCoreApplication::processEvents();
    EXPECT_EQ(reports.texts.size(), 1u);
}

TEST_F(TXPaintTest, TheWindowMayGoWithItsParentFirst)
{
    AddTextPage(1, 3);
    auto owner = std::make_unique<QWidget>();
    ui = std::make_unique<TestUI>(options);
    ui->Create(owner.get(), &file, "", QRect(0, 0, 300, 200), 0, 0, 0);
    ASSERT_NE(ui->GetHwnd(), nullptr);
    owner.reset();
    EXPECT_EQ(ui->GetHwnd(), nullptr);
    EXPECT_TRUE(ui->GetClientSize().isEmpty());
    ui->Invalidate(true);
    ui->SetZoom(150);
    ui.reset();  // gives the transcript back, deletes no window twice
    EXPECT_EQ(manager.closed.size(), 1u);
}

}  // namespace
