// LFactoryBuilderImpl: the Firebird back end's factory builder. It reads an
// optional configuration file, attaches to the repository database, loads
// the repository record and hands out one factory per entity kind, each
// bound to the builder's one database object.
//
// Ownership: the builder holds the database object; its factories and
// entities hold it too, so they stay usable (and the attachment open) after
// the host releases the builder, which only forgets the back reference.
// Threads: the host's threads may share a builder; the database work runs
// under the database object's lock, the factory map under a lock of its own.
// Failure: Init and Connect return false for a record without database or
// user; database failures are QVDB::Exception. Close never fails.
#pragma once

#include "repository/firebird/database.h"
#include "repository/firebird/ifactorybuilder.h"

#include <mutex>

namespace QVDB {

class LFactoryBuilderImpl : public IFactoryBuilder, public DBImpl {
public:
    // The record is copied in whole; null keeps the default record.
    explicit LFactoryBuilderImpl(const SConnect* connect);
    ~LFactoryBuilderImpl() override;

    // The configuration file's section "DB" ("Host", "Port") is read only
    // when the record lacks database or user; a missing file is not made.
    // A repository refused for its version is refused again by a later Init.
    bool Init(std::shared_ptr<IVersionUpgrade::IVersionUpgradeCallback> callback, const char* configFile,
              bool flag) override;
    [[nodiscard]] bool Close() override;
    QVFC::LIniFile& GetConfig() override { return m_config; }
    bool Connect(const SConnect* connect) override;
    QVFC::LString GetName() override { return m_name; }
    QVFC::TPtr<IRepository> GetRepository() override { return m_repository; }
    QVFC::TPtr<IFactory> GetFactory(int32_t id) override;
    void Reserved8(intptr_t) override {}
    void Reserved9(intptr_t) override {}
    bool StartTrans() override;
    [[nodiscard]] bool Commit() override;
    bool Rollback() override;
    SConnect* GetConnect() override { return &m_connect; }
    bool IsRemoteAccess() override { return false; }
    bool IsAvailable() override { return true; }

    // The builder's one database object.
    const QVFC::TPtr<IDatabase>& GetBuilderDatabase() const { return m_db; }
    // Makes the repository record once and loads it; true at once when it
    // is there already. A record whose load raised is not kept.
    bool LoadRepository();

private:
    QVFC::LIniFile m_config;
    SConnect m_connect;
    QVFC::TPtr<IDatabase> m_db;
    QVFC::TPtr<IRepository> m_repository;
    // Guards m_factories: threads that share the builder may ask for
    // factories at the same time.
    std::mutex m_factoryLock;
};

// The factory of an identifier, bound to the database object; empty for an
// identifier without a factory.
QVFC::TPtr<IFactory> MakeFactory(int32_t id, const QVFC::TPtr<IDatabase>& database);

}  // namespace QVDB
