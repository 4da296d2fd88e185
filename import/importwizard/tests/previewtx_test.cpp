// The confirmation pages' preview pane: the header strip's texts and
// painting, the repaint it asks for when the view scrolls, and the preview
// control drawn like the main program's transcript view.
#include "import/importwizard/previewtx.h"

#include "shellbase/txoptions.h"
#include "transcript/shellservices.h"
#include "transcript/tests/memtxfile.h"

#include <QApplication>
#include <QPaintEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Gives files back without deleting them (the tests own them).
class KeepFilesSessionMgr : public CTXSessionMgr {
public:
    bool CloseSession(CTXFile*& file) override
    {
        file = nullptr;
        return true;
    }
};

// Records the rectangles of the paint events a widget receives.
class PaintRecorder : public QObject {
public:
    explicit PaintRecorder(QWidget* widget) { widget->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            rects.push_back(static_cast<QPaintEvent*>(event)->region().boundingRect());
        return false;
    }
    std::vector<QRect> rects;
};

void Settle()
{
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

class PreviewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_previous = SetSessionManager(&manager);
        frame = new CPreviewTxFrame(&parent);
        frame->setGeometry(0, 0, 600, 400);
        parent.resize(620, 420);
    }
    void TearDown() override
    {
        preview.reset();
        SetSessionManager(m_previous);
    }

    void AddPages(int count, int lines, uint32_t firstNumber)
    {
        for (int p = 0; p < count; ++p) {
            std::vector<std::string> texts;
            for (int i = 1; i <= lines; ++i)
                texts.push_back("Q.  Where were you on the night of the " + std::to_string(i) + "th?");
            file.AddPage(firstNumber + uint32_t(p), texts);
        }
    }

    // The preview in the frame below the header strip, as the page makes it.
    CPreviewTX& OpenPreview()
    {
        preview = std::make_unique<CPreviewTX>(frame);
        QRect rect = frame->GetClientRect();
        rect.setTop(kPreviewHeaderHeight);
        preview->Create(frame, &file, "Preview Transcript", rect, 0, 0, 0);
        preview->Show(true);
        return *preview;
    }

    KeepFilesSessionMgr manager;
    qvtest::CMemoryTXFile file;
    QWidget parent;
    CPreviewTxFrame* frame = nullptr;
    std::unique_ptr<CPreviewTX> preview;

private:
    CTXSessionMgr* m_previous = nullptr;
};

