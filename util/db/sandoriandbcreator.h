// The maker of server databases: a new one restored from a template backup
// under a new name (PostgreSQL: CREATE DATABASE and pg_restore of a pg_dump
// archive, programs run from an argument vector; a database of that name is
// never overwritten), a new empty one with the tables of a schema, the
// tables themselves (CSDTableProps: the DDL of one table per dialect), and
// ending connections to a database and dropping it.
//
// Names and paths are never pasted into SQL: values are bound, database and
// table names quoted as identifiers by the dialect. A catalog is at most 63
// bytes (PostgreSQL's identifier limit): a longer one is shortened, the same
// name always to the same catalog (EnsuredSQLCatalog).
//
// A local database is the SQLite file of the data path with ".mdf"; nothing
// beside it (its "-journal" or "-wal") is ever renamed or removed.
//
// Threads: one object per thread. Failures: CreateSqlDb, DatabaseExists,
// DatabaseExistsOnServer and EnsureLdfIsAttachedOrAbsent throw CSDException*
// (type 3); the rest answer false and log.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CSandorianDB;
namespace ado {
class Dialect;
}

// A schema handed to the creator: its tables, each with its column places
// (a table's columns are the leading places whose type code is not 0).
// Type codes: 1 text NOT NULL, 2 integer NOT NULL, 3 yes/no NOT NULL (the
// value: 0 no default, 1 true, else false), 4 date NOT NULL, 5 identity,
// 6 integer NULL (a nonzero value its default), 7 text NULL, 8 date NULL,
// 9 text NOT NULL indexed, 10 GUID NOT NULL indexed. The value is the size of
// a text.
struct DB_SCHEMA {
    struct Column {
        std::string name;
        int type = 0;
        int value = 0;
        bool indexed = false;
    };
    struct Table {
        std::string name;
        std::vector<Column> columns;
    };
    std::vector<Table> tables;
};

// The columns and index of one table to be created, in the order added.
class CSDTableProps {
public:
    CSDTableProps(int capacity, std::string tableName);
    virtual ~CSDTableProps() = default;

    // Each answers 1 when added, 0 when the capacity is reached.
    int AddLong(const std::string& name, bool indexed, bool nullable, bool autoIncrement, bool hasDefault,
                int32_t defaultValue);
    int AddText(const std::string& name, int size, bool nullable, bool indexed);
    int AddBool(const std::string& name, bool nullable, bool hasDefault, bool defaultValue);
    int AddDateTime(const std::string& name, bool nullable);
    int AddGuid(const std::string& name, bool nullable, bool indexed);

    int GetColumnCount() const { return static_cast<int>(m_columns.size()); }
    const std::string& GetTableName() const { return m_tableName; }
    // The table name followed by "Index".
    std::string GetIndexName() const { return m_tableName + "Index"; }
    // CREATE TABLE in the dialect's form; CREATE INDEX of the indexed
    // columns (empty when none is).
    std::string CreateTableStatement(const ado::Dialect& dialect) const;
    std::string CreateIndexStatement(const ado::Dialect& dialect) const;

private:
    enum class EKind { Long, Text, Bool, DateTime, Guid };
    struct Column {
        EKind kind;
        std::string name;
        int size = 0;
        bool nullable = false;
        bool indexed = false;
        bool autoIncrement = false;
        bool hasDefault = false;
        int32_t defaultValue = 0;
    };
    int Add(Column column);

    int m_capacity;
    std::string m_tableName;
    std::vector<Column> m_columns;
};

class CSandorianDBCreator {
public:
    CSandorianDBCreator();
    virtual ~CSandorianDBCreator();
    CSandorianDBCreator(const CSandorianDBCreator&) = delete;
    CSandorianDBCreator& operator=(const CSandorianDBCreator&) = delete;

