// CManageReposDlg, the modal "Repositories" dialog (template 9125): the
// user's network repositories (the local cases repository is never shown),
// with adding a server by name or locating servers on the network, removal,
// logon and logoff and the properties of a repository. CManageReposDlgEx is
// the case page's variant: no Edit or Remove button, the host application's
// name, the publisher's upgrade rules.
//
// The dialog works on the repository manager it is given; without one it
// ends with Cancel when it opens. Rows point into the manager's
// repositories; a removal deletes the row before the repository goes.
//
// Texts are Windows-1252. Threads: the user-interface thread.
#pragma once

#include "caselib/caseopen/reposdialog.h"
#include "repository/firebird/ifactorybuilder.h"
#include "foundation/lopenslp.h"
#include "repository/firebird/sconnect.h"
#include "util/progress.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace IVersionUpgrade {
class IVersionUpgradeRules;
}

namespace NGRepos {
class CReposManager;
class CRepository;
class IUpgradeCallbackManager;
struct SRepositoryInfo;
}

namespace caseopen {

class CManageReposDlg : public CReposDialog {
    Q_OBJECT

public:
    static constexpr int kIdd = 9125;
    static constexpr int kIdcList = 9129;
    static constexpr int kIdcLogon = 9130;
    static constexpr int kIdcAdd = 9131;
    static constexpr int kIdcRemove = 9132;
    static constexpr int kIdcHelp = 9133;
    static constexpr int kIdcEdit = 9092;
    static constexpr int kHelpTopic = 126;
    // The context menu's logon commands.
    static constexpr int kIdLogonCommand = 33160;
    static constexpr int kIdLogonCommand2 = 33259;
    // Row images: a repository, and one reached through the remote access
    // server.
    static constexpr int kImageRepository = 0;
    static constexpr int kImageRemoteAccess = 5;
    // The item data role of a row's image number.
    static constexpr int kImageRole = 0x0101;

    // Results of CheckRepository.
    static constexpr int kCheckOk = 0;
    static constexpr int kCheckFailed = -1;
    static constexpr int kCheckVersion = -5;
    static constexpr int kCheckCertificate = -6;
    static constexpr int kCheckRasVersion = -8;

    // The builder a check connects with (connection record, remote-access
    // fallback); by default the network builder of the repository back end.
    using CheckBuilderMaker =
        std::function<QVFC::TPtr<QVDB::IFactoryBuilder>(const QVDB::SConnect& connect, bool fallback)>;
    static CheckBuilderMaker SetCheckBuilderMaker(CheckBuilderMaker maker);

    // The network search of Locate (found, progress, hosts to leave out); by
    // default NGDB::Discover.
    using Discoverer = std::function<void(std::vector<QVFC::LOpenSLP::ServiceURL>& found, uicore::IProgress* progress,
                                          const std::vector<std::string>* excluded)>;
    static Discoverer SetDiscoverer(Discoverer discoverer);

    CManageReposDlg(NGRepos::CReposManager* manager, QWidget* parent = nullptr);
    ~CManageReposDlg() override;

    bool OnInitDialog() override;

    // ---- commands
    void OnBnClickedReposLogonBtn();
    void OnBnClickedReposRemoveBtn();
    void OnBnClickedReposAddBtn();
    void OnBnClickedReposEditBtn();
    void OnBnClickedReposHelpBtn();

    // ---- the list
    void InitColumns();
    void FillList();
    int InsertRepository(NGRepos::CRepository* repository);
    void UpdateReposText(int row, NGRepos::CRepository* repository);
    void SortList();
    NGRepos::CRepository* GetSelectedRepository() const;
    void SelectItem(int row);
    void UpdateButtons();
    void SaveColumnWidths();
    int FindRow(const NGRepos::CRepository* repository) const;
    // Case-insensitive by name; a missing repository sorts first.
    static int CompareRepositories(const NGRepos::CRepository* left, const NGRepos::CRepository* right);

    // ---- logon
    bool ToggleLogon(NGRepos::CRepository* repository);
    bool Logon(NGRepos::CRepository* repository);
    bool Logoff(NGRepos::CRepository* repository);
    void EditRepository();

    // ---- adding and locating
    // A repository whose identifier the list already holds (from another
    // server) is refused with a message, by Add and by Locate alike.
    bool AddRepository(const std::string& server);
    int CheckRepository(NGRepos::SRepositoryInfo& info, bool& remoteAccess, bool secondary, bool fallback);
    void ShowConnectError(int code, const std::string& server);
    bool LocateRepositories(bool& cancelled);

    // The context menu of a row, as shown at a right click.
    void ShowContextMenu(const QPoint& position);

    QTreeWidget* List() const { return m_pList; }
    QPushButton* LogonButton() const { return m_pLogon; }
    QPushButton* EditButton() const { return m_pEdit; }
    QPushButton* AddButton() const { return m_pAdd; }
    QPushButton* RemoveButton() const { return m_pRemove; }
    QPushButton* HelpButton() const { return m_pHelp; }
    QPushButton* CloseButton() const { return m_pClose; }
    NGRepos::CRepository* RowRepository(int row) const;

protected:
    virtual std::shared_ptr<NGRepos::IUpgradeCallbackManager> GetUpgradeCallbackMgr();
    virtual std::shared_ptr<IVersionUpgrade::IVersionUpgradeRules> CreateUpgradeRules(const std::string& server,
                                                                                     bool secondary);
    // Whether the repository controller's active case is in the repository
    // (by identifier): such a repository is not removed, and its logoff
    // closes the case first.
    virtual bool HasOpenCaseIn(const NGRepos::CRepository* repository) const;
    // The name the upgrade question gives the program: the application's
    // own (its profile's name).
    virtual std::string ApplicationName() const;

    void showEvent(QShowEvent* event) override;

    NGRepos::CReposManager* m_pManager;
    bool m_bShownOnce = false;
    bool m_bInitialised = false;
    QTreeWidget* m_pList;
    QPushButton* m_pClose;
    QPushButton* m_pLogon;
    QPushButton* m_pEdit;
    QPushButton* m_pAdd;
    QPushButton* m_pRemove;
    QPushButton* m_pHelp;
};

class CManageReposDlgEx : public CManageReposDlg {
    Q_OBJECT

public:
    CManageReposDlgEx(NGRepos::CReposManager* manager, const std::string& applicationName, QWidget* parent = nullptr);

    bool OnInitDialog() override;

protected:
    std::shared_ptr<IVersionUpgrade::IVersionUpgradeRules> CreateUpgradeRules(const std::string& server,
                                                                             bool secondary) override;
    std::shared_ptr<NGRepos::IUpgradeCallbackManager> GetUpgradeCallbackMgr() override;
    std::string ApplicationName() const override { return m_strApplicationName; }

private:
    std::string m_strApplicationName;
};

}  // namespace caseopen
