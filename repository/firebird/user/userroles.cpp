// The user object's roles and permissions in business entities and on cases.
#include "repository/firebird/ifactorybuilder.h"
#include "repository/firebird/irole.h"
#include "repository/firebird/user/luserimpl.h"
#include "repository/firebird/user/user_p.h"

#include <stdexcept>

namespace QVDB {

using namespace userdetail;

namespace {

// The role every user holds on a case open to all.
constexpr int32_t kOpenCaseRole = 1;
// Grant state of every open-case permission.
constexpr int32_t kOpenCaseGrantState = 3;

// ReadPermission fetches these by name, so a query that does not use this list must still deliver
// all four names, as the open-case query in GetCasePerms does with its alias for rp_state.
constexpr char kPermColumns[] = "pm_suid, pm_uid, pm_name, rp_state";

// Turns the current row into an entry. The caller must have fetched it already.
SPermissionEntry ReadPermission(const IBPP::Statement& st)
{
    SPermissionEntry entry;
    ReadText(st, "PM_SUID", entry.serviceId);
    ReadText(st, "PM_UID", entry.permissionId);
    ReadText(st, "PM_NAME", entry.name);
    entry.state = Int(st, "RP_STATE");
    return entry;
}

// Appends to the list without clearing it. Every row becomes its own entry, so a permission
// granted by two roles appears twice; GetAllCasePerms merges such rows itself.
void ReadPermissions(IBPP::Statement& st, const std::string& sql, std::vector<SPermissionEntry>& list)
{
    st->Execute(sql);
    while (st->Fetch())
        list.push_back(ReadPermission(st));
}

}  // namespace

// Works on the caller's statement, within the caller's transaction. A case that does not exist
// gives false as well, and the callers then take the way through quarrels.
bool LUserImpl::IsOpenToAll(IBPP::Statement& st, const QVFC::LIdent& caseUid)
{
    st->Execute("SELECT c_state FROM QVCase WHERE c_uid = " + Lit(caseUid) + " AND BIN_AND(c_state, 2) <> 0;");
    const bool open = st->Fetch();
    // Frees the statement for the query the caller runs next on the same object.
    st->Close();
    return open;
}

// Expects an executed query that yields RL_UID, RL_NAME and RL_TYPE. It fetches one row and
// ignores further ones; no row gives a null role.
QVFC::TPtr<IRole> LUserImpl::ReadRole(IBPP::Statement& st)
{
    if (!st->Fetch())
        return nullptr;
    // Role objects are the role factory's, bound to the same database object.
    IFactoryBuilder* builder = m_database->GetBuilder();
    QVFC::TPtr<IFactory> factory = builder ? builder->GetFactory(eRoleFactory) : nullptr;
    QVFC::TPtr<IEntity> entity = factory ? factory->Create() : nullptr;
    // Each step above passes a null on, and the cast of a null or of an entity of another kind is
    // null too, so the single test below covers them all.
    QVFC::TPtr<IRole> role = dynamic_cast<IRole*>(entity.get());
    // An exception rather than null, since null already tells the caller that the user has no
    // role.
    if (!role)
        throw std::logic_error("no role factory");
    // The row's values overwrite those of the new role object; a null number or type becomes 0.
    role->number = Int(st, "RL_UID");
    ReadText(st, "RL_NAME", role->name);
    role->type = Int(st, "RL_TYPE");
    return role;
}

bool LUserImpl::SetBusinessRole(const QVFC::LIdent& business, int32_t role)
{
    // Only the user's named role is replaced; the implicit one stays.
    const std::string sql = "UPDATE QVBusinessUserRole SET bur_rluid = " + db_sql_number(role) +
                            " WHERE bur_beuid = " + Lit(business) + " AND bur_uuid = " + Lit(uid) +
                            " AND bur_rluid IN (SELECT rl_uid FROM QVRole WHERE rl_type = 0);";
    // True means that the statement ran. An UPDATE creates no row, so for a user without a named
    // role in this entity nothing changes and the answer is still true.
    return RunOperation(*m_database, "IUser", "SetBusinessRole", TransKind::Write, [&](DbOperation& op) {
        op.NewStatement()->Execute(sql);
        return true;
    });
}

// The condition rl_type = 0 leaves out the implicit role, which holds individually set permissions
// and is read by GetBusinessPerms.
QVFC::TPtr<IRole> LUserImpl::GetBusinessRole(const QVFC::LIdent& business)
{
    const std::string sql = "SELECT rl_uid, rl_name, rl_type FROM QVBusinessUserRole, QVRole "
                            "WHERE bur_rluid = rl_uid AND bur_beuid = " +
                            Lit(business) + " AND bur_uuid = " + Lit(uid) + " AND rl_type = 0;";
    return RunOperation(*m_database, "IUser", "GetBusinessRole", TransKind::Read, [&](DbOperation& op) {
        IBPP::Statement st = op.NewStatement();
        st->Execute(sql);
        return ReadRole(st);
    });
}

// Replaces all permissions granted to the user individually. They hang on an implicit role, one
// for the given business entity or case, so that grants by named roles stay untouched. The lookup
// of the role, the deletion and the inserts share one transaction: an error midway must not leave
// half a list.
bool LUserImpl::SetImplicitPerms(const char* method, const QVFC::LIdent& scope, bool onCase,
                                 const std::vector<SPermissionEntry>& list)
{
    return RunOperation(*m_database, "IUser", method, TransKind::Write, [&](DbOperation& op) {
        StoredProc& sp = op.Database().GetStoredProc();
        // The scope is a case or a business entity depending on onCase; the identifier alone does
        // not show which. The transaction is handed over so that the lookup belongs to the same
        // unit of work as the inserts.
        const int32_t role = onCase ? sp.GetImplicitCaseRole(scope, uid, op.Transaction())
                                    : sp.GetImplicitBusinessRole(scope, uid, op.Transaction());
        // A negative number is the procedure's refusal, while 0 would pass as a role. The rollback
        // is explicit because returning false is no error to the operation, and nothing the lookup
        // did should remain.
        if (role < 0) {
            op.Rollback();
            return false;
        }
        IBPP::Statement st = op.NewStatement();
        // Runs before the inserts and for an empty list too, which is how a caller takes all
        // individual permissions away.
        st->Execute("DELETE FROM QVRolePermission WHERE rp_rluid = " + db_sql_number(role) + ";");
        // Prepared once and executed per entry with new values. The name of an entry is not
        // stored, as it comes from QVPermission on reading.
        st->Prepare("INSERT INTO QVRolePermission ( rp_rluid, rp_suid, rp_pmuid, rp_state )      VALUES"
                    "                  ( ?, ?, ?, ? );");
        for (const SPermissionEntry& entry : list) {
            st->Set(1, role);
            st->Set(2, entry.serviceId);
            st->Set(3, entry.permissionId);
            st->Set(4, entry.state);
            st->Execute();
        }
        return true;
    });
}

bool LUserImpl::SetBusinessPerms(const QVFC::LIdent& business, const std::vector<SPermissionEntry>& list)
{
    // The method name goes along so that the shared code runs the operation under the name of the
    // public call.
    return SetImplicitPerms("SetBusinessPerms", business, false, list);
}

// Lists only what was granted individually, through the role of rl_type 1. What the user's named
// role grants in the same entity is not included.
void LUserImpl::GetBusinessPerms(const QVFC::LIdent& business, std::vector<SPermissionEntry>& list)
{
    const std::string sql = std::string("SELECT ") + kPermColumns +
                            " FROM QVBusinessUserRole, QVRolePermission, QVPermission, QVRole "
                            "WHERE pm_suid = rp_suid AND pm_uid = rp_pmuid AND rp_rluid = bur_rluid "
                            "AND rl_uid = rp_rluid AND bur_uuid = " +
                            Lit(uid) + " AND rl_type = 1 AND bur_beuid = " + Lit(business) + ";";
    RunOperation(*m_database, "IUser", "GetBusinessPerms", TransKind::Read, [&](DbOperation& op) {
        IBPP::Statement st = op.NewStatement();
        ReadPermissions(st, sql, list);
    });
}

// Changes the named role in the case's own quarrels, those of q_type 1. Ordinary quarrels that
// also contain the case keep their roles, because a change there would reach their other cases
// too.
bool LUserImpl::SetCaseRole(const QVFC::LIdent& caseUid, int32_t role)
{
    const std::string sql = "UPDATE QVQuarrelUserRole SET qur_rluid = " + db_sql_number(role) +
                            " WHERE qur_quid IN (SELECT qc_quid FROM QVQuarrelCase, QVQuarrel "
                            "WHERE qc_quid = q_uid AND q_type = 1 AND qc_cuid = " +
                            Lit(caseUid) + ") AND qur_uuid = " + Lit(uid) +
                            " AND qur_rluid IN (SELECT rl_uid FROM QVRole WHERE rl_type = 0);";
    return RunOperation(*m_database, "IUser", "SetCaseRole", TransKind::Write, [&](DbOperation& op) {
        op.NewStatement()->Execute(sql);
        return true;
    });
}

// On a case open to all, the answer is the fixed open-case role whatever roles the user holds in
// quarrels. Otherwise it is the named role from a quarrel of the case.
QVFC::TPtr<IRole> LUserImpl::GetCaseRole(const QVFC::LIdent& caseUid)
{
    return RunOperation(*m_database, "IUser", "GetCaseRole", TransKind::Read, [&](DbOperation& op) {
        IBPP::Statement st = op.NewStatement();
        // Check and query share one statement and one transaction, one after the other.
        if (IsOpenToAll(st, caseUid)) {
            st->Execute("SELECT rl_uid, rl_name, rl_type FROM QVRole WHERE rl_uid = " +
                        db_sql_number(kOpenCaseRole) + ";");
        } else {
            st->Execute("SELECT rl_uid, rl_name, rl_type FROM QVQuarrelCase, QVQuarrelUserRole, QVQuarrel, QVRole "
                        "WHERE qc_quid = qur_quid AND q_uid = qur_quid AND rl_uid = qur_rluid AND qc_cuid = " +
                        Lit(caseUid) + " AND qur_uuid = " + Lit(uid) + " AND rl_type = 0;");
        }
        return ReadRole(st);
    });
}

// Stores the list on the implicit role even when the case is open to all, although GetCasePerms
// does not read that role for such a case.
bool LUserImpl::SetCasePerms(const QVFC::LIdent& caseUid, const std::vector<SPermissionEntry>& list)
{
    return SetImplicitPerms("SetCasePerms", caseUid, true, list);
}

// Gives the individually granted permissions of a case. When it is open to all, the result is the
// same for every user, since that query does not mention the user.
void LUserImpl::GetCasePerms(const QVFC::LIdent& caseUid, std::vector<SPermissionEntry>& list)
{
    RunOperation(*m_database, "IUser", "GetCasePerms", TransKind::Read, [&](DbOperation& op) {
        IBPP::Statement st = op.NewStatement();
        if (IsOpenToAll(st, caseUid)) {
            // There is no grant row to read here, so the state is put into the query as a constant
            // under the name ReadPermission looks for.
            ReadPermissions(st,
                            "SELECT pm_suid, pm_uid, pm_name, " + db_sql_number(kOpenCaseGrantState) +
                                " AS rp_state FROM QVPermission WHERE BIN_AND(pm_state, 2) <> 0;",
                            list);
        } else {
            ReadPermissions(st,
                            std::string("SELECT ") + kPermColumns +
                                " FROM QVQuarrelCase, QVQuarrelUserRole, QVRolePermission, QVPermission, QVRole "
                                "WHERE pm_suid = rp_suid AND pm_uid = rp_pmuid AND rp_rluid = qur_rluid "
                                "AND rl_uid = rp_rluid AND qur_quid = qc_quid AND qur_uuid = " +
                                Lit(uid) + " AND rl_type = 1 AND qc_cuid = " + Lit(caseUid) + ";",
                            list);
        }
    });
}

// Computes the user's effective permissions on a case: rows from all roles that count are gathered
// first, then merged to one entry per permission.
void LUserImpl::GetAllCasePerms(const QVFC::LIdent& caseUid, std::vector<SPermissionEntry>& list,
                                bool /*ignoreOpenCase*/)
{
    const std::string user = Lit(uid);
    // The merge at the end compares neighbours only. Without this order a permission from two
    // roles could end up as two entries.
    const std::string order = " ORDER BY pm_suid, pm_uid;";
    const std::string perms = std::string("SELECT ") + kPermColumns + " FROM ";
    RunOperation(*m_database, "IUser", "GetAllCasePerms", TransKind::Read, [&](DbOperation& op) {
        IBPP::Statement st = op.NewStatement();
        // Collected apart from the caller's list, so that entries already in it neither take part
        // in the merge nor hide that a query found nothing.
        std::vector<SPermissionEntry> rows;
        if (IsOpenToAll(st, caseUid)) {
            // The user's implicit business roles and the open-case role,
            // the latter once per business role row of the user.
            ReadPermissions(st,
                            perms + "QVRole, QVBusinessUserRole, QVRolePermission, QVPermission "
                                    "WHERE pm_suid = rp_suid AND pm_uid = rp_pmuid AND rp_rluid = rl_uid "
                                    "AND ((bur_rluid = rl_uid AND rl_type = 1) OR rl_uid = " +
                                db_sql_number(kOpenCaseRole) + ") AND bur_uuid = " + user + order,
                            rows);
        } else {
            // The roles of the user in the case's own quarrels ...
            ReadPermissions(st,
                            perms + "QVQuarrelCase, QVQuarrelUserRole, QVQuarrel, QVRolePermission, QVPermission "
                                    "WHERE pm_suid = rp_suid AND pm_uid = rp_pmuid AND rp_rluid = qur_rluid "
                                    "AND q_uid = qur_quid AND qc_quid = qur_quid AND qc_cuid = " +
                                Lit(caseUid) + " AND qur_uuid = " + user + " AND q_type = 1" + order,
                            rows);
            // The number of rows decides, not their states: a single row with state 0 keeps the
            // business roles out.
            if (rows.empty()) {
                // ... and only when they grant nothing, the user's roles in
                // every business entity the user belongs to.
                op.Transaction()->CommitRetain();
                // Nothing here refers to the case, so the result is the same for every case that
                // gets to this query.
                ReadPermissions(st,
                                perms + "QVBusinessEntityUser, QVBusinessUserRole, QVRolePermission, QVPermission "
                                        "WHERE pm_suid = rp_suid AND pm_uid = rp_pmuid AND rp_rluid = bur_rluid "
                                        "AND beu_beuid = bur_beuid AND beu_uuid = bur_uuid AND bur_uuid = " +
                                    user + order,
                                rows);
            }
        }
        // A run of one permission becomes one entry with the states combined.
        for (size_t i = 0; i < rows.size();) {
            // Rows for permission P with states 1 and 2, then Q with 1, give P with 1 | 2 = 3 and
            // Q with 1.
            SPermissionEntry entry = rows[i];
            // Starts one past the current row, so that each round moves on by at least one and the
            // loop ends.
            size_t j = i + 1;
            for (; j < rows.size() && rows[j].serviceId == entry.serviceId &&
                   rows[j].permissionId == entry.permissionId;
                 ++j)
                entry.state |= rows[j].state;
            list.push_back(std::move(entry));
            // Continues at the first row of the next permission, or at the end.
            i = j;
        }
    });
}

// Session permissions are not supported by this back end: the call throws the not-implemented
// exception and never returns a value.
bool LUserImpl::SetSessionPerms(intptr_t, intptr_t)
{
    ThrowNotImplEx("IUser::SetSessionPerms");
}

void LUserImpl::GetSessionPerms(intptr_t, intptr_t)
{
    ThrowNotImplEx("IUser::GetSessionPerms");
}

void LUserImpl::GetAllSessionPerms(intptr_t, intptr_t)
{
    ThrowNotImplEx("IUser::GetAllSessionPerms");
}

}  // namespace QVDB
