// What a repository back end answers for a case the repository does not
// have, one table for the Firebird back end and the SQL one: a host must
// tell a missing case from a failed lease renewal whichever it runs on.
// Each back end's suite runs the rows against its own server.
#pragma once

#include <cstdint>

namespace repotest {

enum class EMissingCaseCall { eOpenCase, eLock, eRenewLease };

// The interfaces' answers (each suite checks its back end's names for them).
inline constexpr int32_t kMissingOpenCase = 0;   // IUser::OpenCase: no case row
inline constexpr int32_t kMissingLock = 4;       // ICase::Lock: the failure result
inline constexpr int32_t kMissingRenewal = 1;    // ICase::RenewLease: true, nothing to renew

struct SMissingCaseRow {
    const char* name;
    EMissingCaseCall call;
    int32_t answer;
};

inline constexpr SMissingCaseRow kMissingCaseRows[] = {
    {"opening finds no case row", EMissingCaseCall::eOpenCase, kMissingOpenCase},
    {"locking finds no case row", EMissingCaseCall::eLock, kMissingLock},
    {"renewing has no lease to renew", EMissingCaseCall::eRenewLease, kMissingRenewal},
};

}  // namespace repotest
