// CRepNetwork: one connection of a network repository to its repository
// database: the online one (the repository server) or the offline one (the
// offline copy on the local server). It holds the factory builder, logs
// users on (one user session per logon, kept by session identifier) and
// hands out the users, their session managers and the repository's cases.
//
// Served here: the session map with its "Default" look-up, Disconnect and
// Logoff, the case look-up through a connected builder and the offline
// database test. Not served yet: making and initialising the builder
// (Connect answers false), the directory check and the logon itself (they
// answer "not connected").
//
// Threads: the user-interface thread. Ownership: the repository makes and
// deletes both of its connections; users, session managers and the builder
// are counted.
#pragma once

#include "binderdb/versionupgrade.h"
#include "repository/firebird/ifactorybuilder.h"
#include "repository/firebird/irepository.h"
#include "repository/firebird/iuser.h"
#include "repository/firebird/sconnect.h"
#include "repository/manager/loginresult.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace NGRepos {

class CRepository;
class CReposManager;

// The session identifier of the repository's own calls.
inline constexpr const char* kDefaultSessionId = "Default";

class CRepNetwork {
public:
    // Logon result codes (QVDB::SLoginResult::m_nCode).
    enum ELogonResult : int32_t {
        eLogonNone = 0,
        eLogonOK = 1,
        eLogonNotConnected = 2,
        eLogonAlreadyLoggedOn = 3,
        eLogonNoUserFactory = 4,
        eLogonDisabled = 5,
        eLogonNoUser = 7,
        eLogonFailed = 8,
        eLogonNeedsPassword = 9,
        eLogonNoSession = 10,
        eLogonCertificate = 12,
        eLogonServerMessage = 13,
    };

    // One logged-on user: the session manager of the logon and the user.
    class CUserInfo {
    public:
        // Both must be set: else the application exception "Unexpected NULL
        // pointer." (CSDException type 8).
        CUserInfo(QVFC::TPtr<QVDB::IUserSessionManager> manager, QVFC::TPtr<QVDB::IUser> user);
        QVFC::TPtr<QVDB::IUserSessionManager> m_pSessionManager;
        QVFC::TPtr<QVDB::IUser> m_pUser;
    };

    CRepNetwork(CRepository* repository, bool offline, CReposManager* manager);
    // Disconnect, repository exceptions swallowed.
    ~CRepNetwork();
    CRepNetwork(const CRepNetwork&) = delete;
    CRepNetwork& operator=(const CRepNetwork&) = delete;

    bool Connect(std::shared_ptr<IVersionUpgrade::IVersionUpgradeCallback> callback,
                 const QVDB::SLoginRequirements* requirements, bool showMessages);
    // Logs the "Default" session off and drops the builder; true.
    bool Disconnect();
    // 0 to 5; message receives the explanation.
    int32_t ADCheck(const std::string& userName, std::string& message);
    QVDB::SLoginResult Logon(const QVDB::SLoginRequirements* requirements, bool followsOnline, bool autoConnect,
                             std::string* sessionId, QVFC::TPtr<QVDB::IUser> user);
    bool Logoff(const std::string& sessionId);

    // Look-ups by session identifier: any text exactly; "Default" the only
    // entry (none when there are several, with an error line).
    QVFC::TPtr<QVDB::IUser> User(const std::string& sessionId);
    QVFC::TPtr<QVDB::IUserSessionManager> GetUserSessionManager(const std::string& sessionId);
    bool RemoveUserInfo(const std::string& sessionId);
    // Adds a logged-on user under the session identifier; false when the
    // identifier is taken (the earlier entry stays). Throws as CUserInfo.
    bool AddUserInfo(const std::string& sessionId, QVFC::TPtr<QVDB::IUserSessionManager> manager,
                     QVFC::TPtr<QVDB::IUser> user);

    // The repository case; empty when none (a repository exception goes to
    // the manager's exception handler).
    QVFC::TPtr<QVDB::ICase> GetCase(const QVFC::LIdent& caseId);
    bool ActiveDirectoryEnabled();
    void SetSessionFlag(const std::string& sessionId);
    // True online; offline, whether the offline database file exists.
    bool RepositoryDatabaseExists();
    // Whether the repository object reports the offline mode 4.
    bool IsOfflineMode();

    bool IsConnected() const { return static_cast<bool>(m_Builder); }
    const QVFC::TPtr<QVDB::IFactoryBuilder>& GetBuilder() const { return m_Builder; }
    // For a host (and tests) that made the builder itself.
    void SetBuilder(QVFC::TPtr<QVDB::IFactoryBuilder> builder) { m_Builder = std::move(builder); }
    bool IsOffline() const { return m_Offline; }
    const QVDB::SLoginResult& GetLastResult() const { return m_LastResult; }

    CRepository* m_Repository;
    QVDB::SConnectBase m_Connect;
    QVFC::TPtr<QVDB::IFactoryBuilder> m_Builder;
    QVFC::LIdent m_BusinessId;
    QVFC::LString m_BusinessName;
    QVDB::SLoginResult m_LastResult;
    bool m_Offline;
    std::map<std::string, std::shared_ptr<CUserInfo>> m_UserInfos;
    CReposManager* m_Manager;

private:
    // The entry of a session identifier, nullptr when none.
    std::shared_ptr<CUserInfo> Find(const std::string& sessionId) const;
    void SetLastResult(int32_t code, const QVFC::LString& message = QVFC::LString());
};

}  // namespace NGRepos
