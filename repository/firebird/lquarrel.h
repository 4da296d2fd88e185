// The Firebird back end's quarrels: LQuarrelImpl, one row of QVQuarrel with
// its members (QVQuarrelUser), cases (QVQuarrelCase) and member roles
// (QVQuarrelUserRole), and LQuarrelFactoryImpl, which makes, finds, lists,
// counts and adds them. A quarrel's identifier is four bytes holding its
// number; the case quarrels (type 1) are never listed.
//
// The object keeps only the row's identifier, name and type; every list is
// read afresh on each call.
//
// Threads and failure: as every repository operation (database.h); the
// object has no lock of its own.
#pragma once

#include "repository/firebird/database.h"
#include "repository/firebird/iquarrel.h"

namespace QVDB {

class LQuarrelImpl : public IQuarrel, public DBImpl {
public:
    explicit LQuarrelImpl(const QVFC::TPtr<IDatabase>& database);
    ~LQuarrelImpl() override;

    // Writes name and type to the quarrel's row (none: nothing happens).
    bool Store(int32_t option) override;
    // Deletes the QVQuarrel row only; the object is unchanged.
    bool Delete() override;
    void GetUsers(std::vector<SUserEntry>& list) override;
    bool AddUser(const QVFC::LIdent& user) override;
    // The membership row only; the member's roles stay.
    bool RemoveUser(const QVFC::LIdent& user) override;
    void GetCases(std::vector<SCaseEntry>& list) override;
    bool AddCase(const QVFC::LIdent& caseUid) override;
    bool RemoveCase(const QVFC::LIdent& caseUid) override;
    void Reserved(intptr_t unused) override;
    // Nothing without a business: one entry per member of that business and
    // named role held there.
    void GetUsersEx(std::vector<SUserEntryEx>& list, const QVFC::LIdent* business) override;
    void GetUserRoles(const QVFC::LIdent& user, std::vector<uint32_t>& roles) override;
    // One insert per role, in order; without the external transaction each
    // commits on its own.
    void AddUserRoles(const QVFC::LIdent& user, const std::vector<uint32_t>& roles) override;

private:
    // Runs one changing statement as the operation named.
    void Change(const char* method, const QVFC::LString& sql);
};

class LQuarrelFactoryImpl : public IQuarrelFactory, public DBImpl {
public:
    explicit LQuarrelFactoryImpl(const QVFC::TPtr<IDatabase>& database);
    ~LQuarrelFactoryImpl() override;

    QVFC::TPtr<IEntity> Create() override;
    // The quarrels of type 0.
    int32_t Count() override;
    // Whatever its type; empty when there is no row.
    QVFC::TPtr<IQuarrel> FindByUID(const QVFC::LIdent& uid) override;
    void FindByName(const QVFC::LString& name, std::vector<SQuarrelEntry>& list) override;
    void FindByUser(const QVFC::LIdent& user, std::vector<SQuarrelEntry>& list) override;
    // Under the wanted number, or the generator's next without one; a
    // quarrel found under the wanted number is left as it is. The quarrel
    // object is not changed.
    QVFC::LIdent Add(QVFC::TPtr<IQuarrel>& item, const QVFC::LIdent* uid) override;
    void GetQuarrels(std::vector<SQuarrelEntry>& list) override;

private:
    // Runs a quarrel list query, binding the name when one is given.
    void List(const char* method, const QVFC::LString& sql, const QVFC::LString* name,
              std::vector<SQuarrelEntry>& list);
};

}  // namespace QVDB
