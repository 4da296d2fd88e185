/*
 * Shows the realtime controller's questions, messages, progress and logon prompts as Qt dialogs,
 * runs its timers, and passes server messages on to the server connection. The boxes and prompts
 * run a nested event loop in exec, so timers, posted work and the Close calls can still arrive
 * while one is open. Work from other threads reaches the user interface by being posted to the
 * application object. The timers share one static table without a lock, so they belong to the
 * application's thread alone.
 */
#include "caselib/realtime/ui/rtdialogs.h"

#include "caselib/caseopen/qvprogress.h"
#include "caselib/realtime/rtserver.h"
#include "widgets/progressdlg.h"
#include "util/ui/qttext.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QMessageBox>
#include <QMetaObject>
#include <QThread>
#include <QTimer>

#include <map>

namespace {

QMessageBox::Icon IconOf(IRealtimeUserInterface::Icon icon)
{
    switch (icon) {
    case IRealtimeUserInterface::Icon::kQuestion: return QMessageBox::Question;
    case IRealtimeUserInterface::Icon::kWarning: return QMessageBox::Warning;
    case IRealtimeUserInterface::Icon::kError: return QMessageBox::Critical;
    default: return QMessageBox::Information;
    }
}

// The generic progress dialog whose cancel (button or Escape) is told as
// it happens.
class ConnectionLostProgress : public CGenericProgress {
public:
    ConnectionLostProgress(QWidget* parent, std::function<void()> onCancel)
        : CGenericProgress(parent, true, false, false), m_onCancel(std::move(onCancel))
    {
    }
    // The base class handles the cancel first, then the owner is told. An empty callback is
    // allowed and leaves just the base behaviour.
    void OnCancel() override
    {
        CGenericProgress::OnCancel();
        if (m_onCancel)
            m_onCancel();
    }

private:
    std::function<void()> m_onCancel;
};

// The object's lifetime is the dialog's time on the screen: the constructor creates and shows it,
// the destructor hides it before the widget is deleted. Its owner closes the dialog by letting go
// of this object.
class ConnectionLostDialog : public IRtProgressDialog {
public:
    ConnectionLostDialog(QWidget* parent, std::function<void()> onCancel)
        : m_dialog(std::make_unique<ConnectionLostProgress>(parent, std::move(onCancel)))
    {
        m_dialog->Create();
        m_dialog->Show();
    }
    ~ConnectionLostDialog() override { m_dialog->Hide(); }
    ConnectionLostDialog(const ConnectionLostDialog&) = delete;
    ConnectionLostDialog& operator=(const ConnectionLostDialog&) = delete;

    void Start(const std::string& caption, int32_t range) override { m_dialog->Start(caption, range); }
    void SetMessage(const std::string& text) override { m_dialog->SetMessage(text); }

private:
    std::unique_ptr<ConnectionLostProgress> m_dialog;
};

}  // namespace

CRealtimeDialogs::CRealtimeDialogs(QWidget* mainWindow) : m_main(mainWindow) {}

CRealtimeDialogs::CRealtimeDialogs() : m_follow(true) {}

QWidget* CRealtimeDialogs::ApplicationMainWindow()
{
    // The widget calls below need a QApplication. The cast gives null both without an application
    // and for one that has no widgets.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return nullptr;
    // This may be a dialog rather than the main window, so a prompt opened from a dialog lies over
    // that dialog.
    if (QWidget* active = QApplication::activeWindow())
        return active;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<QMainWindow*>(w))
            return w;
    return nullptr;
}

QWidget* CRealtimeDialogs::MainWindow()
{
    // The pointer turns null by itself when the window is deleted, and the next call then looks
    // for another. With a window given at construction there is no such search: once it is gone,
    // boxes have no parent.
    if (m_follow && !m_main)
        m_main = ApplicationMainWindow();
    return m_main;
}

bool CRealtimeDialogs::AskYesNo(const std::string& text, bool defaultYes, Icon icon)
{
    QMessageBox box(IconOf(icon), QApplication::applicationDisplayName(), ToQString(text),
                    QMessageBox::Yes | QMessageBox::No, MainWindow());
    box.setDefaultButton(defaultYes ? QMessageBox::Yes : QMessageBox::No);
    // Escape or closing the box counts as No, the one button with the no role, so true needs Yes
    // itself even when Yes is the default.
    return box.exec() == QMessageBox::Yes;
}

