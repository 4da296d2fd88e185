// The drawn surroundings of the main window: the paint helper for the blue
// frame borders and gradient bands, the splitter that remembers its second
// column's width, and menus shown as popups.
//
// Rectangles are given by their edges (left, top, right, bottom; right and
// bottom excluded), as the drawing code has always taken them.
//
// Threads: the user-interface thread.
#pragma once

#include "adapters/ui/window.h"
#include "util/settings.h"

#include <QColor>
#include <QSplitter>

#include <string>

class QMenu;

namespace FrameColour {
inline const QColor kLightBlue(180, 210, 248);  // top strip, gradient start, splitter bar
inline const QColor kDarkBlue(102, 145, 204);   // bottom strip, gradient end
inline const QColor kTabFrame(101, 147, 207);   // frame around the tab area
inline const QColor kTabLine(139, 145, 159);    // line under the tab row
}  // namespace FrameColour

struct CEdgeRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool IsEmpty() const { return right <= left || bottom <= top; }
};

// The process-wide paint helper.
class CQvPaintManager {
public:
    static CQvPaintManager& Instance();

    // Light strip of 4 on top, dark strip of 4 at the bottom, and vertical
    // light-to-dark gradients leftWidth wide on the left and rightWidth wide
    // on the right. Empty parts are skipped.
    void DrawFrameBorder(const CEdgeRect& rect, int leftWidth, int rightWidth, QPainter& painter) const;
    // The left half a horizontal gradient from b to a, the right half from a
    // to b (split at left + width / 2).
    void DrawSplitGradient(const CEdgeRect& rect, const QColor& a, const QColor& b, QPainter& painter) const;
};

// A splitter of a tab page: its bar is light frame blue, and the width of its
// second column is kept as "Col1Width" (default 140) under the key name it
// is given, shared by every splitter of that name. The width is written
// each time a drag ends with the left button, and nowhere else; a failed
// write is logged and the earlier value stays.
class CQvSplitterWnd : public TWnd<QSplitter>, public CDrxSettings {
public:
    static constexpr int kDefaultColumnWidth = 140;

    explicit CQvSplitterWnd(const std::string& keyName, QWidget* parent = nullptr);
    std::string GetKeyName() const override { return m_keyName; }

    // Gives the second column back its saved width by moving the first's
    // edge; nothing when that would make the first column negative.
    void RestoreColumnWidth();
    // The end of a drag; saves the width when it ended with the left button.
    void OnEndTracking(bool leftButtonRelease);

protected:
    QSplitterHandle* createHandle() override;
    void showEvent(QShowEvent* event) override;

private:
    std::string m_keyName;
};

// Shows the first submenu of the menu resource as a popup at point (in
// window's coordinates), its commands routed through the main window's
// router; the menu goes when it closes. Null when the resource or the main
// window's router is missing.
QMenu* ShowPopupMenu(int menuId, QWidget* window, const QPoint& point);
