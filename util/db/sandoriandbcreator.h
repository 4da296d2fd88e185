// A new server database restored from a template backup under a new name.
// PostgreSQL form: CREATE DATABASE and pg_restore of a pg_dump archive
// (programs run from an argument vector). A database of that name is never
// overwritten: when one exists, the restore refuses with an error.
#pragma once

#include <string>

class CSandorianDBCreator {
public:
    CSandorianDBCreator() = default;
    virtual ~CSandorianDBCreator() { Close(); }
    CSandorianDBCreator(const CSandorianDBCreator&) = delete;
    CSandorianDBCreator& operator=(const CSandorianDBCreator&) = delete;

    // Throws CSDException* (type 3, "The master database is not available on
    // the specified server.") when the server's master database cannot be
    // reached; otherwise the restore's success, with `error` filled on failure.
    bool RestoreDatabase(const std::string& server, const std::string& user, const std::string& password,
                         const std::string& databaseName, const std::string& backupFile,
                         const std::string& logicalDataName, const std::string& logicalLogName,
                         const std::string& dataFilePath, std::string& error);
    void Close() {}

    // The T-SQL text of the restore, kept beside the dialects' forms for a
    // SQL Server dialect (which would drop REPLACE; see above).
    static std::string TSqlRestoreStatement(const std::string& databaseName, const std::string& backupFile,
                                            const std::string& logicalDataName, const std::string& dataFilePath,
                                            const std::string& logicalLogName, const std::string& logFilePath);
    // dataFilePath without its last four characters, then "_log.ldf".
    static std::string LogFilePathFor(const std::string& dataFilePath);
};
