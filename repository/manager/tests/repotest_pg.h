// The PostgreSQL test server of platform/ado's fixture: its address, psql
// as the outside reader, and a fresh repository database per test.
#pragma once

#include "repository/manager/repositorydb.h"

#include "testsupport/pgtool.h"
#include "testsupport/tool.h"
#include "util/db/sandoriandbcreator.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace repotest {

inline std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

inline std::string Server() { return qvtest::PgServerText(); }

inline std::string Psql(const std::string& database, const std::string& sql) {
    const std::optional<std::string> out = qvtest::Psql(database, sql);
    return out ? *out : "<psql failed>";
}

inline void DropDatabase(const std::string& name) {
    CSandorianDBCreator::DetachSqlDb(Server(), name, "postgres", "", "", false, true);
}

// A new repository under the name, made by EnsureDB and opened.
class PgRepositoryTest : public ::testing::Test {
protected:
    static constexpr const char* kName = "ngrepo_test";
    void SetUp() override {
        if (Env("QV_TEST_PGHOST").empty())
            GTEST_SKIP() << "no test server (run through ctest, fixture ado_pg)";
        DropDatabase(kName);
        m_name = kName;
        m_db = new NGRepos::CRepositoryDB;
        ASSERT_EQ(m_db->EnsureDB("postgres", "", m_name, Server()), NGRepos::CRepositoryDB::eCreated);
        ASSERT_EQ(m_name, kName);
        ASSERT_TRUE(m_db->Open("postgres", "", m_name, Server(), nullptr));
    }
    void TearDown() override {
        if (m_db)
            (void)m_db->Close();
        m_db = nullptr;
        if (!Env("QV_TEST_PGHOST").empty())
            DropDatabase(kName);
    }
    std::string Sql(const std::string& sql) { return Psql(m_name, sql); }

    std::string m_name;
    NGRepos::CRepositoryDBPtr m_db;
};

}  // namespace repotest
