/*
 * Creates, opens, seeds and version-checks a repository database, either on a server or in a
 * SQLite file. EnsureDB asks the server whether the database exists and creates it only when it
 * does not. Both ways of creating one let the creator run the schema, open the result, add the
 * unique indexes and foreign keys and then insert the seed rows. A new database that cannot be
 * opened or given its keys is detached or deleted before the exception leaves. The SQL built here
 * quotes its identifiers through the connection's dialect, so the same code serves both engines.
 */
#include "repository/manager/repositorydb.h"

#include "base/caughtexception.h"
#include "repository/firebird/irepository.h"
#include "repository/manager/repositoryschema.h"
#include "repository/manager/repositoryupgraderules.h"

#include "base/sdexception.h"
#include "base/sdlogger.h"
#include "binderdb/foreignkeyappender.h"
#include "binderdb/masterdb.h"
#include "util/db/dbconnparams.h"
#include "util/db/sandoriandbcreator.h"
#include "util/messagebox.h"
#include "util/pathfs.h"

#include <cstdio>
#include <ctime>

namespace NGRepos {

namespace {

void LogNotImplemented(const char* signature) {
    SDLogPPErrorF("%s is not implemented (%s, build %s)", signature, __FILE__, __DATE__);
}

std::string Q(const ado::Dialect& d, const std::string& name) { return d.QuoteIdentifier(name); }

}  // namespace

CRepositoryDB::CRepositoryDB() = default;
CRepositoryDB::~CRepositoryDB() = default;

// These five overrides answer from the repSchema tables, which the statements below use as well,
// so a renamed table or column has to change there.
std::string CRepositoryDB::GetTableAlias(int table) { return repSchema::TableAlias(table); }
std::string CRepositoryDB::GetTableName(int table) { return repSchema::TableName(table); }
std::string CRepositoryDB::GetFieldName(int table, int field) { return repSchema::ColumnName(table, field); }
int CRepositoryDB::GetFieldType(int table, int field) { return repSchema::ColumnKind(table, field); }
int CRepositoryDB::GetFieldSize(int table, int field) { return repSchema::ColumnSize(table, field); }

bool CRepositoryDB::Open(const std::string& user, const std::string& password, const std::string& database,
                         const std::string& server, const QVDB::SLoginRequirements* /*requirements*/) {
    ISQLServerDBConnParams params;
    params.SetParam("User Id", user);
    params.SetParam("Password", password);
    params.SetParam("Data Source", server);
    params.SetParam("Initial Catalog", database);
    // Parameters are handed over only through params; when the connection fails, the version
    // column is not touched.
    if (!Connect(&params))
        return false;
    EnsureMinorVersion();
    // The answer is the state of the connection, not the result of EnsureMinorVersion: a
    // repository whose column could not be added still counts as open, and the failure is only
    // logged.
    return IsConnected();
}

bool CRepositoryDB::OpenFile(const std::string& path) {
    IJetDBConnParams params;
    params.SetParam("Data Source", path);
    if (!Connect(&params))
        return false;
    EnsureMinorVersion();
    return IsConnected();
}

bool CRepositoryDB::EnsureMinorVersion() {
    SDLOG_DEBUG("CRepositoryDB::EnsureMinorVersion");
    // This text is what gets logged when there is no connection at all; otherwise the dialect or
    // the caught ComError replaces it.
    std::string error = "no connection";
    const ado::Dialect& d = GetDialect();
    bool ok = false;
    if (m_connection) {
        try {
            // The column is added as a nullable integer with NULL as its default, so rows that
            // were there before show an unknown minor version instead of a wrong one.
            ok = d.AddColumnIfMissing(*m_connection, "QVREPOSITORY", "R_MINORVERSION",
                                      d.ColumnType(ado::kColumnInteger, 0), "NULL", &error);
        } catch (const ado::ComError& e) {
            error = e.Description();
        }
    }
    if (!ok) {
        SDLogPPErrorF("Failed to ensure minor version column exists in db: %s", error.c_str());
        // Callers carry on after this failure, so the errors it recorded are cleared here.
        ClearErrors();
    }
    return ok;
}

// Looks for the database through a login to the server's master database, since a connection to
// the repository itself could not tell a missing database from other failures. Exceptions do not
// leave this method for the kinds caught below; they are logged and become eFailed.
CRepositoryDB::EReturns CRepositoryDB::EnsureDB(const std::string& user, const std::string& password,
                                                std::string& database, const std::string& server) {
    try {
        ISQLServerDBConnParams masterParams;
        masterParams.SetMasterLogin(server, user, password);
        CSandorianDB master;
        std::string error;
        if (!master.Connect(&masterParams, &error)) {
            SDLogPPError("Failed to EnsureDB: " + error);
            return eFailed;
        }
        // Existence is judged by name alone: an existing database is neither opened nor checked
        // for its tables or version.
        if (CSandorianDBCreator::DatabaseExists(database, master))
            return eExisted;
        // The server keeps no data files of its own that could be attached
        // here: a missing repository is created.
        (void)master.Close();
        // database is passed by reference and may come back changed, so the caller must go on with
        // the name it holds after the call.
        CreateNewRepository(user, password, database, server, std::string());
        return eCreated;
    } catch (CSDException* caught) {
        // CSDException is thrown as a pointer; TakeException wraps it in an owner that frees it at
        // the end of this block.
        const auto e = TakeException(caught);
        SDLogPPErrorF("Failed to EnsureDB: %s", e->GetUserString().c_str());
    } catch (const std::exception& e) {
        SDLogPPErrorF("Failed to EnsureDB: %s", e.what());
    }
    return eFailed;
}

// Works in a fixed order: create the tables, open the new database through this object, add keys
// and seed rows, close. Both failure exits detach the database first, because EnsureDB would
// otherwise answer eExisted for it on the next call.
void CRepositoryDB::CreateNewRepository(const std::string& user, const std::string& password, std::string& database,
                                        const std::string& server, const std::string& /*templateText*/) {
    {
        CSandorianDBCreator creator;
        creator.CreateSqlDb(server, database, user, password, std::string(), false, repSchema::RepositorySchema(),
                            std::string());
    }
    if (!Open(user, password, database, server, nullptr)) {
        CSandorianDBCreator::DetachSqlDb(server, database, user, password, std::string(), false, true);
        ThrowSDExceptionFn(kSDErrorDatabase, "Failed to open new repository.", database.c_str(), "RepositoryDB",
                           365, true);
    }
    // The result is kept in a variable because the connection has to be closed before the database
    // can be detached, whatever the outcome.
    const bool complete = CompleteNewRepository();
    (void)Close();  // each statement committed on its own; a failed close is logged
    if (!complete) {
        // A repository without its keys is not one: the next EnsureDB
        // would take it for a finished one.
        CSandorianDBCreator::DetachSqlDb(server, database, user, password, std::string(), false, true);
        ThrowSDExceptionFn(kSDErrorDatabase, "Failed to create the repository's keys.", database.c_str(),
                           __FILE__, __LINE__, true);
    }
}

// The file counterpart of CreateNewRepository. It differs in what happens at the end: on success
// the connection stays open, and on failure the file is deleted instead of detached.
void CRepositoryDB::CreateNewRepositoryFile(const std::string& path) {
    std::string catalog;
    {
        CSandorianDBCreator creator;
        std::string base = path;
        // The creator is given the path without its ".mdf" ending: "/data/rep.mdf" becomes
        // "/data/rep". The comparison is case-sensitive, and a path that consists of nothing but
        // ".mdf" stays whole because the size must exceed 4.
        if (base.size() > 4 && base.compare(base.size() - 4, 4, ".mdf") == 0)
            base.resize(base.size() - 4);
        creator.CreateSqlDb(std::string(), catalog, std::string(), std::string(), base, true,
                            repSchema::RepositorySchema(), std::string());
    }
    // The file is this call's own (the creator refuses an existing one): a
    // repository that cannot be finished is not left to pass for one.
    auto discard = [&] {
        (void)Close();  // the file is removed below; the failure is thrown
        // SQLite can leave a rollback journal, a write-ahead log and a shared-memory file beside
        // the database. They go with it, since a leftover journal or log could be applied to a
        // later file of the same name.
        for (const char* suffix : {"", "-journal", "-wal", "-shm"})
            (void)pathfs::Remove(NativePath::FromNative(path + suffix));  // clean-up; the creation throws its failure
    };
    // The path is used unshortened here, so it must name the very file the creator made from base.
    if (!OpenFile(path)) {
        discard();
        ThrowSDExceptionFn(kSDErrorDatabase, "Failed to open new repository.", path.c_str(), "RepositoryDB", 365,
                           true);
    }
    if (!CompleteNewRepository()) {
        discard();
        ThrowSDExceptionFn(kSDErrorDatabase, "Failed to create the repository's keys.", path.c_str(), __FILE__,
                           __LINE__, true);
    }
}

// Keys come before rows, so the indexes and constraints are built on empty tables and then check
// the seed rows as they arrive. Only the keys decide the result; a failed seed statement is
// reported by ExecuteSql and does not undo the creation.
bool CRepositoryDB::CompleteNewRepository() {
    const bool keys = AddKeys();
    PopulateNewRepository();
    return keys;
}

bool CRepositoryDB::AddUniqueKeys() {
    // The creator indexes key columns but makes no composite keys; a unique
    // index per table keeps one row per key and lets foreign keys refer to it.
    bool ok = true;
    for (int t = 0; t < repSchema::kTableCount; ++t)
        ok = AddUniqueKey(t) && ok;
    return ok;
}

// Collects the key columns in schema order into one composite index. A table T with key columns A
// and B gets the index "PK_T" over ("A", "B"). It can be run again at any time, which AddKeys
// relies on, because an index that exists is left alone.
bool CRepositoryDB::AddUniqueKey(int t) {
    const ado::Dialect& d = GetDialect();
    std::string columns;
    bool identity = false;
    for (int c = 0; c < repSchema::ColumnCount(t); ++c) {
        if (!repSchema::IsKeyColumn(t, c))
            continue;
        identity = identity || repSchema::ColumnKind(t, c) == 5;
        columns += (columns.empty() ? "" : ", ") + Q(d, repSchema::ColumnName(t, c));
    }
    // A table without key columns has nothing to index, and one with an identity column is left
    // out; both count as success.
    if (columns.empty() || identity)
        return true;
    const std::string table = repSchema::TableName(t);
    std::string error;
    if (!RunStatement("CREATE UNIQUE INDEX IF NOT EXISTS " + Q(d, "PK_" + table) + " ON " + Q(d, table) + " (" +
                          columns + ")",
                      &error)) {
        SDLogPPErrorF("The key of %s could not be created: %s", table.c_str(), error.c_str());
        return false;
    }
    return true;
}

bool CRepositoryDB::AddKeys() {
    // The unique indexes must exist before the first foreign key, as a key may only refer to
    // columns that are unique.
    bool ok = AddUniqueKeys();
    SDDBForeignKey::CForeignKeyMgr keys;
    repSchema::BuildRepositoryForeignKeyList(keys);
    CRepositoryForeignKeyFormatter formatter(this);
    SDDBForeignKey::CForeignKeyAppender appender(this);
    for (size_t i = 0; i < keys.GetCount(); ++i) {
        // Every key is tried even after a failure, so the log shows all the keys that could not be
        // added and not just the first.
        ok = appender.AppendKey(keys.Get(i), formatter) && ok;
        // SQLite adds a key by rebuilding its table, which drops the
        // table's indexes; the next key may refer to one of them.
        if (GetDialect().GetEngine() == ado::Engine::Sqlite)
            ok = AddUniqueKeys() && ok;
    }
    return ok;
}

void CRepositoryDB::PopulateNewRepository() {
    const ado::Dialect& d = GetDialect();
    // Builds one INSERT from column numbers; the values must already be quoted SQL and stand in
    // the same order as the columns.
    auto insert = [&](int table, std::initializer_list<int> columns, const std::string& values) {
        std::string names;
        for (int c : columns)
            names += (names.empty() ? "" : ",") + Q(d, repSchema::ColumnName(table, c));
        ExecuteSql("INSERT INTO " + Q(d, repSchema::TableName(table)) + " (" + names + ") VALUES (" + values + ")");
    };
    using namespace repSchema;
    const char* roles[] = {"Case Manager", "Power User", "Editor User", "Author User", "Reader User",
                           "External User"};
    for (const char* role : roles) {
        // "External User" is the one role seeded with state 1. All six get type 0, which sets them
        // apart from the implicit roles that CRepositoryManager creates with type 1.
        const bool isDefault = std::string(role) == "External User";
        insert(kRole, {Role::RL_NAME, Role::RL_TYPE, Role::RL_STATE},
               d.QuoteLiteral(role) + ", 0, " + (isDefault ? "1" : "0"));
    }
    struct SPerm {
        const char* uid;
        const char* name;
        int state;
    };
    const SPerm perms[] = {{"ADM", "Administrative Privileges", 1},   {"PED", "Power Editor", 1},
                           {"CXR", "Replicate Case", 3},              {"AOM", "Modify Annotations (others)", 0},
                           {"AOD", "Delete Annotations (others)", 0}, {"HOD", "Delete Attachments (others)", 0},
                           {"HOM", "Modify Attachments (others)", 0}, {"IOD", "Delete Issue Marks (others)", 0},
                           {"QOD", "Delete Quick Marks (others)", 0}};
    for (const SPerm& p : perms)
        insert(kPermission, {Permission::PM_SUID, Permission::PM_UID, Permission::PM_NAME, Permission::PM_STATE},
               "'TM', " + d.QuoteLiteral(p.uid) + ", " + d.QuoteLiteral(p.name) + ", " + std::to_string(p.state));
    const std::string rl = Q(d, "QVROLE") + ".";
    // Grants the permission 'AOM' to three roles. The role numbers are assigned by the database,
    // so they are selected by name, and the role rows must be inserted before this statement runs.
    // It adds one row per matching role, three in a new repository.
    ExecuteSql("INSERT INTO " + Q(d, "QVROLEPERMISSION") + " (" + Q(d, "RP_RLUID") + ", " + Q(d, "RP_SUID") + ", " +
               Q(d, "RP_PMUID") + ", " + Q(d, "RP_STATE") + ") SELECT " + rl + Q(d, "RL_UID") +
               ", 'TM', 'AOM', 1 FROM " + Q(d, "QVROLE") + " WHERE (" + Q(d, "RL_NAME") + " = 'Case Manager') OR (" +
               Q(d, "RL_NAME") + " = 'Power User') OR (" + Q(d, "RL_NAME") + " = 'Editor User')");
    // The name is a placeholder and the code is empty, while the version is already the one this
    // client expects, so a new repository needs no upgrade.
    insert(kRepository, {Repository::R_NAME, Repository::R_VERSION, Repository::R_CODE, Repository::R_MINORVERSION},
           d.QuoteLiteral("<uninitialised repository>") + ", " + std::to_string(kRepositoryMajorVersion) + ", '', " +
               std::to_string(kRepositoryMinorVersion));
}

// Cuts at fixed positions without regard to words: 200 characters give pieces of 80, 80 and 40,
// and an empty text gives none.
std::vector<std::string> CRepositoryDB::SplitForLog(const std::string& sql) {
    std::vector<std::string> pieces;
    for (size_t pos = 0; pos < sql.size(); pos += 80)
        pieces.push_back(sql.substr(pos, 80));
    return pieces;
}

bool CRepositoryDB::ExecuteSql(const std::string& sql) {
    if (SDLoggingAtLevel(0)) {
        SDLogPPDebug("CRepositoryDB::ExecuteSql: ");
        // The text is masked before it is cut; a connection string split across two pieces might
        // not be recognised any more.
        for (const std::string& piece : SplitForLog(MaskConnectionString(sql)))
            SDLogPPDebug(piece);
    }
    std::string error;
    if (m_connection && RunStatement(sql, &error))
        return true;
    if (!m_connection)
        error = "The connection is not open.";
    // The user sees only this general message; the details go to the log. In a seeding run each
    // failing statement shows its own box, because the run goes on.
    MessageBoxTypeF(kSDMessageBoxOK, "%s", "Internal Repository Database Error: Command Failed");
    SDLogPPErrorF("Repository Sql Command Failed: \n\r Error Desc: %s \n\r Error Num: %d \n\r Error Message: %s "
                  "\n\r Error Sql: %s \n\r",
                  error.c_str(), static_cast<int>(ado::E_FAIL), error.c_str(), MaskConnectionString(sql).c_str());
    ClearErrors();
    return false;
}

// The function name is expanded inside each generated method, so the log line names the accessor
// that was called. The returned reference is to a member and lives as long as this object.
#define QV_RAS_ACCESSOR(name, member)        \
    const std::string& CRepositoryDB::name() { \
        LogNotImplemented(__PRETTY_FUNCTION__); \
        return member;                         \
    }
QV_RAS_ACCESSOR(GetRASUrl, m_strRASUrl)
QV_RAS_ACCESSOR(GetRASPath, m_strRASPath)
QV_RAS_ACCESSOR(GetRASSessionId, m_strRASSessionId)
QV_RAS_ACCESSOR(GetRASHost, m_strRASHost)
QV_RAS_ACCESSOR(GetRASUser, m_strRASUser)
QV_RAS_ACCESSOR(GetRASPassword, m_strRASPassword)
QV_RAS_ACCESSOR(GetRASSearchUpdate, m_strRASSearchUpdate)
#undef QV_RAS_ACCESSOR

bool CRepositoryDB::GetRASConnectionInfo(SRASConnectionInfo& /*record*/) { return false; }

QVFC::TPtr<QVDB::IUserSessionManager> CRepositoryDB::GetUserSessionManager() {
    LogNotImplemented(__PRETTY_FUNCTION__);
    return nullptr;
}

bool CRepositoryDB::OpenUsingSessionId(const std::string& /*sessionId*/, const std::string& /*server*/,
                                       const QVDB::SLoginRequirements* /*requirements*/) {
    LogNotImplemented(__PRETTY_FUNCTION__);
    return false;
}

// Puts the found version and a local time stamp into the name, so backups taken at different times
// do not collide. The month offsets of tm apply: tm_year 100 prints as 2000 and the zero-based
// tm_yday 4 as 005. The stamp has 13 digits for ordinary dates and fits its buffer.
std::string CRepositoryDB::BuildUpgradeBackupName(const std::string& catalog, uint32_t major, uint32_t minor,
                                                  const struct tm& local) {
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%04d%03d%02d%02d%02d", local.tm_year + 1900, local.tm_yday + 1,
                  local.tm_hour, local.tm_min, local.tm_sec);
    return catalog + "_" + std::to_string(major) + "_" + std::to_string(minor) + "_" + stamp + ".bak";
}

