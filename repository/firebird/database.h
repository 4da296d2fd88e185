// The Firebird back end's one database object per factory builder, the
// mix-in through which back-end objects hold it, and the pattern every
// repository operation runs by: trace, lock, choose the transaction, run the
// statement, commit an own transaction, release, and turn every failure into
// a repository exception.
//
// Lifetime: the builder, its factories and entities hold the database object
// by QVFC::TPtr; the object keeps only a plain pointer to its builder, which
// the builder clears when it goes, so that nothing holds itself alive.
// Threads: every use of the client database runs under the object's
// re-entrant lock, so one statement at a time runs on the connection.
#pragma once

#include "foundation/lrefcount.h"
#include "foundation/lstring.h"
#include "foundation/lsync.h"
#include "foundation/ltrace.h"
#include "platform/ibpp/ibpp.h"
#include "repository/firebird/exception.h"
#include "repository/firebird/storedproc.h"

#include <atomic>
#include <cstdint>
#include <type_traits>
#include <utility>

namespace QVDB {

class IFactoryBuilder;

// The repository exception of a client-kit exception: category 2, the SQL
// code as sub-code, the kit's text as message, the code from
// DatabaseErrorCode. Not exported.
[[noreturn]] void ThrowDatabaseEx(const char* where, const IBPP::Exception& e);
// 8 for SQL code 100 and for -1 to -899 without a code of their own; 9, 10,
// 11 for -530, -616, -803; otherwise by engine status: 20 unreachable
// server, 21 I/O error, 12 anything else.
int32_t DatabaseErrorCode(int32_t sqlCode, int32_t engineCode);

// The transactions the back end makes.
enum class TransKind {
    Read,      // read only, snapshot, wait
    Write,     // read and write, snapshot, wait
    External,  // read and write, read committed without record versions, wait
};

using LockHold = QVFC::LSyncHold;

class IDatabase : public QVFC::LRefCount {
public:
    explicit IDatabase(IFactoryBuilder* builder);
    ~IDatabase() override;
    IDatabase(const IDatabase&) = delete;
    IDatabase& operator=(const IDatabase&) = delete;

    // The builder that made it; null once the builder went.
    IFactoryBuilder* GetBuilder() const { return m_builder; }
    void ForgetBuilder() { m_builder = nullptr; }

    // Attaches to the repository database (server "host" or "host/port",
    // empty for a local path), replacing an earlier attachment and its
    // external transaction; the external transaction is not started
    // afterwards. A kit failure is raised with the where text given.
    void Connect(const QVFC::LString& server, const QVFC::LString& database, const QVFC::LString& user,
                 const QVFC::LString& password, const char* where);
    // Detaches; never fails.
    void Disconnect();
    bool IsConnected() const;

    // The external transaction: Start in state 0, Commit and Rollback in
    // state 1; each does nothing in the other state. The state changes only
    // after the kit's call succeeded.
    void Start();
    void Commit();
    void Rollback();
    // 0 not started, 1 started.
    int32_t GetState() const { return m_state.load(); }

    QVFC::LMutex& GetLock() { return m_lock; }
    const IBPP::Database& GetClientDatabase() const { return m_client; }
    const IBPP::Transaction& GetExternalTransaction() const { return m_external; }
    StoredProc& GetStoredProc() { return m_storedProc; }

    // A new transaction of that kind on the client database, not started;
    // a kit LogicException when not connected.
    IBPP::Transaction MakeTransaction(TransKind kind) const;

private:
    IFactoryBuilder* m_builder;
    IBPP::Database m_client;
    IBPP::Transaction m_external;
    StoredProc m_storedProc;
    // Read before the lock is taken (Start, Commit, Rollback), so atomic.
    std::atomic<int32_t> m_state{0};
    mutable QVFC::LMutex m_lock;
};

// Mix-in (second base) of every back-end object: the database object it was
// made with, for its whole life.
class DBImpl {
public:
    DBImpl() = default;
    explicit DBImpl(const QVFC::TPtr<IDatabase>& database) : m_database(database) {}
    virtual ~DBImpl();
    virtual QVFC::TPtr<IDatabase>& GetDatabase() { return m_database; }

protected:
    QVFC::TPtr<IDatabase> m_database;
};

// One operation's hold on the database object, from the lock to the
// release. The transaction: the caller's when one is given; else the
// external one while it is started; else one of the operation's own, of the
// kind asked for, started here. Only an own transaction is committed or
// rolled back here; one left uncommitted is rolled back when released.
class DbOperation {
public:
    DbOperation(IDatabase& db, TransKind kind, const IBPP::Transaction& given = nullptr);
    ~DbOperation();
    DbOperation(const DbOperation&) = delete;
    DbOperation& operator=(const DbOperation&) = delete;

    IDatabase& Database() { return m_db; }
    const IBPP::Transaction& Transaction() const { return m_transaction; }
    bool OwnsTransaction() const { return m_own; }
    // A statement on the client database and the chosen transaction.
    IBPP::Statement NewStatement();
    // Commits an own transaction.
    void Commit();
    // Rolls an own transaction back, quietly (it is on an error's way).
    void Rollback();

    // Reads a column that must hold a value; NULL rolls back an own
    // transaction and raises code 19, "Unexpected NULL in <words> field".
    template <class T>
    void Required(const IBPP::Statement& st, const char* column, T& value, const char* where, const char* words)
    {
        if (st->Get(column, value)) {
            Rollback();
            ThrowMiscEx(where, kCodeUnexpectedNull,
                        QVFC::LString::MakeFormatted("Unexpected NULL in %s field", words).c_str());
        }
    }

private:
    IDatabase& m_db;
    LockHold m_hold;
    IBPP::Transaction m_transaction;
    bool m_own = false;
};

// How an operation reports a failure before it raises.
enum class OpLog { Quiet, Errors };

// Runs body(op) as the repository operation "iface::method": the method
// trace, the DbOperation, the commit of an own transaction after the body,
// and the failures: a kit exception becomes ThrowDatabaseEx with the where
// text, a repository exception passes on, anything else becomes
// ThrowUnknownEx. With OpLog::Errors the kit's text ("IBPP::Exception - %s")
// or "Unhandled exception" is logged first.
template <class F>
auto RunOperation(IDatabase& db, const char* iface, const char* method, TransKind kind, F&& body,
                  const IBPP::Transaction& given = nullptr, OpLog log = OpLog::Quiet)
    -> decltype(body(std::declval<DbOperation&>()))
{
    QVFC::LTrace trace(iface, method);
    const QVFC::LString where = QVFC::LString::MakeFormatted("%s::%s", iface, method);
    try {
        DbOperation op(db, kind, given);
        if constexpr (std::is_void_v<decltype(body(op))>) {
            body(op);
            op.Commit();
        } else {
            auto result = body(op);
            op.Commit();
            return result;
        }
    } catch (const IBPP::Exception& e) {
        if (log == OpLog::Errors)
            trace.Error("IBPP::Exception - %s", e.what());
        ThrowDatabaseEx(where.c_str(), e);
    } catch (const Exception&) {
        throw;
    } catch (...) {
        // Reported as the unknown-category exception.
        if (log == OpLog::Errors)
            trace.Error("Unhandled exception");
        ThrowUnknownEx(where.c_str());
    }
}

}  // namespace QVDB
