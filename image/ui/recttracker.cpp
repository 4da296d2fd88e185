/*
 * Works out where a selection rectangle's handles lie, which part a point hits, what a drag makes
 * of the rectangle, and paints it. HandleRect is the shared source of handle positions: HitTest
 * and Draw both loop over it, so what is painted is what can be grabbed. The hit code from HitTest
 * is what Dragged and CursorFor take. Those two are static and leave the tracker unchanged, so a
 * drag's result has to be stored in m_rect by the caller.
 */
#include "image/ui/recttracker.h"

#include <QPainter>
#include <QPen>

#include <algorithm>

QRect CRectTracker::HandleRect(int hit) const
{
    if ((m_nStyle & (resizeInside | resizeOutside)) == 0 || hit < hitTopLeft || hit > hitLeft)
        return {};
    const int s = kHandleSize;
    // Outside wins when both resize styles are set.
    const bool outside = (m_nStyle & resizeOutside) != 0;
    // Edges: the first pixel column and row past the rectangle for handles
    // outside, the rectangle's own last ones for handles inside.
    const int left = outside ? m_rect.left() - s : m_rect.left();
    const int top = outside ? m_rect.top() - s : m_rect.top();
    // For a rectangle at (10, 20) sized 50 x 30, the right handles start at x = 60 outside and x =
    // 53 inside.
    const int right = outside ? m_rect.left() + m_rect.width() : m_rect.left() + m_rect.width() - s;
    const int bottom = outside ? m_rect.top() + m_rect.height() : m_rect.top() + m_rect.height() - s;
    const int midX = m_rect.left() + (m_rect.width() - s) / 2;
    const int midY = m_rect.top() + (m_rect.height() - s) / 2;
    switch (hit) {
    case hitTopLeft: return {left, top, s, s};
    case hitTopRight: return {right, top, s, s};
    case hitBottomRight: return {right, bottom, s, s};
    case hitBottomLeft: return {left, bottom, s, s};
    case hitTop: return {midX, top, s, s};
    case hitRight: return {right, midY, s, s};
    case hitBottom: return {midX, bottom, s, s};
    case hitLeft: return {left, midY, s, s};
    default: return {};
    }
}

int CRectTracker::HitTest(const QPoint& point) const
{
    // Inside handles overlap the rectangle, so they must be tried before it. On narrow rectangles
    // handles also overlap each other, and the corners win by their lower codes.
    for (int hit = hitTopLeft; hit <= hitLeft; ++hit)
        if (HandleRect(hit).contains(point))
            return hit;
    return m_rect.contains(point) ? int(hitMiddle) : int(hitNothing);
}

QRect CRectTracker::Dragged(int hit, const QRect& start, const QPoint& delta)
{
    int l = start.left(), t = start.top();
    // One past the last pixel, unlike QRect's right() and bottom(), so that r - l is the width.
    int r = start.left() + start.width(), b = start.top() + start.height();
    const int dx = delta.x(), dy = delta.y();
    switch (hit) {
    case hitMiddle: l += dx; r += dx; t += dy; b += dy; break;
    case hitTopLeft: l += dx; t += dy; break;
    case hitTopRight: r += dx; t += dy; break;
    case hitBottomRight: r += dx; b += dy; break;
    case hitBottomLeft: l += dx; b += dy; break;
    case hitTop: t += dy; break;
    case hitRight: r += dx; break;
    case hitBottom: b += dy; break;
    case hitLeft: l += dx; break;
    default: break;
    }
    // Dragging the right side of x = 10, width 50 by -70 gives l = 10 and r = -10, hence x = -10
    // and width 20. No minimum size is kept: edges that meet give width or height 0.
    return {std::min(l, r), std::min(t, b), std::abs(r - l), std::abs(b - t)};
}

Qt::CursorShape CRectTracker::CursorFor(int hit)
{
    switch (hit) {
    case hitTopLeft:
    case hitBottomRight: return Qt::SizeFDiagCursor;
    case hitTopRight:
    case hitBottomLeft: return Qt::SizeBDiagCursor;
    case hitTop:
    case hitBottom: return Qt::SizeVerCursor;
    case hitLeft:
    case hitRight: return Qt::SizeHorCursor;
    case hitMiddle: return Qt::SizeAllCursor;
    default: return Qt::ArrowCursor;
    }
}

void CRectTracker::Draw(QPainter& painter) const
{
    painter.save();
    painter.setBrush(Qt::NoBrush);
    if (m_nStyle & (solidLine | dottedLine)) {
        // Width 0 is a cosmetic pen, one pixel wide whatever the painter's scale. Dotted takes
        // precedence over solid.
        painter.setPen(QPen(Qt::black, 0, (m_nStyle & dottedLine) ? Qt::DotLine : Qt::SolidLine));
        // The outline on the rectangle's outer pixels.
        painter.drawRect(m_rect.adjusted(0, 0, -1, -1));
    }
    const QBrush hatch(Qt::black, Qt::BDiagPattern);
    if (m_nStyle & hatchedBorder) {
        // A band four pixels wide around the outside.
        const QRect o = m_rect.adjusted(-4, -4, 4, 4);
        // The top and bottom strips include the corners; the side strips span just the rectangle's
        // height, so no corner is hatched twice.
        painter.fillRect(QRect(o.left(), o.top(), o.width(), 4), hatch);
        painter.fillRect(QRect(o.left(), m_rect.bottom() + 1, o.width(), 4), hatch);
        painter.fillRect(QRect(o.left(), m_rect.top(), 4, m_rect.height()), hatch);
        painter.fillRect(QRect(m_rect.right() + 1, m_rect.top(), 4, m_rect.height()), hatch);
    }
    if (m_nStyle & hatchInside)
        painter.fillRect(m_rect, hatch);
    // Painted last so that the handles stay visible over the hatching. Without a resize style each
    // handle is empty and is skipped.
    for (int hit = hitTopLeft; hit <= hitLeft; ++hit) {
        const QRect handle = HandleRect(hit);
        if (!handle.isEmpty())
            painter.fillRect(handle, Qt::black);
    }
    painter.restore();
}
