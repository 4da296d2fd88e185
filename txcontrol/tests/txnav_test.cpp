// The transcript display control's movement, selection, find and copy, on
// Qt's offscreen platform with transcripts built in memory.
#include "txcontrol/txui.h"
#include "txcontrol/txwindow.h"
#include "txcontrol/txzoombox.h"

#include "base/caughtexception.h"
#include "base/sdexception.h"
#include "views/tests/captureclipboard.h"
#include "memtxfile.h"
#include "adapters/ui/modal.h"
#include "shellbase/txoptions.h"
#include "testsupport/locationstub.h"
#include "transcript/shellservices.h"
#include "transcript/txtext.h"
#include "txview/txscroll.h"

#include <QMessageBox>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

namespace {

// Set before the suite's QApplication exists.
const bool g_fontDpi = [] {
    setenv("QT_FONT_DPI", "96", 1);
    return true;
}();

using qvtest::CMemoryTXFile;

CTranscriptPoint P(uint32_t page, uint32_t line, uint32_t column)
{
    return CTranscriptPoint(page, line, column);
}

std::vector<std::string> Lines(int count, const std::string& stem)
{
    std::vector<std::string> lines;
    for (int i = 1; i <= count; ++i)
        lines.push_back(stem + " " + std::to_string(i));
    return lines;
}

// What a test's control records of its hooks.
class CProbeUI : public CTranscriptUI {
public:
    using CTranscriptUI::CTranscriptUI;
    void OnPageChanged(uint32_t page) override { pages.push_back(page); }
    void OnSelectionChanged(bool byMouse) override { selections.push_back(byMouse); }
    std::vector<uint32_t> pages;
    std::vector<bool> selections;
};

// A control over an in-memory transcript in a parent window of a given
// size; no session manager holds the transcript.
class NavTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(g_fontDpi);
        m_oldSessions = SetSessionManager(nullptr);
        options = std::make_shared<CTXOptions>();
        ui = std::make_unique<CProbeUI>(options);
    }
    void TearDown() override
    {
        ui.reset();
        SetSessionManager(m_oldSessions);
    }
    void Open(int width = 600, int height = 400)
    {
        parent.resize(width, height);
        ui->Create(&parent, &tx, "", QRect(0, 0, width, height), 0, 0, 0);
        ui->SetTranscript(&tx, nullptr);
        ui->Move(0, 0, width, height);
        parent.show();
        ui->Show(true);
        ui->OnSize();
        ui->pages.clear();
    }
    int Rows() const { return ui->GetLineHeight(); }
    uint32_t TopPage()
    {
        uint16_t page = 0;
        int offset = 0;
        ui->GetTopPosition(page, offset);
        return page;
    }
    int TopOffset()
    {
        uint16_t page = 0;
        int offset = 0;
        ui->GetTopPosition(page, offset);
        return offset;
    }
    int ClientHeight() { return ui->GetClientSize().height(); }

    CMemoryTXFile tx;
    QWidget parent;
    std::shared_ptr<CTXOptions> options;
    std::unique_ptr<CProbeUI> ui;

private:
    CTXSessionMgr* m_oldSessions = nullptr;
};

// A message box answer script that counts the boxes shown.
struct BoxCounter {
    int shown = 0;
    std::string lastText;
    ModalHook Hook()
    {
        return [this](QDialog& dialog) {
            ++shown;
            if (auto* box = qobject_cast<QMessageBox*>(&dialog))
                lastText = box->text().toStdString();
            return int(QMessageBox::Ok);
        };
    }
};


// ---- scrolling and paging ----

