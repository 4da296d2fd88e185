// The stored-procedure calls.
#include "repository/firebird/storedproc.h"

#include "repository/firebird/database.h"
#include "repository/firebird/dbhelpers.h"

namespace QVDB {

QVFC::LString StoredProc::CallText(const char* column, const char* proc, const QVFC::LIdent& a,
                                   const QVFC::LIdent& b)
{
    return QVFC::LString::MakeFormatted("SELECT %s FROM %s( %s, %s );", column, proc, db_sql_ident(a).c_str(),
                                        db_sql_ident(b).c_str());
}

int32_t StoredProc::Call(const char* method, const QVFC::LString& sql, const char* column, int32_t none,
                         const IBPP::Transaction& tr)
{
    return RunOperation(
        m_db, "StoredProc", method, TransKind::Write,
        [&](DbOperation& op) {
            IBPP::Statement st = op.NewStatement();
            st->Prepare(sql);
            st->Execute();
            int32_t value = none;
            if (st->Fetch()) {
                value = 0;
                st->Get(column, value);
            }
            return value;
        },
        tr);
}

bool StoredProc::CallSuccess(const char* method, const char* proc, const QVFC::LIdent& a, const QVFC::LIdent& b,
                             const IBPP::Transaction& tr)
{
    return Call(method, CallText("success", proc, a, b), "SUCCESS", 0, tr) != 0;
}

bool StoredProc::AddCaseUser(const QVFC::LIdent& caseId, const QVFC::LIdent& user, const IBPP::Transaction& tr)
{
    return CallSuccess("AddCaseUser", "sp_AddCaseUser", caseId, user, tr);
}

bool StoredProc::RemoveCaseUser(const QVFC::LIdent& caseId, const QVFC::LIdent& user, const IBPP::Transaction& tr)
{
    return CallSuccess("RemoveCaseUser", "sp_RemoveCaseUser", caseId, user, tr);
}

bool StoredProc::AddBusinessUser(const QVFC::LIdent& business, const QVFC::LIdent& user,
                                 const IBPP::Transaction& tr)
{
    return CallSuccess("AddBusinessUser", "sp_AddBusinessUser", business, user, tr);
}

bool StoredProc::RemoveBusinessUser(const QVFC::LIdent& business, const QVFC::LIdent& user,
                                    const IBPP::Transaction& tr)
{
    return CallSuccess("RemoveBusinessUser", "sp_RemoveBusinessUser", business, user, tr);
}

bool StoredProc::AddSessionUser(const QVFC::LIdent& session, const QVFC::LIdent& user, const IBPP::Transaction& tr)
{
    return CallSuccess("AddSessionUser", "sp_AddSessionUser", session, user, tr);
}

bool StoredProc::RemoveSessionUser(const QVFC::LIdent& session, const QVFC::LIdent& user,
                                   const IBPP::Transaction& tr)
{
    return CallSuccess("RemoveSessionUser", "sp_RemoveSessionUser", session, user, tr);
}

int32_t StoredProc::GetImplicitBusinessRole(const QVFC::LIdent& business, const QVFC::LIdent& user,
                                            const IBPP::Transaction& tr)
{
    return Call("GetImplicitBusinessRole", CallText("rl_uid", "sp_GetImplicitBusinessRole", business, user),
                "RL_UID", -1, tr);
}

int32_t StoredProc::GetImplicitCaseRole(const QVFC::LIdent& caseId, const QVFC::LIdent& user,
                                        const IBPP::Transaction& tr)
{
    return Call("GetImplicitCaseRole", CallText("rl_uid", "sp_GetImplicitCaseRole", caseId, user), "RL_UID", -1,
                tr);
}

bool StoredProc::SetCaseFlags(const QVFC::LIdent& caseId, const QVFC::LIdent& user, int32_t flags,
                              const IBPP::Transaction& tr)
{
    const QVFC::LString sql = QVFC::LString::MakeFormatted("SELECT success FROM sp_SetCaseFlags( %s, %s, %d );",
                                                           db_sql_ident(caseId).c_str(), db_sql_ident(user).c_str(),
                                                           flags);
    return Call("SetCaseFlags", sql, "SUCCESS", 0, tr) != 0;
}

bool StoredProc::ResetCaseFlags(const QVFC::LIdent& caseId, const QVFC::LIdent& user, int32_t flags,
                                const IBPP::Transaction& tr)
{
    const QVFC::LString sql = QVFC::LString::MakeFormatted("SELECT success FROM sp_ResetCaseFlags( %s, %s, %d );",
                                                           db_sql_ident(caseId).c_str(), db_sql_ident(user).c_str(),
                                                           flags);
    return Call("ResetCaseFlags", sql, "SUCCESS", 0, tr) != 0;
}

bool StoredProc::RenewCaseLease(const QVFC::LIdent& caseId, const QVFC::LIdent& user, const IBPP::Transaction& tr)
{
    const QVFC::LString sql = QVFC::LString::MakeFormatted("SELECT success FROM sp_RenewCaseLease( %s, %s, 30);",
                                                           db_sql_ident(caseId).c_str(), db_sql_ident(user).c_str());
    return Call("RenewCaseLease", sql, "SUCCESS", 0, tr) != 0;
}

}  // namespace QVDB
