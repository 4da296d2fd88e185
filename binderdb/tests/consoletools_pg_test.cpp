// The server tool against the tests' PostgreSQL server: a login whose
// password holds quotes goes through the private password file, errors stop
// the statement with a failing exit code, and the instance finder's
// database test asks the server.
#include "binderdb/sqlcmdexe.h"
#include "binderdb/sqlserverinstancefinder.h"

#include "base/caughtexception.h"
#include "base/sdexception.h"
#include "testsupport/tool.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Joins host and port with a comma, the form ExecuteSql and the finder take. A missing port
// becomes 54329. A missing host gives ",54329", which is why both tests skip first.
std::string TestServer() {
    const char* host = std::getenv("QV_TEST_PGHOST");
    const char* port = std::getenv("QV_TEST_PGPORT");
    return std::string(host ? host : "") + "," + (port ? port : "54329");
}

// Holds both kinds of quote, so a slip in quoting on the way to the server shows up as a failed
// login.
const char* const kTestPassword = "qv'test\"pw";

// Opens the inherited database test to the tests through a public method. No server search is run
// for it.
class ServerFinder : public CSQLServerInstanceFinder {
public:
    ServerFinder() : CSQLServerInstanceFinder(0, "", nullptr) {}
    bool Exists(const std::string& server, const std::string& db, const std::string& user, const std::string& pw) {
        return DatabaseExistsOnServer(server, db, user, pw);
    }
};

}  // namespace

TEST(CSqlCmdExeServer, RunsStatementsWithThePasswordLogin) {
    if (!std::getenv("QV_TEST_PGHOST"))
        GTEST_SKIP() << "no test server";
    CSqlCmdExe sqlcmd;
    ASSERT_FALSE(sqlcmd.GetPath().empty());
    std::string output;
    // Starts at -1 so that the 0 expected below must have been written by the call.
    int32_t exitCode = -1;
    // Within the SQL literal the doubled quote stands for one, so the row reads qvtest|o'k.
    ASSERT_TRUE(sqlcmd.ExecuteSql(TestServer(), "qvtest", kTestPassword, "postgres",
                                  "SELECT current_user || '|' || 'o''k'", output, &exitCode));
    EXPECT_EQ(exitCode, 0) << output;
    EXPECT_NE(output.find("qvtest|o'k"), std::string::npos) << output;

    output.clear();
    // True only says that the tool ran. The refused login shows in the exit code and the output.
    ASSERT_TRUE(sqlcmd.ExecuteSql(TestServer(), "qvtest", "wrong", "postgres", "SELECT 1", output, &exitCode));
    EXPECT_NE(exitCode, 0);
    EXPECT_NE(output.find("authentication failed"), std::string::npos) << output;

    output.clear();
    // If the second SELECT still ran, psql would print its "(1 row)" footer.
    ASSERT_TRUE(sqlcmd.ExecuteSql(TestServer(), "qvtest", kTestPassword, "postgres",
                                  "SELECT no_such_column FROM no_such_table; SELECT 'after'", output, &exitCode));
    EXPECT_NE(exitCode, 0);
    EXPECT_EQ(output.find("(1 row)"), std::string::npos) << output;
}

TEST(CSqlCmdExeServer, TheFindersDatabaseTestAsksTheServer) {
    if (!std::getenv("QV_TEST_PGHOST"))
        GTEST_SKIP() << "no test server";
    ServerFinder finder;
    EXPECT_TRUE(finder.Exists(TestServer(), "postgres", "qvtest", kTestPassword));
    EXPECT_FALSE(finder.Exists(TestServer(), "qv_no_such_case", "qvtest", kTestPassword));
    // The name must be compared as a whole. If its quote ended the SQL literal, '1'='1' would hold
    // and the answer would be true.
    EXPECT_FALSE(finder.Exists(TestServer(), "postgres' OR '1'='1", "qvtest", kTestPassword));
    // A failed login must not look like a missing database, so it throws instead of returning
    // false.
    try {
        finder.Exists(TestServer(), "postgres", "qvtest", "wrong");
        ADD_FAILURE() << "no exception";
    } catch (CSDException* caught) {
        const auto e = TakeException(caught);
        EXPECT_EQ(e->GetError(), "The master database is not available on the specified server.");
    }
}
