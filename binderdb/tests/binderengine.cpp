// The engines of the binderdb tests.
#include "binderengine.h"

#include "testsupport/tool.h"

#include <cstdlib>

namespace bindertest {
namespace {

// Path of the case file opened last, empty until OpenSqlite has run. SqliteClient and
// SqliteConnection build their results from it, so a test has to open its database before it asks
// for either.
std::string g_sqlitePath;

bool OpenSqlite(CSandorianDB& db, std::string* error) {
    // Both statics outlive the call: one folder serves the whole run, and the counter gives each
    // open a file of its own (case1.mdf, then case2.mdf), so no test sees the tables of the one
    // before.
    static qvtest::TempDir dir("qvbinderdb-");
    static int n = 0;
    g_sqlitePath = dir.Path() + "/case" + std::to_string(++n) + ".mdf";
    return db.OpenGeneric(("Provider=SQLite;Data Source=" + g_sqlitePath + ";Create=True").c_str(), error);
}

// The client waits for a writer's lock (a lock timer may be committing) as
// the library's connections do, instead of failing at once.
std::vector<std::string> SqliteClient() {
    return {"sqlite3", "-batch", "-bail", "-cmd", ".timeout 10000", g_sqlitePath};
}

std::string SqliteConnection() { return "Provider=SQLite;Data Source=" + g_sqlitePath; }

const char* const kPgDatabase = "qvbinderdb_tests";

std::string PgConnection(const char* database) {
    // getenv returns null for an unset variable, and a std::string must not be built from null;
    // hence the fallbacks, an empty host and port 5432.
    const char* host = std::getenv("QV_TEST_PGHOST");
    const char* port = std::getenv("QV_TEST_PGPORT");
    return std::string("Provider=SQLOLEDB;Data Source=") + (host ? host : "") + ";Port=" + (port ? port : "5432") +
           ";Initial Catalog=" + database + ";User Id=postgres";
}

bool OpenPostgres(CSandorianDB& db, std::string* error) {
    if (!std::getenv("QV_TEST_PGHOST")) {
        *error = "QV_TEST_PGHOST is not set: run through ctest (the server fixture)";
        return false;
    }
    // The database is looked for and made once per process. The flag is set only after success, so
    // a failed attempt is tried again by the next test.
    static bool created = false;
    if (!created) {
        // The tests' database may not exist yet, so this first connection goes to another one.
        CSandorianDB master;
        if (!master.OpenGeneric(PgConnection("master").c_str(), error))
            return false;
        ado::Variant exists;
        if (!master.ExecuteScalar(std::string("SELECT COUNT(*) FROM pg_database WHERE datname = '") + kPgDatabase +
                                      "'",
                                  exists))
            return false;
        // PostgreSQL has no CREATE DATABASE IF NOT EXISTS, so the count decides: 0 creates it, 1
        // means an earlier run left it.
        if (exists.AsLong() == 0 && !master.RunStatement(std::string("CREATE DATABASE ") + kPgDatabase, error))
            return false;
        created = true;
    }
    if (!db.OpenGeneric(PgConnection(kPgDatabase).c_str(), error))
        return false;
    // An empty database: every table of the last test goes with its schema.
    return db.RunStatement("DROP SCHEMA IF EXISTS public CASCADE", error) &&
           db.RunStatement("CREATE SCHEMA public", error);
}

std::vector<std::string> PgClient() {
    const char* host = std::getenv("QV_TEST_PGHOST");
    const char* port = std::getenv("QV_TEST_PGPORT");
    // ON_ERROR_STOP makes psql exit with an error at the first failing statement; otherwise it
    // would carry on and still report success. The options -A and -t leave bare rows, without
    // padding, headers or row counts.
    return {"psql", "-X", "-q", "-A", "-t", "-v", "ON_ERROR_STOP=1", "-h", host ? host : "", "-p",
            port ? port : "5432", "-U", "postgres", "-d", kPgDatabase};
}

// The engine row holds a function without parameters, so the database name is bound here.
std::string PgConnectionLast() { return PgConnection(kPgDatabase); }

}  // namespace

BinderEngine SqliteEngine() { return {"sqlite", &OpenSqlite, &SqliteClient, &SqliteConnection}; }
BinderEngine PostgresEngine() { return {"postgres", &OpenPostgres, &PgClient, &PgConnectionLast}; }

void BinderEngineTest::SetUp() {
    std::string error;
    ASSERT_TRUE(GetParam().open(m_db, &error)) << error;
}

std::optional<std::string> BinderEngineTest::Client(const std::string& commands) const {
    const std::string input = commands + "\n";
    return qvtest::RunToolText(GetParam().client(), qvtest::Bytes(input.begin(), input.end()),
                               qvtest::ToolStderr::Inherit);
}

}  // namespace bindertest
