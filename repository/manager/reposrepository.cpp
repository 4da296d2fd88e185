/*
 * Joins an online and an offline connection to one repository, shows the cases of both in a single
 * list, and keeps the repository's settings in the registry. Connect opens whichever sides answer,
 * logs on online first and then offline with the online user, saves the settings and loads the
 * cases. Later calls choose the side by the case's offline flag and the user by session id. A
 * local repository reads its cases from local settings instead. Logoff, Disconnect and the
 * destructor empty the case list, which ends the CCase pointers handed out.
 */
#include "repository/manager/reposrepository.h"

#include "base/caughtexception.h"
#include "base/sdexception.h"
#include "base/sdlogger.h"
#include "foundation/lpassword.h"
#include "platform/registry/registry.h"
#include "repository/firebird/exception.h"
#include "repository/manager/bgthread.h"
#include "repository/manager/reposini.h"
#include "repository/manager/reposmanager.h"

#include <algorithm>
#include <cstdlib>

namespace reg = platform::registry;

namespace NGRepos {
namespace {

const char* TrueFalse(bool value)
{
    return value ? "true" : "false";
}

// A user who was logged on already counts as a success, although such a logon may leave no session
// id.
bool IsLoggedOn(const QVDB::SLoginResult& result)
{
    return result.m_nCode == CRepNetwork::eLogonOK || result.m_nCode == CRepNetwork::eLogonAlreadyLoggedOn;
}

// The session a logon left; "Default" when it left none (a user was
// logged on already).
std::string SessionOrDefault(const std::string& sessionId)
{
    return sessionId.empty() ? std::string(kDefaultSessionId) : sessionId;
}

bool RepoListHolds(const std::vector<QVFC::LIdent>& list, const QVFC::LIdent& id)
{
    return std::find(list.begin(), list.end(), id) != list.end();
}

bool ContainsCase(const std::vector<QVDB::SCaseEntry>& list, const QVFC::LIdent& id)
{
    return std::any_of(list.begin(), list.end(), [&](const QVDB::SCaseEntry& entry) { return entry.uid == id; });
}

}  // namespace

// A local repository gets both network objects as well, so that other methods can use m_pOnline
// and m_pOffline without a null check.
CRepository::CRepository(CReposManager* owner)
    : m_strName(kLocalRepositoryName),
      m_bLocal(true),
      m_pOnline(std::make_unique<CRepNetwork>(this, false, owner)),
      m_pOffline(std::make_unique<CRepNetwork>(this, true, owner)),
      m_pOwner(owner)
{
    m_Id.SetFromCode(kLocalRepositoryId);
}

// Stores the path and makes the connections, no more. The caller sets the id and then calls
// LoadSettings, as CReposManager::LoadNetworkRepositories does.
CRepository::CRepository(CReposManager* owner, const std::string& keyPath)
    : m_strKeyPath(keyPath),
      m_pOnline(std::make_unique<CRepNetwork>(this, false, owner)),
      m_pOffline(std::make_unique<CRepNetwork>(this, true, owner)),
      m_pOwner(owner)
{
}

CRepository::CRepository(CReposManager* owner, const SRepositoryInfo& info)
    : m_Id(info.m_Id),
      m_strName(info.m_strName),
      m_pOnline(std::make_unique<CRepNetwork>(this, false, owner)),
      m_pOffline(std::make_unique<CRepNetwork>(this, true, owner)),
      m_pOwner(owner)
{
    // The target must be set before the key path is made, because GetKeyName looks at the online
    // host. The offline path made in this call needs m_Id, which the initializer list has already
    // filled.
    SetConnectionTarget(info.m_Connect);
    m_strKeyPath = std::string(kSecureCasesKey) + "\\" + GetKeyName();
}

CRepository::~CRepository()
{
    // The cases hold a pointer to this repository, so they go while both connections still exist.
    DeleteCases();
    m_pOnline.reset();
    m_pOffline.reset();
}

// Without an owner or a UI the message is dropped silently, so callers must also report a failure
// through their result.
void CRepository::ShowMessage(const std::string& text, uint32_t style)
{
    if (m_pOwner != nullptr && m_pOwner->GetRepositoryUI() != nullptr)
        m_pOwner->GetRepositoryUI()->MessageBox(text, style);
}

void CRepository::Suspend(bool suspend)
{
    if (m_pOwner != nullptr)
        m_pOwner->SuspendNetworkErrorHandler(suspend);
}

// ---- identity and display ---------------------------------------------------

std::string CRepository::GetKeyName() const
{
    // A host that looks like a URL becomes part of the name, so one id can have a direct entry and
    // one for each remote host: "X1" and "X1|host". CReposManager::LoadNetworkRepositories takes
    // the id back out, and RemoveSettings finds the entry by this name.
    std::string name = m_Id.ToCode();
    if (m_pOnline->m_Connect.AppearsURL())
        name += "|" + m_pOnline->m_Connect.host;
    return name;
}

std::string CRepository::GetHost() const
{
    return m_bLocal ? std::string() : std::string(m_pOnline->m_Connect.host);
}

std::string CRepository::GetDisplayName(bool withHost) const
{
    return withHost ? m_strName + " (" + GetHost() + ")" : m_strName;
}

bool CRepository::IsRemoteAccess() const
{
    if (m_bLocal)
        return false;
    // Before a connection exists the look of the host decides; once connected, the factory builder
    // in use does. The answer can therefore change when the repository connects.
    if (!m_pOnline->IsConnected())
        return m_pOnline->m_Connect.AppearsURL();
    return m_pOnline->GetBuilder()->IsRemoteAccess();
}

bool CRepository::IsUserKnown(const std::string& sessionId)
{
    return m_pOnline->User(sessionId) || m_pOffline->User(sessionId);
}

std::string CRepository::OfflineDirectory(bool withUser, const CCase* theCase, const std::string& sessionId)
{
    // Builds the path level by level: offline folder, {repository}, {user}, {case}. With the
    // folder "D:\Off", ids R, U and C give "D:\Off\{R}\{U}\{C}"; the user and case levels are
    // optional. Nothing is created on disk here.
    std::string folder = (m_pOwner ? m_pOwner->GetOfflineCasesFolder() : std::string()) + "\\{" + m_Id.ToCode() + "}";
    if (withUser) {
        // The offline user of the given session comes first. The fallback is the online user of
        // the default session, not of the given one. When neither exists, the user level is left
        // out and an error is logged.
        QVFC::TPtr<QVDB::IUser> user = m_pOffline->User(sessionId);
        if (!user)
            user = m_pOnline->User(kDefaultSessionId);
        if (user)
            folder += "\\{" + user->uid.ToCode() + "}";
        else
            SDLOG_ERROR("Attempting to obtain offline directory without a user defined.");
    }
    if (theCase != nullptr)
        folder += "\\{" + theCase->GetId().ToCode() + "}";
    return folder;
}

std::string CRepository::GetOfflineDatabasePath()
{
    // Has no user or case level, so all users of the repository share one offline database.
    return OfflineDirectory(false, nullptr, std::string()) + "\\" + QVDB::SConnectBase::DefaultDatabase() + ".mdf";
}

void CRepository::SetConnectionTarget(const QVDB::SConnectBase& target)
{
    // Copies the target to the online side, while the offline side is pointed at the local server
    // with the default port and no instance. Its database path contains the repository id, so m_Id
    // must be set before this call.
    m_pOnline->m_Connect.CopyBase(target);
    QVDB::SConnectBase& offline = m_pOffline->m_Connect;
    offline.host = m_pOwner ? m_pOwner->GetRequirements().m_strLocalServer : std::string();
    offline.instance.clear();
    offline.port = QVDB::SConnectBase::kDefaultPort;
    offline.database = GetOfflineDatabasePath();
}

QVFC::TPtr<QVDB::IFactoryBuilder> CRepository::GetFactoryBuilder() const
{
    // The online builder wins when both sides are connected; with neither connected the result is
    // an empty pointer.
    if (m_pOnline->IsConnected())
        return m_pOnline->GetBuilder();
    if (m_pOffline->IsConnected())
        return m_pOffline->GetBuilder();
    return {};
}

std::string CRepository::GetRemoteCasesFolder() const
{
    return m_pOwner ? m_pOwner->GetRequirements().m_strRemoteCasesFolder : std::string();
}

void CRepository::ShowIncorrectCredentials()
{
    ShowMessage("Incorrect login credentials for " + m_strName + ".", kMessageExclamation);
}

void CRepository::SetAutoConnect(bool autoConnect, bool save)
{
    m_bAutoConnect = autoConnect;
    if (!save)
        return;
    // The stored credentials are forgotten only when automatic connection is turned off and nobody
    // is logged on under the default session. A user who is logged on there keeps them for this
    // run.
    if (!m_bAutoConnect && !IsUserKnown(kDefaultSessionId)) {
        m_strUserName.clear();
        m_strPassword.clear();
    }
    // A refused or failed save is logged there; the flag holds for this run.
    (void)SaveSettings();
}

// ---- connect and logon ------------------------------------------------------

bool CRepository::ConnectNetworks(IUpgradeCallbackManager* callbacks, const QVDB::SLoginRequirements* requirements,
                                  bool& online, bool& offline)
{
    // A side that is already connected is kept as it is, so a second Connect opens just the
    // missing one. The offline side gets no login requirements. One connected side is enough for
    // true, and the two flags tell the caller which.
    online = m_pOnline->IsConnected();
    offline = m_pOffline->IsConnected();
    if (!online)
        online = m_pOnline->Connect(callbacks ? callbacks->GetOnlineCallback() : nullptr, requirements, true);
    if (!offline)
        offline = m_pOffline->Connect(callbacks ? callbacks->GetOfflineCallback() : nullptr, nullptr, true);
    return online || offline;
}

// Connects, logs on, handles a required password change, saves the settings and loads the cases.
// Success means that a user is found on at least one side, so work can go on offline while the
// server is away. The two session id outputs are optional and are written after each logon
// attempt, so they can be empty even on success.
bool CRepository::Connect(bool showMessages, IUpgradeCallbackManager* callbacks,
                          const QVDB::SLoginRequirements* requirements, bool promptAllowed, intptr_t promptExtra,
                          std::string* onlineSessionId, std::string* offlineSessionId)
{
    // Lives until the method returns, so network errors stay with this method on each way out, the
    // cancelled prompts included.
    const CSuspendNetworkErrors suspended(m_pOwner);

    bool online = false;
    bool offline = false;
    // The general message is left out when a callback has already shown its own, so the user does
    // not get two for one failure.
    if (!ConnectNetworks(callbacks, requirements, online, offline)) {
        if (callbacks == nullptr || !callbacks->MessageShown())
            ShowMessage(QVFC::LString::MakeFormatted("Unable to connect to repository '%s'\r\n\r\n", m_strName.c_str()) +
                            "The respective server could be unavailable or the repository has been removed.",
                        kMessageExclamation);
        return false;
    }

    const auto disconnectBoth = [this] {
        m_pOffline->Disconnect();
        m_pOnline->Disconnect();
    };

    bool promptRequired = false;
    if (online) {
        std::string message;
        const int32_t check = m_pOnline->ADCheck(m_strUserName, message);
        // Result 3 requires a password: a stored one will do, otherwise the user must be prompted,
        // and without permission to prompt the connect ends. Results 4 and 5 end it with the text
        // the check supplied. The other results go on to the logon.
        if (check == 3) {
            if (m_strPassword.empty()) {
                if (!promptAllowed) {
                    disconnectBoth();
                    return false;
                }
                promptRequired = true;
            }
        } else if (check == 4 || check == 5) {
            if (showMessages)
                ShowMessage(message, kMessageExclamation);
            return false;
        }
    }

    IRepositoryUI* ui = m_pOwner ? m_pOwner->GetRepositoryUI() : nullptr;
    // Without a UI the prompt counts as cancelled, so a connect that needs one then fails instead
    // of trying a logon with no credentials.
    const auto prompt = [&] {
        return ui != nullptr && ui->PromptLogon(GetDisplayName(true), false, IsRemoteAccess(), !online, m_strUserName,
                                                m_strPassword, m_bAutoConnect, promptExtra);
    };

    // Stored credentials replace the prompt only with automatic connection on, a user name present
    // and no password demanded by the check above.
    const bool remembered = m_bAutoConnect && !m_strUserName.empty() && !promptRequired;
    // With just the offline side connected and active directory enabled on it, the logon goes
    // ahead without a prompt.
    const bool offlineDirectory = !online && offline && m_pOffline->ActiveDirectoryEnabled();
    // Remembers that the user typed the credentials in this call. Only then is a rejected logon
    // asked for again; stored credentials that fail are not retried.
    bool prompted = false;
    if (!remembered && promptAllowed && !offlineDirectory) {
        if (!prompt()) {
            disconnectBoth();
            return false;
        }
        prompted = true;
    }

    std::string onlineSession;
    std::string offlineSession;
    bool onlineOn = false;
    bool offlineOn = false;
    // One pass is an online logon followed by an offline one. A new prompt starts the whole pass
    // again, and the session ids are cleared first so that none survives from a rejected attempt.
    for (;;) {
        onlineSession.clear();
        offlineSession.clear();
        const QVDB::SLoginResult onlineResult =
            m_pOnline->Logon(requirements, false, m_bAutoConnect, &onlineSession, QVFC::TPtr<QVDB::IUser>());
        if (onlineSessionId != nullptr)
            *onlineSessionId = onlineSession;
        // The active directory flag is taken over only from a successful logon; otherwise the
        // earlier value stays and still decides below what is stored.
        onlineOn = IsLoggedOn(onlineResult);
        if (onlineOn)
            m_bActiveDirectory = m_pOnline->ActiveDirectoryEnabled();

        // With messages off this whole switch is skipped, including the second prompt for rejected
        // online credentials, and the pass goes straight on to the offline logon.
        if (showMessages) {
            switch (onlineResult.m_nCode) {
            case CRepNetwork::eLogonDisabled:
                ShowMessage(QVFC::LString::MakeFormatted(
                                "%s\n\nYour account has been disabled. You will be unable to see any online cases "
                                "from this repository.\r\n\r\nPlease contact your Quovella administrator.",
                                m_strName.c_str()),
                            kMessageExclamation);
                break;
            case CRepNetwork::eLogonNoUser:
                ShowIncorrectCredentials();
                // The rejected password is cleared before asking again. The continue belongs to
                // the for loop, not to the switch, so the offline logon is not tried with
                // credentials the server has just refused.
                if (prompted) {
                    m_strPassword.clear();
                    if (!prompt()) {
                        disconnectBoth();
                        return false;
                    }
                    continue;
                }
                break;
            case CRepNetwork::eLogonFailed:
                ShowMessage("Unable to connect to repository '" + m_strName + "'", kMessageExclamation);
                break;
            case CRepNetwork::eLogonNeedsPassword:
                ShowMessage(QVFC::LString::MakeFormatted(
                                "Unable to authenticate user in the repository '%s'.\nWhen using an active directory "
                                "repository, and active directory services are unavailable,\nyou must log onto the "
                                "machine using the same domain user credentials that you will access the repository "
                                "with.",
                                m_strName.c_str()),
                            kMessageExclamation);
                break;
            case CRepNetwork::eLogonNoSession:
                ShowMessage("An internal error occurred. ", kMessageExclamation);
                break;
            case CRepNetwork::eLogonCertificate:
                ShowMessage(QVFC::LString::MakeFormatted(
                                "Failed to connect because the  SSL certificate for the Harl Quovella Repository "
                                "server \n(<%s>) is invalid, is formatted incorrectly,\n or resides on a server "
                                "whose operating system needs updating.\n\nPlease verify the authenticity of the SSL "
                                "certificate, update as necessary, \nand try again to connect to Harl Quovella "
                                "Repository.",
                                m_strName.c_str()),
                            kMessageExclamation);
                break;
            case CRepNetwork::eLogonServerMessage:
                ShowMessage(onlineResult.m_strMessage, kMessageExclamation);
                break;
            default:
                break;
            }
        }

        // The offline logon receives the online user when there is one. This is why the online
        // logon has to come first; after a failed one the offline side gets an empty pointer.
        const QVFC::TPtr<QVDB::IUser> onlineUser =
            onlineOn ? m_pOnline->User(SessionOrDefault(onlineSession)) : QVFC::TPtr<QVDB::IUser>();
        const QVDB::SLoginResult offlineResult =
            m_pOffline->Logon(requirements, true, m_bAutoConnect, &offlineSession, onlineUser);
        if (offlineSessionId != nullptr)
            *offlineSessionId = offlineSession;
        // An offline rejection matters only when the online logon failed too and the user typed
        // the credentials. After an online success it is no reason to ask again.
        if (!onlineOn && prompted && offlineResult.m_nCode == CRepNetwork::eLogonNoUser) {
            ShowIncorrectCredentials();
            if (!prompt()) {
                disconnectBoth();
                return false;
            }
            continue;
        }
        offlineOn = IsLoggedOn(offlineResult);
        break;
    }

    // These keys look up the users below. The raw ids, which may be empty, are still the ones
    // passed to Logoff and SetSessionFlag.
    const std::string onlineKey = SessionOrDefault(onlineSession);
    const std::string offlineKey = SessionOrDefault(offlineSession);
    // With no logon on either side automatic connection is switched off in memory, but the
    // settings are not saved on this branch, so the stored entry keeps its value for now.
    if (!onlineOn && !offlineOn) {
        m_bAutoConnect = false;
    } else {
        IConnectionRules* rules = m_pOwner ? m_pOwner->GetConnectionRules() : nullptr;
        const QVFC::TPtr<QVDB::IUser> onlineUser = onlineOn ? m_pOnline->User(onlineKey) : QVFC::TPtr<QVDB::IUser>();
        // State 'P' demands a new password and becomes 'A' once one is set. The demand is skipped
        // for active directory users and when the connection rules forbid the prompt; having no
        // rules counts as permission.
        if (onlineUser && onlineUser->state == 'P' && !m_bActiveDirectory &&
            (rules == nullptr || rules->CanPromptPasswordChange())) {
            std::string newPassword;
            // Refusing the change undoes the logon on both sides. Without a UI the change cannot
            // be made, so that ends the same way.
            if (ui == nullptr || !ui->PromptPasswordChange(m_strName, newPassword, IsRemoteAccess(),
                                                           onlineUser->password.GetPlainText())) {
                Logoff(onlineSession, offlineSession);
                return false;
            }
            onlineUser->password.SetPlainText(newPassword);
            onlineUser->state = 'A';
            onlineUser->Store(0);
            // The offline copy of the user gets the same password and state, otherwise the next
            // offline logon would still expect the old password.
            if (offlineOn) {
                if (const QVFC::TPtr<QVDB::IUser> offlineUser = m_pOffline->User(offlineKey)) {
                    offlineUser->password.SetPlainText(newPassword);
                    offlineUser->state = 'A';
                    offlineUser->Store(0);
                }
            }
            // Must happen before SaveSettings below, so that automatic connection stores the new
            // password and not the old one.
            m_strPassword = newPassword;
        }
        // When only the offline logon worked, the offline side decides the active directory flag,
        // which SaveSettings uses to choose the credentials it writes.
        if (!onlineOn) {
            m_bActiveDirectory = m_pOffline->ActiveDirectoryEnabled();
            m_pOffline->SetSessionFlag(offlineSession);
        }
        // The logon stands whether or not the entry could be saved (logged there).
        (void)SaveSettings();
    }

    const QVFC::TPtr<QVDB::IUser> offlineUser = m_pOffline->User(offlineKey);
    const QVFC::TPtr<QVDB::IUser> onlineUser = m_pOnline->User(onlineKey);
    if (!offlineUser && !onlineUser)
        return false;
    // Existing cases are kept and merged by id, so CCase pointers from before a reconnect stay
    // valid.
    LoadCases(onlineUser, offlineUser, true);
    return true;
}

// Ends the two sessions but leaves the connections open; Disconnect closes those. The case list is
// emptied, so no CCase pointer may be used afterwards.
bool CRepository::Logoff(const std::string& onlineSessionId, const std::string& offlineSessionId)
{
    SDLOG_DEBUG("CRepository::Logoff");
    m_pOnline->Logoff(onlineSessionId);
    m_pOffline->Logoff(offlineSessionId);
    DeleteCases();
    return true;
}

void CRepository::Disconnect()
{
    DeleteCases();
    // Each side has its own try block, so an exception from the offline side does not keep the
    // online side from being closed.
    try {
        m_pOffline->Disconnect();
    } catch (const QVDB::Exception&) {
    }
    try {
        m_pOnline->Disconnect();
    } catch (const QVDB::Exception&) {
    }
}

QVFC::TPtr<QVDB::IUser> CRepository::GetUser(const CCase* theCase, const std::string& sessionId)
{
    if (theCase == nullptr)
        return {};
    // An offline case prefers the offline user but falls back to the online one of the same
    // session. An online case does not look at the offline side.
    if (theCase->IsOffline()) {
        if (QVFC::TPtr<QVDB::IUser> user = m_pOffline->User(sessionId)) {
            SDLogPPInfo("CRepository::GetUser - returning offline user");
            return user;
        }
    }
    if (QVFC::TPtr<QVDB::IUser> user = m_pOnline->User(sessionId)) {
        SDLogPPInfo("CRepository::GetUser - returning online user");
        return user;
    }
    SDLogPPInfo("CRepository::GetUser - returning null");
    return {};
}

// ---- the registry entry -----------------------------------------------------

bool CRepository::ReadSettings(CDrxSettingsKey& settings)
{
    // Opening the key only proves that the entry exists. When it does not, false comes back before
    // a field is touched, and the current values stay.
    const reg::UniqueKey key(settings.OpenKey(settings.GetKeyName().c_str()));
    if (!key)
        return false;
    m_strName = settings.Read("Name");
    // Just the exact text "true" switches a flag on; "True", "1" or a missing value read as off.
    m_bAutoConnect = settings.Read("AutoConnect") == "true";
    m_bActiveDirectory = settings.Read("AdEnabled") == "true";
    m_strUserName = settings.Read("Username");
    // The counterpart of GetText in WriteSettings: the entry holds the encoded form and the member
    // the plain one.
    m_strPassword = QVFC::LPassword(settings.Read("Password"), true).GetPlainText();
    QVDB::SConnectBase& online = m_pOnline->m_Connect;
    online.database = settings.Read("Alias");
    online.host = settings.Read("Host");
    online.instance = settings.Read("Server");
    // Only the low 16 bits are kept, and 0 means the default port. "70000" becomes 4464; an empty
    // value, text that is not a number and "65536" all give 0 and so the default.
    const auto port = static_cast<uint16_t>(std::atoi(settings.Read("Port").c_str()) & 0xFFFF);
    online.port = port != 0 ? port : QVDB::SConnectBase::kDefaultPort;

    QVDB::SConnectBase& offline = m_pOffline->m_Connect;
    offline.host = m_pOwner ? m_pOwner->GetRequirements().m_strLocalServer : std::string();
    offline.instance.clear();
    offline.port = QVDB::SConnectBase::kDefaultPort;
    // A stored path wins over the computed one, so an existing offline database is still found
    // when the offline folder setting changes. The computed path needs m_Id.
    offline.database = settings.Read("Offline");
    if (offline.database.empty())
        offline.database = GetOfflineDatabasePath();
    return true;
}

bool CRepository::WriteSettings(CDrxSettingsKey& settings)
{
    // One batch: the entry is written whole or not at all, and a failed
    // write is the caller's false.
    SettingsBatch batch;
    // What is stored depends on two flags. Automatic connection keeps the user name, plus the
    // encoded password unless active directory is on. Active directory alone keeps the name only.
    // With both off, both values are written empty, which overwrites what an earlier save left.
    std::string userName;
    std::string password;
    if (m_bAutoConnect) {
        userName = m_strUserName;
        if (!m_bActiveDirectory)
            password = QVFC::LPassword(m_strPassword.c_str(), false).GetText();
    } else if (m_bActiveDirectory) {
        userName = m_strUserName;
    }
    const QVDB::SConnectBase& online = m_pOnline->m_Connect;
    // Write stands before "&& written", so the later values are still attempted after a failure
    // and one false is enough to skip the commit.
    bool written = settings.Write("Name", m_strName);
    written = settings.Write("AutoConnect", TrueFalse(m_bAutoConnect)) && written;
    written = settings.Write("AdEnabled", TrueFalse(m_bActiveDirectory)) && written;
    written = settings.Write("Username", userName) && written;
    written = settings.Write("Password", password) && written;
    written = settings.Write("Alias", online.database) && written;
    written = settings.Write("Host", online.host) && written;
    written = settings.Write("Server", online.instance) && written;
    written = settings.Write("Offline", m_pOffline->m_Connect.database) && written;
    written = settings.Write("Port", std::to_string(online.port)) && written;
    if (!written)
        return false;
    return batch.Commit();
}

bool CRepository::LoadSettings(const std::string* keyPath)
{
    // A given path replaces the stored one for good, so later saves go to the same entry. Null
    // keeps the path set by the constructor or by an earlier call.
    if (keyPath != nullptr)
        m_strKeyPath = *keyPath;
    CSecureReposINI settings(m_strKeyPath);
    if (!ReadSettings(settings))
        return false;
    // An entry an administrator installed for the machine stays.
    reg::HKEY machine = nullptr;
    // The same relative path is looked up below the machine's program root. If it exists there,
    // CReposManager::CopyMachineRepositories could bring the entry back at the next start, so it
    // is marked as not removable.
    const std::string machinePath = std::string(kProgramRegistryRoot) + m_strKeyPath;
    if (reg::OpenKey(reg::HKEY_LOCAL_MACHINE, machinePath, reg::KEY_READ, &machine) == reg::ERROR_SUCCESS) {
        reg::CloseKey(machine);
        m_bRemovable = false;
    } else {
        m_bRemovable = true;
    }
    return true;
}

bool CRepository::SaveSettings(const std::string* keyPath)
{
    IConnectionRules* rules = m_pOwner ? m_pOwner->GetConnectionRules() : nullptr;
    // When the rules forbid saving, nothing changes, not even the key path. Callers here go on
    // after false, and the repository then lives for this run only.
    if (rules != nullptr && !rules->CanSaveRepositorySettings())
        return false;
    if (keyPath != nullptr)
        m_strKeyPath = *keyPath;
    CSecureReposINI settings(m_strKeyPath);
    if (!WriteSettings(settings)) {
        SDLogPPErrorF("Unable to save the settings of repository [%s]", m_Id.ToCode().c_str());
        return false;
    }
    return true;
}

bool CRepository::RemoveSettings()
{
    if (!m_bRemovable) {
        SDLogPPErrorF("This repository should not be removed [%s]", m_Id.ToCode().c_str());
        return false;
    }
    // Opens the parent key and deletes the entry below it with all its contents. The name is built
    // from the current id and host, so the online host must still be the one the entry was saved
    // under.
    CCURepositoriesINI parent;
    const reg::UniqueKey key(parent.OpenKey(parent.GetKeyName().c_str()));
    return key && reg::DeleteTree(key.get(), GetKeyName()) == reg::ERROR_SUCCESS;
}

// ---- cases ------------------------------------------------------------------

void CRepository::AddCase(std::unique_ptr<CCase> theCase)
{
    m_Cases.push_back(std::move(theCase));
}

void CRepository::DeleteCases()
{
    m_Cases.clear();
}

bool CRepository::LoadCases(QVFC::TPtr<QVDB::IUser> onlineUser, QVFC::TPtr<QVDB::IUser> offlineUser,
                            bool keepExisting)
{
    SDLOG_DEBUG("CRepository::LoadCases");
    // Starting afresh destroys the CCase objects; merging keeps them and updates them in place.
    if (!keepExisting)
        DeleteCases();
    // The users are ignored for a local repository, so callers may pass null for both.
    if (m_bLocal) {
        CLocalReposINI().LoadCases(*this);
        return true;
    }
    return _LoadNetworkCases(std::move(onlineUser), std::move(offlineUser));
}

bool CRepository::_LoadNetworkCases(QVFC::TPtr<QVDB::IUser> onlineUser, QVFC::TPtr<QVDB::IUser> offlineUser)
{
    SDLOG_DEBUG("CRepository::_LoadNetworkCases");
    try {
        std::vector<QVDB::SCaseEntry> all;
        std::vector<QVFC::LIdent> myCases;
        // Offline cases are merged first and online ones second, so where both know a case the
        // online record settles its path and flags. Either user may be missing, and that part is
        // then skipped.
        if (offlineUser) {
            offlineUser->GetCases(all, QVDB::ICase::kUserOffline);
            ReadMyCasesPreferences(*offlineUser, myCases);
            // The same list serves as the records and as the offline set, so each case read here
            // is marked offline.
            MergeCases(all, all, myCases);
        }
        if (onlineUser) {
            // Cleared so that the second merge sees the server's records only. The cases that the
            // online user has taken offline are read separately, to tell which of them keep the
            // offline flag.
            all.clear();
            std::vector<QVDB::SCaseEntry> takenOffline;
            onlineUser->GetCases(takenOffline, QVDB::ICase::kUserOffline);
            onlineUser->GetCases(all, 0);
            ReadMyCasesPreferences(*onlineUser, myCases);
            MergeCases(all, takenOffline, myCases);
        }
    } catch (const QVDB::Exception& exception) {
        // Cases merged before the exception stay in the list, so false can mean a partly filled
        // list and not an empty one.
        SDLogPPErrorF("%s, type=%d, code=%d", exception.GetMessage().c_str(), exception.GetCategory(),
                      exception.GetCode());
        if (m_pOwner != nullptr && m_pOwner->GetExceptionHandler() != nullptr)
            m_pOwner->GetExceptionHandler()->HandleDBException(exception, "LRepos::_LoadNetworkCases");
        return false;
    }
    return true;
}

void CRepository::MergeCases(const std::vector<QVDB::SCaseEntry>& records,
                             const std::vector<QVDB::SCaseEntry>& offline, const std::vector<QVFC::LIdent>& myCases)
{
    // Cases are matched by id: a known one keeps its object and gets a new path and flags, an
    // unknown one is appended. Cases absent from the records are left alone, so merging does not
    // remove anything.
    for (const QVDB::SCaseEntry& record : records) {
        int32_t flags = CCase::kNetwork;
        if (RepoListHolds(myCases, record.uid))
            flags |= CCase::kMyCases;
        CCase* theCase = FindCase(record.uid);
        if (theCase == nullptr) {
            m_Cases.push_back(std::make_unique<CCase>(this, record));
            theCase = m_Cases.back().get();
        }
        theCase->m_strPath = record.location;
        // For an offline case the new bits are added to those it has. Otherwise the flags are
        // replaced, so a case that was kNetwork | kOffline and is no longer in the offline list
        // becomes plain kNetwork.
        if (ContainsCase(offline, record.uid))
            theCase->m_nFlags |= flags | CCase::kOffline;
        else
            theCase->m_nFlags = flags;
    }
}

CCase* CRepository::FindCase(const QVFC::LIdent& id) const
{
    for (const std::unique_ptr<CCase>& theCase : m_Cases) {
        // The level is tested first so that the text is not built for each case in a normal run.
        if (SDLoggingAtLevel(0))
            SDLOG_DEBUG("Case " + theCase->GetIdText() + " - " + theCase->m_strName);
        if (theCase->GetId() == id)
            return theCase.get();
    }
    return nullptr;
}

CCase* CRepository::FindCaseById(const std::string& idText) const
{
    return FindCase(CCase::ParseId(idText));
}

// Stores the edited case information and, once that has worked, copies it into the listed cases.
// Null info means there is nothing to save and succeeds.
bool CRepository::SaveCase(CCase* theCase, const CUpdatableCaseInfo* info, std::string& error)
{
    if (info == nullptr)
        return true;
    if (theCase == nullptr) {
        error = "No open case.";
        return false;
    }
    if (m_bLocal) {
        // For a removed case the store is skipped, but the fields in memory still change and the
        // result is true.
        if (!theCase->m_bRemoved && !CLocalReposINI().SaveCase(*theCase, info)) {
            error = "Unable to save the case information.";
            return false;
        }
        // The list shows what was saved.
        theCase->m_strName = info->m_strName;
        theCase->m_strMatter = info->m_strMatter;
        theCase->m_strComment = info->m_strComment;
        theCase->m_Date = info->m_Date;
        return true;
    }

    // The case's own flag picks the side, and the user must be logged on there under the default
    // session. The other side is not tried as a substitute.
    CRepNetwork& connection = theCase->IsOffline() ? *m_pOffline : *m_pOnline;
    if (!connection.User(kDefaultSessionId)) {
        error = theCase->IsOffline() ? "Unable to access offline repository." : "Unable to access online repository.";
        SDLOG_ERROR(error);
        return false;
    }
    const QVFC::TPtr<QVDB::ICase> repositoryCase = connection.GetCase(theCase->GetId());
    if (!repositoryCase) {
        error = theCase->IsOffline() ? "Unable to access offline repository." : "Unable to access online repository.";
        SDLOG_ERROR(error);
        return false;
    }
    try {
        repositoryCase->GetName() = info->m_strName;
        repositoryCase->clientRef = info->m_strMatter;
        repositoryCase->comment = info->m_strComment;
        // A store that fails without an exception is explained to the user only when the comment
        // is longer than 80 characters: 81 brings the hint, 80 does not.
        if (!repositoryCase->Store(0)) {
            if (info->m_strComment.size() > 80) {
                error = "Saving case information failed.\nIt is likely that you are using an older version of a Harl "
                        "Admin Repository.Try shortening the comment field to 80 characters or less.";
                ShowMessage(error, kMessagePlain);
            }
            return false;
        }
    } catch (const QVDB::Exception& exception) {
        // A name already in use is something the user can correct, so it gets its own message.
        // Other errors go to the host's exception handler.
        if (exception.GetCode() == QVDB::kCodeExists) {
            error = "The new case name you specified already exists.";
            ShowMessage("The new case name you specified already exists. Please select a different name.",
                        kMessagePlain);
        } else {
            error = exception.GetMessage();
            if (m_pOwner != nullptr && m_pOwner->GetExceptionHandler() != nullptr)
                m_pOwner->GetExceptionHandler()->HandleDBException(exception, "CaseClass::WriteInfo");
        }
        return false;
    }

    // The same repository can be listed both directly and remotely, so each listing with this id
    // is updated. Coming after the store, this leaves the lists unchanged when saving fails.
    const std::vector<CRepository*> listings =
        m_pOwner ? m_pOwner->GetRepositoriesById(m_Id) : std::vector<CRepository*>{this};
    for (CRepository* repository : listings) {
        if (CCase* listed = repository->FindCaseById(theCase->GetIdText())) {
            listed->m_strName = info->m_strName;
            listed->m_strMatter = info->m_strMatter;
            listed->m_strComment = info->m_strComment;
            listed->m_Date = info->m_Date;
        }
    }
    return true;
}

QVFC::TPtr<QVDB::ICase> CRepository::GetRepositoryCase(const CCase* theCase, const std::string& sessionId)
{
    if (theCase == nullptr)
        return {};
    // Unlike GetUser, an offline case does not fall back to the online side: without an offline
    // user the result is empty.
    if (theCase->IsOffline()) {
        if (m_pOffline->User(sessionId))
            return m_pOffline->GetCase(theCase->GetId());
        return {};
    }
    if (m_pOnline->User(sessionId)) {
        // Network errors are suspended just for the fetch from the online server; offline cases
        // return before this.
        const CSuspendNetworkErrors suspended(m_pOwner);
        return m_pOnline->GetCase(theCase->GetId());
    }
    return {};
}

int32_t CRepository::OpenRepositoryCase(CCase* theCase, QVFC::TPtr<QVDB::IUser> user,
                                        QVFC::TPtr<QVDB::ICase> repositoryCase)
{
    SDLOG_DEBUG("CRepository::OpenRepositoryCase");
    const CSuspendNetworkErrors suspended(m_pOwner);
    if (!user) {
        SDLogPPError("OpenRepositoryCase - pAdminUser == NULL");
        return kOpenCaseFailed;
    }
    if (!repositoryCase || theCase == nullptr) {
        SDLogPPError("OpenRepositoryCase - pAdminCase == NULL");
        return kOpenCaseFailed;
    }
    try {
        const int32_t result = user->OpenCase(theCase->GetId());
        // One of the three lowest bits must be set for the opening to go on. A result of 8 gives 8
        // & 7 = 0 and is returned unchanged, while 2 passes and the method then answers 1.
        if ((result & (1 | 2 | 4)) == 0)
            return result;
        if (!theCase->IsOffline() && m_pOwner != nullptr) {
            // GetBackgroundThread makes and starts the thread on first use, so opening an online
            // case can be what creates it. Offline cases are not handed to it.
            LBGThread* thread = m_pOwner->GetBackgroundThread();
            if (thread != nullptr && thread->IsRunning())
                thread->OpenCase(repositoryCase, user);
        }
    } catch (...) {
        // Whatever the back end raised ends the opening here.
        SDLogPPError("OpenRepositoryCase - Unknown exception.");
        return kOpenCaseFailed;
    }
    return 1;
}

void CRepository::CloseRepositoryCase(CCase* theCase, const std::string& sessionId)
{
    if (theCase == nullptr || m_bLocal)
        return;
    // The thread is told before the user closes the case below, and only for an online case,
    // matching OpenRepositoryCase.
    const QVFC::TPtr<QVDB::IUser> user = GetUser(theCase, sessionId);
    if (user && !theCase->IsOffline() && m_pOwner != nullptr) {
        LBGThread* thread = m_pOwner->GetBackgroundThread();
        if (thread != nullptr && thread->IsRunning())
            thread->CloseCase(theCase->GetQVDBCase(sessionId), user);
    }
    if (!user)
        return;
    try {
        if (!user->CloseCase(theCase->GetId()))
            SDLogPPErrorF("Unable to close case %s", theCase->GetIdText().c_str());
    } catch (const QVDB::Exception& exception) {
        // Closing does not report failure to the caller: the exceptions caught here are logged or
        // reported, so clean-up that follows can go on. CSDException is thrown as a pointer, hence
        // the separate handler that takes it over.
        SDLogPPErrorF("QVDB::Exception at %s: %s", exception.GetWhere().c_str(), exception.GetMessage().c_str());
    } catch (CSDException* caught) {
        ReportSDException(TakeException(caught).release(), nullptr, true);
    } catch (...) {
        ReportUnknownException(nullptr);
    }
}

bool CRepository::SetSessionCase(const CCase* theCase, const std::string& sessionId, bool offline)
{
    const QVFC::TPtr<QVDB::IUserSessionManager> manager =
        (offline ? m_pOffline : m_pOnline)->GetUserSessionManager(sessionId);
    // No session manager for this session on the chosen side means nothing can be recorded, and
    // the answer is false.
    if (!manager)
        return false;
    // A null case clears the session's current case by recording id 0 with empty texts.
    if (theCase == nullptr)
        return manager->SetCase(0, QVFC::LString(), QVFC::LString());
    std::string folder = theCase->m_strPath;
    // The last dot counts as an extension only when it comes after the last slash.
    // "D:\Cases\Alpha.mdf" becomes "D:\Cases\Alpha.DIR", while in "D:\v1.2\Alpha" the dot belongs
    // to a folder, so nothing is cut and the result is "D:\v1.2\Alpha.DIR".
    const size_t slash = folder.find_last_of("\\/");
    const size_t dot = folder.rfind('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        folder.erase(dot);
    folder += ".DIR";
    return manager->SetCase(theCase->GetId().AsNumber(), theCase->m_strCatalog, folder);
}

}  // namespace NGRepos