TEST_F(NavTest, HomeEndAndLineStepsStopAtTheEnds)
{
    for (uint32_t n = 1; n <= 4; ++n)
        tx.AddPage(n, Lines(25, "page " + std::to_string(n) + " line"));
    Open();
    EXPECT_EQ(CTranscriptUI::ScrollPageSizeFor(4), 31000);
    EXPECT_EQ(CTranscriptUI::ScrollPageSizeFor(7), 17714);

    ui->OnKeyDown(Qt::Key_End, 1, 0);
    EXPECT_EQ(TopPage(), 3u);  // the top of the last page at the window's top
    EXPECT_EQ(TopOffset(), 0);
    ui->OnKeyDown(Qt::Key_Home, 1, 0);
    EXPECT_EQ(TopPage(), 0u);
    EXPECT_EQ(TopOffset(), 0);

    // Line steps down stop when the view's top reaches the last page.
    for (int i = 0; i < 400; ++i)
        ui->OnKeyDown(Qt::Key_Down, 1, 0);
    EXPECT_EQ(TopPage(), 2u);
    EXPECT_EQ(TopOffset(), ui->GetPageHeight(2u));
    // Line steps up return to the very top, not one unit short of it.
    for (int i = 0; i < 400; ++i)
        ui->OnVScroll(nullptr, 0, SB_LINEUP, 0);
    EXPECT_EQ(TopPage(), 0u);
    EXPECT_EQ(TopOffset(), 0);
}

TEST_F(NavTest, OnePageStopsAtItsEnd)
{
    tx.AddPage(1, Lines(30, "only"));
    Open();
    for (int i = 0; i < 100; ++i)
        ui->OnKeyDown(Qt::Key_Down, 1, 0);
    EXPECT_EQ(TopPage(), 0u);
    EXPECT_EQ(TopOffset(), ui->GetPageHeight(0u));
}

TEST_F(NavTest, PagesWithoutRowsAndNoSeparatorNeitherHangNorBreakTheBar)
{
    tx.AddPage(1, Lines(10, "a"));
    tx.AddPage(2);
    tx.AddPage(3, Lines(10, "b"));
    tx.AddPage(4);
    ui->SetPageSeparator(false);
    Open(600, 100);
    ui->OnKeyDown(Qt::Key_PageDown, 1, 0);
    ui->OnKeyDown(Qt::Key_PageDown, 1, 0);
    ui->OnKeyDown(Qt::Key_PageDown, 1, 0);
    ui->OnKeyDown(Qt::Key_End, 1, 0);
    EXPECT_EQ(TopPage(), 3u);
    int minimum = 0, maximum = 0, position = 0, track = 0;
    ASSERT_TRUE(ui->GetScrollInfo(true, minimum, maximum, position, track));
    EXPECT_GE(position, 0);
    ui->SetTopPosition(1, 0);  // the empty page at the top: no division by its height
    ASSERT_TRUE(ui->GetScrollInfo(true, minimum, maximum, position, track));
    EXPECT_GE(position, 0);
    ui->OnKeyDown(Qt::Key_Up, 1, 0);
    EXPECT_EQ(TopPage(), 0u);
}

// A long transcript opens reading only what it shows and its last page
// (whose height ends the bar), not every page: a wider line further on
// widens the page once it is shown, and pages without rows leave the bar's
// units once they are read, until the bar is the one a scan of every page
// would have made.
TEST_F(NavTest, OpenReadsOnlyWhatItShowsAndTheMeasuresGrowAsPagesAreRead)
{
    const uint32_t pages = 300;
    std::vector<uint32_t> rows;
    for (uint32_t n = 1; n <= pages; ++n) {
        if (n == 200) {
            tx.AddPage(n, {"  A.  " + std::string(150, 'w')});
            rows.push_back(1);
        } else if (n % 50 == 0) {
            tx.AddPage(n);
            rows.push_back(0);
        } else {
            tx.AddPage(n, Lines(25, "l"));
            rows.push_back(25);
        }
    }
    ui->SetPageSeparator(false);
    Open(600, 400);
    QWidget* client = ui->GetClientWidget();
    ASSERT_NE(client, nullptr);
    client->grab();
    EXPECT_LT(tx.pagesRead.size(), 10u);
    EXPECT_EQ(tx.pagesRead.count(199), 0u);
    int minimum = 0, maximum = 0, position = 0, track = 0;
    ASSERT_TRUE(ui->GetScrollInfo(false, minimum, maximum, position, track));
    EXPECT_EQ(maximum, 0) << "short lines fit the window";

    ui->GoToPageLine(199, 1, true, true);
    client->grab();
    CTranscriptPage* wide = tx.GetPage(199);
    const int widest = wide->GetMaxTextWidth();
    tx.ReleasePage(wide);
    ASSERT_TRUE(ui->GetScrollInfo(false, minimum, maximum, position, track));
    EXPECT_GT(maximum, 0);
    EXPECT_GE(maximum, (widest + 2) * ui->GetCharWidth() - ui->GetClientSize().width());

    for (uint32_t i = 0; i < pages; ++i)
        ui->SetTopPosition(uint16_t(i), 0);
    client->grab();
    int pageSize = 0;
    const int whole = TxComputeScrollRange(rows, ui->GetLineHeight(), ui->GetClientSize().height(), pageSize);
    ASSERT_TRUE(ui->GetScrollInfo(true, minimum, maximum, position, track));
    EXPECT_EQ(maximum, whole);
}

