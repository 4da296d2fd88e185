// The user object's cases: the cases it may see, its case-user row and bits,
// and opening and closing a case.
#include "repository/firebird/ifactorybuilder.h"
#include "repository/firebird/user/luserimpl.h"
#include "repository/firebird/user/user_p.h"

#include <algorithm>

namespace QVDB {

using namespace userdetail;

namespace {

// Both case queries select this one list, because the parts of a UNION must agree in their
// columns. ReadCases fetches them by name, so a column dropped here has to go there too.
constexpr char kCaseColumns[] = "c_uid, c_number, c_name, c_location, c_comment, c_clientref, c_state";

// SQL code of a deadlock or update conflict, after which opening starts over.
constexpr int32_t kSqlDeadlock = -913;

// For statements run directly on the attempt's transaction, whose IBPP exception arrives
// unconverted.
bool IsDeadlock(const IBPP::Exception& e)
{
    return e.SqlCode() == kSqlDeadlock;
}

// A stored-procedure call on the attempt's transaction reports the kit's
// error as a repository exception with the SQL code as sub-code.
bool IsDeadlock(const Exception& e)
{
    // The category has to match as well as the number, since a sub-code means an SQL code only
    // within the system category.
    return e.GetCategory() == kCategorySystem && e.GetSubCode() == kSqlDeadlock;
}

// This back end serves network repositories only; none of them is an
// offline copy.
bool IsOfflineRepository(IRepository& /*repository*/)
{
    // With false here, the offline bit of a case-user row refuses opening whenever the builder
    // yields a repository.
    return false;
}

}  // namespace

bool LUserImpl::SetCaseFlags(const QVFC::LIdent& caseUid, int32_t bits)
{
    // Case first, user second: both are LIdent, so swapped arguments would still compile. No
    // transaction is passed, unlike in OpenCaseAttempt, so the change is not tied to a transaction
    // of this object.
    return m_database->GetStoredProc().SetCaseFlags(caseUid, uid, bits);
}

bool LUserImpl::ResetCaseFlags(const QVFC::LIdent& caseUid, int32_t bits)
{
    return m_database->GetStoredProc().ResetCaseFlags(caseUid, uid, bits);
}

bool LUserImpl::AddCase(const QVFC::LIdent& caseUid)
{
    return m_database->GetStoredProc().AddCaseUser(caseUid, uid);
}

bool LUserImpl::RemoveCase(const QVFC::LIdent& caseUid)
{
    return m_database->GetStoredProc().RemoveCaseUser(caseUid, uid);
}

// Answers 0 both when the user has no row for the case and when the row has no bit set; callers
// cannot tell the two apart.
int32_t LUserImpl::GetCaseFlags(const QVFC::LIdent& caseUid)
{
    const std::string sql =
        "SELECT cu_state FROM QVCaseUser WHERE cu_cuid = " + Lit(caseUid) + " AND cu_uuid = " + Lit(uid) + ";";
    return RunOperation(*m_database, "IUser", "GetCaseFlags", TransKind::Read, [&](DbOperation& op) {
        IBPP::Statement st = op.NewStatement();
        st->Execute(sql);
        int32_t bits = 0;
        if (st->Fetch())
            st->Get("CU_STATE", bits);
        return bits;
    });
}

// Runs one of the case queries and appends a record per row. The list is not cleared first, so
// entries the caller already has stay in front.
void LUserImpl::ReadCases(const char* method, const QVFC::LString& sql, const std::vector<QVFC::LString>& params,
                          std::vector<SCaseEntry>& list)
{
    RunOperation(*m_database, "IUser", method, TransKind::Read, [&](DbOperation& op) {
        IBPP::Statement st = op.NewStatement();
        st->Prepare(sql);
        // Parameters count from 1 and the vector from 0: params[0] fills the first question mark.
        for (size_t i = 0; i < params.size(); ++i)
            st->Set(static_cast<int>(i + 1), params[i]);
        st->Execute();
        while (st->Fetch()) {
            SCaseEntry entry;
            entry.uid = ReadHexIdent(st, "C_UID");
            ReadText(st, "C_NUMBER", entry.number);
            ReadText(st, "C_NAME", entry.name);
            ReadText(st, "C_LOCATION", entry.location);
            ReadText(st, "C_CLIENTREF", entry.clientRef);
            // The blob belongs to this operation's transaction, so its text is copied out while
            // the row is current. Get answers true for a null, and then the comment stays as
            // constructed.
            IBPP::Blob comment = IBPP::BlobFactory(op.Database().GetClientDatabase(), op.Transaction());
            if (!st->Get("C_COMMENT", comment))
                db_blob2string(comment, entry.comment);
            entry.state = Int(st, "C_STATE");
            list.push_back(std::move(entry));
        }
    });
}

// Flags of 0 ask for what the user may see, without a look at the case-user rows; any other value
// asks for cases whose case-user row has at least one of the given bits.
void LUserImpl::GetCases(std::vector<SCaseEntry>& list, int32_t flags)
{
    const std::string cols = kCaseColumns;
    std::string sql;
    if (flags == 0) {
        // The cases of the user's quarrels (case quarrels too) and every case
        // open to all.
        sql = "SELECT DISTINCT " + cols + " FROM QVCase, QVQuarrelUser, QVQuarrelCase "
              "WHERE c_uid = qc_cuid AND qu_quid = qc_quid AND qu_uuid = " + Lit(uid) +
              " UNION SELECT DISTINCT " + cols + " FROM QVCase WHERE BIN_AND(c_state, 2) <> 0;";
    } else {
        // One common bit is enough: with flags 5 a row of cu_state 4 matches, since 4 AND 5 is 4,
        // while cu_state 2 gives 0 and is left out. A case open to all is listed here only if the
        // user has a row for it.
        sql = "SELECT DISTINCT " + cols + " FROM QVCase, QVCaseUser WHERE c_uid = cu_cuid AND cu_uuid = " +
              Lit(uid) + " AND BIN_AND(cu_state, " + db_sql_number(flags) + ") <> 0;";
    }
    ReadCases("GetCases", sql, {}, list);
}

// Collects the cases on which the user is granted one permission, over three routes joined by
// UNION, which also drops a case found by more than one of them. The grant's state is not looked
// at; a row in QVRolePermission is enough.
void LUserImpl::GetCasesWithPerm(const SPermissionEntry& permission, std::vector<SCaseEntry>& list)
{
    const std::string cols = kCaseColumns;
    const std::string user = Lit(uid);
    // Two question marks, and the text is used once in each of the three parts, which makes six
    // parameters in the statement.
    const std::string grant = " AND rp_suid = ? AND rp_pmuid = ?";
    const std::string sql =
        // Through a role the user holds in a quarrel of the case.
        "SELECT DISTINCT " + cols + " FROM QVCase, QVQuarrelUserRole, QVQuarrelCase, QVRolePermission "
        "WHERE c_uid = qc_cuid AND qur_quid = qc_quid AND rp_rluid = qur_rluid AND qur_uuid = " + user + grant +
        // The ordinary quarrels of the user, by a business role's grant.
        " UNION SELECT DISTINCT " + cols + " FROM QVCase, QVQuarrel, QVQuarrelCase, QVQuarrelUser, "
        "QVBusinessUserRole, QVRolePermission WHERE qc_cuid = c_uid AND qc_quid = qu_quid AND q_uid = qc_quid "
        "AND bur_uuid = qu_uuid AND bur_rluid = rp_rluid AND q_type = 0 AND BIN_AND(c_state, 2) = 0 "
        "AND qu_uuid = " + user + grant +
        // Every case open to all, by a business role's grant.
        " UNION SELECT DISTINCT " + cols + " FROM QVCase, QVBusinessUserRole, QVRolePermission "
        "WHERE BIN_AND(c_state, 2) <> 0 AND bur_rluid = rp_rluid AND bur_uuid = " + user + grant + ";";
    std::vector<QVFC::LString> params;
    // One round per part of the UNION: parameters 1, 3 and 5 are the service, 2, 4 and 6 the
    // permission. A part added or removed above must change this count.
    for (int i = 0; i < 3; ++i) {
        params.push_back(permission.serviceId);
        params.push_back(permission.permissionId);
    }
    ReadCases("GetCasesWithPerm", sql, params, list);
}

// Repeats OpenCaseAttempt until it reaches an answer. Refusals come back as result codes; only
// errors leave as exceptions.
int32_t LUserImpl::OpenCase(const QVFC::LIdent& caseUid)
{
    QVFC::LTrace trace("IUser", "OpenCase");
    const QVFC::LString stateSql =
        "SELECT cu_state FROM QVCaseUser WHERE cu_cuid = " + Lit(caseUid) + " AND cu_uuid = " + Lit(uid) + ";";
    // WITH LOCK makes Firebird lock the row when it is fetched, not when the statement is
    // executed.
    const QVFC::LString lockSql =
        "SELECT c_uid, c_state FROM QVCase WHERE c_uid = " + Lit(caseUid) + " FOR UPDATE OF c_state WITH LOCK;";
    try {
        // Held across every attempt.
        LockHold hold(m_database->GetLock());
        // Only a starting value: it is returned solely after an attempt has answered true, and
        // each such path sets it.
        int32_t result = kOpenCaseNoCase;
        for (int attempt = 0; attempt < kOpenCaseAttempts; ++attempt) {
            if (OpenCaseAttempt(caseUid, stateSql, lockSql, result))
                return result;
        }
        trace.Error("gave up after %d deadlocks", kOpenCaseAttempts);
        return kOpenCaseFailed;
    } catch (const IBPP::Exception& e) {
        // Errors from outside the attempt's own handling are converted here; those already in
        // repository form pass the next handler unchanged, as the last one would otherwise turn
        // them into the unknown category.
        ThrowDatabaseEx("IUser::OpenCase", e);
    } catch (const Exception&) {
        throw;
    } catch (...) {
        // Reported as the unknown-category exception.
        ThrowUnknownEx("IUser::OpenCase");
    }
}

// One try at opening. True means that result holds the final answer, false that a deadlock ended
// an own transaction and the caller may try again.
bool LUserImpl::OpenCaseAttempt(const QVFC::LIdent& caseUid, const QVFC::LString& stateSql,
                                const QVFC::LString& lockSql, int32_t& result)
{
    constexpr char where[] = "IUser::OpenCase";
    IDatabase& db = *m_database;
    LockHold hold(db.GetLock());
    IBPP::Transaction tr;
    bool own = false;
    // Rolls an own transaction back on a refusal; an error's way only
    // releases it, which abandons it.
    auto rollback = [&] {
        // A joined transaction is left alone, since ending it would also undo the work of its
        // owner.
        if (own && tr && tr->Started()) {
            try {
                tr->Rollback();
            } catch (const IBPP::Exception&) {
                // Released without a commit all the same.
            }
        }
    };
    try {
        // A joined transaction is neither started nor committed here, so the open flag lasts only
        // if its owner commits.
        if (db.GetState() == 1 && db.GetExternalTransaction()) {
            tr = db.GetExternalTransaction();
        } else {
            // Each attempt makes a new transaction, as the one that met the deadlock is given up.
            tr = db.MakeTransaction(TransKind::External);
            tr->Start();
            own = true;
        }
        IBPP::Statement st = IBPP::StatementFactory(db.GetClientDatabase(), tr);
        StoredProc& sp = db.GetStoredProc();

        // The lease is renewed in the same transaction as all that follows, so a later refusal
        // that rolls back an own transaction takes the renewal back too.
        if (!sp.RenewCaseLease(caseUid, uid, tr)) {
            rollback();
            result = kOpenCaseFailed;
            return true;
        }
        st->Execute(stateSql);
        // Without a row there are no bits to object to, and opening goes on.
        if (st->Fetch()) {
            int32_t bits = 0;
            if (st->Get(1, bits)) {
                rollback();
                ThrowMiscEx(where, kCodeUnexpectedNull, "Unexpected NULL in Case User State field");
            }
            // The order of the tests decides the answer: a row with both the lock and the open bit
            // is reported as locked, not as already open.
            if (bits & kCaseUserLock) {
                rollback();
                result = kOpenCaseLocked;
                return true;
            }
            if (bits & kCaseUserOffline) {
                IFactoryBuilder* builder = db.GetBuilder();
                QVFC::TPtr<IRepository> repository = builder ? builder->GetRepository() : nullptr;
                if (repository && !IsOfflineRepository(*repository)) {
                    rollback();
                    result = kOpenCaseOffline;
                    return true;
                }
            }
            // This is the database's view. The list m_openCases is not asked, so a flag set
            // through another user object counts as well.
            if (bits & kCaseUserOpen) {
                rollback();
                result = kOpenCaseAlreadyOpen;
                return true;
            }
        }
        // The same statement object is used again for the locking query, so its first cursor is
        // closed.
        st->Close();

        // Locks the case's row until the transaction ends, against other
        // openers and the case's own locking.
        st->Prepare(lockSql);
        st->CursorExecute("case_open");
        if (!st->Fetch()) {
            result = kOpenCaseNoCase;
            return true;
        }
        // The text itself is not used; the column is read only to find out whether it is null.
        std::string caseText;
        if (st->Get(1, caseText)) {
            rollback();
            ThrowMiscEx(where, kCodeUnexpectedNull, "Unexpected NULL in Case UID field");
        }
        int32_t caseState = 0;
        if (st->Get(2, caseState)) {
            rollback();
            ThrowMiscEx(where, kCodeUnexpectedNull, "Unexpected NULL in Case State field");
        }
        // Tested only after the row is locked, so that the state cannot change between this test
        // and the end of the transaction.
        if (caseState & kCaseLocked) {
            rollback();
            result = kOpenCaseLocked;
            return true;
        }
        // Uses the transaction that holds the row lock; on another one the flag could be stored
        // without the checks still being in force.
        if (!sp.SetCaseFlags(caseUid, uid, kCaseUserOpen, tr)) {
            rollback();
            result = kOpenCaseFailed;
            return true;
        }
        if (own)
            tr->Commit();
        result = kOpenCaseOpened;
        // Reached only after an own commit has succeeded, so a failing commit leaves no entry.
        // Taken inside the database lock, in the same order as in CloseCase; the reverse order in
        // one place could block both threads.
        LockHold openHold(m_openCasesLock);
        // Kept once per case, because CloseCase erases a single entry.
        if (std::find(m_openCases.begin(), m_openCases.end(), caseUid) == m_openCases.end())
            m_openCases.push_back(caseUid);
        return true;
    } catch (const IBPP::Exception& e) {
        // Starting over on the external transaction would meet the same
        // conflict: it cannot end while its owner waits here.
        if (IsDeadlock(e) && own)
            return false;
        QVFC::LTrace trace("IUser", "OpenCase");
        trace.Error("IBPP::Exception - %s", e.what());
        ThrowDatabaseEx(where, e);
    } catch (const Exception& e) {
        if (IsDeadlock(e) && own)
            return false;
        throw;
    }
}

// Clears the open flag only for a case this object has opened itself; for any other it does
// nothing and answers true.
bool LUserImpl::CloseCase(const QVFC::LIdent& caseUid)
{
    QVFC::LTrace trace("IUser", "CloseCase");
    trace.Test("User '%s' closing case %s", userName.c_str(), caseUid.ToCode().c_str());
    bool result = true;
    LockHold hold(m_database->GetLock());
    LockHold openHold(m_openCasesLock);
    const auto it = std::find(m_openCases.begin(), m_openCases.end(), caseUid);
    if (it != m_openCases.end()) {
        // Forgotten whatever the procedure answers; a failure leaves it.
        result = m_database->GetStoredProc().ResetCaseFlags(caseUid, uid, kCaseUserOpen);
        m_openCases.erase(it);
    }
    return result;
}

}  // namespace QVDB
