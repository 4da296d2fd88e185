// CRepNetwork's connection, directory check and logon.
#include "repository/manager/networkconnection.h"

#include "base/sdlogger.h"
#include "repository/firebird/ibusiness.h"
#include "repository/manager/activedirectory.h"
#include "repository/manager/reposmanager.h"
#include "repository/manager/reposrepository.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <vector>

namespace NGRepos {
namespace {

// Repository exception codes the connection and the logon act on.
enum ENetworkExceptionCode : int32_t {
    // Connect words its message box by codes 16, 20, 21, 27, 28 and 31, while
    // SetLastResultFromException gives 25, 26 and 29 a logon result of their own.
    eExVersion = 16,
    eExServerUnreachable = 20,
    eExDatabaseFile = 21,
    eExAccountDisabled = 25,
    eExNoSuchUser = 26,
    eExCertificate = 27,
    eExNetworkServer = 28,
    eExServerMessage = 29,
    eExConnectMessage = 31,
};

// The web session's flag that SetSessionFlag adds.
constexpr uint32_t kSessionFlag = 1;

// The repository object's mode of an offline copy.
constexpr int32_t kOfflineRepositoryMode = 4;

// Both callbacks belong to the whole process rather than to one connection; the mutex guards them
// together.
struct SBuilderMaker {
    std::mutex mutex;
    CRepNetwork::FactoryBuilderMaker maker;
    CRepNetwork::SessionFlagSetter sessionFlag;
};

SBuilderMaker& BuilderMaker()
{
    // Made on first use, so a maker can be installed even during static initialisation, whatever
    // the order of the source files.
    static SBuilderMaker maker;
    return maker;
}

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list again;
    // The measuring pass uses up args, so the writing pass needs its own copy, taken before the
    // first vsnprintf.
    va_copy(again, args);
    const int n = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    // n leaves out the terminator: for "abc" it is 3, text holds 3 characters, and the second pass
    // is given 4 so that its null falls on the string's own terminator. A formatting error
    // (negative n) gives an empty text.
    std::string text(n > 0 ? static_cast<size_t>(n) : 0, '\0');
    if (n > 0)
        std::vsnprintf(text.data(), text.size() + 1, format, again);
    va_end(again);
    return text;
}

bool SameSid(const QVFC::LSid& a, const QVFC::LSid& b)
{
    // Two invalid SIDs do not match each other, so look-ups that both fail cannot pass for the
    // same account. The lengths are compared before the bytes because std::equal takes the end
    // from a alone.
    return a.IsValid() && b.IsValid() && a.GetLength() == b.GetLength() &&
           std::equal(a.GetSid(), a.GetSid() + a.GetLength(), b.GetSid());
}

void LogException(const QVDB::Exception& e, int level)
{
    SDLogPPF(level, "%s, type=%d, code=%d", e.GetMessage().c_str(), e.GetCategory(), e.GetCode());
}

// The record fields of the online user over the offline copy's (its own
// identifier stays).
void CopyUserRecord(QVDB::IUser& to, const QVDB::IUser& from)
{
    to.name = from.name;
    to.otherText = from.otherText;
    to.lastName = from.lastName;
    to.firstName = from.firstName;
    to.email = from.email;
    to.userName = from.userName;
    to.password = from.password;
    to.prompt = from.prompt;
    to.answer = from.answer;
    to.message = from.message;
    to.language = from.language;
    to.country = from.country;
    to.variant = from.variant;
    to.state = from.state;
    to.legacyGuid = from.legacyGuid;
}

}  // namespace

// The maker is consulted in Connect only, so a connection that already holds a builder keeps it
// when the maker is replaced or removed.
void CRepNetwork::SetFactoryBuilderMaker(FactoryBuilderMaker maker)
{
    SBuilderMaker& holder = BuilderMaker();
    std::lock_guard<std::mutex> lock(holder.mutex);
    holder.maker = std::move(maker);
}

void CRepNetwork::SetSessionFlagSetter(SessionFlagSetter setter)
{
    SBuilderMaker& holder = BuilderMaker();
    std::lock_guard<std::mutex> lock(holder.mutex);
    holder.sessionFlag = std::move(setter);
}