TEST_F(NavTest, LineStepsKeepTheirPixelsInLongTranscripts)
{
    // So many pages that one scroll unit is taller than a row.
    for (uint32_t n = 1; n <= 8000; ++n)
        tx.AddPage(n, Lines(25, "l"));
    Open();
    ui->SetTopPosition(5, 0);
    ui->OnKeyDown(Qt::Key_Down, 1, 0);
    ui->OnKeyDown(Qt::Key_Down, 1, 0);
    ui->OnKeyDown(Qt::Key_Down, 1, 0);
    EXPECT_EQ(TopOffset(), 3 * Rows());
    ui->OnKeyDown(Qt::Key_Up, 1, 0);
    EXPECT_EQ(TopOffset(), 2 * Rows());
    // Near the top the bar's position is a few units: a line step up (the
    // wheel's) is refused only at the very top, not by comparing units with
    // pixels.
    ui->SetTopPosition(0, 5 * Rows());
    ui->OnVScroll(nullptr, 0, SB_LINEUP, 0);
    EXPECT_EQ(TopOffset(), 4 * Rows());
    ui->SetTopPosition(0, 0);
    ui->OnVScroll(nullptr, 0, SB_LINEUP, 0);
    EXPECT_EQ(TopOffset(), 0);
}

TEST_F(NavTest, WheelNotchesScrollTwoRows)
{
    for (uint32_t n = 1; n <= 3; ++n)
        tx.AddPage(n, Lines(40, "w"));
    Open();
    ui->HandleWheel(-120);
    EXPECT_EQ(TopOffset(), 2 * Rows());
    ui->HandleWheel(60);
    EXPECT_EQ(TopOffset(), Rows());
}

TEST_F(NavTest, PagingRequestsAndUnsupportedOperationsRaise)
{
    tx.AddPage(10, Lines(5, "x"));
    tx.AddPage(11, Lines(5, "y"));
    Open();
    auto message = [](auto&& call) -> std::string {
        try {
            call();
        } catch (CSDException* caught) {
            const auto e = TakeException(caught);
            std::string text = e->GetUserString();
            return text;
        }
        return {};
    };
    EXPECT_NE(message([&] { ui->PrevPage(); }).find("Cannot move to previous page, current page is 1."),
              std::string::npos);
    ui->NextPage();
    uint32_t number = 0;
    ui->GetCurrentPage(number);
    EXPECT_EQ(number, 11u);
    EXPECT_NE(message([&] { ui->NextPage(); }).find("Cannot move to next page, current page is last page."),
              std::string::npos);
    EXPECT_NE(message([&] { ui->SetPageAt(9); }).find("Invalid page number."), std::string::npos);
    EXPECT_NE(message([&] { ui->SetPageAt(12); }).find("Invalid page number."), std::string::npos);
    // Far past the last printed number: no wrap into the valid range.
    EXPECT_NE(message([&] { ui->SetPageAt(0xFFFFFFFFu); }).find("Invalid page number."), std::string::npos);
    ui->SetPageAt(10);
    ui->GetCurrentPage(number);
    EXPECT_EQ(number, 10u);
}

