/*
 * Carries out the repository's membership, role and case lease procedures as query set calls and
 * bound SQL. Adding a user to a case builds a chain of rows: the case's implicit quarrel, the
 * membership in it, an ordinary role, an implicit role of the user's own and that role's
 * permissions; removing the user takes the chain apart again. The lease procedures share one row
 * per case and user, holding flags and a time, which decides who may open a case exclusively.
 * Methods that write several dependent rows hold a transaction, and their early returns leave it
 * uncommitted. The order of the case, user and flag arguments differs between methods, and as all
 * are uint32_t the compiler does not notice a swap.
 */
#include "repository/manager/repositoryprocs.h"

#include "base/caughtexception.h"
#include "repository/manager/repositoryquerysets.h"
#include "repository/manager/repositoryschema.h"

#include "base/sdexception.h"
#include "base/sdlogger.h"
#include "binderdb/openqueryset.h"

#include <string>
#include <vector>

namespace NGRepos {

using namespace repSchema;

namespace {

// A statement's names through the dialect, its values as placeholders.
class CSql {
public:
    // Keeps a reference to the dialect, so the database object must outlive this one.
    explicit CSql(CSandorianDB* db) : m_d(db->GetDialect()) {}
    std::string T(int table) const { return m_d.QuoteIdentifier(TableName(table)); }
    std::string C(int table, int column) const { return m_d.QuoteIdentifier(ColumnName(table, column)); }
    std::string TC(int table, int column) const { return T(table) + "." + C(table, column); }
    // Stores the value and returns the placeholder for its one-based position, so the number
    // always fits the slot, in whatever order the operands of a long + expression are evaluated.
    // Numbers are stored signed: 4294967295 is bound as -1. Use a fresh CSql for each statement,
    // because positions go on counting and old values stay in the list.
    std::string V(uint32_t value) {
        m_params.emplace_back(static_cast<int32_t>(value));
        return m_d.Placeholder(static_cast<int>(m_params.size()));
    }
    // Returns a reference, not a copy. A call may therefore pass Params() beside an argument that
    // still calls V(): the list is complete by the time the called function reads it.
    const std::vector<ado::Variant>& Params() const { return m_params; }

private:
    const ado::Dialect& m_d;
    std::vector<ado::Variant> m_params;
};

// With the suffix "42" a case role is named "<_case_implicit_42>"; "TEMP" stands in until the
// number is known.
std::string ImplicitName(CRepositoryManager::EImplicitKind kind, const std::string& suffix) {
    return (kind == CRepositoryManager::eCaseRole ? "<_case_implicit_" : "<_business_implicit_") + suffix + ">";
}

}  // namespace

// Answers 0 both when no default role exists and when the query fails. The callers treat the two
// alike and fall back to kFallbackDefaultRole.
uint32_t CRepositoryManager::DefaultRole() {
    CRepRoleQuerySetByState set(m_pDB);
    if (set.Open() && set.MoveFirst())
        return static_cast<uint32_t>(set.m_nUID);
    return 0;
}

// Inserts the role under a temporary name and renames it once the database has assigned its
// number. Callers keep a transaction open around the call, so that a failed rename does not leave
// the temporary row behind. They must test the result and not the number, because role is already
// set when the rename fails.
bool CRepositoryManager::CreateImplicitRole(EImplicitKind kind, uint32_t& role) {
    CRepRoleQuerySet set(m_pDB);
    set.m_strName = ImplicitName(kind, "TEMP");
    // Type 1 marks the role as implicit; SP_ADDCASEUSER and SP_REMOVECASEUSER select on it.
    set.m_nType = 1;
    set.m_nState = 0;
    if (!set.AddNewRecord()) {
        SDLogPPErrorF("CRepositoryManager could not save new implicit role for role %u", role);
        return false;
    }
    role = static_cast<uint32_t>(set.m_nUID);
    set.m_strName = ImplicitName(kind, std::to_string(role));
    if (!set.UpdateCurrentRecord()) {
        SDLogPPErrorF("CRepositoryManager could not save implicit role for role %u", role);
        return false;
    }
    return true;
}

// Makes the user a member of the business and gives the default role there, both or neither. An
// existing member is reported as success at once, and its roles are not looked at.
bool CRepositoryManager::SP_ADDBUSINESSUSER(uint32_t user, uint32_t business) {
    {
        CBusinessEntityUserQuerySetByBusinessAndUser member(m_pDB, business, user);
        if (!member.Open())
            return false;
        if (member.MoveFirst())
            return true;
    }
    CTransaction transaction(m_pDB);
    CBusinessEntityUserQuerySet link(m_pDB);
    link.m_nBEUID = static_cast<int32_t>(business);
    link.m_nUUID = static_cast<int32_t>(user);
    if (!link.AddNewRecord()) {
        SDLogPPErrorF("CRepositoryManager could not add user %u to business %u", user, business);
        return false;
    }
    // The role is looked up inside the transaction, after the membership row is added; a
    // repository without a default role is no reason to refuse the user.
    uint32_t role = DefaultRole();
    if (!role) {
        SDLogPPWarn("CRepositoryManager unable to find default role for adding user to business.");
        role = kFallbackDefaultRole;
    }
    CBusinessEntityRoleQuerySet roleLink(m_pDB);
    roleLink.m_nBEUID = static_cast<int32_t>(business);
    roleLink.m_nUUID = static_cast<int32_t>(user);
    roleLink.m_nRLUID = static_cast<int32_t>(role);
    if (!roleLink.AddNewRecord()) {
        SDLogPPErrorF("CRepositoryManager could not add the default role of user %u in business %u", user, business);
        return false;
    }
    return transaction.Commit();
}

// Removing a user who is not a member is a success, so the call can be repeated. Only a table that
// cannot be opened gives false.
bool CRepositoryManager::SP_REMOVEBUSINESSUSER(uint32_t user, uint32_t business) {
    CBusinessEntityUserQuerySetByBusinessAndUser member(m_pDB, business, user);
    if (!member.Open()) {
        SDLogPPErrorF("CRepositoryManager could not open table for relationship between business %u and user %u",
                      business, user);
        return false;
    }
    if (member.MoveFirst())
        (void)member.DeleteCurrentRecord();  // the query set logs a failed delete; the procedure answers true
    return true;
}

// Finds the user's implicit role in the business or creates and links one. The answer 0 means
// failure, so it must not be used as a role number.
uint32_t CRepositoryManager::SP_GETIMPLICITBUSINESSROLE(uint32_t business, uint32_t user) {
    CTransaction transaction(m_pDB);
    CBusinessEntityRoleQuerySetByBusinessUserAndRoleType existing(m_pDB, business, user);
    if (!existing.Open()) {
        SDLogPPErrorF("CRepositoryManager could not get the default role for business %u and user %u", business,
                      user);
        return 0;
    }
    if (existing.MoveFirst())
        return transaction.Commit() ? static_cast<uint32_t>(existing.m_nRLUID) : 0;
    uint32_t role = 0;
    if (!CreateImplicitRole(eBusinessRole, role))
        return 0;
    CBusinessEntityRoleQuerySet link(m_pDB);
    link.m_nBEUID = static_cast<int32_t>(business);
    link.m_nUUID = static_cast<int32_t>(user);
    link.m_nRLUID = static_cast<int32_t>(role);
    if (!link.AddNewRecord()) {
        SDLogPPErrorF("CRepositoryManager could not save role for business %u and user %u", business, user);
        return 0;
    }
    return transaction.Commit() ? role : 0;
}

// Works like SP_GETIMPLICITBUSINESSROLE, but through the case's quarrel. It does not create the
// quarrel: when the lookup for this case and user finds none, that is logged and answered with 0,
// so the user has to be added with SP_ADDCASEUSER first.
uint32_t CRepositoryManager::SP_GETIMPLICITCASEROLE(uint32_t caseId, uint32_t user) {
    CTransaction transaction(m_pDB);
    CRepQuarrelQuerySetByCaseTypeAndUser quarrelSet(m_pDB, caseId, user);
    if (!quarrelSet.Open() || !quarrelSet.MoveFirst()) {
        SDLogPPErrorF("CRepositoryManager could not run find quarrel for case %u and user %u", caseId, user);
        return 0;
    }
    // The quarrel number is needed twice: to look for an existing role and to link a new one.
    const uint32_t quarrel = static_cast<uint32_t>(quarrelSet.m_nUID);
    CDefaultRoleQuerySetByCaseQuarrelUserAndType existing(m_pDB, caseId, user, quarrel);
    if (!existing.Open()) {
        SDLogPPErrorF("CRepositoryManager could not run find default role for case %u and user %u", caseId, user);
        return 0;
    }
    if (existing.MoveFirst())
        return transaction.Commit() ? static_cast<uint32_t>(existing.m_nUID) : 0;
    uint32_t role = 0;
    if (!CreateImplicitRole(eCaseRole, role))
        return 0;
    CRepQuarrelUserRoleQuerySet link(m_pDB);
    link.m_nQUID = static_cast<int32_t>(quarrel);
    link.m_nUUID = static_cast<int32_t>(user);
    link.m_nRLUID = static_cast<int32_t>(role);
    if (!link.AddNewRecord()) {
        SDLogPPErrorF("CRepositoryManager could not save new quarrel user role for case %u and user %u", caseId,
                      user);
        return 0;
    }
    return transaction.Commit() ? role : 0;
}

// Runs five steps in one transaction, each using numbers from the ones before: the quarrel number
// goes into the membership and both role links, and the implicit role number into the copied
// permissions. A failure at any step returns without a commit.
bool CRepositoryManager::SP_ADDCASEUSER(uint32_t caseId, uint32_t user) {
    CTransaction transaction(m_pDB);
    // 1. The case's implicit quarrel, made on first use.
    uint32_t quarrel = 0;
    {
        CRepQuarrelCaseQuerySetByCaseAndQuarrelType implicit(m_pDB, caseId);
        if (!implicit.Open()) {
            SDLogPPErrorF("CRepositoryManager could not find implicit quarrel for case %u", caseId);
            return false;
        }
        if (implicit.MoveFirst())
            quarrel = static_cast<uint32_t>(implicit.m_nUID);
    }
    // Zero means that the case has no implicit quarrel yet. A new one is named in two stages, as
    // in CreateImplicitRole, because its final name contains its own number, for example
    // "<_case_implicit_7>" for quarrel 7.
    if (!quarrel) {
        CRepQuarrelQuerySet made(m_pDB);
        made.m_strName = "<_case_implicit_TEMP>";
        made.m_nType = 1;
        if (!made.AddNewRecord()) {
            SDLogPPErrorF("CRepositoryManager could not save new implicit quarrel for case %u", caseId);
            return false;
        }
        quarrel = static_cast<uint32_t>(made.m_nUID);
        made.m_strName = "<_case_implicit_" + std::to_string(quarrel) + ">";
        if (!made.UpdateCurrentRecord()) {
            SDLogPPErrorF("CRepositoryManager could not save implicit quarrel for case %u", caseId);
            return false;
        }
        // Without this link the next call would not find the quarrel through the case and would
        // create a second one.
        CRepQuarrelCaseQuerySet link(m_pDB);
        link.m_nQUID = static_cast<int32_t>(quarrel);
        link.m_nCUID = static_cast<int32_t>(caseId);
        if (!link.AddNewRecord()) {
            SDLogPPErrorF("CRepositoryManager could not save case relationship for new implicit quarrel for case %u",
                          caseId);
            return false;
        }
    }
    // 2. Membership.
    {
        CRepQuarrelUserQuerySetByIds member(m_pDB, user, quarrel);
        if (!member.Open()) {
            SDLogPPErrorF("CRepositoryManager could not open quarrel table for quarrel %u and user %u", quarrel, user);
            return false;
        }
        // A user who is already a member keeps the roles as they are; steps 3 to 5 are for new
        // members only, so repeating the call does not add a second implicit role.
        if (member.MoveFirst())
            return transaction.Commit();
        CRepQuarrelUserQuerySet link(m_pDB);
        link.m_nQUID = static_cast<int32_t>(quarrel);
        link.m_nUUID = static_cast<int32_t>(user);
        if (!link.AddNewRecord()) {
            SDLogPPErrorF("CRepositoryManager could not save quarrel table for quarrel %u and user %u", quarrel, user);
            return false;
        }
    }
    // 3. The user's role in the case: an ordinary role in the case's
    // business, else the repository's default role.
    uint32_t role = 0;
    {
        CDefaultRoleQuerySetByCaseAndUser ordinary(m_pDB, caseId, user);
        if (!ordinary.Open()) {
            SDLogPPErrorF("CRepositoryManager could not open role table for case %u and user %u", caseId, user);
            return false;
        }
        if (ordinary.MoveFirst())
            role = static_cast<uint32_t>(ordinary.m_nUID);
    }
    // Three sources in falling order: the role found for case and user, the repository's default
    // role, then the fixed fallback. After this, role comes from the first source that gave a
    // number.
    if (!role)
        role = DefaultRole();
    if (!role)
        role = kFallbackDefaultRole;
    // Used for both roles, so a new member ends up with two rows in the quarrel's role table: one
    // for the shared ordinary role and one for the implicit role that belongs to this user alone.
    auto addRole = [&](uint32_t r) {
        CRepQuarrelUserRoleQuerySet link(m_pDB);
        link.m_nQUID = static_cast<int32_t>(quarrel);
        link.m_nUUID = static_cast<int32_t>(user);
        link.m_nRLUID = static_cast<int32_t>(r);
        return link.AddNewRecord();
    };
    if (!addRole(role)) {
        SDLogPPErrorF("CRepositoryManager could not save the default role for quarrel %u and user %u", quarrel, user);
        return false;
    }
    // 4. The implicit role in the case.
    uint32_t implicitRole = 0;
    if (!CreateImplicitRole(eCaseRole, implicitRole)) {
        SDLogPPErrorF("CRepositoryManager could not save the implicit role for quarrel %u and user %u", quarrel, user);
        return false;
    }
    if (!addRole(implicitRole)) {
        SDLogPPErrorF("CRepositoryManager could not save the implicit user role for quarrel %u and user %u", quarrel,
                      user);
        return false;
    }
    // 5. The permissions of the user's implicit business roles.
    CSql q(m_pDB);
    // Copies permission rows under the new role number. If the user holds the implicit business
    // role 30 with the row ('TM', 'AOM', 1) and the new role is 51, the row (51, 'TM', 'AOM', 1)
    // is added. The cast gives the first placeholder a type, as there is no comparison beside it
    // in the SELECT list from which PostgreSQL could take one.
    const std::string sql =
        "INSERT INTO " + q.T(kRolePermission) + " (" + q.C(kRolePermission, RolePermission::RP_RLUID) + ", " +
        q.C(kRolePermission, RolePermission::RP_SUID) + ", " + q.C(kRolePermission, RolePermission::RP_PMUID) + ", " +
        q.C(kRolePermission, RolePermission::RP_STATE) + ") SELECT CAST(" + q.V(implicitRole) + " AS INTEGER), " +
        q.TC(kRolePermission, RolePermission::RP_SUID) + ", " + q.TC(kRolePermission, RolePermission::RP_PMUID) +
        ", " + q.TC(kRolePermission, RolePermission::RP_STATE) + " FROM " + q.T(kRolePermission) + ", " +
        q.T(kBusinessUserRole) + ", " + q.T(kRole) + " WHERE " + q.TC(kRolePermission, RolePermission::RP_RLUID) +
        " = " + q.TC(kBusinessUserRole, BusinessUserRole::BUR_RLUID) + " AND " +
        q.TC(kRolePermission, RolePermission::RP_RLUID) + " = " + q.TC(kRole, Role::RL_UID) + " AND " +
        q.TC(kBusinessUserRole, BusinessUserRole::BUR_UUID) + " = " + q.V(user) + " AND " +
        q.TC(kRole, Role::RL_TYPE) + " = 1";
    std::string error;
    // The number of copied rows is not checked: a user without implicit business roles simply has
    // nothing to copy.
    if (!m_pDB->RunBoundStatement(sql, q.Params(), &error)) {
        SDLogPPErrorF("CRepositoryManager could not save the implicit roles for quarrel %u and user %u - %s", quarrel,
                      user, error.c_str());
        return false;
    }
    return transaction.Commit();
}

// Undoes SP_ADDCASEUSER. The quarrel and the implicit role are looked up first, then the rows are
// deleted in one transaction, those that refer to others before those referred to. The exceptions
// caught at the end are reported and become false.
bool CRepositoryManager::SP_REMOVECASEUSER(uint32_t user, uint32_t caseId) {
    try {
        uint32_t quarrel = 0;
        {
            CSql q(m_pDB);
            const std::string sql = "SELECT " + q.TC(kQuarrel, Quarrel::Q_UID) + " AS \"Q_UID\" FROM " +
                                    q.T(kQuarrel) + " INNER JOIN " + q.T(kQuarrelCase) + " ON " +
                                    q.TC(kQuarrel, Quarrel::Q_UID) + " = " + q.TC(kQuarrelCase, QuarrelCase::QC_QUID) +
                                    " WHERE (" + q.TC(kQuarrel, Quarrel::Q_TYPE) + " = 1) AND (" +
                                    q.TC(kQuarrelCase, QuarrelCase::QC_CUID) + " = " + q.V(caseId) + ")";
            CSimpleQuerySet set(m_pDB);
            std::string error;
            if (!set.Open(sql, q.Params(), &error)) {
                SDLogPPErrorF("CRepositoryManager::SP_REMOVECASEUSER - SELECT QVQUARREL: %s", error.c_str());
                return false;
            }
            // A case without an implicit quarrel has no members of this kind, so there is nothing
            // to remove and the call succeeds.
            if (set.IsEOF())
                return true;
            quarrel = set.GetFieldULong("Q_UID");
            if (!quarrel) {
                SDLOG_ERROR("CRepositoryManager::SP_REMOVECASEUSER: Unable to obtain quarrel id");
                return false;
            }
        }
        // This lookup joins through the user's role links, so it has to run before they are
        // deleted; afterwards the implicit role could no longer be found. The type condition
        // leaves out the ordinary role, which other users may share.
        uint32_t role = 0;
        {
            CSql q(m_pDB);
            const std::string sql = "SELECT " + q.TC(kRole, Role::RL_UID) + " AS \"RL_UID\" FROM " +
                                    q.T(kQuarrelUserRole) + " INNER JOIN " + q.T(kRole) + " ON " +
                                    q.TC(kQuarrelUserRole, QuarrelUserRole::QUR_RLUID) + " = " +
                                    q.TC(kRole, Role::RL_UID) + " WHERE (" +
                                    q.TC(kQuarrelUserRole, QuarrelUserRole::QUR_UUID) + " = " + q.V(user) + ") AND (" +
                                    q.TC(kQuarrelUserRole, QuarrelUserRole::QUR_QUID) + " = " + q.V(quarrel) +
                                    ") AND (" + q.TC(kRole, Role::RL_TYPE) + " = 1)";
            CSimpleQuerySet set(m_pDB);
            std::string error;
            if (!set.Open(sql, q.Params(), &error)) {
                SDLogPPErrorF("CRepositoryManager::SP_REMOVECASEUSER - SELECT QVROLE: %s", error.c_str());
                return false;
            }
            // A missing implicit role does not stop the removal: role stays 0, and the two deletes
            // that depend on it are skipped.
            if (set.IsEOF())
                SDLogPPInfo("No role was associated with the case user.");
            else
                role = set.GetFieldULong("RL_UID");
        }
        CTransaction transaction(m_pDB);
        // Runs one bound statement and logs a failure under the given name, so each step below
        // needs only its own return.
        auto run = [&](const char* name, const std::string& sql, const std::vector<ado::Variant>& params) {
            std::string error;
            if (m_pDB->RunBoundStatement(sql, params, &error))
                return true;
            SDLogPPErrorF("CRepositoryManager::SP_REMOVECASEUSER - %s: %s", name, error.c_str());
            return false;
        };
        {
            CSql q(m_pDB);
            // Deletes both of the user's role links in this quarrel, ordinary and implicit, before
            // the implicit role itself goes.
            const std::string sql = "DELETE FROM " + q.T(kQuarrelUserRole) + " WHERE (" +
                                    q.C(kQuarrelUserRole, QuarrelUserRole::QUR_QUID) + " = " + q.V(quarrel) +
                                    ") AND (" + q.C(kQuarrelUserRole, QuarrelUserRole::QUR_UUID) + " = " + q.V(user) +
                                    ")";
            if (!run("DELETE FROM QVQUARRELUSERROLE", sql, q.Params()))
                return false;
        }
        // The permissions refer to the role by its number, so they are deleted before it.
        if (role) {
            CSql p(m_pDB);
            if (!run("DELETE FROM QVRolePermission",
                     "DELETE FROM " + p.T(kRolePermission) + " WHERE " +
                         p.C(kRolePermission, RolePermission::RP_RLUID) + " = " + p.V(role),
                     p.Params()))
                return false;
            CSql r(m_pDB);
            if (!run("DELETE FROM QVRole",
                     "DELETE FROM " + r.T(kRole) + " WHERE " + r.C(kRole, Role::RL_UID) + " = " + r.V(role),
                     r.Params()))
                return false;
        }
        {
            CSql q(m_pDB);
            const std::string sql = "DELETE FROM " + q.T(kQuarrelUser) + " WHERE " +
                                    q.C(kQuarrelUser, QuarrelUser::QU_QUID) + " = " + q.V(quarrel) + " AND " +
                                    q.C(kQuarrelUser, QuarrelUser::QU_UUID) + " = " + q.V(user);
            if (!run("DELETE FROM QVQuarrelUser", sql, q.Params()))
                return false;
        }
        // Counted after the user's own membership is gone and within the same transaction. With
        // users 3 and 4 in the quarrel, removing 3 leaves a count of 1 and keeps it; removing 4
        // then gives 0 and deletes it.
        int32_t count = 0;
        {
            CSql q(m_pDB);
            const std::string sql = "SELECT COUNT(*) AS \"UserCount\" FROM " + q.T(kQuarrelUser) + " WHERE (" +
                                    q.C(kQuarrelUser, QuarrelUser::QU_QUID) + " = " + q.V(quarrel) + ")";
            CSimpleQuerySet set(m_pDB);
            std::string error;
            // The count must really have been read. As it starts at 0, an unread value would look
            // like an empty quarrel and delete one that still has members.
            if (!set.Open(sql, q.Params(), &error) ||
                set.ReadFieldLong("UserCount", count) != CSimpleQuerySet::kReadValue) {
                SDLogPPErrorF("CRepositoryManager::SP_REMOVECASEUSER - SELECT UserCount: %s", error.c_str());
                return false;
            }
        }
        if (count == 0) {
            SDLogPPInfo("No remaining users in the case - remove quarrel.");
            CSql q(m_pDB);
            if (!run("DELETE FROM QVQuarrel",
                     "DELETE FROM " + q.T(kQuarrel) + " WHERE " + q.C(kQuarrel, Quarrel::Q_UID) + " = " + q.V(quarrel),
                     q.Params()))
                return false;
        }
        return transaction.Commit();
    } catch (CSDException* caught) {
        // release() passes the exception object on to the reporting function, which takes it over
        // from here.
        ReportSDException(TakeException(caught).release(), nullptr, true);
    } catch (CException* caught) {
        ReportMFCException(TakeException(caught).release(), nullptr);
    } catch (const std::exception& e) {
        SDLogPPErrorF("CRepositoryManager::SP_REMOVECASEUSER: %s", e.what());
        LogUnknownException(__FILE__, __LINE__);
    }
    return false;
}

// Inserts or updates the lease row of this case and user. The flags replace the stored state and
// are not added to it: a row holding kCaseUserOpen that is set to kCaseUserExclusive keeps only
// the latter.
bool CRepositoryManager::SP_SETCASEFLAGS(uint32_t user, uint32_t flags, uint32_t caseId) {
    // An empty flag set is refused here; dropping a lease is the work of SP_RESETCASEFLAGS.
    if (flags == 0)
        return false;
    CRepCaseUserQuerySetByCaseAndUser lease(m_pDB, caseId, user);
    if (!lease.Open()) {
        SDLogPPErrorF("CRepositoryManager could not open table for relationship between case %u and user %u", caseId,
                      user);
        return false;
    }
    // The time comes from the same function that CCaseUserProc uses for its expiry test, so the
    // stored dates can be compared with it.
    const int32_t now = GetRepositorySqlTime(m_pDB);
    bool ok = false;
    if (lease.MoveFirst()) {
        lease.m_nDate = now;
        lease.m_nState = static_cast<int32_t>(flags);
        ok = lease.UpdateCurrentRecord();
    } else {
        lease.m_nCUID = static_cast<int32_t>(caseId);
        lease.m_nUUID = static_cast<int32_t>(user);
        lease.m_nDate = now;
        lease.m_nState = static_cast<int32_t>(flags);
        ok = lease.AddNewRecord();
    }
    if (!ok)
        SDLOG_ERROR("SP_SETCASEFLAGS - filure to update case flags");
    return ok;
}

// Takes the given flags away from the user's lease and deletes the row when none remain; flags of
// 0 delete it outright. A lease that does not exist counts as already reset.
bool CRepositoryManager::SP_RESETCASEFLAGS(uint32_t flags, uint32_t user, uint32_t caseId) {
    CRepCaseUserQuerySetByCaseAndUser lease(m_pDB, caseId, user);
    if (flags == 0) {
        if (lease.Open() && lease.MoveFirst())
            (void)lease.DeleteCurrentRecord();  // the query set logs a failed delete; the procedure answers true
        return true;
    }
    if (!lease.Open()) {
        SDLogPPErrorF("CRepositoryManager could not open table for relationship between case %u and user %u", caseId,
                      user);
        return false;
    }
    if (!lease.MoveFirst())
        return true;
    const uint32_t held = static_cast<uint32_t>(lease.m_nState);
    // Applies only when the user holds exclusive use and gives it up now. The offline flag is then
    // cleared in every user's row of the case, not just in this one.
    if ((held & kCaseUserExclusive) && (flags & kCaseUserExclusive)) {
        CRepCaseUserQuerySetByCase all(m_pDB, caseId);
        if (all.Open())
            for (bool row = all.MoveFirst(); row; row = all.MoveNext()) {
                all.m_nState = static_cast<int32_t>(static_cast<uint32_t>(all.m_nState) & ~kCaseUserOffline);
                (void)all.UpdateCurrentRecord();  // the query set logs a failed write; the procedure answers true
            }
        // The user's own row was read before the loop: it is written back
        // from those values, and the set reads it again to match the row.
        if (!lease.ReQuery() || !lease.MoveFirst())
            return true;
    }
    // With Open and Exclusive held, resetting Exclusive leaves Open and renews the date; resetting
    // both leaves 0, and the row is deleted.
    const uint32_t remaining = held & ~flags;
    if (remaining == 0) {
        (void)lease.DeleteCurrentRecord();  // the query set logs a failed delete; the procedure answers true
    } else {
        lease.m_nDate = GetRepositorySqlTime(m_pDB);
        lease.m_nState = static_cast<int32_t>(remaining);
        (void)lease.UpdateCurrentRecord();  // the query set logs a failed write; the procedure answers true
    }
    return true;
}

// Clears away timed-out leases and then renews the caller's own. The sweep is not limited to
// caseId: it takes case and user from each stale row, so any client that renews also tidies up
// after others.
bool CRepositoryManager::SP_RENEWCASELEASE(uint32_t caseId, uint32_t user, int32_t timeoutSeconds) {
    {
        CRepCaseUserQuerySetByTimeOut stale(m_pDB, timeoutSeconds);
        if (stale.Open())
            for (bool row = stale.MoveFirst(); row; row = stale.MoveNext())
                if (!(static_cast<uint32_t>(stale.m_nState) & kCaseUserOffline))
                    SP_RESETCASEFLAGS(kCaseUserOpen | kCaseUserExclusive, static_cast<uint32_t>(stale.m_nUUID),
                                      static_cast<uint32_t>(stale.m_nCUID));
    }
    CRepCaseUserQuerySetByCaseAndUser lease(m_pDB, caseId, user);
    // No lease is created here: when the row is missing, nothing is written.
    if (lease.Open() && lease.MoveFirst()) {
        lease.m_nDate = GetRepositorySqlTime(m_pDB);
        (void)lease.UpdateCurrentRecord();  // the query set logs a failed write; the renewal answers true
    }
    return true;
}

// Tries to take the exclusive lease in one transaction: lock, count the leases in the way, write
// the user's row if there are none. The return value tells whether the procedure ran through;
// whether the lease was obtained is in m_bSuccess, so callers have to look at both.
bool CCaseUserProc::Run() {
    m_bSuccess = false;
    if (!m_pDB)
        return false;
    CTransaction transaction(m_pDB);
    // PostgreSQL accepts LOCK TABLE only inside a transaction block and holds the lock until it
    // ends, so going on without a transaction would be pointless.
    if (!transaction.IsBegun())
        return false;
    CSql names(m_pDB);
    std::string error;
    // This mode conflicts with itself and with writers but lets plain reads pass. Without it two
    // clients could both count 0 and both write an exclusive lease.
    if (m_pDB->GetDialect().GetEngine() == ado::Engine::Postgres &&
        !m_pDB->RunStatement("LOCK TABLE " + names.T(kCaseUser) + " IN SHARE ROW EXCLUSIVE MODE", &error)) {
        SDLogPPErrorF("CCaseUserProc could not lock the case's leases: %s", error.c_str());
        return false;
    }
    const int32_t now = GetRepositorySqlTime(m_pDB);
    int32_t blocking = 0;
    {
        CSql q(m_pDB);
        // A lease blocks when it is younger than the timeout or when its state is the offline
        // flag, whatever its age. With now 10000 and a timeout of 300, a date of 9701 blocks and
        // 9700 does not. There is no condition on the user, so the caller's own fresh lease counts
        // as well.
        const std::string sql = "SELECT COUNT(*) AS \"Blocking\" FROM " + q.T(kCaseUser) + " WHERE " +
                                q.C(kCaseUser, CaseUser::CU_CUID) + " = " + q.V(m_nCase) + " AND (" +
                                q.C(kCaseUser, CaseUser::CU_DATE) + " > " +
                                q.V(static_cast<uint32_t>(now - m_nLeaseTimeout)) + " OR " +
                                q.C(kCaseUser, CaseUser::CU_STATE) + " = " + q.V(m_nFlagOffline) + ")";
        CSimpleQuerySet set(m_pDB);
        // A count that could not be read ends the procedure; taken as 0 it would hand out a case
        // that is in use.
        if (!set.Open(sql, q.Params(), &error) ||
            set.ReadFieldLong("Blocking", blocking) != CSimpleQuerySet::kReadValue) {
            SDLogPPErrorF("CCaseUserProc could not read the case's leases: %s", error.c_str());
            return false;
        }
    }
    if (blocking == 0) {
        CSql q(m_pDB);
        // Tries the update first, because an expired row of the same user may still be there; only
        // when no row was changed is a new one inserted.
        const std::string update = "UPDATE " + q.T(kCaseUser) + " SET " + q.C(kCaseUser, CaseUser::CU_DATE) + " = " +
                                   q.V(static_cast<uint32_t>(now)) + ", " + q.C(kCaseUser, CaseUser::CU_STATE) +
                                   " = " + q.V(m_nFlagExclusive) + " WHERE " + q.C(kCaseUser, CaseUser::CU_CUID) +
                                   " = " + q.V(m_nCase) + " AND " + q.C(kCaseUser, CaseUser::CU_UUID) + " = " +
                                   q.V(m_nUser);
        int32_t affected = 0;
        if (!m_pDB->RunBoundStatement(update, q.Params(), &error, &affected)) {
            SDLogPPErrorF("CCaseUserProc could not write the lease: %s", error.c_str());
            return false;
        }
        if (affected < 0) {
            // A database behind the remote access server does not tell how
            // many rows changed: whether the user's row is there decides.
            CSql c(m_pDB);
            // The count replaces the unknown number in affected, so the test below works the same
            // way for both kinds of connection.
            const std::string count = "SELECT COUNT(*) AS \"Rows\" FROM " + c.T(kCaseUser) + " WHERE " +
                                      c.C(kCaseUser, CaseUser::CU_CUID) + " = " + c.V(m_nCase) + " AND " +
                                      c.C(kCaseUser, CaseUser::CU_UUID) + " = " + c.V(m_nUser);
            CSimpleQuerySet set(m_pDB);
            if (!set.Open(count, c.Params(), &error) ||
                set.ReadFieldLong("Rows", affected) != CSimpleQuerySet::kReadValue) {
                SDLogPPErrorF("CCaseUserProc could not read the lease: %s", error.c_str());
                return false;
            }
        }
        if (affected == 0) {
            CSql i(m_pDB);
            const std::string insert = "INSERT INTO " + i.T(kCaseUser) + " (" + i.C(kCaseUser, CaseUser::CU_CUID) +
                                       ", " + i.C(kCaseUser, CaseUser::CU_UUID) + ", " +
                                       i.C(kCaseUser, CaseUser::CU_STATE) + ", " + i.C(kCaseUser, CaseUser::CU_DATE) +
                                       ") VALUES (" + i.V(m_nCase) + ", " + i.V(m_nUser) + ", " +
                                       i.V(m_nFlagExclusive) + ", " + i.V(static_cast<uint32_t>(now)) + ")";
            if (!m_pDB->RunBoundStatement(insert, i.Params(), &error)) {
                SDLogPPErrorF("CCaseUserProc could not write the lease: %s", error.c_str());
                return false;
            }
        }
    }
    // Commits even when the case is blocked and nothing was written, which ends the transaction
    // and with it the table lock.
    if (!transaction.Commit())
        return false;
    // Set only after the commit, so a lease that was not stored is never reported as obtained.
    m_bSuccess = blocking == 0;
    return true;
}

// Answers false both when another lease is in the way and when the procedure failed; a caller that
// must tell them apart has to use CCaseUserProc directly.
bool OpenCaseExclusive(CSandorianDB* db, uint32_t caseId, uint32_t user) {
    CCaseUserProc proc(db, caseId, user);
    return proc.Run() && proc.GetSuccess();
}

}  // namespace NGRepos
