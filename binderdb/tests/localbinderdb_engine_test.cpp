// A case on a server: the local case database's connect names the server
// and catalog of its data source (a PostgreSQL database here), and the case
// opened that way reads and writes the case's tables.
#include "binderengine.h"

#include "binderdb/localbinderdb.h"
#include "binderdb/schemaddl.h"

#include <cstdlib>

namespace bindertest {
namespace {

TEST_P(BinderEngineTest, LocalBinderDBOpensAServerCaseByItsCatalog) {
    if (!IsPostgres())
        GTEST_SKIP() << "a SQLite case is opened from its file (binderdb_tests)";
    std::string error;
    ASSERT_TRUE(bndSchema::CreateCaseSchema(m_db, &error)) << error;
    const char* port = std::getenv("QV_TEST_PGPORT");
    const std::string server = std::string(std::getenv("QV_TEST_PGHOST")) + "," + (port ? port : "5432");

    CLocalBinderDB db({"/cases/Smith.xyz", true});
    ASSERT_TRUE(db.Connect("postgres", "", "qvbinderdb_tests", server, false, "/cases/Smith.xyz"));
    EXPECT_EQ(db.GetConnected(), 1);
    EXPECT_FALSE(db.IsAttached());
    EXPECT_FALSE(db.IsReadOnlyJetCase());
    EXPECT_TRUE(db.RunStatement(R"(UPDATE "CaseInfo" SET "AutoTagColor" = 42)", &error)) << error;
    EXPECT_TRUE(db.Close());
    const auto row = Client(R"(SELECT "Version", "MinorVersion", "AutoTagColor" FROM "CaseInfo";)");
    ASSERT_TRUE(row);
    EXPECT_EQ(*row, "17|6|42\n");

    // A catalog the server does not have: no connection.
    CLocalBinderDB missing({"/cases/Jones.xyz", true});
    EXPECT_FALSE(missing.Connect("postgres", "", "qvbinderdb_no_such_case", server, false, "/cases/Jones.xyz"));
    EXPECT_EQ(missing.GetConnected(), 0);
}

}  // namespace
}  // namespace bindertest
