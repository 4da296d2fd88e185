// The SQL dialect of a connection: how names and values are written, and the
// engine-specific operations the database layer needs (backup, restore,
// columns added when missing, identity insert, logical file names).
//
// Generated SQL is built through these calls; values are either bound as
// parameters (Placeholder(n) in the text, the value given to
// Connection::ExecuteParams) or written by QuoteLiteral/Literal, never
// pasted. Where the system carries fixed T-SQL, each dialect keeps its own
// text; nothing rewrites SQL at run time.
//
// Dialects are stateless singletons (SqliteDialect(), PostgresDialect()),
// usable from any thread. The operations that need a connection take it as
// an argument, catch its errors, log them and answer false with the text in
// *error (when given); an operation the engine has no form of answers false
// with a log line saying so.
#pragma once

#include "platform/ado/variant.h"

#include <memory>
#include <string>
#include <string_view>

namespace ado {

class Connection;

enum class Engine { Sqlite, Postgres };

// Column type codes of EnsureColumnExists (the schema's codes).
inline constexpr int kColumnText = 7;      // nvarchar(size)
inline constexpr int kColumnInteger = 6;   // int, DEFAULT size when size != 0
inline constexpr int kColumnDateTime = 8;  // datetime
inline constexpr int kColumnBit = 3;       // BIT, not null DEFAULT 1 (size 1) / 0 (size 2)

class Dialect {
public:
    virtual ~Dialect() = default;

    virtual Engine GetEngine() const = 0;
    virtual const char* Name() const = 0;  // "sqlite", "postgresql"

    // "name" with every " doubled (both engines accept the standard form).
    virtual std::string QuoteIdentifier(std::string_view name) const;
    // 'text' with every ' doubled (and, for PostgreSQL, E-free standard
    // strings: backslashes are ordinary characters).
    virtual std::string QuoteLiteral(std::string_view text) const;
    // A value as a literal: numbers as digits, booleans per engine (1/0,
    // TRUE/FALSE), NULL, dates as DateLiteral, text as QuoteLiteral, bytes
    // as X'..' / '\x..'::bytea.
    virtual std::string Literal(const Variant& value) const = 0;
    // The n-th (1-based) bound parameter: "?n" (SQLite) or "$n" (PostgreSQL).
    virtual std::string Placeholder(int n) const = 0;

    // Row limits: text after SELECT (TopClause) and at the statement's end
    // (LimitClause); one of the two is empty. Both engines use LIMIT.
    virtual std::string TopClause(long rows) const;      // "" here
    virtual std::string LimitClause(long rows) const;    // " LIMIT n"
    // A query giving the identity value made by the last INSERT on this
    // connection, one row, one column.
    virtual std::string LastIdentitySql() const = 0;
    // An expression for the current date and time (local).
    virtual std::string NowExpression() const = 0;
    // A date/time literal from an OLE date.
    virtual std::string DateLiteral(double oleDate) const = 0;
    // a || b (both engines), as an expression text.
    virtual std::string Concat(std::string_view a, std::string_view b) const;
    // lhs matches the LIKE pattern without regard to case, as Jet's LIKE
    // does: "lhs LIKE pattern" (SQLite's LIKE ignores ASCII case),
    // "lhs ILIKE pattern" (PostgreSQL's LIKE would not).
    virtual std::string Like(std::string_view lhs, std::string_view pattern) const;
    // The text after an ORDER BY term, NULLs first when ascending and last
    // when descending as on SQL Server and SQLite: "" / " DESC" here,
    // " NULLS FIRST" / " DESC NULLS LAST" on PostgreSQL.
    virtual std::string SortDirection(bool ascending) const;
    // Jet's integer division "a \ b" and "a mod b" (the bit-test restriction
    // operators 16, 17), as expressions over integer operands.
    virtual std::string IntegerDivide(std::string_view a, std::string_view b) const = 0;
    virtual std::string Modulo(std::string_view a, std::string_view b) const = 0;
    // lhs equals rhs, NULL equal to NULL (used for original-value checks);
    // isDate compares date/time values to the second, whatever text form
    // the engine stored them in.
    virtual std::string NullSafeEquals(std::string_view lhs, std::string_view rhs, bool isDate = false) const = 0;
    // The column type of an EnsureColumnExists code (7 text(size), 6 int, 8 datetime,
    // 3 bit); empty for any other code or text of size 0.
    virtual std::string ColumnType(int typeCode, int size) const = 0;

    // --- Engine operations ---

    // Backs the connection's database up to a file: SQLite through its
    // backup API (init: the file is replaced; !init: refused when the file
    // exists, since SQLite cannot append a backup set), PostgreSQL with
    // pg_dump -Fc (init as for SQLite). `database` names the database
    // (PostgreSQL; SQLite backs up "main" and ignores it).
    virtual bool Backup(Connection& connection, const std::string& database, const std::string& path,
                        bool init, std::string* error) const = 0;

    // Restores a backup as a new database, never replacing one:
    // refused with an error when a database of that name (PostgreSQL) or the
    // data file (SQLite) exists. SQLite: the backup file (a SQLite file) is
    // copied with the backup API into dataFilePath; the logical names and
    // logFilePath are not used. PostgreSQL: CREATE DATABASE then pg_restore of
    // a pg_dump archive, or psql of a plain SQL script (the server template
    // of a new case); a SQLite file is refused before anything is made. On
    // failure the new database is dropped again. The file placements have
    // no PostgreSQL form and are logged and ignored. `connection` is a connection to the server (its
    // master database).
    virtual bool RestoreAsNewDatabase(Connection& connection, const std::string& databaseName,
                                      const std::string& backupFile, const std::string& logicalDataName,
                                      const std::string& dataFilePath, const std::string& logicalLogName,
                                      const std::string& logFilePath, std::string* error) const = 0;

    // Adds table.column with the declaration and nullability texts unless it
    // exists (the statement of EnsureColumnExists).
    virtual bool AddColumnIfMissing(Connection& connection, const std::string& table, const std::string& column,
                                    const std::string& declaration, const std::string& nullability,
                                    std::string* error) const = 0;

    // IDENTITY_INSERT ON/OFF. Both engines accept explicit identity values
    // without a switch: ON does nothing; OFF on PostgreSQL moves the table's
    // identity sequences past the largest value (so later automatic numbers
    // do not collide), on SQLite does nothing.
    virtual bool SetIdentityInsert(Connection& connection, const std::string& table, bool on,
                                   std::string* error) const = 0;

    // The statement that gives the logical names of the data and log files
    // as columns FN1, FN2 (SQLite: "main" and NULL; PostgreSQL: the database
    // name and NULL).
    virtual std::string LogicalFileNamesSql() const = 0;
};

const Dialect& SqliteDialect();
const Dialect& PostgresDialect();

// The statement with each placeholder outside quotes replaced by the
// dialect's literal of its value, for a statement that must travel as text.
// False when it names a value it was not given or leaves a quote open.
bool WithLiterals(const Dialect& dialect, const std::string& sql, const std::vector<Variant>& params,
                  std::string& out);

}  // namespace ado