bool CRepositoryDB::Upgrade(uint32_t& foundMajor, uint32_t& foundMinor,
                            std::shared_ptr<IVersionUpgrade::IVersionUpgradeCallback>& callback) {
    SDLOG_DEBUG("CRepositoryDB::Upgrade");
    if (!callback) {
        // The default never upgrades: it opens only a repository that needs
        // no upgrade.
        callback = std::make_shared<IDatabaseUpgradeCallBackDefault>(
            std::make_shared<CRepositoryDBUpgradeRulesForTertiaryClients>());
    }
    // Stays empty when the callback's rules do not ask for a backup name.
    std::string backupName;
    if (callback->GetRulesOption4()) {
        std::string catalog = "UNKNOWN";
        if (IDBConnParamsInterface* params = GetStoredParams()) {
            catalog = params->GetCatalog();
            if (params->GetDBType() == 1) {
                // A repository file is named by its file title.
                catalog = params->GetParam("Data Source");
                // Without a separator find_last_of answers npos, and npos + 1 is 0, so the whole
                // text is kept. "/data/rep.v2.mdf" becomes "rep.v2.mdf" here and "rep.v2" on the
                // next line; a name without a dot is also kept whole.
                catalog = catalog.substr(catalog.find_last_of("/\\") + 1);
                catalog = catalog.substr(0, catalog.rfind('.'));
            }
        } else {
            SDLogPPError("Failed to access catalog");
        }
        const std::time_t now = std::time(nullptr);
        struct tm local {};
        localtime_r(&now, &local);
        backupName = BuildUpgradeBackupName(catalog, foundMajor, foundMinor, local);
    }
    const bool ok = callback->ProcessUpgrade(this, foundMajor, foundMinor, kRepositoryMajorVersion,
                                             kRepositoryMinorVersion, backupName);
    if (ok) {
        // The found version is only ever raised. With 1.12 expected, 0.30 and 1.10 both become
        // 1.12, while 1.15 and 2.0 stay as they are.
        if (foundMajor < kRepositoryMajorVersion) {
            foundMajor = kRepositoryMajorVersion;
            foundMinor = kRepositoryMinorVersion;
        } else if (foundMajor == kRepositoryMajorVersion && foundMinor < kRepositoryMinorVersion) {
            foundMinor = kRepositoryMinorVersion;
        }
    }
    return ok;
}

}  // namespace NGRepos
