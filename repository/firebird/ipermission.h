// QVDB::IPermissionFactory: the permission catalogue (no entity objects).
#pragma once

#include "repository/firebird/entries.h"
#include "repository/firebird/ientity.h"

#include <cstdint>
#include <vector>

namespace QVDB {

class QVDB_EXPORT IPermissionFactory : public IFactory {
public:
    // The catalogue state flag of the permissions every user holds on an
    // open case.
    static constexpr int32_t kStateOnOpenCase = 2;

    IPermissionFactory();
    // 0
    ~IPermissionFactory() override;
    // 1, 2: Create gives an empty pointer; Count the catalogue's rows.
    // 3: the permissions whose state shares a bit with the mask.
    virtual void GetPermissions(std::vector<SPermissionEntry>& list, int32_t mask) = 0;
    // 4: the permissions of one service.
    virtual void GetServicePerms(QVFC::LString serviceId, std::vector<SPermissionEntry>& list) = 0;
    // 5: adds a catalogue row (service, identifier and name).
    virtual bool Add(const SPermissionEntry& permission) = 0;
};

}  // namespace QVDB
