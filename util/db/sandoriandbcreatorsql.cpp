// New databases with the tables of a schema, table DDL per dialect, and
// ending sessions of a database and dropping it.
#include "util/db/sandoriandbcreator.h"

#include "base/sdexception.h"
#include "base/sdlogger.h"
#include "base/lascii.h"
#include "platform/ado/ado.h"
#include "platform/fs/fs.h"
#include "util/db/sandoriandb.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <sys/stat.h>
#include <unistd.h>

namespace sdcreator_sql {

bool IsPostgres(const ado::Dialect& dialect) { return dialect.GetEngine() == ado::Engine::Postgres; }

// FNV-1a, 64 bits: stable across builds and machines, which is all a
// shortened catalog needs (it is a name, not a secret).
uint64_t NameDigest(const std::string& text) {
    uint64_t hash = 0xcbf29ce484222325ull;
    for (const unsigned char c : text) {
        hash ^= c;
        hash *= 0x100000001b3ull;
    }
    return hash;
}

// The longest prefix of at most `bytes` bytes that does not split a UTF-8
// sequence.
std::string CutAtCharacter(const std::string& text, size_t bytes) {
    if (text.size() <= bytes)
        return text;
    size_t end = bytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end);
}

bool ConnectMaster(CSandorianDB& db, const std::string& server, const std::string& user, const std::string& password,
                   std::string* error) {
    ISQLServerDBConnParams params;
    params.SetMasterLogin(server, user, password);
    return db.Connect(&params, error);
}

// A bound query's first column of every row; false (logged) when it failed.
bool QueryRows(CSandorianDB& db, const std::string& sql, const std::vector<ado::Variant>& params,
               std::vector<std::vector<ado::Variant>>& rows, std::string* error) {
    ado::ConnectionPtr connection = db.GetConnection();
    if (!connection) {
        if (error)
            *error = "The database is not open.";
        return false;
    }
    try {
        ado::RecordsetPtr rs = connection->ExecuteParams(sql, params);
        rows.clear();
        while (rs && !rs->IsEOF()) {
            std::vector<ado::Variant> row;
            for (int32_t i = 0; i < rs->FieldCount(); ++i)
                row.push_back(rs->GetValue(i));
            rows.push_back(std::move(row));
            rs->MoveNext();
        }
        return true;
    } catch (const ado::ComError& e) {
        if (error)
            *error = e.Description();
        connection->GetErrors().Clear();
        return false;
    }
}

std::string ExistsSql(const ado::Dialect& dialect) {
    return "SELECT datname FROM pg_database WHERE datname = " + dialect.Placeholder(1);
}

std::string FullPath(const std::string& path) {
    if (path.empty() || path.front() == '/')
        return path;
    char cwd[PATH_MAX];
    return ::getcwd(cwd, sizeof cwd) ? std::string(cwd) + "/" + path : path;
}

std::string WithExtension(const std::string& path, const char* ext) {
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return path + ext;
    return path.substr(0, dot) + ext;
}

std::string SqliteConnectionString(const std::string& path, bool create) {
    IJetDBConnParams params;
    params.SetParam("Data Source", path);
    if (create)
        params.SetParam("Create", "True");
    return params.BuildConnectionString();
}

}  // namespace sdcreator_sql


// ---- CSDTableProps -----------------------------------------------------------------

CSDTableProps::CSDTableProps(int capacity, std::string tableName)
    : m_capacity(capacity), m_tableName(std::move(tableName)) {}

int CSDTableProps::Add(Column column) {
    if (static_cast<int>(m_columns.size()) >= m_capacity)
        return 0;
    m_columns.push_back(std::move(column));
    return 1;
}

int CSDTableProps::AddLong(const std::string& name, bool indexed, bool nullable, bool autoIncrement, bool hasDefault,
                           int32_t defaultValue) {
    return Add({EKind::Long, name, 0, nullable, indexed, autoIncrement, hasDefault, defaultValue});
}

int CSDTableProps::AddText(const std::string& name, int size, bool nullable, bool indexed) {
    return Add({EKind::Text, name, size, nullable, indexed, false, false, 0});
}

int CSDTableProps::AddBool(const std::string& name, bool nullable, bool hasDefault, bool defaultValue) {
    return Add({EKind::Bool, name, 0, nullable, false, false, hasDefault, defaultValue ? 1 : 0});
}

