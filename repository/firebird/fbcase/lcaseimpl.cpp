// The case object: its row, its lock and user state, its members.
#include "repository/firebird/fbcase/lcaseimpl.h"

#include "repository/firebird/dbhelpers.h"
#include "repository/firebird/fbcase/caserows.h"

namespace QVDB {

namespace {

// A conflict with a concurrent transaction, whether the kit raised it or a
// procedure caller already turned it into a repository exception.
bool IsConflict(const Exception& e)
{
    return e.GetCategory() == kCategorySystem && e.GetSubCode() == kSqlConflict;
}

// Runs attempts of a row-locking operation until one ends without a
// conflict, holding the database object's lock throughout.
template <class F>
auto RetryOnConflict(IDatabase& db, const char* method, F&& attempt) -> decltype(attempt())
{
    QVFC::LTrace trace("ICase", method);
    const QVFC::LString where = QVFC::LString::MakeFormatted("ICase::%s", method);
    LockHold hold(db.GetLock());
    for (;;) {
        try {
            return attempt();
        } catch (const IBPP::Exception& e) {
            if (e.SqlCode() == kSqlConflict && !ConflictsWithExternal(db, e.what()))
                continue;
            trace.Error("IBPP::Exception - %s", e.what());
            ThrowDatabaseEx(where.c_str(), e);
        } catch (const Exception& e) {
            if (IsConflict(e) && !ConflictsWithExternal(db, e.GetMessage()))
                continue;
            throw;
        } catch (...) {
            // Reported as the unknown-category exception.
            trace.Error("Unhandled exception");
            ThrowUnknownEx(where.c_str());
        }
    }
}

// Reads the locked case row: its identifier and state, which must hold
// values.
int32_t ReadLockedState(RowLockAttempt& a, const char* where)
{
    std::string id;
    if (a.row->Get(1, id)) {
        a.Rollback();
        ThrowMiscEx(where, kCodeUnexpectedNull, "Unexpected NULL in Case UID field");
    }
    int32_t state = 0;
    if (a.row->Get(2, state)) {
        a.Rollback();
        ThrowMiscEx(where, kCodeUnexpectedNull, "Unexpected NULL in Case State field");
    }
    return state;
}

}  // namespace

LCaseImpl::LCaseImpl(const QVFC::TPtr<IDatabase>& database) : DBImpl(database) {}

LCaseImpl::~LCaseImpl() = default;

bool LCaseImpl::Store(int32_t)
{
    return RunOperation(*m_database, "ICase", "Store", TransKind::Write, [&](DbOperation& op) {
        IBPP::Statement st = op.NewStatement();
        st->Prepare("UPDATE QVCase SET c_beuid     = ?,  c_number    = ?,  c_name      = ?,  c_eststart  = ?,  "
                    "c_estend    = ?,  c_actstart  = ?,  c_actend    = ?,  c_country   = ?,  c_city      = ?,  "
                    "c_courttype = ?,  c_courtname = ?,  c_location  = ?,  c_clientref = ?,  c_comment   = ?,  "
                    "c_state     = ?  WHERE  c_uid       = ?  ");
        BindIdent(st, 1, beuid);
        st->Set(2, number);
        st->Set(3, name);
        BindDate(st, 4, estStart);
        BindDate(st, 5, estEnd);
        BindDate(st, 6, actStart);
        BindDate(st, 7, actEnd);
        st->Set(8, country);
        st->Set(9, city);
        st->Set(10, courtType);
        st->Set(11, courtName);
        st->Set(12, location);
        st->Set(13, clientRef);
        BindComment(op, st, 14, comment);
        st->Set(15, state);
        BindIdent(st, 16, uid);
        st->Execute();
        return true;
    });
}

bool LCaseImpl::Delete()
{
    const QVFC::LString sql = "DELETE FROM QVCase WHERE c_uid = " + db_sql_ident(uid) + ";";
    return RunOperation(*m_database, "ICase", "Delete", TransKind::Write, [&](DbOperation& op) {
        op.NewStatement()->Execute(sql);
        return true;
    });
}

void LCaseImpl::CopyFrom(const ICase& other)
{
    beuid = other.beuid;
    number = other.number;
    estStart = other.estStart;
    estEnd = other.estEnd;
    actStart = other.actStart;
    actEnd = other.actEnd;
    country = other.country;
    city = other.city;
    courtType = other.courtType;
    courtName = other.courtName;
    location = other.location;
    clientRef = other.clientRef;
    comment = other.comment;
    state = other.state;
    ruid = other.ruid;
    catalog = other.catalog;
    INamedEntity::CopyFrom(static_cast<const INamedEntity&>(other));
}

void LCaseImpl::ReadRow(DbOperation& op, const IBPP::Statement& st)
{
    IBPP::Blob blob = IBPP::BlobFactory(op.Database().GetClientDatabase(), op.Transaction());
    ReadIdent(st, "C_UID", uid);
    ReadIdent(st, "C_BEUID", beuid);
    ReadIdent(st, "C_RUID", ruid);
    ReadText(st, "C_NUMBER", number);
    ReadText(st, "C_NAME", name);
    ReadText(st, "C_COUNTRY", country);
    ReadText(st, "C_CITY", city);
    ReadText(st, "C_COURTTYPE", courtType);
    ReadText(st, "C_COURTNAME", courtName);
    ReadText(st, "C_LOCATION", location);
    ReadText(st, "C_CLIENTREF", clientRef);
    ReadDate(st, "C_ESTSTART", estStart);
    ReadDate(st, "C_ESTEND", estEnd);
    ReadDate(st, "C_ACTSTART", actStart);
    ReadDate(st, "C_ACTEND", actEnd);
    ReadComment(st, "C_COMMENT", blob, comment);
    st->Get("C_STATE", state);
}

// The operations this back end leaves empty.
void LCaseImpl::Reserved9(intptr_t) {}
bool LCaseImpl::Reserved10(intptr_t)
{
    return false;
}
bool LCaseImpl::Reserved11(intptr_t)
{
    return false;
}
void LCaseImpl::Reserved15(intptr_t) {}
bool LCaseImpl::Reserved16(intptr_t)
{
    return false;
}
bool LCaseImpl::Reserved17(intptr_t)
{
    return false;
}
void LCaseImpl::Reserved18(intptr_t) {}

// Lease and user state.

bool LCaseImpl::RenewLease(const QVFC::LIdent& user)
{
    return m_database->GetStoredProc().RenewCaseLease(uid, user);
}

bool LCaseImpl::SetUserFlags(const QVFC::LIdent& user, int32_t bits)
{
    return m_database->GetStoredProc().SetCaseFlags(uid, user, bits);
}

bool LCaseImpl::ResetUserFlags(const QVFC::LIdent& user, int32_t bits)
{
    return m_database->GetStoredProc().ResetCaseFlags(uid, user, bits);
}

int32_t LCaseImpl::GetUserFlags(const QVFC::LIdent& user)
{
    const QVFC::LString sql = "SELECT cu_state FROM QVCaseUser WHERE cu_cuid = " + db_sql_ident(uid) +
                              " AND cu_uuid = " + db_sql_ident(user) + ";";
    return RunOperation(*m_database, "ICase", "GetUserFlags", TransKind::Read, [&](DbOperation& op) {
        IBPP::Statement st = op.NewStatement();
        st->Execute(sql);
        int32_t flags = 0;
        if (st->Fetch())
            st->Get("CU_STATE", flags);
        return flags;
    });
}

int32_t LCaseImpl::Lock(QVFC::LIdent& user)
{
    const QVFC::LString query = "SELECT c_uid, c_state FROM QVCase WHERE c_uid = " + db_sql_ident(uid) +
                                " FOR UPDATE OF c_state WITH LOCK;";
    return RetryOnConflict(*m_database, "Lock", [&] { return LockAttempt(query, user); });
}

int32_t LCaseImpl::LockAttempt(const QVFC::LString& query, const QVFC::LIdent& user)
{
    IDatabase& db = *m_database;
    LockHold hold(db.GetLock());
    RowLockAttempt a(db);
    if (!db.GetStoredProc().RenewCaseLease(uid, user, a.transaction))
        return kLockFailed;
    a.row->Prepare(query);
    a.row->CursorExecute("case_lock");
    // A case that is gone cannot be locked; trying again would not help.
    if (!a.row->Fetch())
        return kLockFailed;
    const int32_t current = ReadLockedState(a, "ICase::Lock");
    if (current & kStateLocked)
        return kAlreadyLocked;
    a.other->Execute("SELECT cu_state FROM QVCaseUser WHERE cu_cuid = " + db_sql_ident(uid) +
                     " AND cu_uuid <> " + db_sql_ident(user) + " AND BIN_And( cu_state, 1 ) <> 0;");
    if (a.other->Fetch())
        return kOpenByOther;
    a.other->Execute(QVFC::LString::MakeFormatted("UPDATE QVCase SET c_state = %d WHERE c_uid = %s;",
                                                  current + kStateLocked, db_sql_ident(uid).c_str()));
    if (!db.GetStoredProc().SetCaseFlags(uid, user, kUserHoldsLock, a.transaction))
        return kLockFailed;
    a.transaction->Commit();
    return kLocked;
}

bool LCaseImpl::Unlock(QVFC::LIdent& user)
{
    const QVFC::LString query = "SELECT c_uid, c_state FROM QVCase WHERE c_uid = " + db_sql_ident(uid) +
                                " FOR UPDATE OF c_state WITH LOCK;";
    return RetryOnConflict(*m_database, "Unlock", [&] { return UnlockAttempt(query, user); });
}

bool LCaseImpl::UnlockAttempt(const QVFC::LString& query, const QVFC::LIdent& user)
{
    IDatabase& db = *m_database;
    LockHold hold(db.GetLock());
    RowLockAttempt a(db);
    a.row->Prepare(query);
    a.row->CursorExecute("case_unlock");
    if (!a.row->Fetch())
        return true;
    const int32_t current = ReadLockedState(a, "ICase::Unlock");
    if (!(current & kStateLocked))
        return true;
    if (!db.GetStoredProc().ResetCaseFlags(uid, user, kUserHoldsLock, a.transaction))
        return false;
    a.other->Execute("UPDATE QVCase SET c_state = BIN_And( c_state, -5 ) WHERE c_uid = " + db_sql_ident(uid) + ";");
    a.transaction->Commit();
    return true;
}

// Membership.

void LCaseImpl::GetQuarrels(std::vector<SQuarrelEntry>& list)
{
    const QVFC::LString sql = "SELECT q_uid, q_name, q_type   FROM QVQuarrelCase, QVQuarrel  WHERE q_uid   = qc_quid "
                              "   AND qc_cuid = " +
                              db_sql_ident(uid) + " AND q_type <> " + db_sql_number(1) + ";";
    RunOperation(*m_database, "ICase", "GetQuarrels", TransKind::Read, [&](DbOperation& op) {
        IBPP::Statement st = op.NewStatement();
        st->Execute(sql);
        while (st->Fetch()) {
            SQuarrelEntry entry;
            int32_t number = 0;
            st->Get("Q_UID", number);
            entry.uid = QuarrelUid(number);
            ReadText(st, "Q_NAME", entry.name);
            st->Get("Q_TYPE", entry.type);
            list.push_back(std::move(entry));
        }
    });
}

bool LCaseImpl::AddQuarrel(const QVFC::LIdent& quarrel)
{
    const QVFC::LString sql = "INSERT INTO QVQuarrelCase ( qc_quid, qc_cuid ) VALUES ( " + db_sql_number(quarrel) +
                              ", " + db_sql_ident(uid) + " );";
    return RunOperation(*m_database, "ICase", "AddQuarrel", TransKind::Write, [&](DbOperation& op) {
        op.NewStatement()->Execute(sql);
        return true;
    });
}

bool LCaseImpl::RemoveQuarrel(const QVFC::LIdent& quarrel)
{
    const QVFC::LString sql = "DELETE FROM QVQuarrelCase WHERE qc_quid = " + db_sql_number(quarrel) +
                              " AND qc_cuid = " + db_sql_ident(uid) + ";";
    return RunOperation(*m_database, "ICase", "RemoveQuarrel", TransKind::Write, [&](DbOperation& op) {
        op.NewStatement()->Execute(sql);
        return true;
    });
}

bool LCaseImpl::AddUser(const QVFC::LIdent& user)
{
    return m_database->GetStoredProc().AddCaseUser(uid, user);
}

bool LCaseImpl::RemoveUser(const QVFC::LIdent& user)
{
    return m_database->GetStoredProc().RemoveCaseUser(uid, user);
}

void LCaseImpl::GetUsers(std::vector<SUserEntry>& list, int32_t bits)
{
    QVFC::LString sql = "SELECT DISTINCT u_uid, u_firstname, u_lastname, u_email ";
    if (bits != 0)
        sql += "  FROM QVUser, QVCaseUser  WHERE u_uid   = cu_uuid    AND cu_cuid = " + db_sql_ident(uid) +
               " AND BIN_And( cu_state, " + db_sql_number(bits) + " ) <> 0";
    else if (state & kStateOpenToAll)
        sql += "  FROM QVUser";
    else
        sql += "  FROM QVUser, QVQuarrelUser, QVQuarrelCase  WHERE u_uid   = qu_uuid    AND qu_quid = qc_quid    "
               "AND qc_cuid = " +
               db_sql_ident(uid);
    sql += ";";
    RunOperation(*m_database, "ICase", "GetUsers", TransKind::Read, [&](DbOperation& op) {
        IBPP::Statement st = op.NewStatement();
        st->Execute(sql);
        while (st->Fetch()) {
            SUserEntry entry;
            ReadIdent(st, "U_UID", entry.uid);
            QVFC::LString first, last, email;
            ReadText(st, "U_FIRSTNAME", first);
            ReadText(st, "U_LASTNAME", last);
            entry.name = FormDisplayName(first, last, QVFC::LString());
            if (entry.name.empty())
                ReadText(st, "U_EMAIL", entry.name);
            list.push_back(std::move(entry));
        }
    });
}

void LCaseImpl::GetUsersEx(std::vector<SUserEntryEx>& list, const QVFC::LIdent* quarrel)
{
    QVFC::LString sql = "SELECT u_uid, u_lastname, u_firstname, u_email, u_username, u_state, u_lastlogin, "
                        "u_loggedin, rl_name ";
    if (!quarrel)
        sql += "FROM QVUser, QVQuarrelCase, QVQuarrelUserRole, QVQuarrel, QVRole "
               "WHERE qur_rluid = rl_uid AND qur_uuid = u_uid AND qur_quid = qc_quid AND qur_quid = q_uid "
               "AND qc_cuid = " +
               db_sql_ident(uid) + " AND rl_type = 0;";
    else
        sql += "FROM QVUser, QVQuarrelUser, QVQuarrelUserRole, QVRole "
               "WHERE qu_uuid = u_uid AND qur_uuid = u_uid AND qur_quid = qu_quid AND rl_uid = qur_rluid "
               "AND rl_type = 0 AND qu_quid = " +
               db_sql_number(*quarrel) + ";";
    RunOperation(*m_database, "ICase", "GetUsersEx", TransKind::Read, [&](DbOperation& op) {
        IBPP::Statement st = op.NewStatement();
        st->Execute(sql);
        while (st->Fetch()) {
            SUserEntryEx entry;
            ReadIdent(st, "U_UID", entry.uid);
            ReadText(st, "U_LASTNAME", entry.lastName);
            ReadText(st, "U_FIRSTNAME", entry.firstName);
            ReadText(st, "U_EMAIL", entry.email);
            ReadText(st, "U_USERNAME", entry.userName);
            QVFC::LString userState;
            ReadText(st, "U_STATE", userState);
            entry.state = FirstCharacter(userState);
            ReadDate(st, "U_LASTLOGIN", entry.lastLogin);
            int16_t loggedIn = 0;
            st->Get("U_LOGGEDIN", loggedIn);
            entry.loggedIn = loggedIn != 0;
            ReadText(st, "RL_NAME", entry.roleName);
            entry.name = FormDisplayName(entry.firstName, entry.lastName, entry.email);
            list.push_back(std::move(entry));
        }
    });
}

void LCaseImpl::GetCaseUserData(std::vector<SCaseUserEntry>& list)
{
    const QVFC::LString sql =
        "SELECT CU_UUID, CU_DATE, CU_STATE FROM QVCASEUSER WHERE (CU_CUID = " + db_sql_ident(uid) + ");";
    RunOperation(*m_database, "ICase", "GetCaseUserData", TransKind::Read, [&](DbOperation& op) {
        IBPP::Statement st = op.NewStatement();
        st->Execute(sql);
        while (st->Fetch()) {
            SCaseUserEntry entry;
            ReadIdent(st, "CU_UUID", entry.userUid);
            ReadDate(st, "CU_DATE", entry.date);
            st->Get("CU_STATE", entry.state);
            list.push_back(std::move(entry));
        }
    });
}

void LCaseImpl::AddCaseUserData(const std::vector<SCaseUserEntry>& list)
{
    // One statement per row: outside the builder's transaction each row
    // commits on its own.
    for (const SCaseUserEntry& entry : list) {
        const QVFC::LString sql = QVFC::LString::MakeFormatted(
            "INSERT INTO QVCaseUser ( cu_cuid, cu_uuid, cu_date, cu_state ) VALUES ( %s, %s, %s, %d );",
            db_sql_ident(uid).c_str(), db_sql_ident(entry.userUid).c_str(), db_sql_date(entry.date).c_str(),
            entry.state);
        RunOperation(*m_database, "ICase", "AddCaseUserData", TransKind::Write,
                     [&](DbOperation& op) { op.NewStatement()->Execute(sql); });
    }
}

}  // namespace QVDB
