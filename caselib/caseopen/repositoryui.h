// What the repository manager calls when a repository needs a word with
// the user: CRepositoryUI (message boxes and the two prompts) and its
// dialogs, the logon prompt CReposLogonDlg (template 3554) and the
// new-password prompt CReposPasswordDlg (template 3556), which the
// repository properties dialog also runs.
//
// Passwords: a prompt holds the typed password only while it runs; it is
// never logged, and the dialog clears its copies when it goes.
// Texts are Windows-1252. Threads: the user-interface thread.
#pragma once

#include "caselib/caseopen/reposdialog.h"
#include "repository/manager/reposui.h"

#include <cstdint>
#include <string>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace caseopen {

class CReposLogonDlg : public CReposDialog {
    Q_OBJECT

public:
    static constexpr int kIdd = 3554;
    static constexpr int kIdcUserName = 25150;
    static constexpr int kIdcPassword = 25151;
    static constexpr int kIdcPasswordLabel = 25410;
    static constexpr int kIdcRemember = 25186;
    static constexpr int kIdcSecureNote = 25222;

    CReposLogonDlg(const std::string& displayText, bool remoteAccess, bool userNameOnly, bool showNote,
                   QWidget* parent = nullptr);
    ~CReposLogonDlg() override;

    bool OnInitDialog() override;
    void OnOK() override;

    // The dialog's values: set before it runs, read after OK.
    std::string m_strUserName;
    std::string m_strPassword;
    int m_nRemember = 0;

    QLineEdit* UserEdit() const { return m_pUser; }
    QLineEdit* PasswordEdit() const { return m_pPassword; }
    QCheckBox* RememberBox() const { return m_pRemember; }
    QLabel* Note() const { return m_pNote; }
    QPushButton* OkButton() const { return m_pOk; }
    QPushButton* CancelButton() const { return m_pCancel; }
    // The height taken off by the layout (the note and the password row).
    int ShrunkBy() const { return m_nShrunk; }

private:
    void LayoutControls();

    std::string m_strDisplayText;
    bool m_bShowNote;
    bool m_bUserNameOnly;
    int m_nShrunk = 0;
    QLineEdit* m_pUser;
    QLabel* m_pPasswordLabel;
    QLineEdit* m_pPassword;
    QCheckBox* m_pRemember;
    QLabel* m_pNote;
    QPushButton* m_pOk;
    QPushButton* m_pCancel;
};

class CReposPasswordDlg : public CReposDialog {
    Q_OBJECT

public:
    static constexpr int kIdd = 3556;
    static constexpr int kIdcNewPassword = 25150;
    static constexpr int kIdcConfirm = 25151;
    static constexpr int kMaxPassword = 20;
    static constexpr int kMinPassword = 6;

    // currentPassword: null when there is none to compare with.
    CReposPasswordDlg(const std::string& displayText, bool remoteAccess, const char* currentPassword,
                      QWidget* parent = nullptr);
    ~CReposPasswordDlg() override;

    bool OnInitDialog() override;
    // Validates; a failed check tells the user and keeps the dialog open.
    void OnOK() override;

    // The new password after OK.
    std::string m_strNewPassword;
    std::string m_strConfirm;

    QLineEdit* NewEdit() const { return m_pNew; }
    QLineEdit* ConfirmEdit() const { return m_pConfirm; }
    QPushButton* OkButton() const { return m_pOk; }
    QPushButton* CancelButton() const { return m_pCancel; }

private:
    std::string m_strDisplayText;
    std::string m_strCurrent;
    QLineEdit* m_pNew;
    QLineEdit* m_pConfirm;
    QPushButton* m_pOk;
    QPushButton* m_pCancel;
};

// The repository UI object handed to the repository manager; it holds no
// state.
class CRepositoryUI : public NGRepos::IRepositoryUI {
public:
    // The platform message box with the style's icon and buttons.
    void MessageBox(const std::string& text, uint32_t style) override;
    // The logon prompt. userName, password and autoConnect (the remember
    // box) go in as the prompt's values and come back only on OK. The
    // secure-repository note shows when flag is set or extra is not 0;
    // onlineUnavailable asks for the user name only.
    bool PromptLogon(const std::string& displayText, bool flag, bool remoteAccess, bool onlineUnavailable,
                     std::string& userName, std::string& password, bool& autoConnect, intptr_t extra) override;
    // The new-password prompt; newPassword is set only on OK. An empty
    // currentPassword is none.
    bool PromptPasswordChange(const std::string& repositoryName, std::string& newPassword, bool remoteAccess,
                              const std::string& currentPassword) override;
};

// Clears a text's characters before it is freed.
void WipeText(std::string& text);

}  // namespace caseopen
