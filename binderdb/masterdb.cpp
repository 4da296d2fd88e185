// The server's administration look-ups.
#include "binderdb/masterdb.h"

#include "base/caughtexception.h"
#include "base/sdexception.h"
#include "base/sdlogger.h"
#include "binderdb/binderschema.h"
#include "binderdb/execconsoleprocess.h"
#include "binderdb/getdataandlogfolderssqlproc.h"
#include "binderdb/localbinderdb.h"
#include "binderdb/sqlcmdexe.h"
#include "base/lascii.h"
#include "base/lfiletest.h"
#include "platform/ado/ado.h"
#include "platform/registry/registry.h"
#include "util/db/sandoriandb.h"
#include "util/db/sqlserverpassword.h"

#include <sstream>

namespace masterdb_detail {

const char* const kNoDatabase = "The master database object was not specified";

// Answers true when there is no connection, the reverse of its callers' own results, so each of
// them returns false on true. The error text is already set and logged by then.
bool NoDatabase(CSandorianDB* db, std::string& error) {
    if (db)
        return false;
    error = kNoDatabase;
    SDLogPPError(error);
    return true;
}

// The result is false on every path, so a caller can set the error, log it and leave in a single
// return statement.
bool Fail(std::string& error, const std::string& text) {
    error = text;
    SDLogPPError(text);
    return false;
}

}  // namespace masterdb_detail


// ---- CMasterDB --------------------------------------------------------------------------

CMasterDB::CMasterDB() = default;

CMasterDB::~CMasterDB() { ReleaseDB(); }

// Does nothing without a connection, so it serves both the destructor and a first Initialize. A
// failed close is ignored and the object is dropped all the same.
void CMasterDB::ReleaseDB() {
    if (m_db)
        (void)m_db->Close();  // a connection's close writes nothing; the statements answered for themselves
    m_db.reset();
}

// Any earlier connection is closed first, even when the new one then fails. After a failure m_db
// still holds the unconnected object, so a non-null m_db doesn't prove there is a connection; go
// by the answer.
bool CMasterDB::Initialize(const std::string& server, std::string& error) {
    ReleaseDB();
    m_db = std::make_unique<CSandorianDB>();
    CSqlServerPasswordReader logins;
    ISQLServerDBConnParams params;
    params.SetMasterLogin(server, logins.GetUserName(server), logins.GetPassword(server));
    std::string connectError;
    if (m_db->Connect(&params, &connectError))
        return true;
    error = "Failed to access server: " + connectError;
    SDLogPPError(error);
    return false;
}

// ---- CSQLServerUtils ---------------------------------------------------------------------

bool CSQLServerUtils::FindSQLRootDataFolder(CSandorianDB* db, std::string& folder, std::string& error) {
    // The folder comes from GetCaseBackupFolder, which isn't handed db; the connection is only
    // checked for null. On failure the caller's folder keeps its old value.
    if (masterdb_detail::NoDatabase(db, error))
        return false;
    const std::string root = SDDB_SQL_PROC::GetCaseBackupFolder();
    if (root.empty()) {
        error = "SQL Server data root does not exist.";
        SDLogPPError(error + ": Failed to get record");
        return false;
    }
    folder = root;
    return true;
}

// Asks for the configured folders first and for the standard ones only when both come back empty.
// With a data folder "/d" and an empty log folder, the pair is returned as it is, so a caller must
// be ready for one empty name. Both can be empty on success too, if the second query finds
// nothing.
bool CSQLServerUtils::GetDataAndLogFolders(CSandorianDB* db, std::string& dataFolder, std::string& logFolder,
                                           std::string& error) {
    if (masterdb_detail::NoDatabase(db, error))
        return false;
    SDDB_SQL_PROC::CGetDataAndLogFoldersSqlProc configured(db, true);
    if (!configured.Execute())
        return masterdb_detail::Fail(error, "Failed to retrieve data and log folders on server");
    dataFolder = configured.GetDataFolder();
    logFolder = configured.GetLogFolder();
    if (dataFolder.empty() && logFolder.empty()) {
        SDDB_SQL_PROC::CGetDataAndLogFoldersSqlProc standard(db, false);
        if (!standard.Execute())
            return masterdb_detail::Fail(error, "Failed to retrieve data and log folders on server");
        dataFolder = standard.GetDataFolder();
        logFolder = standard.GetLogFolder();
    }
    SDLogPPDebugF("Found SQL Server data: %s and log: %s folders on the Server", dataFolder.c_str(),
                  logFolder.c_str());
    return true;
}

