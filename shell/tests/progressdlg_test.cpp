#include "widgets/progressdlg.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

// A clock the tests move by hand.
class ManualClock {
public:
    ManualClock()
    {
        m_before = SetProgressTickSource([this] { return m_now; });
    }
    ~ManualClock() { SetProgressTickSource(std::move(m_before)); }
    void Advance(uint64_t ms) { m_now += ms; }

private:
    uint64_t m_now = 1000000;
    ProgressTickSource m_before;
};

TEST(ProgressFill, ClampsHalvesAndFills)
{
    struct Case {
        const char* name;
        int32_t position, total;
        int width;
        int filled, percent;
    } cases[] = {
        {"nothing to do counts as done", 0, 0, 200, 200, 100},
        {"half", 1500, 3000, 200, 100, 50},
        {"past the total", 4000, 3000, 200, 200, 100},
        {"negative position", -5, 10, 200, 0, 0},
        {"negative total", 3, -1, 200, 200, 100},
        {"fractions truncated", 1, 3, 100, 33, 33},
        {"huge values do not overflow", 2000000000, 2100000000, 1000, 952, 95},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ProgressFill fill = ComputeProgressFill(c.position, c.total, c.width);
        EXPECT_EQ(fill.filledWidth, c.filled);
        EXPECT_EQ(fill.percent, c.percent);
    }
}

// The window is hidden until the first step, disables its owner, paints the
// filled part grey and the rest white, and gives the owner back at the end.
TEST(ProgressWindow, ShowsOnFirstStepAndPaintsHalf)
{
    ManualClock clock;
    QWidget owner;
    owner.show();
    QDialog* window = CreateProgressWindow(&owner, "Comparing", nullptr);
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(owner.isEnabled());
    EXPECT_EQ(window->windowTitle(), "Comparing");
    EXPECT_FALSE(window->findChild<QPushButton*>()->isVisibleTo(window));

    ShowProgressWindowStep(window, 1500, 3000);
    EXPECT_TRUE(window->isVisible());
    CProgressBarWnd* bar = ProgressWindowBar(window);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->Position(), 1500);
    QImage shot(bar->size(), QImage::Format_RGB32);
    bar->render(&shot);
    const int y = shot.height() - 3;
    EXPECT_EQ(shot.pixel(3, y) & 0xFFFFFF, 0x808080u);
    EXPECT_EQ(shot.pixel(shot.width() - 4, y) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(shot.pixel(shot.width() / 2 - 2, y) & 0xFFFFFF, 0x808080u);
    EXPECT_EQ(shot.pixel(shot.width() / 2 + 2, y) & 0xFFFFFF, 0xFFFFFFu);

    DestroyProgressWindow(window, &owner);
    EXPECT_TRUE(owner.isEnabled());
}

// Steps faster than every 100 ms repaint at most ten times a second; the
// end always paints, at 100 of 100.
TEST(ProgressWindow, RepaintsAtMostTenTimesASecond)
{
    ManualClock clock;
    QDialog* window = CreateProgressWindow(nullptr, "Printing", nullptr);
    ShowProgressWindowStep(window, 0, 1000);
    CProgressBarWnd* bar = ProgressWindowBar(window);
    const int first = bar->PaintCount();
    ASSERT_GE(first, 1);
    // One second of steps every 10 ms.
    for (int i = 1; i <= 100; ++i) {
        clock.Advance(10);
        ShowProgressWindowStep(window, i * 10, 1000);
    }
    const int painted = bar->PaintCount() - first;
    EXPECT_GE(painted, 9);
    EXPECT_LE(painted, 10);
    EXPECT_EQ(bar->Position(), 1000);

    const int beforeEnd = bar->PaintCount();
    ShowProgressWindowStep(window, 10, 1000);  // within 100 ms: not painted
    EXPECT_EQ(bar->PaintCount(), beforeEnd);
    bar->UpdateBar(100, 100, true);
    EXPECT_EQ(bar->PaintCount(), beforeEnd + 1);
    EXPECT_EQ(bar->Total(), 100);
    DestroyProgressWindow(window, nullptr);
}

// Cancel sets the caller's flag and leaves the window open until the caller
// destroys it.
TEST(ProgressWindow, CancelSetsTheFlagOnly)
{
    ManualClock clock;
    int32_t cancelled = 0;
    QDialog* window = CreateProgressWindow(nullptr, "Checking signatures", &cancelled);
    ShowProgressWindowStep(window, 1, 10);
    auto* cancel = window->findChild<QPushButton*>();
    ASSERT_NE(cancel, nullptr);
    EXPECT_TRUE(cancel->isVisible());
    cancel->click();
    EXPECT_EQ(cancelled, 1);
    EXPECT_TRUE(window->isVisible());
    cancelled = 0;
    window->reject();  // Escape
    window->close();
    EXPECT_EQ(cancelled, 1);
    EXPECT_TRUE(window->isVisible());
    DestroyProgressWindow(window, nullptr);
}

