// The realtime pieces' user interface in Qt, over the program's main window:
// questions and messages in message boxes, the controller's status dialog
// (CQVProgress, made and created at once) and the server road's
// connection-lost dialog (the generic progress dialog, shown at once, whose
// Cancel button tells the road), and the hop of posted work to the
// user-interface thread.
//
// The program installs one with the controller's SetUserInterface and the
// runner with SetUiRunner; both outlive the controller's use of them.
//
// Threads: the user-interface thread, but the runner, which any thread may
// call.
#pragma once

#include "caselib/realtime/rtcontroller.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>

class CRealtimeDialogs : public IRealtimeUserInterface {
public:
    explicit CRealtimeDialogs(QWidget* mainWindow);

    bool AskYesNo(const std::string& text, bool defaultYes, Icon icon) override;
    void ShowMessage(const std::string& text, Icon icon) override;
    // The application's string table is not part of this library: empty,
    // so that callers take their own wording.
    std::string LoadString(int32_t id) override;
    std::unique_ptr<IQVRTStatusDlg> NewStatusDialog() override;
    std::unique_ptr<IRtProgressDialog> NewReconnectProgress(std::function<void()> onCancel) override;

    // Work posted from any thread runs on the thread of the application
    // object, in the order it came.
    static CQVRealTimeUICtlr::UiRunner QtUiRunner();

private:
    QPointer<QWidget> m_main;
};
