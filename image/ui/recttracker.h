// The selection rectangle on screen: a dotted outline with eight square
// handles, drawn outside the rectangle, that the user drags to move it or
// change its size. It knows the part of it a point hits, the rectangle a
// drag of a part gives and the pointer shape over each part; the window
// that owns it runs the drag from its mouse events.
//
// Rectangles are client coordinates, Qt's (x, y, width, height); a width
// of w covers the pixels x to x + w - 1.
//
// Threads: the user-interface thread.
#pragma once

#include <QCursor>
#include <QRect>

class QPainter;

class CRectTracker {
public:
    enum StyleFlags : unsigned {
        solidLine = 0x01,
        dottedLine = 0x02,
        hatchedBorder = 0x04,
        resizeInside = 0x08,
        resizeOutside = 0x10,
        hatchInside = 0x20,
    };
    enum TrackerHit : int {
        hitNothing = -1,
        hitTopLeft = 0,
        hitTopRight = 1,
        hitBottomRight = 2,
        hitBottomLeft = 3,
        hitTop = 4,
        hitRight = 5,
        hitBottom = 6,
        hitLeft = 7,
        hitMiddle = 8,
    };
    static constexpr int kHandleSize = 7;

    CRectTracker(const QRect& rect, unsigned style) : m_rect(rect), m_nStyle(style) {}

    // The handle of a corner or side (hitTopLeft .. hitLeft); empty for any
    // other code, and for every code without a resize style.
    QRect HandleRect(int hit) const;
    // Handles first (corners before sides), then the rectangle itself.
    int HitTest(const QPoint& point) const;
    // The rectangle after the part hit was dragged by delta from start:
    // the middle moves it whole, a handle moves its edges. Turned inside
    // out by the drag, it is put right way round again.
    static QRect Dragged(int hit, const QRect& start, const QPoint& delta);
    // The pointer over a part; the arrow over nothing.
    static Qt::CursorShape CursorFor(int hit);

    void Draw(QPainter& painter) const;

    QRect m_rect;
    unsigned m_nStyle;
};
