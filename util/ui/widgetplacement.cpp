#include "util/ui/widgetplacement.h"

namespace {

SettingsRect ToRect(const QRect& rect)
{
    return {rect.x(), rect.y(), rect.x() + rect.width(), rect.y() + rect.height()};
}

QRect FromRect(const SettingsRect& rect)
{
    return QRect(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
}

bool IsMinimizeCommand(uint32_t showCmd)
{
    return showCmd == kSwShowMinimized || showCmd == kSwMinimize || showCmd == kSwShowMinNoActive ||
           showCmd == 11;  // SW_FORCEMINIMIZE
}

void FillCommon(WindowPlacement& placement, bool minimized, bool maximized, const QRect& normal)
{
    placement.flags = 0;
    placement.showCmd = maximized ? kSwShowMaximized : minimized ? kSwShowMinimized : kSwShowNormal;
    placement.ptMinPosition = {-1, -1};
    placement.ptMaxPosition = {-1, -1};
    placement.rcNormalPosition = ToRect(normal);
}

}  // namespace

// ---- widgets ---------------------------------------------------------------

void WidgetPlacementWindow::GetPlacement(WindowPlacement& placement) const
{
    if (m_widget == nullptr)
        return;
    QWidget* window = m_widget->window();
    const bool minimized = window->isMinimized();
    const bool maximized = window->isMaximized();
    const bool special = minimized || maximized || window->isFullScreen();
    const QRect normal = special && window->normalGeometry().isValid() ? window->normalGeometry() : window->geometry();
    FillCommon(placement, minimized, maximized, normal);
}

void WidgetPlacementWindow::SetPlacement(const WindowPlacement& placement)
{
    if (m_widget == nullptr)
        return;
    QWidget* window = m_widget->window();
    const Qt::WindowStates plain =
        window->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen);
    window->setWindowState(plain);
    const QRect normal = FromRect(placement.rcNormalPosition);
    if (normal.width() > 0 && normal.height() > 0)
        window->setGeometry(normal);
    if (placement.showCmd == kSwShowMaximized)
        window->setWindowState(plain | Qt::WindowMaximized);
    else if (IsMinimizeCommand(placement.showCmd))
        window->setWindowState(plain | Qt::WindowMinimized);
    else if (placement.showCmd == kSwHide && window->isVisible())
        window->hide();
}

bool WidgetPlacementWindow::IsMaximized() const
{
    return m_widget != nullptr && m_widget->window()->isMaximized();
}

// ---- QWindow ---------------------------------------------------------------

void QWindowPlacementWindow::GetPlacement(WindowPlacement& placement) const
{
    if (m_window == nullptr)
        return;
    const Qt::WindowStates states = m_window->windowStates();
    FillCommon(placement, states.testFlag(Qt::WindowMinimized), states.testFlag(Qt::WindowMaximized),
               m_window->geometry());
}

void QWindowPlacementWindow::SetPlacement(const WindowPlacement& placement)
{
    if (m_window == nullptr)
        return;
    const Qt::WindowStates plain =
        m_window->windowStates() & ~(Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen);
    m_window->setWindowStates(plain);
    const QRect normal = FromRect(placement.rcNormalPosition);
    if (normal.width() > 0 && normal.height() > 0)
        m_window->setGeometry(normal);
    if (placement.showCmd == kSwShowMaximized)
        m_window->setWindowStates(plain | Qt::WindowMaximized);
    else if (IsMinimizeCommand(placement.showCmd))
        m_window->setWindowStates(plain | Qt::WindowMinimized);
    else if (placement.showCmd == kSwHide && m_window->isVisible())
        m_window->hide();
}

bool QWindowPlacementWindow::IsMaximized() const
{
    return m_window != nullptr && m_window->windowStates().testFlag(Qt::WindowMaximized);
}

// ---- the two forms ---------------------------------------------------------

bool SaveWindowPlacement(CDrxSettings& settings, QWidget* window)
{
    if (window == nullptr)
        return true;
    WidgetPlacementWindow placement(window);
    return settings.SaveWindowPlacement(placement);
}

bool SaveWindowPlacement(CDrxSettings& settings, QWindow* window)
{
    if (window == nullptr)
        return true;
    QWindowPlacementWindow placement(window);
    return settings.SaveWindowPlacement(placement);
}

bool RestoreWindowPlacement(CDrxSettings& settings, QWidget* window)
{
    if (window == nullptr)
        return true;
    WidgetPlacementWindow placement(window);
    return settings.RestoreWindowPlacement(placement);
}

bool RestoreWindowPlacement(CDrxSettings& settings, QWindow* window)
{
    if (window == nullptr)
        return true;
    QWindowPlacementWindow placement(window);
    return settings.RestoreWindowPlacement(placement);
}