int CSDTableProps::AddDateTime(const std::string& name, bool nullable) {
    return Add({EKind::DateTime, name, 0, nullable, false, false, false, 0});
}

int CSDTableProps::AddGuid(const std::string& name, bool nullable, bool indexed) {
    return Add({EKind::Guid, name, 0, nullable, indexed, false, false, 0});
}

std::string CSDTableProps::CreateTableStatement(const ado::Dialect& dialect) const {
    const bool pg = sdcreator_sql::IsPostgres(dialect);
    std::string sql = "CREATE TABLE " + dialect.QuoteIdentifier(m_tableName) + " (";
    for (size_t i = 0; i < m_columns.size(); ++i) {
        const Column& c = m_columns[i];
        if (i)
            sql += ", ";
        sql += dialect.QuoteIdentifier(c.name) + " ";
        switch (c.kind) {
        case EKind::Long:
            if (c.autoIncrement) {
                sql += pg ? "integer GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY" : "INTEGER PRIMARY KEY AUTOINCREMENT";
                continue;
            }
            sql += dialect.ColumnType(ado::kColumnInteger, 0);
            if (c.hasDefault)
                sql += " DEFAULT " + std::to_string(c.defaultValue);
            break;
        case EKind::Text:
            sql += dialect.ColumnType(ado::kColumnText, c.size > 0 ? c.size : 1);
            if (!pg)
                sql += " COLLATE NOCASE";
            break;
        case EKind::Bool:
            sql += dialect.ColumnType(ado::kColumnBit, 0);
            if (c.hasDefault)
                sql += pg ? (c.defaultValue ? " DEFAULT true" : " DEFAULT false")
                          : (c.defaultValue ? " DEFAULT 1" : " DEFAULT 0");
            break;
        case EKind::DateTime: sql += dialect.ColumnType(ado::kColumnDateTime, 0); break;
        case EKind::Guid: sql += pg ? "uuid" : "TEXT"; break;
        }
        sql += c.nullable ? " NULL" : " NOT NULL";
    }
    return sql + ")";
}

std::string CSDTableProps::CreateIndexStatement(const ado::Dialect& dialect) const {
    std::string columns;
    for (const Column& c : m_columns)
        if (c.indexed)
            columns += (columns.empty() ? "" : ", ") + dialect.QuoteIdentifier(c.name) + " ASC";
    if (columns.empty())
        return {};
    return "CREATE INDEX " + dialect.QuoteIdentifier(GetIndexName()) + " ON " + dialect.QuoteIdentifier(m_tableName) +
           " (" + columns + ")";
}

// ---- CSandorianDBCreator ---------------------------------------------------------------

CSandorianDBCreator::CSandorianDBCreator() = default;

CSandorianDBCreator::~CSandorianDBCreator() { Close(); }

std::string CSandorianDBCreator::EnsuredSQLCatalog(const std::string& path) {
    if (path.size() <= kMaxCatalogBytes)
        return path;
    char digest[17];
    std::snprintf(digest, sizeof digest, "%016llx", static_cast<unsigned long long>(sdcreator_sql::NameDigest(path)));
    return sdcreator_sql::CutAtCharacter(path, kMaxCatalogBytes - 17) + "_" + digest;
}

std::string CSandorianDBCreator::GetUniqueCatalogName(const std::string& base, CSandorianDB& master) {
    const std::string sql = sdcreator_sql::ExistsSql(master.GetDialect());
    for (int n = 0;; ++n) {
        const std::string suffix = n ? std::to_string(n) : std::string();
        std::string candidate = EnsuredSQLCatalog(base);
        if (candidate.size() + suffix.size() > kMaxCatalogBytes)
            candidate = sdcreator_sql::CutAtCharacter(candidate, kMaxCatalogBytes - suffix.size());
        candidate += suffix;
        std::vector<std::vector<ado::Variant>> rows;
        // A query that fails counts as no database of that name.
        if (!sdcreator_sql::QueryRows(master, sql, {ado::Variant(candidate)}, rows, nullptr) || rows.empty())
            return candidate;
    }
}

