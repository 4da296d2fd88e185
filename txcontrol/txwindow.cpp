/*
 * Turns Qt's paint, resize, mouse, wheel, key and scroll bar events into calls on the control
 * behind m_control. That pointer becomes null in Detach, and each handler tests it before use, so
 * a detached window ignores input and paints plain white. Painting takes two steps: paintEvent
 * stores the exposed rectangle and OnPaint reads it. Where a handler uses the control twice, a
 * second test can cover a Detach made during the first call.
 */
#include "txcontrol/txwindow.h"

#include "txcontrol/txui.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

namespace {

// Only the left button, Shift and Control have a bit here; a left press with Shift gives
// kMkLButton | kMkShift, a plain right press 0.
int KeyFlags(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons)
{
    int keys = 0;
    if (buttons & Qt::LeftButton)
        keys |= kMkLButton;
    if (modifiers & Qt::ShiftModifier)
        keys |= kMkShift;
    if (modifiers & Qt::ControlModifier)
        keys |= kMkControl;
    return keys;
}

// Both bars share these codes, so a step left is also SB_LINEUP; the caller passes the axis
// separately. Actions without a code give -1, which the caller drops.
int ScrollCode(int action)
{
    switch (action) {
    case QAbstractSlider::SliderSingleStepSub: return SB_LINEUP;
    case QAbstractSlider::SliderSingleStepAdd: return SB_LINEDOWN;
    case QAbstractSlider::SliderPageStepSub: return SB_PAGEUP;
    case QAbstractSlider::SliderPageStepAdd: return SB_PAGEDOWN;
    case QAbstractSlider::SliderMove: return SB_THUMBTRACK;
    case QAbstractSlider::SliderToMinimum: return SB_TOP;
    case QAbstractSlider::SliderToMaximum: return SB_BOTTOM;
    default: return -1;
    }
}

}  // namespace

CTranscriptWnd::CTranscriptWnd(CTranscriptUI* control, QWidget* parent) : TWnd(parent), m_control(control)
{
    // What the program-level benchmarks watch for the view's first paint.
    setObjectName(QStringLiteral("TranscriptView"));
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Qt no longer clears the viewport before a paint, so OnPaint has to cover the whole exposed
    // rectangle.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    // Without tracking, moves arrive only while a button is down, and OnSetCursor would not run on
    // a plain hover.
    viewport()->setMouseTracking(true);
    m_dragTimer.setSingleShot(false);
    QObject::connect(&m_dragTimer, &QTimer::timeout, this, [this] {
        if (m_control)
            m_control->OnTimer(1);
    });
    for (QScrollBar* bar : {verticalScrollBar(), horizontalScrollBar()}) {
        const bool vertical = bar == verticalScrollBar();
        // The control decides where the bar rests: the slider goes back to
        // the position the control set once the action is handled.
        QObject::connect(bar, &QAbstractSlider::actionTriggered, this, [this, bar, vertical](int action) {
            const int code = ScrollCode(action);
            if (m_control == nullptr || code < 0)
                return;
            m_control->HandleScrollAction(vertical, code);
            // Qt emits actionTriggered with the slider position already moved but the value still
            // old. With value 10 and a step of 3 the position is 13; if the control leaves the
            // value alone, this line puts it back to 10 and cancels Qt's own step.
            if (m_control)
                bar->setSliderPosition(bar->value());
        });
        // Letting go of the slider triggers no action, so the end of a drag needs its own signal;
        // until then the control sees SB_THUMBTRACK.
        QObject::connect(bar, &QAbstractSlider::sliderReleased, this, [this, bar, vertical] {
            if (m_control == nullptr)
                return;
            m_control->HandleScrollAction(vertical, SB_THUMBPOSITION);
            bar->setSliderPosition(bar->value());
        });
    }
}

CTranscriptWnd* FindTranscriptWindow(const QWidget* page)
{
    if (page == nullptr)
        return nullptr;
    // The search is recursive, so the window may lie at any depth below the page; the page itself
    // is not tested.
    for (QAbstractScrollArea* area : page->findChildren<QAbstractScrollArea*>())
        if (auto* window = dynamic_cast<CTranscriptWnd*>(area))
            return window;
    return nullptr;
}

CTranscriptWnd::~CTranscriptWnd()
{
    // Deleted with its parent while the control lives on: the control
    // forgets it.
    if (m_control)
        m_control->OnWindowGone();
}

void CTranscriptWnd::Detach()
{
    // With the pointer null, the destructor makes no call back into the control.
    m_control = nullptr;
    m_dragTimer.stop();
}

void CTranscriptWnd::StartDragTimer(int milliseconds)
{
    // Starting a running timer restarts it with the new interval; it then repeats until
    // KillDragTimer or Detach.
    m_dragTimer.start(milliseconds);
}

void CTranscriptWnd::KillDragTimer()
{
    m_dragTimer.stop();
}

void CTranscriptWnd::paintEvent(QPaintEvent* event)
{
    m_exposed = event->rect();
    GuardedPaint(viewport());
}

void CTranscriptWnd::OnPaint(QPainter& painter)
{
    if (m_control)
        m_control->HandlePaint(painter, m_exposed);
    else
        painter.fillRect(m_exposed, Qt::white);
}

void CTranscriptWnd::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    if (m_control) {
        m_control->Invalidate(true);
        m_control->OnSize();
    }
}

void CTranscriptWnd::mousePressEvent(QMouseEvent* event)
{
    if (m_control == nullptr)
        return;
    // The scroll area passes on its viewport's mouse events, so the point is in viewport
    // coordinates, rounded to whole pixels.
    const QPoint p = event->position().toPoint();
    if (event->button() == Qt::LeftButton)
        m_control->HandleLButtonDown(p.x(), p.y(), KeyFlags(event->modifiers(), event->buttons()));
    else if (event->button() == Qt::RightButton)
        m_control->OnRButtonDown(p.x(), p.y());
}

void CTranscriptWnd::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_control == nullptr)
        return;
    if (event->button() == Qt::LeftButton) {
        m_control->OnLButtonUp();
    } else if (event->button() == Qt::RightButton) {
        const QPoint p = event->position().toPoint();
        m_control->OnRButtonUp(p.x(), p.y());
    }
}

void CTranscriptWnd::mouseMoveEvent(QMouseEvent* event)
{
    if (m_control == nullptr)
        return;
    const QPoint p = event->position().toPoint();
    m_control->OnSetCursor(p);
    if (m_control)
        m_control->OnMouseMove(p.x(), p.y(), KeyFlags(event->modifiers(), event->buttons()));
}

void CTranscriptWnd::wheelEvent(QWheelEvent* event)
{
    if (m_control)
        m_control->HandleWheel(event->angleDelta().y());
    // Accepted even when detached, so the wheel does not go on to scroll a parent.
    event->accept();
}

void CTranscriptWnd::keyPressEvent(QKeyEvent* event)
{
    if (m_control == nullptr)
        return;
    // The second argument only tells a first press (1) from an auto-repeat (2); it is no running
    // count. Key and modifiers stay Qt's values, unlike the mouse flags.
    m_control->OnKeyDown(event->key(), event->isAutoRepeat() ? 2 : 1, int(event->modifiers()));
    event->accept();
}

bool CTranscriptWnd::event(QEvent* event)
{
    // Tab is the control's key, not the focus chain's.
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Shift+Tab arrives as Key_Backtab. Both are caught before the base class can use them to
        // move the focus.
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            keyPressEvent(key);
            return true;
        }
    }
    return TWnd::event(event);
}
