/*
 * Paints frame borders and gradient bands, keeps a splitter's second column at its saved width,
 * and opens popup menus. The splitter makes its own handle class, because the end of a drag is
 * seen there: the handle reports the mouse release to OnEndTracking, which stores the width, and
 * each show event reads it back through RestoreColumnWidth. The paint helper holds no state, so
 * its one shared instance needs no setting up.
 */
#include "shell/chrome.h"

#include "base/sdlogger.h"
#include "adapters/ui/commands.h"
#include "adapters/ui/frame.h"

#include <QLinearGradient>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QSplitterHandle>

namespace {

QRect ToQRect(const CEdgeRect& r)
{
    // The right and bottom edges are excluded, so the difference is the size: edges 10 and 14 give
    // a width of 4.
    return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

void FillVertical(QPainter& painter, const CEdgeRect& r, const QColor& top, const QColor& bottom)
{
    if (r.IsEmpty())
        return;
    QLinearGradient gradient(0, r.top, 0, r.bottom);
    gradient.setColorAt(0, top);
    gradient.setColorAt(1, bottom);
    painter.fillRect(ToQRect(r), gradient);
}

void FillHorizontal(QPainter& painter, const CEdgeRect& r, const QColor& left, const QColor& right)
{
    if (r.IsEmpty())
        return;
    QLinearGradient gradient(r.left, 0, r.right, 0);
    gradient.setColorAt(0, left);
    gradient.setColorAt(1, right);
    painter.fillRect(ToQRect(r), gradient);
}

class CQvSplitterHandle : public QSplitterHandle {
public:
    CQvSplitterHandle(Qt::Orientation orientation, CQvSplitterWnd* splitter)
        : QSplitterHandle(orientation, splitter), m_splitter(splitter)
    {
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), FrameColour::kLightBlue);
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        // Set on the press so that a release without one does not count as the end of a drag.
        m_tracking = true;
        QSplitterHandle::mousePressEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // The base class goes first: when the splitter does not resize live, it moves the bar only
        // on release, and OnEndTracking must read the final sizes.
        QSplitterHandle::mouseReleaseEvent(event);
        if (!m_tracking)
            return;
        m_tracking = false;
        m_splitter->OnEndTracking(event->button() == Qt::LeftButton);
    }

private:
    CQvSplitterWnd* m_splitter;
    bool m_tracking = false;
};

}  // namespace

CQvPaintManager& CQvPaintManager::Instance()
{
    static CQvPaintManager manager;
    return manager;
}

void CQvPaintManager::DrawFrameBorder(const CEdgeRect& r, int leftWidth, int rightWidth, QPainter& painter) const
{
    const CEdgeRect top{r.left, r.top, r.right, r.top + 4};
    const CEdgeRect bottom{r.left, r.bottom - 4, r.right, r.bottom};
    if (!top.IsEmpty())
        painter.fillRect(ToQRect(top), FrameColour::kLightBlue);
    if (!bottom.IsEmpty())
        painter.fillRect(ToQRect(bottom), FrameColour::kDarkBlue);
    // Drawn after the strips, so the side gradients cover the strips' ends and the corners take
    // their colours.
    FillVertical(painter, {r.left, r.top, r.left + leftWidth, r.bottom}, FrameColour::kLightBlue,
                 FrameColour::kDarkBlue);
    FillVertical(painter, {r.right - rightWidth, r.top, r.right, r.bottom}, FrameColour::kLightBlue,
                 FrameColour::kDarkBlue);
}

void CQvPaintManager::DrawSplitGradient(const CEdgeRect& r, const QColor& a, const QColor& b,
                                        QPainter& painter) const
{
    // With an odd width the right half is one wider: edges 0 and 7 split at 3, into 3 and 4.
    // Colour a meets itself at the split, so no seam shows.
    const int middle = r.left + (r.right - r.left) / 2;
    FillHorizontal(painter, {r.left, r.top, middle, r.bottom}, b, a);
    FillHorizontal(painter, {middle, r.top, r.right, r.bottom}, a, b);
}

CQvSplitterWnd::CQvSplitterWnd(const std::string& keyName, QWidget* parent)
    : TWnd<QSplitter>(Qt::Horizontal, parent), m_keyName(keyName)
{
    setChildrenCollapsible(false);
}

QSplitterHandle* CQvSplitterWnd::createHandle()
{
    return new CQvSplitterHandle(orientation(), this);
}

void CQvSplitterWnd::showEvent(QShowEvent* event)
{
    TWnd<QSplitter>::showEvent(event);
    // Runs on every show, so a width saved meanwhile by another splitter of the same key name is
    // taken up here.
    RestoreColumnWidth();
}

void CQvSplitterWnd::RestoreColumnWidth()
{
    if (count() < 2)
        return;
    int32_t saved = kDefaultColumnWidth;
    GetInt("Col1Width", saved, kDefaultColumnWidth);
    QList<int> widths = sizes();
    // The surplus of the second column goes to the first, keeping the total: 500 and 300 with 140
    // saved give 660 and 140. With 50 and 100 and 200 saved, the first would become -50, so
    // nothing moves.
    const int d = widths[1] - saved;
    if (d == 0 || widths[0] + d < 0)
        return;
    widths[0] += d;
    widths[1] -= d;
    setSizes(widths);
}

void CQvSplitterWnd::OnEndTracking(bool leftButtonRelease)
{
    if (!leftButtonRelease || count() < 2)
        return;
    const int width = sizes()[1];
    if (!WriteInt("Col1Width", width) && SDLoggingAtLevel(3))
        SDLogPPError("Unable to save the splitter width of " + m_keyName + "; the earlier width stays.");
}

QMenu* ShowPopupMenu(int menuId, QWidget* window, const QPoint& point)
{
    const std::vector<MenuItem>* items = FindMenuResource(menuId);
    if (items == nullptr || items->empty() || window == nullptr)
        return nullptr;
    auto* frame = dynamic_cast<CFrameWnd*>(window->window());
    if (frame == nullptr)
        return nullptr;
    auto* menu = new QMenu(frame);
    // The menu deletes itself on closing, and the frame owns it until then. popup returns at once,
    // so the returned pointer is good only while the menu is open, and the caller must not delete
    // it.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    FillMenu(menu, items->front().children, frame->Router());
    menu->popup(window->mapToGlobal(point));
    return menu;
}
