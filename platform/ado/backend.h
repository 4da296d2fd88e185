// Internal: the engine behind a Connection.
#pragma once

#include "platform/ado/connection.h"
#include "platform/ado/recordset.h"

#include <map>
#include <mutex>
#include <string>
#include <vector>

struct sqlite3;
struct pg_conn;

namespace ado::detail {

struct QueryResult {
    std::vector<FieldInfo> fields;
    RowStore values;
    int64_t rowCount = 0;
    int64_t affected = -1;
};

// Connection-string entries by lower-cased name.
using ConnEntries = std::map<std::string, std::string>;
ConnEntries ParseConnectionString(const std::string& text);

class Backend {
public:
    explicit Backend(Connection& owner) : m_owner(owner) {}
    virtual ~Backend() = default;
    virtual Engine GetEngine() const = 0;
    // Runs the text (several statements for SQLite without parameters);
    // the last statement's rows go to out. Failures through m_owner.Fail.
    // One statement at a time per connection: a connection may be shared
    // between threads (a repository's background thread and the user's),
    // and neither engine's handle may be used by two threads at once.
    void Execute(const std::string& sql, const std::vector<Variant>& params, QueryResult* out)
    {
        std::lock_guard<std::recursive_mutex> hold(m_statements);
        Run(sql, params, out);
    }
    // Keeps other threads' statements out while a caller runs several that
    // belong together.
    std::unique_lock<std::recursive_mutex> HoldStatements() { return std::unique_lock<std::recursive_mutex>(m_statements); }
    virtual std::string DatabaseName() const = 0;
    virtual bool IsJet() const { return false; }
    virtual sqlite3* SqliteHandle() { return nullptr; }
    virtual pg_conn* PgHandle() { return nullptr; }
    // Login details for the PostgreSQL programs (pg_dump, pg_restore).
    virtual ConnEntries LoginEntries() const { return {}; }
    // Makes the engine refuse (or allow again) every change to the database.
    virtual void SetReadOnly(bool readOnly) = 0;

protected:
    virtual void Run(const std::string& sql, const std::vector<Variant>& params, QueryResult* out) = 0;

    Connection& m_owner;

private:
    std::recursive_mutex m_statements;
};

// utf8Text: the file keeps its texts as UTF-8 ("Text Encoding=UTF-8"):
// texts and SQL are converted from the system's form on the way in and
// back on the way out. Without it texts are stored byte for byte.
std::unique_ptr<Backend> OpenSqlite(Connection& owner, const std::string& path, bool create, bool utf8Text = false);
std::unique_ptr<Backend> OpenJet(Connection& owner, const std::string& path);
std::unique_ptr<Backend> OpenPostgres(Connection& owner, const ConnEntries& entries, const std::string& user,
                                      const std::string& password);

// A PostgreSQL "Data Source" taken apart: a host name or address with an
// optional ",port" (SQL Server's form) or ":port"; "[v6 address]:port"; a
// bare v6 address (more than one colon) has no port; a path is a socket
// folder that takes only ",port" (colons belong to the path). "(local)" and
// "." are the default host. The host never holds a comma, which the client
// library would read as a list of hosts: false (with the reason) for a
// port that is not a number and for a folder or name with a comma.
bool ParsePgDataSource(const std::string& dataSource, std::string* host, std::string* port, std::string* error);

// Loads every user table of a Jet file into db (tables of the same names).
// False with the reason.
bool LoadJetIntoSqlite(const std::string& path, sqlite3* db, std::string* error);

// Runs a program from an argument vector (PATH lookup), with extra
// environment entries ("NAME=value"); waits. Standard error goes to *errors.
// True on exit status 0.
bool RunProgram(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv,
                std::string* errors);

// Counts a caller's statement (a Connection execute or a recordset load)
// and throws through connection.Fail when the tests asked for it to fail
// (testing::FailStatementAfter).
void CountStatement(Connection& connection);

}  // namespace ado::detail
