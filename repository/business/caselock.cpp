// The case's exclusive lock: the lock bit of QVCASE.C_STATE, read and written
// through the pessimistic case query set inside one transaction under the
// handle's lock, with the holder's flag 8 on its QVCASEUSER row.
#include "repository/business/entities.h"

#include "base/sdlogger.h"
#include "repository/firebird/exception.h"
#include "repository/manager/repositoryquerysets.h"
#include "repository/manager/repositoryschema.h"

namespace NGDB {

namespace {

namespace schema = NGRepos::repSchema;

constexpr const char* kOpenFailed = "Unexpected failure to open case table.";
constexpr const char* kUpdateFailed = "Unexpected failure to update case table.";

// The case row, or none: whether the set holds a current row.
bool HasRow(CSandorianQuerySet& set) { return set.IsOpen() && !set.IsEmpty() && !set.IsEOF(); }

// Runs an operation of the lock: repository exceptions pass, base-kit and
// class-library ones are converted as every read converts them, anything
// else is logged and raised as the unknown one.
template <class Op>
auto Guard(CRepDBSimpleQuerySet& set, const char* context, const char* unhandled, Op&& op) -> decltype(op())
{
    decltype(op()) result{};
    try {
        set.ReadLocked(context, [&] { result = op(); });
    } catch (const QVDB::Exception& e) {
        if (e.GetCategory() == QVDB::kCategoryUnknown && e.GetWhere() == context) {
            if (SDLoggingAtLevel(3))
                SDLogPP(3, SDLocatedText(unhandled, "case", __LINE__, __PRETTY_FUNCTION__));
        }
        throw;
    }
    return result;
}

}  // namespace

bool LCaseImpl::OpenByOtherUser(const QVFC::LIdent& user)
{
    int32_t count = 0;
    if (DoOpen("SELECT COUNT(*) AS THECOUNT FROM " + Name("QVCASEUSER") + " WHERE " + Name("CU_CUID") + " = " + P(1) +
                   " AND " + Name("CU_UUID") + " <> " + P(2) + " AND ((" + Name("CU_STATE") + " & 1) <> 0)",
               {IdentValue(uid), IdentValue(user)}) &&
        MoveFirst())
        count = ReadLong("THECOUNT");
    (void)Close();  // always true; the set was only read
    return count > 0;
}

int32_t LCaseImpl::DoLock(const QVFC::LIdent& user)
{
    CSandorianDB* db = m_database->GetDB();
    CTransaction transaction(db);
    (void)RunRenewal(user);  // always true: the renewal's own writes log their failures
    NGRepos::CRepPessimisticCaseQuerySet row(db, uid.AsNumber());
    if (!row.Open())
        QVDB::ThrowMiscEx("ICase::Lock", QVDB::kCodeUnexpectedNull, kOpenFailed);
    // A case without a row cannot be locked; waiting for one would never end.
    if (!HasRow(row))
        return kLockFailed;
    const int32_t current = static_cast<int32_t>(row.GetFieldLong(schema::kCase, schema::Case::C_STATE));
    if (current & QVDB::ICase::kStateLocked)
        return kLockAlreadyLocked;
    if (OpenByOtherUser(user))
        return kLockOpenByOther;
    if (!row.SetFieldLong(current | QVDB::ICase::kStateLocked, schema::kCase, schema::Case::C_STATE) ||
        !row.SaveCurrentRecordset())
        QVDB::ThrowMiscEx("ICase::Lock", QVDB::kCodeUnexpectedNull, kUpdateFailed);
    (void)row.Close();  // always true; SaveCurrentRecordset answered for the write
    if (!RunSetFlags(user, QVDB::ICase::kUserHoldsLock))
        return kLockFailed;
    // A lock whose transaction does not commit was never taken.
    return transaction.Commit() ? kLockTaken : kLockFailed;
}

bool LCaseImpl::DoUnlock(const QVFC::LIdent& user)
{
    CSandorianDB* db = m_database->GetDB();
    CTransaction transaction(db);
    NGRepos::CRepPessimisticCaseQuerySet row(db, uid.AsNumber());
    if (!row.Open())
        QVDB::ThrowMiscEx("ICase::Unlock", QVDB::kCodeUnexpectedNull, kOpenFailed);
    if (!HasRow(row))
        return true;
    const int32_t current = static_cast<int32_t>(row.GetFieldLong(schema::kCase, schema::Case::C_STATE));
    if (!(current & QVDB::ICase::kStateLocked))
        return true;
    if (!RunResetFlags(user, QVDB::ICase::kUserHoldsLock))
        return false;
    if (!row.SetFieldLong(current & ~QVDB::ICase::kStateLocked, schema::kCase, schema::Case::C_STATE) ||
        !row.SaveCurrentRecordset())
        QVDB::ThrowMiscEx("ICase::Unlock", QVDB::kCodeUnexpectedNull, kUpdateFailed);
    (void)row.Close();  // always true; SaveCurrentRecordset answered for the write
    return transaction.Commit();
}

int32_t LCaseImpl::Lock(QVFC::LIdent& user)
{
    return Guard(*this, "ICase::Lock", "ICase::Lock - Unhandled exception", [&] { return DoLock(user); });
}

bool LCaseImpl::Unlock(QVFC::LIdent& user)
{
    return Guard(*this, "ICase::Unlock", "ICase::Unlock - Unhandled exception", [&] { return DoUnlock(user); });
}

}  // namespace NGDB
