// The role, search, group and document-type factories of the SQL Server
// repository back end (factory numbers 17, 13, 14 and 20) and the role and
// group objects. Only roles are kept here (QVROLE); the other factories
// answer empty, and adding a group is refused as not implemented.
//
// Failure: as the other factories (factories.h).
#pragma once

#include "repository/business/repdbqueryset.h"
#include "repository/firebird/icontent.h"
#include "repository/firebird/idocument.h"
#include "repository/firebird/irole.h"
#include "repository/firebird/iservice.h"

namespace NGDB {

class LRoleImpl : public QVDB::IRole, public CRepDBSimpleQuerySet {
public:
    explicit LRoleImpl(const QVFC::TPtr<IDatabase>& db);
    ~LRoleImpl() override;

    using QVDB::IRole::CopyFrom;

    bool Store(int32_t) override;
    bool Delete() override;
    void GetPermissions(std::vector<QVDB::SPermissionEntry>& list) override;
    bool HasPermission(QVFC::LString serviceId, QVFC::LString permissionId) override;
    bool AddPermission(QVFC::LString serviceId, QVFC::LString permissionId, int32_t state) override;
    bool RemovePermission(QVFC::LString serviceId, QVFC::LString permissionId) override;
    bool SetPermissionState(QVFC::LString serviceId, QVFC::LString permissionId, int32_t flags) override;
    bool ResetPermissionState(QVFC::LString serviceId, QVFC::LString permissionId, int32_t flags) override;
    void CopyFrom(const QVDB::IRole& other) override;

private:
    // " WHERE rp_rluid = ? AND rp_suid = ? AND rp_pmuid = ?" from parameter first.
    std::string GrantCondition(int first) const;
};

class LGroupImpl : public QVDB::IGroup, public CRepDBSimpleQuerySet {
public:
    explicit LGroupImpl(const QVFC::TPtr<IDatabase>& db);
    ~LGroupImpl() override;

    bool Store(int32_t) override { return false; }
    bool Delete() override { return false; }
};

class LRoleFactoryImpl : public QVDB::IRoleFactory, public CRepDBSimpleQuerySet {
public:
    explicit LRoleFactoryImpl(const QVFC::TPtr<IDatabase>& db);
    ~LRoleFactoryImpl() override;

    QVFC::TPtr<QVDB::IEntity> Create() override;
    // The named roles (type 0); -1 when they cannot be counted.
    int32_t Count() override;
    void GetRoles(std::vector<QVDB::SRoleEntry>& list) override;
    void GetAllRoles(std::vector<QVDB::SRoleEntry>& list) override;
    QVFC::TPtr<QVDB::IRole> FindByUID(int32_t number) override;
    // The new row's number, which the role takes; -1 for no role or when
    // the row cannot be added (the role is then unchanged).
    int32_t Add(QVFC::TPtr<QVDB::IRole>& item) override;

private:
    void ReadEntries(const std::string& sql, const char* context, std::vector<QVDB::SRoleEntry>& list);
};

class LSearchFactoryImpl : public QVDB::ISearchFactory, public CRepDBSimpleQuerySet {
public:
    explicit LSearchFactoryImpl(const QVFC::TPtr<IDatabase>& db);
    ~LSearchFactoryImpl() override;

    QVFC::TPtr<QVDB::IEntity> Create() override { return nullptr; }
    int32_t Count() override { return -1; }
};

class LGroupFactoryImpl : public QVDB::IGroupFactory, public CRepDBSimpleQuerySet {
public:
    explicit LGroupFactoryImpl(const QVFC::TPtr<IDatabase>& db);
    ~LGroupFactoryImpl() override;

    QVFC::TPtr<QVDB::IEntity> Create() override;
    int32_t Count() override { return -1; }
    QVFC::TPtr<QVDB::IGroup> FindByUID(const QVFC::LIdent&) override { return nullptr; }
    // Always raises the repository's not-implemented exception.
    [[noreturn]] QVFC::LIdent Add(QVFC::TPtr<QVDB::IGroup>& item, const QVFC::LIdent* uid) override;
};

class LDocTypeFactoryImpl : public QVDB::IDocTypeFactory, public CRepDBSimpleQuerySet {
public:
    explicit LDocTypeFactoryImpl(const QVFC::TPtr<IDatabase>& db);
    ~LDocTypeFactoryImpl() override;

    QVFC::TPtr<QVDB::IEntity> Create() override { return nullptr; }
    int32_t Count() override { return -1; }
    void GetTypes(std::vector<QVDB::SDocTypeEntry>&) override {}
};

}  // namespace NGDB
