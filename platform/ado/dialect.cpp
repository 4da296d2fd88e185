// The two dialects: SQLite (the embedded engine, Jet's role) and PostgreSQL
// (SQL Server's role).
#include "platform/ado/dialect.h"

#include "base/sdlogger.h"
#include "base/lfiletest.h"
#include "platform/ado/backend.h"
#include "platform/ado/connection.h"
#include "platform/ado/recordset.h"

#include <sqlite3.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>

namespace ado {

namespace {

// Writes SQL text in the form each engine expects, and backs up, restores and extends its
// databases. One class for SQLite and one for PostgreSQL override the shared Dialect defaults
// defined near the end. The text methods only build strings; running them is up to the caller. The
// maintenance methods work on files or through the Connection they are given, and turn a ComError
// into false with an error text. SQLite copies databases inside the process with its backup API,
// while PostgreSQL runs pg_dump, pg_restore or psql under the connection's own login. WithLiterals
// uses a dialect's placeholder mark and literals to write bound values into a statement.
void SetError(std::string* error, const std::string& text) {
    if (error)
        *error = text;
}

// Integers keep their exact text. Other numbers get 17 significant digits, enough for a double to
// read back as the same value: 0.1 is written as 0.10000000000000001.
std::string NumberText(const Variant& value) {
    if (value.IsInteger())
        return value.AsString();
    char text[64];
    std::snprintf(text, sizeof text, "%.17g", value.AsDouble());
    return text;
}

// Copies one SQLite database into another through the backup API.
bool CopySqlite(sqlite3* from, sqlite3* to, std::string* error) {
    // SQLite reports a failed init on the destination handle, so the text is read from `to`, not
    // from `from`.
    sqlite3_backup* b = sqlite3_backup_init(to, "main", from, "main");
    if (!b) {
        SetError(error, sqlite3_errmsg(to));
        return false;
    }
    int rc = SQLITE_OK;
    do {
        // -1 asks for all remaining pages in one step, so the normal result of the first call is
        // SQLITE_DONE, which ends the loop.
        rc = sqlite3_backup_step(b, -1);
    } while (rc == SQLITE_BUSY || rc == SQLITE_LOCKED || rc == SQLITE_OK);
    // Finish releases the backup object whatever the result was, so it comes before the test of
    // rc. Success is SQLITE_DONE, not SQLITE_OK.
    sqlite3_backup_finish(b);
    if (rc != SQLITE_DONE) {
        SetError(error, sqlite3_errstr(rc));
        return false;
    }
    return true;
}

// Runs `action` on the connection; a COM error becomes the error text and
// false, and the connection's error list is cleared.
template <class F>
bool Guarded(Connection& connection, std::string* error, F&& action) {
    // Just ComError is caught; another exception passes through to the caller. Clear empties the
    // whole list, so entries left from earlier calls on the connection go too, and the caller
    // learns the reason from `error` alone.
    try {
        return action();
    } catch (const ComError& e) {
        SetError(error, e.Description());
        connection.GetErrors().Clear();
        return false;
    }
}

// What each engine writes for the values that differ between them.
struct LiteralForms {
    // The initializers in the two Literal methods fill these fields by position, so a reordering
    // here must be repeated there. hexDigits holds 16 characters, indexed by a value of 0 to 15.
    const char* trueText;
    const char* falseText;
    const char* hexDigits;
    const char* bytesOpen;
    const char* bytesClose;
};

std::string LiteralText(const Dialect& dialect, const Variant& value, const LiteralForms& forms) {
    // Dates and texts go back through the dialect, so its own quoting and date form apply. Empty
    // and error values become NULL just as a null does.
    switch (value.Type()) {
    case VT_EMPTY:
    case VT_NULL:
    case VT_ERROR:
        return "NULL";
    case VT_BOOL:
        return value.GetBool() ? forms.trueText : forms.falseText;
    case VT_DATE:
        return dialect.DateLiteral(value.GetDate());
    case VT_BSTR:
        return dialect.QuoteLiteral(value.GetText());
    case VT_ARRAY_UI1: {
        std::string out = forms.bytesOpen;
        // The unsigned type keeps bytes above 127 from giving a negative index. Byte 4F splits
        // into 4 and 15, so SQLite gets X'4F' and PostgreSQL gets '\x4f'::bytea.
        for (unsigned char c : value.GetText()) {
            out += forms.hexDigits[c >> 4];
            out += forms.hexDigits[c & 15];
        }
        return out + forms.bytesClose;
    }
    default:
        return NumberText(value);
    }
}

// "(CAST((a) AS type) op CAST((b) AS type))"
std::string IntegerOperation(std::string_view a, const char* op, std::string_view b, const char* type) {
    // The inner parentheses keep a compound operand such as x + 1 whole under the cast, and the
    // outer ones keep the result whole inside a larger expression. Casting both sides makes "/" an
    // integer division: 7 and 2 give 3, not 3.5.
    return "(CAST((" + std::string(a) + ") AS " + type + ") " + op + " CAST((" + std::string(b) + ") AS " + type +
           "))";
}

// The column type names of one engine, in the order text, integer, date and
// time, bit.
struct ColumnTypeNames {
    const char* text;
    const char* integer;
    const char* dateTime;
    const char* bit;
};

std::string ColumnTypeText(int typeCode, int size, const ColumnTypeNames& names) {
    // An empty result means there is no type text for the request: an unknown code, or a text
    // column whose size is not above zero. The size counts for text alone, so size 50 gives
    // VARCHAR(50) on SQLite, and an integer column ignores it.
    switch (typeCode) {
    case kColumnText:
        return size > 0 ? std::string(names.text) + "(" + std::to_string(size) + ")" : std::string();
    case kColumnInteger:
        return names.integer;
    case kColumnDateTime:
        return names.dateTime;
    case kColumnBit:
        return names.bit;
    default:
        return {};
    }
}

class SqliteDialectImpl : public Dialect {
public:
    Engine GetEngine() const override { return Engine::Sqlite; }
    const char* Name() const override { return "sqlite"; }

