// The ADO Connection equivalent over SQLite (the embedded engine, and the
// Jet role), Jet .mdb files (read-only, through mdbtools) and PostgreSQL (the
// SQL Server role).
//
// Connection strings are OLE DB ones: name=value entries separated by ";",
// values optionally in double quotes (a quote doubled inside).
//   Provider=Microsoft.Jet.OLEDB.4.0 (or Microsoft.ACE.OLEDB.12.0, or SQLite):
//       "Data Source" is a database file. A SQLite file is opened read-write;
//       a Jet file (told by its header) is loaded read-only into an in-memory
//       SQLite database: the file is never written; writes go to the copy
//       and are lost at Close.
//       A missing file fails, unless "Create=True" is given (a new SQLite
//       file). ":memory:" gives a private in-memory database.
//       A SQLite file keeps its journal mode. A statement (the open's first
//       read too) waits up to kSqliteLockWaitMs for another connection's
//       lock before it fails ("database is locked").
//       "Text Encoding=UTF-8" keeps a SQLite file's texts as UTF-8: bound
//       values and SQL are converted from the system's Windows-1252 form on
//       the way in and back on the way out (a text the page cannot hold
//       stays UTF-8); without it texts are stored byte for byte.
//   Provider=SQLOLEDB (or SQLNCLI*, MSOLEDBSQL, PostgreSQL): PostgreSQL.
//       "Data Source" is the host (a path: a Unix socket folder; "host,port"
//       or "host:port" gives the port; a "Port" entry too), "Initial Catalog"
//       the database ("master" means "postgres"), "User Id"/"Password" the
//       login. The user and password arguments of Open override the entries.
// Entry names are compared without regard to case; "Uid"/"Pwd" and
// "Database"/"Server" are accepted as synonyms.
//
// Statements on SQLite (a case file the user was handed, a Jet file's copy)
// run under a bound of kSqliteStatementStepLimit engine steps each; past it
// the statement fails with DB_E_ABORTLIMITREACHED and the connection stays
// usable.
//
// Errors: every failing call throws ComError and first appends an ErrorItem
// to Errors(). Threads: one connection and its recordsets belong to one
// thread; a connection kept to a thread (KeepToThread) ends the program when
// another thread uses it. Ownership: ConnectionPtr is a counted reference; recordsets opened
// on a connection hold it.
#pragma once

#include "platform/ado/comerror.h"
#include "platform/ado/dialect.h"
#include "platform/ado/variant.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace ado {

// Cursor, lock and option values with ADO's numbers.
enum CursorTypeEnum : int32_t {
    adOpenUnspecified = -1,
    adOpenForwardOnly = 0,
    adOpenKeyset = 1,
    adOpenDynamic = 2,
    adOpenStatic = 3,
};
enum LockTypeEnum : int32_t {
    adLockUnspecified = -1,
    adLockReadOnly = 1,
    adLockPessimistic = 2,
    adLockOptimistic = 3,
    adLockBatchOptimistic = 4,
};
enum CursorLocationEnum : int32_t {
    adUseServer = 2,
    adUseClient = 3,
};
enum ObjectStateEnum : int32_t {
    adStateClosed = 0,
    adStateOpen = 1,
};
inline constexpr int32_t adCmdText = 1;
inline constexpr int32_t adCmdUnspecified = -1;
inline constexpr int32_t adOptionUnspecified = -1;
inline constexpr int32_t adExecuteNoRecords = 0x80;
inline constexpr int32_t adConnectUnspecified = -1;

// The most steps of SQLite's virtual machine one statement may take, counted
// from its first step (triggers it fires included): a file can hold a query
// that never ends (a view over a recursive query), while a legitimate case's
// largest statement takes a small part of this (4 million steps for reading
// the 100,000 annotations of a large case; a few seconds of the engine's
// work in all). Steps rather than time, so that a wait for another
// connection's lock never counts against it and the bound is the same on
// every machine.
inline constexpr int64_t kSqliteStatementStepLimit = 250'000'000;

class Recordset;
using RecordsetPtr = std::shared_ptr<Recordset>;
class Connection;
using ConnectionPtr = std::shared_ptr<Connection>;

namespace detail {
class Backend;
}

// A connection string (or any text holding one) with every User Id, Uid,
// Password and Pwd value replaced by "********" (names without regard to
// case; a quoted value is masked whole).
std::string MaskConnectionString(const std::string& text);

class Connection : public std::enable_shared_from_this<Connection> {
public:
    // The CreateInstance equivalent.
    static ConnectionPtr Create();
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Opens the database the string names (see above). adErrObjectOpen when
    // already open; adErrProviderNotFound for an unknown provider; E_FAIL
    // (with the engine's text) when the engine cannot open it;
    // DB_SEC_E_AUTH_FAILED for a refused login.
    void Open(const std::string& connectionString, const std::string& userId = {},
              const std::string& password = {}, int32_t options = adConnectUnspecified);
    // Closes; adErrObjectClosed ("Operation is not allowed when the object is
    // closed.") when not open. An open transaction is rolled back.
    // Recordsets opened on it keep their rows; their edits then fail.
    // Recordsets opened on it keep their rows; their edits then fail.
    void Close();
    ObjectStateEnum GetState() const;

