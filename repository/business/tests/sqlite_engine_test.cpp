// The engine suites on SQLite: one database file per test, read back with
// the sqlite3 tool.
#include "repofixture.h"

#include "testsupport/tool.h"

namespace ngdbtest {
namespace {

std::string& CurrentPath()
{
    static std::string path;
    return path;
}

bool OpenSqlite(RepoTestDB& db, std::string* error)
{
    static qvtest::TempDir dir("ngdb-sqlite-");
    static int counter = 0;
    CurrentPath() = dir.Path() + "/repo" + std::to_string(++counter) + ".db";
    return db.OpenGeneric(("Provider=SQLite;Data Source=" + CurrentPath() + ";Create=True").c_str(), error);
}

std::string QuerySqlite(const std::string& sql)
{
    const auto out = qvtest::RunToolText({"sqlite3", "-batch", "-noheader", "-separator", "|", CurrentPath(), sql});
    return out ? *out : "<failed>";
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(Sqlite, RepoEngineTest, ::testing::Values(Engine{"sqlite", &OpenSqlite, &QuerySqlite}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace ngdbtest
