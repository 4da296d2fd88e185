/*
 * Works out where windows, cut texts and the free desktop area go. The arithmetic is kept apart
 * from Qt's objects: CenteredPosition, LayoutEllipsis and WorkAreaFromTaskbar take plain sizes and
 * answer a result, while the functions that use them fetch those sizes from widgets, fonts or
 * screens and apply the answer. CSizeTracker stands alone and corrects a rectangle against the one
 * it started with.
 */
#include "shellbase/placement.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace {
QRect ScreenGeometry(QWidget* window)
{
    QScreen* screen = window ? window->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    // With no screen at all the rectangle is empty, and CenteredPosition then answers (0, 0).
    return screen ? screen->geometry() : QRect();
}
}  // namespace

QPoint CenteredPosition(QSize window, QRect over, QSize screen)
{
    int x = over.x() + (over.width() - window.width()) / 2;
    int y = over.y() + (over.height() - window.height()) / 2;
    // A window 400 wide over a parent at x 1700 and 200 wide gives 1600, which a 1920 screen cuts
    // to 1520. The inner max keeps the upper limit from falling below 0, since std::clamp needs
    // ordered limits.
    x = std::clamp(x, 0, std::max(0, screen.width() - window.width()));
    y = std::clamp(y, 0, std::max(0, screen.height() - window.height()));
    return {x, y};
}

void CenterWindowOnScreen(QWidget* window, QWidget* parent)
{
    if (!window)
        return;
    const QRect screen = ScreenGeometry(window);
    const QRect over = parent ? parent->frameGeometry() : screen;
    window->move(CenteredPosition(window->frameGeometry().size(), over, screen.size()));
}

bool MoveChildWindow(QWidget* window, int x, int y, int width, int height, bool repaint)
{
    if (!window)
        return false;
    // Negative sizes become 0 before the comparison, so the rectangle compared is the one that
    // would be set.
    const QRect wanted(x, y, std::max(0, width), std::max(0, height));
    if (window->geometry() == wanted)
        return false;
    window->setGeometry(wanted);
    if (repaint)
        window->update();
    return true;
}

EllipsisLayout LayoutEllipsis(int length, int maxWidth, const std::function<int(int)>& width,
                              const std::function<int(int)>& dotsWidth)
{
    length = std::max(0, length);
    if (width(length) <= maxWidth)
        return {length, 0};
    // Room for three dots is set aside first. With characters 10 wide, dots 4 wide and a limit of
    // 50, 38 is left for text: 3 characters are kept and all three dots fit.
    const int available = maxWidth - dotsWidth(3);
    int kept = length;
    while (kept > 0 && width(kept) > available)
        --kept;
    // When no character fits, even three dots may be too wide, so they are dropped one at a time:
    // a limit of 10 with dots 4 wide leaves two.
    const int room = maxWidth - width(kept);
    int dots = 3;
    while (dots > 0 && dotsWidth(dots) > room)
        --dots;
    return {kept, dots};
}

void DrawTextEllipsis(QPainter& painter, int x, int y, const QString& text, int maxWidth, int length)
{
    // Cut before measuring, so the layout and both drawing calls count characters in the same
    // string.
    const QString whole = length < 0 ? text : text.left(length);
    const QFontMetrics metrics = painter.fontMetrics();
    const auto width = [&](int n) { return metrics.horizontalAdvance(whole.left(n)); };
    const auto dotsWidth = [&](int n) { return metrics.horizontalAdvance(QString(n, QLatin1Char('.'))); };
    const EllipsisLayout layout = LayoutEllipsis(int(whole.size()), maxWidth, width, dotsWidth);
    const QString kept = whole.left(layout.keptChars);
    // Text is placed by its top, as the caller's row is.
    const int baseline = y + metrics.ascent();
    painter.drawText(x, baseline, kept);
    if (layout.dots > 0)
        painter.drawText(x + width(layout.keptChars), baseline, QString(layout.dots, QLatin1Char('.')));
}

SettingsRect WorkAreaFromTaskbar(QSize screen, const std::optional<SettingsRect>& taskbar)
{
    SettingsRect rect{0, 0, screen.width(), screen.height()};
    if (!taskbar)
        return rect;
    // The order of the tests matters. A bar along the top or a side starts at 0, so a top of 1 or
    // more means the bottom edge; a bar ending above the screen's bottom is then at the top. On a
    // 1920 by 1080 screen, a bar (0, 0, 60, 1080) passes the first three tests by and gives left
    // 60.
    if (taskbar->top >= 1)
        rect.bottom = taskbar->top;  // at the bottom
    else if (taskbar->bottom < screen.height())
        rect.top = taskbar->bottom;  // at the top
    else if (taskbar->left > 0)
        rect.right = taskbar->left;  // on the right
    else
        rect.left = taskbar->right;  // on the left
    return rect;
}

void GetWorkAreaRect(SettingsRect& rect)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) {
        rect = SettingsRect{};
        return;
    }
    const QRect all = screen->geometry();
    const QRect free = screen->availableGeometry();
    std::optional<SettingsRect> bar;
    // The panels the desktop reserves stand for the task bar; one edge is
    // taken, as the task bar has one.
    if (free != all && !free.isEmpty()) {
        // Taken relative to the screen's origin, because WorkAreaFromTaskbar counts from 0. Adding
        // the width gives an exclusive edge, where QRect::right() would be one less.
        const int freeRight = free.x() - all.x() + free.width();
        const int freeBottom = free.y() - all.y() + free.height();
        // With panels of 30 at the top and 40 at the bottom of a 1080 high screen, the bottom one
        // is taken and the area runs from 0 to 1040.
        if (freeBottom < all.height())
            bar = SettingsRect{0, freeBottom, all.width(), all.height()};
        else if (free.y() > all.y())
            bar = SettingsRect{0, 0, all.width(), free.y() - all.y()};
        else if (freeRight < all.width())
            bar = SettingsRect{freeRight, 0, all.width(), all.height()};
        else
            bar = SettingsRect{0, 0, free.x() - all.x(), all.height()};
    }
    rect = WorkAreaFromTaskbar(all.size(), bar);
}

QFont CreateBoldGuiFont()
{
    // A copy of the application's font, so the bold weight does not spread to other widgets.
    QFont font = QApplication::font();
    font.setWeight(QFont::Bold);
    return font;
}

void CSizeTracker::AdjustRect(int, SettingsRect* rect)
{
    if (!rect)
        return;
    // The flags mark the edges to put back, the opposite of those being dragged. From a start of
    // (100, 100, 300, 200) with kHitTopLeft, a proposed (80, 90, 310, 220) becomes (80, 90, 300,
    // 200). A code without a case leaves the rectangle as proposed.
    bool left = false, top = false, right = false, bottom = false;
    switch (m_hitTest) {
    case kHitClient:
    case kHitSizeBox:
    case kHitBottomRight: left = top = true; break;
    case kHitLeft: top = right = bottom = true; break;
    case kHitRight: left = top = bottom = true; break;
    case kHitTop: left = right = bottom = true; break;
    case kHitTopLeft: right = bottom = true; break;
    case kHitTopRight: left = bottom = true; break;
    case kHitBottom: left = top = right = true; break;
    case kHitBottomLeft: top = right = true; break;
    default: break;
    }
    if (left)
        rect->left = m_start.left;
    if (top)
        rect->top = m_start.top;
    if (right)
        rect->right = m_start.right;
    if (bottom)
        rect->bottom = m_start.bottom;
}
