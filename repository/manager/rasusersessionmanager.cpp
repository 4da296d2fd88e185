#include "repository/manager/rasusersessionmanager.h"

#include "repository/manager/rasclient.h"
#include "repository/manager/rasrepositorydb.h"

namespace NGDBRAS {

LRASUserSessionManager::LRASUserSessionManager(const SRASConnectionInfo& info)
    : m_client(std::make_unique<CRASClient>(info))
{
    m_client->SetLogoutOnDestroy(false);
}

LRASUserSessionManager::~LRASUserSessionManager() = default;

bool LRASUserSessionManager::Create(uint32_t, const QVDB::SLoginRequirements&)
{
    m_strSessionId = m_client->GetSessionId();
    return true;
}

bool LRASUserSessionManager::Delete()
{
    m_client->SetLogoutOnDestroy(true);
    return true;
}

bool LRASUserSessionManager::SetCase(uint32_t, const QVFC::LString&, const QVFC::LString&)
{
    m_client->SetLogoutOnDestroy(false);
    return true;
}

bool LRASUserSessionManager::Touch() { return m_client->TouchSession(); }

int32_t LRASUserSessionManager::GetSessionTimeoutInSecs() { return m_client->GetSessionTimeout(); }

QVFC::LString LRASUserSessionManager::GetServerName()
{
    SRASConnectionInfo info;
    m_client->GetConnectionInfo(info);
    return QVFC::LString(NGRepos::RASServerAddress(info));
}

bool LRASUserSessionManager::FindSession(const QVFC::LString& sessionId, uint32_t& user, uint32_t& flags)
{
    int32_t userId = 0;
    int32_t caseId = 0;
    if (!m_client->FindSession(sessionId, userId, caseId))
        return false;
    user = uint32_t(userId);
    flags = uint32_t(caseId);
    return true;
}

}  // namespace NGDBRAS
