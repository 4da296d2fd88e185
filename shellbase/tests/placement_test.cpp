/*
 * Checks the window placement, text fitting and resize helpers, mostly through tables of named
 * rows. The calculations take sizes, rectangles or measuring functions as arguments, so their
 * results depend on neither the real screen nor a font. Only the child-window, drawing and font
 * tests use real Qt objects. The font resolution is fixed while globals are initialised, before
 * any test runs.
 */
#include "shellbase/placement.h"

#include <QImage>
#include <QPainter>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Font sizes as the program's tests measure them; set before the suite's
// application is made.
[[maybe_unused]] const int g_dpi = setenv("QT_FONT_DPI", "96", 1);

TEST(Placement, CenteredPositionKeepsTheCornerOnTheScreen)
{
    // The window is centred first and then held on the 1000 by 800 screen. Over the parent at
    // (900, 700), x is 900 + (300 - 200) / 2 = 950, pulled back to 1000 - 200 = 800. For the
    // window wider than the screen, (1000 - 1200) / 2 = -100 becomes 0, so the top left corner
    // wins.
    struct Row {
        const char* name;
        QSize window;
        QRect over;
        QPoint expected;
    } rows[] = {
        {"centred over the screen", {200, 100}, {0, 0, 1000, 800}, {400, 350}},
        {"centred over a parent", {100, 100}, {100, 100, 300, 300}, {200, 200}},
        {"wider than the screen", {1200, 100}, {0, 0, 1000, 800}, {0, 350}},
        {"parent off the left and top", {200, 200}, {-500, -500, 300, 300}, {0, 0}},
        {"parent past the right and bottom", {200, 200}, {900, 700, 300, 300}, {800, 600}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(CenteredPosition(row.window, row.over, {1000, 800}), row.expected);
    }
}

TEST(Placement, MoveChildWindowMovesOnlyWhenTheRectangleDiffers)
{
    QWidget parent;
    parent.resize(400, 300);
    QWidget* child = new QWidget(&parent);
    child->setGeometry(10, 20, 100, 50);
    // The child already has this rectangle, so nothing moves and the answer is false. The next
    // calls differ in one number each.
    EXPECT_FALSE(MoveChildWindow(child, 10, 20, 100, 50, true));
    EXPECT_TRUE(MoveChildWindow(child, 11, 20, 100, 50, true));
    EXPECT_EQ(child->geometry(), QRect(11, 20, 100, 50));
    EXPECT_TRUE(MoveChildWindow(child, 11, 20, 100, 60, false));
    EXPECT_EQ(child->geometry(), QRect(11, 20, 100, 60));
    // A negative size is an empty window, not a wrapped one.
    EXPECT_TRUE(MoveChildWindow(child, 0, 0, -5, -5, false));
    EXPECT_EQ(child->geometry().size(), QSize(0, 0));
    EXPECT_FALSE(MoveChildWindow(nullptr, 0, 0, 1, 1, false));
}

// Ten pixels a character, dots five each.
TEST(Placement, EllipsisLayoutCutsTheTextAndDotsThatFit)
{
    const auto width = [](int n) { return 10 * n; };
    const auto dots = [](int n) { return 5 * n; };
    // A text exactly as wide as the limit counts as fitting. Otherwise the dots take their room
    // first: of 50 pixels three dots use 15, and the remaining 35 hold three characters of 10.
    // With 14 pixels there is room for two dots and no text, and below 5 for nothing.
    struct Row {
        const char* name;
        int length;
        int maxWidth;
        int kept;
        int dots;
    } rows[] = {
        {"fits whole", 5, 50, 5, 0},
        {"cut with three dots", 10, 50, 3, 3},
        {"room for two dots only", 10, 14, 0, 2},
        {"narrower than one dot", 10, 4, 0, 0},
        {"exactly one dot", 10, 5, 0, 1},
        {"empty text", 0, 0, 0, 0},
        {"negative width", 3, -10, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Both measures are functions of a count, so the layout can try different lengths without
        // knowing the font.
        const EllipsisLayout layout = LayoutEllipsis(row.length, row.maxWidth, width, dots);
        EXPECT_EQ(layout.keptChars, row.kept);
        EXPECT_EQ(layout.dots, row.dots);
    }
}

// The drawn text stays inside the maximum width.
TEST(Placement, DrawTextEllipsisDrawsInsideTheWidth)
{
    QImage image(300, 40, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        // The painter's scope ends before the pixels are read, since painting is finished only
        // when the painter is gone.
        QPainter painter(&image);
        painter.setFont(QFont("Liberation Mono", 12));
        painter.setPen(Qt::black);
        DrawTextEllipsis(painter, 10, 5, QStringLiteral("A long text that does not fit at all"), 100);
    }
    // Starts at -1, so an image left blank fails the first check below instead of passing as
    // narrow enough.
    int rightmost = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != qRgb(255, 255, 255))
                rightmost = std::max(rightmost, x);
    EXPECT_GT(rightmost, 10);
    // The text starts at x = 10 and may be 100 wide, so its last pixel must lie before 110.
    EXPECT_LT(rightmost, 110);
}

TEST(Placement, WorkAreaLeavesOutTheTaskbar)
{
    // The rectangles hold edges, not sizes. A bar of {940, 0, 1000, 800} therefore leaves an area
    // whose right edge is 940, and one of {0, 0, 60, 800} moves the left edge to 60.
    const QSize screen(1000, 800);
    struct Row {
        const char* name;
        std::optional<SettingsRect> bar;
        SettingsRect expected;
    } rows[] = {
        {"no task bar", std::nullopt, {0, 0, 1000, 800}},
        {"at the bottom", SettingsRect{0, 760, 1000, 800}, {0, 0, 1000, 760}},
        {"at the top", SettingsRect{0, 0, 1000, 40}, {0, 40, 1000, 800}},
        {"on the right", SettingsRect{940, 0, 1000, 800}, {0, 0, 940, 800}},
        {"on the left", SettingsRect{0, 0, 60, 800}, {60, 0, 1000, 800}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const SettingsRect r = WorkAreaFromTaskbar(screen, row.bar);
        EXPECT_EQ(r.left, row.expected.left);
        EXPECT_EQ(r.top, row.expected.top);
        EXPECT_EQ(r.right, row.expected.right);
        EXPECT_EQ(r.bottom, row.expected.bottom);
    }
}

TEST(Placement, SizeTrackerKeepsTheEdgesTheBorderDoesNotMove)
{
    // The two rectangles differ in all four edges, so each result shows which one an edge came
    // from. With kHitTopLeft, left and top follow the drag (0, 0) while right and bottom return to
    // 110 and 220.
    const SettingsRect start{10, 20, 110, 220};
    const SettingsRect dragged{0, 0, 500, 500};
    struct Row {
        int hit;
        SettingsRect expected;
    } rows[] = {
        {CSizeTracker::kHitClient, {10, 20, 500, 500}},
        {CSizeTracker::kHitSizeBox, {10, 20, 500, 500}},
        {CSizeTracker::kHitBottomRight, {10, 20, 500, 500}},
        {CSizeTracker::kHitLeft, {0, 20, 110, 220}},
        {CSizeTracker::kHitRight, {10, 20, 500, 220}},
        {CSizeTracker::kHitTop, {10, 0, 110, 220}},
        {CSizeTracker::kHitTopLeft, {0, 0, 110, 220}},
        {CSizeTracker::kHitTopRight, {10, 0, 500, 220}},
        {CSizeTracker::kHitBottom, {10, 20, 110, 500}},
        {CSizeTracker::kHitBottomLeft, {0, 20, 110, 500}},
        {2, {0, 0, 500, 500}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.hit);
        CSizeTracker tracker(start, row.hit);
        // AdjustRect changes the rectangle in place, so every row works on a fresh copy.
        SettingsRect r = dragged;
        tracker.AdjustRect(0, &r);
        EXPECT_EQ(r.left, row.expected.left);
        EXPECT_EQ(r.top, row.expected.top);
        EXPECT_EQ(r.right, row.expected.right);
        EXPECT_EQ(r.bottom, row.expected.bottom);
    }
}

TEST(Placement, BoldGuiFontIsBold)
{
    EXPECT_EQ(CreateBoldGuiFont().weight(), QFont::Bold);
}

}  // namespace
