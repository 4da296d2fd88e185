// The realtime progress dialog offscreen: the percentage on the bar's
// range, the cancelled flag from close to reset, the pump filter, the
// Cancel button's text and visibility, and the placement over the main
// window.
#include "caselib/caseopen/qvprogress.h"

#include <QCoreApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

TEST(QVProgressTest, PercentagesMoveTheBarWithinItsRange)
{
    CQVProgress dialog;
    dialog.Create();
    dialog.Start("Connecting", 200);
    dialog.SetPercentage(50);
    EXPECT_EQ(dialog.Bar()->value(), 100);
    dialog.SetPercentage(101);
    EXPECT_EQ(dialog.Bar()->value(), 100);
    dialog.SetPercentage(100);
    EXPECT_EQ(dialog.Bar()->value(), 200);
    EXPECT_TRUE(dialog.Advance(-150));
    EXPECT_EQ(dialog.Bar()->value(), 50);
    dialog.HideBar();
    EXPECT_TRUE(dialog.Bar()->isHidden());
    dialog.SetMessage("Waiting for the feed");
    EXPECT_EQ(dialog.MessageLine()->text(), "Waiting for the feed");
}

TEST(QVProgressTest, CloseMarksTheDialogCancelledUntilTheNextReset)
{
    CQVProgress dialog;
    dialog.Create();
    dialog.Start("Connecting", 100);
    dialog.SetCancelText("Stop");
    EXPECT_EQ(dialog.CancelButton()->text(), "Stop");
    dialog.Reset();
    EXPECT_EQ(CQVProgress::GetPumpFilter(), CQVProgress::kPumpPaintOnly);
    EXPECT_EQ(dialog.CancelButton()->text(), "Cancel");
    EXPECT_TRUE(dialog.MessageLine()->text().isEmpty());
    EXPECT_EQ(dialog.Bar()->value(), 0);
    EXPECT_FALSE(dialog.IsCancelled());

    dialog.ShowDialog();
    EXPECT_TRUE(dialog.isVisible());
    dialog.CloseDialog();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_TRUE(dialog.IsCancelled());
    EXPECT_EQ(CQVProgress::GetPumpFilter(), CQVProgress::kPumpAll);
    EXPECT_TRUE(dialog.IsCancelled());
    dialog.Reset();
    EXPECT_FALSE(dialog.IsCancelled());
    dialog.SetPumpFilter(CQVProgress::kPumpAll);
}

// A press of the button that waits in the event queue: IsCancelled must run
// it to see it.
void QueueClick(QPushButton* button)
{
    const QPoint at = button->rect().center();
    const QPointF global = button->mapToGlobal(at);
    QCoreApplication::postEvent(button, new QMouseEvent(QEvent::MouseButtonPress, at, global, Qt::LeftButton,
                                                        Qt::LeftButton, Qt::NoModifier));
    QCoreApplication::postEvent(button, new QMouseEvent(QEvent::MouseButtonRelease, at, global, Qt::LeftButton,
                                                        Qt::NoButton, Qt::NoModifier));
}

TEST(QVProgressTest, ThePressedButtonCancelsUntilTheNextReset)
{
    QMainWindow main;
    auto* other = new QPushButton("Other", &main);
    main.setCentralWidget(other);
    main.show();
    int otherClicks = 0;
    QObject::connect(other, &QPushButton::clicked, [&] { ++otherClicks; });

    CQVProgress dialog(&main);
    dialog.Create();
    dialog.Reset();
    dialog.Start("Receiving", 100);
    dialog.ShowDialog();
    ASSERT_TRUE(dialog.Advance(10));

    // Paint-only pumping: the rest of the program takes no input meanwhile,
    // the dialog's own button does.
    QueueClick(other);
    QueueClick(dialog.CancelButton());
    EXPECT_TRUE(dialog.IsCancelled());
    EXPECT_EQ(otherClicks, 0);
    EXPECT_FALSE(dialog.Advance(10));
    EXPECT_TRUE(dialog.isVisible());  // its owner closes it

    dialog.CloseDialog();
    dialog.Reset();
    EXPECT_FALSE(dialog.IsCancelled());
    dialog.Start("Receiving", 100);
    EXPECT_TRUE(dialog.Advance(10));
    EXPECT_EQ(dialog.Bar()->value(), 10);

    dialog.SetPumpFilter(CQVProgress::kPumpAll);
    QueueClick(other);
    EXPECT_FALSE(dialog.IsCancelled());
    EXPECT_EQ(otherClicks, 1);
}

TEST(QVProgressTest, TheCancelButtonCanBeHidden)
{
    CQVProgress dialog;
    dialog.Create();
    dialog.ShowCancelButton(false);
    EXPECT_TRUE(dialog.CancelButton()->isHidden());
    dialog.ShowCancelButton(true);
    EXPECT_FALSE(dialog.CancelButton()->isHidden());
}

TEST(QVProgressTest, ItsTopLeftCornerIsAtTheCentreOfTheMainWindow)
{
    QMainWindow main;
    main.setGeometry(100, 80, 600, 400);
    main.show();
    CQVProgress dialog(&main);
    dialog.Create();
    const QSize size = dialog.size();
    EXPECT_EQ(dialog.pos(), main.geometry().center());
    EXPECT_EQ(dialog.size(), size);
}

}  // namespace