// Each directory look-up makes its own CActiveDirectory for the one call, so no directory object
// is kept between calls. SetMachineLogon can replace the three functions as a set.
CRepNetwork::SMachineLogon CRepNetwork::DefaultMachineLogon()
{
    SMachineLogon machine;
    machine.directoryAvailable = [] { return ActiveDirectory::CActiveDirectory().IsAvailable(); };
    machine.findAccountSid = [](const std::string& account) {
        try {
            // Logon reaches this look-up outside its try blocks, and those catch QVDB::Exception
            // only, so the COM error has to end here.
            return ActiveDirectory::CActiveDirectory().FindAccountSid(account);
        } catch (const ado::ComError& e) {
            SDLogPPErrorF("The directory could not look the account up: %s", e.Description().c_str());
            return QVFC::LSid();
        }
    };
    machine.processUserSid = [] { return QVFC::GetProcessUserSid(); };
    return machine;
}

// The returned pointer is borrowed from hold: the caller must keep hold alive as long as it uses
// the factory. No builder, no factory and a factory of another type all give nullptr.
QVDB::IUserFactory* CRepNetwork::UserFactory(QVFC::TPtr<QVDB::IFactory>& hold)
{
    hold = m_Builder ? m_Builder->GetFactory(QVDB::eUserFactory) : nullptr;
    return dynamic_cast<QVDB::IUserFactory*>(hold.get());
}

// Without a manager or rules the answer is false, so the check for an existing logon applies
// unless a rule lifts it. When it is lifted, ADCheck and Logon go on although a default session
// exists.
bool CRepNetwork::SkipExistingLogonCheck() const
{
    IConnectionRules* rules = m_Manager != nullptr ? m_Manager->GetConnectionRules() : nullptr;
    return rules != nullptr && rules->SkipExistingLogonCheck();
}

// Keeps the exception's text and translates its code: 25 becomes result 5, 26 becomes 7, 29
// becomes 13, and any other, such as 20, becomes 8.
void CRepNetwork::SetLastResultFromException(const QVDB::Exception& exception)
{
    switch (exception.GetCode()) {
    case eExAccountDisabled:
        SetLastResult(eLogonDisabled, exception.GetMessage());
        break;
    case eExNoSuchUser:
        SetLastResult(eLogonNoUser, exception.GetMessage());
        break;
    case eExServerMessage:
        SetLastResult(eLogonServerMessage, exception.GetMessage());
        break;
    default:
        SetLastResult(eLogonFailed, exception.GetMessage());
        break;
    }
}

// ---------------------------------------------------------------------------
// Connect

