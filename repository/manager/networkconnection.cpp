/*
 * Keeps the logon sessions of one repository connection and answers questions about the database
 * behind it. Sessions live in a map from session id to a pair of session manager and user, and
 * lookups and logoff go through Find, which lets the default id stand for the sole session. Case,
 * user factory and authentication queries go through m_Builder and give an empty or false answer
 * while it is unset. Disconnect ends the session first and then lets go of the builder.
 */
#include "repository/manager/networkconnection.h"

#include "base/sdexception.h"
#include "base/sdlogger.h"
#include "repository/firebird/exception.h"
#include "repository/firebird/icase.h"
#include "repository/manager/reposmanager.h"
#include "repository/manager/reposrepository.h"
#include "util/nativepath.h"

#include <sys/stat.h>

namespace NGRepos {
namespace {

bool StoredFileExists(const std::string& path)
{
    struct stat status {};
    const NativePath native{StoredPath(path)};
    // Only a regular file counts; a directory at that path, or any failure of stat, gives false.
    return stat(native.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

}  // namespace

CRepNetwork::CUserInfo::CUserInfo(QVFC::TPtr<QVDB::IUserSessionManager> manager, QVFC::TPtr<QVDB::IUser> user)
    : m_pSessionManager(std::move(manager)), m_pUser(std::move(user))
{
    // The check reads the members because the parameters have already been moved from. It
    // guarantees both pointers for every stored session, so Logoff can use the user without a test
    // of its own.
    if (!m_pSessionManager || !m_pUser)
        ThrowSDExceptionFn(kSDErrorInternal, "Unexpected NULL pointer.", nullptr, __FILE__, __LINE__, true);
}

CRepNetwork::CRepNetwork(CRepository* repository, bool offline, CReposManager* manager)
    : m_Repository(repository), m_Connect(QVDB::SConnectBase::eRemoteAccess), m_Offline(offline), m_Manager(manager)
{
    m_Connect.database.clear();
}

CRepNetwork::~CRepNetwork()
{
    // An exception leaving a destructor would end the process, so database errors from the logoff
    // stop here.
    try {
        Disconnect();
    } catch (const QVDB::Exception&) {
        // A connection that ends with its repository has nobody to tell.
    }
}

bool CRepNetwork::Disconnect()
{
    Logoff(kDefaultSessionId);
    m_Builder = nullptr;
    return true;
}

bool CRepNetwork::Logoff(const std::string& sessionId)
{
    // The shared pointer keeps the pair alive after RemoveUserInfo has erased the map entry; the
    // Delete below still needs it. An unknown session id counts as already logged off.
    const std::shared_ptr<CUserInfo> info = Find(sessionId);
    if (!info)
        return true;
    try {
        info->m_pUser->Logoff();
    } catch (const QVDB::Exception&) {
        // The session goes whatever the server says.
    }
    if (info->m_pSessionManager) {
        // The background thread is told to stop touching the session before the session is
        // deleted.
        if (m_Manager != nullptr && m_Manager->HasBackgroundThread())
            m_Manager->GetBackgroundThread()->StopTouch(info->m_pSessionManager);
        RemoveUserInfo(sessionId);
        info->m_pSessionManager->Delete();
    }
    return true;
}

std::shared_ptr<CRepNetwork::CUserInfo> CRepNetwork::Find(const std::string& sessionId) const
{
    // The default id works only while it is unambiguous: with one session stored as "A" it finds
    // that one, whatever its key; once "B" is added it finds none and logs an error.
    if (sessionId == kDefaultSessionId) {
        if (m_UserInfos.size() == 1)
            return m_UserInfos.begin()->second;
        if (m_UserInfos.size() > 1)
            SDLOG_ERROR("Some passed in a default session id when there are mutiple session for this repository");
        return nullptr;
    }
    const auto found = m_UserInfos.find(sessionId);
    return found == m_UserInfos.end() ? nullptr : found->second;
}

QVFC::TPtr<QVDB::IUser> CRepNetwork::User(const std::string& sessionId)
{
    const std::shared_ptr<CUserInfo> info = Find(sessionId);
    return info ? info->m_pUser : QVFC::TPtr<QVDB::IUser>();
}

QVFC::TPtr<QVDB::IUserSessionManager> CRepNetwork::GetUserSessionManager(const std::string& sessionId)
{
    const std::shared_ptr<CUserInfo> info = Find(sessionId);
    return info ? info->m_pSessionManager : QVFC::TPtr<QVDB::IUserSessionManager>();
}

bool CRepNetwork::RemoveUserInfo(const std::string& sessionId)
{
    if (sessionId == kDefaultSessionId) {
        // Follows the same rule as Find, so a default id that found a session also removes that
        // one.
        if (m_UserInfos.size() != 1) {
            if (m_UserInfos.size() > 1)
                SDLOG_ERROR(
                    "Some passed in a default session id when there are mutiple session for this repository");
            return false;
        }
        m_UserInfos.clear();
        return true;
    }
    return m_UserInfos.erase(sessionId) != 0;
}

bool CRepNetwork::AddUserInfo(const std::string& sessionId, QVFC::TPtr<QVDB::IUserSessionManager> manager,
                              QVFC::TPtr<QVDB::IUser> user)
{
    auto info = std::make_shared<CUserInfo>(std::move(manager), std::move(user));
    // emplace does not replace: for an id already present the stored session stays and the result
    // is false. A null manager or user throws above, before the map is touched.
    return m_UserInfos.emplace(sessionId, std::move(info)).second;
}

QVFC::TPtr<QVDB::ICase> CRepNetwork::GetCase(const QVFC::LIdent& caseId)
{
    SDLOG_DEBUG("CRepNetwork::GetCase");
    if (!m_Builder)
        return {};
    try {
        QVFC::TPtr<QVDB::IFactory> factory = m_Builder->GetFactory(QVDB::eCaseFactory);
        // The cast pointer is only borrowed from factory, which must stay in scope until FindByUID
        // has returned.
        auto* cases = dynamic_cast<QVDB::ICaseFactory*>(factory.get());
        if (cases == nullptr)
            return {};
        return cases->FindByUID(caseId);
    } catch (const QVDB::Exception& exception) {
        // Database errors do not reach the caller; they are logged, passed to the manager's
        // handler if there is one, and end as an empty pointer.
        SDLogPPErrorF("%s, type=%d, code=%d", exception.GetMessage().c_str(), exception.GetCategory(),
                      exception.GetCode());
        if (m_Manager != nullptr && m_Manager->GetExceptionHandler() != nullptr)
            m_Manager->GetExceptionHandler()->HandleDBException(exception, "CRepNetwork::GetCase");
    }
    return {};
}

bool CRepNetwork::ActiveDirectoryEnabled()
{
    if (!m_Builder) {
        SDLOG_ERROR("The factory builder is not valid");
        return false;
    }
    // There is no catch here, so unlike in GetCase a database exception goes on to the caller.
    QVFC::TPtr<QVDB::IFactory> factory = m_Builder->GetFactory(QVDB::eUserFactory);
    auto* users = dynamic_cast<QVDB::IUserFactory*>(factory.get());
    return users != nullptr && !users->GetAuthDomain(0).empty();
}

bool CRepNetwork::RepositoryDatabaseExists()
{
    // A connection that is not offline answers true without looking; only the offline database is
    // a file to be checked.
    if (!m_Offline)
        return true;
    if (m_Repository == nullptr)
        return false;
    return StoredFileExists(m_Repository->GetOfflineDatabasePath());
}

bool CRepNetwork::IsOfflineMode()
{
    if (!m_Builder)
        return false;
    QVFC::TPtr<QVDB::IRepository> repository = m_Builder->GetRepository();
    // The answer comes from the opened repository's authentication mode, not from m_Offline, so
    // the two can differ.
    return repository && repository->GetAuthMode() == 4;
}

void CRepNetwork::SetLastResult(int32_t code, const QVFC::LString& message)
{
    m_LastResult.m_nCode = code;
    m_LastResult.m_strMessage = message;
}

}  // namespace NGRepos
