// The two small dialogs of the repository list: CReposPropertiesDlg ("Edit
// Repository", template 9167: the remembered logon and the password change
// of one network repository) and CSelectServerDlg ("Add Repository
// Server", template 3549: the name or address of a repository server, or
// Locate to search the network instead).
//
// The server dialog's browse button ("...") asks for a host name in a plain
// entry box: the desktop offers no browse of the network's computers.
//
// Texts are Windows-1252. Threads: the user-interface thread.
#pragma once

#include "caselib/caseopen/reposdialog.h"

#include <string>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace NGRepos {
class CRepository;
}

namespace caseopen {

class CReposPropertiesDlg : public CReposDialog {
    Q_OBJECT

public:
    static constexpr int kIdd = 9167;
    static constexpr int kIdcRemember = 9135;
    static constexpr int kIdcChangePassword = 9128;
    static constexpr int kIdcHelp = 9133;
    static constexpr int kIdcMessage = 25250;
    static constexpr int kHelpTopic = 130;

    CReposPropertiesDlg(NGRepos::CRepository* repository, QWidget* parent = nullptr);

    bool OnInitDialog() override;
    // Stores the remember flag with the entry.
    void OnOK() override;
    void OnBnClickedChangePassword();
    void OnBnClickedHelp();
    void EnableControls();

    QCheckBox* RememberBox() const { return m_pRemember; }
    QPushButton* ChangePasswordButton() const { return m_pChangePassword; }
    QLabel* Message() const { return m_pMessage; }
    QPushButton* OkButton() const { return m_pOk; }
    QPushButton* CancelButton() const { return m_pCancel; }

private:
    NGRepos::CRepository* m_pRepository;
    QCheckBox* m_pRemember;
    QPushButton* m_pChangePassword;
    QLabel* m_pMessage;
    QPushButton* m_pOk;
    QPushButton* m_pCancel;
    QPushButton* m_pHelp;
};

class CSelectServerDlg : public CReposDialog {
    Q_OBJECT

public:
    static constexpr int kIdd = 3549;
    static constexpr int kIdcPrompt = 25164;
    static constexpr int kIdcServer = 25150;
    static constexpr int kIdcBrowse = 25163;
    static constexpr int kIdcLocate = 25246;
    static constexpr int kIdcHelp = 25247;
    static constexpr int kHelpTopic = 135;
    // DoModal's answer for Locate.
    static constexpr int kResultLocate = 25246;

    explicit CSelectServerDlg(QWidget* parent = nullptr);

    bool OnInitDialog() override;
    void OnOK() override;
    void OnBnClickedBrowse();
    void OnBnClickedLocate();
    void OnBnClickedHelp();

    // Set before the run, read after it whatever the result.
    std::string m_strServer;

    QLineEdit* ServerEdit() const { return m_pServer; }
    QPushButton* BrowseButton() const { return m_pBrowse; }
    QPushButton* LocateButton() const { return m_pLocate; }
    QPushButton* OkButton() const { return m_pOk; }
    QPushButton* CancelButton() const { return m_pCancel; }

private:
    QLineEdit* m_pServer;
    QPushButton* m_pBrowse;
    QPushButton* m_pOk;
    QPushButton* m_pCancel;
    QPushButton* m_pLocate;
    QPushButton* m_pHelp;
};

// The host-name entry behind the browse button: the typed name, or empty
// when it was cancelled.
std::string AskServerName(QWidget* parent, const std::string& current);

}  // namespace caseopen
