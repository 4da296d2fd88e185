// The engine tests on SQLite: a fresh database file per test.
#include "queryset_engine.h"

#include "testsupport/tool.h"

namespace qvdbtest {
namespace {

bool OpenSqlite(QueryTestDB& db, std::string* error) {
    static qvtest::TempDir dir("qvutildb-");
    static int n = 0;
    const std::string path = dir.Path() + "/query" + std::to_string(++n) + ".db";
    return db.OpenGeneric(("Provider=SQLite;Data Source=" + path + ";Create=True").c_str(), error);
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(Sqlite, EngineTest, ::testing::Values(Engine{"sqlite", &OpenSqlite}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace qvdbtest
