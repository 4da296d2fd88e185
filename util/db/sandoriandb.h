// CSandorianDB, the system's one wrapper around a database connection
// (platform/ado). It opens a database from connection parameters
// (util/db/dbconnparams.h), runs statements, returns scalars and rows, opens
// recordsets for the query sets (util/db/queryset.h), backs the database up,
// keeps a counted transaction level, and answers the query sets' schema
// questions through virtual operations its subclasses fill in.
//
// Every operation catches the driver's errors (ado::ComError), logs them and
// answers false (with the text in *error where there is one). OpenGeneric
// answers false when the open failed, even when the database was open before
// (it is closed first); Close answers false when the driver fails;
// CommitTransaction with no transaction answers false; connection strings and
// failed statements are logged with every credential value (User Id, Uid,
// Password, Pwd, any case) masked as "********".
//
// Engine-specific SQL (T-SQL's BACKUP, IDENTITY_INSERT, syscolumns,
// FILE_NAME) goes through the connection's dialect (ado::Dialect).
// One thread per object (and its query sets).
#pragma once

#include "platform/ado/ado.h"
#include "util/db/dbconnparams.h"
#include "util/qvutil_export.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class IUpdateableRecordset;

// The version-upgrade framework (binderdb/versionupgrade.h adds its rules and
// callbacks); here the base of the resources an upgrade handles. No leading
// underscore in the name: a leading underscore and capital are reserved in C++.
namespace IVersionUpgrade {
class QVUTIL_EXPORT CUpgradableResource {
public:
    virtual ~CUpgradableResource() = default;
};
}  // namespace IVersionUpgrade

// Quoting for SQL text: ' doubled in a literal; ] doubled in an identifier.
std::string QuoteSqlLiteral(const std::string& text);
std::string QuoteSqlIdentifier(const std::string& text);
// A connection string (or a statement) with every User Id/Uid/Password/Pwd
// value replaced by "********" (names without regard to case; a quoted
// value is masked whole).
std::string MaskConnectionString(const std::string& text);

class QVUTIL_EXPORT CSandorianDB : public IVersionUpgrade::CUpgradableResource {
public:
    CSandorianDB();
    ~CSandorianDB() override;
    CSandorianDB(const CSandorianDB&) = delete;
    CSandorianDB& operator=(const CSandorianDB&) = delete;

    virtual bool Connect(IDBConnParamsInterface* params, std::string* error = nullptr);
    virtual bool OpenWithParams(const char* dataSource, std::string* error = nullptr);
    // True when closed, also when the connection was closed already (the
    // driver's adErrObjectClosed); false, logged, on any other driver error.
    [[nodiscard]] virtual bool Close();
    virtual bool IsRemoteAccess() { return false; }
    // Schema of the query sets (empty in this base).
    virtual std::string GetTableAlias(int table);
    virtual std::string GetTableName(int table);
    virtual std::string GetFieldName(int table, int field);
    virtual int GetFieldType(int table, int field);
    virtual int GetFieldSize(int table, int field);
    // The ADO type of a schema column kind: 0 adEmpty, 1 adVarChar, 3
    // adBoolean, 10 adGUID, any other adInteger.
    virtual int GetADOType(int kind);
    virtual int32_t GetConnectOptions() { return -1; }
    virtual std::string GetProvider();
    virtual std::string GetUserId();
    virtual std::string GetPassword();
    virtual bool RunStatement(const std::string& sql, std::string* error = nullptr);
    virtual bool ExecuteScalar(const std::string& sql, ado::Variant& value);
    // A backup of `database` to `path` (the dialect's form: the SQLite backup
    // API, or pg_dump -Fc; !init refuses an existing file).
    virtual bool Backup(const std::string& database, const std::string& path, std::string* error, bool init);
    // The T-SQL text of the backup, kept beside the dialects' forms for
    // a SQL Server dialect (not run by the SQLite and PostgreSQL ones).
    static std::string TSqlBackupStatement(const std::string& database, const std::string& path, bool init);
    // Through CSandorianDBCreator with the stored login of server
    // (its CSDException* for an unreachable server reaches the caller).
    virtual bool CreateFromBackup(const char* server, const std::string& databaseName, const std::string& backupFile,
                                  const std::string& logicalDataName, const std::string& logicalLogName,
                                  const std::string& dataFilePath, std::string& error);
    // All columns of the first row (a name already present keeps the earlier
    // value). A statement with no row answers true with nothing inserted.
    virtual bool GetFirstRowValues(const std::string& sql, std::map<std::string, ado::Variant>& values);
    virtual bool OpenRecordset(ado::RecordsetPtr& rs, const char* sql, ado::CursorTypeEnum cursor,
                               ado::LockTypeEnum lock, int32_t options);
    virtual ado::RecordsetPtr ExecuteCommand(const std::string& sql, bool* ok, bool noRecords,
                                             std::string* error = nullptr);
    // Bound forms: the dialect's placeholders in the text (Placeholder(n))
    // stand for params[n-1]; values never enter the text. No values: the
    // plain forms above (which a remote-access database replaces).
    virtual bool OpenBoundRecordset(ado::RecordsetPtr& rs, const std::string& sql, ado::CursorTypeEnum cursor,
                                    ado::LockTypeEnum lock, int32_t options, const std::vector<ado::Variant>& params);
    virtual bool RunBoundStatement(const std::string& sql, const std::vector<ado::Variant>& params,
                                   std::string* error = nullptr, int32_t* affected = nullptr);
    // A new CUpdateableRecordset over rs; the caller's.
    virtual IUpdateableRecordset* CreateUpdateableRecordset(const ado::RecordsetPtr& rs);

