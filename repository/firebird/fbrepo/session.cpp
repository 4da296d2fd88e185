// The sessions and their factory.
#include "repository/firebird/fbrepo/session.h"

#include "repository/firebird/dbhelpers.h"

namespace QVDB {

namespace {

constexpr const char* kSessionIface = "ISession";
constexpr const char* kSessionFactoryIface = "ISessionFactory";
// GetQuarrels lists the quarrels of this type only.
constexpr int32_t kListedQuarrelType = 0;

}  // namespace

LSessionImpl::LSessionImpl(const QVFC::TPtr<IDatabase>& database) : DBImpl(database) {}

LSessionImpl::~LSessionImpl()
{
    QVFC::LTrace trace("LSessionImpl", "~LSessionImpl");
    trace.Test("Destroying QVDB::Session object %s", uid.ToCode().c_str());
}

bool LSessionImpl::Store(int32_t /*option*/)
{
    return false;
}

bool LSessionImpl::Delete()
{
    const QVFC::LString sql =
        QVFC::LString::MakeFormatted("DELETE FROM QVSession WHERE sn_uid = %s;", db_sql_ident(uid).c_str());
    return RunOperation(*m_database, kSessionIface, "Delete", TransKind::Write, [&](DbOperation& op) {
        op.NewStatement()->Execute(sql);
        return true;
    });
}

bool LSessionImpl::AddUser(const QVFC::LIdent& user)
{
    return m_database->GetStoredProc().AddSessionUser(uid, user);
}

bool LSessionImpl::RemoveUser(const QVFC::LIdent& user)
{
    return m_database->GetStoredProc().RemoveSessionUser(uid, user);
}

void LSessionImpl::GetQuarrels(std::vector<SQuarrelEntry>& list)
{
    const QVFC::LString sql = QVFC::LString::MakeFormatted(
        "SELECT q_uid, q_name FROM   QVSessionQuarrel, QVQuarrel WHERE  sq_quid = q_uid   AND  q_type  = %d AND  "
        "sq_snuid = %s;",
        kListedQuarrelType, db_sql_ident(uid).c_str());
    RunOperation(*m_database, kSessionIface, "GetQuarrels", TransKind::Read, [&](DbOperation& op) {
        IBPP::Statement st = op.NewStatement();
        st->Execute(sql);
        while (st->Fetch()) {
            SQuarrelEntry entry;
            int32_t number = 0;
            if (!st->Get("Q_UID", number))
                entry.uid = QuarrelUid(number);
            st->Get("Q_NAME", entry.name);
            list.push_back(std::move(entry));
        }
    });
}

bool LSessionImpl::AddQuarrel(const QVFC::LIdent& quarrel)
{
    const QVFC::LString sql =
        QVFC::LString::MakeFormatted("INSERT INTO QVSessionQuarrel ( sq_snuid, sq_quid ) VALUES ( %s, %s );",
                                     db_sql_ident(uid).c_str(), db_sql_number(quarrel).c_str());
    return RunOperation(*m_database, kSessionIface, "AddQuarrel", TransKind::Write, [&](DbOperation& op) {
        op.NewStatement()->Execute(sql);
        return true;
    });
}

bool LSessionImpl::RemoveQuarrel(const QVFC::LIdent& quarrel)
{
    const QVFC::LString sql =
        QVFC::LString::MakeFormatted("DELETE FROM QVSessionQuarrel WHERE sq_snuid = %s AND sq_quid = %s;",
                                     db_sql_ident(uid).c_str(), db_sql_number(quarrel).c_str());
    return RunOperation(*m_database, kSessionIface, "RemoveQuarrel", TransKind::Write, [&](DbOperation& op) {
        op.NewStatement()->Execute(sql);
        return true;
    });
}

LSessionFactoryImpl::LSessionFactoryImpl(const QVFC::TPtr<IDatabase>& database) : DBImpl(database) {}

LSessionFactoryImpl::~LSessionFactoryImpl() = default;

QVFC::TPtr<IEntity> LSessionFactoryImpl::Create()
{
    return new LSessionImpl(m_database);
}

int32_t LSessionFactoryImpl::Count()
{
    return RunOperation(*m_database, kSessionFactoryIface, "Count", TransKind::Read, [&](DbOperation& op) {
        IBPP::Statement st = op.NewStatement();
        st->Execute("SELECT COUNT(*) FROM QVSession;");
        int32_t count = -1;
        if (st->Fetch())
            st->Get(1, count);
        return count;
    });
}

QVFC::TPtr<ISession> LSessionFactoryImpl::FindByUID(const QVFC::LIdent& uid)
{
    const QVFC::LString sql = QVFC::LString::MakeFormatted("SELECT sn_uid, sn_name FROM QVSession WHERE sn_uid = %s;",
                                                           db_sql_ident(uid).c_str());
    return RunOperation(*m_database, kSessionFactoryIface, "FindByUID", TransKind::Read, [&](DbOperation& op) {
        IBPP::Statement st = op.NewStatement();
        st->Execute(sql);
        QVFC::TPtr<ISession> session;
        if (st->Fetch()) {
            session = new LSessionImpl(m_database);
            QVFC::LString hex;
            if (!st->Get("SN_UID", hex))
                session->uid.SetFromHex(hex);
            st->Get("SN_NAME", session->GetName());
        }
        return session;
    });
}

QVFC::LIdent LSessionFactoryImpl::Add(QVFC::TPtr<ISession>& item, const QVFC::LIdent* uid)
{
    if (!uid)
        return {};
    if (FindByUID(*uid))
        return *uid;
    const QVFC::LString sql = QVFC::LString::MakeFormatted(
        "INSERT INTO QVSession ( sn_uid, sn_name, sn_closed ) VALUES ( %s, ?, 0 );", db_sql_ident(*uid).c_str());
    const QVFC::LString name = item ? item->GetName() : QVFC::LString();
    RunOperation(*m_database, kSessionFactoryIface, "Add", TransKind::Write, [&](DbOperation& op) {
        IBPP::Statement st = op.NewStatement();
        st->Prepare(sql);
        st->Set(1, static_cast<const std::string&>(name));
        st->Execute();
    });
    return *uid;
}

void LSessionFactoryImpl::GetSessions(std::vector<SSessionEntry>& list)
{
    RunOperation(*m_database, kSessionFactoryIface, "GetSessions", TransKind::Read, [&](DbOperation& op) {
        IBPP::Statement st = op.NewStatement();
        st->Execute("SELECT sn_uid, sn_name FROM QVSession;");
        while (st->Fetch()) {
            SSessionEntry entry;
            QVFC::LString hex;
            if (!st->Get("SN_UID", hex))
                entry.uid.SetFromHex(hex);
            st->Get("SN_NAME", entry.name);
            list.push_back(std::move(entry));
        }
    });
}

}  // namespace QVDB