    // Throws CSDException* (type 3, "The master database is not available on
    // the specified server.") when the server's master database cannot be
    // reached; otherwise the restore's success, with `error` filled on failure.
    bool RestoreDatabase(const std::string& server, const std::string& user, const std::string& password,
                         const std::string& databaseName, const std::string& backupFile,
                         const std::string& logicalDataName, const std::string& logicalLogName,
                         const std::string& dataFilePath, std::string& error);
    void Close() { CloseTableSession(); }

    // A new database with every table of schema. local: the SQLite file of
    // dataPath with ".mdf" (refused when it exists), catalog its
    // EnsuredSQLCatalog; else a database on server under the first unused
    // name from catalog (GetUniqueCatalogName). catalog receives the name
    // used. Throws CSDException* on failure; a database it made and could
    // not finish is removed again.
    void CreateSqlDb(const std::string& server, std::string& catalog, const std::string& user,
                     const std::string& password, const std::string& dataPath, bool local, const DB_SCHEMA& schema,
                     const std::string& caseFolder);
    // The name itself when it has at most 63 bytes; else its first bytes
    // (cut at a character boundary) and "_" with 16 hexadecimal digits of a
    // digest of the whole name, 63 bytes in all.
    static std::string EnsuredSQLCatalog(const std::string& path);
    static constexpr size_t kMaxCatalogBytes = 63;
    // base, then base1, base2, ... (each shortened as above) until no
    // database of that name exists on the master connection.
    static std::string GetUniqueCatalogName(const std::string& base, CSandorianDB& master);
    static bool DatabaseExists(const std::string& name, CSandorianDB& connection);
    static bool DatabaseExistsOnServer(const std::string& server, const std::string& name, const std::string& user,
                                       const std::string& password);
    // Ends every other session of the database (pg_terminate_backend);
    // a session that cannot be ended is logged and the walk goes on.
    static bool KillDBConnections(CSandorianDB& connection, const std::string& databaseName);
    // Ends the database's sessions; with drop, drops it (DROP DATABASE; a
    // missing one is no failure). A server database has no files to leave
    // behind, so without drop it stays on the server.
    static bool DetachSqlDb(const std::string& server, const std::string& databaseName, const std::string& user,
                            const std::string& password, const std::string& unusedFolder, bool filesKnown, bool drop);
    // A SQL Server log file ("_log.ldf") left beside a local data file is
    // renamed out of the way with a time suffix; SQLite's own "-journal"
    // and "-wal" files are never touched. True unless the rename failed.
    static bool EnsureLdfIsAttachedOrAbsent(const std::string& server, const std::string& dataFilePath,
                                            const std::string& user, const std::string& password);

    // The connection tables are made on (a connection string).
    bool OpenTableSession(const std::string& connectionString);
    void CloseTableSession();
    bool HasTableSession() const;
    // Whether the session's database holds the table (letter case aside).
    bool TableExists(const std::string& name);
    bool CreateTableFromSchema(int table, const DB_SCHEMA& schema, bool skipExisting);
    // The same two on a connection of the caller's, so that the table is
    // made inside the caller's transaction (an upgrade's).
    static bool TableExists(CSandorianDB& db, const std::string& name);
    static bool CreateTableFromSchema(CSandorianDB& db, int table, const DB_SCHEMA& schema, bool skipExisting);
    // Every table of schema in its order; a table that fails does not stop
    // the others. True.
    bool CreateTables(const DB_SCHEMA& schema);
    static int AddColumnBool(CSDTableProps* props, const std::string& name, int defaultCode);

    // The T-SQL text of the restore, kept beside the dialects' forms for a
    // SQL Server dialect (which would drop REPLACE; see above).
    static std::string TSqlRestoreStatement(const std::string& databaseName, const std::string& backupFile,
                                            const std::string& logicalDataName, const std::string& dataFilePath,
                                            const std::string& logicalLogName, const std::string& logFilePath);
    // dataFilePath without its last four characters, then "_log.ldf".
    static std::string LogFilePathFor(const std::string& dataFilePath);

private:
    std::unique_ptr<CSandorianDB> m_session;
};
