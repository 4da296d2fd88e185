// The selection tracker: which part a point hits (handles outside the
// rectangle, corners before sides), what a drag of each part makes, and
// the outline and handles it draws.
#include "image/ui/recttracker.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

TEST(RectTrackerTest, HitCodesOfEveryPart)
{
    // Handles of 7 pixels outside (100, 100)-(150, 140).
    const CRectTracker t(QRect(100, 100, 50, 40), CRectTracker::dottedLine | CRectTracker::resizeOutside);
    struct Row {
        QPoint at;
        int hit;
    } rows[] = {
        {{95, 95}, CRectTracker::hitTopLeft},      {{93, 93}, CRectTracker::hitTopLeft},
        {{152, 95}, CRectTracker::hitTopRight},    {{156, 146}, CRectTracker::hitBottomRight},
        {{95, 142}, CRectTracker::hitBottomLeft},  {{124, 96}, CRectTracker::hitTop},
        {{153, 120}, CRectTracker::hitRight},      {{124, 144}, CRectTracker::hitBottom},
        {{96, 120}, CRectTracker::hitLeft},        {{100, 100}, CRectTracker::hitMiddle},
        {{149, 139}, CRectTracker::hitMiddle},     {{150, 105}, CRectTracker::hitNothing},
        {{92, 92}, CRectTracker::hitNothing},      {{200, 200}, CRectTracker::hitNothing},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.at.x() << "," << row.at.y());
        EXPECT_EQ(t.HitTest(row.at), row.hit);
    }
    // Without a resize style there are no handles.
    const CRectTracker plain(QRect(100, 100, 50, 40), CRectTracker::dottedLine);
    EXPECT_EQ(plain.HitTest({95, 95}), CRectTracker::hitNothing);
    EXPECT_TRUE(plain.HandleRect(CRectTracker::hitTopLeft).isEmpty());
}

TEST(RectTrackerTest, DragsMoveResizeAndTurnBack)
{
    const QRect start(100, 100, 50, 40);
    struct Row {
        int hit;
        QPoint delta;
        QRect result;
    } rows[] = {
        {CRectTracker::hitMiddle, {10, -5}, {110, 95, 50, 40}},
        {CRectTracker::hitBottomRight, {20, 10}, {100, 100, 70, 50}},
        {CRectTracker::hitTopLeft, {-10, -10}, {90, 90, 60, 50}},
        {CRectTracker::hitRight, {5, 99}, {100, 100, 55, 40}},   // a side moves one edge only
        {CRectTracker::hitTop, {99, 15}, {100, 115, 50, 25}},
        {CRectTracker::hitRight, {-80, 0}, {70, 100, 30, 40}},   // dragged past the left edge
        {CRectTracker::hitBottomLeft, {60, -50}, {150, 90, 10, 10}},
        {CRectTracker::hitNothing, {10, 10}, start},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.hit);
        EXPECT_EQ(CRectTracker::Dragged(row.hit, start, row.delta), row.result);
    }
}

TEST(RectTrackerTest, DrawsADottedOutlineAndBlackHandlesOutside)
{
    QImage canvas(200, 200, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    {
        QPainter p(&canvas);
        CRectTracker(QRect(50, 50, 60, 40), CRectTracker::dottedLine | CRectTracker::resizeOutside).Draw(p);
    }
    EXPECT_EQ(canvas.pixel(45, 45), qRgb(0, 0, 0));     // top-left handle
    EXPECT_EQ(canvas.pixel(113, 93), qRgb(0, 0, 0));    // bottom-right handle
    EXPECT_EQ(canvas.pixel(80, 70), qRgb(255, 255, 255));  // inside is left alone
    // The outline is dotted: along the top edge there are gaps.
    int black = 0, white = 0;
    for (int x = 60; x < 75; ++x)
        (canvas.pixel(x, 50) == qRgb(0, 0, 0) ? black : white)++;
    EXPECT_GT(black, 0);
    EXPECT_GT(white, 0);
}

}  // namespace
