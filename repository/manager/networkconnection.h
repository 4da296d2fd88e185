// CRepNetwork: one connection of a network repository to its repository
// database: the online one (the repository server) or the offline one (the
// offline copy on the local server). It holds the factory builder, logs
// users on (by password, trusted, or by the integrated-logon marker; one
// user session per logon, kept alive by the background thread and kept
// here by session identifier), checks the machine's Windows logon against
// the repository's directory settings, and hands out the users, their
// session managers and the repository's cases.
//
// The builder comes from the maker that the layer above installs
// (SetFactoryBuilderMaker): this library does not know the back ends.
// Without one, Connect fails as when no builder can be made.
//
// Threads: the user-interface thread. Ownership: the repository makes and
// deletes both of its connections; users, session managers and the builder
// are counted.
// Failure: results (the logon result record, the directory check's code and
// message); repository exceptions never leave Connect, Logon, Logoff or
// GetCase.
#pragma once

#include "binderdb/versionupgrade.h"
#include "foundation/wsspi/lsid.h"
#include "repository/firebird/exception.h"
#include "repository/firebird/icase.h"
#include "repository/firebird/ifactorybuilder.h"
#include "repository/firebird/irepository.h"
#include "repository/firebird/iuser.h"
#include "repository/firebird/sconnect.h"
#include "repository/manager/loginresult.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace NGRepos {

class CRepository;
class CReposManager;

// The session identifier of the repository's own calls.
inline constexpr const char* kDefaultSessionId = "Default";

using QVDB::kIntegratedLogonMarker;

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

    // Makes the (not yet initialised) builder for a connection record; an
    // empty answer means no builder could be made.
    using FactoryBuilderMaker = std::function<QVFC::TPtr<QVDB::IFactoryBuilder>(const QVDB::SConnect& connect)>;
    // Installs the maker every connection uses from then on (the case
    // library's start-up, or a test); an empty one removes it.
    static void SetFactoryBuilderMaker(FactoryBuilderMaker maker);
    // Adds flag bits to the web session of an identifier through the
    // builder's web-session factory (whose interface is the back end's);
    // false when the builder serves none. Installed with the maker.
    using SessionFlagSetter =
        std::function<bool(QVDB::IFactoryBuilder& builder, const std::string& sessionId, uint32_t bits)>;
    static void SetSessionFlagSetter(SessionFlagSetter setter);

    // What the logon asks of this machine beyond the user factory's logon
    // names: whether the directory can be reached, the SID the directory
    // gives an account name (none when it knows none; what it throws counts
    // as none) and the process user's SID. Defaults: the Active Directory
    // look-ups and the platform's process SID.
    struct SMachineLogon {
        std::function<bool()> directoryAvailable;
        std::function<QVFC::LSid(const std::string& account)> findAccountSid;
        std::function<QVFC::LSid()> processUserSid;
    };
    static SMachineLogon DefaultMachineLogon();
    void SetMachineLogon(SMachineLogon machine) { m_Machine = std::move(machine); }

    CRepNetwork(CRepository* repository, bool offline, CReposManager* manager);
    // Disconnect, repository exceptions swallowed.
    ~CRepNetwork();
    CRepNetwork(const CRepNetwork&) = delete;
    CRepNetwork& operator=(const CRepNetwork&) = delete;

    bool Connect(std::shared_ptr<IVersionUpgrade::IVersionUpgradeCallback> callback,
                 const QVDB::SLoginRequirements* requirements, bool showMessages);
    // Logs the "Default" session off and drops the builder; true.
    bool Disconnect();
    // ADCheck's answers.
    enum EADCheck : int32_t {
        eADNotNeeded = 0,      // no directory, or no user name yet
        eADAccepted = 1,       // this machine's logon is the user's, or already logged on
        eADFailed = 2,         // not connected, or the repository cannot be asked
        eADPasswordNeeded = 3,  // access may be granted with a password
        eADUnavailable = 4,    // the directory cannot be reached
        eADOtherDomain = 5,    // this machine is in another domain
    };
    // One of EADCheck; message receives the explanation.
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
    // Marks the session's web session row with flag bit 1.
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
    QVDB::IUserFactory* UserFactory(QVFC::TPtr<QVDB::IFactory>& hold);
    // The session manager of a new logon, its keep-alive started; empty
    // (result 10) when it cannot be made.
    QVFC::TPtr<QVDB::IUserSessionManager> CreateUserSessionManager(QVFC::TPtr<QVDB::IUser> user,
                                                                    const QVDB::SLoginRequirements* requirements);
    bool PostLogonFinalization(QVFC::TPtr<QVDB::IUser> user, QVFC::TPtr<QVDB::IUserSessionManager> manager);
    // The first business of the repository into m_BusinessId and _Name.
    bool GetBusiness();
    // Whether this machine's Windows logon is the repository user's in the
    // repository's domain (strict: the directory's SID of the account is the
    // process user's).
    bool IsMachineUserAccepted(const std::string& userName, bool strict);
    void SetLastResultFromException(const QVDB::Exception& exception);
    bool SkipExistingLogonCheck() const;

    SMachineLogon m_Machine = DefaultMachineLogon();

    // The entry of a session identifier, nullptr when none.
    std::shared_ptr<CUserInfo> Find(const std::string& sessionId) const;
    void SetLastResult(int32_t code, const QVFC::LString& message = QVFC::LString());
};

}  // namespace NGRepos
