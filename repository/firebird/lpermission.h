// The Firebird back end's permission catalogue, LPermissionFactoryImpl:
// counts, lists (whole, by state flags, by service) and adds rows of
// QVPermission. There are no permission objects; the factory deals in
// SPermissionEntry values.
//
// Threads and failure: as every repository operation (database.h); nothing
// is logged. A row the database refuses raises its translated error.
#pragma once

#include "repository/firebird/database.h"
#include "repository/firebird/ipermission.h"

namespace QVDB {

class LPermissionFactoryImpl : public IPermissionFactory, public DBImpl {
public:
    explicit LPermissionFactoryImpl(const QVFC::TPtr<IDatabase>& database);
    ~LPermissionFactoryImpl() override;

    // No objects: an empty pointer.
    QVFC::TPtr<IEntity> Create() override;
    int32_t Count() override;
    // Mask 0: the whole catalogue; else the rows whose state flags share a
    // bit with it (BIN_And).
    void GetPermissions(std::vector<SPermissionEntry>& list, int32_t mask) override;
    void GetServicePerms(QVFC::LString serviceId, std::vector<SPermissionEntry>& list) override;
    // Writes the three texts; the state is the schema's default.
    bool Add(const SPermissionEntry& permission) override;
};

}  // namespace QVDB
