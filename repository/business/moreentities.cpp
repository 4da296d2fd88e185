/*
 * Answers whether the owner of an annotation or issue mark leaves it free to be locked, and logs
 * the end of session objects. Both Lock methods hand their own case and owner identifiers to one
 * shared query helper, then test a single bit of the state it returns. Nothing is written to the
 * database, so a lock answer reserves nothing and holds just for the moment of the read.
 */
#include "repository/business/moreentities.h"

#include "base/sdlogger.h"

namespace NGDB {

namespace {

// The case-user state bit of a user who has the case offline.
constexpr int32_t kOwnerOfflineStateBit = 4;

// The user's case-user state in the case; 0 when there is no row.
int32_t OwnerCaseUserState(CRepDBSimpleQuerySet& set, const char* context, const QVFC::LIdent& caseUid,
                      const QVFC::LIdent& user)
{
    // Stays 0 when the open fails or no row matches, so both lock tests then see the bit clear and
    // answer eOwnerLockTaken.
    int32_t state = 0;
    const std::string sql = "SELECT " + set.Name("CU_STATE") + " FROM " + set.Name("QVCASEUSER") + " WHERE " +
                            set.Name("CU_CUID") + " = " + set.P(1) + " AND " + set.Name("CU_UUID") + " = " + set.P(2);
    set.ReadLocked(context, [&] {
        if (set.DoOpen(sql, {CRepDBSimpleQuerySet::IdentValue(caseUid), CRepDBSimpleQuerySet::IdentValue(user)}) &&
            set.MoveFirst())
            state = set.ReadLong("CU_STATE");
    });
    return state;
}

}  // namespace

// ---- annotations ----

LAnnotationImpl::LAnnotationImpl(const QVFC::TPtr<IDatabase>& db) : CRepDBSimpleQuerySet(db) {}
LAnnotationImpl::~LAnnotationImpl() = default;

int32_t LAnnotationImpl::Lock(QVFC::LIdent&)
{
    SDLogPPDebug("int __thiscall NGDB::LAnnotationImpl::Lock(class QVFC::LIdent &)");
    // The state combines bits, so the test masks it: 5 & 4 is 4 and refuses, 3 & 4 is 0 and
    // grants.
    if ((OwnerCaseUserState(*this, "LAnnotationImpl::Lock", caseUid, ownerUid) & kOwnerOfflineStateBit) == 0)
        return eOwnerLockTaken;
    SDLogPPInfoF("The owner %s of annotation %s is marked as offline", ownerUid.ToCode().c_str(),
                 uid.ToHex().c_str());
    return eOwnerLockOffline;
}

// ---- issue marks ----

LIssueMarkImpl::LIssueMarkImpl(const QVFC::TPtr<IDatabase>& db) : CRepDBSimpleQuerySet(db) {}
LIssueMarkImpl::~LIssueMarkImpl() = default;

int32_t LIssueMarkImpl::Lock(QVFC::LIdent&)
{
    return (OwnerCaseUserState(*this, "LIssueMarkImpl::Lock", caseUid, ownerUid) & kOwnerOfflineStateBit) != 0
               ? eOwnerLockOffline
               : eOwnerLockTaken;
}

// ---- sessions ----

LSessionImpl::LSessionImpl(const QVFC::TPtr<IDatabase>& db) : CRepDBSimpleQuerySet(db) {}

LSessionImpl::~LSessionImpl()
{
    SDLogPPDebug("__thiscall NGDB::LSessionImpl::~LSessionImpl(void)");
    SDLogPPDebugF("Destroying QVDB::Session object %s", uid.ToCode().c_str());
}

}  // namespace NGDB
