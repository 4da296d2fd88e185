// The viewer half's C calls: each window is a ViewerWindow held through a
// guarded pointer, since its parent may delete it first.
#include "adapters/docview/viewerkit.h"

#include "adapters/docview/viewer.h"

#include <QApplication>
#include <QPointer>

#include <cstring>

struct SccVwWindow {
    QPointer<docview::ViewerWindow> widget;
};

extern "C" {

uint32_t SccVwCreateWindow(const char* className, void* parentWidget, uint32_t style, SccVwNotifyProc notify,
                           void* context, SccVwWindow** window)
{
    if (!window)
        return kKitBadParameter;
    *window = nullptr;
    if (!className || std::strcmp(className, kViewerWindowClass) != 0)
        return kKitBadParameter;
    // Widgets need the application object.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return kKitDisplayInitFailed;
    auto* widget = new docview::ViewerWindow(static_cast<QWidget*>(parentWidget), notify, context);
    // A child not made visible stays hidden when its parent shows.
    widget->setVisible((style & kSccVwStyleVisible) != 0);
    *window = new SccVwWindow{widget};
    return kKitOk;
}

intptr_t SccVwSendMessage(SccVwWindow* window, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    if (!window || !window->widget)
        return kKitBadParameter;
    return window->widget->Message(message, wParam, lParam);
}

void* SccVwWidget(SccVwWindow* window)
{
    return window && window->widget ? static_cast<QWidget*>(window->widget.data()) : nullptr;
}

void* SccVwDisplayWidget(SccVwWindow* window)
{
    return window && window->widget ? window->widget->viewport() : nullptr;
}

void SccVwDestroyWindow(SccVwWindow* window)
{
    if (!window)
        return;
    // Deleting the widget drops its queued notifications with it.
    delete window->widget.data();
    delete window;
}

}  // extern "C"
