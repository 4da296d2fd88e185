// A repository made through the tests' Firebird server (fb_fixture.sh exec
// names it), and the locking statements of the back end run on it through
// that server, checked with isql-fb over the network.
#include "repository/firebird/tests/isql.h"

#include "testsupport/env.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

using qvdbtest::ParseList;
using qvdbtest::Rows;
using qvdbtest::RunIsql;

std::string Env(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

TEST(RepositoryOnServer, IsMadeThroughTheServerAndLocksACaseThere)
{
    const std::string server = Env("QV_TEST_FBSERVER");
    const std::string data = Env("QV_TEST_FBDATA");
    const std::string password = Env("QV_TEST_FBPASSWORD");
    if (server.empty() || data.empty() || password.empty())
        GTEST_SKIP() << "no Firebird server of the tests";
    qvtest::ScopedEnv iscPassword("ISC_PASSWORD", password.c_str());
    const std::string path = data + "/repository-" + std::to_string(getpid()) + ".fdb";
    const std::string database = server + ":" + path;

    ASSERT_TRUE(qvdbtest::CreateRepository({"--server", server}, path, "On the server").has_value());
    // The server refuses to make it twice and the first one stays.
    EXPECT_FALSE(qvdbtest::CreateRepository({"--server", server}, path).has_value());

    // A user locks the case as the back end does: lease, row lock, the
    // case's lock bit and the user's, in one transaction.
    const auto out = RunIsql(
        database,
        "SET LIST ON;\n"
        "INSERT INTO QVUser (u_uid, u_username) VALUES ('00000000000000A1', 'alice');\n"
        "INSERT INTO QVCase (c_uid, c_name, c_state) VALUES ('00000000000000C1', 'Case', 2);\n"
        "COMMIT;\n"
        "SET TRANSACTION READ WRITE WAIT ISOLATION LEVEL READ COMMITTED NO RECORD_VERSION;\n"
        "SELECT success AS RENEWED FROM sp_RenewCaseLease( '00000000000000C1', '00000000000000A1', 30);\n"
        "SELECT c_uid, c_state FROM QVCase WHERE c_uid = '00000000000000C1' FOR UPDATE OF c_state WITH LOCK;\n"
        "UPDATE QVCase SET c_state = 6 WHERE c_uid = '00000000000000C1';\n"
        "SELECT success AS FLAGGED FROM sp_SetCaseFlags( '00000000000000C1', '00000000000000A1', 8 );\n"
        "COMMIT;\n"
        "SELECT c_state AS CASE_STATE, cu_state AS USER_STATE, r_name FROM QVCase, QVCaseUser, QVRepository"
        " WHERE cu_cuid = c_uid;\n"
        "SELECT MON$OWNER AS OWNER FROM MON$DATABASE;\n"
        "DROP DATABASE;\n");
    ASSERT_TRUE(out.has_value());
    const Rows rows = ParseList(*out);
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0].at("RENEWED"), "1");
    EXPECT_EQ(rows[1].at("C_STATE"), "2");
    EXPECT_EQ(rows[2].at("FLAGGED"), "1");
    EXPECT_EQ(rows[3].at("CASE_STATE"), "6");
    EXPECT_EQ(rows[3].at("USER_STATE"), "8");
    EXPECT_EQ(rows[3].at("R_NAME"), "On the server");
    EXPECT_EQ(rows[4].at("OWNER"), "SYSDBA");
}

}  // namespace
