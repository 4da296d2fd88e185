// The repository tables these suites need, made afresh for each test on
// either engine, and an outside reader (sqlite3 or psql) of what the back end
// wrote.
#pragma once

#include "foundation/lident.h"
#include "repository/business/database.h"
#include "repository/manager/repositorydb.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace ngdbtest {

inline std::string Env(const char* name)
{
    const char* v = std::getenv(name);
    return v ? v : "";
}

inline QVFC::LIdent Uid(uint32_t n)
{
    QVFC::LIdent uid;
    uid.SetNumber(n);
    return uid;
}

// The repository database over the fixture's tables (its schema names them
// for the repository's query sets).
class RepoTestDB : public NGRepos::CRepositoryDB {};

struct Engine {
    const char* name;
    // Opens db on an empty database of the suite's own; false with a reason.
    bool (*open)(RepoTestDB& db, std::string* error);
    // What the outside tool prints for the query: one line per row, columns
    // separated by "|"; "<failed>" when the tool fails.
    std::string (*query)(const std::string& sql);
};

// Creates the repository tables (names in upper case, as the repository
// database names them).
bool CreateRepositoryTables(CSandorianDB& db, std::string* error);

class RepoEngineTest : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs a statement of the test's own; fails the test when it is refused.
public:
    void Run(const std::string& sql);

protected:
    std::string Outside(const std::string& sql) const { return GetParam().query(sql); }

    QVFC::TPtr<RepoTestDB> m_db;
    QVFC::TPtr<NGDB::IDatabase> m_handle;
};

inline bool OnPostgres() { return std::string(RepoEngineTest::GetParam().name) == "postgres"; }

// The server's UTC clock the given number of seconds ago, as a column value.
inline std::string Ago(int seconds)
{
    const std::string s = std::to_string(seconds);
    return OnPostgres() ? "(now() AT TIME ZONE 'UTC') - interval '" + s + " seconds'"
                        : "datetime('now', '-" + s + " seconds')";
}

}  // namespace ngdbtest
