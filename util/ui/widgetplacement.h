// Window placement of Qt windows through a settings object
// (CDrxSettings::SaveWindowPlacement / RestoreWindowPlacement): the two forms
// take a widget (the framework window object) and a QWindow (the window
// handle). The stored values and rules are in util/settings.h.
//
// Mapping to the platform's placement record: the normal rectangle is the
// widget's geometry (client area, left/top/right/bottom in screen
// coordinates; the restore geometry while maximised or minimised); the show
// command is 3 when maximised, 2 when minimised, else 1; the minimised and
// maximised positions are -1, -1 (Qt has none). Applying a placement sets the
// normal geometry and then the window state of the show command (3
// maximised; 2, 6, 7 and 11 minimised; 0 hides a visible window; the rest
// normal); it does not show a hidden window.
//
// Threads: the user-interface thread. Nothing throws except std::bad_alloc.
#pragma once

#include "util/settings.h"

#include <QPointer>
#include <QWidget>
#include <QWindow>

// A PlacementWindow over a widget (its top-level window is what is placed).
class WidgetPlacementWindow : public PlacementWindow {
public:
    explicit WidgetPlacementWindow(QWidget* widget) : m_widget(widget) {}
    void GetPlacement(WindowPlacement& placement) const override;
    void SetPlacement(const WindowPlacement& placement) override;
    bool IsMaximized() const override;

private:
    QPointer<QWidget> m_widget;
};

// A PlacementWindow over a QWindow.
class QWindowPlacementWindow : public PlacementWindow {
public:
    explicit QWindowPlacementWindow(QWindow* window) : m_window(window) {}
    void GetPlacement(WindowPlacement& placement) const override;
    void SetPlacement(const WindowPlacement& placement) override;
    bool IsMaximized() const override;

private:
    QPointer<QWindow> m_window;
};

// All always true; a null window does nothing.
[[nodiscard]] bool SaveWindowPlacement(CDrxSettings& settings, QWidget* window);
[[nodiscard]] bool SaveWindowPlacement(CDrxSettings& settings, QWindow* window);
bool RestoreWindowPlacement(CDrxSettings& settings, QWidget* window);
bool RestoreWindowPlacement(CDrxSettings& settings, QWindow* window);
