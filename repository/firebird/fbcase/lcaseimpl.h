// LCaseImpl: the Firebird back end's case (QVDB::ICase over the row of
// QVCase), with its lock, lease and case-user state and its membership
// (quarrels and users of the case). Only the case factory makes it, bound to
// the factory's database object.
//
// Every operation holds the database object's lock; Lock and Unlock always
// run in a transaction of their own, the others join the builder's external
// transaction while it is started. Failures are thrown as QVDB::Exception
// naming "ICase::<operation>".
#pragma once

#include "repository/firebird/database.h"
#include "repository/firebird/icase.h"

namespace QVDB {

class LCaseImpl : public ICase, public DBImpl {
public:
    explicit LCaseImpl(const QVFC::TPtr<IDatabase>& database);
    ~LCaseImpl() override;

    using ICase::CopyFrom;

    bool Store(int32_t option) override;
    bool Delete() override;

    bool RenewLease(const QVFC::LIdent& user) override;
    void Reserved9(intptr_t unused) override;
    bool Reserved10(intptr_t unused) override;
    bool Reserved11(intptr_t unused) override;
    void GetQuarrels(std::vector<SQuarrelEntry>& list) override;
    bool AddQuarrel(const QVFC::LIdent& quarrel) override;
    bool RemoveQuarrel(const QVFC::LIdent& quarrel) override;
    void Reserved15(intptr_t unused) override;
    bool Reserved16(intptr_t unused) override;
    bool Reserved17(intptr_t unused) override;
    void Reserved18(intptr_t unused) override;
    bool AddUser(const QVFC::LIdent& user) override;
    bool RemoveUser(const QVFC::LIdent& user) override;
    bool SetUserFlags(const QVFC::LIdent& user, int32_t bits) override;
    bool ResetUserFlags(const QVFC::LIdent& user, int32_t bits) override;
    int32_t GetUserFlags(const QVFC::LIdent& user) override;
    void GetUsers(std::vector<SUserEntry>& list, int32_t bits) override;
    void GetUsersEx(std::vector<SUserEntryEx>& list, const QVFC::LIdent* quarrel) override;
    void GetCaseUserData(std::vector<SCaseUserEntry>& list) override;
    void AddCaseUserData(const std::vector<SCaseUserEntry>& list) override;
    void CopyFrom(const ICase& other) override;

    // Results of Lock.
    enum LockResult : int32_t {
        kLocked = 0,
        kOpenByOther = 2,
        kAlreadyLocked = 3,
        kLockFailed = 4,
    };
    int32_t Lock(QVFC::LIdent& user) override;
    bool Unlock(QVFC::LIdent& user) override;

    // Fills the object from a row of the case query (factory's FindByUID).
    void ReadRow(DbOperation& op, const IBPP::Statement& st);

private:
    int32_t LockAttempt(const QVFC::LString& query, const QVFC::LIdent& user);
    bool UnlockAttempt(const QVFC::LString& query, const QVFC::LIdent& user);
};

}  // namespace QVDB
