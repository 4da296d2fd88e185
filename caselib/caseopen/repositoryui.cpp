/*
 * Asks the user for repository credentials or a new password and hands the answers back to the
 * caller. CRepositoryUI passes the starting values to a dialog, runs it with DoModal and copies
 * the results out only when the answer is 1. Inside a dialog, OnInitDialog carries members into
 * the widgets and OnOK carries the typed text back, so the members hold the user's input only
 * after OK. A typed password sits in an edit and in a string, so OnOK empties the edits and the
 * destructors clear the strings as well.
 */
#include "caselib/caseopen/repositoryui.h"

#include "base/sdexception.h"
#include "base/sdlogger.h"
#include "util/ui/dialoghelpers.h"
#include "util/ui/messagebox.h"
#include "util/ui/qttext.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace caseopen {

// The characters are overwritten first, because clear() on its own only resets the length and
// leaves them in the buffer.
void WipeText(std::string& text)
{
    std::fill(text.begin(), text.end(), '\0');
    text.clear();
}

namespace {

// Clears an edit's text so that the typed password does not outlive the
// prompt in the widget.
void WipeEdit(QLineEdit* edit)
{
    if (edit == nullptr)
        return;
    QString text = edit->text();
    text.fill(QChar(u'\0'));
    edit->clear();
}

// Password mode changes only what is displayed; text() still returns the typed characters, which
// the OnOK methods rely on.
QLineEdit* MakeEdit(QWidget* parent, int id, bool password)
{
    auto* edit = new QLineEdit(parent);
    SetControlId(edit, id);
    if (password)
        edit->setEchoMode(QLineEdit::Password);
    return edit;
}

// The message box of a failed check; the dialog stays open.
void Tell(const char* text)
{
    SDShowReport(text, kSDMessageBoxOK);
}

}  // namespace

// ---------------------------------------------------------------- logon