    std::string Literal(const Variant& value) const override {
        return LiteralText(*this, value, {"1", "0", "0123456789ABCDEF", "X'", "'"});
    }
    // The number is part of the mark, so one parameter can appear several times in a statement,
    // and WithLiterals can find its value.
    std::string Placeholder(int n) const override { return "?" + std::to_string(n); }
    // SQLite keeps this value for each connection, so the query must run on the connection that
    // did the insert.
    std::string LastIdentitySql() const override { return "SELECT last_insert_rowid()"; }
    std::string NowExpression() const override { return "datetime('now', 'localtime')"; }
    std::string DateLiteral(double oleDate) const override { return "'" + OleDateToText(oleDate) + "'"; }
    // A zero divisor gives NULL on SQLite, here and in Modulo, while PostgreSQL fails the
    // statement.
    std::string IntegerDivide(std::string_view a, std::string_view b) const override {
        return IntegerOperation(a, "/", b, "INTEGER");
    }
    std::string Modulo(std::string_view a, std::string_view b) const override {
        return IntegerOperation(a, "%", b, "INTEGER");
    }
    std::string NullSafeEquals(std::string_view lhs, std::string_view rhs, bool isDate) const override {
        // IS treats two NULLs as equal, where "=" would give NULL. For dates, datetime() first
        // brings both texts to one form, so '2020-01-01' matches '2020-01-01 00:00:00'.
        if (isDate)
            return "datetime(" + std::string(lhs) + ") IS datetime(" + std::string(rhs) + ")";
        return std::string(lhs) + " IS " + std::string(rhs);
    }
    std::string ColumnType(int typeCode, int size) const override {
        return ColumnTypeText(typeCode, size, {"VARCHAR", "INTEGER", "DATETIME", "BOOLEAN"});
    }

