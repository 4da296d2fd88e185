// CReposManager: the user's list of repositories (the local repository
// first, then the network repositories of the registry, then those added
// later), made at start-up, with the automatic connections, the background
// thread and the login requirements every logon sends.
//
// Calling order: construct from the requirements -> Initialize -> list,
// connect, open and close cases through the repositories and their cases
// -> DeInitialize -> destroy.
//
// Threads: the user-interface thread; the background thread receives work
// only through its queue. Ownership: the manager owns its repositories, the
// repository UI, the connection rules and the background thread; the
// exception handler is the host's.
#pragma once

#include "foundation/lident.h"
#include "repository/firebird/iuser.h"
#include "repository/firebird/sconnect.h"
#include "repository/manager/bgthread.h"
#include "repository/manager/connectionrules.h"
#include "repository/manager/reposrepository.h"
#include "repository/manager/reposui.h"

#include <memory>
#include <string>
#include <vector>

namespace NGRepos {

class CDrxSettingsKey;

struct CReposManagerInitializationRequirements {
    IDBExceptionHandler* m_pExceptionHandler = nullptr;
    // Owned by the manager once it is made from the requirements.
    IRepositoryUI* m_pRepositoryUI = nullptr;
    std::string m_strOfflineCasesFolder;
    // The local server of local and offline case databases.
    std::string m_strLocalServer = ".\\HARLQUOVELLA";
    std::string m_strRemoteCasesFolder;
    // Owned by the manager once it is made from the requirements.
    IConnectionRules* m_pConnectionRules = nullptr;
};

// What the repository dialogs describe.
struct SRepositoryInfo {
    QVFC::LIdent m_Id;
    std::string m_strName;
    QVDB::SConnect m_Connect;
};

class CReposManager {
public:
    // Result codes of AddRepository.
    enum EAddResult : int32_t { eAddedNew = 0, eAlreadyListed = 1, eHostMoved = 2 };

    explicit CReposManager(const CReposManagerInitializationRequirements& requirements);
    virtual void HandleRASTimeout(const QVFC::LIdent& sessionId);
    virtual ~CReposManager();
    CReposManager(const CReposManager&) = delete;
    CReposManager& operator=(const CReposManager&) = delete;

    // Lists the local repository, copies a machine-wide entry into the
    // user's list when its "Host", "Alias", "Port" or "Server" differ (every
    // value then, "Name" too), lists the user's entries and, with connect,
    // connects the automatic ones.
    bool Initialize(std::shared_ptr<IUpgradeCallbackManager> callbacks, bool connect);
    // Stops the background thread and waits for it.
    bool DeInitialize();
    bool AddLocalRepository();
    bool AddNetworkRepositories(bool connect, std::shared_ptr<IUpgradeCallbackManager> callbacks);
    // A repository already listed is answered without writing; otherwise a
    // new one is made and saved.
    CRepository* AddRepository(const SRepositoryInfo& info, int32_t& result);
    bool RemoveRepository(CRepository* repository, bool deleteEntry);
    CRepository* FindRepository(const QVFC::LIdent& id, bool remoteAccess, const std::string& server) const;
    std::vector<CRepository*> GetRepositoriesById(const QVFC::LIdent& id) const;
    void GetServerList(std::vector<std::string>& servers) const;
    const std::string& GetOfflineCasesFolder() const { return m_Requirements.m_strOfflineCasesFolder; }
    // Made and started on first use.
    LBGThread* GetBackgroundThread();
    // True while a background thread exists.
    bool HasBackgroundThread() const { return static_cast<bool>(m_pBGThread); }
    QVDB::SLoginRequirements& GetLoginRequirements(QVDB::SLoginRequirements& requirements);
    void SuspendNetworkErrorHandler(bool suspend);

    void CopyMachineRepositories();
    void LoadNetworkRepositories(CDrxSettingsKey& settings);
    void ConnectAutoRepositories(IUpgradeCallbackManager* callbacks);

    const CReposManagerInitializationRequirements& GetRequirements() const { return m_Requirements; }
    IRepositoryUI* GetRepositoryUI() const { return m_Requirements.m_pRepositoryUI; }
    IConnectionRules* GetConnectionRules() const { return m_Requirements.m_pConnectionRules; }
    IDBExceptionHandler* GetExceptionHandler() const { return m_Requirements.m_pExceptionHandler; }

    // The list, in order; the wizard reads it directly.
    std::vector<std::unique_ptr<CRepository>> m_Repositories;

private:
    CReposManagerInitializationRequirements m_Requirements;
    std::unique_ptr<LBGThread> m_pBGThread;
};

// Suspends the host's network-error handling while it lives.
class CSuspendNetworkErrors {
public:
    explicit CSuspendNetworkErrors(CReposManager* manager) : m_pManager(manager)
    {
        if (m_pManager)
            m_pManager->SuspendNetworkErrorHandler(true);
    }
    ~CSuspendNetworkErrors()
    {
        if (m_pManager)
            m_pManager->SuspendNetworkErrorHandler(false);
    }
    CSuspendNetworkErrors(const CSuspendNetworkErrors&) = delete;
    CSuspendNetworkErrors& operator=(const CSuspendNetworkErrors&) = delete;

private:
    CReposManager* m_pManager;
};

}  // namespace NGRepos