// What a transcript has no use for raises the general type with the
// operation's name as details, and leaves the view where it was; the
// natural size and the annotation and exhibit-link requests do nothing.
TEST_F(NavTest, OperationsTranscriptsHaveNoUseForRaiseWithTheirNames)
{
    for (uint32_t n = 1; n <= 3; ++n)
        tx.AddPage(n, Lines(40, "r"));
    Open(600, 300);
    ui->NextPage();
    ui->SetZoom(150);
    const struct {
        const char* details;
        std::function<void()> call;
    } rows[] = {
        {"PrevReportItem()", [&] { ui->PrevReportItem(); }},
        {"NextReportItem()", [&] { ui->NextReportItem(); }},
        {"FitToWidth()", [&] { ui->FitToWidth(); }},
        {"FitToHeight()", [&] { ui->FitToHeight(); }},
        {"CopyActiveReportItemToClipboardWithCitation()", [&] { ui->CopyActiveReportItemToClipboardWithCitation(); }},
        {"CopyFullReportToClipboardWithCitation()", [&] { ui->CopyFullReportToClipboardWithCitation(); }},
        {"GetReportItems()", [&] { ui->GetReportItems(0); }},
        {"GetActiveReportItem()", [&] { ui->GetActiveReportItem(0); }},
        {"SetActiveReportItem()", [&] { ui->SetActiveReportItem(0); }},
    };
    const uint32_t top = TopPage();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.details);
        bool raised = false;
        try {
            row.call();
        } catch (CSDException* caught) {
            const auto e = TakeException(caught);
            raised = true;
            EXPECT_EQ(e->GetType(), kSDErrorGeneral);
            EXPECT_EQ(e->GetError(), "This method is not implemented for this content type.");
            EXPECT_EQ(e->GetFilename(), "TXUI");
            EXPECT_EQ(e->GetDetails(), row.details);
        }
        EXPECT_TRUE(raised);
        EXPECT_EQ(TopPage(), top);
    }
    ui->ActualSize();
    ui->ScrollToAnnotation(7);
    ui->ScrollToExhibitLink();
    EXPECT_EQ(ui->GetZoom(), 150);
    EXPECT_EQ(TopPage(), top);
}

TEST_F(NavTest, NextAndPrevPagePutThePageTopAtTheWindowTop)
{
    // Pages taller than the window.
    for (uint32_t n = 1; n <= 6; ++n)
        tx.AddPage(n, Lines(40, "n"));
    Open(600, 300);
    ui->NextPage();
    EXPECT_EQ(TopPage(), 1u);
    EXPECT_EQ(TopOffset(), 0);
    ui->NextPage();
    ui->PrevPage();
    EXPECT_EQ(TopPage(), 1u);
    EXPECT_EQ(TopOffset(), 0);
    // What a page number request does (the in-memory transcript does not
    // look printed numbers up).
    ui->GoToPageLine(4, 0, true, false);
    EXPECT_EQ(TopPage(), 3u);
    // Not at the top: a third of the window is left above the page's top,
    // taken from the page before.
    EXPECT_EQ(TopOffset(), ui->GetPageHeight(3u) - ClientHeight() / 3);
}

TEST_F(NavTest, ZoomIsKeptWithinItsBounds)
{
    tx.AddPage(1, Lines(10, "z"));
    Open();
    for (auto [asked, kept] : std::vector<std::pair<int, int>>{{0, 10}, {-50, 10}, {5000, 1000}, {150, 150}}) {
        ui->SetZoom(asked);
        EXPECT_EQ(ui->GetZoom(), kept);
        EXPECT_GT(ui->GetLineHeight(), 0);
        EXPECT_GT(ui->GetCharWidth(), 0);
    }
    ui->Zoom(0.0f);
    float factor = 0;
    ui->GetZoom(factor);
    EXPECT_FLOAT_EQ(factor, 0.1f);
}

