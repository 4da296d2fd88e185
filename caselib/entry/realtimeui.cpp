// The realtime controller's defaults for a Qt host: installed while the
// library loads, when the host's application object may not exist yet, so
// each piece waits for one before it is used. What the host sets on the
// controller itself is kept.
#include "caselib/entry/realtimeui.h"

#include "caselib/realtime/rtcontroller.h"
#include "caselib/realtime/ui/rtdialogs.h"

#include <QApplication>

#include <memory>

void InstallRealtimeUserInterface()
{
    // Lives as long as the process: the controller may reach it to the end.
    static CRealtimeMainWindow mainWindow;
    CQVRealTimeUICtlr::UiDefaults defaults;
    defaults.makeUserInterface = []() -> std::unique_ptr<IRealtimeUserInterface> {
        // Widgets need the widget application; a console host has none.
        if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
            return nullptr;
        return std::make_unique<CRealtimeDialogs>();
    };
    defaults.makeConnectPrompts = []() -> std::unique_ptr<IRealtimeConnectPrompts> {
        if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
            return nullptr;
        return std::make_unique<CRealtimeConnectPrompts>();
    };
    defaults.uiRunner = CRealtimeDialogs::QtUiRunner();
    // Without an application the posted work would be lost: the server road
    // keeps it for its own queue instead.
    defaults.uiRunnerReady = [] { return QCoreApplication::instance() != nullptr; };
    defaults.mainWindow = &mainWindow;
    // The CAT feeds are polled on the application's thread; a host without
    // an application when the feeds start is not polled.
    defaults.startTimer = &CRealtimeDialogs::StartUiTimer;
    defaults.killTimer = &CRealtimeDialogs::KillUiTimer;
    CQVRealTimeUICtlr::InstallUiDefaults(std::move(defaults));
}
