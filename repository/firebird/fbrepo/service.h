// LServiceImpl and LServiceFactoryImpl: the services of the repository
// (QVService rows), read but never changed by this back end; and
// LSearchFactoryImpl, which has no function here.
//
// Ownership: each object holds the builder's database object for its life.
// Threads: no lock of their own; statements run under the database object's
// lock.
// Failure: the factory's Count and FindByUID raise QVDB::Exception named
// "IServiceFactory::<method>"; nothing else here fails.
#pragma once

#include "repository/firebird/database.h"
#include "repository/firebird/iservice.h"

namespace QVDB {

class LServiceImpl : public IService, public DBImpl {
public:
    explicit LServiceImpl(const QVFC::TPtr<IDatabase>& database);
    ~LServiceImpl() override;

    // Services are not changed here: both false, nothing touched.
    bool Store(int32_t option) override;
    bool Delete() override;
    void Reserved(intptr_t) override {}
};

class LServiceFactoryImpl : public IServiceFactory, public DBImpl {
public:
    explicit LServiceFactoryImpl(const QVFC::TPtr<IDatabase>& database);
    ~LServiceFactoryImpl() override;

    QVFC::TPtr<IEntity> Create() override;
    int32_t Count() override;
    // Type and state are the first characters of their texts; 0 for a NULL
    // or empty text.
    QVFC::TPtr<IService> FindByUID(const QVFC::LString& serviceId) override;
    QVFC::LString Reserved(intptr_t, intptr_t) override { return {}; }
};

class LSearchFactoryImpl : public ISearchFactory, public DBImpl {
public:
    explicit LSearchFactoryImpl(const QVFC::TPtr<IDatabase>& database);
    ~LSearchFactoryImpl() override;

    // Always empty; Count stays the base's -1.
    QVFC::TPtr<IEntity> Create() override { return nullptr; }
};

}  // namespace QVDB
