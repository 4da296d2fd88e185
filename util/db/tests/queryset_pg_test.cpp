// The engine tests on PostgreSQL: the test server fixture's socket
// (QV_TEST_PGHOST, QV_TEST_PGPORT), one database of these tests' own with
// the tables made afresh for every test.
#include "queryset_engine.h"

#include <cstdlib>

namespace qvdbtest {
namespace {

const char* const kDatabase = "qvutildb_queryset";

std::string ConnectionString(const char* database) {
    const char* host = std::getenv("QV_TEST_PGHOST");
    const char* port = std::getenv("QV_TEST_PGPORT");
    return std::string("Provider=SQLOLEDB;Data Source=") + (host ? host : "") + ";Port=" + (port ? port : "5432") +
           ";Initial Catalog=" + database + ";User Id=postgres";
}

bool OpenPostgres(QueryTestDB& db, std::string* error) {
    if (!std::getenv("QV_TEST_PGHOST")) {
        *error = "QV_TEST_PGHOST is not set: run through ctest (the server fixture)";
        return false;
    }
    static bool created = false;
    if (!created) {
        CSandorianDB master;
        if (!master.OpenGeneric(ConnectionString("master").c_str(), error))
            return false;
        ado::Variant exists;
        if (!master.ExecuteScalar(std::string("SELECT COUNT(*) FROM pg_database WHERE datname = '") + kDatabase + "'",
                                  exists))
            return false;
        if (exists.AsLong() == 0 && !master.RunStatement(std::string("CREATE DATABASE ") + kDatabase, error))
            return false;
        created = true;
    }
    if (!db.OpenGeneric(ConnectionString(kDatabase).c_str(), error))
        return false;
    return db.RunStatement("DROP TABLE IF EXISTS \"TA\", \"TB\"", error);
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(Postgres, EngineTest, ::testing::Values(Engine{"postgres", &OpenPostgres}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace qvdbtest
