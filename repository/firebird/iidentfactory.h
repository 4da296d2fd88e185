// QVDB::IIdentFactory: hands out the 8-byte identifiers of new business
// entities, users, cases and sessions from the repository's counters.
#pragma once

#include "repository/firebird/ientity.h"

#include <cstdint>

namespace QVDB {

class QVDB_EXPORT IIdentFactory : public IFactory {
public:
    IIdentFactory();
    // 0
    ~IIdentFactory() override;
    // 1, 2: Create gives an empty pointer; Count -1.
    // 3: a new identifier for the kind (the entity's factory identifier:
    // 1, 2, 3 or 10); empty for any other kind.
    virtual QVFC::LIdent Alloc(int32_t kind) = 0;
};

}  // namespace QVDB
