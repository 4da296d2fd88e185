/*
 * Takes a 1.x repository database through an optional backup, the schema changes its minor version
 * calls for, the web-session keys and finally the version row. Upgrade drives the sequence, and a
 * step that fails for good ends it. The version row is written last, so a run that stops earlier
 * leaves the old number in place and the steps are chosen the same way next time. The steps share
 * the first failure reason, the backup path and a count of sub-steps, and Upgrade builds its error
 * text from the first two. Optional changes run under a savepoint or after the commit, so their
 * failure is logged and the upgrade goes on.
 */
#include "repository/manager/repositoryupgrader.h"

#include "repository/manager/repositorydb.h"
#include "repository/manager/repositoryquerysets.h"
#include "repository/manager/repositoryschema.h"

#include "base/sdlogger.h"
#include "binderdb/foreignkeyappender.h"
#include "binderdb/getdataandlogfolderssqlproc.h"
#include "platform/ado/connection.h"
#include "platform/ado/dialect.h"
#include "platform/fs/fs.h"
#include "util/db/sandoriandbcreator.h"

#include <cctype>
#include <cerrno>
#include <ctime>
#include <utility>
#include <vector>

namespace NGRepos {

namespace upgrader_detail {

const char kStepFailed[] = "A failure occurred while attempting to upgrade the repository database.";
const char kFinalizeFailed[] = "A failure occurred while attempting to finalize the repository database upgrade.";
const char kNoCatalog[] =
    "Failed to create backup during the upgrade process. Unable to acquire the proper database catalog. ";
// One fixed name is enough because the savepoints here are never nested: each is released before
// the next is set.
const char kSavepoint[] = "qv_repository_upgrade";
constexpr int kAccessTokenWidth = 512;
// The sub-task's total. SchemaSteps takes three of these below minor 8 and one otherwise;
// UpgradeFrom1xTo2Dot0 fills up the rest.
constexpr int kSubSteps = 6;

bool IsSqlite(const CSandorianDB& db) { return db.GetDialect().GetEngine() == ado::Engine::Sqlite; }

std::string QuotedTable(const CSandorianDB& db, int table) {
    return db.GetDialect().QuoteIdentifier(repSchema::TableName(table));
}
std::string QuotedColumn(const CSandorianDB& db, int table, int column) {
    return db.GetDialect().QuoteIdentifier(repSchema::ColumnName(table, column));
}

// A statement whose failure is only logged: inside the transaction it runs
// under a savepoint, since a failed statement otherwise ends a PostgreSQL
// transaction.
template <class Action>
bool UnderSavepoint(CSandorianDB& db, Action&& action) {
    // A savepoint needs an open transaction, so outside one the action runs bare and its result is
    // returned as it is.
    const bool inside = db.GetTransactionLevel() > 0;
    const std::string name = db.GetDialect().QuoteIdentifier(kSavepoint);
    // Without the savepoint the action is not run at all, since its failure could then not be
    // undone alone.
    if (inside && !db.RunStatement("SAVEPOINT " + name))
        return false;
    const bool ok = action();
    if (inside) {
        // ROLLBACK TO undoes the work but leaves the savepoint standing, so the RELEASE follows
        // after success and failure alike.
        if (!ok)
            // The action's own failure is what is returned; the outer transaction ends the savepoint.
            (void)db.RunStatement("ROLLBACK TO SAVEPOINT " + name);
        (void)db.RunStatement("RELEASE SAVEPOINT " + name);  // the outer transaction's end answers
    }
    return ok;
}

// SQLite's foreign-key enforcement off for a scope; the pragma takes effect
// only outside a transaction, so the scope begins before it. A table rebuilt
// inside the transaction is dropped on the way, which with the checks on
// would run the cascades of the keys that point at it.
class CSqliteKeysOff {
public:
    CSqliteKeysOff(CSandorianDB& db, bool wanted) : m_db(db), m_bOff(wanted && IsSqlite(db)) {
        if (m_bOff)
            m_bOff = db.RunStatement("PRAGMA foreign_keys=OFF");
    }
    ~CSqliteKeysOff() {
        if (m_bOff)
            (void)m_db.RunStatement("PRAGMA foreign_keys=ON");  // a destructor has no one to tell
    }
    // A copy would switch the checks on again when it died, while the first object's scope still
    // relied on them being off.
    CSqliteKeysOff(const CSqliteKeysOff&) = delete;
    CSqliteKeysOff& operator=(const CSqliteKeysOff&) = delete;

private:
    CSandorianDB& m_db;
    bool m_bOff;
};

// The named indexes of a SQLite table with their CREATE texts: a table
// rebuilt by SQLite loses them.
using IndexList = std::vector<std::pair<std::string, std::string>>;

// Rows without SQL text are the indexes SQLite makes itself for UNIQUE and PRIMARY KEY. They come
// back with the table's own CREATE text and cannot be created by name, so they are left out.
IndexList SqliteIndexes(ado::Connection& connection, const std::string& table) {
    IndexList list;
    ado::RecordsetPtr rs = connection.ExecuteParams(
        "SELECT name, sql FROM sqlite_master WHERE type = 'index' AND tbl_name = ?1 AND sql IS NOT NULL",
        {ado::Variant(table)});
    for (; rs && !rs->IsEOF(); rs->MoveNext())
        list.emplace_back(rs->GetValue(0).AsString(), rs->GetValue(1).AsString());
    return list;
}

// Makes again those of the indexes that are gone.
void RestoreSqliteIndexes(ado::Connection& connection, const IndexList& list) {
    for (const auto& [name, sql] : list) {
        // Index names are unique in a SQLite database, so the name alone tells whether an index
        // survived. This lets the caller restore without knowing whether a rebuild took place.
        ado::RecordsetPtr rs = connection.ExecuteParams(
            "SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name = ?1", {ado::Variant(name)});
        if (rs && !rs->IsEOF() && rs->GetValue(0).AsLong() == 0)
            connection.Execute(sql, nullptr, ado::adExecuteNoRecords);
    }
}

// The text between the outer parentheses of a CREATE TABLE cut at its
// top-level commas, each part trimmed.
std::vector<std::string> TopLevelParts(const std::string& body) {
    // Starts with one empty part, so an empty body gives one empty string and not an empty list.
    // For the body "a DECIMAL(10,2), b TEXT" the comma at depth 1 stays and the one at depth 0
    // cuts, giving "a DECIMAL(10,2)" and "b TEXT".
    std::vector<std::string> parts(1);
    int depth = 0;
    char quote = 0;
    for (char c : body) {
        if (quote) {
            // A doubled quote inside a literal, as in 'it''s', closes and at once reopens the
            // quoted state, so commas and parentheses after it are still read as quoted text.
            quote = c == quote ? 0 : quote;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '(') {
            ++depth;
        } else if (c == ')') {
            --depth;
        } else if (c == ',' && depth == 0) {
            parts.emplace_back();
            // Skips the append below, so the separating comma ends up in neither part.
            continue;
        }
        parts.back() += c;
    }
    for (std::string& p : parts) {
        const size_t b = p.find_first_not_of(" \t\r\n");
        const size_t e = p.find_last_not_of(" \t\r\n");
        p = b == std::string::npos ? std::string() : p.substr(b, e - b + 1);
    }
    return parts;
}

bool EqualsNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size())
        return false;
    // The casts matter: tolower is undefined for a negative char, which a byte above 127 can be.
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// The length of the column name that a column definition starts with
// (quoted or bare), or 0 when it defines another column.
size_t NamedLength(const std::string& part, const std::string& column) {
    // The size test comes first and keeps the index of the closing quote in range. That quote must
    // sit right after the name, so a longer name with the same start does not match. For a quoted
    // WS_FLAGS the result is 10: eight letters and two quotes.
    if (part.size() >= column.size() + 2 && part[0] == '"' && part[column.size() + 1] == '"' &&
        EqualsNoCase(part.substr(1, column.size()), column))
        return column.size() + 2;
    // A bare name must be followed by white space; otherwise WS_FLAGS would also match a column
    // called WS_FLAGS2.
    if (part.size() > column.size() && EqualsNoCase(part.substr(0, column.size()), column) &&
        std::isspace(static_cast<unsigned char>(part[column.size()])))
        return column.size();
    return 0;
}

// A name with every folder separator made an underscore.
std::string FileNameOnly(std::string name) {
    for (char& c : name)
        if (c == '/' || c == '\\')
            c = '_';
    return name;
}

// The folder and its missing parents, private to the user.
bool MakeFolders(const std::string& folder) {
    // The search starts at 1 so that a leading slash does not yield an empty first part.
    // "/var/lib/qv" makes "/var", then "/var/lib", then the whole path, and ends when no further
    // slash is found.
    for (size_t at = folder.find('/', 1);; at = folder.find('/', at + 1)) {
        const std::string part = at == std::string::npos ? folder : folder.substr(0, at);
        // A folder that already exists counts as made. An empty name makes nothing and answers
        // true.
        if (!part.empty() && platform::fs::Current().MakeFolder(part.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
        if (at == std::string::npos)
            return true;
    }
}

}  // namespace upgrader_detail

namespace ud = upgrader_detail;

CRepositoryUpgrader::CRepositoryUpgrader(ISDCloneProgress* progress, CRepositoryDB* db,
                                         IVersionUpgrade::IVersionUpgradeCallback* callback)
    : ISDCloneProgressShell(progress), m_pDB(db), m_pCallback(callback) {}

// Keeps only the first reason, which is nearest to the cause, but logs each one. It answers false
// so that a step can end with "return Fail(...)".
bool CRepositoryUpgrader::Fail(const std::string& why) {
    if (m_strFailure.empty())
        m_strFailure = why;
    SDLogPPError("CRepositoryUpgrader: " + why);
    return false;
}

void CRepositoryUpgrader::SubStep() {
    // Counted even without a progress sink: UpgradeFrom1xTo2Dot0 loops until this reaches its
    // total and would not end otherwise.
    ++m_nSubSteps;
    Progress([](ISDCloneProgress& p) { p.SubTaskStep(1); });
}

bool CRepositoryUpgrader::Upgrade(uint32_t major, uint32_t minor, std::string* error) {
    SDLogPPDebug("CRepositoryUpgrader::Upgrade(uint32_t, uint32_t, std::string*)");
    std::string ignored;
    std::string& text = error ? *error : ignored;
    // Cleared so that a second call on the same object does not report the reason or the backup of
    // the first.
    m_strFailure.clear();
    m_strBackupPath.clear();
    // A progress window is closed whichever way the upgrade ends.
    const auto end = [&](bool ok) {
        Progress([](ISDCloneProgress& p) { p.FinishProgress(); });
        return ok;
    };
    // Appends to the general text, so that text must be assigned first. A refused upgrade after a
    // failed backup does not come here, as BackUp has already put its own reason in the text.
    const auto explain = [&] {
        if (!m_strFailure.empty())
            text += "\r\nCause: " + m_strFailure;
        if (!m_strBackupPath.empty())
            text += "\r\nThe backup made before the upgrade is kept in " + m_strBackupPath + ".";
    };
    // The four steps are one before the schema work, two after it and one after the version row; a
    // change to the calls below must keep that sum.
    Progress([](ISDCloneProgress& p) { p.StartProgress(4); });
    if (!m_pDB) {
        text = ud::kStepFailed;
        return end(false);
    }
    // The callback is asked only when there is one; without it the backup is compulsory. BackUp
    // answers true after a failed backup if the callback agreed to go on.
    if ((!m_pCallback || m_pCallback->GetRulesOption4()) && !BackUp(major, minor, &text))
        return end(false);
    Progress([](ISDCloneProgress& p) {
        p.Step(1);
        p.SetStatus("Performing Upgrade...");
    });
    if (!UpgradeFrom1xTo2Dot0(major, minor)) {
        text = ud::kStepFailed;
        explain();
        SDLogPPError("Failed to upgrade repository from 1.x to 2.0 format");
        return end(false);
    }
    Progress([](ISDCloneProgress& p) {
        p.Step(1);
        p.StartSubTask(1);
        p.Step(1);
        p.StartSubTask(1);
        p.SetStatus("Finalizing Upgrade...");
    });
    // The schema changes are committed by now, so a failure here does not take them back.
    if (!FinalizeUpgrade(&text)) {
        explain();
        return end(false);
    }
    Progress([](ISDCloneProgress& p) {
        p.Step(1);
        p.StartSubTask(1);
    });
    SDLogPPDebug("return true");
    return end(true);
}

bool CRepositoryUpgrader::BackUp(uint32_t major, uint32_t minor, std::string* error) {
    // The callback's resource name serves both as the progress text and as the proposed file name
    // of the backup. Without a callback it is empty and a name is built below.
    std::string name = m_pCallback ? m_pCallback->GetResourceName() : std::string();
    Progress([&](ISDCloneProgress& p) {
        p.SetStatus("Creating Database Backup...");
        p.StartSubTask(1);
        p.SetSubTaskStatus(name);
    });
    IDBConnParamsInterface* params = m_pDB->GetStoredParams();
    const bool file = params && params->GetDBType() == 1;
    const std::string dataSource = params ? params->GetParam("Data Source") : std::string();
    std::string catalog = params ? params->GetParam("Initial Catalog") : std::string();
    // Cuts off the folder and the last extension: "/data/main.old.db" gives "main.old". With no
    // separator, find_last_of answers npos and the added 1 wraps to 0, so the whole string is
    // kept; with no dot, rfind's npos keeps the whole title.
    if (catalog.empty() && file) {
        // A repository file is named by its file title.
        catalog = dataSource.substr(dataSource.find_last_of("/\\") + 1);
        catalog = catalog.substr(0, catalog.rfind('.'));
    }
    std::string backupError;
    std::string path;
    bool ok = false;
    if (catalog.empty()) {
        // The number in the log tells the two causes apart: 1 when there are no stored parameters,
        // 2 when there are some but no catalog could be had from them.
        SDLogPPErrorF("%s(%d)", ud::kNoCatalog, params ? 2 : 1);
        backupError = ud::kNoCatalog;
    } else {
        // The name is one file name in the backup folder: a separator in it
        // (a catalog may hold one) never reaches another folder.
        name = ud::FileNameOnly(name);
        // These names would point at the folder itself or its parent, not at a file in it, so a
        // name is built from the catalog, the found version and the local time.
        if (name.empty() || name == "." || name == "..") {
            const std::time_t now = std::time(nullptr);
            struct tm local {};
            localtime_r(&now, &local);
            name = ud::FileNameOnly(CRepositoryDB::BuildUpgradeBackupName(catalog, major, minor, local));
        }
        // Beside a repository file, or in the server's backup folder.
        const size_t slash = dataSource.find_last_of('/');
        // For a file, "/data/r.db" gives "/data" and a bare "r.db" gives the current folder.
        // "/r.db" gives an empty folder, which the "/" added to the path below turns into the root
        // again.
        const std::string folder = !file                        ? SDDB_SQL_PROC::GetCaseBackupFolder()
                                   : slash == std::string::npos ? std::string(".")
                                                                : dataSource.substr(0, slash);
        // A failure here is only logged; whether the backup works is decided by Backup itself.
        if (!file && !ud::MakeFolders(folder))
            SDLogPPErrorF("The backup folder %s could not be made.", folder.c_str());
        path = folder + "/" + name;
        ok = m_pDB->Backup(catalog, path, &backupError, true);
        if (!ok)
            SDLogPPErrorF("Failed to create backup for %s @ %s: %s", catalog.c_str(), path.c_str(),
                          backupError.c_str());
    }
    if (!ok) {
        // Written before the callback is asked, so the text may hold this reason even when the
        // upgrade goes on and succeeds. Callers must go by the returned bool.
        if (error)
            *error = backupError;
        // Without a callback nobody can agree to go on, so a failed backup ends the upgrade before
        // the schema is touched.
        if (!m_pCallback || !m_pCallback->ConfirmNoBackup(backupError, name))
            return false;
        SDLogPPWarn("The repository is upgraded without a backup.");
        return true;
    }
    // Set only after a successful backup, so the error text never points to a file that was not
    // completed.
    m_strBackupPath = path;
    SDLogPPInfo("The repository was backed up to " + path);
    Progress([](ISDCloneProgress& p) { p.SubTaskStep(1); });
    return true;
}

bool CRepositoryUpgrader::UpgradeFrom1xTo2Dot0(uint32_t major, uint32_t minor) {
    SDLogPPDebug("CRepositoryUpgrader::UpgradeFrom1xTo2Dot0(uint32_t, uint32_t)");
    if (major > 1)
        return true;
    // A version 0.x takes all the steps of the oldest 1.x. Without this, 0.9 would be treated like
    // 1.9 and would not get its tables made.
    if (major == 0)
        minor = 0;
    m_nSubSteps = 0;
    Progress([](ISDCloneProgress& p) {
        p.StartSubTask(ud::kSubSteps);
        p.SetSubTaskStatus("Upgrading version 1.0...");
    });
    if (!SchemaSteps(minor))
        return false;
    // Runs after SchemaSteps has returned, when the transaction and the scope with the key checks
    // off have both ended. Its failures are logged and do not change the result.
    if (minor < 8)
        AddWebSessionKeys();
    // Brings the sub-task to its full length: a database of minor 5 has taken three steps and gets
    // three more, one of minor 9 has taken one and gets five.
    while (m_nSubSteps < ud::kSubSteps)
        SubStep();
    return true;
}

bool CRepositoryUpgrader::SchemaSteps(uint32_t minor) {
    using namespace repSchema;
    ud::CSqliteKeysOff keysOff(*m_pDB, minor < 11);
    CTransaction transaction(m_pDB);
    if (!transaction.IsBegun())
        return Fail("the upgrade's transaction could not be begun");
    // Minor 0 to 7 gets both tables made; 8 and 9 are taken to have the web-session table and get
    // the four columns ensured; 10 only has its token widened; from 11 on the schema is left
    // alone. The early returns skip the Commit, so nothing of a failed run stays.
    if (minor < 8) {
        if (!CreateWebSessionTable(kWebSession))
            return false;
        SubStep();
        if (!CreateWebSessionTable(kWebSessionReport))
            return false;
        SubStep();
    }
    if (minor == 8 || minor == 9) {
        if (!EnsureWebSessionColumn(WebSession::WS_ACCESSTOKEN,
                                    "Failed to ensure the web session table has an access token column.") ||
            !EnsureWebSessionColumn(WebSession::WS_CLIENTAPPLICATION,
                                    "Failed to ensure the web session table has an client application column.") ||
            !EnsureWebSessionColumn(WebSession::WS_FLAGS,
                                    "Failed to ensure the web session table has an flags column.") ||
            !EnsureWebSessionColumn(WebSession::WS_CLIENTMACHINE,
                                    "Failed to ensure the web session table has a client machine column."))
            return false;
    }
    SubStep();
    // Answers nothing, so a column that could not be widened does not hold back the commit of the
    // other changes.
    if (minor < 11)
        WidenAccessToken();
    if (!transaction.Commit())
        return Fail("the upgrade's schema changes could not be committed");
    return true;
}

// The table is made from the full current schema, so a database below minor 8 gets at once the
// columns that EnsureWebSessionColumn adds for 8 and 9. Failing to make the table ends the
// upgrade; failing to make its unique key does not.
bool CRepositoryUpgrader::CreateWebSessionTable(int table) {
    const std::string name = repSchema::TableName(table);
    if (!CSandorianDBCreator::CreateTableFromSchema(*m_pDB, table, repSchema::RepositorySchema(), true)) {
        SDLogPPErrorF("Failed to create the %s table while upgrading the repository.", name.c_str());
        return Fail("the table " + name + " could not be made");
    }
    // The key the web-session keys refer to; a table that had rows breaking
    // it keeps working without it.
    if (!ud::UnderSavepoint(*m_pDB, [&] { return m_pDB->AddUniqueKey(table); }))
        SDLogPPErrorF("The unique key of %s could not be made.", name.c_str());
    return true;
}

// The given text goes to the log only; the reason with the column's name is what reaches the
// caller as the cause.
bool CRepositoryUpgrader::EnsureWebSessionColumn(int column, const char* failure) {
    if (m_pDB->EnsureColumnExists(repSchema::kWebSession, column))
        return true;
    SDLogPPError(failure);
    return Fail("the column " + repSchema::ColumnName(repSchema::kWebSession, column) + " could not be added to " +
                repSchema::TableName(repSchema::kWebSession));
}

void CRepositoryUpgrader::WidenAccessToken() {
    using namespace repSchema;
    SDLogPPInfoF("Ensuring that Access Token column is %d characters in WebSession table.", ud::kAccessTokenWidth);
    std::string error;
    const bool ok = ud::UnderSavepoint(*m_pDB, [&] {
        // SQLite has no statement that changes a column's type, so its table is rebuilt; other
        // engines take a plain ALTER COLUMN. If either fails, the savepoint undoes what was done
        // of it and the error goes to the log.
        if (ud::IsSqlite(*m_pDB))
            return WidenSqliteColumn(kWebSession, WebSession::WS_ACCESSTOKEN, &error);
        return m_pDB->RunStatement("ALTER TABLE " + ud::QuotedTable(*m_pDB, kWebSession) + " ALTER COLUMN " +
                                       ud::QuotedColumn(*m_pDB, kWebSession, WebSession::WS_ACCESSTOKEN) + " TYPE " +
                                       m_pDB->GetDialect().ColumnType(ado::kColumnText, ud::kAccessTokenWidth),
                                   &error);
    });
    if (!ok)
        SDLogPPErrorF("Failed to ensure WS_ACCESSTOKEN column is %d characters in QVWEBSESSION table: %s",
                      ud::kAccessTokenWidth, error.c_str());
}

bool CRepositoryUpgrader::WidenSqliteColumn(int table, int column, std::string* error) {
    // SQLite keeps a column's declared type only in its table's CREATE text:
    // the table is rebuilt with the new width, the rest of its text as it was.
    ado::ConnectionPtr connection = m_pDB->GetConnection();
    if (!connection) {
        *error = "no connection";
        return false;
    }
    const ado::Dialect& d = m_pDB->GetDialect();
    const std::string tableName = repSchema::TableName(table);
    const std::string columnName = repSchema::ColumnName(table, column);
    const std::string wanted = d.ColumnType(ado::kColumnText, ud::kAccessTokenWidth);
    try {
        std::string body;
        if (!SDDBForeignKey::ReadSqliteTableBody(*connection, tableName, body, error))
            return false;
        std::vector<std::string> parts = ud::TopLevelParts(body);
        bool found = false;
        bool changed = false;
        for (std::string& part : parts) {
            // Zero means another column or a table constraint; those parts are carried over
            // unchanged.
            const size_t named = ud::NamedLength(part, columnName);
            if (!named)
                continue;
            found = true;
            // The type runs from the name to the close of its size; a type
            // without a size has no width to widen.
            const size_t open = part.find('(', named);
            // For "WS_ACCESSTOKEN VARCHAR(100) NULL" the name ends at 14, the parentheses are at
            // 22 and 26, and the declared type is the 13 characters from 14 on. The new type
            // replaces these and " NULL" is kept.
            const size_t close = open == std::string::npos ? open : part.find(')', open);
            // The column counts as found but not changed, so the method answers true without a
            // rebuild.
            if (close == std::string::npos)
                break;
            std::string declared = part.substr(named, close + 1 - named);
            const size_t b = declared.find_first_not_of(" \t\r\n");
            declared = b == std::string::npos ? std::string() : declared.substr(b);
            // Compared as text with case ignored. A column that already has the wanted type leads
            // to no rebuild, which makes a second run cheap.
            if (!ud::EqualsNoCase(declared, wanted)) {
                part = part.substr(0, named) + " " + wanted + part.substr(close + 1);
                changed = true;
            }
            break;
        }
        if (!found) {
            *error = "no column " + columnName + " in " + tableName;
            return false;
        }
        if (!changed)
            return true;
        ado::RecordsetPtr keys = connection->Execute("PRAGMA foreign_keys");
        if (!keys || keys->IsEOF() || keys->GetValue(0).AsLong() != 0) {
            *error = "the table " + tableName + " cannot be rebuilt while its keys are enforced";
            return false;
        }
        // Must be read before the DROP, which takes the table's indexes with it.
        const ud::IndexList indexes = ud::SqliteIndexes(*connection, tableName);
        const std::string rebuilt = d.QuoteIdentifier("qv_rebuild_" + tableName);
        std::string columns;
        // The parts are joined in their old order, constraints included; the copy by SELECT *
        // depends on the columns standing in the same places.
        for (size_t i = 0; i < parts.size(); ++i)
            columns += (i ? ", " : "") + parts[i];
        // The new table is filled under a temporary name before the old one is dropped, then takes
        // over its name. Renaming the old table away instead could make SQLite redirect other
        // tables' references to it. A failure half way throws, and the savepoint of
        // WidenAccessToken removes the partial work.
        connection->Execute("CREATE TABLE " + rebuilt + " (" + columns + ")", nullptr, ado::adExecuteNoRecords);
        connection->Execute("INSERT INTO " + rebuilt + " SELECT * FROM " + d.QuoteIdentifier(tableName), nullptr,
                            ado::adExecuteNoRecords);
        connection->Execute("DROP TABLE " + d.QuoteIdentifier(tableName), nullptr, ado::adExecuteNoRecords);
        connection->Execute("ALTER TABLE " + rebuilt + " RENAME TO " + d.QuoteIdentifier(tableName), nullptr,
                            ado::adExecuteNoRecords);
        ud::RestoreSqliteIndexes(*connection, indexes);
        return true;
    } catch (const ado::ComError& e) {
        *error = e.Description();
        connection->GetErrors().Clear();
        return false;
    }
}

void CRepositoryUpgrader::AddWebSessionKeys() {
    // Keys 16 and 17 of the repository's list; each is added only when no key
    // of its name is there. The upgrade does not depend on them.
    SDDBForeignKey::CForeignKeyMgr keys;
    repSchema::BuildRepositoryForeignKeyList(keys);
    CRepositoryForeignKeyFormatter formatter(m_pDB);
    SDDBForeignKey::CForeignKeyAppender appender(m_pDB);
    ado::ConnectionPtr connection = m_pDB->GetConnection();
    // The index counts from zero, so 15 is key 16. This relies on the order of the list: a key put
    // in before these two would shift them. Without a connection no key is added.
    for (size_t i = 15; i < keys.GetCount() && connection; ++i) {
        const SDDBForeignKey::SForeignKey& key = keys.Get(i);
        const std::string table = repSchema::TableName(key.m_nTable);
        try {
            // Taken before AppendKey, as a rebuild there loses the indexes. On other engines the
            // list is empty and the restore does nothing.
            const ud::IndexList indexes =
                ud::IsSqlite(*m_pDB) ? ud::SqliteIndexes(*connection, table) : ud::IndexList();
            if (!appender.AppendKey(key, formatter))
                SDLogPPErrorF("The key %s could not be added.", formatter.FormatName(key).c_str());
            // Also reached when the key was not added; only indexes that are missing are made
            // again.
            ud::RestoreSqliteIndexes(*connection, indexes);
        } catch (const ado::ComError& e) {
            // Caught inside the loop, so trouble with one key does not keep the next from being
            // tried.
            SDLogPPErrorF("The indexes of %s could not be kept: %s", table.c_str(), e.Description().c_str());
            connection->GetErrors().Clear();
        }
    }
}

// Demands exactly one repository row, since with none or several it would be unclear which to
// mark. The first check that fails sets the reason and skips the write; the set is closed on each
// path.
bool CRepositoryUpgrader::FinalizeUpgrade(std::string* error) {
    CRepositoryTblQuerySet set(m_pDB);
    const char* why = nullptr;
    if (!set.Open())
        why = "Failed to open repository query set.";
    else if (set.IsEmpty() || !set.MoveFirst())
        why = "Failed to find first repository query set record.";
    else if (set.GetSize() > 1)
        why = "Repository query set has more than 1 record.";
    if (!why) {
        set.m_nVersion = static_cast<int32_t>(kRepositoryMajorVersion);
        set.m_nMinorVersion = static_cast<int32_t>(kRepositoryMinorVersion);
        if (!set.UpdateCurrentRecord())
            why = "Failed to save repository info record.";
    }
    (void)set.Close();  // always true; UpdateCurrentRecord answered for the write
    if (!why)
        return true;
    SDLogPPError(why);
    // The caller's text gets only the general sentence; the precise reason is kept here, and
    // Upgrade appends it as the cause.
    if (m_strFailure.empty())
        m_strFailure = why;
    if (error)
        *error = ud::kFinalizeFailed;
    SDLogPPError(ud::kFinalizeFailed);
    return false;
}

}  // namespace NGRepos