CReposLogonDlg::CReposLogonDlg(const std::string& displayText, bool /*remoteAccess*/, bool userNameOnly,
                               bool showNote, QWidget* parent)
    : CReposDialog("ReposLogonDlg", kIdd, parent),
      m_strDisplayText(displayText),
      m_bShowNote(showNote),
      m_bUserNameOnly(userNameOnly)
{
    setWindowTitle(QStringLiteral("Repository Settings"));
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Username:"), this), 0, 0);
    m_pUser = MakeEdit(this, kIdcUserName, false);
    grid->addWidget(m_pUser, 0, 1);
    m_pPasswordLabel = new QLabel(QStringLiteral("Password:"), this);
    SetControlId(m_pPasswordLabel, kIdcPasswordLabel);
    grid->addWidget(m_pPasswordLabel, 1, 0);
    m_pPassword = MakeEdit(this, kIdcPassword, true);
    grid->addWidget(m_pPassword, 1, 1);
    m_pRemember = new QCheckBox(QStringLiteral("Remember my logon settings"), this);
    SetControlId(m_pRemember, kIdcRemember);
    grid->addWidget(m_pRemember, 2, 1);
    grid->setColumnStretch(1, 1);

    // The control ids 1 and 2 are the same numbers that DoModal reports for OK and Cancel.
    m_pOk = MakeButton(this, "OK", 1);
    m_pOk->setDefault(true);
    m_pCancel = MakeButton(this, "Cancel", 2);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(m_pOk);
    buttons->addWidget(m_pCancel);
    buttons->addStretch(1);

    auto* top = new QHBoxLayout;
    top->addLayout(grid, 1);
    top->addLayout(buttons);

    // The note and the password row are built in every mode and hidden later by LayoutControls, so
    // the other methods can use these widgets without a null test.
    m_pNote = new QLabel(QStringLiteral("* The case you are attempting to open has been located in a secure "
                                        "repository. You must provide credentials in order to determine whether "
                                        "or not you have access the case."),
                         this);
    m_pNote->setWordWrap(true);
    SetControlId(m_pNote, kIdcSecureNote);

    auto* outer = new QVBoxLayout(this);
    outer->addLayout(top);
    outer->addWidget(m_pNote);

    connect(m_pOk, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(m_pCancel, &QPushButton::clicked, this, [this] { OnCancel(); });
}

CReposLogonDlg::~CReposLogonDlg()
{
    // The edit is still alive here: child widgets are deleted by the QWidget base destructor,
    // which runs after this body.
    WipeText(m_strPassword);
    WipeEdit(m_pPassword);
}

// Hides the rows this prompt does not need and adds up their hint heights. Hidden widgets take no
// room in a Qt layout, so the dialog really shrinks at adjustSize in OnInitDialog; the sum is only
// reported by ShrunkBy. With a note hint of 40 and an edit hint of 24, hiding both gives 64. The
// sum restarts at 0, so a second call does not count a row twice.
void CReposLogonDlg::LayoutControls()
{
    // Painting is held back so that the rows disappear in one step.
    setUpdatesEnabled(false);
    m_nShrunk = 0;
    if (!m_bShowNote) {
        m_nShrunk += m_pNote->sizeHint().height();
        m_pNote->hide();
    }
    if (m_bUserNameOnly) {
        m_nShrunk += m_pPassword->sizeHint().height();
        m_pPassword->hide();
        m_pPasswordLabel->hide();
    }
    setUpdatesEnabled(true);
}

bool CReposLogonDlg::OnInitDialog()
{
    SDLOG_DEBUG("bool CReposLogonDlg::OnInitDialog()");
    // The rows have to be hidden before the size is taken below, since a layout's hint leaves
    // hidden widgets out.
    LayoutControls();
    m_pUser->setText(ToQString(m_strUserName));
    m_pPassword->setText(ToQString(m_strPassword));
    // Only 1 counts as remembered; another value shows the box unchecked.
    m_pRemember->setChecked(m_nRemember == 1);
    if (!m_strDisplayText.empty())
        setWindowTitle(ToQString("Logon to " + m_strDisplayText));
    // Horizontal growth only: the height is what the shown rows need.
    adjustSize();
    setFixedHeight(sizeHint().height());
    setMinimumWidth(sizeHint().width());
    CReposDialog::OnInitDialog();
    // With the name already known, the password is the field left to fill. In name-only mode its
    // edit is hidden, so the focus goes to the name.
    if (!m_strUserName.empty() && !m_bUserNameOnly)
        m_pPassword->setFocus();
    else
        m_pUser->setFocus();
    return true;
}

void CReposLogonDlg::OnOK()
{
    m_strUserName = FromQString(m_pUser->text());
    // In name-only mode the password edit is hidden and m_strPassword keeps the value set before
    // the dialog ran, which PromptLogon then hands back unchanged.
    if (!m_bUserNameOnly) {
        // The old value is wiped before the assignment, which may free its buffer with the
        // characters still in it.
        WipeText(m_strPassword);
        m_strPassword = FromQString(m_pPassword->text());
    }
    m_nRemember = m_pRemember->isChecked() ? 1 : 0;
    // This has to follow the reading of the text above; from here on the password is kept in
    // m_strPassword.
    WipeEdit(m_pPassword);
    CReposDialog::OnOK();
}

// ---------------------------------------------------------------- new password

CReposPasswordDlg::CReposPasswordDlg(const std::string& displayText, bool /*remoteAccess*/,
                                     const char* currentPassword, QWidget* parent)
    : CReposDialog("ReposPasswordDlg", kIdd, parent),
      m_strDisplayText(displayText),
      m_strCurrent(currentPassword != nullptr ? currentPassword : "")
{
    setWindowTitle(QStringLiteral("Repository Password"));
    auto* grid = new QGridLayout;
    // The limits in this text, and in the messages of OnOK, are written out by hand and must be
    // changed together with kMinPassword and kMaxPassword.
    auto* intro = new QLabel(QStringLiteral("Please enter your new password for this repository.\n"
                                            "A valid password is between 6 and 20 characters long."),
                             this);
    grid->addWidget(intro, 0, 0, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("New Password:"), this), 1, 0);
    m_pNew = MakeEdit(this, kIdcNewPassword, true);
    m_pNew->setMaxLength(kMaxPassword);
    grid->addWidget(m_pNew, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Confirm Password:"), this), 2, 0);
    m_pConfirm = MakeEdit(this, kIdcConfirm, true);
    m_pConfirm->setMaxLength(kMaxPassword);
    grid->addWidget(m_pConfirm, 2, 1);
    grid->setColumnStretch(1, 1);

    m_pOk = MakeButton(this, "OK", 1);
    m_pOk->setDefault(true);
    m_pCancel = MakeButton(this, "Cancel", 2);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(m_pOk);
    buttons->addWidget(m_pCancel);
    buttons->addStretch(1);

    auto* top = new QHBoxLayout(this);
    top->addLayout(grid, 1);
    top->addLayout(buttons);

    connect(m_pOk, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(m_pCancel, &QPushButton::clicked, this, [this] { OnCancel(); });
}

CReposPasswordDlg::~CReposPasswordDlg()
{
    WipeText(m_strNewPassword);
    WipeText(m_strConfirm);
    WipeText(m_strCurrent);
    WipeEdit(m_pNew);
    WipeEdit(m_pConfirm);
}

bool CReposPasswordDlg::OnInitDialog()
{
    SDLOG_DEBUG("bool CReposPasswordDlg::OnInitDialog()");
    if (!m_strDisplayText.empty())
        setWindowTitle(ToQString("Password for " + m_strDisplayText));
    adjustSize();
    setFixedHeight(sizeHint().height());
    setMinimumWidth(sizeHint().width());
    CReposDialog::OnInitDialog();
    return true;
}

// The checks run in a fixed order: upper limit, match, lower limit, then difference from the
// current password. Both result members are cleared first, so they hold a password only after a
// run that passes every check, even when an earlier attempt failed.
void CReposPasswordDlg::OnOK()
{
    WipeText(m_strNewPassword);
    WipeText(m_strConfirm);
    std::string typed = FromQString(m_pNew->text());
    std::string confirm = FromQString(m_pConfirm->text());
    // The local copies go with every way out.
    struct Wipe {
        // The guard is declared after typed and confirm and is therefore destroyed before them, so
        // its references are still valid when it wipes.
        std::string& a;
        std::string& b;
        ~Wipe()
        {
            WipeText(a);
            WipeText(b);
        }
    } wipe{typed, confirm};
    // An edit's own limit keeps typing within 20; a longer text put there
    // another way is refused before any check.
    if (typed.size() > static_cast<size_t>(kMaxPassword) || confirm.size() > static_cast<size_t>(kMaxPassword)) {
        Tell("Please enter no more than 20 characters.");
        (typed.size() > static_cast<size_t>(kMaxPassword) ? m_pNew : m_pConfirm)->setFocus();
        return;
    }
    if (typed != confirm) {
        Tell("Passwords don't match. You must enter the same password in both fields.");
        return;
    }
    // Only typed is measured, because confirm is known to be equal by now. Three characters in
    // both fields stop here (3 < 6); six pass.
    if (typed.size() < static_cast<size_t>(kMinPassword)) {
        Tell("Password is too short. Passwords must be between 6 and 20 characters in length.");
        return;
    }
    if (!m_strCurrent.empty() && typed == m_strCurrent) {
        Tell("You have entered the same password you originally had.\r\n\r\nPlease change it to something "
             "different.");
        return;
    }
    // These must be copies made before the return, since the guard then clears typed and confirm.
    m_strNewPassword = typed;
    m_strConfirm = confirm;
    WipeEdit(m_pNew);
    WipeEdit(m_pConfirm);
    CReposDialog::OnOK();
}

// ---------------------------------------------------------------- the UI object

void CRepositoryUI::MessageBox(const std::string& text, uint32_t style)
{
    SDLOG_DEBUG("void CRepositoryUI::MessageBox(const std::string&, uint32_t)");
    SDShowReport(text, style);
}

bool CRepositoryUI::PromptLogon(const std::string& displayText, bool flag, bool remoteAccess,
                                bool onlineUnavailable, std::string& userName, std::string& password,
                                bool& autoConnect, intptr_t extra)
{
    SDLOG_DEBUG("bool CRepositoryUI::PromptLogon(const std::string&, bool, bool, bool, std::string&, "
                "std::string&, bool&, intptr_t)");
    CReposLogonDlg dialog(displayText, remoteAccess, onlineUnavailable, flag || extra != 0);
    // The members are filled before DoModal because OnInitDialog copies them into the widgets.
    dialog.m_strUserName = userName;
    dialog.m_strPassword = password;
    dialog.m_nRemember = autoConnect ? 1 : 0;
    if (dialog.DoModal() != 1)
        return false;
    userName = dialog.m_strUserName;
    password = dialog.m_strPassword;
    autoConnect = dialog.m_nRemember == 1;
    return true;
}

bool CRepositoryUI::PromptPasswordChange(const std::string& repositoryName, std::string& newPassword,
                                         bool remoteAccess, const std::string& currentPassword)
{
    SDLOG_DEBUG("bool CRepositoryUI::PromptPasswordChange(const std::string&, std::string&, bool, "
                "const std::string&)");
    // An empty text is passed as null, which the constructor turns into an empty m_strCurrent, and
    // OnOK then skips the comparison. The pointer is needed only during construction, where the
    // text is copied.
    CReposPasswordDlg dialog(repositoryName, remoteAccess,
                             currentPassword.empty() ? nullptr : currentPassword.c_str());
    if (dialog.DoModal() != 1)
        return false;
    // Copied out while the dialog still exists; its destructor wipes the member.
    newPassword = dialog.m_strNewPassword;
    return true;
}

}  // namespace caseopen
