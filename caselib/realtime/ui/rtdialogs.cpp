#include "caselib/realtime/ui/rtdialogs.h"

#include "caselib/caseopen/qvprogress.h"
#include "shell/dialogs/progressdlg.h"
#include "util/ui/qttext.h"

#include <QApplication>
#include <QMessageBox>
#include <QMetaObject>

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
    void OnCancel() override
    {
        CGenericProgress::OnCancel();
        if (m_onCancel)
            m_onCancel();
    }

private:
    std::function<void()> m_onCancel;
};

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

bool CRealtimeDialogs::AskYesNo(const std::string& text, bool defaultYes, Icon icon)
{
    QMessageBox box(IconOf(icon), QApplication::applicationDisplayName(), ToQString(text),
                    QMessageBox::Yes | QMessageBox::No, m_main);
    box.setDefaultButton(defaultYes ? QMessageBox::Yes : QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

void CRealtimeDialogs::ShowMessage(const std::string& text, Icon icon)
{
    QMessageBox box(IconOf(icon), QApplication::applicationDisplayName(), ToQString(text), QMessageBox::Ok, m_main);
    (void)box.exec();
}

std::string CRealtimeDialogs::LoadString(int32_t) { return {}; }

std::unique_ptr<IQVRTStatusDlg> CRealtimeDialogs::NewStatusDialog()
{
    auto dialog = std::make_unique<CQVProgress>(m_main);
    dialog->Create();
    return dialog;
}

std::unique_ptr<IRtProgressDialog> CRealtimeDialogs::NewReconnectProgress(std::function<void()> onCancel)
{
    return std::make_unique<ConnectionLostDialog>(m_main, std::move(onCancel));
}

CQVRealTimeUICtlr::UiRunner CRealtimeDialogs::QtUiRunner()
{
    return [](std::function<void()> work) {
        if (QCoreApplication* app = QCoreApplication::instance())
            QMetaObject::invokeMethod(app, std::move(work), Qt::QueuedConnection);
    };
}