bool CRepNetwork::Connect(std::shared_ptr<IVersionUpgrade::IVersionUpgradeCallback> callback,
                          const QVDB::SLoginRequirements* /*requirements*/, bool showMessages)
{
    SDLOG_DEBUG("CRepNetwork::Connect");
    // A second Connect is a success that does nothing; the callback passed with it is not used.
    if (m_Builder) {
        SDLogPPInfo("CRepNetwork::Connect - connection already established.");
        return true;
    }
    // Tested before a builder is made, so an offline connection without its database file ends
    // here, with a log line but no message box even when showMessages is set.
    if (!RepositoryDatabaseExists()) {
        SDLogPPInfo("CRepNetwork::Connect - The repository db does not exist.");
        return false;
    }
    {
        const QVDB::SConnect record(m_Connect);
        SBuilderMaker& holder = BuilderMaker();
        // The maker runs while this lock is held, so it must not call SetFactoryBuilderMaker or
        // SetSessionFlagSetter itself. The block ends before Init, which therefore runs unlocked.
        std::lock_guard<std::mutex> lock(holder.mutex);
        if (holder.maker)
            m_Builder = holder.maker(record);
    }
    if (!m_Builder) {
        SDLogPPInfo("CRepNetwork::Connect - Unable to establish repository connection.");
        return false;
    }
    // Declared outside the try because the handler needs it to say "offline" or "online" in its
    // message.
    bool offlineMode = false;
    try {
        if (!m_Builder->Init(std::move(callback), nullptr, false)) {
            // IsConnected only looks at whether m_Builder is set, so a builder that did not
            // initialise must not stay here.
            m_Builder = nullptr;
            SDLogPPInfo("Failed to initialise repository");
            return false;
        }
        QVFC::TPtr<QVDB::IRepository> repository = m_Builder->GetRepository();
        offlineMode = repository && repository->GetAuthMode() == kOfflineRepositoryMode;
        if (repository && !offlineMode && m_Repository != nullptr) {
            const std::string stored = repository->GetName();
            // The name stored in the repository wins over the local entry, which is saved only
            // when the two differ. An offline copy (mode 4) does not rename the entry.
            if (stored != m_Repository->GetDisplayName(false)) {
                m_Repository->SetName(stored);
                // The connection stands whether or not the entry could be
                // saved; a failure is logged by the save.
                (void)m_Repository->SaveSettings();
            }
        }
        // A remote builder knows the business only after the logon.
        if (!m_Builder->IsRemoteAccess() && !GetBusiness())
            SDLOG_ERROR("Failed to get business");
        // A business that could not be found is logged only; the connection counts as made all the
        // same.
        return true;
    } catch (const QVDB::Exception& exception) {
        // Init may have thrown before the mode was read above, so it is read again here, while the
        // builder still exists.
        if (m_Builder) {
            QVFC::TPtr<QVDB::IRepository> repository = m_Builder->GetRepository();
            offlineMode = repository && repository->GetAuthMode() == kOfflineRepositoryMode;
        }
        SDLogPPInfoF("%s, type=%d, code=%d", exception.GetMessage().c_str(), exception.GetCategory(),
                     exception.GetCode());
        // Dropped on every repository exception, so that IsConnected is false and a later Connect
        // starts afresh instead of returning early.
        m_Builder = nullptr;
        if (showMessages) {
            IRepositoryUI* ui = m_Manager != nullptr ? m_Manager->GetRepositoryUI() : nullptr;
            const std::string where = m_Repository != nullptr ? m_Repository->GetDisplayName(true) : std::string();
            const std::string text = exception.GetMessage();
            std::string message;
            // A code without a case leaves message empty, and then no box is shown: code 25, for
            // example, is only logged.
            switch (exception.GetCode()) {
            case eExServerUnreachable:
                message = "Unable to connect to database server (" + where + ").";
                break;
            case eExDatabaseFile:
                // With the offline mode and a database called cases.db this reads "Server unable
                // to connect to offline database file (cases.db)."
                message = "Server unable to connect to " + std::string(offlineMode ? "offline" : "online") +
                          " database file (" + std::string(m_Connect.database) + ").";
                break;
            case eExVersion:
                message = Format("Unable to connect to database server (%s)\r\nThe repository version is not "
                                 "compatible with this version of Harl Quovella.\r\n\r\n%s",
                                 where.c_str(), text.c_str());
                break;
            case eExCertificate:
                message = Format("Failed to connect because the  SSL certificate for the Harl Quovella Repository "
                                 "server \n(<%s>) is invalid, is formatted incorrectly,\n or resides on a server "
                                 "whose operating system needs updating.\n\nPlease verify the authenticity of the "
                                 "SSL certificate, update as necessary, \nand try again to connect to Harl Quovella "
                                 "Repository.",
                                 where.c_str());
                break;
            case eExConnectMessage:
                message = Format("Unable to connect to database server (%s)\r\n%s", where.c_str(), text.c_str());
                break;
            case eExNetworkServer:
                message =
                    Format("Unable to connect to the network database server (%s)\r\n%s", where.c_str(), text.c_str());
                break;
            default:
                break;
            }
            if (!message.empty() && ui != nullptr)
                ui->MessageBox(message, kMessagePlain);
        }
        return false;
    }
}

// Takes the first entry in the order the factory lists them. When there is no factory or the list
// is empty, it returns false and the two business fields keep their earlier values.
bool CRepNetwork::GetBusiness()
{
    QVFC::TPtr<QVDB::IFactory> hold = m_Builder ? m_Builder->GetFactory(QVDB::eBusinessFactory) : nullptr;
    auto* businesses = dynamic_cast<QVDB::IBusinessFactory*>(hold.get());
    if (businesses == nullptr)
        return false;
    std::vector<QVDB::SBusinessEntry> list;
    businesses->GetBusinesses(list);
    if (list.empty())
        return false;
    m_BusinessId = list.front().uid;
    m_BusinessName = list.front().name;
    return true;
}

// ---------------------------------------------------------------------------
// The directory check

