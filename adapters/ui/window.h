// Windows of the program: a Qt widget that is also a command target with a
// message map. TWnd<QtBase> joins the two (QWidget, QMainWindow, QDialog,
// ...); CWnd is the plain child window.
//
// Ids: a window's id is util/ui's control id (SetControlId), so dialogs and
// windows share one numbering.
// Messages: SendMessage calls straight into the target's map; PostMessage
// queues on Qt's event loop and is dropped when the target is gone first.
// Creation: CreateWnd runs OnCreate; -1 or a CSDException* leaving it fails
// the window without a word to the user (the caller reports the failure).
// Painting: OnPaint draws; a CSDException* leaving it is reported once,
// after the paint has finished, and not again until a paint succeeds.
//
// Threads: the user-interface thread.
#pragma once

#include "adapters/ui/messagemap.h"

#include <QAbstractScrollArea>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>
#include <type_traits>

class CSDException;

class CWindow : public CCmdTarget {
public:
    CWindow() = default;
    CWindow(const CWindow&) = delete;
    CWindow& operator=(const CWindow&) = delete;
    ~CWindow() override;

    virtual QWidget* Widget() = 0;

    void SetDlgCtrlID(int id);
    int GetDlgCtrlID();

    // Runs OnCreate; false (the window is left for its owner to delete)
    // when it answers -1 or throws.
    bool CreateWnd();

protected:
    // 0 to go on, -1 to fail the creation.
    virtual int OnCreate() { return 0; }
    virtual void OnPaint(QPainter&) {}

    // The paint step of TWnd.
    void GuardedPaint(QWidget* widget);

private:
    bool m_paintFailed = false;  // since the last paint that succeeded
};

template <class QtBase>
class TWnd : public QtBase, public CWindow {
public:
    using QtBase::QtBase;
    QWidget* Widget() override { return this; }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QtBase::paintEvent(event);
        // A scroll area's paint events are its viewport's: a painter on the
        // area itself would paint outside any paint event.
        if constexpr (std::is_base_of_v<QAbstractScrollArea, QtBase>)
            GuardedPaint(this->viewport());
        else
            GuardedPaint(this);
    }
};

using CWnd = TWnd<QWidget>;

// The window a widget belongs to: the widget itself or its nearest parent
// that is a CWindow; null when there is none.
CWindow* WindowFromWidget(QWidget* widget);

// The child window of parent with that id, searched through all descendants.
QWidget* FindChildById(QWidget* parent, int id);

// Runs the message's handler now; nullopt when target is null or its map
// has no handler (the default handling answers nothing).
std::optional<intptr_t> SendMessage(CWindow* target, int message, intptr_t wParam = 0, intptr_t lParam = 0);
// Queues the message; it runs from the event loop only when the target
// still exists then.
void PostMessage(CWindow* target, int message, intptr_t wParam = 0, intptr_t lParam = 0);
