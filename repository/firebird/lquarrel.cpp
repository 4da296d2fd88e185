// Quarrels over QVQuarrel and its membership tables.
#include "repository/firebird/lquarrel.h"

#include "repository/firebird/dbhelpers.h"
#include "repository/firebird/entityrows.h"

namespace QVDB {

namespace {

const char kQuarrelIface[] = "IQuarrel";
const char kQuarrelFactoryIface[] = "IQuarrelFactory";

QVFC::LString QuarrelDecimal(int32_t n)
{
    return db_sql_number(n);
}

}  // namespace

LQuarrelImpl::LQuarrelImpl(const QVFC::TPtr<IDatabase>& database) : DBImpl(database) {}

LQuarrelImpl::~LQuarrelImpl() = default;

void LQuarrelImpl::Change(const char* method, const QVFC::LString& sql)
{
    RunOperation(*m_database, kQuarrelIface, method, TransKind::Write,
                 [&](DbOperation& op) { op.NewStatement()->Execute(sql); });
}

bool LQuarrelImpl::Store(int32_t)
{
    const QVFC::LString sql = "UPDATE QVQuarrel SET q_name = ?, q_type = " + QuarrelDecimal(type) +
                              " WHERE q_uid = " + db_sql_number(uid) + ";";
    RunOperation(*m_database, kQuarrelIface, "Store", TransKind::Write, [&](DbOperation& op) {
        IBPP::Statement st = op.NewStatement();
        st->Prepare(sql);
        st->Set(1, name);
        st->Execute();
    });
    return true;
}

bool LQuarrelImpl::Delete()
{
    Change("Delete", "DELETE FROM QVQuarrel WHERE q_uid = " + db_sql_number(uid) + ";");
    return true;
}

void LQuarrelImpl::GetUsers(std::vector<SUserEntry>& list)
{
    const QVFC::LString sql = "SELECT u_uid, u_lastname, u_firstname, u_email FROM   QVQuarrelUser, QVUser "
                              "WHERE  qu_uuid = u_uid AND    qu_quid = " +
                              db_sql_number(uid) + ";";
    RunOperation(*m_database, kQuarrelIface, "GetUsers", TransKind::Read, [&](DbOperation& op) {
        IBPP::Statement st = op.NewStatement();
        st->Execute(sql);
        while (st->Fetch()) {
            SUserEntry entry;
            entry.uid = ReadHexIdent(st, "U_UID");
            QVFC::LString last, first, email;
            ReadText(st, "U_FIRSTNAME", first);
            ReadText(st, "U_LASTNAME", last);
            ReadText(st, "U_EMAIL", email);
            entry.name = FormDisplayName(first, last, email);
            list.push_back(std::move(entry));
        }
    });
}

bool LQuarrelImpl::AddUser(const QVFC::LIdent& user)
{
    Change("AddUser", "INSERT INTO QVQuarrelUser ( qu_quid, qu_uuid ) VALUES ( " + db_sql_number(uid) + ", " +
                          db_sql_ident(user) + " );");
    return true;
}

bool LQuarrelImpl::RemoveUser(const QVFC::LIdent& user)
{
    Change("RemoveUser", "DELETE FROM QVQuarrelUser WHERE qu_quid = " + db_sql_number(uid) +
                             " AND qu_uuid = " + db_sql_ident(user) + ";");
    return true;
}

void LQuarrelImpl::GetCases(std::vector<SCaseEntry>& list)
{
    const QVFC::LString sql = "SELECT c_uid, c_number, c_name, c_location, c_comment,        c_clientref, c_state "
                              " FROM QVCase, QVQuarrelCase  WHERE qc_cuid = c_uid    AND qc_quid = " +
                              db_sql_number(uid) + ";";
    RunOperation(*m_database, kQuarrelIface, "GetCases", TransKind::Read, [&](DbOperation& op) {
        IBPP::Statement st = op.NewStatement();
        st->Execute(sql);
        while (st->Fetch()) {
            SCaseEntry entry;
            entry.uid = ReadHexIdent(st, "C_UID");
            ReadText(st, "C_NUMBER", entry.number);
            ReadText(st, "C_NAME", entry.name);
            ReadText(st, "C_LOCATION", entry.location);
            IBPP::Blob comment = IBPP::BlobFactory(op.Database().GetClientDatabase(), op.Transaction());
            if (!st->Get("C_COMMENT", comment))
                db_blob2string(comment, entry.comment);
            ReadText(st, "C_CLIENTREF", entry.clientRef);
            ReadInt(st, "C_STATE", entry.state);
            list.push_back(std::move(entry));
        }
    });
}

bool LQuarrelImpl::AddCase(const QVFC::LIdent& caseUid)
{
    Change("AddCase", "INSERT INTO QVQuarrelCase ( qc_quid, qc_cuid ) VALUES ( " + db_sql_number(uid) + ", " +
                          db_sql_ident(caseUid) + " );");
    return true;
}

bool LQuarrelImpl::RemoveCase(const QVFC::LIdent& caseUid)
{
    Change("RemoveCase", "DELETE FROM QVQuarrelCase WHERE qc_cuid = " + db_sql_ident(caseUid) +
                             " AND qc_quid = " + db_sql_number(uid) + ";");
    return true;
}

void LQuarrelImpl::Reserved(intptr_t) {}

void LQuarrelImpl::GetUsersEx(std::vector<SUserEntryEx>& list, const QVFC::LIdent* business)
{
    if (!business)
        return;
    const QVFC::LString sql =
        "SELECT u_uid, u_lastname, u_firstname, u_email, u_username, u_state, u_lastlogin, u_loggedin, rl_name "
        "FROM QVUser, QVQuarrelUser, QVBusinessEntityUser, QVBusinessUserRole, QVRole "
        "WHERE beu_uuid = u_uid AND bur_uuid = u_uid AND bur_beuid = beu_beuid AND qu_uuid = u_uid "
        "AND rl_uid = bur_rluid AND rl_type = 0 AND beu_beuid = " +
        db_sql_ident(*business) + " AND qu_quid = " + db_sql_number(uid) + ";";
    RunOperation(*m_database, kQuarrelIface, "GetUsersEx", TransKind::Read, [&](DbOperation& op) {
        IBPP::Statement st = op.NewStatement();
        st->Execute(sql);
        while (st->Fetch()) {
            SUserEntryEx entry;
            entry.uid = ReadHexIdent(st, "U_UID");
            ReadText(st, "U_LASTNAME", entry.lastName);
            ReadText(st, "U_FIRSTNAME", entry.firstName);
            ReadText(st, "U_EMAIL", entry.email);
            ReadText(st, "U_USERNAME", entry.userName);
            // A NULL or empty state gives no state character.
            ReadCode(st, "U_STATE", entry.state);
            IBPP::Timestamp last;
            if (!st->Get("U_LASTLOGIN", last))
                entry.lastLogin = db_timestamp2date(last);
            int32_t loggedIn = 0;
            if (!st->Get("U_LOGGEDIN", loggedIn))
                entry.loggedIn = loggedIn != 0;
            ReadText(st, "RL_NAME", entry.roleName);
            entry.name = FormDisplayName(entry.firstName, entry.lastName, entry.email);
            list.push_back(std::move(entry));
        }
    });
}

void LQuarrelImpl::GetUserRoles(const QVFC::LIdent& user, std::vector<uint32_t>& roles)
{
    const QVFC::LString sql = "SELECT QUR_RLUID FROM QVQUARRELUSERROLE WHERE (QUR_QUID = " + db_sql_number(uid) +
                              ") AND (QUR_UUID = " + db_sql_ident(user) + ");";
    RunOperation(*m_database, kQuarrelIface, "GetUserRoles", TransKind::Read, [&](DbOperation& op) {
        IBPP::Statement st = op.NewStatement();
        st->Execute(sql);
        while (st->Fetch()) {
            int32_t role = 0;
            // A row without a role number gives none.
            if (!st->Get("QUR_RLUID", role))
                roles.push_back(static_cast<uint32_t>(role));
        }
    });
}

void LQuarrelImpl::AddUserRoles(const QVFC::LIdent& user, const std::vector<uint32_t>& roles)
{
    for (const uint32_t role : roles)
        RunOperation(*m_database, kQuarrelIface, "AddUserRoles", TransKind::Write, [&](DbOperation& op) {
            op.NewStatement()->Execute(
                "INSERT INTO QVQuarrelUserRole ( qur_quid, qur_uuid, qur_rluid ) VALUES ( " + db_sql_number(uid) +
                ", " + db_sql_ident(user) + ", " + QuarrelDecimal(static_cast<int32_t>(role)) + " );");
        });
}

LQuarrelFactoryImpl::LQuarrelFactoryImpl(const QVFC::TPtr<IDatabase>& database) : DBImpl(database) {}

LQuarrelFactoryImpl::~LQuarrelFactoryImpl() = default;

QVFC::TPtr<IEntity> LQuarrelFactoryImpl::Create()
{
    return QVFC::TPtr<IEntity>(new LQuarrelImpl(m_database));
}

int32_t LQuarrelFactoryImpl::Count()
{
    return RunOperation(*m_database, kQuarrelFactoryIface, "Count", TransKind::Read, [&](DbOperation& op) {
        IBPP::Statement st = op.NewStatement();
        st->Execute("SELECT COUNT(*) FROM QVQuarrel WHERE q_type = " + QuarrelDecimal(IQuarrel::kTypeOrdinary) + ";");
        int32_t n = -1;
        if (st->Fetch())
            st->Get(1, n);
        return n;
    });
}

QVFC::TPtr<IQuarrel> LQuarrelFactoryImpl::FindByUID(const QVFC::LIdent& uid)
{
    const QVFC::LString sql = "SELECT q_uid, q_name, q_type FROM   QVQuarrel WHERE  q_uid = " + db_sql_number(uid) + ";";
    return RunOperation(*m_database, kQuarrelFactoryIface, "FindByUID", TransKind::Read, [&](DbOperation& op) {
        IBPP::Statement st = op.NewStatement();
        st->Execute(sql);
        QVFC::TPtr<IQuarrel> found;
        if (!st->Fetch())
            return found;
        LQuarrelImpl* q = new LQuarrelImpl(m_database);
        found = q;
        int32_t number = 0;
        st->Get("Q_UID", number);
        q->uid = QuarrelUid(number);
        ReadText(st, "Q_NAME", q->name);
        // A NULL type is an ordinary quarrel's, as the lists show it.
        q->type = IQuarrel::kTypeOrdinary;
        ReadInt(st, "Q_TYPE", q->type);
        return found;
    });
}

void LQuarrelFactoryImpl::List(const char* method, const QVFC::LString& sql, const QVFC::LString* name,
                               std::vector<SQuarrelEntry>& list)
{
    RunOperation(*m_database, kQuarrelFactoryIface, method, TransKind::Read, [&](DbOperation& op) {
        IBPP::Statement st = op.NewStatement();
        st->Prepare(sql);
        if (name)
            st->Set(1, *name);
        st->Execute();
        while (st->Fetch()) {
            SQuarrelEntry entry;
            int32_t number = 0;
            st->Get("Q_UID", number);
            entry.uid = QuarrelUid(number);
            ReadText(st, "Q_NAME", entry.name);
            ReadInt(st, "Q_TYPE", entry.type);
            list.push_back(std::move(entry));
        }
    });
}

void LQuarrelFactoryImpl::FindByName(const QVFC::LString& name, std::vector<SQuarrelEntry>& list)
{
    List("FindByName",
         "SELECT q_uid, q_name, q_type FROM QVQuarrel WHERE q_name = ? AND q_type <> " +
             QuarrelDecimal(IQuarrel::kTypeCase) + ";",
         &name, list);
}

void LQuarrelFactoryImpl::FindByUser(const QVFC::LIdent& user, std::vector<SQuarrelEntry>& list)
{
    List("FindByUser",
         "SELECT q_uid, q_name, q_type  FROM  QVQuarrel, QVQuarrelUser WHERE  q_uid   = qu_quid   AND  qu_uuid = " +
             db_sql_ident(user) + " AND q_type <> " + QuarrelDecimal(IQuarrel::kTypeCase) + ";",
         nullptr, list);
}

void LQuarrelFactoryImpl::GetQuarrels(std::vector<SQuarrelEntry>& list)
{
    List("GetQuarrels", "SELECT q_uid, q_name, q_type FROM QVQuarrel WHERE q_type <> " +
                            QuarrelDecimal(IQuarrel::kTypeCase) + ";",
         nullptr, list);
}

QVFC::LIdent LQuarrelFactoryImpl::Add(QVFC::TPtr<IQuarrel>& item, const QVFC::LIdent* uid)
{
    QVFC::LIdent result;
    // Without a quarrel there is nothing to insert, and no number is spent.
    if (!item)
        return result;
    int32_t number = -1;
    if (!uid) {
        try {
            number = db_identity(*m_database, kIdentityQuarrel);
        } catch (LExceptionImpl& e) {
            // The generator's failure is this operation's.
            e.SetWhere("IQuarrelFactory::Add");
            throw;
        }
    } else {
        if (FindByUID(*uid))
            return *uid;
        number = static_cast<int32_t>(uid->AsNumber());
    }
    if (number < 0)
        return result;
    IQuarrel& q = *item;
    RunOperation(*m_database, kQuarrelFactoryIface, "Add", TransKind::Write, [&](DbOperation& op) {
        IBPP::Statement st = op.NewStatement();
        st->Prepare("INSERT INTO QVQuarrel ( q_uid, q_name, q_type ) VALUES ( " + QuarrelDecimal(number) + ", ?, " +
                    QuarrelDecimal(q.type) + " );");
        st->Set(1, q.GetName());
        st->Execute();
    });
    return QuarrelUid(number);
}

}  // namespace QVDB