TEST_F(NavTest, LocationShowsItsLineAThirdDown)
{
    for (uint32_t n = 1; n <= 6; ++n)
        tx.AddPage(n, Lines(25, "p" + std::to_string(n)));
    Open();
    struct Location : qvtest::LocationStub, ITranscriptLocation {
        std::shared_ptr<CTranscriptRange> GetRange() const override
        {
            return std::make_shared<CTranscriptRange>(P(3, 12, 0), P(3, 14, 5));
        }
    };
    ui->ScrollTo(std::make_shared<Location>());
    QRect rect;
    ui->GetLineRect(3, 12, rect);
    ASSERT_FALSE(rect.isEmpty());
    EXPECT_EQ(rect.top(), ClientHeight() / 3);
    EXPECT_EQ(TopPage(), 3u);
}

// The control's parent hears of the Tab key, the one message it is sent.
class CTabParent : public CWnd {
    QV_DECLARE_MESSAGE_MAP()
public:
    intptr_t OnKeyDownMessage(intptr_t wParam, intptr_t lParam)
    {
        keys.push_back(wParam);
        lastLParam = lParam;
        return 0;
    }
    std::vector<intptr_t> keys;
    intptr_t lastLParam = 0;
};

QV_BEGIN_MESSAGE_MAP(CTabParent, CWnd)
    QV_ON_MESSAGE(kWmKeyDown, OnKeyDownMessage)
QV_END_MESSAGE_MAP()

TEST_F(NavTest, TabGoesToTheParentAndMovesNothing)
{
    tx.AddPage(1, Lines(40, "t"));
    CTabParent tabParent;
    tabParent.resize(400, 300);
    ui->Create(&tabParent, &tx, "", QRect(0, 0, 400, 300), 0, 0, 0);
    ui->SetTranscript(&tx, nullptr);
    ui->OnKeyDown(Qt::Key_Tab, 3, 0x0F);
    EXPECT_EQ(tabParent.keys, (std::vector<intptr_t>{kVkTab}));
    EXPECT_EQ(tabParent.lastLParam, intptr_t(3 | 0x0F << 16));
    EXPECT_EQ(TopOffset(), 0);
    ui->Destroy();
}

// ---- hit testing and the selection ----

class SelectTest : public NavTest {
protected:
    void SetUp() override
    {
        NavTest::SetUp();
        tx.AddPage(1, {"first line", "second\nrow two", "third"});
        tx.AddPage(2, {"next page", "last"});
        Open();
        const TXTextMetrics tm = ui->GetTextMetrics();
        w = tm.tmAveCharWidth;
        h = tm.tmHeight;
        left = ui->GetTextLeft(ui->GetCharWidth());
    }
    // Client x of a column's cell (its second pixel) and y of a row's middle.
    int X(int column) const { return left + 4 + column * w + 1; }
    int Y(int row) const { return row * h + h / 2; }
    CTranscriptPoint Hit(int x, int y)
    {
        CTranscriptPoint point(0xFFFF, 0xFF, 0xFF);
        ui->HitTest(x, y, point);
        return point;
    }
    int w = 0, h = 0, left = 0;
};

