/*
 * Checks the toolbar theme mostly by its pixels: a window is shown, the test waits until it is
 * exposed, then a widget is grabbed into an image and single points are compared with the expected
 * colours. The place of the drop-down triangle is first tested as plain geometry. The last test
 * then uses that same function to find where to look in the painted button.
 */
#include "shellbase/popupbutton.h"
#include "shell/smalltheme.h"
#include "shell/sortbar.h"
#include "shell/styledtree.h"

#include <QMainWindow>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// RGB32 has no transparency, so each pixel reads back fully opaque. QColor compares alpha too, and
// the expected colours are opaque.
QImage Grab(QWidget* widget)
{
    return widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// A bar docked at the top, not flat: the fill colour framed by one pixel of
// the border colour, without a gradient.
TEST(SmallTheme, TopBarsAreFilledAndFramedInTheOwnersColours)
{
    // In the second row the fill equals the border, so the frame cannot be told from the inside
    // there; the first row is the one that shows the frame.
    struct Row {
        const char* user;
        COLORREF fill;
        COLORREF border;
    } rows[] = {
        {"sort-by toolbar", ColorRef(255, 255, 255), ColorRef(180, 210, 248)},
        {"video toolbar", ColorRef(227, 239, 255), ColorRef(227, 239, 255)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.user);
        QMainWindow window;
        auto* bar = new QToolBar(&window);
        window.addToolBar(Qt::TopToolBarArea, bar);
        (new QvXTPCustomTheme_NG(row.fill, row.border))->ApplyTo(bar);
        // A movable bar would paint a drag handle over part of the area that is sampled.
        bar->setMovable(false);
        window.resize(300, 120);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        const QImage image = Grab(bar);
        ASSERT_GT(image.width(), 20);
        const QColor fill = ColorFromRef(row.fill);
        const QColor border = ColorFromRef(row.border);
        EXPECT_EQ(image.pixelColor(0, 0), border);
        EXPECT_EQ(image.pixelColor(image.width() - 1, image.height() - 1), border);
        EXPECT_EQ(image.pixelColor(image.width() / 2, 0), border);
        // The inside is one colour from top to bottom: no gradient.
        const int x = image.width() - 5;
        // Rows 1 and height - 2 are the first and last ones inside the one-pixel frame.
        EXPECT_EQ(image.pixelColor(x, 1), fill);
        EXPECT_EQ(image.pixelColor(x, image.height() / 2), fill);
        EXPECT_EQ(image.pixelColor(x, image.height() - 2), fill);
    }
}

TEST(SmallTheme, SideBarsGetAGradient)
{
    QMainWindow window;
    auto* bar = new QToolBar(&window);
    window.addToolBar(Qt::LeftToolBarArea, bar);
    (new QvXTPCustomTheme_NG(ColorRef(255, 255, 255), ColorRef(180, 210, 248)))->ApplyTo(bar);
    bar->addAction("x");
    window.resize(200, 200);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QImage image = Grab(bar);
    // A row near the bottom lies below the single button at the top, so both samples hit the bare
    // bar. They differ from left to right, which is the direction of the gradient.
    const int y = image.height() - 3;
    EXPECT_NE(image.pixelColor(1, y), image.pixelColor(image.width() - 2, y));
    EXPECT_NE(image.pixelColor(1, y), QColor(255, 255, 255));
}

// An empty caption is measured as one space: the button keeps the height of
// a captioned one.
TEST(SmallTheme, AnEmptyCaptionKeepsTheHeightOfOneSpace)
{
    QToolBar bar;
    (new QvXTPCustomTheme_NG(ColorRef(255, 255, 255), ColorRef(180, 210, 248)))->ApplyTo(&bar);
    bar.setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    auto* empty = new QToolButton(&bar);
    auto* space = new QToolButton(&bar);
    for (QToolButton* button : {empty, space}) {
        // Qt does not hand a style set on a widget down to its children, so each button is given
        // the bar's style itself.
        button->setStyle(bar.style());
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    }
    space->setText(" ");
    EXPECT_EQ(empty->sizeHint().height(), space->sizeHint().height());
    EXPECT_GE(empty->sizeHint().width(), space->sizeHint().width());
}

TEST(SmallTheme, DropDownTriangleSitsSevenPixelsInWhenThereIsRoom)
{
    QPoint corners[3];
    // The upper edge runs from 101 to 105 in row 9 and narrows to the point at 103 in row 11, so
    // the shape is five pixels wide and three rows high.
    ASSERT_TRUE(QvXTPCustomTheme_NG::DropDownTriangle(QRect(10, 0, 100, 21), 40, corners));
    // Right edge 110 (exclusive): x = 103; the caption's centre row is 10.
    EXPECT_EQ(corners[0], QPoint(101, 9));
    EXPECT_EQ(corners[1], QPoint(105, 9));
    EXPECT_EQ(corners[2], QPoint(103, 11));
    // A width of 45 leaves 5 pixels beside the 40 of text, fewer than the seven the placing takes,
    // so no triangle is given.
    EXPECT_FALSE(QvXTPCustomTheme_NG::DropDownTriangle(QRect(10, 0, 45, 21), 40, corners));
}

// The sort-by button is painted by the theme: its caption and the triangle
// in the text colour.
TEST(SmallTheme, SortByButtonShowsItsTriangle)
{
    QMainWindow window;
    auto* bar = new CSortByToolBar(ColorRef(255, 255, 255), ColorRef(180, 210, 248), kIdrSortMenu);
    ASSERT_TRUE(bar->Create(&window));
    window.addToolBar(Qt::TopToolBarArea, bar);
    bar->SetSortCaption(ID_SORT_BY_TITLE, false);
    window.resize(300, 100);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QToolButton* button = bar->GetPopupButton();
    const QImage image = Grab(button);
    const QColor text = button->palette().color(QPalette::Active, QPalette::ButtonText);
    QPoint corners[3];
    // The caption area is the button less two pixels at either side. The samples below hold only
    // while this matches the area the theme paints the caption in.
    const QRect caption = button->rect().adjusted(2, 0, -2, 0);
    ASSERT_TRUE(QvXTPCustomTheme_NG::DropDownTriangle(caption, button->fontMetrics().horizontalAdvance(button->text()),
                                                      corners));
    const QPoint apex = corners[2];
    EXPECT_EQ(image.pixelColor(apex.x(), apex.y() - 1), text);
    EXPECT_EQ(image.pixelColor(apex.x(), apex.y() - 2), text);
    // The triangle reaches two pixels to either side and ends at the apex, so 4 to the right and 3
    // below are outside it.
    EXPECT_NE(image.pixelColor(apex.x() + 4, apex.y()), text);
    EXPECT_NE(image.pixelColor(apex.x(), apex.y() + 3), text);
}

}  // namespace