    // The database name is ignored, as the copy is made of the connection's main database. Guarded
    // also covers GetBackend, which throws on a closed connection; the caller then gets false and
    // the text.
    bool Backup(Connection& connection, const std::string& /*database*/, const std::string& path, bool init,
                std::string* error) const override {
        return Guarded(connection, error, [&] {
            sqlite3* db = connection.GetBackend().SqliteHandle();
            if (!init && QVFC::PathExists(path)) {
                SetError(error, "The backup file '" + path +
                                    "' exists; SQLite cannot append a backup set to it (use INIT to replace it).");
                SDLogPPError(*error);
                return false;
            }
            sqlite3* to = nullptr;
            // With `init`, an existing file is opened in place, and the copy replaces its
            // contents.
            if (sqlite3_open_v2(path.c_str(), &to, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
                // A failed open usually still hands back a handle that carries the message, so the
                // text is taken before the handle is closed. Closing a null handle does nothing.
                SetError(error, to ? sqlite3_errmsg(to) : "out of memory");
                sqlite3_close_v2(to);
                SDLogPPError("Backup to " + path + " failed: " + (error ? *error : std::string()));
                return false;
            }
            const bool ok = CopySqlite(db, to, error);
            sqlite3_close_v2(to);
            if (!ok)
                SDLogPPError("Backup to " + path + " failed: " + (error ? *error : std::string()));
            return ok;
        });
    }

    // Needs no connection, since a new SQLite database is just a new file. The target must not
    // exist and the source must have a SQLite header; both are checked before anything is created.
    // A backup path equal to the target path is refused by the first check.
    bool RestoreAsNewDatabase(Connection& /*connection*/, const std::string& /*databaseName*/,
                              const std::string& backupFile, const std::string& /*logicalDataName*/,
                              const std::string& dataFilePath, const std::string& /*logicalLogName*/,
                              const std::string& /*logFilePath*/, std::string* error) const override {
        if (QVFC::PathExists(dataFilePath)) {
            SetError(error, "The database file '" + dataFilePath + "' exists already; it is not replaced.");
            SDLogPPError(*error);
            return false;
        }
        if (DetectFileFormat(backupFile) != "SQLite") {
            SetError(error, "The backup file '" + backupFile + "' is not a SQLite database.");
            SDLogPPError(*error);
            return false;
        }
        sqlite3* from = nullptr;
        sqlite3* to = nullptr;
        // The order matters: the target is opened, and thereby created, after the backup has
        // opened. If the backup fails to open, `to` stays null and no new file appears.
        bool ok = sqlite3_open_v2(backupFile.c_str(), &from, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
                  sqlite3_open_v2(dataFilePath.c_str(), &to, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) ==
                      SQLITE_OK;
        if (!ok)
            SetError(error, "Could not open the backup or the new database file.");
        else
            ok = CopySqlite(from, to, error);
        sqlite3_close_v2(from);
        sqlite3_close_v2(to);
        if (!ok) {
            // The target did not exist at the check above, so this removes the partial copy, and a
            // later attempt is not refused because of it. Both handles are closed by then.
            unlink(dataFilePath.c_str());
            SDLogPPError("Restore of " + backupFile + " failed: " + (error ? *error : std::string()));
        }
        return ok;
    }

    bool AddColumnIfMissing(Connection& connection, const std::string& table, const std::string& column,
                            const std::string& declaration, const std::string& nullability,
                            std::string* error) const override {
        return Guarded(connection, error, [&] {
            // SQLite has no IF NOT EXISTS for a new column, so its column list is asked first.
            // NOCASE follows SQLite's own rule that column names differing just in case are the
            // same. The table name is bound as a plain value here, but quoted as an identifier in
            // the ALTER below.
            RecordsetPtr rs = connection.ExecuteParams(
                "SELECT count(*) FROM pragma_table_info(?1) WHERE name = ?2 COLLATE NOCASE", {Variant(table), Variant(column)});
            // A column that is already there counts as success, and its declaration is not
            // compared with the one asked for.
            if (rs->GetValue(0).AsLong() > 0)
                return true;
            // The declaration and nullability go in as they stand, so they must be valid SQL for
            // this engine. For a table that does not exist the count above is 0, and this
            // statement is the one that fails.
            connection.Execute("ALTER TABLE " + QuoteIdentifier(table) + " ADD COLUMN " + QuoteIdentifier(column) +
                                   " " + declaration + " " + nullability,
                               nullptr, adExecuteNoRecords);
            return true;
        });
    }

    bool SetIdentityInsert(Connection&, const std::string&, bool, std::string*) const override {
        return true;  // SQLite takes explicit INTEGER PRIMARY KEY values at any time
    }

    // Gives the same two columns as the PostgreSQL form, so a caller can read either by name. FN2
    // is NULL in both.
    std::string LogicalFileNamesSql() const override { return "SELECT 'main' AS FN1, NULL AS FN2"; }
};

class PostgresDialectImpl : public Dialect {
public:
    Engine GetEngine() const override { return Engine::Postgres; }
    const char* Name() const override { return "postgresql"; }

    std::string Literal(const Variant& value) const override {
        return LiteralText(*this, value, {"TRUE", "FALSE", "0123456789abcdef", "'\\x", "'::bytea"});
    }
    std::string Placeholder(int n) const override { return "$" + std::to_string(n); }
    // SQLite's LIKE ignores the case of ASCII letters by default, while PostgreSQL's does not;
    // ILIKE keeps searches alike on both engines.
    std::string Like(std::string_view lhs, std::string_view pattern) const override {
        return std::string(lhs) + " ILIKE " + std::string(pattern);
    }
    // PostgreSQL by default sorts NULLs as larger than any value, SQLite as smaller. Naming their
    // place gives SQLite's order in both directions. The ascending form is therefore not empty
    // here, as it is in the base class.
    std::string SortDirection(bool ascending) const override {
        return ascending ? " NULLS FIRST" : " DESC NULLS LAST";
    }
    // lastval() belongs to the session and reports the last sequence value taken there, from
    // whichever table. It fails when the session has not yet taken one.
    std::string LastIdentitySql() const override { return "SELECT lastval()"; }
    // This is the start time of the current transaction, so repeated uses within one transaction
    // give the same value.
    std::string NowExpression() const override { return "LOCALTIMESTAMP"; }
    std::string DateLiteral(double oleDate) const override {
        return "TIMESTAMP '" + OleDateToText(oleDate) + "'";
    }
    std::string IntegerDivide(std::string_view a, std::string_view b) const override {
        return IntegerOperation(a, "/", b, "BIGINT");
    }
    std::string Modulo(std::string_view a, std::string_view b) const override {
        return "MOD(CAST((" + std::string(a) + ") AS BIGINT), CAST((" + std::string(b) + ") AS BIGINT))";
    }
    std::string NullSafeEquals(std::string_view lhs, std::string_view rhs, bool isDate) const override {
        // The left side is cut to whole seconds, so a stored 10:00:00.4 matches 10:00:00. The
        // right side is cast but not cut, so it should itself hold whole seconds.
        if (isDate)
            return "date_trunc('second', " + std::string(lhs) + ") IS NOT DISTINCT FROM CAST(" + std::string(rhs) +
                   " AS timestamp)";
        return std::string(lhs) + " IS NOT DISTINCT FROM " + std::string(rhs);
    }
    std::string ColumnType(int typeCode, int size) const override {
        return ColumnTypeText(typeCode, size, {"varchar", "integer", "timestamp", "boolean"});
    }

    bool Backup(Connection& connection, const std::string& database, const std::string& path, bool init,
                std::string* error) const override {
        // Checked before the connection is touched, because pg_dump would overwrite an existing
        // file.
        if (!init && QVFC::PathExists(path)) {
            SetError(error, "The backup file '" + path +
                                "' exists; a pg_dump archive cannot be appended to (use INIT to replace it).");
            SDLogPPError(*error);
            return false;
        }
        return Guarded(connection, error, [&] {
            detail::ConnEntries login = connection.GetBackend().LoginEntries();
            // The custom format is the archive that FormOf recognizes and pg_restore reads.
            // --no-password makes a missing password a failure instead of a prompt nobody answers.
            // pg_dump logs in on its own, so changes this connection has not yet committed are not
            // in the backup.
            std::vector<std::string> args = {"pg_dump", "--format=custom", "--no-password", "--file=" + path};
            AddLogin(login, &args);
            args.push_back(DbNameArgument(database.empty() ? connection.GetDatabaseName() : database));
            std::string errors;
            if (!detail::RunProgram(args, PasswordEnv(login), &errors)) {
                SetError(error, "pg_dump failed: " + errors);
                SDLogPPError(*error);
                return false;
            }
            return true;
        });
    }

    bool RestoreAsNewDatabase(Connection& connection, const std::string& databaseName, const std::string& backupFile,
                              const std::string& logicalDataName, const std::string& dataFilePath,
                              const std::string& logicalLogName, const std::string& logFilePath,
                              std::string* error) const override {
        // Handles a ComError as Guarded does, and also logs which backup and database were
        // involved. An error thrown by CREATE DATABASE itself lands in the outer catch, where
        // nothing is dropped.
        try {
            RecordsetPtr rs = connection.ExecuteParams("SELECT count(*) FROM pg_database WHERE datname = $1",
                                                       {Variant(databaseName)});
            if (rs->GetValue(0).AsLong() > 0) {
                SetError(error, "A database named '" + databaseName + "' exists already; it is not replaced.");
                SDLogPPError(*error);
                return false;
            }
            if (!logicalDataName.empty() || !dataFilePath.empty() || !logicalLogName.empty() || !logFilePath.empty())
                SDLogPPInfo("PostgreSQL has no placement of database files: MOVE " + logicalDataName + " TO " +
                            dataFilePath + ", MOVE " + logicalLogName + " TO " + logFilePath + " ignored.");
            // The form is settled before CREATE DATABASE, so an unreadable or unsuitable file
            // leaves nothing behind on the server.
            const BackupForm form = FormOf(backupFile);
            if (form == BackupForm::Unreadable || form == BackupForm::SqliteFile) {
                SetError(error, "The backup file '" + backupFile +
                                    (form == BackupForm::Unreadable
                                         ? "' cannot be read."
                                         : "' is a SQLite case file; a server database is made from a pg_dump "
                                           "archive or a SQL script."));
                SDLogPPError(*error);
                return false;
            }
            // PostgreSQL refuses CREATE DATABASE inside a transaction, so the connection must have
            // none open when this method is called.
            connection.Execute("CREATE DATABASE " + QuoteIdentifier(databaseName), nullptr, adExecuteNoRecords);
            detail::ConnEntries login = connection.GetBackend().LoginEntries();
            std::vector<std::string> args;
            if (form == BackupForm::Archive) {
                // Owners and privileges are left out because the roles named in the archive may
                // not exist on this server; the objects then belong to the login. Without
                // --exit-on-error, pg_restore would go on past a failed statement.
                args = {"pg_restore", "--no-owner", "--no-privileges", "--no-password", "--exit-on-error"};
                AddLogin(login, &args);
                args.push_back(DbNameArgument(databaseName));
                args.push_back("--");  // a file name starting with "-" is no option
                args.push_back(backupFile);
            } else {
                // psql stops at the script's first failing statement (the
                // template's own transaction then applies nothing) and the
                // new database is dropped below.
                args = {"psql", "-X", "-q", "-v", "ON_ERROR_STOP=1", "--no-password"};
                AddLogin(login, &args);
                args.push_back(DbNameArgument(databaseName));
                args.push_back("--file=" + backupFile);
            }
            const char* program = form == BackupForm::Archive ? "pg_restore" : "psql";
            std::string errors;
            if (!detail::RunProgram(args, PasswordEnv(login), &errors)) {
                SetError(error, std::string(program) + " failed: " + errors);
                SDLogPPError(*error);
                // The database was created above by this call, so it is dropped again and the name
                // becomes free for another attempt. If the drop fails too, its error is discarded
                // and the caller still gets the program's own message.
                try {
                    connection.Execute("DROP DATABASE " + QuoteIdentifier(databaseName), nullptr, adExecuteNoRecords);
                } catch (const ComError&) {
                    connection.GetErrors().Clear();
                }
                return false;
            }
            return true;
        } catch (const ComError& e) {
            SetError(error, e.Description());
            SDLogPPError("Restore of " + backupFile + " as " + databaseName + " failed: " + e.Description());
            connection.GetErrors().Clear();
            return false;
        }
    }

    bool AddColumnIfMissing(Connection& connection, const std::string& table, const std::string& column,
                            const std::string& declaration, const std::string& nullability,
                            std::string* error) const override {
        return Guarded(connection, error, [&] {
            // The quoted column name is compared with regard to case, unlike in the SQLite method:
            // "Name" and "name" are two columns here. A column that exists already is left as it
            // is, and the call succeeds.
            connection.Execute("ALTER TABLE " + QuoteIdentifier(table) + " ADD COLUMN IF NOT EXISTS " +
                                   QuoteIdentifier(column) + " " + declaration + " " + nullability,
                               nullptr, adExecuteNoRecords);
            return true;
        });
    }

    // Call it with true before inserting explicit key values and with false after them. The second
    // call does the work: explicit values do not advance a sequence, so the next generated key
    // could repeat one already in the table.
    bool SetIdentityInsert(Connection& connection, const std::string& table, bool on,
                           std::string* error) const override {
        if (on)
            return true;  // identity columns made BY DEFAULT, and serials, take explicit values
        return Guarded(connection, error, [&] {
            // Each serial or identity column's sequence moves past the largest value.
            RecordsetPtr rs = connection.ExecuteParams(
                "SELECT a.attname, pg_get_serial_sequence($1, a.attname) FROM pg_attribute a "
                "WHERE a.attrelid = $1::regclass AND a.attnum > 0 AND NOT a.attisdropped "
                "AND pg_get_serial_sequence($1, a.attname) IS NOT NULL",
                {Variant(QuoteIdentifier(table))});
            // The rows are held on the client side, so running setval on the same connection
            // inside the loop does not disturb them.
            for (; !rs->IsEOF(); rs->MoveNext()) {
                const std::string col = QuoteIdentifier(rs->GetValue(0).AsString());
                // The final false makes the next generated value exactly the one set: with a
                // largest key of 41, setval gets 42 and the next insert receives 42. In an empty
                // table COALESCE gives 0, so numbering starts at 1.
                connection.ExecuteParams("SELECT setval($1::regclass, COALESCE((SELECT MAX(" + col + ") FROM " +
                                             QuoteIdentifier(table) + "), 0) + 1, false)",
                                         {rs->GetValue(1)});
            }
            return true;
        });
    }

    std::string LogicalFileNamesSql() const override { return "SELECT current_database() AS FN1, NULL AS FN2"; }

private:
    enum class BackupForm { Unreadable, Archive, SqliteFile, Script };
    // pg_dump's archives start with "PGDMP"; a SQLite file (a local case's
    // backup) has no server form; anything else is taken as a SQL script.
    static BackupForm FormOf(const std::string& path) {
        char head[16] = {};
        FILE* f = std::fopen(path.c_str(), "rb");
        if (!f)
            return BackupForm::Unreadable;
        const size_t n = std::fread(head, 1, sizeof head, f);
        std::fclose(f);
        if (n >= 5 && std::memcmp(head, "PGDMP", 5) == 0)
            return BackupForm::Archive;
        // The 16 bytes compared are the 15 characters of the text and its closing zero, which is
        // part of SQLite's header. A shorter file cannot match and is taken as a script, as is an
        // empty one.
        if (n == sizeof head && std::memcmp(head, "SQLite format 3", 16) == 0)
            return BackupForm::SqliteFile;
        return BackupForm::Script;
    }
    // pg_dump, pg_restore and psql read a --dbname holding "=" as a whole connection
    // string, whose values would override the login given apart: the name goes
    // in as one quoted dbname value, so it can only ever name a database.
    static std::string DbNameArgument(const std::string& name) {
        std::string quoted = "--dbname=dbname='";
        for (const char c : name) {
            // Inside a quoted connection string value, a backslash must precede each quote and
            // backslash. The name a'b becomes --dbname=dbname='a\'b', and a=b stays a plain name
            // within the quotes.
            if (c == '\'' || c == '\\')
                quoted += '\\';
            quoted += c;
        }
        return quoted + "'";
    }

    // Missing and empty entries are treated alike: the option is left out and the program falls
    // back on its own default.
    static void AddLogin(const detail::ConnEntries& login, std::vector<std::string>* args) {
        auto get = [&](const char* k) {
            auto it = login.find(k);
            return it == login.end() ? std::string() : it->second;
        };
        if (!get("host").empty())
            args->push_back("--host=" + get("host"));
        if (!get("port").empty())
            args->push_back("--port=" + get("port"));
        if (!get("user").empty())
            args->push_back("--username=" + get("user"));
    }
    // The password reaches the program through its environment, never its arguments.
    static std::vector<std::string> PasswordEnv(const detail::ConnEntries& login) {
        // Without a password the list is empty, and PGPASSWORD is not set to an empty value.
        auto it = login.find("password");
        if (it == login.end() || it->second.empty())
            return {};
        return {"PGPASSWORD=" + it->second};
    }
};

}  // namespace

// A quote inside the name is doubled, so a"b becomes "a""b" and cannot end the identifier early.
// Quoting also makes PostgreSQL keep the name's case, which it would otherwise fold to lower case.
std::string Dialect::QuoteIdentifier(std::string_view name) const {
    std::string out = "\"";
    for (char c : name) {
        if (c == '"')
            out += '"';
        out += c;
    }
    return out + "\"";
}

// Doubles single quotes, so it's becomes 'it''s'. A backslash passes through unchanged, which
// relies on the engine treating it as an ordinary character in such a literal.
std::string Dialect::QuoteLiteral(std::string_view text) const {
    std::string out = "'";
    for (char c : text) {
        if (c == '\'')
            out += '\'';
        out += c;
    }
    return out + "'";
}

// Neither engine has a TOP clause, so the row limit is given by LimitClause, whose text belongs at
// the end of the statement.
std::string Dialect::TopClause(long) const { return {}; }
std::string Dialect::LimitClause(long rows) const { return " LIMIT " + std::to_string(rows); }

// The parentheses keep the result whole inside a larger expression. With "||", a NULL on either
// side makes the whole result NULL.
std::string Dialect::Concat(std::string_view a, std::string_view b) const {
    return "(" + std::string(a) + " || " + std::string(b) + ")";
}

std::string Dialect::SortDirection(bool ascending) const { return ascending ? "" : " DESC"; }

std::string Dialect::Like(std::string_view lhs, std::string_view pattern) const {
    return std::string(lhs) + " LIKE " + std::string(pattern);
}

const Dialect& SqliteDialect() {
    // Built on the first call and kept until the program ends, so callers may hold the reference.
    // The object is const and adds no fields, so connections can share it.
    static const SqliteDialectImpl dialect;
    return dialect;
}

const Dialect& PostgresDialect() {
    static const PostgresDialectImpl dialect;
    return dialect;
}

// Returns false for a parameter number outside 1 to params.size() and for a quote left open; `out`
// then holds partial text and must not be used. Parameters that the text does not mention are no
// error. For SQLite, a = ?2 AND b = '?1' with the values 5 and x gives a = 'x' AND b = '?1'.
bool WithLiterals(const Dialect& dialect, const std::string& sql, const std::vector<Variant>& params,
                  std::string& out) {
    // The first character of the placeholder tells the engines apart: "?" for SQLite, "$" for
    // PostgreSQL.
    const char mark = dialect.Placeholder(1).front();
    out.clear();
    char quote = 0;
    for (size_t i = 0; i < sql.size(); ++i) {
        const char c = sql[i];
        // Text within quotes is copied untouched, so a mark inside a literal or a quoted name is
        // not taken for a parameter.
        if (quote) {
            out += c;
            if (c == quote)
                quote = 0;  // a doubled quote reopens at once with the next character
            continue;
        }
        if (c == '\'' || c == '"') {
            quote = c;
            out += c;
            continue;
        }
        // A mark with no digit after it is ordinary text and is copied as it is.
        if (c == mark && i + 1 < sql.size() && sql[i + 1] >= '0' && sql[i + 1] <= '9') {
            size_t end = i + 1;
            size_t n = 0;
            // The bound on n stops the reading of digits long before the number could overflow.
            // For ?1234567, n stops at 123456, which is then refused unless there are that many
            // parameters.
            while (end < sql.size() && sql[end] >= '0' && sql[end] <= '9' && n < 100000)
                n = n * 10 + static_cast<size_t>(sql[end++] - '0');
            if (n == 0 || n > params.size())
                return false;
            // The literal goes to `out`, while the scan stays on `sql`, so a value that itself
            // contains ?1 is not replaced a second time.
            out += dialect.Literal(params[n - 1]);
            // Points at the last digit, because the loop's own increment then moves on to the
            // character after the number.
            i = end - 1;
            continue;
        }
        out += c;
    }
    return quote == 0;
}

}  // namespace ado
