// An online case's query sets through the fake remote access server over a
// case on each engine (PostgreSQL in the server suite): reads, writes of
// the current row only, inserts and deletes travel as SQL text, and the
// rows are read back with the engine's own client.
#include "binderengine.h"
#include "issuesetfixture.h"

#include "binderdb/binderschema.h"
#include "binderdb/rasbinderdb.h"
#include "binderdb/schemaddl.h"
#include "testsupport/rasfake.h"
#include "testsupport/tool.h"

namespace bindertest {
namespace rasengine {

using namespace bndSchema;

using RemoteIssueSet = IssueSet;

}  // namespace rasengine

TEST_P(BinderEngineTest, RemoteCaseQuerySetsTravelAsSqlText) {
    using namespace rasengine;
    std::string error;
    ASSERT_TRUE(CreateCaseSchema(m_db, &error)) << error;
    ASSERT_TRUE(m_db.RunStatement("UPDATE \"CaseInfo\" SET \"CaseId\" = 3, \"GUID\" = 'b6b8d2a2-3c3e-4bb0-9a4f-0d1f5a6c7e8f'"));
    for (const char* row : {"(1, 'A')", "(2, 'B')", "(3, 'C')"})
        ASSERT_TRUE(m_db.RunStatement(std::string("INSERT INTO \"Issue\" (\"Color\", \"Name\") VALUES ") + row));
    qvtest::TempDir dir("qvrasengine-");
    qvtest::CFakeRASServer server(GetParam().connectionString(), dir.Path() + "/files", 3);
    ASSERT_TRUE(server.IsConnected());
    server.Install();
    CRASBinderDB db(CRASConnectionInfo{}, dir.Path() + "/project", CBinderDBConstruct{});
    ASSERT_TRUE(db.OpenRemote(3, error)) << error;
    {
        RemoteIssueSet set(&db);
        ASSERT_TRUE(set.Open());
        ASSERT_TRUE(set.GoToName("B"));
        set.m_color = 9;
        set.m_name = "B'9";
        EXPECT_TRUE(set.UpdateCurrentRecord());
        ASSERT_TRUE(set.Open());
        ASSERT_TRUE(set.GoToName("A"));
        EXPECT_TRUE(set.DeleteCurrentRecord());
        set.m_color = 4;
        set.m_name = "D";
        EXPECT_TRUE(set.AddNewRecord());
    }
    const auto rows = Client("SELECT \"Name\" || ':' || \"Color\" FROM \"Issue\" ORDER BY \"IssueId\";");
    ASSERT_TRUE(rows);
    EXPECT_EQ(*rows, "B'9:9\nC:3\nD:4\n");
    EXPECT_GE(server.CountRequests("SqlCmd UPDATE"), 1u);
    EXPECT_EQ(server.CountRequests("SqlCmd DELETE"), 1u);

    // A statement built for bound values travels with them as literals.
    EXPECT_TRUE(db.SetFlag(true, 8));
    EXPECT_TRUE(db.HasFlag(8));
    const auto flags = Client("SELECT \"Flags\" FROM \"CaseInfo\";");
    ASSERT_TRUE(flags);
    EXPECT_EQ(*flags, "8\n");
    ASSERT_TRUE(db.Close());
}

}  // namespace bindertest
