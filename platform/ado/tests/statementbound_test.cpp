// The bound on a SQLite statement: a file can hold a query that never ends
// (a view over an endless recursive query); its statement is stopped at the
// bound with a code of its own, and the connection goes on.
#include "platform/ado/ado.h"
#include "platform/ado/ado_testing.h"

#include "testsupport/tool.h"
#include "testsupport/within.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace ado;

namespace {

// A database file as a user might be handed one: a view that never ends,
// made through SQLite itself.
std::string MakeEndlessViewFile(const std::string& folder) {
    const std::string path = folder + "/endless.db";
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db,
                           "CREATE TABLE Plain (n INTEGER);"
                           "INSERT INTO Plain VALUES (1), (2), (3);"
                           "CREATE VIEW Endless AS WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r) "
                           "SELECT n FROM r;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    return path;
}

// A smaller bound than the program's, so that the endless statement stops
// soon (the program's own bound is run by the case database's slow tests).
constexpr int64_t kTestStepLimit = 10'000'000;
// The bound is counted in steps; this is far more time than they take here.
constexpr double kSecondsForTheBound = 60;

// The test's bound while it lives.
class StepLimit {
public:
    explicit StepLimit(int64_t steps) { ado::testing::SetStatementStepLimit(steps); }
    ~StepLimit() { ado::testing::SetStatementStepLimit(0); }
};

}  // namespace

TEST(SqliteStatementBound, AnEndlessQueryStopsAtTheBoundAndTheConnectionGoesOn) {
    qvtest::TempDir dir("adobound-");
    const std::string path = MakeEndlessViewFile(dir.Path());
    ConnectionPtr conn = Connection::Create();
    conn->Open("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + path);

    const StepLimit limit(kTestStepLimit);
    HRESULT code = S_OK;
    std::string description;
    ado::testing::ResetLargestStatementSteps();
    const double seconds = qvtest::RunWithin(kSecondsForTheBound, "a count over an endless view", [&] {
        try {
            conn->Execute("SELECT count(*) FROM Endless");
        } catch (const ComError& e) {
            code = e.Error();
            description = e.Description();
        }
    });
    std::printf("an endless statement stopped after %.1f s\n", seconds);
    EXPECT_EQ(code, DB_E_ABORTLIMITREACHED);
    EXPECT_NE(description.find("stopped after " + std::to_string(kTestStepLimit) + " steps"),
              std::string::npos)
        << description;
    EXPECT_NE(description.find(path), std::string::npos) << description;
    ASSERT_GT(conn->GetErrors().Count(), 0);
    EXPECT_EQ(conn->GetErrors().Item(conn->GetErrors().Count() - 1).number, DB_E_ABORTLIMITREACHED);
    EXPECT_GE(ado::testing::LargestStatementSteps(), kTestStepLimit - 1000);
    EXPECT_LE(ado::testing::LargestStatementSteps(), kTestStepLimit + 1000);

    // The next statements have budgets of their own.
    RecordsetPtr rs = conn->Execute("SELECT count(*) FROM Plain");
    EXPECT_EQ(rs->GetValue(0).AsLong(), 3);
    rs = conn->Execute("SELECT n FROM Endless LIMIT 5");
    EXPECT_EQ(rs->GetRecordCount(), 5);
}
