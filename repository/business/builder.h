// NGDB::LFactoryBuilderImpl: the entry object of the back end over the
// repository database on a server. It completes the connection record from
// the stored database logins (and an optional configuration file), opens the
// repository database, makes and caches one factory per factory number and
// passes transaction requests to the database. Every object it makes reaches
// the database through the builder's one handle (database.h).
//
// Ownership: reference counted. The builder holds its handle for its whole
// life; factories and entities hold the handle, not the builder, so they may
// outlive it (the handle then answers GetBuilder with null).
// Threads: Init holds the builder's lock while the repository object is
// made; ConnectLocal holds the handle's lock while the database is
// replaced. The factory cache is not locked.
// Failure: results and log lines; what Init and ConnectLocal catch becomes a
// repository exception.
#pragma once

#include "foundation/lsync.h"
#include "repository/business/database.h"
#include "repository/firebird/ifactorybuilder.h"

#include <memory>

namespace NGDB {

class LFactoryBuilderImpl : public QVDB::IFactoryBuilder {
public:
    // ensureDatabase: ConnectLocal first makes sure the repository database
    // exists on the server (creating a new one when it does not).
    explicit LFactoryBuilderImpl(const QVDB::SConnect* connect = nullptr, bool ensureDatabase = false);
    ~LFactoryBuilderImpl() override;
    LFactoryBuilderImpl(const LFactoryBuilderImpl&) = delete;
    LFactoryBuilderImpl& operator=(const LFactoryBuilderImpl&) = delete;

    // Takes the stored database login of the record's server, reads the
    // configuration file when one is named, connects and loads the
    // repository object. The result is the connection's. The file's section
    // "DB" ("Host", "Port") is used only when the record lacks database or
    // user.
    bool Init(std::shared_ptr<IVersionUpgrade::IVersionUpgradeCallback> callback, const char* configFile,
              bool flag) override;
    // Forgets the factories and closes the database (which stays in the
    // handle); always true.
    [[nodiscard]] bool Close() override;
    QVFC::LIniFile& GetConfig() override { return m_config; }
    bool Connect(const QVDB::SConnect* connect) override;
    QVFC::LString GetName() override { return m_name; }
    QVFC::TPtr<QVDB::IRepository> GetRepository() override { return m_repository; }
    QVFC::TPtr<QVDB::IFactory> GetFactory(int32_t id) override;
    void Reserved8(intptr_t) override {}
    void Reserved9(intptr_t) override {}
    // The database's transactions; true whatever happened (nothing happens
    // before the first connection).
    bool StartTrans() override;
    [[nodiscard]] bool Commit() override;
    bool Rollback() override;
    QVDB::SConnect* GetConnect() override { return &m_connect; }
    bool IsRemoteAccess() override { return false; }
    // Whether the handle holds an open database.
    bool IsAvailable() override;
    // Makes the repository object once; false when it cannot be made or
    // loaded (it is held all the same when it was made).
    virtual bool InitRepository(std::shared_ptr<IVersionUpgrade::IVersionUpgradeCallback> callback);

    // Copies the record in (when given); true when it names a database and a
    // user.
    bool TestSConnect(const QVDB::SConnect* connect);
    // Opens a new repository database in the handle.
    bool ConnectLocal();

    const QVFC::TPtr<IDatabase>& GetHandle() const { return m_handle; }

    // The server text of the record: the host (with its instance, unless
    // that is the default instance) and, when
    // the port is neither 0 nor the default 3050, "," and the port.
    static QVFC::LString ServerText(QVDB::SConnect& connect);

protected:
    QVFC::LMutex& BuilderLock() { return m_lock; }
    // Holds the repository object (releasing any earlier one).
    void HoldRepository(const QVFC::TPtr<QVDB::IRepository>& repository) { m_repository = repository; }

private:
    QVFC::LIniFile m_config;
    bool m_ensureDatabase;
    QVDB::SConnect m_connect;
    QVFC::TPtr<IDatabase> m_handle;
    QVFC::TPtr<QVDB::IRepository> m_repository;
    QVFC::LMutex m_lock;
};

}  // namespace NGDB
