// The engine suites on PostgreSQL: the test server fixture's socket
// (QV_TEST_PGHOST, QV_TEST_PGPORT), one database of the suite's own, read
// back with psql.
#include "repofixture.h"

#include "testsupport/tool.h"

#include <cstdlib>

namespace ngdbtest {
namespace {

// Binds the engine-independent RepoEngineTest suite to PostgreSQL through two function pointers:
// OpenPostgres creates the database on first use and connects to it, and QueryPostgres runs a
// statement there with psql and returns its text. Both have to use the same kDatabase, or the
// read-back would look at other tables than the tests wrote.
const char* const kDatabase = "qvngdb_engine";

std::string ConnectionString(const char* database)
{
    const std::string port = Env("QV_TEST_PGPORT").empty() ? "5432" : Env("QV_TEST_PGPORT");
    return "Provider=SQLOLEDB;Data Source=" + Env("QV_TEST_PGHOST") + ";Port=" + port +
           ";Initial Catalog=" + database + ";User Id=postgres";
}

bool OpenPostgres(RepoTestDB& db, std::string* error)
{
    if (Env("QV_TEST_PGHOST").empty()) {
        *error = "QV_TEST_PGHOST is not set: run through ctest (the server fixture)";
        return false;
    }
    // Kept for the whole process, so the existence check succeeds once only. It is set at the very
    // end, so after a failure the next call tries again.
    static bool created = false;
    if (!created) {
        CSandorianDB master;
        if (!master.OpenGeneric(ConnectionString("postgres").c_str(), error))
            return false;
        ado::Variant exists;
        if (!master.ExecuteScalar(std::string("SELECT COUNT(*) FROM pg_database WHERE datname = '") + kDatabase + "'",
                                  exists))
            return false;
        // PostgreSQL has no IF NOT EXISTS for CREATE DATABASE, so the count decides; a database
        // left by an earlier run is used again.
        if (exists.AsLong() == 0 && !master.RunStatement(std::string("CREATE DATABASE ") + kDatabase, error))
            return false;
        (void)master.Close();
        created = true;
    }
    return db.OpenGeneric(ConnectionString(kDatabase).c_str(), error);
}

std::string QueryPostgres(const std::string& sql)
{
    const auto out = qvtest::RunToolText({"psql", "-h", Env("QV_TEST_PGHOST"), "-p", Env("QV_TEST_PGPORT"), "-U",
                                          "postgres", "-d", kDatabase, "-X", "-A", "-t", "-F", "|", "-c", sql});
    return out ? *out : "<failed>";
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(Postgres, RepoEngineTest,
                         ::testing::Values(Engine{"postgres", &OpenPostgres, &QueryPostgres}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace ngdbtest