TEST_F(SelectTest, HitTestTable)
{
    struct Case {
        const char* what;
        int x, y;
        CTranscriptPoint expected;
    } cases[] = {
        {"a cell", X(3), Y(0), P(0, 1, 3)},
        {"right of the text: the row's end", X(60), Y(0), P(0, 1, 10)},
        {"the margin: the row's start", 2, Y(0), P(0, 1, 0)},
        {"second row of a line", X(2), Y(2), P(0, 2, 9)},
        {"first row of that line", X(100), Y(1), P(0, 2, 6)},
        {"the separator gap: the end of the row above", X(1), 4 * h + 4, P(0, 3, 5)},
        {"next page", X(1), 4 * h + 8 + h / 2, P(1, 1, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Hit(c.x, c.y), c.expected);
    }
}

TEST_F(SelectTest, MarginSelectsWholeLinesAndShiftClickExtends)
{
    ui->OnLButtonDown(2, Y(1), 0);
    EXPECT_TRUE(ui->HasSelection());
    CTranscriptRange range;
    ui->GetSelection(range);
    EXPECT_EQ(range, CTranscriptRange(P(0, 2, 0), P(0, 2, 255)));
    // Dragging down in the margin extends by whole lines.
    ui->OnMouseMove(2, Y(3), 0);
    ui->OnLButtonUp();
    ui->GetSelection(range);
    EXPECT_EQ(range, CTranscriptRange(P(0, 2, 0), P(0, 3, 255)));
    EXPECT_EQ(ui->selections.back(), true);

    // Shift-click before the selection keeps its end and moves the start.
    ui->OnLButtonDown(X(2), Y(0), kMkShift);
    ui->OnLButtonUp();
    ui->GetSelection(range);
    EXPECT_EQ(range, CTranscriptRange(P(0, 1, 2), P(0, 3, 255)));
}

TEST_F(SelectTest, DragHoldsTheTimerUntilTheButtonIsUp)
{
    auto* window = dynamic_cast<CTranscriptWnd*>(ui->GetHwnd());
    ASSERT_NE(window, nullptr);
    ui->OnLButtonDown(X(1), Y(0), 0);
    EXPECT_TRUE(window->DragTimerActive());
    // A tick while the mouse stands still keeps the drag going.
    ui->OnTimer(1);
    EXPECT_TRUE(window->DragTimerActive());
    ui->OnLButtonUp();
    EXPECT_FALSE(window->DragTimerActive());
    EXPECT_EQ(ui->selections, (std::vector<bool>{true}));
    // Without the capture a stray tick stops the timer.
    ui->OnTimer(1);
    EXPECT_FALSE(window->DragTimerActive());
}

TEST_F(SelectTest, SelectionEndingAtALineStartEndsOnTheLineAbove)
{
    // Dragged forwards to column 0 of the next line: the active point moves.
    ui->OnLButtonDown(X(2), Y(0), 0);
    ui->OnMouseMove(X(0) - 2, Y(1), 0);
    ui->OnLButtonUp();
    CTranscriptRange range;
    ui->GetSelection(range);
    EXPECT_EQ(range, CTranscriptRange(P(0, 1, 2), P(0, 1, 255)));
    // Backwards from column 0: the start stays, the anchor moves instead.
    ui->OnLButtonDown(X(0) - 2, Y(3), 0);
    ui->OnMouseMove(X(3), Y(0), 0);
    ui->OnLButtonUp();
    ui->GetSelection(range);
    EXPECT_EQ(range, CTranscriptRange(P(0, 1, 3), P(0, 2, 255)));
    // The move sticks: asking again gives the same range.
    CTranscriptRange again;
    ui->GetSelection(again);
    EXPECT_EQ(again, range);
}

TEST_F(SelectTest, SelectedCellsAreInvertedAndRestored)
{
    QWidget* client = ui->GetClientWidget();
    ASSERT_NE(client, nullptr);
    client->grab();  // renders the frame
    const QImage before = ui->GetFrame().copy();
    ASSERT_FALSE(before.isNull());
    const QPoint inside(left + 4 + 1 * w + w / 2, h / 2);   // column 1 of row 0
    const QPoint outside(left + 4 + 7 * w + w / 2, h / 2);  // column 7
    ui->SetSelection(CTranscriptRange(P(0, 1, 0), P(0, 1, 5)));
    const QImage& selected = ui->GetFrame();
    EXPECT_EQ(selected.pixel(inside), before.pixel(inside) ^ 0x00FFFFFFu);
    EXPECT_EQ(selected.pixel(outside), before.pixel(outside));
    ui->ClearSelection();
    EXPECT_EQ(ui->GetFrame().pixel(inside), before.pixel(inside));
    EXPECT_EQ(ui->selections, (std::vector<bool>{false, false}));
}

// ---- find ----

class FindViewTest : public NavTest {
protected:
    void SetUp() override
    {
        NavTest::SetUp();
        tx.AddPage(1, {"look at it", "that is all", "the end of a\nphrase"});
        tx.AddPage(2, {"look at it again"});
        Open();
    }
    CTranscriptRange Selection()
    {
        CTranscriptRange range;
        ui->GetSelection(range);
        return range;
    }
};

TEST_F(FindViewTest, FindsOnwardsFromTheSelectionAndBackwards)
{
    BoxCounter boxes;
    CScopedModalHook hook(boxes.Hook());
    ui->Find("LOOK AT", true, false, false, false);
    EXPECT_EQ(Selection(), CTranscriptRange(P(0, 1, 0), P(0, 1, 7)));
    // From the selection the same text is not found again.
    ui->Find("look at", false, false, false, false);
    EXPECT_EQ(Selection(), CTranscriptRange(P(1, 1, 0), P(1, 1, 7)));
    ui->Find("look at", false, true, false, false);
    EXPECT_EQ(Selection(), CTranscriptRange(P(0, 1, 0), P(0, 1, 7)));
    // A phrase over a line break is selected across both rows.
    ui->Find("a phrase", true, false, false, false);
    EXPECT_EQ(Selection(), CTranscriptRange(P(0, 3, 11), P(0, 3, 19)));
    // Whole word: "AT" is the word, not the letters in "that".
    ui->Find("AT", true, true, false, true);
    EXPECT_EQ(Selection(), CTranscriptRange(P(1, 1, 5), P(1, 1, 7)));
    EXPECT_EQ(boxes.shown, 0);
}

TEST_F(FindViewTest, NoMatchLeavesSelectionAndViewAndSaysSoOnce)
{
    BoxCounter boxes;
    CScopedModalHook hook(boxes.Hook());
    ui->SetSelection(CTranscriptRange(P(0, 2, 0), P(0, 2, 4)));
    const size_t changes = ui->selections.size();
    ui->Find(std::string(300, 'q'), false, false, true, false);
    EXPECT_EQ(boxes.shown, 1);
    EXPECT_EQ(boxes.lastText, "No more matches in this transcript.");
    EXPECT_EQ(Selection(), CTranscriptRange(P(0, 2, 0), P(0, 2, 4)));
    EXPECT_EQ(ui->selections.size(), changes);
    EXPECT_EQ(TopPage(), 0u);
    EXPECT_EQ(TopOffset(), 0);
}

// ---- copy ----

TEST_F(FindViewTest, CopyWithNumbersAndCitation)
{
    qvtest::CaptureClipboard clipboard;
    ITXClipboard* before = SetTXClipboard(&clipboard);
    ui->SetSelection(CTranscriptRange(P(0, 1, 0), P(0, 2, 4)));

    options->CopyNums = 0;
    options->CopyCite = 0;
    ui->CopySelectionToClipboard();
    const std::string plain = clipboard.text;
    EXPECT_NE(plain.find("look at it"), std::string::npos);
    EXPECT_NE(plain.find("that"), std::string::npos);

    options->CopyNums = 1;
    ui->CopySelectionToClipboardWithCitation();
    const std::string cited = clipboard.text;
    EXPECT_EQ(options->CopyCite, 0);  // put back
    CTxClipboard reference;
    EXPECT_EQ(cited, reference.FormatRangeText(tx, CTranscriptRange(P(0, 1, 0), P(0, 2, 4)), true,
                                               CTxClipboard::PAGE_LINE_HEADINGS, false, false, nullptr, nullptr));
    EXPECT_NE(cited, plain);
    EXPECT_EQ(ui->GetSelectionText(false, false), plain);

    SetTXClipboard(before);
}

// ---- odd transcripts ----

// Every movement, selection, find and copy on transcripts of unusual shape
// ends, and leaves the view on a page that exists.
TEST(NavOddTranscripts, EveryOperationEndsOnAPageThatExists)
{
    ASSERT_TRUE(g_fontDpi);
    CTXSessionMgr* oldSessions = SetSessionManager(nullptr);
    qvtest::CaptureClipboard clipboard;
    ITXClipboard* oldClipboard = SetTXClipboard(&clipboard);
    BoxCounter boxes;
    CScopedModalHook hook(boxes.Hook());

    struct Case {
        const char* what;
        std::function<void(CMemoryTXFile&)> build;
        bool separator;
    } cases[] = {
        {"no pages", [](CMemoryTXFile&) {}, true},
        {"pages without lines, no separator",
         [](CMemoryTXFile& tx) {
             tx.AddPage(1);
             tx.AddPage(2);
         },
         false},
        {"a line longer than 255 columns and one of line feeds only",
         [](CMemoryTXFile& tx) { tx.AddPage(1, {std::string(400, 'x'), "\n\n\n\n", ""}); }, true},
        {"repeated and zero line numbers",
         [](CMemoryTXFile& tx) {
             CTranscriptPage& page = tx.AddPage(7);
             page.AddLine(0, "zero");
             page.AddLine(3, "three");
             page.AddLine(3, "three again");
             tx.AddPage(0, {"printed number 0"});
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CMemoryTXFile tx;
        c.build(tx);
        QWidget parent;
        parent.resize(300, 120);
        auto ui = std::make_unique<CTranscriptUI>(std::make_shared<CTXOptions>());
        ui->SetPageSeparator(c.separator);
        ui->Create(&parent, &tx, "", QRect(0, 0, 300, 120), 0, 0, 0);
        ui->SetTranscript(&tx, nullptr);
        parent.show();
        for (int key : {Qt::Key_End, Qt::Key_PageDown, Qt::Key_Down, Qt::Key_Right, Qt::Key_Home, Qt::Key_PageUp,
                        Qt::Key_Up, Qt::Key_Left})
            ui->OnKeyDown(key, 1, 0);
        for (int zoom : {10, 1000, 0, 100})
            ui->SetZoom(zoom);
        ui->OnVScroll(nullptr, 0, SB_THUMBTRACK, 1 << 30);
        ui->OnVScroll(nullptr, 0, SB_LINEDOWN, 0);
        ui->GoToPageLine(500, 200, true, false);
        ui->OnLButtonDown(1, 1, 0);
        ui->OnMouseMove(250, 119, 0);
        ui->OnLButtonUp();
        ui->Find("x", true, false, false, false);
        ui->Find("x", false, true, false, true);
        ui->CopySelection(true, 0);
        ui->GetClientWidget()->grab();
        uint16_t page = 0;
        int offset = 0;
        ui->GetTopPosition(page, offset);
        EXPECT_TRUE(tx.GetPageCount() == 0 || page < tx.GetPageCount());
        EXPECT_GE(offset, 0);
        ui.reset();
        EXPECT_EQ(tx.held, 0);  // every page given back
    }
    SetTXClipboard(oldClipboard);
    SetSessionManager(oldSessions);
}

// ---- the zoom box ----

TEST(ZoomBox, InsertsMissingPercentagesInOrder)
{
    auto items = [](const CXTPZoomComboBox& box) {
        std::vector<std::string> texts;
        for (int i = 0; i < box.count(); ++i)
            texts.push_back(box.itemText(i).toStdString());
        return texts;
    };
    CXTPZoomComboBox wide(1);
    EXPECT_EQ(wide.GetZoom(), 100);
    wide.SetZoom(80);
    EXPECT_EQ(items(wide), (std::vector<std::string>{"50%", "75%", "80%", "87%", "100%", "125%", "150%", "200%"}));
    EXPECT_EQ(wide.GetZoom(), 80);
    wide.SetZoom(400);
    EXPECT_EQ(items(wide).back(), "400%");
    wide.SetZoom(150, true);
    EXPECT_EQ(wide.count(), 7);
    EXPECT_EQ(wide.GetZoom(), 150);

    CXTPZoomComboBox narrow(0);
    narrow.SetZoom(50);
    EXPECT_EQ(items(narrow), (std::vector<std::string>{"50%", "87%", "100%", "125%", "150%", "200%"}));
}

}  // namespace