void CRealtimeDialogs::ShowMessage(const std::string& text, Icon icon)
{
    QMessageBox box(IconOf(icon), QApplication::applicationDisplayName(), ToQString(text), QMessageBox::Ok,
                    MainWindow());
    (void)box.exec();  // an Ok box: there is only one answer
}

std::string CRealtimeDialogs::LoadString(int32_t) { return {}; }

std::unique_ptr<IQVRTStatusDlg> CRealtimeDialogs::NewStatusDialog()
{
    auto dialog = std::make_unique<CQVProgress>(MainWindow());
    dialog->Create();
    return dialog;
}

std::unique_ptr<IRtProgressDialog> CRealtimeDialogs::NewReconnectProgress(std::function<void()> onCancel)
{
    return std::make_unique<ConnectionLostDialog>(MainWindow(), std::move(onCancel));
}

CQVRealTimeUICtlr::UiRunner CRealtimeDialogs::QtUiRunner()
{
    return [](std::function<void()> work) {
        // Queued even when the caller is already on the application's thread, so the work does not
        // run inside the posting call. Without an application the work is dropped.
        if (QCoreApplication* app = QCoreApplication::instance())
            QMetaObject::invokeMethod(app, std::move(work), Qt::QueuedConnection);
    };
}

namespace {

// The running timers by id; children of the application, so that they end
// with it and a later kill finds nothing left to stop.
struct UiTimers {
    // The id given out last. 0 is not a valid id, as StartUiTimer answers it for a failure.
    uint32_t last = 0;
    std::map<uint32_t, QPointer<QTimer>> running;
};

UiTimers& Timers()
{
    static UiTimers timers;
    return timers;
}

}  // namespace

uint32_t CRealtimeDialogs::StartUiTimer(uint32_t ms, std::function<void()> tick)
{
    QCoreApplication* app = QCoreApplication::instance();
    // A timer has to be started on the thread it lives in, so other threads are refused, as is an
    // empty tick.
    if (!app || QThread::currentThread() != app->thread() || !tick)
        return 0;
    UiTimers& timers = Timers();
    // The search goes on from the last id, so a killed timer's id is not reused soon. After
    // 0xFFFFFFFF it continues with 1, which leaves out 0, and ids still in the table are skipped.
    uint32_t id = timers.last;
    do
        id = id + 1 == 0 ? 1 : id + 1;
    while (timers.running.count(id) != 0);
    timers.last = id;
    auto* timer = new QTimer(app);
    timer->setInterval(static_cast<int>(ms));
    // With the timer itself as the context object, the connection and the stored tick go when the
    // timer is deleted.
    QObject::connect(timer, &QTimer::timeout, timer, std::move(tick));
    timer->start();
    timers.running.emplace(id, timer);
    return id;
}

void CRealtimeDialogs::KillUiTimer(uint32_t id)
{
    UiTimers& timers = Timers();
    auto it = timers.running.find(id);
    if (it == timers.running.end())
        return;
    // Copied out because erase ends the iterator. The pointer is null if the application has
    // already deleted the timer, and deleting null does nothing.
    QPointer<QTimer> timer = it->second;
    timers.running.erase(it);
    // Deleting it also drops a tick already queued for it.
    delete timer.data();
}

namespace {

// Ok and Cancel end the dialog's exec with Accepted or Rejected. The caller puts the returned box
// into its form; the dialog owns it.
QDialogButtonBox* OkCancel(QDialog& dialog)
{
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    return buttons;
}

}  // namespace

bool CRealtimeConnectPrompts::ConfirmLogon(RtServerProfile& profile, bool)
{
    QDialog dialog(CRealtimeDialogs::ApplicationMainWindow());
    dialog.setWindowTitle(QStringLiteral("Log on to the realtime server"));
    auto* form = new QFormLayout(&dialog);
    auto* server = new QLabel(ToQString(profile.address.host), &dialog);
    auto* user = new QLineEdit(ToQString(profile.user), &dialog);
    // The two object names tell the line edits apart for a lookup with findChild; the dialog tests
    // depend on them.
    user->setObjectName(QStringLiteral("user"));
    auto* password = new QLineEdit(ToQString(profile.password), &dialog);
    password->setObjectName(QStringLiteral("password"));
    password->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("Server:"), server);
    form->addRow(QStringLiteral("User name:"), user);
    form->addRow(QStringLiteral("Password:"), password);
    form->addRow(OkCancel(dialog));
    // The dialog lives on the stack, so the member is set just round exec. CloseLogonPrompt can
    // reach it there from the nested event loop.
    m_logon = &dialog;
    const bool ok = dialog.exec() == QDialog::Accepted;
    m_logon = nullptr;
    // The profile is written only after Ok; a cancelled or closed prompt leaves both fields as
    // they were.
    if (ok) {
        profile.user = FromQString(user->text());
        profile.password = FromQString(password->text());
    }
    return ok;
}