    // Runs one statement. With adExecuteNoRecords the result is null;
    // otherwise a static, read-only, client-side recordset holding the rows
    // (an empty, field-less one for statements without rows).
    // recordsAffected, when given, receives the changed-row count (-1 for
    // SELECT). DB_E_ERRORSINCOMMAND (or DB_E_INTEGRITYVIOLATION) on failure.
    RecordsetPtr Execute(const std::string& commandText, int32_t* recordsAffected = nullptr,
                         int32_t options = adCmdText);
    // The same with bound parameters: Dialect().Placeholder(n) in the text
    // stands for params[n-1].
    RecordsetPtr ExecuteParams(const std::string& commandText, const std::vector<Variant>& params,
                               int32_t* recordsAffected = nullptr, int32_t options = adCmdText);

    // How long a SQLite statement waits for another connection's lock (an
    // immediate begin for another writer's transaction) before it fails:
    // writers of one case take turns, and a user would sooner wait this
    // long for a save than lose it.
    static constexpr int kSqliteLockWaitMs = 30000;

    // Transactions (not nested: ADO's level 1 only). BeginTrans returns the
    // level (1); adErrIllegalOperation when one is open. CommitTrans and
    // RollbackTrans fail with adErrNoTransaction when none is open.
    // The begin is deferred unless `begin` asks for an immediate one: SQLite
    // then takes the write lock at once (BEGIN IMMEDIATE), so that two
    // writers never both read and then fail on upgrading their locks;
    // PostgreSQL has one form.
    enum class Begin { Deferred, Immediate };
    int32_t BeginTrans(Begin begin = Begin::Deferred);
    void CommitTrans();
    void RollbackTrans();
    bool InTransaction() const;

    // Makes the engine itself refuse every statement that would change the
    // database (SQLite's query_only, PostgreSQL's read-only transactions),
    // or allows them again; for a caller whose transaction could not be
    // begun, so that its writes do not land one by one in autocommit.
    // Refused writes fail like any other statement. adErrObjectClosed when
    // closed; Close ends the refusal.
    void RefuseWrites(bool refuse);
    bool RefusesWrites() const { return m_backend && m_refuseWrites; }

    // The one-thread check. Kept to a thread, the connection aborts the
    // program, naming the call, when another thread opens it, runs a
    // statement or a transaction call on it, or reaches its engine through
    // a recordset: a programmer error that must not pass unseen in any
    // build (one atomic load and a compare per call). An empty id ends the
    // check; unkept (the default) the connection may be shared, its
    // statements taking turns. Close and destruction are not checked: the
    // case's closing may come from the owner's manager on another thread.
    void KeepToThread(std::thread::id owner) { m_owner.store(owner, std::memory_order_relaxed); }
    std::thread::id KeptToThread() const { return m_owner.load(std::memory_order_relaxed); }

    Errors& GetErrors() { return m_errors; }
    const Errors& GetErrors() const { return m_errors; }

    // The dialect of the open engine (SQLite when closed).
    const Dialect& GetDialect() const;
    Engine GetEngine() const;
    // The connection string given to Open, masked (MaskConnectionString):
    // safe to log or show. The string itself stays inside the connection.
    std::string GetConnectionString() const { return MaskConnectionString(m_connectionString); }
    // True for a Jet file loaded read-only.
    bool IsJetSnapshot() const;
    // The engine's file (SQLite) or database name (PostgreSQL); empty when
    // closed.
    std::string GetDatabaseName() const;

    // For the dialects and the recordsets of this library: the open engine.
    // Throws adErrObjectClosed when closed.
    detail::Backend& GetBackend();
    // Records the error in Errors() and throws it.
    [[noreturn]] void Fail(HRESULT code, const std::string& description, const std::string& sqlState = {},
                           int32_t nativeError = 0);

private:
    Connection();
    void CheckThread(const char* call) const;

    std::unique_ptr<detail::Backend> m_backend;
    std::string m_connectionString;
    Errors m_errors;
    bool m_inTransaction = false;
    bool m_refuseWrites = false;
    std::atomic<std::thread::id> m_owner{};
};

// Creates an empty SQLite database file (false with the reason when it exists
// or cannot be made).
bool CreateSqliteDatabaseFile(const std::string& path, std::string* error = nullptr);

// "Jet3", "Jet4", "SQLite" or "" from a file's first bytes.
std::string DetectFileFormat(const std::string& path);

}  // namespace ado
