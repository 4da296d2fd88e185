// The realtime pieces' user interface in Qt, over the program's main window:
// questions and messages in message boxes, the controller's status dialog
// (CQVProgress, made and created at once) and the server road's
// connection-lost dialog (the generic progress dialog, shown at once, whose
// Cancel button tells the road), and the hop of posted work to the
// user-interface thread.
//
// The program installs one with the controller's SetUserInterface and the
// runner with SetUiRunner (both outlive the controller's use of them); the
// case library's entry installs them, with CRealtimeMainWindow, as the
// controller's defaults.
//
// Threads: the user-interface thread, but the runner, which any thread may
// call.
#pragma once

#include "caselib/realtime/rtcontroller.h"

#include <QDialog>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>

class CRealtimeDialogs : public IRealtimeUserInterface {
public:
    explicit CRealtimeDialogs(QWidget* mainWindow);
    // Over the application's main window (ApplicationMainWindow), looked up
    // when a box or dialog first needs it and again once that window is gone.
    CRealtimeDialogs();

    // The host's active top-level window, else its first top-level
    // QMainWindow; null when it has neither (or no application runs).
    static QWidget* ApplicationMainWindow();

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

    // A repeating timer of the application object's thread, made from that
    // thread: its id, 0 without an application or from another thread.
    // Killing it (from the same thread) deletes it, so no tick of it runs
    // afterwards, not even one already due; an unknown id does nothing.
    // The application's end takes its timers with it.
    static uint32_t StartUiTimer(uint32_t ms, std::function<void()> tick);
    static void KillUiTimer(uint32_t id);

private:
    QWidget* MainWindow();

    QPointer<QWidget> m_main;
    bool m_follow = false;
};

// The logon prompts of the server road, modal over the application's main
// window: the logon (the profile's user name and password, both editable),
// the choice of one of the server's sessions, and the deposition
// identifier of the internet feed (the previous one offered). The road's
// Close calls cancel an open prompt.
class CRealtimeConnectPrompts : public IRealtimeConnectPrompts {
public:
    bool ConfirmLogon(RtServerProfile& profile, bool flag) override;
    int32_t ChooseSession() override;
    bool RequestDepositionID(std::string& id) override;
    void CloseLogonPrompt() override;
    void CloseSessionPrompt() override;

private:
    QPointer<QDialog> m_logon;
    QPointer<QDialog> m_session;
};

// The main window's part of the server road, for a program whose own main
// window does not take it: 2026 and 2028 are handed to the server
// connection's OnMessage on the user-interface thread (from another thread
// they are posted there, answering 0 at once), the poll answer 2032 is taken
// and ignored. Every other message answers 0.
class CRealtimeMainWindow : public IRtWindow {
public:
    intptr_t OnWindowMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) override;
};
