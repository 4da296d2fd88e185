// The two small dialogs of the repository list: CReposPropertiesDlg ("Edit
// Repository", template 9167: the remembered logon and the password change
// of one network repository) and CSelectServerDlg ("Add Repository
// Server", template 3549: the name or address of a repository server, or
// Locate to search the network instead).
//
// The server dialog's browse button ("...") lists the computers this
// machine sees on the local network (their mDNS / DNS-SD announcements,
// through the Avahi daemon's avahi-browse) and puts the one picked into the
// edit; where that cannot be asked, or nothing answers, it asks for a host
// name in a plain entry box. Either way a cancel keeps what was typed.
//
// Texts are Windows-1252. Threads: the user-interface thread.
#pragma once

#include "caselib/caseopen/reposdialog.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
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

// The computers of the local network by host name; none when there is no
// way to ask. The default runs avahi-browse (not there, or no daemon: none).
using NetworkComputerSource = std::function<std::optional<std::vector<std::string>>()>;
// Installs a source (empty: the default); answers the previous one.
NetworkComputerSource SetNetworkComputerSource(NetworkComputerSource source);
std::optional<std::vector<std::string>> ListNetworkComputers();
// The host names of avahi-browse's parsable output with resolved entries
// ("=" lines), each once, sorted without regard to case, the root's dot
// dropped.
std::vector<std::string> ParseAvahiBrowse(const std::string& output);

// The list of computers behind the browse button ("Select the Quovella
// Repository Server"), the current name selected when it is listed.
class CSelectComputerDlg : public QDialog {
public:
    CSelectComputerDlg(const std::vector<std::string>& computers, const std::string& current, QWidget* parent);
    QListWidget* List() const { return m_pList; }
    QPushButton* OkButton() const { return m_pOk; }
    QPushButton* CancelButton() const { return m_pCancel; }
    // The selected computer, empty without a selection.
    std::string Selected() const;

private:
    QListWidget* m_pList;
    QPushButton* m_pOk;
    QPushButton* m_pCancel;
};

}  // namespace caseopen