// The three header texts for the ranges and numbers the page and the
// control give: one page, several, and the numbers in plain decimal.
TEST_F(PreviewTest, HeaderTexts)
{
    struct Row {
        const char* name;
        int32_t first, last, firstPage, lines;
        const char* range;
        const char* firstText;
        const char* linesText;
    };
    const Row rows[] = {
        {"one page in view", 7, 7, 1, 25, "Page: 7", "First Page: 1", "Lines/Page: 25"},
        {"pages 3 to 5", 3, 5, 3, 28, "Pages: 3-5", "First Page: 3", "Lines/Page: 28"},
        {"no padding", 1000, 1012, 1000, 60, "Pages: 1000-1012", "First Page: 1000", "Lines/Page: 60"},
        {"before a transcript", 0, 0, 0, 0, "Page: 0", "First Page: 0", "Lines/Page: 0"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        frame->SetVisibleRange(row.first, row.last);
        frame->SetFirstPageNumber(row.firstPage);
        frame->SetLinesPerPage(row.lines);
        EXPECT_EQ(frame->GetRangeText().toStdString(), row.range);
        EXPECT_EQ(frame->GetFirstPageText().toStdString(), row.firstText);
        EXPECT_EQ(frame->GetLinesText().toStdString(), row.linesText);
    }
}

// The strip is white with ink in its three text places; below it the frame
// is left to the preview control.
TEST_F(PreviewTest, HeaderStripIsPaintedWhiteWithItsTexts)
{
    frame->SetVisibleRange(3, 5);
    frame->SetFirstPageNumber(3);
    frame->SetLinesPerPage(25);
    const QImage image = frame->grab().toImage();
    const QRect client = frame->GetClientRect();
    auto ink = [&](int x0, int x1) {
        int count = 0;
        for (int y = client.top() + 3; y < client.top() + kPreviewHeaderHeight; ++y)
            for (int x = client.left() + x0; x < client.left() + x1; ++x)
                if (qGray(image.pixel(x, y)) < 128)
                    ++count;
        return count;
    };
    const int w = client.width();
    EXPECT_GT(ink(4, 120), 0);                    // "Pages: 3-5"
    EXPECT_GT(ink(w / 2 - 40, w / 2 + 40), 0);   // "First Page: 3", centred
    EXPECT_GT(ink(w - 120, w - 5), 0);           // "Lines/Page: 25", right-aligned
    EXPECT_EQ(ink(150, w / 2 - 60), 0);          // white between them
    EXPECT_EQ(image.pixelColor(client.left() + 2, client.top() + 10), QColor(Qt::white));
    // The edges of the strip: left and top drawn, the strip's inside white.
    EXPECT_LT(qGray(image.pixel(client.left(), client.top() + 10)), 128);
    EXPECT_LT(qGray(image.pixel(client.left() + 10, client.top())), 128);
}

// A new visible range repaints only the header strip, never the
// transcript area below it.
TEST_F(PreviewTest, NewVisibleRangeRepaintsOnlyTheHeader)
{
    parent.show();
    Settle();
    PaintRecorder recorder(frame);
    frame->SetVisibleRange(4, 6);
    Settle();
    ASSERT_FALSE(recorder.rects.empty());
    for (const QRect& rect : recorder.rects)
        EXPECT_LE(rect.bottom(), frame->GetClientRect().top() + kPreviewHeaderHeight - 1) << rect.bottom();
}

// The control reports the printed numbers of the pages in view to the
// frame, at once and as the view moves.
TEST_F(PreviewTest, ControlReportsItsVisiblePagesToTheFrame)
{
    AddPages(6, 25, 101);
    parent.show();
    CPreviewTX& control = OpenPreview();
    Settle();
    control.GetClientWidget()->grab();
    EXPECT_EQ(frame->GetFirstVisiblePage(), 101);
    EXPECT_GE(frame->GetLastVisiblePage(), 101);
    control.GoToPageLine(4, 1, true, true);
    control.GetClientWidget()->grab();
    int first = 0, last = 0;
    control.GetVisiblePageNumbers(first, last);
    EXPECT_EQ(first, 105);
    EXPECT_EQ(frame->GetFirstVisiblePage(), first);
    EXPECT_EQ(frame->GetLastVisiblePage(), last);
    EXPECT_EQ(frame->GetRangeText().toStdString(),
              first == last ? "Page: " + std::to_string(first)
                            : "Pages: " + std::to_string(first) + "-" + std::to_string(last));
}

// Lines are as high as in the main program's view (a 12-point fixed font
// at the screen's resolution), timestamps add no rows, and the control's
// options are its own, shared with the base.
TEST_F(PreviewTest, LinesMeasureAsInTheMainView)
{
    file.AddPage(1, {"Q.  Line one.", "A.  Line two.", "Q.  Line three."});
    CPreviewTX& control = OpenPreview();
    const QFontMetrics fm(control.GetNormalFont());
    const int dpi = int(QGuiApplication::primaryScreen()->logicalDotsPerInchY() + 0.5);
    EXPECT_EQ(control.GetNormalFont().pixelSize(), (12 * dpi + 36) / 72);
    EXPECT_EQ(control.GetLineHeight(), fm.ascent() + fm.descent());
    control.GetPreviewOptions()->ShowTimestamps = 1;
    EXPECT_EQ(control.GetPageHeight(0u), 3 * control.GetLineHeight() + 8);
    EXPECT_EQ(control.GetOptions(), control.GetPreviewOptions());
    EXPECT_EQ(control.GetPageNumberDigits(), 0);
}

// The frame is not the control's: when it goes first, the control's
// reports go nowhere.
TEST_F(PreviewTest, FrameMayGoBeforeTheControl)
{
    AddPages(2, 25, 1);
    auto control = std::make_unique<CPreviewTX>(frame);
    delete frame;
    frame = nullptr;
    control->OnVisiblePagesChanged();
    EXPECT_EQ(control->GetFrame(), nullptr);
}

}  // namespace
