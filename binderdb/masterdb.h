// The server's administration look-ups: CMasterDB, a connection to a
// server's master database with the server's stored login, and
// CSQLServerUtils, look-ups run on a connection the caller hands in.
//
// On this system a server is PostgreSQL (its master database is
// "postgres"). A server case's data, log and backup folders are one folder
// of this client, the setting "CaseBackupFolder" (getdataandlogfolderssqlproc.h);
// files are listed and removed inside it only. Every name is bound, never
// pasted into SQL. The console tool is psql.
//
// Threads: the caller's; one connection per thread. Failures: answers and
// error texts (set only on failure); nothing throws but std::bad_alloc.
#pragma once

#include "util/db/sandoriandbcreator.h"

#include <memory>
#include <string>

class CSandorianDB;

class CMasterDB {
public:
    CMasterDB();
    virtual ~CMasterDB();
    CMasterDB(const CMasterDB&) = delete;
    CMasterDB& operator=(const CMasterDB&) = delete;

    // Connects to server's master database with its stored login
    // (CSqlServerPasswordReader). On failure the error is "Failed to access
    // server: " and the connection's text; the unconnected database stays held.
    bool Initialize(const std::string& server, std::string& error);
    void ReleaseDB();
    CSandorianDB* GetDB() const { return m_db.get(); }

private:
    std::unique_ptr<CSandorianDB> m_db;
};

class CSQLServerUtils {
public:
    CSQLServerUtils() = default;
    virtual ~CSQLServerUtils() = default;

    // The server's data root: the case backup folder.
    bool FindSQLRootDataFolder(CSandorianDB* db, std::string& folder, std::string& error);
    // Batch 2009, then 2008 when it names no folder.
    bool GetDataAndLogFolders(CSandorianDB* db, std::string& dataFolder, std::string& logFolder, std::string& error);
    // Batch 2003; "Backup" is appended as a folder when the name lacks it.
    bool FindSQLBackupFolder(CSandorianDB* db, std::string& folder, std::string& error);
    // The names of the files of a folder inside the backup folder, each
    // followed by "|" (batch 2006).
    bool GetListOfFileNames(CSandorianDB* db, const std::string& folder, std::string& list, std::string& error);
    // Deletes a file inside the backup folder; a missing file is no failure.
    bool RemoveFile(CSandorianDB* db, const std::string& path, std::string& error);
    // Whether the server holds a database of that name (on a file database:
    // whether the name is an existing file).
    bool CheckDBExists(CSandorianDB* db, const std::string& name, std::string& error);
    // The T-SQL attach statement, kept for a SQL Server dialect (not run
    // here: a PostgreSQL server attaches no files).
    static std::string BuildAttachSql(const std::string& name, const std::string& path);
    // psql in the "Path" folder of the HKEY_LOCAL_MACHINE key.
    bool FindSQLCmdPathAt(const std::string& key, std::string& path, std::string& error);
    // The client tools' keys, then psql on PATH.
    bool FindSQLCmdPath(std::string& path, std::string& error);
    // Whether a local instance of that name exists: the local case instance
    // (".\HARLQUOVELLA", with or without ".\") always does (its cases are
    // files); any other is a PostgreSQL cluster of that name (pg_lsclusters).
    bool IsInstanceInstalled(const std::string& name);
};

bool IsInstanceInstalled(const std::string& name);

namespace bndSchema {
// The case's permanent tables as a schema for CSandorianDBCreator (their
// columns, the row keys indexed; no foreign keys: schemaddl.h makes those).
DB_SCHEMA CaseTablesSchema();
}  // namespace bndSchema
