// The user's roles and permissions in businesses and cases.
#include "repository/business/user.h"

#include "base/sdlogger.h"
#include "repository/business/rolefactories.h"
#include "repository/manager/repositoryprocs.h"
#include "util/db/sandoriandb.h"

namespace NGDB {

// Builds a role from the first row of a query that must yield RL_UID, RL_NAME and RL_TYPE; further
// rows are ignored. A refused open and an empty result both give an empty pointer, so callers
// can't tell the two apart. The read runs under ReadLocked, so callers needn't wrap it.
QVFC::TPtr<QVDB::IRole> LUserImpl::ReadRole(const char* context, const std::string& sql,
                                            const std::vector<ado::Variant>& params)
{
    QVFC::TPtr<QVDB::IRole> found;
    ReadLocked(context, [&] {
        if (!DoOpen(sql, params) || !MoveFirst())
            return;
        QVFC::TPtr<LRoleImpl> role = new LRoleImpl(m_database);
        role->number = ReadLong("RL_UID");
        role->uid.SetNumber(static_cast<uint32_t>(role->number));
        role->name = ReadText("RL_NAME");
        role->type = ReadLong("RL_TYPE");
        found = role;
    });
    return found;
}

// Appends each row to the list and never clears it, so entries the caller put there stay in front.
// It takes no lock itself and has to be called from within a ReadLocked block, as the permission
// getters below do. The query must name its state column RP_STATE, even where the state is a
// constant.
void LUserImpl::ReadPermissions(const std::string& sql, const std::vector<ado::Variant>& params,
                                std::vector<QVDB::SPermissionEntry>& list)
{
    if (!DoOpen(sql, params) || !MoveFirst())
        return;
    do {
        list.push_back({ReadText("PM_SUID"), ReadText("PM_UID"), ReadText("PM_NAME"), ReadLong("RP_STATE")});
    } while (MoveNext());
}

// Replaces all grants of one role within a single transaction. An empty list is valid: the old
// grants are deleted, no insert runs, and the role ends up with none.
bool LUserImpl::SetRolePerms(int32_t role, const std::vector<QVDB::SPermissionEntry>& list)
{
    // The callers cast an unsigned procedure result to int32_t, so this stops both 0 and numbers
    // beyond the signed range before any statement runs: 0xffffffff arrives as -1 and is refused.
    if (role < 1)
        return false;
    // The grants are replaced as a whole: a refused statement keeps the old
    // ones and is reported.
    CTransaction transaction(m_database->GetDB());
    // The delete comes first so that it can't take the new rows with it, and so that the inserts
    // don't meet old rows for the same permissions.
    if (!Execute("DELETE FROM " + Name("QVROLEPERMISSION") + " WHERE " + Name("RP_RLUID") + " = " + P(1),
                 {ado::Variant(role)}))
        return false;
    const std::string insert = "INSERT INTO " + Name("QVROLEPERMISSION") + " (" +
                               Names({"RP_RLUID", "RP_SUID", "RP_PMUID", "RP_STATE"}) + ") VALUES (" + P(1) + ", " +
                               P(2) + ", " + P(3) + ", " + P(4) + ")";
    for (const QVDB::SPermissionEntry& e : list)
        if (!Execute(insert, {ado::Variant(role), ado::Variant(std::string(e.serviceId)),
                              ado::Variant(std::string(e.permissionId)), ado::Variant(e.state)}))
            return false;
    return transaction.Commit();
}

// Changes a row that already links the user to the business; it inserts none. The subquery limits
// the update to rows whose present role has type 0, so the type 1 rows through which
// GetBusinessPerms reads stay as they are. The new role should itself be of type 0, or
// GetBusinessRole will no longer find it.
bool LUserImpl::SetBusinessRole(const QVFC::LIdent& business, int32_t role)
{
    return Execute("UPDATE " + Name("QVBUSINESSUSERROLE") + " SET " + Name("BUR_RLUID") + " = " + P(1) + " WHERE " +
                       Name("BUR_BEUID") + " = " + P(2) + " AND " + Name("BUR_UUID") + " = " + P(3) + " AND " +
                       Name("BUR_RLUID") + " IN (SELECT " + Name("RL_UID") + " FROM " + Name("QVROLE") + " WHERE " +
                       Name("RL_TYPE") + " = 0)",
                   {ado::Variant(role), IdentValue(business), IdentValue(uid)});
}

// Reads the counterpart of SetBusinessRole: the user's type 0 role in this business, or an empty
// pointer without one.
QVFC::TPtr<QVDB::IRole> LUserImpl::GetBusinessRole(const QVFC::LIdent& business)
{
    return ReadRole("LUserImpl::GetBusinessRole",
                    "SELECT " + Names({"RL_UID", "RL_NAME", "RL_TYPE"}) + " FROM " +
                        Names({"QVBUSINESSUSERROLE", "QVROLE"}) + " WHERE " + Name("BUR_RLUID") + " = " +
                        Name("RL_UID") + " AND " + Name("BUR_BEUID") + " = " + P(1) + " AND " + Name("BUR_UUID") +
                        " = " + P(2) + " AND " + Name("RL_TYPE") + " = 0",
                    {IdentValue(business), IdentValue(uid)});
}

// Permissions hang on roles, not on users, so the procedure first supplies the number of the role
// that stands for this user in this business, and SetRolePerms then replaces that role's grants.
// The procedure call lies outside the transaction of SetRolePerms, so a rollback there doesn't
// cover it.
bool LUserImpl::SetBusinessPerms(const QVFC::LIdent& business, const std::vector<QVDB::SPermissionEntry>& list)
{
    NGRepos::CRepositoryManager procs(m_database->GetDB());
    const uint32_t role = procs.SP_GETIMPLICITBUSINESSROLE(business.AsNumber(), uid.AsNumber());
    return SetRolePerms(static_cast<int32_t>(role), list);
}

// Appends the grants of the user's type 1 roles in the business; grants that come with a type 0
// role are left out. The user is the first parameter here and the business the second, the reverse
// of GetBusinessRole.
void LUserImpl::GetBusinessPerms(const QVFC::LIdent& business, std::vector<QVDB::SPermissionEntry>& list)
{
    const std::string sql =
        "SELECT " + Names({"PM_SUID", "PM_UID", "PM_NAME", "RP_STATE"}) + " FROM " +
        Names({"QVBUSINESSUSERROLE", "QVROLEPERMISSION", "QVPERMISSION", "QVROLE"}) + " WHERE " + Name("PM_SUID") +
        " = " + Name("RP_SUID") + " AND " + Name("PM_UID") + " = " + Name("RP_PMUID") + " AND " + Name("RP_RLUID") +
        " = " + Name("BUR_RLUID") + " AND " + Name("RL_UID") + " = " + Name("RP_RLUID") + " AND " +
        Name("BUR_UUID") + " = " + P(1) + " AND " + Name("RL_TYPE") + " = 1 AND " + Name("BUR_BEUID") + " = " + P(2);
    ReadLocked("LUserImpl::GetBusinessPerms", [&] { ReadPermissions(sql, {IdentValue(uid), IdentValue(business)}, list); });
}

bool LUserImpl::SetCaseRole(const QVFC::LIdent& caseUid, int32_t role)
{
    // The user's named role in the case's own quarrel (type 1).
    return Execute("UPDATE " + Name("QVQUARRELUSERROLE") + " SET " + Name("QUR_RLUID") + " = " + P(1) + " WHERE " +
                       Name("QUR_QUID") + " IN (SELECT " + Name("QC_QUID") + " FROM " +
                       Names({"QVQUARRELCASE", "QVQUARREL"}) + " WHERE " + Name("QC_QUID") + " = " + Name("Q_UID") +
                       " AND " + Name("Q_TYPE") + " = 1 AND " + Name("QC_CUID") + " = " + P(2) + ") AND " +
                       Name("QUR_UUID") + " = " + P(3) + " AND " + Name("QUR_RLUID") + " IN (SELECT " +
                       Name("RL_UID") + " FROM " + Name("QVROLE") + " WHERE " + Name("RL_TYPE") + " = 0)",
                   {ado::Variant(role), IdentValue(caseUid), IdentValue(uid)});
}

// The condition on bit 2 is part of the query, so the mere presence of a row is the answer:
// C_STATE 3 gives 3 & 2 = 2 and a row, C_STATE 5 gives 0 and none. An unknown case or a refused
// open therefore counts as not open. Call it within ReadLocked.
bool LUserImpl::IsOpenToAll(const QVFC::LIdent& caseUid)
{
    return DoOpen("SELECT " + Name("C_STATE") + " FROM " + Name("QVCASE") + " WHERE " + Name("C_UID") + " = " + P(1) +
                      " AND ((" + Name("C_STATE") + " & 2) <> 0)",
                  {IdentValue(caseUid)}) &&
           MoveFirst();
}

// Takes two locked reads, one for the case's state and one for the role, since ReadRole does its
// own locking. If the first read finds nothing, openToAll stays false and the user's own role is
// looked up.
QVFC::TPtr<QVDB::IRole> LUserImpl::GetCaseRole(const QVFC::LIdent& caseUid)
{
    bool openToAll = false;
    ReadLocked("LUserImpl::GetCaseRole", [&] { openToAll = IsOpenToAll(caseUid); });
    const std::string select = "SELECT " + Names({"RL_UID", "RL_NAME", "RL_TYPE"}) + " FROM ";
    // In a case open to all, everyone gets the same fixed role: the query doesn't mention the
    // user, and a role the user holds in the case is passed over.
    if (openToAll)
        return ReadRole("LUserImpl::GetCaseRole", select + Name("QVROLE") + " WHERE " + Name("RL_UID") + " = " + P(1),
                        {ado::Variant(kOpenToAllRole)});
    return ReadRole("LUserImpl::GetCaseRole",
                    select + Names({"QVQUARRELCASE", "QVQUARRELUSERROLE", "QVQUARREL", "QVROLE"}) + " WHERE " +
                        Name("QC_QUID") + " = " + Name("QUR_QUID") + " AND " + Name("Q_UID") + " = " +
                        Name("QUR_QUID") + " AND " + Name("RL_UID") + " = " + Name("QUR_RLUID") + " AND " +
                        Name("QC_CUID") + " = " + P(1) + " AND " + Name("QUR_UUID") + " = " + P(2) + " AND " +
                        Name("RL_TYPE") + " = 0",
                    {IdentValue(caseUid), IdentValue(uid)});
}

// Works like SetBusinessPerms with the role for this user in this case. It doesn't look at the
// open-to-all state, so grants can be stored while the case is open, but GetCasePerms shows them
// only once that state is gone.
bool LUserImpl::SetCasePerms(const QVFC::LIdent& caseUid, const std::vector<QVDB::SPermissionEntry>& list)
{
    SDLogPPDebug("bool __thiscall NGDB::LUserImpl::SetCasePerms(const class QVFC::LIdent &,const class "
                 "std::vector<struct QVDB::SPermissionEntry> &)");
    NGRepos::CRepositoryManager procs(m_database->GetDB());
    const uint32_t role = procs.SP_GETIMPLICITCASEROLE(caseUid.AsNumber(), uid.AsNumber());
    return SetRolePerms(static_cast<int32_t>(role), list);
}

void LUserImpl::GetCasePerms(const QVFC::LIdent& caseUid, std::vector<QVDB::SPermissionEntry>& list)
{
    SDLogPPDebug("void __thiscall NGDB::LUserImpl::GetCasePerms(const class QVFC::LIdent &,class "
                 "std::vector<struct QVDB::SPermissionEntry> &)");
    ReadLocked("LUserImpl::GetCasePerms", [&] {
        if (IsOpenToAll(caseUid)) {
            // Every permission marked for cases open to all, fully granted.
            ReadPermissions("SELECT " + Names({"PM_SUID", "PM_UID", "PM_NAME"}) + ", 3 AS " + Name("RP_STATE") +
                                " FROM " + Name("QVPERMISSION") + " WHERE ((" + Name("PM_STATE") + " & 2) <> 0)",
                            {}, list);
            // Without this return the user's own grants would be appended after the full set, and
            // permissions would appear twice.
            return;
        }
        // Only type 1 roles count here; GetAllCasePerms, in contrast, takes the quarrel's grants
        // from roles of whatever type.
        ReadPermissions(
            "SELECT " + Names({"PM_SUID", "PM_UID", "PM_NAME", "RP_STATE"}) + " FROM " +
                Names({"QVQUARRELCASE", "QVQUARRELUSERROLE", "QVROLEPERMISSION", "QVPERMISSION", "QVROLE"}) +
                " WHERE " + Name("PM_SUID") + " = " + Name("RP_SUID") + " AND " + Name("PM_UID") + " = " +
                Name("RP_PMUID") + " AND " + Name("RP_RLUID") + " = " + Name("QUR_RLUID") + " AND " + Name("RL_UID") +
                " = " + Name("RP_RLUID") + " AND " + Name("QUR_QUID") + " = " + Name("QC_QUID") + " AND " +
                Name("QUR_UUID") + " = " + P(1) + " AND " + Name("RL_TYPE") + " = 1 AND " + Name("QC_CUID") + " = " +
                P(2),
            {IdentValue(uid), IdentValue(caseUid)}, list);
    });
}

// Appends the user's effective permissions, with several roles merged into one entry per
// permission. With ignoreOpenToAll set, the case's state isn't even queried and the user's own
// roles decide.
void LUserImpl::GetAllCasePerms(const QVFC::LIdent& caseUid, std::vector<QVDB::SPermissionEntry>& list,
                                bool ignoreOpenToAll)
{
    const std::string select = "SELECT " + Names({"PM_SUID", "PM_UID", "PM_NAME", "RP_STATE"}) + " FROM ";
    const std::string grantJoin = Name("PM_SUID") + " = " + Name("RP_SUID") + " AND " + Name("PM_UID") + " = " +
                                  Name("RP_PMUID");
    // The merge at the end compares neighbouring rows only, so each query here must end with this
    // order; otherwise one permission could yield several entries.
    const std::string order = " ORDER BY " + Names({"PM_SUID", "PM_UID"});
    std::vector<QVDB::SPermissionEntry> rows;
    ReadLocked("LUserImpl::GetAllCasePerms", [&] {
        if (ignoreOpenToAll || !IsOpenToAll(caseUid)) {
            // The user's roles in the case's own quarrel, else the user's
            // roles in every business of which the user is a member.
            ReadPermissions(select +
                                Names({"QVQUARRELCASE", "QVQUARRELUSERROLE", "QVQUARREL", "QVROLEPERMISSION",
                                       "QVPERMISSION"}) +
                                " WHERE " + grantJoin + " AND " + Name("RP_RLUID") + " = " + Name("QUR_RLUID") +
                                " AND " + Name("Q_UID") + " = " + Name("QUR_QUID") + " AND " + Name("QC_QUID") +
                                " = " + Name("QUR_QUID") + " AND " + Name("QC_CUID") + " = " + P(1) + " AND " +
                                Name("QUR_UUID") + " = " + P(2) + " AND " + Name("Q_TYPE") + " = 1" + order,
                            {IdentValue(caseUid), IdentValue(uid)}, rows);
            // The test is on rows, not on list, which may hold entries from the caller. A single
            // grant found in the quarrel is enough to keep the business roles out.
            if (rows.empty())
                ReadPermissions(select +
                                    Names({"QVBUSINESSENTITYUSER", "QVBUSINESSUSERROLE", "QVROLEPERMISSION",
                                           "QVPERMISSION"}) +
                                    " WHERE " + grantJoin + " AND " + Name("RP_RLUID") + " = " + Name("BUR_RLUID") +
                                    " AND " + Name("BEU_BEUID") + " = " + Name("BUR_BEUID") + " AND " +
                                    Name("BEU_UUID") + " = " + Name("BUR_UUID") + " AND " + Name("BUR_UUID") + " = " +
                                    P(1) + order,
                                {IdentValue(uid)}, rows);
        } else {
            // Role 1 is paired with every business role row of the user, so its grants can come
            // back several times; the merge below folds them together.
            ReadPermissions(select + Names({"QVROLE", "QVBUSINESSUSERROLE", "QVROLEPERMISSION", "QVPERMISSION"}) +
                                " WHERE " + grantJoin + " AND " + Name("RP_RLUID") + " = " + Name("RL_UID") +
                                " AND ((" + Name("BUR_RLUID") + " = " + Name("RL_UID") + " AND " + Name("RL_TYPE") +
                                " = 1) OR " + Name("RL_UID") + " = 1) AND " + Name("BUR_UUID") + " = " + P(1) + order,
                            {IdentValue(uid)}, rows);
        }
    });
    // Rows of one service and permission make one entry: the first row's
    // name, the states of all its rows joined.
    for (size_t i = 0; i < rows.size();) {
        // For sorted rows (S, A, 1), (S, A, 2), (S, B, 1), the first pass joins states 1 | 2 = 3
        // and stops at j = 2, and the second pass copies B with state 1. As j starts at i + 1,
        // each pass moves on by at least one row.
        QVDB::SPermissionEntry entry = rows[i];
        size_t j = i + 1;
        for (; j < rows.size() && rows[j].serviceId == entry.serviceId && rows[j].permissionId == entry.permissionId;
             ++j)
            entry.state |= rows[j].state;
        list.push_back(std::move(entry));
        i = j;
    }
}

}  // namespace NGDB
