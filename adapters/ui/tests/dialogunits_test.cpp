// Dialog units to pixels: the base units from the font's letters, MulDiv
// rounding, rectangles converted by their edges.
#include "adapters/ui/dialogunits.h"

#include <QFontMetrics>
#include <QWidget>

#include <gtest/gtest.h>

TEST(DialogUnits, ConversionRoundsAsMulDiv)
{
    const SDialogBaseUnits base{6, 13};
    struct Case {
        int units;
        int x;
        int y;
    } cases[] = {
        {0, 0, 0},  {1, 2, 2},  {2, 3, 3},  {4, 6, 7},  {330, 495, 536},
        {155, 233, 252}, {-1, -2, -2}, {-2, -3, -3},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DialogUnitsToPixelsX(c.units, base), c.x) << c.units;
        EXPECT_EQ(DialogUnitsToPixelsY(c.units, base), c.y) << c.units;
    }
}

TEST(DialogUnits, BaseUnitsComeFromTheFontLetters)
{
    const QFont font = DialogFont();
    const SDialogBaseUnits base = DialogBaseUnits(font);
    const QFontMetrics metrics(font);
    const int total = metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    EXPECT_EQ(base.cx, (total + 26) / 52);
    EXPECT_EQ(base.cy, metrics.height());
    EXPECT_GT(base.cx, 0);

    // A larger font gives larger units, and 4 by 8 units is one base unit.
    QFont large = font;
    large.setPointSize(16);
    const SDialogBaseUnits largeBase = DialogBaseUnits(large);
    EXPECT_GT(largeBase.cx, base.cx);
    EXPECT_EQ(DialogUnitsToPixels(QSize(4, 8), large), QSize(largeBase.cx, largeBase.cy));
}

TEST(DialogUnits, RectanglesKeepTheirNeighbours)
{
    const QFont font = DialogFont();
    // Two buttons that touch in units touch in pixels (Back and Next).
    const QRect back = MapDialogRect(QRect(168, 206, 50, 14), font);
    const QRect next = MapDialogRect(QRect(218, 206, 50, 14), font);
    EXPECT_EQ(back.x() + back.width(), next.x());
    EXPECT_EQ(back.y(), next.y());

    QWidget parent;
    parent.setFont(font);
    QWidget child(&parent);
    SetDialogGeometry(&child, QRect(1, 40, 330, 155));
    EXPECT_EQ(child.geometry(), MapDialogRect(QRect(1, 40, 330, 155), font));
    SetDialogGeometry(nullptr, QRect(0, 0, 1, 1));
}