bool CSandorianDBCreator::DatabaseExists(const std::string& name, CSandorianDB& connection) {
    std::vector<std::vector<ado::Variant>> rows;
    std::string error;
    if (!sdcreator_sql::QueryRows(connection, sdcreator_sql::ExistsSql(connection.GetDialect()), {ado::Variant(name)}, rows, &error))
        ThrowSDExceptionFn(kSDErrorDatabase, "Unable to query the master database on the specified server.",
                           error.c_str(), __FILE__, __LINE__, true);
    return !rows.empty();
}

bool CSandorianDBCreator::DatabaseExistsOnServer(const std::string& server, const std::string& name,
                                                 const std::string& user, const std::string& password) {
    CSandorianDB master;
    std::string error;
    if (!sdcreator_sql::ConnectMaster(master, server, user, password, &error))
        ThrowSDExceptionFn(kSDErrorDatabase, "The master database is not available on the specified server.",
                           error.c_str(), __FILE__, __LINE__, true);
    const bool exists = DatabaseExists(name, master);
    (void)master.Close();  // the master was only read; Close logs a driver failure
    return exists;
}

bool CSandorianDBCreator::KillDBConnections(CSandorianDB& connection, const std::string& databaseName) {
    if (!sdcreator_sql::IsPostgres(connection.GetDialect()))
        return true;  // a file database has no sessions of other clients to end
    std::vector<std::vector<ado::Variant>> rows;
    std::string error;
    const std::string sql =
        "SELECT pid, pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = " +
        connection.GetDialect().Placeholder(1) + " AND pid <> pg_backend_pid()";
    if (!sdcreator_sql::QueryRows(connection, sql, {ado::Variant(databaseName)}, rows, &error)) {
        SDLogPPErrorF("Failed to end the sessions of %s: %s", databaseName.c_str(), error.c_str());
        return false;
    }
    for (const auto& row : rows) {
        const int32_t pid = row[0].IsEmptyOrNull() ? 0 : row[0].AsLong();
        SDLogPPInfoF("pg_terminate_backend(%d)", pid);
        if (row.size() < 2 || row[1].IsEmptyOrNull() || !row[1].AsBool())
            SDLogPPWarnF("The session %d of %s could not be ended.", pid, databaseName.c_str());
    }
    return true;
}

bool CSandorianDBCreator::DetachSqlDb(const std::string& server, const std::string& databaseName,
                                      const std::string& user, const std::string& password,
                                      const std::string& /*unusedFolder*/, bool filesKnown, bool drop) {
    SDLogPPInfo("Detaching Sql Server database...");
    CSandorianDB master;
    std::string error;
    if (!sdcreator_sql::ConnectMaster(master, server, user, password, &error)) {
        SDLogPPInfoF("Unable to detach db: %s", error.c_str());
        return false;
    }
    if (!filesKnown && !drop)
        SDLogPPDebug("A server database has no files of this client to delete: without drop it stays on the server.");
    (void)KillDBConnections(master, databaseName);  // it logs a session it could not end, and the drop then fails
    bool ok = true;
    if (drop) {
        ok = master.RunStatement("DROP DATABASE IF EXISTS " + master.GetDialect().QuoteIdentifier(databaseName),
                                 &error);
        if (!ok)
            SDLogPPInfoF("Unable to detach db: %s", error.c_str());
    }
    (void)master.Close();  // the drop ran at once; Close logs a driver failure
    return ok;
}