// Pending events are dispatched at most every 100 ms.
TEST(ProgressWindow, PumpsAtMostEvery100Ms)
{
    ManualClock clock;
    QObject target;
    int ran = 0;
    auto post = [&] { QMetaObject::invokeMethod(&target, [&] { ++ran; }, Qt::QueuedConnection); };
    post();
    PumpProgressMessages();
    EXPECT_EQ(ran, 1);
    post();
    clock.Advance(99);
    PumpProgressMessages();
    EXPECT_EQ(ran, 1);
    clock.Advance(1);
    PumpProgressMessages();
    EXPECT_EQ(ran, 2);
}

// The transcript library's windows come from the installed factory.
TEST(ProgressWindow, FactoryServesTheTranscriptLibrary)
{
    ManualClock clock;
    CProgressWindowFactory factory;
    IProgressWindowFactory* before = SetProgressWindowFactory(&factory);
    std::unique_ptr<IProgressWindow> window = CreateProgressWindow(nullptr, std::string("Aligning"), false);
    ASSERT_NE(window, nullptr);
    ShowProgressWindowStep(window.get(), 5, 10);
    bool shown = false;
    for (QWidget* top : QApplication::topLevelWidgets())
        shown |= top->isVisible() && top->windowTitle() == "Aligning";
    EXPECT_TRUE(shown);
    DestroyProgressWindow(window);
    for (QWidget* top : QApplication::topLevelWidgets())
        EXPECT_NE(top->windowTitle(), "Aligning");
    SetProgressWindowFactory(before);
}

// ---- CGenericProgress --------------------------------------------------------------

TEST(GenericProgress, StepsClampAndMessagesShow)
{
    ManualClock clock;
    CGenericProgress progress(nullptr, true);
    progress.Create();
    EXPECT_TRUE(progress.isVisible());
    EXPECT_TRUE(progress.CancelButton()->isVisible());
    progress.Start("Exporting", 10);
    EXPECT_EQ(progress.windowTitle(), "Exporting");
    EXPECT_TRUE(progress.Step(4));
    EXPECT_EQ(progress.Bar()->value(), 4);
    EXPECT_TRUE(progress.Step(40));
    EXPECT_EQ(progress.Bar()->value(), 10);
    EXPECT_TRUE(progress.SetPos(-3));
    EXPECT_EQ(progress.Bar()->value(), 0);
    progress.SetMessage("Transcript 1 of 2");
    progress.SetDetail("Smith.ptx");
    EXPECT_EQ(progress.MessageLine()->text(), "Transcript 1 of 2");
    EXPECT_EQ(progress.DetailLine()->text(), "Smith.ptx");
}

// A negative range is a marquee whose steps move nothing; after Cancel the
// next step answers false and the dialog closes with cancel.
TEST(GenericProgress, MarqueeThenCancel)
{
    ManualClock clock;
    CGenericProgress progress(nullptr, true);
    progress.Create();
    progress.Start("Checking", -30);
    EXPECT_TRUE(progress.IsMarquee());
    EXPECT_EQ(progress.MarqueeInterval(), 30);
    EXPECT_EQ(progress.Bar()->maximum(), 0);
    EXPECT_TRUE(progress.Step(5));
    EXPECT_EQ(progress.Bar()->maximum(), 0);

    progress.CancelButton()->click();
    EXPECT_TRUE(progress.isVisible());
    EXPECT_TRUE(progress.IsCancelled());
    EXPECT_FALSE(progress.Step(1));
    QCoreApplication::processEvents();
    EXPECT_FALSE(progress.isVisible());
    EXPECT_EQ(progress.result(), 2);
}

// Without cancelling the button goes and the dialog shrinks; hiding it
// keeps the room; a hidden start stays hidden.
TEST(GenericProgress, CancelButtonForms)
{
    ManualClock clock;
    CGenericProgress cancellable(nullptr, true);
    cancellable.Create();
    CGenericProgress plain(nullptr, false);
    plain.Create();
    CGenericProgress hidden(nullptr, false, true, true);
    hidden.Create();

    EXPECT_FALSE(plain.CancelButton()->isVisible());
    EXPECT_LT(plain.height(), cancellable.height());
    EXPECT_FALSE(hidden.isVisible());
    EXPECT_FALSE(hidden.CancelButton()->isVisibleTo(&hidden));
    EXPECT_EQ(hidden.height(), cancellable.height());
    EXPECT_EQ(plain.windowTitle(), "");
}

// The dialog's corner sits at half its parent's client size.
TEST(GenericProgress, PlacedAtHalfTheParent)
{
    ManualClock clock;
    QWidget parent;
    parent.resize(600, 400);
    CGenericProgress progress(&parent, true);
    progress.Create();
    EXPECT_EQ(progress.pos(), QPoint(300, 200));
}

}  // namespace
