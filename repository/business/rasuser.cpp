/*
 * Gives users on a remote access server the extra duty of ending the server session. Each of the
 * three overrides runs the base user's work and, when the handle's database is remote, either logs
 * out at once or marks the database for a later log-out. Over a direct connection they do just
 * what the base user does.
 */
#include "repository/business/rasbackend.h"

#include "base/sdlogger.h"
#include "repository/manager/rasclient.h"
#include "repository/manager/rasrepositorydb.h"

namespace NGDBRAS {

LUserFactoryRasImpl::LUserFactoryRasImpl(const QVFC::TPtr<NGDB::IDatabase>& db) : LUserFactoryImpl(db) {}

LUserFactoryRasImpl::~LUserFactoryRasImpl() = default;

QVFC::TPtr<NGDB::LUserImpl> LUserFactoryRasImpl::NewUser() { return new LUserRasImpl(m_database); }

LUserRasImpl::LUserRasImpl(const QVFC::TPtr<NGDB::IDatabase>& db) : LUserImpl(db) {}

LUserRasImpl::~LUserRasImpl()
{
    SDLOG_DEBUG("NGDBRAS::LUserRasImpl::~LUserRasImpl");
    SDLogPPDebug("Destroying NGDBRAS::User object " + std::string(name));
}

NGRepos::CRASRepositoryDB* LUserRasImpl::RemoteDB() const
{
    return m_database ? dynamic_cast<NGRepos::CRASRepositoryDB*>(m_database->GetDB()) : nullptr;
}

void LUserRasImpl::Logoff()
{
    // Runs first, because its statements may still need the server session that the log-out below
    // ends.
    LUserImpl::Logoff();
    NGRepos::CRASRepositoryDB* db = RemoteDB();
    if (!db)
        return;
    // A reference, so clearing sessionId at the end empties the database's own record.
    SRASConnectionInfo& record = db->ConnectionRecord();
    CRASClient client(record);
    if (!client.Logout() && SDLoggingAtLevel(3))
        SDLogPP(3, SDLocatedText("Failed logging out", __FILE__, __LINE__, __PRETTY_FUNCTION__));
    record.sessionId.clear();
}

int32_t LUserRasImpl::OpenCase(const QVFC::LIdent& caseUid)
{
    // Set before the base call, so the mark stays even if that call fails.
    if (NGRepos::CRASRepositoryDB* db = RemoteDB())
        db->SetLogoutOnRelease(true);
    return LUserImpl::OpenCase(caseUid);
}

bool LUserRasImpl::CloseCase(const QVFC::LIdent& caseUid)
{
    if (NGRepos::CRASRepositoryDB* db = RemoteDB())
        db->SetLogoutOnRelease(true);
    return LUserImpl::CloseCase(caseUid);
}

}  // namespace NGDBRAS
