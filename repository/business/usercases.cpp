// The user's cases: the case lists, opening and closing, the case-user
// flags and the lease.
#include "repository/business/user.h"

#include "base/sdlogger.h"
#include "repository/firebird/exception.h"
#include "repository/manager/repositoryprocs.h"

#include <algorithm>

namespace NGDB {

// Appends through ReadCaseEntries with one of two statements. Both select the same
// CaseEntryColumns, which the shared reader and the two halves of the UNION depend on.
void LUserImpl::GetCases(std::vector<QVDB::SCaseEntry>& list, int32_t flags)
{
    std::string sql;
    std::vector<ado::Variant> params;
    if (flags != 0) {
        // Any common bit is enough: flags 5 (1 + 4) finds a row with CU_STATE 4, as 4 & 5 is 4,
        // but not one with 8, as 8 & 5 is 0.
        sql = "SELECT DISTINCT " + CaseEntryColumns() + " FROM " + Names({"QVCASE", "QVCASEUSER"}) + " WHERE " +
              Name("C_UID") + " = " + Name("CU_CUID") + " AND " + Name("CU_UUID") + " = " + P(1) + " AND ((" +
              Name("CU_STATE") + " & " + P(2) + ") <> 0)";
        params = {IdentValue(uid), ado::Variant(flags)};
    } else {
        // UNION drops the case that is both in a quarrel and open to all.
        sql = "SELECT " + CaseEntryColumns() + " FROM " + Names({"QVCASE", "QVQUARRELUSER", "QVQUARRELCASE"}) + " WHERE " +
              Name("C_UID") + " = " + Name("QC_CUID") + " AND " + Name("QU_QUID") + " = " + Name("QC_QUID") +
              " AND " + Name("QU_UUID") + " = " + P(1) + " UNION SELECT " + CaseEntryColumns() + " FROM " +
              Name("QVCASE") + " WHERE ((" + Name("C_STATE") + " & 2) <> 0)";
        // Only the quarrel half has a parameter; the half after UNION takes open-to-all cases for
        // whichever user asks.
        params = {IdentValue(uid)};
    }
    ReadCaseEntries("LUserImpl::GetCases", sql, params, list);
}

// Joins three ways of holding a permission with UNION, so a case reached by several of them comes
// back once.
void LUserImpl::GetCasesWithPerm(const QVDB::SPermissionEntry& permission, std::vector<QVDB::SCaseEntry>& list)
{
    const std::string select = "SELECT DISTINCT " + CaseEntryColumns() + " FROM ";
    // Adds the user, service and permission conditions with three consecutive parameter numbers
    // from first on: grant("QU_UUID", 4) uses 4, 5 and 6. The callers pass 1, 4 and 7, so the
    // numbers never overlap.
    const auto grant = [&](const char* userColumn, int first) {
        return " AND " + Name(userColumn) + " = " + P(first) + " AND " + Name("RP_SUID") + " = " + P(first + 1) +
               " AND " + Name("RP_PMUID") + " = " + P(first + 2);
    };
    // (a) roles in the user's quarrels of the case; (b) the user's business
    // roles for cases of the user's ordinary quarrels; (c) the user's
    // business roles for cases open to all.
    const std::string a = select +
                          Names({"QVCASE", "QVQUARRELUSERROLE", "QVQUARRELCASE", "QVROLEPERMISSION"}) + " WHERE " +
                          Name("C_UID") + " = " + Name("QC_CUID") + " AND " + Name("QUR_QUID") + " = " +
                          Name("QC_QUID") + " AND " + Name("RP_RLUID") + " = " + Name("QUR_RLUID") +
                          grant("QUR_UUID", 1);
    // Cases open to all are excluded here because the third statement finds them without needing a
    // quarrel.
    const std::string b =
        select +
        Names({"QVCASE", "QVQUARREL", "QVQUARRELCASE", "QVQUARRELUSER", "QVBUSINESSUSERROLE", "QVROLEPERMISSION"}) +
        " WHERE " + Name("QC_CUID") + " = " + Name("C_UID") + " AND " + Name("QC_QUID") + " = " + Name("QU_QUID") +
        " AND " + Name("Q_UID") + " = " + Name("QC_QUID") + " AND " + Name("BUR_UUID") + " = " + Name("QU_UUID") +
        " AND " + Name("BUR_RLUID") + " = " + Name("RP_RLUID") + " AND " + Name("Q_TYPE") + " = 0 AND ((" +
        Name("C_STATE") + " & 2) = 0)" + grant("QU_UUID", 4);
    const std::string c = select + Names({"QVCASE", "QVBUSINESSUSERROLE", "QVROLEPERMISSION"}) + " WHERE ((" +
                          Name("C_STATE") + " & 2) <> 0) AND " + Name("BUR_RLUID") + " = " + Name("RP_RLUID") +
                          grant("BUR_UUID", 7);
    const ado::Variant user = IdentValue(uid);
    const ado::Variant service(std::string(permission.serviceId));
    const ado::Variant perm(std::string(permission.permissionId));
    // Nine values for nine parameters, the same triple once per statement. A new condition with a
    // parameter in one statement shifts the numbers of those after it and needs its value at the
    // same place here.
    ReadCaseEntries("LUserImpl::GetCasesWithPerm", a + " UNION " + b + " UNION " + c,
              {user, service, perm, user, service, perm, user, service, perm}, list);
}

// Answers -1 for no row, which differs from 0, a row with no bits set. A failed statement or a
// NULL state raises instead, so that an unreadable check is not taken for a free case.
int32_t LUserImpl::FirstCaseUserState(const std::string& sql, const std::vector<ado::Variant>& params)
{
    if (!DoOpen(sql, params))
        QVDB::ThrowMiscEx("IUser::OpenCase", QVDB::kCodeUnexpectedNull, "Unexpected NULL in Case UID field");
    if (!MoveFirst())
        return -1;
    ado::Variant v;
    if (!GetFieldValue(v, "CU_STATE") || v.IsEmptyOrNull())
        QVDB::ThrowMiscEx("IUser::OpenCase", QVDB::kCodeUnexpectedNull, "Unexpected NULL in Case User State field");
    return ReadLong("CU_STATE");
}

int32_t LUserImpl::OpenCase(const QVFC::LIdent& caseUid)
{
    SDLogPPDebug("int __thiscall NGDB::LUserImpl::OpenCase(const class QVFC::LIdent &)");
    // The checks and the flag change run under the handle's lock, so that
    // two opens on this handle cannot interleave; the lock type is the
    // pessimistic one for the sequence only.
    const ado::LockTypeEnum savedLock = m_lockType;
    m_lockType = ado::adLockPessimistic;
    int32_t result = kOpenFailed;
    try {
        // Both holds are on the same handle, so its lock must be one that the holding thread can
        // take again.
        DatabaseLock outer(*m_database);
        DatabaseLock inner(*m_database);
        result = DoOpenCase(caseUid);
    } catch (...) {
        (void)Close();  // always true; the exception is passed on
        m_lockType = savedLock;
        // Runs last because it leaves the method by an exception; the query set is closed and the
        // lock type put back before it.
        Rethrow("IUser::OpenCase");
    }
    (void)Close();  // always true; the open's result answers
    m_lockType = savedLock;
    return result;
}

// The order decides the answer: lease, then exclusive use, then the user's own state, then the
// case itself. The flag is set only after all checks pass, so an early return leaves it unset.
int32_t LUserImpl::DoOpenCase(const QVFC::LIdent& caseUid)
{
    CSandorianDB* db = m_database->GetDB();
    NGRepos::CRepositoryManager procs(db);
    // Comes before the state queries, so they read the rows as this call left them.
    if (!procs.SP_RENEWCASELEASE(caseUid.AsNumber(), uid.AsNumber(), kLeaseSeconds))
        return kOpenFailed;

    const std::string stateOf =
        "SELECT " + Name("CU_STATE") + " FROM " + Name("QVCASEUSER") + " WHERE " + Name("CU_CUID") + " = " + P(1);
    // Only the first row of the case's users is looked at.
    const int32_t first = FirstCaseUserState(stateOf, {IdentValue(caseUid)});
    // The sign is tested first because -1 has every bit set: -1 & 8 is 8, and a case without users
    // would answer held.
    if (first >= 0 && (first & kCaseUserExclusive))
        return kOpenHeld;
    // Extends the same statement, so the case must stay parameter 1 and the user becomes parameter
    // 2.
    const int32_t mine =
        FirstCaseUserState(stateOf + " AND " + Name("CU_UUID") + " = " + P(2), {IdentValue(caseUid), IdentValue(uid)});
    if (mine >= 0) {
        // The first matching bit wins: state 13 (8 + 4 + 1) answers held, and state 5 (4 + 1)
        // answers offline although the open bit is set too.
        if (mine & kCaseUserExclusive)
            return kOpenHeld;
        if (mine & kCaseUserOffline)
            return kOpenOffline;
        if (mine & kCaseUserOpen)
            return kOpenAlready;
    }

    if (!DoOpen("SELECT " + Names({"C_UID", "C_STATE"}) + " FROM " + Name("QVCASE") + " WHERE " + Name("C_UID") +
                    " = " + P(1),
                {IdentValue(caseUid)}))
        QVDB::ThrowMiscEx("IUser::OpenCase", QVDB::kCodeUnexpectedNull, "Failed to query database.");
    if (!MoveFirst())
        return kOpenNoCase;
    ado::Variant state;
    if (!GetFieldValue(state, "C_STATE") || state.IsEmptyOrNull())
        QVDB::ThrowMiscEx("IUser::OpenCase", QVDB::kCodeUnexpectedNull, "Unexpected NULL in Case State field");
    // This is bit 4 of the case's C_STATE, not the offline bit of the same value in CU_STATE.
    if (ReadLong("C_STATE") & kCaseHeld)
        return kOpenHeld;
    if (!procs.SP_SETCASEFLAGS(uid.AsNumber(), kCaseUserOpen, caseUid.AsNumber()))
        return kOpenFailed;
    // Reached only when this call set the flag. An answer of kOpenAlready returns earlier and does
    // not add the case to the list.
    RememberOpenCase(caseUid);
    return kOpened;
}

// Keeps each case once, at its first position, so CloseCase needs to erase only one entry.
void LUserImpl::RememberOpenCase(const QVFC::LIdent& caseUid)
{
    QVFC::LSyncHold hold(m_openCasesLock);
    if (std::find(m_openCases.begin(), m_openCases.end(), caseUid) == m_openCases.end())
        m_openCases.push_back(caseUid);
}

bool LUserImpl::CloseCase(const QVFC::LIdent& caseUid)
{
    if (SDLoggingAtLevel(0)) {
        SDLogPPDebug("bool __thiscall NGDB::LUserImpl::CloseCase(const class QVFC::LIdent &)");
        SDLogPPDebugF("User '%s' closing case %s", userName.c_str(), caseUid.ToCode().c_str());
    }
    // The handle's lock comes first, as in OpenCase, which reaches the list's mutex while holding
    // it. Taking them the other way round could deadlock the two.
    DatabaseLock lock(*m_database);
    QVFC::LSyncHold hold(m_openCasesLock);
    const auto it = std::find(m_openCases.begin(), m_openCases.end(), caseUid);
    if (it != m_openCases.end())
        m_openCases.erase(it);
    return true;
}

std::vector<QVFC::LIdent> LUserImpl::GetOpenCases()
{
    QVFC::LSyncHold hold(m_openCasesLock);
    // The copy is made before the hold ends, so the caller can walk it while other threads open
    // and close cases.
    return m_openCases;
}

// Changes the row only: setting bit 1 here does not put the case in the open-case list.
bool LUserImpl::SetCaseFlags(const QVFC::LIdent& caseUid, int32_t bits)
{
    NGRepos::CRepositoryManager procs(m_database->GetDB());
    return procs.SP_SETCASEFLAGS(uid.AsNumber(), static_cast<uint32_t>(bits), caseUid.AsNumber());
}

bool LUserImpl::ResetCaseFlags(const QVFC::LIdent& caseUid, int32_t bits)
{
    NGRepos::CRepositoryManager procs(m_database->GetDB());
    // Takes the bits first and the user second, while SP_SETCASEFLAGS takes the user first. Check
    // the order when copying a call.
    return procs.SP_RESETCASEFLAGS(static_cast<uint32_t>(bits), uid.AsNumber(), caseUid.AsNumber());
}

// A 0 can mean no row or a row without flags; the two cannot be told apart from the answer.
int32_t LUserImpl::GetCaseFlags(const QVFC::LIdent& caseUid)
{
    int32_t flags = 0;
    const std::string sql = "SELECT " + Name("CU_STATE") + " FROM " + Name("QVCASEUSER") + " WHERE " +
                            Name("CU_CUID") + " = " + P(1) + " AND " + Name("CU_UUID") + " = " + P(2);
    ReadLocked("LUserImpl::GetCaseFlags", [&] {
        if (DoOpen(sql, {IdentValue(caseUid), IdentValue(uid)}) && MoveFirst())
            flags = ReadLong("CU_STATE");
    });
    return flags;
}

bool LUserImpl::RenewCaseLease(const QVFC::LIdent& caseUid)
{
    NGRepos::CCaseUserProc proc(m_database->GetDB(), caseUid.AsNumber(), uid.AsNumber());
    proc.m_nLeaseTimeout = kLeaseSeconds;
    proc.m_nFlagExclusive = kCaseUserExclusive;
    proc.m_nFlagOffline = kCaseUserOffline;
    // The procedure's own verdict is asked for only after it ran; both must be true. The timeout
    // and the two flag bits have to be set before Run.
    return proc.Run() && proc.GetSuccess();
}

bool LUserImpl::AddCase(const QVFC::LIdent& caseUid)
{
    NGRepos::CRepositoryManager procs(m_database->GetDB());
    return procs.SP_ADDCASEUSER(caseUid.AsNumber(), uid.AsNumber());
}

bool LUserImpl::RemoveCase(const QVFC::LIdent& caseUid)
{
    NGRepos::CRepositoryManager procs(m_database->GetDB());
    // The user comes first here, whereas SP_ADDCASEUSER takes the case first.
    return procs.SP_REMOVECASEUSER(uid.AsNumber(), caseUid.AsNumber());
}

}  // namespace NGDB
