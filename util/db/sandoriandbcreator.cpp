// A new server database from a template backup.
#include "util/db/sandoriandbcreator.h"

#include "base/sdexception.h"
#include "util/db/sandoriandb.h"

std::string CSandorianDBCreator::LogFilePathFor(const std::string& dataFilePath) {
    const std::string stem = dataFilePath.size() > 4 ? dataFilePath.substr(0, dataFilePath.size() - 4) : std::string();
    return stem + "_log.ldf";
}

std::string CSandorianDBCreator::TSqlRestoreStatement(const std::string& databaseName, const std::string& backupFile,
                                                      const std::string& logicalDataName,
                                                      const std::string& dataFilePath,
                                                      const std::string& logicalLogName,
                                                      const std::string& logFilePath) {
    return "RESTORE DATABASE [" + QuoteSqlIdentifier(databaseName) + "] FROM  DISK = N'" +
           QuoteSqlLiteral(backupFile) + "' WITH  FILE = 1, MOVE N'" + QuoteSqlLiteral(logicalDataName) + "' TO N'" +
           QuoteSqlLiteral(dataFilePath) + "', MOVE N'" + QuoteSqlLiteral(logicalLogName) + "' TO N'" +
           QuoteSqlLiteral(logFilePath) + "', NOUNLOAD,  REPLACE,  STATS = 10";
}

bool CSandorianDBCreator::RestoreDatabase(const std::string& server, const std::string& user,
                                          const std::string& password, const std::string& databaseName,
                                          const std::string& backupFile, const std::string& logicalDataName,
                                          const std::string& logicalLogName, const std::string& dataFilePath,
                                          std::string& error) {
    CSandorianDB db;
    ISQLServerDBConnParams params;
    params.SetMasterLogin(server, user, password);
    std::string connectError;
    if (!db.Connect(&params, &connectError))
        ThrowSDExceptionFn(kSDErrorDatabase, "The master database is not available on the specified server.",
                           connectError.c_str(), ".\\SandorianDBCreator", 441, true);
    const std::string logFilePath = LogFilePathFor(dataFilePath);
    error.clear();
    const bool ok = db.GetDialect().RestoreAsNewDatabase(*db.GetConnection(), databaseName, backupFile,
                                                         logicalDataName, dataFilePath, logicalLogName, logFilePath,
                                                         &error);
    (void)db.Close();  // the restore's result is the answer; this only ends the session
    return ok;
}
