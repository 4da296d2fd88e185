// A new repository in a SQLite file per test, and sqlite3 as the outside
// reader of what it holds.
#pragma once

#include "repository/manager/repositorydb.h"

#include "base/caughtexception.h"
#include "base/sdexception.h"
#include "testsupport/tool.h"

#include <gtest/gtest.h>

#include <string>

namespace repotest {

inline std::string Sqlite(const std::string& file, const std::string& sql) {
    auto out = qvtest::RunToolText({"sqlite3", file, sql});
    return out ? *out : "<sqlite3 failed>";
}

class RepositoryFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_path = m_dir.Path() + "/repo.mdf";
        m_db = new NGRepos::CRepositoryDB;
        try {
            m_db->CreateNewRepositoryFile(m_path);
        } catch (CSDException* caught) {
            const auto e = TakeException(caught);
            ADD_FAILURE() << e->GetDevString();
        }
    }
    std::string Sql(const std::string& sql) { return Sqlite(m_path, sql); }

    qvtest::TempDir m_dir;
    std::string m_path;
    NGRepos::CRepositoryDBPtr m_db;
};

}  // namespace repotest
