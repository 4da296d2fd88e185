#include "repository/business/database.h"

#include "repository/business/usersessionmanager.h"
#include "repository/manager/repositorydb.h"

namespace NGDB {

IDatabase::IDatabase(QVDB::IFactoryBuilder* builder) : m_builder(builder) {}

IDatabase::~IDatabase() = default;

QVFC::TPtr<QVDB::IUserSessionManager> IDatabase::GetUserSessionManager()
{
    if (m_db && m_db->IsRemoteAccess()) {
        auto* remote = dynamic_cast<NGRepos::CRepositoryDB*>(m_db);
        return remote ? remote->GetUserSessionManager() : nullptr;
    }
    return new LLANUserSessionManager(QVFC::TPtr<QVDB::IFactoryBuilder>(m_builder));
}

DBImpl::~DBImpl() = default;

}  // namespace NGDB