bool CSandorianDBCreator::EnsureLdfIsAttachedOrAbsent(const std::string& /*server*/, const std::string& dataFilePath,
                                                      const std::string& /*user*/, const std::string& /*password*/) {
    // A local data file is opened, never attached: a log file of the
    // server's form beside it belongs to no open database.
    const std::string logPath = LogFilePathFor(dataFilePath);
    platform::fs::FileSystem& fs = platform::fs::Current();
    struct stat st {};
    if (logPath.size() <= 8 || fs.LinkStat(logPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return true;
    char stamp[64];
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    localtime_r(&now, &local);
    std::strftime(stamp, sizeof stamp, "%b%d%Y_%H%M%S", &local);
    const std::string target = logPath + "_" + stamp;
    if (fs.RenameNoReplace(logPath.c_str(), target.c_str()) != 0) {
        SDLogPPErrorF("Failure to rename log file from %s to %s", logPath.c_str(), target.c_str());
        return false;
    }
    return true;
}

void CSandorianDBCreator::CreateSqlDb(const std::string& server, std::string& catalog, const std::string& user,
                                      const std::string& password, const std::string& dataPath, bool local,
                                      const DB_SCHEMA& schema, const std::string& caseFolder) {
    SDLogPPInfo("Creating new Sql Server database...");
    std::string connectionString;
    std::string file;
    CSandorianDB master;
    std::string error;
    if (local) {
        file = sdcreator_sql::FullPath(sdcreator_sql::WithExtension(dataPath, ".mdf"));
        catalog = EnsuredSQLCatalog(file);
        struct stat st {};
        if (platform::fs::Current().LinkStat(file.c_str(), &st) == 0) {
            const std::string details = "The database file '" + file + "' exists already.";
            ThrowSDExceptionFn(kSDErrorDatabase, "Failed to create database.", details.c_str(), __FILE__, __LINE__,
                               true);
        }
        CSandorianDB created;
        if (!created.OpenGeneric(sdcreator_sql::SqliteConnectionString(file, true).c_str(), &error)) {
            std::string folder = caseFolder;
            if (!folder.empty() && folder.back() != '/')
                folder += '/';
            if (!folder.empty() && (dataPath.size() < folder.size() ||
                                    QVFC::ToAsciiLower(dataPath.substr(0, folder.size())) != QVFC::ToAsciiLower(folder))) {
                SDLogPPError(error);
                const std::string details = "Create the case in '" + folder + "'";
                ThrowSDExceptionFn(kSDErrorDatabase, "Failed to create case database.", details.c_str(), __FILE__,
                                   __LINE__, true);
            }
            ThrowSDExceptionFn(kSDErrorDatabase, "Failed to create database.", error.c_str(), __FILE__, __LINE__, true);
        }
        (void)created.Close();  // the table session opened next fails on a database not made
        connectionString = sdcreator_sql::SqliteConnectionString(file, false);
    } else {
        if (!sdcreator_sql::ConnectMaster(master, server, user, password, &error))
            ThrowSDExceptionFn(kSDErrorDatabase, "Failed to connect to database.", error.c_str(), __FILE__, __LINE__,
                               true);
        catalog = GetUniqueCatalogName(catalog, master);
        const std::string create = "CREATE DATABASE " + master.GetDialect().QuoteIdentifier(catalog);
        SDLogPPDebugF("CreateSqlDb Create Sql '%s'", create.c_str());
        if (!master.RunStatement(create, &error))
            ThrowSDExceptionFn(kSDErrorDatabase, "Failed to create database.", error.c_str(), __FILE__, __LINE__, true);
        ISQLServerDBConnParams params;
        params.SetParam("Data Source", server);
        params.SetParam("Initial Catalog", catalog);
        params.SetParam("User Id", user);
        params.SetParam("Password", password);
        connectionString = params.BuildConnectionString();
    }
    SDLogPPDebugF("CreateSqlDb Connection String '%s'", MaskConnectionString(connectionString).c_str());
    if (!OpenTableSession(connectionString)) {
        // Nothing half made stays: the new database goes again.
        if (local) {
            // Clean-up of the half-made file; the throw below reports the failure.
            (void)platform::fs::Current().Remove(file.c_str());
        } else {
            // Clean-up of the half-made database; the throw below reports the failure.
            (void)master.RunStatement("DROP DATABASE IF EXISTS " + master.GetDialect().QuoteIdentifier(catalog));
        }
        const std::string details = local ? "Unable to open a local case:\r\nCatalog: " + catalog +
                                                "\r\nData Path: " + dataPath
                                          : "Unable to open a secure case:\r\nServer: " + server +
                                                "\r\nCatalog: " + catalog;
        ThrowSDExceptionFn(kSDErrorDatabase, "Failed to open newly created database.", details.c_str(), __FILE__,
                           __LINE__, true);
    }
    if (!local)
        (void)master.Close();  // the master only made the database; Close logs a driver failure
    CreateTables(schema);
    CloseTableSession();
    SDLogPPInfo("New Sql Server database successfully created...");
}

// ---- tables --------------------------------------------------------------------------

bool CSandorianDBCreator::OpenTableSession(const std::string& connectionString) {
    CloseTableSession();
    auto session = std::make_unique<CSandorianDB>();
    std::string error;
    if (!session->OpenGeneric(connectionString.c_str(), &error)) {
        SDLogPPErrorF("The table session could not be opened: %s", error.c_str());
        return false;
    }
    m_session = std::move(session);
    return true;
}

void CSandorianDBCreator::CloseTableSession() {
    if (m_session)
        (void)m_session->Close();  // each table statement ran at once; Close logs a driver failure
    m_session.reset();
}

bool CSandorianDBCreator::HasTableSession() const { return m_session != nullptr; }

bool CSandorianDBCreator::TableExists(const std::string& name) { return m_session && TableExists(*m_session, name); }

bool CSandorianDBCreator::TableExists(CSandorianDB& db, const std::string& name) {
    const ado::Dialect& d = db.GetDialect();
    const std::string sql =
        sdcreator_sql::IsPostgres(d) ? "SELECT table_name FROM information_schema.tables WHERE table_schema = current_schema() AND "
                        "table_type = 'BASE TABLE' AND lower(table_name) = lower(" + d.Placeholder(1) + ")"
                      : "SELECT name FROM sqlite_master WHERE type = 'table' AND lower(name) = lower(" +
                            d.Placeholder(1) + ")";
    std::vector<std::vector<ado::Variant>> rows;
    return sdcreator_sql::QueryRows(db, sql, {ado::Variant(name)}, rows, nullptr) && !rows.empty();
}

int CSandorianDBCreator::AddColumnBool(CSDTableProps* props, const std::string& name, int defaultCode) {
    if (!props) {
        SDLogPPError("CSandorianDBCreator::AddColumnBool - pProps should not be NULL");
        return 0;
    }
    return props->AddBool(name, false, defaultCode != 0, defaultCode == 1);
}

bool CSandorianDBCreator::CreateTableFromSchema(int table, const DB_SCHEMA& schema, bool skipExisting) {
    return m_session && CreateTableFromSchema(*m_session, table, schema, skipExisting);
}

bool CSandorianDBCreator::CreateTableFromSchema(CSandorianDB& db, int table, const DB_SCHEMA& schema,
                                                bool skipExisting) {
    if (table < 0 || table >= static_cast<int>(schema.tables.size()))
        return false;
    const DB_SCHEMA::Table& t = schema.tables[static_cast<size_t>(table)];
    if (skipExisting && TableExists(db, t.name))
        return true;
    int count = 0;
    while (count < static_cast<int>(t.columns.size()) && t.columns[static_cast<size_t>(count)].type != 0)
        ++count;
    CSDTableProps props(count, t.name);
    for (int i = 0; i < count; ++i) {
        const DB_SCHEMA::Column& c = t.columns[static_cast<size_t>(i)];
        switch (c.type) {
        case 1: props.AddText(c.name, c.value, false, false); break;
        case 2: props.AddLong(c.name, c.indexed, false, false, false, 0); break;
        case 3: AddColumnBool(&props, c.name, c.value); break;
        case 4: props.AddDateTime(c.name, false); break;
        case 5: props.AddLong(c.name, c.indexed, false, true, false, 0); break;
        case 6: props.AddLong(c.name, false, true, false, c.value != 0, c.value); break;
        case 7: props.AddText(c.name, c.value, true, false); break;
        case 8: props.AddDateTime(c.name, true); break;
        case 9: props.AddText(c.name, c.value, false, true); break;
        case 10: props.AddGuid(c.name, false, true); break;
        default: SDLogPPErrorF("The column %s of %s has no known type (%d).", c.name.c_str(), t.name.c_str(), c.type);
        }
    }
    std::string error;
    if (!db.RunStatement(props.CreateTableStatement(db.GetDialect()), &error)) {
        SDLogPPErrorF("The table %s could not be created: %s", t.name.c_str(), error.c_str());
        return false;
    }
    const std::string index = props.CreateIndexStatement(db.GetDialect());
    if (!index.empty() && !db.RunStatement(index, &error))
        SDLogPPErrorF("The index of %s could not be created: %s", t.name.c_str(), error.c_str());
    return true;
}

bool CSandorianDBCreator::CreateTables(const DB_SCHEMA& schema) {
    for (size_t i = 0; i < schema.tables.size(); ++i)
        CreateTableFromSchema(static_cast<int>(i), schema, false);
    return true;
}
