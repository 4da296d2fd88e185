// The repository's membership and case-lease procedures, carried out in the
// client: CRepositoryManager adds and removes users of businesses and cases
// with their implicit roles and quarrels, and keeps the lease rows of
// QVCASEUSER (flags 1 open, 4 offline, 8 exclusive; CU_DATE the server's
// clock). Each procedure that writes several rows does so in one
// transaction, rolled back on any failure; every value is bound.
//
// Ownership: the database is not owned; one manager per call, on the
// stack. Threads: the database's. Failures: logged, told by the result.
#pragma once

#include "repository/manager/repositorydb.h"

#include <cstdint>

namespace NGRepos {

// Lease flags of QVCASEUSER.CU_STATE.
inline constexpr uint32_t kCaseUserOpen = 1;
inline constexpr uint32_t kCaseUserOffline = 4;
inline constexpr uint32_t kCaseUserExclusive = 8;
// The lease time-out of an exclusive open, in seconds.
inline constexpr int32_t kCaseLeaseTimeout = 30;
// The role given when a repository has no default role.
inline constexpr uint32_t kFallbackDefaultRole = 6;

class CRepositoryManager {
public:
    enum EImplicitKind { eCaseRole, eBusinessRole };

    explicit CRepositoryManager(CSandorianDB* db) : m_pDB(db) {}

    bool SP_ADDBUSINESSUSER(uint32_t user, uint32_t business);
    bool SP_REMOVEBUSINESSUSER(uint32_t user, uint32_t business);
    // The role identifier; 0 on failure.
    uint32_t SP_GETIMPLICITBUSINESSROLE(uint32_t business, uint32_t user);
    bool SP_ADDCASEUSER(uint32_t caseId, uint32_t user);
    bool SP_REMOVECASEUSER(uint32_t user, uint32_t caseId);
    uint32_t SP_GETIMPLICITCASEROLE(uint32_t caseId, uint32_t user);
    // The flags replace the row's (a new row when there is none); 0 refused.
    bool SP_SETCASEFLAGS(uint32_t user, uint32_t flags, uint32_t caseId);
    // Clears flags from the row (0: deletes it); the exclusive holder giving
    // the case back clears the offline flag of every lease of the case.
    bool SP_RESETCASEFLAGS(uint32_t flags, uint32_t user, uint32_t caseId);
    // Removes stale leases without the offline flag, then renews the user's.
    bool SP_RENEWCASELEASE(uint32_t caseId, uint32_t user, int32_t timeoutSeconds);
    bool CreateImplicitRole(EImplicitKind kind, uint32_t& role);

private:
    uint32_t DefaultRole();
    CSandorianDB* m_pDB;
};

// The exclusive open of a case: in one transaction, with the lease rows of
// the case locked against other writers, it fails while any lease of the
// case is fresh (younger than "lease_timeout") or held offline alone
// (CU_STATE exactly "flag_offline"); otherwise the user's row becomes
// exclusive with the server's time.
class CCaseUserProc {
public:
    CCaseUserProc(CSandorianDB* db, uint32_t caseId, uint32_t user)
        : m_pDB(db), m_nCase(caseId), m_nUser(user) {}
    // Whether the procedure ran; Success is its answer.
    bool Run();
    bool GetSuccess() const { return m_bSuccess; }

    int32_t m_nLeaseTimeout = kCaseLeaseTimeout;
    uint32_t m_nFlagExclusive = kCaseUserExclusive;
    uint32_t m_nFlagOffline = kCaseUserOffline;

private:
    CSandorianDB* m_pDB;
    uint32_t m_nCase;
    uint32_t m_nUser;
    bool m_bSuccess = false;
};

// CCaseUserProc's Success; false when it could not run.
bool OpenCaseExclusive(CSandorianDB* db, uint32_t caseId, uint32_t user);

}  // namespace NGRepos
