// Placement of Qt windows through a settings object.
#include "util/ui/widgetplacement.h"

#include "util/tests/settings_fixture.h"
#include "testsupport/qtevents.h"

#include <QApplication>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

using WidgetPlacementTest = SettingsTest;

namespace {

}  // namespace

TEST_F(WidgetPlacementTest, GeometryRoundTrips)
{
    CWindowPositions positions("Windows\\Main");
    {
        QWidget widget;
        widget.setGeometry(40, 50, 300, 200);
        widget.show();
        qvtest::Settle();
        EXPECT_TRUE(SaveWindowPlacement(positions, &widget));
    }
    int32_t value = 0;
    positions.GetInt("NormalLeft", value, 0);
    EXPECT_EQ(value, 40);
    positions.GetInt("NormalTop", value, 0);
    EXPECT_EQ(value, 50);
    positions.GetInt("NormalRight", value, 0);
    EXPECT_EQ(value, 340);
    positions.GetInt("NormalBottom", value, 0);
    EXPECT_EQ(value, 250);
    positions.GetInt("ShowCmd", value, 0);
    EXPECT_EQ(value, 1);

    QWidget again;
    again.setGeometry(0, 0, 100, 100);
    CWindowPositions read("Windows\\Main");
    EXPECT_TRUE(RestoreWindowPlacement(read, &again));
    EXPECT_EQ(again.geometry(), QRect(40, 50, 300, 200));
}

TEST_F(WidgetPlacementTest, MaximisedWindowKeepsItsNormalGeometry)
{
    CWindowPositions positions("Max");
    {
        QWidget widget;
        widget.setGeometry(30, 30, 320, 240);
        widget.show();
        qvtest::Settle();
        widget.showMaximized();
        qvtest::Settle();
        ASSERT_TRUE(widget.isMaximized());
        ASSERT_TRUE(SaveWindowPlacement(positions, &widget));
    }
    int32_t show = 0;
    int32_t right = 0;
    positions.GetInt("ShowCmd", show, 0);
    positions.GetInt("NormalRight", right, 0);
    EXPECT_EQ(show, 3);
    EXPECT_EQ(right, 350);

    QWidget again;
    RestoreWindowPlacement(positions, &again);
    again.show();
    qvtest::Settle();
    EXPECT_TRUE(again.isMaximized());
    again.showNormal();
    qvtest::Settle();
    EXPECT_EQ(again.geometry(), QRect(30, 30, 320, 240));
}

TEST_F(WidgetPlacementTest, MinimisedWindowOpensRestored)
{
    CWindowPositions positions("Min");
    ASSERT_TRUE(positions.WriteInt("ShowCmd", 2));
    ASSERT_TRUE(positions.WriteInt("NormalLeft", 10));
    ASSERT_TRUE(positions.WriteInt("NormalTop", 10));
    ASSERT_TRUE(positions.WriteInt("NormalRight", 210));
    ASSERT_TRUE(positions.WriteInt("NormalBottom", 110));
    QWidget widget;
    RestoreWindowPlacement(positions, &widget);
    widget.show();
    qvtest::Settle();
    EXPECT_FALSE(widget.isMinimized());
    EXPECT_EQ(widget.geometry(), QRect(10, 10, 200, 100));
    EXPECT_EQ(positions.GetPlacementRecord().showCmd, kSwRestore);
}

TEST_F(WidgetPlacementTest, WindowWithoutStoredValuesStays)
{
    CWindowPositions positions("Unknown");
    QWidget widget;
    widget.setGeometry(5, 6, 70, 80);
    RestoreWindowPlacement(positions, &widget);
    EXPECT_EQ(widget.geometry(), QRect(5, 6, 70, 80));
    EXPECT_TRUE(RestoreWindowPlacement(positions, static_cast<QWidget*>(nullptr)));
}

TEST_F(WidgetPlacementTest, QWindowFormBehavesTheSame)
{
    CWindowPositions positions("Handle");
    {
        QWindow window;
        window.setGeometry(15, 25, 150, 120);
        ASSERT_TRUE(SaveWindowPlacement(positions, &window));
    }
    int32_t right = 0;
    positions.GetInt("NormalRight", right, 0);
    EXPECT_EQ(right, 165);
    QWindow again;
    again.setGeometry(0, 0, 10, 10);
    RestoreWindowPlacement(positions, &again);
    EXPECT_EQ(again.geometry(), QRect(15, 25, 150, 120));
}