int32_t CRealtimeConnectPrompts::ChooseSession()
{
    QDialog dialog(CRealtimeDialogs::ApplicationMainWindow());
    dialog.setWindowTitle(QStringLiteral("Choose a realtime session"));
    auto* form = new QFormLayout(&dialog);
    auto* list = new QListWidget(&dialog);
    // An empty entry still gets a blank row, so that a row number equals the index in the session
    // list: with the middle one of three empty, the last is still row 2.
    if (RtSessionList* sessions = CQVRealTimeUICtlr::GetInstance()->GetSessionList())
        for (const auto& session : *sessions)
            list->addItem(ToQString(session ? session->name : std::string()));
    form->addRow(list);
    QDialogButtonBox* buttons = OkCancel(dialog);
    QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
    // The first session offered at once; with none, nothing to join.
    if (list->count() > 0)
        list->setCurrentRow(0);
    // The row was selected before the signal is connected, so the button's first state is set by
    // hand: row 0 enables Ok, the -1 of an empty list disables it.
    ok->setEnabled(list->currentRow() >= 0);
    QObject::connect(list, &QListWidget::currentRowChanged, ok, [ok](int row) { ok->setEnabled(row >= 0); });
    QObject::connect(list, &QListWidget::itemDoubleClicked, &dialog, &QDialog::accept);
    form->addRow(buttons);
    m_session = &dialog;
    const bool chosen = dialog.exec() == QDialog::Accepted;
    m_session = nullptr;
    // Cancel and CloseSessionPrompt both give -1. The list can still be read after exec because
    // the dialog on the stack owns it.
    return chosen ? static_cast<int32_t>(list->currentRow()) : -1;
}

bool CRealtimeConnectPrompts::RequestDepositionID(std::string& id)
{
    QDialog dialog(CRealtimeDialogs::ApplicationMainWindow());
    dialog.setWindowTitle(QStringLiteral("Deposition"));
    auto* form = new QFormLayout(&dialog);
    auto* edit = new QLineEdit(ToQString(id), &dialog);
    form->addRow(QStringLiteral("Deposition ID:"), edit);
    form->addRow(OkCancel(dialog));
    if (dialog.exec() != QDialog::Accepted)
        return false;
    id = FromQString(edit->text());
    return true;
}

void CRealtimeConnectPrompts::CloseLogonPrompt()
{
    // Rejecting ends the exec in ConfirmLogon, which then answers false. With no prompt open the
    // pointer is null and the call does nothing.
    if (m_logon)
        m_logon->reject();
}

void CRealtimeConnectPrompts::CloseSessionPrompt()
{
    if (m_session)
        m_session->reject();
}

intptr_t CRealtimeMainWindow::OnWindowMessage(uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    if (message != LServerMgr::kServerEvent && message != LServerMgr::kMessagingEvent)
        return 0;  // the poll answer among them: nothing to do with it here
    const auto code = static_cast<int32_t>(wParam);
    // Captured by value, as a posted call runs after this method has returned. The server
    // connection is looked up only at delivery, so one that has gone meanwhile gives 0 instead of
    // a stale pointer.
    auto deliver = [message, code, lParam] {
        if (LServerMgr* road = CQVRealTimeUICtlr::GetInstance()->FindServerMgr())
            return road->OnMessage(static_cast<int32_t>(message), code, lParam);
        return intptr_t{0};
    };
    QCoreApplication* app = QCoreApplication::instance();
    if (app && QThread::currentThread() != app->thread()) {
        // posted: the poster has left, and no one reads the answer
        CRealtimeDialogs::QtUiRunner()([deliver] { (void)deliver(); });
        return 0;
    }
    return deliver();
}
