// The business and case objects of the SQL Server repository back end: a
// QVBUSINESSENTITY row with its members, and a QVCASE row with its quarrels,
// users, per-user case rows (QVCASEUSER) and exclusive lock. The factories
// (factories.h) fill their fields from the rows.
//
// Failure: reads give what was read so far and raise repository exceptions
// naming the operation; statements that change rows report the execute's
// result (false, with the driver's error logged).
#pragma once

#include "repository/business/repdbqueryset.h"
#include "repository/firebird/ibusiness.h"
#include "repository/firebird/icase.h"

namespace NGDB {

class LBusinessImpl : public QVDB::IBusiness, public CRepDBSimpleQuerySet {
public:
    explicit LBusinessImpl(const QVFC::TPtr<IDatabase>& db);
    ~LBusinessImpl() override;

    // Businesses are written through their factory: false, nothing written.
    bool Store(int32_t) override { return false; }
    bool Delete() override;
    void GetUsers(std::vector<QVDB::SUserEntry>& list) override;
    void GetUsersWithPerm(const QVFC::LString& serviceId, const QVFC::LString& permissionId,
                          std::vector<QVDB::SUserEntry>& list) override;
    bool AddUser(const QVFC::LIdent& user) override;
    bool RemoveUser(const QVFC::LIdent& user) override;

private:
    void ReadUsers(const std::string& sql, const std::vector<ado::Variant>& params, const char* context,
                   std::vector<QVDB::SUserEntry>& list);
};

class LCaseImpl : public QVDB::ICase, public CRepDBSimpleQuerySet {
public:
    // Length of a case-user row's lease, in seconds.
    static constexpr int32_t kLeaseSeconds = 30;
    // Lock's answers.
    static constexpr int32_t kLockTaken = 0;
    static constexpr int32_t kLockOpenByOther = 2;
    static constexpr int32_t kLockAlreadyLocked = 3;
    static constexpr int32_t kLockFailed = 4;

    explicit LCaseImpl(const QVFC::TPtr<IDatabase>& db);
    ~LCaseImpl() override;

    using QVDB::ICase::CopyFrom;

    // Updates the case's row (not its identifier or ruid); false when there is
    // no row to update.
    bool Store(int32_t) override;
    bool Delete() override;
    bool RenewLease(const QVFC::LIdent& user) override;
    void Reserved9(intptr_t) override {}
    bool Reserved10(intptr_t) override { return false; }
    bool Reserved11(intptr_t) override { return false; }
    void GetQuarrels(std::vector<QVDB::SQuarrelEntry>& list) override;
    bool AddQuarrel(const QVFC::LIdent& quarrel) override;
    bool RemoveQuarrel(const QVFC::LIdent& quarrel) override;
    void Reserved15(intptr_t) override {}
    bool Reserved16(intptr_t) override { return false; }
    bool Reserved17(intptr_t) override { return false; }
    void Reserved18(intptr_t) override {}
    bool AddUser(const QVFC::LIdent& user) override;
    bool RemoveUser(const QVFC::LIdent& user) override;
    bool SetUserFlags(const QVFC::LIdent& user, int32_t bits) override;
    bool ResetUserFlags(const QVFC::LIdent& user, int32_t bits) override;
    int32_t GetUserFlags(const QVFC::LIdent& user) override;
    void GetUsers(std::vector<QVDB::SUserEntry>& list, int32_t bits) override;
    void GetUsersEx(std::vector<QVDB::SUserEntryEx>& list, const QVFC::LIdent* quarrel) override;
    void GetCaseUserData(std::vector<QVDB::SCaseUserEntry>& list) override;
    void AddCaseUserData(const std::vector<QVDB::SCaseUserEntry>& list) override;
    void CopyFrom(const QVDB::ICase& other) override;

    // 0 locked, 2 open by another user, 3 already locked, 4 failure (the
    // user's flag refused, or no such case); one transaction, rolled back
    // unless 0 is answered.
    int32_t Lock(QVFC::LIdent& user) override;
    // True when the case is unlocked afterwards (also when it was not
    // locked); false when the user's flag could not be given back.
    bool Unlock(QVFC::LIdent& user) override;

private:
    // The repository's procedures on this case (caseprocs.cpp).
    bool RunRenewal(const QVFC::LIdent& user);
    bool RunSetFlags(const QVFC::LIdent& user, int32_t flags);
    bool RunResetFlags(const QVFC::LIdent& user, int32_t flags);
    int32_t DoLock(const QVFC::LIdent& user);
    bool DoUnlock(const QVFC::LIdent& user);
    bool OpenByOtherUser(const QVFC::LIdent& user);
};

}  // namespace NGDB
