// The user object: its row, its lifecycle and its memberships of business
// entities, quarrels, quarrel services and sessions.
#include "repository/firebird/user/luserimpl.h"

#include "repository/firebird/user/user_p.h"

namespace QVDB {

using namespace userdetail;

// Keeps one QVUser row and its link tables in step with the object by building SQL around uid,
// which must be set before a call that names the user. The SQL written here runs in a lambda
// handed to RunOperation together with the method's name and a read or write transaction kind;
// business and session memberships are changed through the stored-procedure object instead. The
// list readers append to the caller's vector and do not clear it. Free text goes in as a statement
// parameter, while link-table identifiers are written into the SQL by Lit and Num.
LUserImpl::LUserImpl(const QVFC::TPtr<IDatabase>& database) : DBImpl(database)
{
    // The factory or the caller sets it; a blank is what an empty code
    // column reads back as.
    state = ' ';
}

LUserImpl::~LUserImpl()
{
    QVFC::LTrace trace("LUserImpl", "~LUserImpl");
    trace.Test("Destroying QVDB::User object %s", name.c_str());
}

// An UPDATE and no INSERT, so the row must exist beforehand. The result true means that the
// statement ran without raising; the number of rows it changed is not looked at.
bool LUserImpl::Store(int32_t /*option*/)
{
    return RunOperation(*m_database, "IUser", "Store", TransKind::Write, [&](DbOperation& op) {
        IBPP::Statement st = op.NewStatement();
        // The nine placeholders are bound by position, counted from 1. A column added in the
        // middle shifts the ones after it, including the row's key at 9.
        st->Prepare("UPDATE QVUser SET u_lastname = ?, u_firstname = ?, u_email = ?, u_username = ?, "
                    "u_password = ?, u_country = ?, u_state = ?, u_legacyguid = ? WHERE u_uid = ?;");
        st->Set(1, lastName);
        st->Set(2, firstName);
        st->Set(3, email);
        st->Set(4, userName);
        // The stored form as held, never deciphered here.
        st->Set(5, password.GetText());
        st->Set(6, country);
        st->Set(7, OneCharacter(state));
        // SQL keeps NULL and an empty text apart: a user without a legacy GUID is found by IS
        // NULL, not by a comparison with ''.
        if (legacyGuid.empty())
            st->SetNull(8);
        else
            st->Set(8, legacyGuid);
        st->Set(9, db_hex_ident(uid));
        st->Execute();
        return true;
    });
}

bool LUserImpl::Delete()
{
    // One transaction for both, so that a user whose row stays keeps its
    // preferences.
    RunOperation(*m_database, "IUser", "Delete", TransKind::Write, [&](DbOperation& op) {
        IBPP::Statement st = op.NewStatement();
        st->Execute("DELETE FROM QVUserPref WHERE up_uuid = " + Lit(uid) + ";");
        st->Prepare("DELETE FROM QVUser WHERE u_uid = ?;");
        st->Set(1, db_hex_ident(uid));
        st->Execute();
    });
    // A failure leaves through the exception RunOperation raises, so this line is reached only
    // when both deletes went through.
    return true;
}

void LUserImpl::Logoff()
{
    // Only the mark in the row is cleared; m_openCases is left as it is, and cases are closed one
    // by one through CloseCase.
    RunOperation(*m_database, "IUser", "Logoff", TransKind::Write, [&](DbOperation& op) {
        op.NewStatement()->Execute("UPDATE QVUser SET u_loggedin = 0 WHERE u_uid = " + Lit(uid) + ";");
    });
}

// Goes in the map's key order: with "a", "b" and "c", a failure on "b" means "c" is not tried.
// Keys the map lacks are not removed here.
void LUserImpl::SetAllPrefs(const std::map<QVFC::LString, QVFC::LString>& prefs)
{
    // Each pair is a store of its own; the first failure ends the loop.
    for (const auto& [key, value] : prefs)
        SetPref(key, value);
}

// Memberships.

void LUserImpl::GetBusinesses(std::vector<SBusinessEntry>& list)
{
    // The first condition ties each membership to its own entity; without it the user's
    // memberships would be paired with every entity in the table.
    const std::string sql = "SELECT be_uid, be_displayname FROM QVBusinessEntityUser, QVBusinessEntity "
                            "WHERE beu_beuid = be_uid AND beu_uuid = " +
                            Lit(uid) + ";";
    RunOperation(*m_database, "IUser", "GetBusinesses", TransKind::Read, [&](DbOperation& op) {
        IBPP::Statement st = op.NewStatement();
        st->Execute(sql);
        while (st->Fetch()) {
            // A fresh entry per row, so nothing carries over from the row before.
            SBusinessEntry entry;
            entry.uid = ReadHexIdent(st, "BE_UID");
            ReadText(st, "BE_DISPLAYNAME", entry.name);
            list.push_back(std::move(entry));
        }
    });
}

bool LUserImpl::AddBusiness(const QVFC::LIdent& business)
{
    // The business goes first and the user second. The result is the procedure call's own answer,
    // unlike the constant true of AddQuarrel.
    return m_database->GetStoredProc().AddBusinessUser(business, uid);
}

bool LUserImpl::RemoveBusiness(const QVFC::LIdent& business)
{
    return m_database->GetStoredProc().RemoveBusinessUser(business, uid);
}

namespace {

// Shared by both quarrel lists. The query must deliver the columns Q_UID, Q_NAME and Q_TYPE, which
// are read by name, and method is the name a failure is reported under.
void ReadQuarrels(IDatabase& db, const char* method, const std::string& sql, std::vector<SQuarrelEntry>& list)
{
    RunOperation(db, "IUser", method, TransKind::Read, [&](DbOperation& op) {
        IBPP::Statement st = op.NewStatement();
        st->Execute(sql);
        while (st->Fetch()) {
            SQuarrelEntry entry;
            // Quarrels are keyed by a number in the tables; QuarrelUid makes the identifier from
            // it, and Num goes the other way when SQL is built.
            entry.uid = QuarrelUid(Int(st, "Q_UID"));
            ReadText(st, "Q_NAME", entry.name);
            entry.type = Int(st, "Q_TYPE");
            list.push_back(std::move(entry));
        }
    });
}

}  // namespace

// Quarrels of type 1 are left out, and so is one whose type is NULL, because NULL <> 1 is not true
// in SQL.
void LUserImpl::GetQuarrels(std::vector<SQuarrelEntry>& list)
{
    ReadQuarrels(*m_database, "GetQuarrels",
                 "SELECT q_uid, q_name, q_type FROM QVQuarrelUser, QVQuarrel WHERE qu_quid = q_uid AND qu_uuid = " +
                     Lit(uid) + " AND q_type <> 1;",
                 list);
}

// Needs both links, the user's to the quarrel and the quarrel's to the session. The type test is
// narrower than in GetQuarrels: a quarrel of type 2 is listed there but not here.
void LUserImpl::GetSessionQuarrels(const QVFC::LIdent& session, std::vector<SQuarrelEntry>& list)
{
    ReadQuarrels(*m_database, "GetSessionQuarrels",
                 "SELECT q_uid, q_name, q_type FROM QVSessionQuarrel, QVQuarrelUser, QVQuarrel "
                 "WHERE qu_quid = q_uid AND sq_quid = q_uid AND qu_uuid = " +
                     Lit(uid) + " AND sq_snuid = " + Lit(session) + " AND q_type = 0;",
                 list);
}

bool LUserImpl::AddQuarrel(const QVFC::LIdent& quarrel)
{
    return RunOperation(*m_database, "IUser", "AddQuarrel", TransKind::Write, [&](DbOperation& op) {
        op.NewStatement()->Execute("INSERT INTO QVQuarrelUser (qu_quid, qu_uuid) VALUES (" + Num(quarrel) + ", " +
                                   Lit(uid) + ");");
        return true;
    });
}

// A DELETE that matches no row is no error in SQL, so a user who was not a member gets true as
// well.
bool LUserImpl::RemoveQuarrel(const QVFC::LIdent& quarrel)
{
    return RunOperation(*m_database, "IUser", "RemoveQuarrel", TransKind::Write, [&](DbOperation& op) {
        op.NewStatement()->Execute("DELETE FROM QVQuarrelUser WHERE qu_quid = " + Num(quarrel) +
                                   " AND qu_uuid = " + Lit(uid) + ";");
        return true;
    });
}

void LUserImpl::GetQuarrelServices(const QVFC::LIdent& quarrel, std::vector<SServiceEntry>& list)
{
    const std::string sql = "SELECT s_uid, s_name, s_type, s_state FROM QVQuarrelUserService, QVService "
                            "WHERE s_uid = qus_suid AND qus_uuid = " +
                            Lit(uid) + " AND qus_quid = " + Num(quarrel) + ";";
    RunOperation(*m_database, "IUser", "GetQuarrelServices", TransKind::Read, [&](DbOperation& op) {
        IBPP::Statement st = op.NewStatement();
        st->Execute(sql);
        while (st->Fetch()) {
            SServiceEntry entry;
            ReadText(st, "S_UID", entry.uid);
            ReadText(st, "S_NAME", entry.name);
            // Shared by both columns. Get returns true for NULL, in which case the entry keeps its
            // initial value; without that test a NULL S_STATE would take over the code just read
            // from S_TYPE.
            std::string code;
            if (!st->Get("S_TYPE", code))
                entry.type = RequiredFirst(code, "S_TYPE");
            if (!st->Get("S_STATE", code))
                entry.state = RequiredFirst(code, "S_STATE");
            list.push_back(std::move(entry));
        }
    });
}

bool LUserImpl::AddQuarrelService(const QVFC::LIdent& quarrel, QVFC::LString serviceId)
{
    return RunOperation(*m_database, "IUser", "AddQuarrelService", TransKind::Write, [&](DbOperation& op) {
        IBPP::Statement st = op.NewStatement();
        // The service identifier is text from the caller, so it is bound as a parameter and a
        // quote in it needs no escaping.
        st->Prepare("INSERT INTO QVQuarrelUserService (qus_quid, qus_uuid, qus_suid) VALUES (" + Num(quarrel) +
                    ", " + Lit(uid) + ", ?);");
        st->Set(1, serviceId);
        st->Execute();
        return true;
    });
}

bool LUserImpl::RemoveQuarrelService(const QVFC::LIdent& quarrel, QVFC::LString serviceId)
{
    return RunOperation(*m_database, "IUser", "RemoveQuarrelService", TransKind::Write, [&](DbOperation& op) {
        IBPP::Statement st = op.NewStatement();
        st->Prepare("DELETE FROM QVQuarrelUserService WHERE qus_quid = " + Num(quarrel) + " AND qus_uuid = " +
                    Lit(uid) + " AND qus_suid = ?;");
        st->Set(1, serviceId);
        st->Execute();
        return true;
    });
}

void LUserImpl::GetSessions(bool includeClosed, std::vector<SSessionEntry>& list)
{
    // No DISTINCT: a session reached through two quarrels comes twice.
    std::string sql = "SELECT sn_uid, sn_name FROM QVSession, QVSessionQuarrel, QVQuarrelUser "
                      "WHERE qu_quid = sq_quid AND sq_snuid = sn_uid AND qu_uuid = " +
                      Lit(uid);
    // Must be appended before the closing semicolon. The test also leaves out sessions whose
    // sn_closed is NULL.
    if (!includeClosed)
        sql += " AND sn_closed = 0";
    sql += ";";
    RunOperation(*m_database, "IUser", "GetSessions", TransKind::Read, [&](DbOperation& op) {
        IBPP::Statement st = op.NewStatement();
        st->Execute(sql);
        while (st->Fetch()) {
            SSessionEntry entry;
            entry.uid = ReadHexIdent(st, "SN_UID");
            ReadText(st, "SN_NAME", entry.name);
            list.push_back(std::move(entry));
        }
    });
}

bool LUserImpl::AddSession(const QVFC::LIdent& session)
{
    return m_database->GetStoredProc().AddSessionUser(session, uid);
}

bool LUserImpl::RemoveSession(const QVFC::LIdent& session)
{
    return m_database->GetStoredProc().RemoveSessionUser(session, uid);
}

std::vector<QVFC::LIdent> LUserImpl::GetOpenCases()
{
    // In the one order every holder takes the two locks.
    LockHold hold(m_database->GetLock());
    LockHold openHold(m_openCasesLock);
    // The copy is made before the two holds are released, so the caller can walk it while other
    // threads open and close cases.
    return m_openCases;
}

}  // namespace QVDB