int32_t CRepNetwork::ADCheck(const std::string& userName, std::string& message)
{
    if (!m_Builder) {
        SDLOG_ERROR("CRepNetwork::ADCheck - not connected");
        message = "Active Directory check failed as the repository is not connected.";
        return eADFailed;
    }
    // The same test as in Logon, so a user who is logged on is not asked for credentials again.
    if (!SkipExistingLogonCheck() && User(kDefaultSessionId)) {
        SDLogPPInfo("CRepNetwork::ADCheck - Already logged on");
        message = "Active Directory check performed when repository is already authenticated.";
        return eADAccepted;
    }
    QVFC::TPtr<QVDB::IFactory> hold;
    QVDB::IUserFactory* users = UserFactory(hold);
    if (users == nullptr) {
        SDLOG_ERROR("Failed to get user factory");
        message = "Active Directory check failed as unable to query repository.";
        return eADFailed;
    }
    const std::string repositoryName = m_Repository != nullptr ? m_Repository->GetName() : std::string();
    const std::string domainSid = users->GetAuthDomainSid(0);
    const std::string domain = users->GetAuthDomain(0);
    // Either a SID or a domain name is enough to count as using the directory; both must be empty
    // to leave here.
    if (domainSid.empty() && domain.empty()) {
        message = Format("The [%s] repository is not using active directory.", repositoryName.c_str());
        return eADNotNeeded;
    }
    const std::string machineSid = users->GetLogonDomainSid();
    const std::string machineDomain = users->GetLogonDomain();
    const std::string logonName = users->GetLogonUserName();

    const bool url = m_Connect.AppearsURL();
    if (url) {
        // The server may know the domain under the SID it reads itself.
        const std::string serverSid = users->GetAuthDomainSid(1);
        // Example: the repository stores SID A, the server reads B and the machine has B, so a
        // password is asked for and message stays as the caller passed it. A machine that matches
        // neither goes on to the user name checks.
        if (machineSid != domainSid && machineSid == serverSid)
            return eADPasswordNeeded;
    } else {
        // The stored SID decides when there is one; the domain names are compared, exactly, only
        // when it is empty.
        const bool differs = !domainSid.empty() ? machineSid != domainSid : machineDomain != domain;
        if (differs) {
            const std::string server = m_Connect.GetFormattedHost(true, false);
            message = Format("To access Harl Quovella Repository named %s on the server %s using Active Directory "
                             "Authentication, \r\nyou must login with a user name and password for the domain "
                             "%s.\r\n\r\nIt is recommended that the Active Directory login credentials for your "
                             "computer match the login credentials for Repository. \r\n",
                             repositoryName.c_str(), server.c_str(), domain.c_str());
            return eADOtherDomain;
        }
    }
    // Placed after the domain comparison, so a machine in another domain gets that answer even
    // before a user name is known.
    if (userName.empty()) {
        message = "User has not supplied any repository credentials yet.";
        SDLogPPInfo(message);
        return eADNotNeeded;
    }
    // Case is ignored here: "JSmith" and "jsmith" are the same user.
    if (QVFC::LString(userName).CompareNoCase(QVFC::LString(logonName)) == 0) {
        message = "The machine user is using the same domain and username that the active directory repository "
                  "is expecting.";
        return eADAccepted;
    }
    // Asked only for a connection that is not a URL; an unset directoryAvailable counts as
    // unavailable.
    if (!url && !(m_Machine.directoryAvailable && m_Machine.directoryAvailable())) {
        message = "Active directory is not available.\nIn order to log into an active directory repository when "
                  "active directory is not available,\nyou must login to the machine using the same domain and "
                  "user you intend to login to the repository with.";
        return eADUnavailable;
    }
    message = "It is recommended that users login to the machine using the same credentials they intend to login "
              "to the active directory repository with.\nCurrent access may be granted, but a password will be "
              "required.\nUsers will lose access if active directory becomes unavailable.";
    SDLogPPInfo(message);
    return eADPasswordNeeded;
}

