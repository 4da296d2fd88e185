// The record of upgrades of other repositories into this one: per source
// repository its upgrade status, and the old-to-new identifier maps of its
// users, user groups (quarrels), roles and cases, with each old case marked
// upgraded, failed or deleted afterwards. QVDB::IUpgradeFactory is factory
// number 22 of the builder; NGDB::LUpgradeFactoryImpl keeps the record in
// five tables of the repository database (UPGRADE_STATUS, UPGRADE_USERMAP,
// UPGRADE_CASES, UPGRADE_QUARRELS, UPGRADE_ROLES), made on first use.
//
// Identifiers are stored as the upper-case hexadecimal text of their bytes
// (the empty identifier as the empty text) and read back from it (an empty
// or invalid text gives the empty identifier).
//
// Ownership: holds the builder's database handle. Threads: the lists hold
// the handle's lock while their statement is open; table checks and writes
// take none. Failure: writes log and answer false; a table that cannot be
// made makes GetUpdateStatus answer 0; exceptions of the lists become
// repository exceptions naming the operation.
#pragma once

#include "repository/business/repdbqueryset.h"
#include "repository/firebird/ientity.h"

#include <cstdint>
#include <map>
#include <vector>

namespace QVDB {

// Status of an old case.
enum EUpgradedCaseStatus : int32_t {
    eCaseUpgraded = 1,
    eCaseUpgradeFailed = 2,
    eCaseDeletedAfterUpgrade = 4,
};

class IUpgradeFactory : public IFactory {
public:
    IUpgradeFactory() : IFactory(eUpgradeFactory) {}
    // 0
    ~IUpgradeFactory() override = default;
    // 1: no entities; 2: Count answers 0.
    // 3: the status stored for the source repository; a repository without
    // one gets status 8 stored and answers 1 (0 when that fails or the
    // tables cannot be made).
    virtual uint32_t GetUpdateStatus(const QVFC::LIdent& repository) = 0;
    // 4: adds a status row (never updates one).
    virtual bool SetUpdateStatus(const QVFC::LIdent& repository, uint32_t status) = 0;
    // 5, 6: old user identifier to new uid; the list empties the map first
    // and answers its size (a key already present keeps its first value).
    virtual int32_t ListUpgradedUsers(const QVFC::LIdent& repository, std::map<QVFC::LIdent, int32_t>& map) = 0;
    virtual bool AddUpgradedUser(const QVFC::LIdent& repository, const QVFC::LIdent& oldUser, int32_t newUid) = 0;
    // 7: every old case of the repository, whatever its status, into the
    // emptied list; the list's length.
    virtual int32_t ListUpgradedCases(const QVFC::LIdent& repository, std::vector<QVFC::LIdent>& list) = 0;
    // 8 to 10: the old case's one row, updated when it exists and added
    // otherwise; deleted marks every row of the new case, of any repository.
    virtual bool MarkCaseUpgraded(const QVFC::LIdent& repository, const QVFC::LIdent& oldCase, int32_t newCaseUid) = 0;
    virtual bool MarkCaseDeleted(int32_t newCaseUid) = 0;
    virtual bool MarkCaseFailed(const QVFC::LIdent& repository, const QVFC::LIdent& oldCase) = 0;
    // 11, 12: old user-group identifier to new uid, as the users.
    virtual int32_t ListUpgradedQuarrels(const QVFC::LIdent& repository, std::map<QVFC::LIdent, int32_t>& map) = 0;
    virtual bool AddUpgradedQuarrel(const QVFC::LIdent& repository, const QVFC::LIdent& oldGroup, int32_t newUid) = 0;
    // 13, 14: old role uid to new role uid.
    virtual int32_t ListUpgradedRoles(const QVFC::LIdent& repository, std::map<int32_t, int32_t>& map) = 0;
    virtual bool AddUpgradedRole(const QVFC::LIdent& repository, int32_t oldRole, int32_t newRole) = 0;
};

}  // namespace QVDB

namespace NGDB {

class LUpgradeFactoryImpl : public QVDB::IUpgradeFactory, public CRepDBSimpleQuerySet {
public:
    explicit LUpgradeFactoryImpl(const QVFC::TPtr<IDatabase>& db);
    ~LUpgradeFactoryImpl() override;

    QVFC::TPtr<QVDB::IEntity> Create() override { return nullptr; }
    int32_t Count() override { return 0; }
    uint32_t GetUpdateStatus(const QVFC::LIdent& repository) override;
    bool SetUpdateStatus(const QVFC::LIdent& repository, uint32_t status) override;
    int32_t ListUpgradedUsers(const QVFC::LIdent& repository, std::map<QVFC::LIdent, int32_t>& map) override;
    bool AddUpgradedUser(const QVFC::LIdent& repository, const QVFC::LIdent& oldUser, int32_t newUid) override;
    int32_t ListUpgradedCases(const QVFC::LIdent& repository, std::vector<QVFC::LIdent>& list) override;
    bool MarkCaseUpgraded(const QVFC::LIdent& repository, const QVFC::LIdent& oldCase, int32_t newCaseUid) override;
    bool MarkCaseDeleted(int32_t newCaseUid) override;
    bool MarkCaseFailed(const QVFC::LIdent& repository, const QVFC::LIdent& oldCase) override;
    int32_t ListUpgradedQuarrels(const QVFC::LIdent& repository, std::map<QVFC::LIdent, int32_t>& map) override;
    bool AddUpgradedQuarrel(const QVFC::LIdent& repository, const QVFC::LIdent& oldGroup, int32_t newUid) override;
    int32_t ListUpgradedRoles(const QVFC::LIdent& repository, std::map<int32_t, int32_t>& map) override;
    bool AddUpgradedRole(const QVFC::LIdent& repository, int32_t oldRole, int32_t newRole) override;

    // Whether the old case of the repository has a row.
    bool OldCaseExists(const QVFC::LIdent& repository, const QVFC::LIdent& oldCase);

    // The stored text of an identifier: upper-case hexadecimal.
    static QVFC::LString IdentText(const QVFC::LIdent& uid);

private:
    // Each makes its table when it is missing.
    bool _EnsureUpgradeStatusTable();
    bool _EnsureUpgradeUserMapTable();
    bool _EnsureUpgradeCaseTable();
    bool _EnsureUpgradeQuarrelMapTable();
    bool _EnsureUpgradeRoleMapTable();

    struct STable;
    bool EnsureTable(const STable& table);
    bool TableExists(const char* table, bool& exists);
    bool ColumnExists(const char* table, const char* column, bool& exists);
    std::string CreateStatement(const STable& table) const;
    [[nodiscard]] bool Write(const std::string& sql, const std::vector<ado::Variant>& params, const char* failure);
    int32_t ListMap(const char* context, const char* table, const char* oldColumn, const char* newColumn,
                    const char* repositoryColumn, const QVFC::LIdent& repository,
                    std::map<QVFC::LIdent, int32_t>& map);
};

}  // namespace NGDB