    bool OpenGeneric(const char* connectionString, std::string* error = nullptr);
    bool IsConnected(IDBConnParamsInterface* params = nullptr) const;
    // The first value of the current row into value (Null when the
    // recordset has no fields or no current row; nothing when !ok). Only the
    // driver's errors are caught; std::bad_alloc reaches the caller.
    void ExtractScalar(const ado::RecordsetPtr& rs, bool ok, ado::Variant& value);
    bool ExecuteSQL(const std::string& sql) { return RunStatement(sql, nullptr); }
    ado::ConnectionPtr GetConnection() const { return m_connection; }
    // The connection's dialect (SQLite's when there is no connection); a
    // remote-access database answers its server's.
    virtual const ado::Dialect& GetDialect() const;

    // Counted transactions. BeginTransaction answers whether the
    // level was raised (false on a driver failure, logged, or remote); only
    // the outermost begin reaches the connection (immediate: SQLite takes its
    // write lock at once, see ado::Connection::BeginTrans).
    // CommitTransaction and RollbackTransaction with no transaction (level 0)
    // log an error and leave the level at 0 (commit answers false).
    // A rollback at an inner level dooms the transaction: every later commit
    // answers false, and the outermost one rolls the whole transaction back
    // (as a ROLLBACK inside a batch ends the whole transaction), so that
    // no partial result lands as a success.
    bool BeginTransaction(ado::Connection::Begin begin = ado::Connection::Begin::Deferred);
    [[nodiscard]] bool CommitTransaction();
    void RollbackTransaction();
    int GetTransactionLevel() const { return m_nTransactionLevel; }
    // True from an inner rollback until the outermost level ends.
    bool IsTransactionDoomed() const { return m_bTransactionDoomed; }
    // Writes held back: while any hold lasts, the engine refuses every
    // statement that would change the database (ado::Connection::
    // RefuseWrites). CTransaction holds them when its begin fails, so that
    // the scope's writes fail instead of landing one by one outside a
    // transaction. Counted; false when the engine could not be told (logged).
    bool HoldWrites();
    void ReleaseWrites();
    [[nodiscard]] bool WritesHeld() const { return m_nWriteHolds > 0; }

    // Adds a schema column missing from its table (upgrades): only the
    // optional kinds (3, 6, 7, 8); a schema with column forms of its own
    // overrides it.
    virtual bool EnsureColumnExists(int table, int field);
    bool GetLogicalMdfAndLogFileNames(std::string& dataName, std::string& logName);

    const std::string& GetDataSource() const { return m_dataSource; }
    IDBConnParamsInterface* GetStoredParams() const { return m_params.get(); }

protected:
    void ClearErrors();

    ado::ConnectionPtr m_connection;
    std::string m_dataSource;
    bool m_bOpen = false;
    std::unique_ptr<IDBConnParamsInterface> m_params;
    int m_nTransactionLevel = 0;
    bool m_bTransactionDoomed = false;
    int m_nWriteHolds = 0;
};

// A transaction scope: begun at construction, rolled back unless committed.
// The outermost scope begins immediately (SQLite's write lock taken at the
// begin), so two writers of one case serialise instead of deadlocking.
// When the begin fails (logged) the scope says so (IsBegun false) and the
// database refuses writes until the scope ends (CSandorianDB::HoldWrites), so
// that nothing of the scope is written outside a transaction; Commit then
// answers false.
class QVUTIL_EXPORT CTransaction {
public:
    explicit CTransaction(CSandorianDB* db);
    ~CTransaction();
    CTransaction(const CTransaction&) = delete;
    CTransaction& operator=(const CTransaction&) = delete;
    [[nodiscard]] bool Commit();
    // False after a failed begin; true on a remote-access database (nothing
    // to begin) and after a successful one.
    bool IsBegun() const { return m_bBegun; }

private:
    CSandorianDB* m_db;
    bool m_bPending = true;
    bool m_bBegun = false;
    bool m_bHolding = false;
};

// Explicit identity values allowed for a table for the scope's life
// (IDENTITY_INSERT through the dialect).
class CAutoNumberSwitch {
public:
    CAutoNumberSwitch(bool requested, CSandorianDB* db, int table);
    ~CAutoNumberSwitch();
    CAutoNumberSwitch(const CAutoNumberSwitch&) = delete;
    CAutoNumberSwitch& operator=(const CAutoNumberSwitch&) = delete;
    bool IsSwitchedOn() const { return m_bSwitchedOn; }

private:
    bool m_bRequested;
    bool m_bSwitchedOn = false;
    CSandorianDB* m_db;
    int m_nTable;
};