// Domain and user name must both match exactly, including case. Logon asks strictly for an
// automatic connection and leaves the SID out when the logon follows the online one.
bool CRepNetwork::IsMachineUserAccepted(const std::string& userName, bool strict)
{
    QVFC::TPtr<QVDB::IFactory> hold;
    QVDB::IUserFactory* users = UserFactory(hold);
    if (users == nullptr)
        return false;
    const std::string domain = users->GetAuthDomain(0);
    // Without this, an empty repository domain would match a machine that reports an empty logon
    // domain.
    if (domain.empty())
        return false;
    const std::string logonName = users->GetLogonUserName();
    if (logonName != userName || std::string(users->GetLogonDomain()) != domain)
        return false;
    if (strict) {
        // The directory must give the account the SID this process runs as.
        const QVFC::LSid account = m_Machine.findAccountSid ? m_Machine.findAccountSid(logonName) : QVFC::LSid();
        const QVFC::LSid process = m_Machine.processUserSid ? m_Machine.processUserSid() : QVFC::LSid();
        if (!SameSid(account, process))
            return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Logon

QVDB::SLoginResult CRepNetwork::Logon(const QVDB::SLoginRequirements* requirements, bool followsOnline,
                                      bool autoConnect, std::string* sessionId, QVFC::TPtr<QVDB::IUser> user)
{
    SDLOG_DEBUG("CRepNetwork::Logon");
    // Each return from here on first sets m_LastResult and then hands back a copy, so
    // GetLastResult agrees with what the caller received.
    if (!m_Builder) {
        SDLogPPInfo("CRepNetwork::Logon failed - m_Builder == NULL");
        SetLastResult(eLogonNotConnected);
        return m_LastResult;
    }
    if (!SkipExistingLogonCheck() && User(kDefaultSessionId)) {
        SDLogPPInfo("Already logged on");
        SetLastResult(eLogonAlreadyLoggedOn);
        return m_LastResult;
    }
    // hold owns the factory that users points into, so it has to live until the last Login call.
    QVFC::TPtr<QVDB::IFactory> hold;
    QVDB::IUserFactory* users = UserFactory(hold);
    if (users == nullptr) {
        SDLOG_ERROR("Failed to get user factory");
        SetLastResult(eLogonNoUserFactory);
        return m_LastResult;
    }
    bool directory = false;
    try {
        // Only the domain name counts here; when it is empty, the logon is never trusted.
        directory = !users->GetAuthDomain(0).empty();
    } catch (const QVDB::Exception& exception) {
        LogException(exception, 3);
        SetLastResult(eLogonFailed, exception.GetMessage());
        return m_LastResult;
    }

    const std::string userName = m_Repository != nullptr ? m_Repository->m_strUserName : std::string();
    const std::string password = m_Repository != nullptr ? m_Repository->m_strPassword : std::string();
    const bool url = m_Connect.AppearsURL();
    bool trusted = false;
    // With both flags false, as in a logon typed by the user, trusted stays false and the password
    // is used.
    if (directory && (followsOnline || autoConnect)) {
        if (url) {
            trusted = true;
        } else if (IsMachineUserAccepted(userName, !followsOnline)) {
            // Example: in an automatic connection whose names match but whose SIDs differ, a
            // stored password with the directory available goes on to the password logon; with no
            // password the result is 9.
            trusted = true;
        } else if (!(m_Machine.directoryAvailable && m_Machine.directoryAvailable() && !password.empty())) {
            // Neither this machine's logon nor a password can prove the user.
            SetLastResult(eLogonNeedsPassword);
            return m_LastResult;
        }
    }

    const QVDB::SLoginRequirements defaults;
    // A null requirements pointer falls back to defaults, which is declared outside the expression
    // so that this reference stays valid for the whole logon.
    const QVDB::SLoginRequirements& needs = requirements != nullptr ? *requirements : defaults;
    QVFC::TPtr<QVDB::IUser> loggedOn;
    try {
        // The offline connection comes first, so trusted has no say in which Login it uses; the
        // caller's user is passed along instead.
        if (m_Offline) {
            loggedOn = users->Login(needs, QVFC::LString(userName), true, user);
            // Only a logon that follows the online one refreshes the offline record, and Store is
            // called only after the copy.
            if (followsOnline && loggedOn && user) {
                CopyUserRecord(*loggedOn, *user);
                loggedOn->Store(0);
            }
        } else if (trusted && url) {
            // Over a URL the marker takes the password's place, even when a password is stored.
            loggedOn = users->Login(needs, QVFC::LString(userName), QVFC::LString(kIntegratedLogonMarker), true);
        } else if (trusted) {
            loggedOn = users->Login(needs, QVFC::LString(userName), false, QVFC::TPtr<QVDB::IUser>());
        } else {
            loggedOn = users->Login(needs, QVFC::LString(userName), QVFC::LString(password), true);
        }
    } catch (const QVDB::Exception& exception) {
        // An unknown user is an answer, not an error.
        if (exception.GetCode() != eExNoSuchUser)
            LogException(exception, 3);
        SetLastResultFromException(exception);
        return m_LastResult;
    }
    // Tested before a session is made, so a user in state 'I' gets none. The result is the same 5
    // as for exception code 25.
    if (loggedOn && loggedOn->state == 'I') {
        loggedOn = nullptr;
        SetLastResult(eLogonDisabled);
        return m_LastResult;
    }
    // A Login that returns nothing without throwing ends with the same result 7 as the
    // unknown-user exception.
    if (!loggedOn) {
        SDLogPPInfo("Failed to log on");
        SetLastResult(eLogonNoUser);
        return m_LastResult;
    }
    try {
        QVFC::TPtr<QVDB::IUserSessionManager> sessions = CreateUserSessionManager(loggedOn, &needs);
        if (!sessions) {
            SetLastResult(eLogonNoSession);
            return m_LastResult;
        }
        PostLogonFinalization(loggedOn, sessions);
        // Written only once the session exists and the user is entered; on the failures above the
        // caller's text is left alone.
        if (sessionId != nullptr)
            *sessionId = sessions->GetSessionId();
    } catch (const QVDB::Exception& exception) {
        LogException(exception, 3);
        SetLastResultFromException(exception);
        return m_LastResult;
    }
    SetLastResult(eLogonOK);
    return m_LastResult;
}

// The user must be set, as its identifier is read without a test. Failures come back as an empty
// pointer, while repository exceptions pass through to Logon's handler.
QVFC::TPtr<QVDB::IUserSessionManager> CRepNetwork::CreateUserSessionManager(
    QVFC::TPtr<QVDB::IUser> user, const QVDB::SLoginRequirements* requirements)
{
    QVFC::TPtr<QVDB::IRepository> repository = m_Builder ? m_Builder->GetRepository() : nullptr;
    QVFC::TPtr<QVDB::IUserSessionManager> sessions = repository ? repository->GetUserSessionManager() : nullptr;
    if (!sessions) {
        SDLOG_ERROR("Failed to create 'user session manager'.");
        return {};
    }
    const QVDB::SLoginRequirements defaults;
    if (!sessions->Create(user->uid.AsNumber(), requirements != nullptr ? *requirements : defaults)) {
        SDLOG_ERROR("IUserSessionManager.Create() failed.");
        return {};
    }
    // Started only after Create has succeeded, so the background thread is not given a session
    // that was never made. Without a manager there is no keep-alive.
    if (m_Manager != nullptr)
        m_Manager->GetBackgroundThread()->StartTouch(sessions, m_Manager);
    return sessions;
}

bool CRepNetwork::PostLogonFinalization(QVFC::TPtr<QVDB::IUser> user, QVFC::TPtr<QVDB::IUserSessionManager> manager)
{
    // Connect leaves the business out for a remote builder, so this is where its two fields are
    // filled.
    if (m_Builder && m_Builder->IsRemoteAccess() && !GetBusiness())
        SDLOG_ERROR("Failed to get business");
    AddUserInfo(manager->GetSessionId(), manager, user);
    return true;
}

void CRepNetwork::SetSessionFlag(const std::string& sessionId)
{
    // The setter is copied under the lock and called after its release, so a slow one does not
    // hold up other connections and it may itself install callbacks.
    SessionFlagSetter setter;
    {
        SBuilderMaker& holder = BuilderMaker();
        std::lock_guard<std::mutex> lock(holder.mutex);
        setter = holder.sessionFlag;
    }
    // No builder, no setter and a setter that answers false share this one log line; the caller is
    // told nothing.
    if (!m_Builder || !setter || !setter(*m_Builder, sessionId, kSessionFlag))
        SDLOG_ERROR("Failed to get web session factory");
}

}  // namespace NGRepos
