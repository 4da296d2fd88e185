// NGDB::IDatabase, the one database handle that every object of the SQL
// Server repository back end reaches its repository database through, and
// NGDB::DBImpl, the mix-in by which those objects hold it.
//
// Ownership: the handle is reference counted. The builder holds it for its
// whole life and every object made from it holds a counted copy, so the
// handle and its database outlive them all. The handle's reference back to
// its builder is not counted (a counted one would keep the pair alive
// forever): the builder clears it when it ends, and GetBuilder answers null
// from then on.
// Threads: the handle's lock (re-entrant within a thread) serialises the
// reads on the one connection; everything else is the caller's.
#pragma once

#include "foundation/lrefcount.h"
#include "foundation/lsync.h"

class CSandorianDB;

namespace QVDB {
class IFactoryBuilder;
class IUserSessionManager;
}  // namespace QVDB

namespace NGDB {

class IDatabase : public QVFC::LRefCount {
public:
    explicit IDatabase(QVDB::IFactoryBuilder* builder);
    ~IDatabase() override;
    IDatabase(const IDatabase&) = delete;
    IDatabase& operator=(const IDatabase&) = delete;

    // The repository database; null until one is set.
    CSandorianDB* GetDB() const { return m_db; }
    // Replaces the database, releasing the previous one. DB derives from
    // CSandorianDB and QVFC::LRefCount (the repository databases do).
    template <class DB>
    void SetDatabase(const QVFC::TPtr<DB>& db)
    {
        QVFC::TPtr<QVFC::LRefCount> hold(db.get());
        m_db = db.get();
        m_dbHold = hold;
    }
    void ClearDatabase()
    {
        m_db = nullptr;
        m_dbHold = nullptr;
    }

    QVDB::IFactoryBuilder* GetBuilder() const { return m_builder; }
    // A new user-session manager on every call: the remote database's own
    // for a database behind the remote access server, otherwise one over
    // this handle's builder (empty once the builder has ended).
    QVFC::TPtr<QVDB::IUserSessionManager> GetUserSessionManager();
    void ForgetBuilder() { m_builder = nullptr; }

    void Lock() { m_lock.Lock(); }
    bool TryLock() { return m_lock.TryLock(); }
    void Unlock() { m_lock.Unlock(); }

private:
    QVDB::IFactoryBuilder* m_builder;
    QVFC::TPtr<QVFC::LRefCount> m_dbHold;
    CSandorianDB* m_db = nullptr;
    QVFC::LMutex m_lock;
};

// The handle's lock for a scope.
class DatabaseLock {
public:
    explicit DatabaseLock(IDatabase& db) : m_db(db) { m_db.Lock(); }
    ~DatabaseLock() { m_db.Unlock(); }
    DatabaseLock(const DatabaseLock&) = delete;
    DatabaseLock& operator=(const DatabaseLock&) = delete;

private:
    IDatabase& m_db;
};

class DBImpl {
public:
    explicit DBImpl(const QVFC::TPtr<IDatabase>& db) : m_database(db) {}
    virtual ~DBImpl();
    DBImpl(const DBImpl&) = delete;
    DBImpl& operator=(const DBImpl&) = delete;

    virtual QVFC::TPtr<IDatabase>& GetDatabase() { return m_database; }

protected:
    QVFC::TPtr<IDatabase> m_database;
};

}  // namespace NGDB
