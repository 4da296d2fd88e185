// QVDB::IRole, a role of the repository (a named set of permission grants,
// identified by its number), and QVDB::IRoleFactory.
#pragma once

#include "repository/firebird/entries.h"
#include "repository/firebird/ientity.h"

#include <cstdint>
#include <vector>

namespace QVDB {

class QVDB_EXPORT IRole : public INamedEntity {
public:
    // Role types.
    static constexpr int32_t kTypeNamed = 0;
    // The implicit role holding a user's own permissions.
    static constexpr int32_t kTypeImplicit = 1;

    IRole();
    // 0
    ~IRole() override;

    using INamedEntity::CopyFrom;

    // 1-7: the entity operations (ientity.h); number and type take no part.
    // 8-13: the role's grants.
    virtual void GetPermissions(std::vector<SPermissionEntry>& list) = 0;
    virtual bool HasPermission(QVFC::LString serviceId, QVFC::LString permissionId) = 0;
    virtual bool AddPermission(QVFC::LString serviceId, QVFC::LString permissionId, int32_t state) = 0;
    virtual bool RemovePermission(QVFC::LString serviceId, QVFC::LString permissionId) = 0;
    virtual bool SetPermissionState(QVFC::LString serviceId, QVFC::LString permissionId, int32_t flags) = 0;
    virtual bool ResetPermissionState(QVFC::LString serviceId, QVFC::LString permissionId, int32_t flags) = 0;
    // 14: number and type, then the named entity's copy.
    virtual void CopyFrom(const IRole& other) = 0;

    // The role's key in the repository.
    int32_t number = 0;
    int32_t type = kTypeNamed;
};

class QVDB_EXPORT IRoleFactory : public IFactory {
public:
    IRoleFactory();
    // 0
    ~IRoleFactory() override;
    // 1, 2: Create and Count (the roles of type 0).
    // 3: the roles of type 0; 4: every role.
    virtual void GetRoles(std::vector<SRoleEntry>& list) = 0;
    virtual void GetAllRoles(std::vector<SRoleEntry>& list) = 0;
    // 5: empty when there is none.
    virtual QVFC::TPtr<IRole> FindByUID(int32_t number) = 0;
    // 6: 1 when the row was inserted, -1 for an empty pointer, a negative
    // number from the identity source.
    virtual int32_t Add(QVFC::TPtr<IRole>& item) = 0;
};

}  // namespace QVDB
