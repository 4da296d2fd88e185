// The case database upgrader.
#include "binderdb/binderdbupgrader.h"

#include "base/sdlogger.h"
#include "binderdb/binderdb.h"
#include "binderdb/binderschema.h"
#include "binderdb/contentfiles.h"
#include "binderdb/documentsets.h"
#include "binderdb/foreignkeyappender.h"
#include "binderdb/getdataandlogfolderssqlproc.h"
#include "binderdb/issuesets.h"
#include "binderdb/localbinderdb.h"
#include "binderdb/researchsets.h"
#include "binderdb/schemaddl.h"
#include "binderdb/wordindexdelegate.h"
#include "docviewer/viewertechcontentindexer.h"
#include "docviewer/viewertechpageinfo.h"
#include "platform/ado/connection.h"
#include "platform/ado/dialect.h"
#include "platform/fs/fs.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <mutex>

using namespace bndSchema;
namespace fs = platform::fs;

namespace {

// Brings an older case database up to the current schema, page data and version number. Upgrade
// locks the case through its callback, backs it up if the rules ask for that, runs the two version
// steps in order and ends with FinalizeUpgrade. Each version step skips what the case's major and
// minor number show it already has, and does its schema work in one transaction. The version
// number is written last, so a case that failed part way still counts as old and goes through the
// steps again. The first failure is kept in m_strFailure and added to the error text. UpdatePageML
// repairs the content files, while bnd::UpgradeBinderDB and bnd::ReadCaseVersion are the entry
// points for the case database.
std::mutex g_hookMutex;
// Shared by all upgraders in the process and guarded by g_hookMutex. While it is empty, Action
// lets each step go ahead.
CBinderDBUpgrader::FaultHook g_faultHook;

const char kStepFailed[] = "A failure occurred while attempting to upgrade the case database.";
const char kFinalizeFailed[] = "A failure occurred while attempting to finalize the case database upgrade.";
const char kNoCatalog[] =
    "Failed to create backup during the upgrade process. Unable to acquire the proper database catalog. ";

// The code here knows two engines: whatever is not PostgreSQL gets the SQLite form of a statement.
bool IsPostgres(const CSandorianDB& db) { return db.GetDialect().GetEngine() == ado::Engine::Postgres; }

// Table and column names cannot be bound as parameters, so they come from the schema by number and
// are quoted for the engine. Values go through P and a parameter list instead.
std::string Q(const CSandorianDB& db, int table) { return db.GetDialect().QuoteIdentifier(GetTableName(table)); }
std::string Q(const CSandorianDB& db, int table, int column) {
    return db.GetDialect().QuoteIdentifier(GetFieldName(table, column));
}
std::string P(const CSandorianDB& db, int n) { return db.GetDialect().Placeholder(n); }

// A statement whose failure is only logged: inside the step's transaction
// it runs under a savepoint, so that its failure leaves the rest standing
// (a failed statement otherwise ends a PostgreSQL transaction).
bool RunUnderSavepoint(CSandorianDB& db, const std::string& sql, const std::vector<ado::Variant>& params,
                       std::string* error) {
    // The level decides whether a savepoint is used, as it needs an open transaction to be of use
    // here. Outside one, the statement stands or falls alone.
    const bool inside = db.GetTransactionLevel() > 0;
    if (inside && !db.RunStatement("SAVEPOINT qv_upgrade_action", error))
        return false;
    // The result is held while the savepoint is dealt with, so the caller gets the statement's own
    // outcome and error text, not those of the clean-up.
    const bool ok = db.RunBoundStatement(sql, params, error);
    // ROLLBACK TO undoes the statement but leaves the savepoint in place, so RELEASE follows in
    // both cases. Without it, each call would leave one more savepoint of the same name on the
    // transaction.
    if (inside) {
        if (!ok)
            // The statement's own failure is what is returned; the outer transaction ends the savepoint.
            (void)db.RunStatement("ROLLBACK TO SAVEPOINT qv_upgrade_action");
        (void)db.RunStatement("RELEASE SAVEPOINT qv_upgrade_action");  // the outer transaction's end answers
    }
    return ok;
}

// The text between the outer parentheses of a CREATE TABLE cut at its
// top-level commas.
std::vector<std::string> TopLevelParts(const std::string& body) {
    // Quotes and parentheses are tracked so that a comma inside a type or a check does not split a
    // column. For example, "a int, b numeric(10, 2)" gives "a int" and "b numeric(10, 2)", since
    // the second comma is met at depth 1. An empty body gives one empty part.
    std::vector<std::string> parts;
    int depth = 0;
    bool quoted = false;
    std::string part;
    for (char c : body) {
        // The quote characters stay in the part. A doubled quote inside a name flips the flag
        // twice and so leaves it as it was.
        if (c == '"' || c == '\'')
            quoted = !quoted;
        if (!quoted && c == '(')
            ++depth;
        if (!quoted && c == ')')
            --depth;
        if (!quoted && depth == 0 && c == ',') {
            parts.push_back(part);
            part.clear();
            continue;
        }
        part += c;
    }
    // The last part has no comma after it and is added here.
    parts.push_back(part);
    // Trimming lets WidenTextColumn compare a part from its first character with the column's
    // name, and as a whole with the wanted definition.
    for (std::string& p : parts) {
        const size_t b = p.find_first_not_of(" \t\r\n");
        const size_t e = p.find_last_not_of(" \t\r\n");
        p = b == std::string::npos ? std::string() : p.substr(b, e - b + 1);
    }
    return parts;
}

// Turns SQLite's foreign-key enforcement off for a scope (outside any
// transaction, where the pragma takes effect): a table rebuilt inside the
// step's transaction is dropped without running the cascades of the keys
// that point at it.
class CSqliteKeysOff {
public:
    explicit CSqliteKeysOff(CSandorianDB& db) : m_db(db), m_bOff(!IsPostgres(db)) {
        if (m_bOff)
            m_bOff = db.RunStatement("PRAGMA foreign_keys=OFF");
    }
    ~CSqliteKeysOff() {
        if (m_bOff)
            (void)m_db.RunStatement("PRAGMA foreign_keys=ON");  // a destructor has no one to tell
    }
    // A copy would run the destructor twice and could turn the keys on while the first scope still
    // needs them off.
    CSqliteKeysOff(const CSqliteKeysOff&) = delete;
    CSqliteKeysOff& operator=(const CSqliteKeysOff&) = delete;

private:
    CSandorianDB& m_db;
    bool m_bOff;
};

// The case's catalog: the connection's database name; for a local case (a
// file opened as its own database) the file.
std::string CatalogOf(CBinderDB& db, int& why) {
    // An empty result comes with a reason in why: 1 when the connection has no stored parameters,
    // 2 when they name no catalog. BackUp logs the number; why is left alone on success.
    IDBConnParamsInterface* params = db.GetStoredParams();
    if (!params) {
        why = 1;
        return {};
    }
    std::string catalog = params->GetCatalog();
    if (catalog.empty() && params->GetDBType() == 1)
        catalog = params->GetParam("Data Source");
    if (catalog.empty())
        why = 2;
    return catalog;
}

// The folder and its missing parents.
bool MakeFolders(const std::string& folder) {
    // Makes each folder from the top down: "/a/b/c" gives "/a", "/a/b" and then the whole path.
    // The search starts at 1 so that the leading slash is not taken as a folder of its own. An
    // existing folder counts as success, and on failure errno still holds the reason for the
    // caller's log.
    for (size_t at = folder.find('/', 1);; at = folder.find('/', at + 1)) {
        const std::string part = at == std::string::npos ? folder : folder.substr(0, at);
        if (!part.empty() && fs::Current().MakeFolder(part.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
        if (at == std::string::npos)
            return true;
    }
}

}  // namespace

// ---- the upgrader ---------------------------------------------------------------

CBinderDBUpgrader::CBinderDBUpgrader(CBinderDB* db, BinderDBUpgradeCallBacks::CBaseBinderDBUpgradeCallBack* callback,
                                     ISDCloneProgress* progress, bool copy)
    : m_pProgress(progress), m_bCopy(copy), m_pDB(db), m_pCallback(callback) {}

// The hook applies to every upgrader that reaches an action after this call. An empty hook removes
// the one in place.
void CBinderDBUpgrader::SetFaultHook(FaultHook hook) {
    std::lock_guard<std::mutex> lock(g_hookMutex);
    g_faultHook = std::move(hook);
}

// A named point in the upgrade at which the hook may force a failure. Callers test it before the
// work it names, so a refused action leaves that work undone.
bool CBinderDBUpgrader::Action(const char* name) {
    FaultHook hook;
    {
        // The hook is copied under the lock and called after it is released. A hook that calls
        // SetFaultHook would otherwise wait on a mutex its own thread holds.
        std::lock_guard<std::mutex> lock(g_hookMutex);
        hook = g_faultHook;
    }
    if (hook && !hook(name))
        return Fail(std::string("the action ") + name + " failed");
    return true;
}

// Keeps the first reason and only logs later ones, because the first is nearest the cause. When
// the action "1.0:Commit" is refused, Action records that, and the caller's later "could not be
// committed" goes to the log alone. The answer is always false, so callers can return it directly.
bool CBinderDBUpgrader::Fail(const std::string& why) {
    if (m_strFailure.empty())
        m_strFailure = why;
    SDLogPPError("CBinderDBUpgrader: " + why);
    return false;
}

// Failure here ends the step, since later statements in it read or write the new columns.
bool CBinderDBUpgrader::Ensure(int table, int column) {
    if (!m_pDB->EnsureColumnExists(table, column))
        return Fail("the column " + GetFieldName(table, column) + " could not be added to " + GetTableName(table));
    return true;
}

// For statements that may fail without ending the step: the caller decides whether the failure is
// fatal or only logged. A null error is allowed, as SetKeyFactDatesToNoon passes one.
bool CBinderDBUpgrader::Run(const std::string& sql, const std::vector<ado::Variant>& params, std::string* error) {
    return RunUnderSavepoint(*m_pDB, sql, params, error);
}

// The return value says whether the question could be asked, and exists holds the answer. Callers
// must test the return value first, because exists is also false after a failure.
bool CBinderDBUpgrader::TableExists(const std::string& table, bool& exists) {
    exists = false;
    ado::ConnectionPtr connection = m_pDB->GetConnection();
    if (!connection)
        return false;
    try {
        ado::RecordsetPtr rs = connection->ExecuteParams(
            IsPostgres(*m_pDB) ? "SELECT COUNT(*) FROM information_schema.tables WHERE table_schema = "
                                 "current_schema() AND table_name = $1"
                               : "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = ?1",
            {ado::Variant(table)});
        exists = rs && !rs->IsEOF() && rs->GetValue(0).AsLong() > 0;
        return true;
    } catch (const ado::ComError& e) {
        // The error has been turned into the failure text, so it is taken off the connection's
        // list before later statements use the same connection.
        connection->GetErrors().Clear();
        return Fail("the tables could not be listed: " + e.Description());
    }
}

// Makes just those tables that are not there, which lets the step run again on a case where some
// exist. A table that exists is left as it is and its columns are not looked at. The count goes up
// once for each table, made or not, and once more at the end, so the 11 entries add 12.
bool CBinderDBUpgrader::CreateMissingTables(int& counter) {
    static const struct {
        int table;
        const char* logName;
    } kTables[] = {
        {kOutline, "Outline"},
        {kOutlineReference, "OutlineReference"},
        {kTranscriptSummary, "TranscriptSummary"},
        {kCharacterAlias, "CharacterAliases"},
        {kCharacterSmartTags, "SmartTagsTable"},
        {kCharacterPropsMap, "CharacterPropertiesMap"},
        {kSources, "SourcesTable"},
        {kKeyFactsAnnotationSources, "KeyFactsAnnoSourcesTable"},
        {kQVReportResultItems, "ReportResults"},
        {kIssueRelationship, "IssueRelationship"},
        {kContentLocks, "ContentLockTable"},
    };
    for (const auto& t : kTables) {
        bool exists = false;
        if (!TableExists(GetTableName(t.table), exists))
            return false;
        std::string error;
        // This goes straight to RunStatement, without the savepoint Run would set, because a
        // failure here ends the whole step anyway.
        if (!exists && !m_pDB->RunStatement(CreateTableStatement(t.table, m_pDB->GetDialect()), &error)) {
            SDLogPPErrorF("Failed to add %s table while upgrading case database.", t.logName);
            return Fail("the table " + GetTableName(t.table) + " could not be made: " + error);
        }
        Progress([](ISDCloneProgress& p) { p.SubTaskStep(1); });
        ++counter;
    }
    Progress([](ISDCloneProgress& p) { p.SubTaskStep(1); });
    ++counter;
    return true;
}

// Brings a text column to the length the schema now gives. PostgreSQL only swaps the length check,
// while SQLite, which cannot alter a column's declared type, has its table rebuilt under a
// temporary name. On false, error holds the reason, and the caller is expected to give up its
// transaction.
bool CBinderDBUpgrader::WidenTextColumn(int table, int column, std::string* error) {
    CSandorianDB& db = *m_pDB;
    const ado::Dialect& d = db.GetDialect();
    const std::string tableName = GetTableName(table);
    const std::string columnName = GetFieldName(table, column);
    ado::ConnectionPtr connection = db.GetConnection();
    if (!connection) {
        *error = "no connection";
        return false;
    }
    try {
        if (IsPostgres(db)) {
            // citext with a length check: the column's checks replaced by the
            // schema's (named as the engine names a column's check).
            ado::RecordsetPtr rs = connection->ExecuteParams(
                "SELECT c.conname FROM pg_constraint c JOIN pg_class t ON t.oid = c.conrelid "
                "JOIN pg_attribute a ON a.attrelid = c.conrelid AND a.attnum = ANY (c.conkey) "
                "WHERE t.relname = $1 AND t.relnamespace = current_schema()::regnamespace AND c.contype = 'c' "
                "AND a.attname = $2",
                {ado::Variant(tableName), ado::Variant(columnName)});
            // The names are read to the end before the ALTER is built, since the table may have
            // several checks on the column or none.
            std::vector<std::string> checks;
            for (; rs && !rs->IsEOF(); rs->MoveNext())
                checks.push_back(rs->GetValue(0).AsString());
            // The drops and the new check form one statement, so the column is never left without
            // a check if the second half fails. Each drop ends in a comma because the ADD always
            // follows; with no old checks the statement holds the ADD alone.
            std::string sql = "ALTER TABLE " + d.QuoteIdentifier(tableName);
            for (const std::string& name : checks)
                sql += " DROP CONSTRAINT " + d.QuoteIdentifier(name) + ",";
            sql += " ADD CONSTRAINT " + d.QuoteIdentifier(tableName + "_" + columnName + "_check") +
                   " CHECK (char_length(" + d.QuoteIdentifier(columnName) +
                   ") <= " + std::to_string(GetFieldSize(table, column)) + ")";
            connection->Execute(sql, nullptr, ado::adExecuteNoRecords);
            return true;
        }
        // SQLite: the declared type is in the table's CREATE text; the table
        // is rebuilt with the column's schema form (keys off: CSqliteKeysOff).
        std::string body;
        if (!SDDBForeignKey::ReadSqliteTableBody(*connection, tableName, body, error))
            return false;
        std::vector<std::string> parts = TopLevelParts(body);
        const std::string quoted = d.QuoteIdentifier(columnName);
        const std::string wanted = ColumnDefinition(table, column, d);
        bool found = false;
        for (std::string& part : parts) {
            // The stored text may have the name quoted or bare. For a bare name the next character
            // must be a space or the end, or else "Description" would also match a column called
            // "DescriptionText".
            const bool named = part.compare(0, quoted.size(), quoted) == 0 ||
                               (part.compare(0, columnName.size(), columnName) == 0 &&
                                (part.size() == columnName.size() || part[columnName.size()] == ' '));
            if (!named)
                continue;
            found = true;
            // The column already has its schema form, so the table is left untouched. This makes a
            // second run cheap.
            if (part == wanted)
                return true;
            part = wanted;
        }
        if (!found) {
            *error = "no column " + columnName + " in " + tableName;
            return false;
        }
        // With the keys enforced (inside a caller's transaction the pragma
        // cannot turn them off) the drop would delete the rows that refer to
        // the table.
        ado::RecordsetPtr keys = connection->Execute("PRAGMA foreign_keys");
        if (!keys || keys->IsEOF() || keys->GetValue(0).AsLong() != 0) {
            *error = "the table " + tableName + " cannot be rebuilt while its keys are enforced";
            return false;
        }
        const std::string rebuilt = "qv_rebuild_" + tableName;
        // The parts go back in their old order, including any table constraints among them. The
        // copy below uses SELECT * and matches columns by position, so a changed order would put
        // values in the wrong columns.
        std::string columns;
        for (size_t i = 0; i < parts.size(); ++i)
            columns += (i ? ", " : "") + parts[i];
        connection->Execute("CREATE TABLE " + d.QuoteIdentifier(rebuilt) + " (" + columns + ")", nullptr,
                            ado::adExecuteNoRecords);
        connection->Execute("INSERT INTO " + d.QuoteIdentifier(rebuilt) + " SELECT * FROM " +
                                d.QuoteIdentifier(tableName),
                            nullptr, ado::adExecuteNoRecords);
        // The old table goes first and the new one then takes its name. Renaming the old table out
        // of the way instead could make SQLite rewrite other tables' references to follow it. The
        // drop also takes the table's indexes with it; FinalizeUpgrade later runs the schema's
        // index statements.
        connection->Execute("DROP TABLE " + d.QuoteIdentifier(tableName), nullptr, ado::adExecuteNoRecords);
        connection->Execute("ALTER TABLE " + d.QuoteIdentifier(rebuilt) + " RENAME TO " + d.QuoteIdentifier(tableName),
                            nullptr, ado::adExecuteNoRecords);
        return true;
    } catch (const ado::ComError& e) {
        *error = e.Description();
        connection->GetErrors().Clear();
        return false;
    }
}

// Moves the time of each key fact's date to midday and keeps the day: 2010-03-04 17:30 becomes
// 2010-03-04 12:00. A second run changes nothing. A failure is logged and does not stop the step.
void CBinderDBUpgrader::SetKeyFactDatesToNoon() {
    CSandorianDB& db = *m_pDB;
    const std::string date = Q(db, kKeyFact, KeyFact::Date);
    const std::string sql =
        IsPostgres(db)
            ? "UPDATE " + Q(db, kKeyFact) + " SET " + date + " = date_trunc('day', " + date +
                  ") + interval '12 hours' WHERE " + date + " IS NOT NULL"
            : "UPDATE " + Q(db, kKeyFact) + " SET " + date + " = strftime('%Y-%m-%d 12:00:00', " + date +
                  ") WHERE strftime('%Y-%m-%d 12:00:00', " + date + ") IS NOT NULL";
    if (!Run(sql, {}, nullptr))
        SDLogPPError("Failed to update all key fact start date times.");
}

// Returns true when the upgrade may go on, which is not the same as a backup having been made.
// When none could be made, the callback is given the reason and decides.
bool CBinderDBUpgrader::BackUp(std::string& error) {
    const std::string name = m_pCallback->GetResourceName();
    Progress([&](ISDCloneProgress& p) {
        p.SetStatus("Creating Database Backup...");
        p.StartSubTask(1);
        p.SetSubTaskStatus(name);
    });
    int why = 0;
    const std::string catalog = CatalogOf(*m_pDB, why);
    // A server case's backups lie in the client's case backup folder; a
    // name without a folder is placed there.
    std::string path = name;
    // An attached case, or a name that already contains a slash, is used as it stands. Otherwise a
    // name such as "a.bak" becomes the backup folder, a slash and "a.bak".
    if (!m_pDB->IsAttached() && name.find('/') == std::string::npos)
        path = SDDB_SQL_PROC::GetCaseBackupFolder() + "/" + name;
    bool ok = false;
    if (catalog.empty()) {
        SDLogPPErrorF("%s(%d)", kNoCatalog, why);
        error = kNoCatalog;
    } else if (name.empty()) {
        error = "No backup file was named.";
    } else {
        std::string backupError;
        ok = m_pDB->Backup(catalog, path, &backupError, true);
        if (!ok) {
            SDLogPPErrorF("Failed to create backup for %s @ %s: %s", catalog.c_str(), path.c_str(),
                          backupError.c_str());
            error = backupError;
        }
    }
    // If the callback agrees to go on, error still holds the backup's failure text; Upgrade clears
    // it before the steps begin.
    if (!ok)
        return m_pCallback->ConfirmNoBackup(error, name);
    m_pCallback->ShowBackupLocation(path);
    Progress([](ISDCloneProgress& p) { p.SubTaskStep(1); });
    return true;
}

// Answers false at once, with error unchanged, if there is no callback or database or the lock is
// refused. After the lock is taken, every way out goes through end.
bool CBinderDBUpgrader::Upgrade(uint32_t major, uint32_t minor, std::string& error) {
    SDLogPPDebug("CBinderDBUpgrader::Upgrade(uint32_t, uint32_t, std::string&)");
    if (!m_pCallback || !m_pDB || !m_pCallback->LockResource())
        return false;
    m_strFailure.clear();
    // The one exit once the case is locked: it adds the recorded cause to the error, finishes the
    // progress and unlocks. A plain return after this point would leave the case locked and the
    // progress open.
    const auto end = [&](bool ok) {
        if (!ok && !m_strFailure.empty())
            error += "\nCause: " + m_strFailure;
        Progress([](ISDCloneProgress& p) { p.FinishProgress(); });
        // The upgrade's own result is what is answered; the case record logs a failed unlock.
        (void)m_pCallback->UnlockResource();
        return ok;
    };
    // The steps made in this method add up to five: one after the backup, one after the first
    // version step, two after the second and one after finalizing.
    Progress([](ISDCloneProgress& p) { p.StartProgress(5); });
    const std::shared_ptr<IVersionUpgrade::CDBUpgradeContext> context =
        m_pCallback->GetRules() ? m_pCallback->GetRules()->GetContext() : nullptr;
    // In this mode the upgrade makes no backup, even when the rules ask for one.
    const bool upgradingCopy = context && context->m_nMode == IVersionUpgrade::CDBUpgradeContext::kModeUpgradeCopy;
    if (m_pCallback->GetRulesOption4() && !upgradingCopy && !BackUp(error))
        return end(false);
    error.clear();
    Progress([](ISDCloneProgress& p) {
        p.Step(1);
        p.SetStatus("Performing Upgrade...");
    });
    // The version passed in stays the same for both steps; each takes it by value and adjusts its
    // own copy. A case at 16.1 therefore goes through this step and then the next one in full.
    if (!Upgrade_1Dot0To1Dot1(major, minor)) {
        error = kStepFailed;
        SDLogPPError("Failed at Upgrade_1Dot0To1Dot1");
        return end(false);
    }
    Progress([](ISDCloneProgress& p) { p.Step(1); });
    if (!Upgrade_1Dot5To2Dot0(major, minor)) {
        error = kStepFailed;
        SDLogPPError("Failed at Upgrade_1Dot5To2Dot0");
        return end(false);
    }
    Progress([](ISDCloneProgress& p) {
        p.Step(1);
        p.StartSubTask(0);
        p.Step(1);
        p.StartSubTask(0);
        p.SetStatus("Finalizing Upgrade...");
    });
    if (!FinalizeUpgrade(error))
        return end(false);
    Progress([](ISDCloneProgress& p) {
        p.Step(1);
        p.StartSubTask(0);
    });
    end(true);
    SDLogPPDebug("return true");
    return true;
}

// Adds the key fact and word index columns that a case below major 17 may lack. Case 16.0 gets
// everything, 16.1 skips the end date, and 16.2 or later gets only the word index column.
bool CBinderDBUpgrader::Upgrade_1Dot0To1Dot1(uint32_t major, uint32_t minor) {
    if (major > 16)
        return true;
    // The minor number counts within one major version. A case at 15.3 must not be read as minor
    // 3, or the end date and the date flags would be skipped.
    if (major < 16)
        minor = 0;
    Progress([](ISDCloneProgress& p) {
        p.StartSubTask(5);
        p.SetSubTaskStatus("Upgrading version 1.0...");
    });
    int steps = 0;
    const auto sub = [&] {
        ++steps;
        Progress([](ISDCloneProgress& p) { p.SubTaskStep(1); });
    };
    // Each return before Commit leaves the step uncommitted, so the columns and the date change
    // are meant to arrive together.
    CTransaction transaction(m_pDB);
    if (!transaction.IsBegun())
        return Fail("the transaction of the version 1.0 step could not be begun");
    if (minor == 0) {
        if (!Action("1.0:EndDate") || !Ensure(kKeyFact, KeyFact::EndDate))
            return false;
        sub();
    }
    if (minor <= 1) {
        if (!Action("1.0:DateTimeFlags") || !Ensure(kKeyFact, KeyFact::DateTimeFlags))
            return false;
        sub();
        SetKeyFactDatesToNoon();
        sub();
    }
    if (!Action("1.0:WIVersionMinor") || !Ensure(kWIVersion, WIVersion::Minor))
        return false;
    sub();
    if (!Action("1.0:Commit") || !transaction.Commit())
        return Fail("the version 1.0 step could not be committed");
    // A newer case skips some parts, so the sub-steps are filled up to four. At 16.2 only one part
    // runs and three are added.
    while (steps < 4)
        sub();
    return true;
}

// Each block runs for cases at or below the minor number it tests, so the blocks build on one
// another. Any case below major 17 runs them all; one at 17.3 starts with the character comments,
// and one at 17.5 is left with the page mark-up and the foreign keys.
bool CBinderDBUpgrader::Upgrade_1Dot5To2Dot0(uint32_t major, uint32_t minor) {
    if (major > 17)
        return true;
    if (major < 17) {
        if (major == 16 && minor > 4)
            SDLogPPError("This case was last updated in the middle of development - it may fail to upgrade properly "
                         "now.");
        // As in the first step, a minor number from an older major says nothing about this one.
        // The reset value also reaches AddVersion2ForeignKeys.
        minor = 0;
    }
    Progress([](ISDCloneProgress& p) {
        p.StartSubTask(34);
        p.SetSubTaskStatus("Upgrading version 1.5...");
    });
    int counter = 0;
    const auto sub = [&] {
        ++counter;
        Progress([](ISDCloneProgress& p) { p.SubTaskStep(1); });
    };
    CSandorianDB& db = *m_pDB;
    std::string error;
    {
        CSqliteKeysOff keysOff(db);
        CTransaction transaction(m_pDB);
        if (!transaction.IsBegun())
            return Fail("the transaction of the version 1.5 step could not be begun");
        if (minor <= 2) {
            // 1. The character's home columns and flags.
            if (!Action("2.0:CharacterColumns"))
                return false;
            for (int c : {Character::Active, Character::HomePhone, Character::HomeFax, Character::HomeCell,
                          Character::HomeEmail, Character::HomeStreetAddress, Character::HomeCity,
                          Character::HomeStateProvince, Character::HomePostalCode, Character::HomeCountryRegion,
                          Character::FromIndex})
                if (!Ensure(kCharacter, c))
                    return false;
            sub();
            // 2, 3. The tables of 2.0 (the connection is the creator's session).
            if (!Action("2.0:Tables") || !CreateMissingTables(counter))
                return false;
            // 4.
            if (!Action("2.0:CharacterStatus") || !Ensure(kWIDocuments, WIDocuments::CharacterStatus))
                return false;
            sub();
            // 5.
            if (!Action("2.0:GroupColumns"))
                return false;
            SDLogPPInfo("Ensuring that the AllOutline column exists in the QvGroup table.");
            if (!Ensure(kQvGroup, QvGroup::AllOutline))
                return false;
            SDLogPPInfo("Ensuring that the KeyFactId column exists in the GroupMembers table.");
            if (!Ensure(kGroupMembers, GroupMembers::KeyFactId))
                return false;
            SDLogPPInfo("Ensuring that the OutLineId column exists in the GroupMembers table.");
            if (!Ensure(kGroupMembers, GroupMembers::OutlineId))
                return false;
            SDLogPPInfo("Ensuring that the CharacterId column exists in the GroupMembers table.");
            if (!Ensure(kGroupMembers, GroupMembers::CharacterId))
                return false;
            sub();
            // 6. Word-index group rows whose document is gone.
            if (!Action("2.0:WIGroupMembers"))
                return false;
            SDLogPPInfo("Ensuring that the cascade delete FK constraint between tables WIDocuments and "
                        "WIGroupMembers is added.");
            // Rows pointing at a document that is gone would make PostgreSQL refuse a foreign key
            // between the two tables, so they are removed ahead of AddVersion2ForeignKeys. This
            // statement deletes rows and adds no key itself. A failure is only logged.
            if (!Run("DELETE FROM " + Q(db, kWIGroupMembers) + " WHERE NOT EXISTS (SELECT 1 FROM " +
                         Q(db, kWIDocuments) + " WHERE " + Q(db, kWIDocuments) + "." +
                         Q(db, kWIDocuments, WIDocuments::WIDocId) + " = " + Q(db, kWIGroupMembers) + "." +
                         Q(db, kWIGroupMembers, WIGroupMembers::WIDocId) + ")",
                     {}, &error))
                SDLogPPErrorF("WIGroupMembers clean up query failed: %s", error.c_str());
            sub();
            // 7.
            if (!Action("2.0:IssueRelationship"))
                return false;
            // Logged inside; every open of the case syncs again.
            (void)SyncIssueRelationshipTable();
            sub();
            // 8.
            if (!Action("2.0:KeyFactDescription"))
                return false;
            SDLogPPInfo("Ensuring that Description column is 1024 characters in KeyFact table.");
            // Unlike the clean-ups around it, this ends the step when it fails, since a half-done
            // rebuild must not be committed.
            if (!WidenTextColumn(kKeyFact, KeyFact::Description, &error))
                return Fail("Failed to ensure Description column is 1024 characters in KeyFact table: " + error);
            sub();
            // 9.
            if (!Action("2.0:CharacterActive"))
                return false;
            // There is no condition, so every character in the case becomes active. It relies on
            // the Active column added at the start of this block.
            if (!Run("UPDATE " + Q(db, kCharacter) + " SET " + Q(db, kCharacter, Character::Active) + " = " + P(db, 1),
                     {ado::Variant(int32_t(1))}, &error))
                SDLogPPErrorF("Failed to set the existing characters to Active: %s", error.c_str());
            sub();
            // 10, 11. Issue numbering from the relationship ranks.
            if (!Action("2.0:IssueNumbering") || !Ensure(kIssue, Issue::Numbering) || !Ensure(kIssue, Issue::SortOrder))
                return false;
            sub();
            // The number is the issue's rank followed by ".0", so rank 3 gives "3.0". An issue
            // without a rank gets NULL, because joining text to NULL gives NULL.
            if (!Run("UPDATE " + Q(db, kIssue) + " SET " + Q(db, kIssue, Issue::Numbering) + " = (SELECT CAST(" +
                         Q(db, kIssueRelationship, IssueRelationship::Rank) + " AS varchar) FROM " +
                         Q(db, kIssueRelationship) + " WHERE " + Q(db, kIssueRelationship) + "." +
                         Q(db, kIssueRelationship, IssueRelationship::IssueId) + " = " + Q(db, kIssue) + "." +
                         Q(db, kIssue, Issue::IssueId) + ") || '.0'",
                     {}, &error))
                SDLogPPErrorF("Failed to set initial issue numbering fields: %s", error.c_str());
            sub();
            // 12 runs after the commit: the issue writer's own transaction
            // would doom the step's when it fails, and its failure is only
            // logged.
            counter = 25;
        }
        if (minor <= 3) {
            if (!Action("2.0:CharacterComments"))
                return false;
            SDLogPPInfo("Altering Comment's colum to 1024 in Character Table.");
            if (!WidenTextColumn(kCharacter, Character::Comments, &error)) {
                SDLogPPErrorF("Failed to alter  Comment's colum to 1024 in Character Table. Error: %s", error.c_str());
                return Fail("the Character comments could not be widened: " + error);
            }
            sub();
        }
        if (minor <= 4) {
            if (!Action("2.0:ResearchFlag"))
                return false;
            SDLogPPInfo("correct research image document Harlscope flag.");
            const std::string harlscope = Q(db, kResearch, Research::IsHarlscope);
            // Clears the flag only on rows where both it and the image flag are set. The second
            // parameter, true, is used for both tests, so two values serve three places.
            if (!Run("UPDATE " + Q(db, kResearch) + " SET " + harlscope + " = " + P(db, 1) + " WHERE (" + harlscope +
                         " = " + P(db, 2) + ") AND (" + Q(db, kResearch, Research::IsImage) + " = " + P(db, 2) + ")",
                     {ado::Variant(false), ado::Variant(true)}, &error))
                SDLogPPError("Failed to correct research image document Harlscope flag. Error: " + error);
            sub();
        }
        // After this commit a failure no longer undoes the new tables and columns. The case keeps
        // them with its old version number, and a later upgrade finds them in place.
        if (!Action("2.0:Commit") || !transaction.Commit())
            return Fail("the version 1.5 step could not be committed");
    }
    // 12. Issue numbering and sort order through the issue writer.
    if (minor <= 2) {
        if (!Action("2.0:RewriteIssues"))
            return false;
        if (!RewriteIssues())
            SDLogPPError("Failed to set initial issue sort order values.");
        sub();
    }
    // 13. The outlines' content folder.
    if (minor <= 2) {
        // Only a database that also manages content files has a project folder. The empty test
        // below matters because the path would otherwise be "/Outlines", at the root of the file
        // system.
        if (auto* files = dynamic_cast<CBinderContentFiles*>(m_pDB)) {
            const std::string folder = files->GetProjectFolder() + "/Outlines";
            if (!files->GetProjectFolder().empty() && !MakeFolders(folder))
                SDLogPPErrorF("Failed to create folder %s: %s", folder.c_str(), std::strerror(errno));
        }
    }
    // This pass opens and may rewrite the case's content files, so it is left out for a copy and
    // for a case reached remotely.
    if (minor <= 5 && !m_bCopy && !m_pDB->IsRemoteAccess()) {
        if (!Action("2.0:PageML"))
            return false;
        SDLogPPInfo("Regenerate PageML for All VT PEX files.");
        UpdatePageML update(m_pDB, &m_pProgress);
        counter += update.DoUpdate();
    }
    if (!Action("2.0:ForeignKeys"))
        return false;
    // Each key logs its own failure; a missing key does not stop the upgrade.
    (void)AddVersion2ForeignKeys(m_pDB, static_cast<int>(minor));
    // Brings the count up to the 34 announced at the start. A local case at 17.4 that is not a
    // copy has counted 2 by now, the research flag and the page mark-up, so 32 are added.
    while (counter < 34)
        sub();
    return true;
}

// Gives each issue without a relationship row a new one, ranked after those already there.
// Existing rows and ranks are not changed, so it can be repeated freely.
bool CBinderDBUpgrader::SyncIssueRelationshipTable() {
    CSandorianDB& db = *m_pDB;
    const std::string rel = Q(db, kIssueRelationship);
    const std::string relIssue = Q(db, kIssueRelationship, IssueRelationship::IssueId);
    const std::string rank = Q(db, kIssueRelationship, IssueRelationship::Rank);
    const std::string issueId = Q(db, kIssue, Issue::IssueId);
    // The count and the insert share this text, so both always look at the same set of issues.
    const std::string missing = " FROM " + Q(db, kIssue) + " i WHERE NOT EXISTS (SELECT 1 FROM " + rel + " r WHERE r." +
                                relIssue + " = i." + issueId + ")";
    // Every open asks: a read first, so that a case needing nothing is not
    // written (nor locked for writing) on each open.
    ado::Variant count;
    if (!db.ExecuteScalar("SELECT COUNT(*)" + missing, count)) {
        SDLogPPError("Failed to pre-populate IssueRelationship table: the issues could not be read.");
        return false;
    }
    if (count.IsEmptyOrNull() || count.AsLong() == 0)
        return true;
    std::string error;
    // New ranks follow the highest existing one in order of issue name. With a highest rank of 5,
    // new issues "A" and "B" get 6 and 7; in an empty table COALESCE makes them 1 and 2.
    if (!Run("INSERT INTO " + rel + " (" + relIssue + ", " + rank + ") SELECT i." + issueId +
                 ", (SELECT COALESCE(MAX(" + rank + "), 0) FROM " + rel + ") + ROW_NUMBER() OVER (ORDER BY i." +
                 Q(db, kIssue, Issue::Name) + ")" + missing,
             {}, &error)) {
        SDLogPPError("Failed to pre-populate IssueRelationship table: " + error);
        return false;
    }
    return true;
}

// A case without issues succeeds at once and never calls the issue writer. The caller logs a
// failure and carries on.
bool CBinderDBUpgrader::RewriteIssues() {
    ado::Variant count;
    if (!m_pDB->ExecuteScalar("SELECT COUNT(*) FROM " + Q(*m_pDB, kIssue), count))
        return false;
    if (count.AsLong() == 0)
        return true;
    if (!RewriteIssueTree(*m_pDB)) {
        SDLogPPError("The issues could not be rewritten.");
        return false;
    }
    return true;
}

// Creates the indexes and writes the version in one transaction, so a case never carries the
// current version number without its indexes.
bool CBinderDBUpgrader::FinalizeUpgrade(std::string& error) {
    CSandorianDB& db = *m_pDB;
    // Replaces whatever a statement put in error with the general text; the particular reason goes
    // to the log.
    const auto fail = [&](const char* log) {
        SDLogPPError(log);
        error = kFinalizeFailed;
        return false;
    };
    CTransaction transaction(m_pDB);
    if (!transaction.IsBegun())
        return fail("Failed to open case query set.");
    ado::Variant rows;
    if (!db.ExecuteScalar("SELECT COUNT(*) FROM " + Q(db, kCaseInfo), rows))
        return fail("Failed to open case query set.");
    if (rows.AsLong() == 0)
        return fail("Failed to find first case query set record.");
    // The update below has no condition and would stamp every row, so exactly one row is required
    // first.
    if (rows.AsLong() > 1)
        return fail("Case query set has more than 1 record.");
    for (const std::string& sql : bndSchema::CaseSchemaIndexStatements(db.GetDialect()))
        if (!db.RunStatement(sql, &error))
            return fail("Failed to create the case's indexes.");
    // The tests stop at the first failure: a refused action writes nothing, and a failed update is
    // never committed.
    if (!Action("Finalize") ||
        !db.RunBoundStatement("UPDATE " + Q(db, kCaseInfo) + " SET " + Q(db, kCaseInfo, CaseInfo::Version) + " = " +
                                  P(db, 1) + ", " + Q(db, kCaseInfo, CaseInfo::MinorVersion) + " = " + P(db, 2),
                              {ado::Variant(int32_t(kCurrentVersion)), ado::Variant(int32_t(kCurrentMinorVersion))}) ||
        !transaction.Commit())
        return fail("Failed to save case info record.");
    return true;
}

// ---- the page mark-up -------------------------------------------------------------

namespace {

// The repaired pages as the delegate's location mapper.
class CRepairedPages : public ILocationMapper {
public:
    // Holds only a reference to pages owned by the indexer, so it must not outlive that indexer.
    // Pass creates both inside the same loop turn.
    explicit CRepairedPages(CViewerTechPageInfo& pages) : m_pages(pages) {}
    uint16_t GetPage(uint32_t location) override { return m_pages.GetPage(location); }

private:
    CViewerTechPageInfo& m_pages;
};

}  // namespace

// Handles one kind of content: 0 pleadings, 1 documents, 2 research. The kind indexes kKinds
// unchecked and must stay in that range. The result counts the items listed, including those whose
// file could not be opened or needed no repair.
int UpdatePageML::Pass(int kind, CQVWordIndexDBDelegate& index, CBinderContentFiles* files) {
    struct SKind {
        const char* log;
        const char* status;
        int contentType;
    };
    static const SKind kKinds[] = {
        {"Regenerate PageML for Pleading VT PEX files.", "Upgrading Pleading :", 4},
        {"Regenerate PageML for Document VT PEX files.", "Upgrading Document :", 5},
        {"Regenerate PageML for Research VT PEX files.", "Upgrading Research :", 3},
    };
    const SKind& k = kKinds[kind];
    SDLogPPInfo(k.log);
    struct SItem {
        uint32_t id;
        std::string guid;
        std::string name;
    };
    // The items are gathered first, and each query set is closed by its scope before any file is
    // opened or the index is written. The later writes therefore do not run under an open query.
    std::vector<SItem> items;
    if (kind == 0) {
        CVTPleadingQuerySet set(m_pDB);
        if (set.Open())
            for (bool more = set.MoveFirst(); more; more = set.MoveNext())
                items.push_back({set.GetCurrentRowId(), set.m_strGUID, set.m_strName});
    } else if (kind == 1) {
        CDocumentQuerySet set(m_pDB);
        if (set.Open())
            for (bool more = set.MoveFirst(); more; more = set.MoveNext()) {
                CDocumentData data;
                // Documents that are images are left out and so do not count in the result either.
                if (set.GetDocumentData(data) && !data.m_bIsImage)
                    items.push_back({data.m_nId, data.m_strGUID, data.m_strName});
            }
    } else {
        CResearchVTQuerySet set(m_pDB);
        if (set.Open())
            for (bool more = set.MoveFirst(); more; more = set.MoveNext()) {
                CResearchData data;
                if (set.GetResearchData(data))
                    items.push_back({data.ResearchId, data.GUID, data.Title});
            }
    }
    for (const SItem& item : items) {
        // Without a content file manager the path stays empty, and each item is then logged and
        // skipped by the test below.
        const std::string path = !files                ? std::string()
                                 : kind == 0 ? files->GetPleadingPath(item.guid)
                                 : kind == 1 ? files->GetExhibitPath(item.guid)
                                             : files->GetResearchPath(item.guid);
        CViewerTechContentIndexer indexer;
        if (path.empty() || !indexer.Open(path, true)) {
            SDLogPPError("failed to fix pex file: " + path);
            continue;
        }
        // A file that needed no repair keeps its page positions, so its annotations and index
        // status are left alone.
        if (indexer.IsRepaired()) {
            if (*m_ppProgress)
                (*m_ppProgress)->SetStatus(k.status + item.name);
            CRepairedPages pages(indexer.RepairedPageInfo());
            // Always true; the moves' writes log their own failures.
            (void)index.RemapAnnotationLocations(item.id, k.contentType, pages);
            // 0: no row; all ones: the look-up failed.
            const uint32_t wiDocId = index.GetWIDocId(item.id, k.contentType);
            if (wiDocId == 0 || wiDocId == 0xFFFFFFFFu)
                SDLogPPWarn("Unable to find WI document id in UpdatePageML::DoUpdate");
            else
                (void)index.SetDocumentStatus(wiDocId, 1);  // always true; the status write logs its failure
        }
        (void)indexer.Close();  // always true; the repair's write was answered by Open
    }
    if (*m_ppProgress)
        (*m_ppProgress)->Step(1);
    return static_cast<int>(items.size());
}

// Always answers 1, which the caller adds to its count of sub-steps, however many files were
// handled or failed.
int UpdatePageML::DoUpdate() {
    CQVWordIndexDBDelegate index(m_pDB);
    auto* files = dynamic_cast<CBinderContentFiles*>(m_pDB);
    // Only the research pass's count is needed: it decides the rebuild below.
    (void)Pass(0, index, files);
    (void)Pass(1, index, files);  // only the research pass's count is used
    const int research = Pass(2, index, files);
    if (*m_ppProgress)
        (*m_ppProgress)->SetStatus("Marking Word Index to be Rebuilt");
    // One listed research item is enough to ask for the rebuild, whether or not its file was
    // repaired.
    if (research > 0) {
        SDLogPPInfo("Mark the word Index to be rebuilt.");
        uint32_t build = 0;
        uint32_t status = 0;
        // The build number is used only when the look-up succeeded; on failure the second call is
        // not made and the case carries on with a log entry.
        if (index.GetActiveBuildID(build, status, false) != ESCR_OK || !index.ForceActiveBuildID(build, true, 6))
            SDLogPPError("Failed to mark the word index to be rebuilt");
    }
    return 1;
}

// ---- the case database's side -----------------------------------------------------

namespace bnd {

// The callback is taken by reference: when it is empty, a default one that asks for a backup is
// stored in it, so the caller afterwards holds the callback that was used. False covers both a
// refusal and a failure.
bool UpgradeBinderDB(CBinderDB& db, uint32_t major, uint32_t minor,
                     std::shared_ptr<IVersionUpgrade::IVersionUpgradeCallback>& callback) {
    SDLogPPDebug("bnd::UpgradeBinderDB(CBinderDB&, uint32_t, uint32_t, callback)");
    if (!callback)
        callback = std::make_shared<IDatabaseUpgradeCallBackDefault>(
            std::make_shared<CDBUpgradeRules>(IVersionUpgrade::kOptionBackup));
    // The backup's name (and its folder) only when there is something to upgrade.
    const bool older = major < kCurrentVersion || (major == kCurrentVersion && minor < kCurrentMinorVersion);
    const std::string backup = callback->GetRulesOption4() && older
                                   ? db.GetDatabaseBackupPath(static_cast<int32_t>(major), static_cast<int32_t>(minor), true)
                                   : "";
    if (callback->ProcessUpgrade(&db, major, minor, kCurrentVersion, kCurrentMinorVersion, backup))
        return true;
    // The result is false either way; the kind of rules only decides whether the log treats it as
    // a user's choice or as an error.
    if (dynamic_cast<BinderDBUpgradeCallBacks::CDBUpgradeRulesForPublisherClients*>(callback->GetRules().get()))
        SDLogPPDebug("User declined to upgrade database");
    else
        SDLogPPError("Failed to process upgrade.");
    return false;
}

// True means that there is exactly one CaseInfo row. With two rows the answer is false although
// major and minor have already been set, so callers should use them only after true.
bool ReadCaseVersion(CBinderDB& db, uint32_t& major, uint32_t& minor) {
    ado::ConnectionPtr connection = db.GetConnection();
    if (!connection)
        return false;
    try {
        ado::RecordsetPtr rs = connection->Execute("SELECT " + Q(db, kCaseInfo, CaseInfo::Version) + ", " +
                                                   Q(db, kCaseInfo, CaseInfo::MinorVersion) + " FROM " +
                                                   Q(db, kCaseInfo));
        if (!rs || rs->IsEOF())
            return false;
        major = static_cast<uint32_t>(rs->GetValue(0).AsLong());
        const ado::Variant minorValue = rs->GetValue(1);
        // A case with no minor number stored is read as minor 0, which makes the upgrade run every
        // part for its major version.
        minor = minorValue.IsNull() ? 0 : static_cast<uint32_t>(minorValue.AsLong());
        rs->MoveNext();
        return rs->IsEOF();
    } catch (const ado::ComError& e) {
        SDLogPPError("The case information could not be read: " + e.Description());
        connection->GetErrors().Clear();
        return false;
    }
}

}  // namespace bnd
