// The transcript display control's window: a scroll area whose viewport is
// the control's client area. It only hands Qt's events to the control
// (CTranscriptUI); the control owns the window and deletes it.
#pragma once

#include "adapters/ui/window.h"

#include <QAbstractScrollArea>
#include <QTimer>

class CTranscriptUI;

class CTranscriptWnd : public TWnd<QAbstractScrollArea> {
public:
    CTranscriptWnd(CTranscriptUI* control, QWidget* parent);
    ~CTranscriptWnd() override;

    CTranscriptUI* Control() const { return m_control; }
    // The control is going: no more events reach it.
    void Detach();

    void StartDragTimer(int milliseconds);
    void KillDragTimer();
    bool DragTimerActive() const { return m_dragTimer.isActive(); }

protected:
    void OnPaint(QPainter& painter) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;
    bool focusNextPrevChild(bool) override { return false; }
    void scrollContentsBy(int, int) override {}

private:
    CTranscriptUI* m_control;
    QTimer m_dragTimer;
    QRect m_exposed;
};

// The transcript window inside a page (a tab page, a pane), or null.
// CTranscriptWnd has no meta-object of its own, so findChild would take any
// scroll area (an exhibit's image view) for one.
CTranscriptWnd* FindTranscriptWindow(const QWidget* page);
