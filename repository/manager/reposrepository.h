// CRepository: one entry of the repository manager's list: the local
// repository (case databases on this machine, listed in the registry) or a
// network repository reached through two connections (CRepNetwork: online
// and offline), with its identity, display texts, offline folder, registry
// entry, the connect and logon flow with its prompts and messages, and its
// cases.
//
// Threads: the user-interface thread. Ownership: the manager owns its
// repositories; a repository owns its cases and both connections.
#pragma once

#include "foundation/lident.h"
#include "repository/firebird/entries.h"
#include "repository/firebird/ifactorybuilder.h"
#include "repository/firebird/iuser.h"
#include "repository/firebird/sconnect.h"
#include "repository/manager/networkconnection.h"
#include "repository/manager/reposcase.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace NGRepos {

class CDrxSettingsKey;
class CReposManager;
class IUpgradeCallbackManager;
struct SRepositoryInfo;

// The name of the local repository.
inline constexpr const char* kLocalRepositoryName = "Local cases";
// The identifier text of the local repository (32-symbol form), the same
// on every installation.
inline constexpr const char* kLocalRepositoryId = "HQ0CASES";
// The open result of OpenRepositoryCase for a missing user or case or a
// failure: FFFF0000 hexadecimal.
inline constexpr int32_t kOpenCaseFailed = static_cast<int32_t>(0xFFFF0000u);

class CRepository {
public:
    // The local repository.
    explicit CRepository(CReposManager* owner);
    // A network repository whose entry is read afterwards (LoadSettings).
    CRepository(CReposManager* owner, const std::string& keyPath);
    // A network repository from a description.
    CRepository(CReposManager* owner, const SRepositoryInfo& info);
    ~CRepository();
    CRepository(const CRepository&) = delete;
    CRepository& operator=(const CRepository&) = delete;

    // ---- connect and logon ----
    // True when a user is logged on and the cases are loaded. Suspends the
    // host's network-error handling for its whole run: both connections,
    // the directory check, the logon prompt, the online and the offline
    // logon with each result's message, the password change, the case list.
    bool Connect(bool showMessages, IUpgradeCallbackManager* callbacks, const QVDB::SLoginRequirements* requirements,
                 bool promptAllowed, intptr_t promptExtra, std::string* onlineSessionId = nullptr,
                 std::string* offlineSessionId = nullptr);
    bool ConnectNetworks(IUpgradeCallbackManager* callbacks, const QVDB::SLoginRequirements* requirements,
                         bool& online, bool& offline);
    void Disconnect();
    bool Logoff(const std::string& onlineSessionId, const std::string& offlineSessionId);
    QVFC::TPtr<QVDB::IUser> GetUser(const CCase* theCase, const std::string& sessionId);
    std::string OfflineDirectory(bool withUser, const CCase* theCase, const std::string& sessionId);
    std::string GetOfflineDatabasePath();
    void SetConnectionTarget(const QVDB::SConnectBase& target);
    std::string GetKeyName() const;
    std::string GetHost() const;
    std::string GetDisplayName(bool withHost) const;
    bool IsRemoteAccess() const;
    bool IsUserKnown(const std::string& sessionId);
    void SetAutoConnect(bool autoConnect, bool save);
    QVFC::TPtr<QVDB::IFactoryBuilder> GetFactoryBuilder() const;
    std::string GetRemoteCasesFolder() const;
    void ShowIncorrectCredentials();

    // ---- the registry entry ----
    // False when the key cannot be opened or created.
    bool LoadSettings(const std::string* keyPath = nullptr);
    // False (nothing written) when the connection rules forbid saving.
    [[nodiscard]] bool SaveSettings(const std::string* keyPath = nullptr);
    // True when the key was deleted; a machine-wide entry is refused.
    bool RemoveSettings();
    bool ReadSettings(CDrxSettingsKey& settings);
    // One settings batch: a write that fails leaves the earlier entry. The
    // password is stored only for an automatic repository without Active
    // Directory.
    [[nodiscard]] bool WriteSettings(CDrxSettingsKey& settings);

    // ---- cases ----
    bool LoadCases(QVFC::TPtr<QVDB::IUser> onlineUser, QVFC::TPtr<QVDB::IUser> offlineUser, bool keepExisting);
    bool _LoadNetworkCases(QVFC::TPtr<QVDB::IUser> onlineUser, QVFC::TPtr<QVDB::IUser> offlineUser);
    // Each listed case gets its offline and my-cases marks afresh, so a case
    // no longer taken offline loses its mark on the next load.
    void MergeCases(const std::vector<QVDB::SCaseEntry>& records, const std::vector<QVDB::SCaseEntry>& offline,
                    const std::vector<QVFC::LIdent>& myCases);
    CCase* FindCase(const QVFC::LIdent& id) const;
    CCase* FindCaseById(const std::string& idText) const;
    // A local case's list entry is written whole or not at all; a network
    // case's name, client reference and comment go to the repository, then
    // to every listing of the same repository. error tells the refusal (an
    // over-long comment for an older repository, a name that exists).
    [[nodiscard]] bool SaveCase(CCase* theCase, const CUpdatableCaseInfo* info, std::string& error);
    // The user's OpenCase result; a case opened online is registered with
    // the background thread for its lease (an offline one is not).
    int32_t OpenRepositoryCase(CCase* theCase, QVFC::TPtr<QVDB::IUser> user, QVFC::TPtr<QVDB::ICase> repositoryCase);
    // Hands the registration back and closes the case for the user.
    void CloseRepositoryCase(CCase* theCase, const std::string& sessionId);
    QVFC::TPtr<QVDB::ICase> GetRepositoryCase(const CCase* theCase, const std::string& sessionId);
    // The session's case folder is the case's path with the extension ".DIR".
    bool SetSessionCase(const CCase* theCase, const std::string& sessionId, bool offline);
    // Appends a case (the local list load); the repository owns it.
    void AddCase(std::unique_ptr<CCase> theCase);
    void DeleteCases();

    bool IsLocal() const { return m_bLocal; }
    bool IsRemovable() const { return m_bRemovable; }
    bool IsAutoConnect() const { return m_bAutoConnect; }
    bool UsesActiveDirectory() const { return m_bActiveDirectory; }
    const QVFC::LIdent& GetId() const { return m_Id; }
    void SetId(const QVFC::LIdent& id) { m_Id = id; }
    const std::string& GetName() const { return m_strName; }
    void SetName(const std::string& name) { m_strName = name; }
    const std::string& GetKeyPath() const { return m_strKeyPath; }
    CReposManager* GetOwner() const { return m_pOwner; }
    CRepNetwork& Online() { return *m_pOnline; }
    CRepNetwork& Offline() { return *m_pOffline; }
    const std::vector<std::unique_ptr<CCase>>& Cases() const { return m_Cases; }

    std::vector<std::unique_ptr<CCase>> m_Cases;
    QVFC::LIdent m_Id;
    std::string m_strKeyPath;
    std::string m_strName;
    bool m_bLocal = false;
    bool m_bRemovable = true;
    bool m_bActiveDirectory = false;
    bool m_bAutoConnect = false;
    // The remembered credentials.
    std::string m_strUserName;
    std::string m_strPassword;
    std::unique_ptr<CRepNetwork> m_pOnline;
    std::unique_ptr<CRepNetwork> m_pOffline;
    CReposManager* m_pOwner;

private:
    void ShowMessage(const std::string& text, uint32_t style);
    void Suspend(bool suspend);
};

}  // namespace NGRepos
