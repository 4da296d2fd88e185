// LRoleImpl and LRoleFactoryImpl: the roles of the repository (QVRole rows,
// found by their number) and their grants (QVRolePermission).
//
// Ownership: each object holds the builder's database object for its life.
// Threads: no lock of their own; statements run under the database object's
// lock. A role object belongs to one thread at a time.
// Failure: database operations raise QVDB::Exception named "IRole::<method>"
// or "IRoleFactory::<method>"; nothing is checked before a statement runs, so
// what the database refuses (a duplicate grant) is the translated error.
#pragma once

#include "repository/firebird/database.h"
#include "repository/firebird/irole.h"

namespace QVDB {

class LRoleImpl : public IRole, public DBImpl {
public:
    explicit LRoleImpl(const QVFC::TPtr<IDatabase>& database);
    ~LRoleImpl() override;

    using IRole::CopyFrom;

    // Name and type into the row of the number; true.
    bool Store(int32_t option) override;
    // The role row only; true.
    bool Delete() override;
    void GetPermissions(std::vector<SPermissionEntry>& list) override;
    bool HasPermission(QVFC::LString serviceId, QVFC::LString permissionId) override;
    bool AddPermission(QVFC::LString serviceId, QVFC::LString permissionId, int32_t state) override;
    // The last three are true whether or not the grant exists.
    bool RemovePermission(QVFC::LString serviceId, QVFC::LString permissionId) override;
    bool SetPermissionState(QVFC::LString serviceId, QVFC::LString permissionId, int32_t flags) override;
    bool ResetPermissionState(QVFC::LString serviceId, QVFC::LString permissionId, int32_t flags) override;
    void CopyFrom(const IRole& other) override;

private:
    // One change statement on the role's grant of service and permission.
    bool ChangeGrant(const char* method, const QVFC::LString& sql, const QVFC::LString& serviceId,
                     const QVFC::LString& permissionId);
};

class LRoleFactoryImpl : public IRoleFactory, public DBImpl {
public:
    explicit LRoleFactoryImpl(const QVFC::TPtr<IDatabase>& database);
    ~LRoleFactoryImpl() override;

    QVFC::TPtr<IEntity> Create() override;
    int32_t Count() override;
    void GetRoles(std::vector<SRoleEntry>& list) override;
    void GetAllRoles(std::vector<SRoleEntry>& list) override;
    QVFC::TPtr<IRole> FindByUID(int32_t number) override;
    // A new number from ROLE_UID_GEN, used up even when the insert fails;
    // neither read from nor written into the role object.
    int32_t Add(QVFC::TPtr<IRole>& item) override;

private:
    void ListRoles(const char* method, const char* sql, std::vector<SRoleEntry>& list);
};

}  // namespace QVDB
