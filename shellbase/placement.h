// Placing windows and drawing cut texts: small helpers the program's
// windows share (the transcript display control among them).
//
// Rectangles in the Windows form (SettingsRect: right and bottom exclusive)
// where the algorithm is about edges; Qt rectangles where it is about
// widgets. Threads: the user-interface thread. Nothing throws but
// std::bad_alloc.
#pragma once

#include "util/settings.h"

#include <QFont>
#include <QRect>
#include <QSize>
#include <QString>

#include <functional>
#include <optional>

class QPainter;
class QWidget;

// Centres window over parent's frame (the screen when parent is null), then
// keeps the top-left corner on the screen: x in 0..(screen width - window
// width), y likewise, 0 when the window is the larger. Moves without
// repainting.
void CenterWindowOnScreen(QWidget* window, QWidget* parent);
// The top-left corner CenterWindowOnScreen chooses.
QPoint CenteredPosition(QSize window, QRect over, QSize screen);

// Moves window to (x, y, width, height) in its parent's client coordinates
// only when its rectangle differs; with repaint, the window is repainted
// after a move. True when it moved.
bool MoveChildWindow(QWidget* window, int x, int y, int width, int height, bool repaint);

// What DrawTextEllipsis draws: the first keptChars characters of the text,
// then dots ("...", "..", "." or none).
struct EllipsisLayout {
    int keptChars = 0;
    int dots = 0;
};
// width(n) is the width of the first n characters; dotsWidth(k) that of k
// dots. Pure: the rule DrawTextEllipsis follows.
EllipsisLayout LayoutEllipsis(int length, int maxWidth, const std::function<int(int)>& width,
                              const std::function<int(int)>& dotsWidth);
// Draws text (its first length characters; -1: all) with its top-left at
// (x, y), cut with an ellipsis to maxWidth pixels.
void DrawTextEllipsis(QPainter& painter, int x, int y, const QString& text, int maxWidth, int length = -1);

// The screen less the task bar: the whole screen when there is none.
// taskbar: the bar's rectangle when there is one.
SettingsRect WorkAreaFromTaskbar(QSize screen, const std::optional<SettingsRect>& taskbar);
// The primary screen's work area (the desktop's panels stand for the task
// bar).
void GetWorkAreaRect(SettingsRect& rect);

// The application's variable-pitch font, bold (weight 700).
QFont CreateBoldGuiFont();

// Resizing a window by one border: the edges that border does not move keep
// their starting values. Hit-test codes are the platform's non-client codes.
class CSizeTracker {
public:
    static constexpr int kHitClient = 1;
    static constexpr int kHitSizeBox = 4;
    static constexpr int kHitLeft = 10;
    static constexpr int kHitRight = 11;
    static constexpr int kHitTop = 12;
    static constexpr int kHitTopLeft = 13;
    static constexpr int kHitTopRight = 14;
    static constexpr int kHitBottom = 15;
    static constexpr int kHitBottomLeft = 16;
    static constexpr int kHitBottomRight = 17;

    CSizeTracker(const SettingsRect& start, int hitTest) : m_start(start), m_hitTest(hitTest) {}
    virtual ~CSizeTracker() = default;

    // The tracker's adjust step: puts the kept edges of rect back.
    virtual void AdjustRect(int handle, SettingsRect* rect);

    const SettingsRect& StartRect() const { return m_start; }
    int HitTest() const { return m_hitTest; }

private:
    SettingsRect m_start;
    int m_hitTest;
};