bool CSQLServerUtils::FindSQLBackupFolder(CSandorianDB* db, std::string& folder, std::string& error) {
    if (masterdb_detail::NoDatabase(db, error))
        return false;
    SDDB_SQL_PROC::CGetBackupDirectorySqlProc proc(db);
    if (!proc.Execute())
        return masterdb_detail::Fail(error, "Failed to retrieve back up folder");
    folder = proc.GetBackupDirectory();
    // The search is case-sensitive and matches anywhere in the path. "/srv/Backup/x" stays as it
    // is, "/srv/data" becomes "/srv/data/Backup", and "/srv/backup" becomes "/srv/backup/Backup".
    // An empty answer becomes the relative name "Backup".
    if (folder.find("Backup") == std::string::npos) {
        if (!folder.empty() && folder.back() != '/')
            folder += '/';
        folder += "Backup";
    }
    return true;
}

// The list is handed on just as the procedure gives it, and is assigned only after success.
bool CSQLServerUtils::GetListOfFileNames(CSandorianDB* db, const std::string& folder, std::string& list,
                                         std::string& error) {
    if (masterdb_detail::NoDatabase(db, error))
        return false;
    SDDB_SQL_PROC::CGetListOfFileNamesSqlProc proc(db, folder);
    if (!proc.Execute())
        return masterdb_detail::Fail(error, "Failed to get list of files from source directory '" + folder + "'");
    list = proc.GetFileNameList();
    return true;
}

bool CSQLServerUtils::RemoveFile(CSandorianDB* db, const std::string& path, std::string& error) {
    if (masterdb_detail::NoDatabase(db, error))
        return false;
    SDDB_SQL_PROC::CRemoveFileSqlProc proc(db, path);
    if (!proc.Execute())
        return masterdb_detail::Fail(error, "Failed to delete file '" + path + "'");
    return true;
}

// What name means depends on the engine: a file path for any engine but PostgreSQL, a catalog name
// for PostgreSQL. False covers both "not there" and "could not ask". Only the second sets error,
// and error isn't cleared here, so pass it in empty to tell them apart.
bool CSQLServerUtils::CheckDBExists(CSandorianDB* db, const std::string& name, std::string& error) {
    if (masterdb_detail::NoDatabase(db, error))
        return false;
    bool found = false;
    if (db->GetDialect().GetEngine() != ado::Engine::Postgres) {
        found = QVFC::FileExists(name);
    } else {
        ado::ConnectionPtr connection = db->GetConnection();
        if (!connection)
            return masterdb_detail::Fail(error, "The database is not open.");
        try {
            // The name travels as a bound parameter, so quotes in it can't change the statement.
            // The comparison is exact, letter case included.
            ado::RecordsetPtr rows = connection->ExecuteParams(
                "SELECT datname FROM pg_database WHERE datname = " + db->GetDialect().Placeholder(1),
                {ado::Variant(name)});
            found = rows && !rows->IsEOF();
        } catch (const ado::ComError& e) {
            // The error collection belongs to the connection, which the caller goes on using, so
            // this failure is removed from it once caught.
            connection->GetErrors().Clear();
            return masterdb_detail::Fail(error, e.Description());
        }
    }
    if (!found)
        SDLogPPDebugF("%s does not exist", name.c_str());
    return found;
}

// Only builds the text; running it is up to the caller. The name appears both as a string literal
// and as a bracketed identifier, and each form needs its own quoting helper. The existence test
// makes the statement do nothing for a database already attached.
std::string CSQLServerUtils::BuildAttachSql(const std::string& name, const std::string& path) {
    return "IF NOT EXISTS (SELECT name FROM sys.databases WHERE name = '" + QuoteSqlLiteral(name) +
           "') CREATE DATABASE [" + QuoteSqlIdentifier(name) + "] ON (FILENAME = '" + QuoteSqlLiteral(path) +
           "') FOR ATTACH";
}

// Sets path only when the program file is really there. Misses are logged at debug level, since
// the caller has other places to try.
bool CSQLServerUtils::FindSQLCmdPathAt(const std::string& key, std::string& path, std::string& error) {
    namespace reg = platform::registry;
    reg::HKEY handle = nullptr;
    const reg::Status opened = reg::OpenKey(reg::HKEY_LOCAL_MACHINE, key, reg::KEY_READ, &handle);
    if (opened != reg::ERROR_SUCCESS) {
        error = "Failed to open registry key '" + key + "'. Error = " + std::to_string(opened);
        SDLogPPDebug(error);
        return false;
    }
    // From here on every return closes the key.
    reg::UniqueKey closer(handle);
    uint32_t type = 0;
    std::vector<uint8_t> data;
    reg::Status read = reg::QueryValue(handle, "Path", &type, &data);
    if (read == reg::ERROR_SUCCESS && ((type != reg::REG_SZ && type != reg::REG_EXPAND_SZ) || data.size() > 4096))
        read = 13;  // invalid data
    if (read != reg::ERROR_SUCCESS) {
        error = "Failed to read registry value '" + key + "' Value=Path'. Error = " + std::to_string(read);
        SDLogPPDebug(error);
        return false;
    }
    std::string folder(data.begin(), data.end());
    // A stored string may carry its terminating zero, and text appended after that would be lost
    // to C string calls. The nine bytes of "/usr/bin" plus zero are cut to eight, giving
    // "/usr/bin/psql" below.
    folder = folder.c_str();  // up to its terminating zero
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    const std::string candidate = folder + "psql";
    if (!QVFC::FileExists(candidate)) {
        error = "SQLCMD.EXE not found at " + candidate;
        SDLogPPDebug(error);
        return false;
    }
    path = candidate;
    return true;
}

