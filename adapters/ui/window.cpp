#include "adapters/ui/window.h"

#include "base/caughtexception.h"
#include "base/sdexception.h"
#include "base/sdlogger.h"
#include "util/ui/dialoghelpers.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QTimer>

CWindow::~CWindow() = default;

void CWindow::SetDlgCtrlID(int id)
{
    SetControlId(Widget(), id);
}

int CWindow::GetDlgCtrlID()
{
    return ControlId(Widget());
}

bool CWindow::CreateWnd()
{
    try {
        return OnCreate() != -1;
    } catch (CSDException* caught) {
        const auto e = TakeException(caught);
        SDLogPPDebug("Window creation failed: " + e->GetError());
        return false;
    } catch (CException* caught) {
        const auto e = TakeException(caught);
        SDLogPPDebug("Window creation failed.");
        return false;
    }
}

void CWindow::GuardedPaint(QWidget* widget)
{
    CaughtException<CSDException> failure;
    try {
        QPainter painter(widget);
        OnPaint(painter);
    } catch (CSDException* caught) {
        failure = TakeException(caught);
    }
    if (!failure) {
        m_paintFailed = false;
        return;
    }
    if (m_paintFailed) {
        // The box of the first failure uncovers the window again: log only.
        LogSDException(failure.release(), __FILE__, __LINE__, true);
        return;
    }
    m_paintFailed = true;
    // A box shown inside a paint event would nest event loops in painting.
    // Bound to the application, not the widget, so that the report is made
    // (and the exception freed) even when the window goes first.
    QTimer::singleShot(0, QCoreApplication::instance(), [failure = failure.release()] { ReportSDException(failure, nullptr, true); });
}

CWindow* WindowFromWidget(QWidget* widget)
{
    for (; widget != nullptr; widget = widget->parentWidget())
        if (auto* window = dynamic_cast<CWindow*>(widget))
            return window;
    return nullptr;
}

QWidget* FindChildById(QWidget* parent, int id)
{
    if (parent == nullptr)
        return nullptr;
    for (QWidget* child : parent->findChildren<QWidget*>())
        if (ControlId(child) == id)
            return child;
    return nullptr;
}

std::optional<intptr_t> SendMessage(CWindow* target, int message, intptr_t wParam, intptr_t lParam)
{
    if (target == nullptr)
        return std::nullopt;
    return target->OnWndMsg(message, wParam, lParam);
}

void PostMessage(CWindow* target, int message, intptr_t wParam, intptr_t lParam)
{
    if (target == nullptr)
        return;
    QPointer<QWidget> guard(target->Widget());
    // Queued on the widget itself: Qt drops the call when the widget is
    // deleted first; the guard covers a widget whose CWindow part is already
    // being torn down.
    QMetaObject::invokeMethod(
        guard.data(),
        [guard, target, message, wParam, lParam] {
            if (guard)
                target->OnWndMsg(message, wParam, lParam);
        },
        Qt::QueuedConnection);
}
