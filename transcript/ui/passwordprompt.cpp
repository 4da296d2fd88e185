/*
 * Runs a modal password prompt that closes with OK only once the typed text passes the
 * transcript's check. The OK button goes to OnOK rather than straight to accept, so a wrong entry
 * loops back to the edit. The tested key is stored in the dialog just before it accepts, and the
 * free function copies it out together with the check box state.
 */
#include "transcript/ui/passwordprompt.h"

#include "transcript/sessionmgr.h"
#include "transcript/shellservices.h"
#include "transcript/txcipher.h"
#include "util/ui/dialogfit.h"
#include "util/ui/dialoghelpers.h"
#include "util/ui/messagebox.h"
#include "util/ui/qttext.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

CTranscriptPasswordDlg::CTranscriptPasswordDlg(const std::string& path, const bool* saveFlag, QWidget* parent)
    : QDialog(parent), m_path(path)
{
    setWindowTitle(QStringLiteral("Enter Password"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(QStringLiteral("&Password:"), this);
    m_edit = new QLineEdit(this);
    m_edit->setEchoMode(QLineEdit::Password);
    m_edit->setMaxLength(kTranscriptPasswordMaxLength);
    label->setBuddy(m_edit);
    m_save = new QCheckBox(QStringLiteral("&Save this password for next time"), this);
    // The box is created even without a flag and only hidden, so GetSaveChecked can read it either
    // way.
    m_save->setVisible(saveFlag != nullptr);
    m_save->setChecked(saveFlag && *saveFlag);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &CTranscriptPasswordDlg::OnOK);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(label);
    layout->addWidget(m_edit);
    layout->addWidget(m_save);
    layout->addWidget(buttons);
    m_edit->setFocus();
}

bool CTranscriptPasswordDlg::GetSaveChecked() const
{
    return m_save->isChecked();
}

void CTranscriptPasswordDlg::OnOK()
{
    // The edit holds at most kTranscriptPasswordMaxLength characters.
    const CTranscriptKey key(FromQString(m_edit->text()));
    if (CheckTranscriptPassword(m_path, key)) {
        // Stored only after the check succeeds, so GetKey stays empty through wrong attempts and
        // Cancel.
        m_key = key;
        accept();
        return;
    }
    std::unique_ptr<QMessageBox> box = CreateReportBox("This password is incorrect.", kMbOk | kMbIconExclamation, this);
    box->setWindowTitle(ToQString(GetPublisherAppName()));
    ExecFittedDialog(*box);
    // Runs after the message box has closed, so the next keystroke replaces the rejected text.
    m_edit->selectAll();
    m_edit->setFocus();
}

std::optional<CTranscriptKey> PromptTranscriptPassword(QWidget* parent, const std::string& path, bool* saveFlag)
{
    CTranscriptPasswordDlg dialog(path, saveFlag, parent);
    if (ExecFittedDialog(dialog) != QDialog::Accepted)
        return std::nullopt;
    // Reached only after OK, so Cancel leaves the caller's flag as it was.
    if (saveFlag)
        *saveFlag = dialog.GetSaveChecked();
    return dialog.GetKey();
}
