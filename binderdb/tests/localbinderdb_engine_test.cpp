// A case on a server: the local case database's connect names the server
// and catalog of its data source (a PostgreSQL database here), and the case
// opened that way reads and writes the case's tables.
#include "binderengine.h"

#include "binderdb/localbinderdb.h"
#include "binderdb/schemaddl.h"
#include "util/eventbus.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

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

// The database events (opened, closed) as codes.
class DatabaseEvents : public CEventConsumer {
public:
    DatabaseEvents() {
        Subscribe(BinderDBEvent::kDatabaseType, BinderDBEvent::kOpened);
        Subscribe(BinderDBEvent::kDatabaseType, BinderDBEvent::kClosed);
    }
    std::string ConsumerName() const override { return "DatabaseEvents"; }
    void Consume(CDrxEvent* event) override { codes.push_back(event->GetCode()); }
    std::vector<int32_t> codes;
};

// OpenCase, the instance manager's road, is the open of every case: the
// minor-version column ensured, the version checked, the issue relationship
// rows of a current case added, the opened event sent.
TEST_P(BinderEngineTest, OpenCaseEnsuresTheMinorVersionChecksAndAnnouncesTheCase) {
    std::string error;
    ASSERT_TRUE(bndSchema::CreateCaseSchema(m_db, &error)) << error;
    ASSERT_TRUE(Client("INSERT INTO \"Issue\" (\"Color\", \"Name\", \"Numbering\", \"SortOrder\") "
                       "VALUES (1, 'Damages', '1', 'a');"));
    ASSERT_TRUE(Client("ALTER TABLE \"CaseInfo\" DROP COLUMN \"MinorVersion\";"));
    std::string catalog, server, project;
    bool attach = true;
    if (IsPostgres()) {
        const char* port = std::getenv("QV_TEST_PGPORT");
        server = std::string(std::getenv("QV_TEST_PGHOST")) + "," + (port ? port : "5432");
        catalog = "qvbinderdb_tests";
        project = "/cases/Smith.xyz";
        attach = false;
    } else {
        const std::string mdf = GetParam().connectionString().substr(GetParam().connectionString().find("Source=") + 7);
        project = mdf.substr(0, mdf.rfind('.')) + ".qvp";
        server = kLocalCaseServer;
    }
    const std::string user = IsPostgres() ? "postgres" : "";
    const auto opened = [](const std::vector<int32_t>& codes) {
        return std::count(codes.begin(), codes.end(), BinderDBEvent::kOpened);
    };
    {
        // Without the column the case reads as 17.0: the column is made,
        // and the open refused with its upgrade issue, unannounced.
        DatabaseEvents events;
        CLocalBinderDB db({project, true});
        EXPECT_FALSE(db.OpenCase(user, "", catalog, server, attach, project));
        EXPECT_TRUE(db.HasUpgradeIssue());
        EXPECT_EQ(db.GetConnected(), 0);
        EXPECT_EQ(opened(events.codes), 0);
        EXPECT_EQ(Client("SELECT \"MinorVersion\" FROM \"CaseInfo\";"), "0\n");
    }
    ASSERT_TRUE(Client("UPDATE \"CaseInfo\" SET \"MinorVersion\" = 6;"));
    DatabaseEvents events;
    CLocalBinderDB db({project, true});
    ASSERT_TRUE(db.OpenCase(user, "", catalog, server, attach, project, "Smith"));
    EXPECT_EQ(events.codes, (std::vector<int32_t>{BinderDBEvent::kClosed, BinderDBEvent::kOpened}));
    EXPECT_EQ(db.GetMinorVersion(), 6);
    EXPECT_EQ(db.GetCaseFileName(), "Smith");
    EXPECT_EQ(Client("SELECT COUNT(*) FROM \"IssueRelationship\";"), "1\n");
    EXPECT_TRUE(db.Close());
    EXPECT_EQ(events.codes.back(), BinderDBEvent::kClosed);
}

}  // namespace
}  // namespace bindertest
