// QVDB::IService, a service of the repository (a part of the system that
// permissions belong to), QVDB::IServiceFactory and the search factory.
#pragma once

#include "repository/firebird/ientity.h"

#include <cstdint>

namespace QVDB {

class QVDB_EXPORT IService : public INamedEntity {
public:
    IService();
    // 0
    ~IService() override;
    // 1-7: the entity operations (ientity.h); the members below take no part.
    // 8: does nothing.
    virtual void Reserved(intptr_t unused) = 0;

    // The service's key (s_uid), the same text as its permissions' service.
    QVFC::LString serviceId;
    // First characters of the stored type and state texts.
    char type = 0;
    char state = 0;
};

class QVDB_EXPORT IServiceFactory : public IFactory {
public:
    IServiceFactory();
    // 0
    ~IServiceFactory() override;
    // 1, 2: Create and Count (ientity.h).
    // 3: empty when there is none.
    virtual QVFC::TPtr<IService> FindByUID(const QVFC::LString& serviceId) = 0;
    // 4: an empty text in the Firebird back end.
    virtual QVFC::LString Reserved(intptr_t first, intptr_t second) = 0;
};

class QVDB_EXPORT ISearchFactory : public IFactory {
public:
    ISearchFactory();
    // 0
    ~ISearchFactory() override;
    // 1, 2: Create and Count only.
};

}  // namespace QVDB