// Tries the two registry keys in order, then the search of CSqlCmdExe. When that last search
// succeeds, error still holds the text of the second key's miss, so judge by the answer and not by
// error.
bool CSQLServerUtils::FindSQLCmdPath(std::string& path, std::string& error) {
    if (FindSQLCmdPathAt("SOFTWARE\\Microsoft\\Microsoft SQL Server\\100\\Tools\\ClientSetup", path, error) ||
        FindSQLCmdPathAt("SOFTWARE\\Microsoft\\Microsoft SQL Server\\90\\Tools\\ClientSetup", path, error))
        return true;
    const std::string onPath = CSqlCmdExe::FindSqlCmdPath();
    if (!onPath.empty()) {
        path = onPath;
        return true;
    }
    SDLogPPError("Failed to determine the location of SQLCMD.EXE.");
    return false;
}

bool CSQLServerUtils::IsInstanceInstalled(const std::string& name) {
    std::string instance = name;
    // Accepts "main", "\main" and ".\main", all giving "main". In "srv\main" the backslash is at
    // position 3, so the name is refused.
    const size_t slash = name.find('\\');
    if (slash == 0 || slash == 1)
        instance = name.substr(slash + 1);
    else if (slash != std::string::npos)
        return false;  // a server part before the instance: not a local one
    // The prefix is put back because the local marker includes it. A match answers without
    // starting a process.
    if (CLocalBinderDB::IsLocalServer(std::string(".\\") + instance))
        return true;
    if (instance.empty())
        return false;
    try {
        CExecConsoleProcess process({"pg_lsclusters", "--no-header"});
        std::string output;
        if (process.Execute(&output) != 0)
            return false;
        std::istringstream lines(output);
        std::string line;
        const std::string wanted = QVFC::ToAsciiLower(instance);
        while (std::getline(lines, line)) {
            std::istringstream fields(line);
            std::string version, cluster;
            // Each line starts with version and cluster name, so "15 main 5432" yields "main". A
            // line with fewer than two fields fails the extraction and is skipped.
            if (fields >> version >> cluster && QVFC::ToAsciiLower(cluster) == wanted)
                return true;
        }
    } catch (CSDException* caught) {
        // Failing to run the listing counts as not installed; callers see false and no exception
        // of this type.
        const auto e = TakeException(caught);
        SDLogPPDebug(e->GetUserString());
    }
    return false;
}

bool IsInstanceInstalled(const std::string& name) { return CSQLServerUtils().IsInstanceInstalled(name); }

// Turns the parallel arrays, all indexed by table and column, into one schema object. A table's
// columns end at the first kTypeNone or at kMaxColumnCount; the bound is tested first so a full
// row isn't read past its end.
DB_SCHEMA bndSchema::CaseTablesSchema() {
    DB_SCHEMA schema;
    const char* const* tables = GetTableNames();
    const char* const(*columns)[kMaxColumnCount] = GetColumnNames();
    const int(*types)[kMaxColumnCount] = GetColumnTypes();
    const int(*sizes)[kMaxColumnCount] = GetColumnSizes();
    for (int t = 0; t < kTableCount; ++t) {
        DB_SCHEMA::Table table;
        table.name = tables[t];
        for (int c = 0; c < kMaxColumnCount && types[t][c] != kTypeNone; ++c) {
            const int type = types[t][c];
            // The row keys: the integer, identity and GUID columns of size 1.
            const bool key = (type == kTypeInt || type == kTypeIdentity || type == kTypeGuid) && sizes[t][c] == 1;
            // A bit's size is its default code the other way round (1 true, 2 false).
            const int value = type == kTypeBit ? (sizes[t][c] == 1 ? 1 : sizes[t][c] == 2 ? 2 : 0)
                              : type == kTypeOptInt ? sizes[t][c]
                              : type == kTypeText || type == kTypeOptText ? sizes[t][c]
                                                                          : 0;
            // The size entry means different things by type. An integer of size 1 gives a key with
            // value 0, a text of size 50 gives value 50 and no key, and a bit of size 2 gives
            // value 2. A null column name becomes an empty one.
            table.columns.push_back({columns[t][c] ? columns[t][c] : "", type, value, key});
        }
        schema.tables.push_back(std::move(table));
    }
    return schema;
}
