// The upgrade record: its tables made on first use (and an old case table
// mended), statuses, identifier maps and case marks, read back with the
// engine's own tool.
#include "repofixture.h"

#include "repository/business/builder.h"
#include "repository/business/iwebsession.h"
#include "repository/business/upgradefactory.h"
#include "testsupport/logwatch.h"

#include <algorithm>
#include <map>
#include <vector>

namespace ngdbtest {
namespace upgradetests {
namespace {

// Drives LUpgradeFactoryImpl on the fixture's database and compares what it wrote with rows read
// by the engine's own tool through Outside. The tests of the record drop its tables first, and
// those that need them call GetUpdateStatus, which makes or mends them before a map or mark is
// written. One test leaves that call out to see the writes refused, and the last asks the builder
// for the factories instead of constructing one.
const char* const kTables[] = {"UPGRADE_STATUS", "UPGRADE_USERMAP", "UPGRADE_CASES", "UPGRADE_QUARRELS",
                               "UPGRADE_ROLES"};

// The fixture's database may hold the tables of an earlier test.
void DropUpgradeTables(RepoEngineTest& t)
{
    // IF EXISTS lets the drop pass when no earlier test has made the table.
    for (const char* table : kTables)
        t.Run(std::string("DROP TABLE IF EXISTS \"") + table + "\"");
}

std::string TableCount()
{
    // Each engine is asked through its own catalog. On PostgreSQL the current schema alone is
    // counted, so tables of the same name in another schema don't disturb the number.
    return OnPostgres() ? "SELECT COUNT(*) FROM information_schema.tables WHERE table_schema = current_schema() "
                          "AND table_name LIKE 'UPGRADE%'"
                        : "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name LIKE 'UPGRADE%'";
}

std::string ColumnsOf(const char* table)
{
    // The tests compare the columns in table order, which PostgreSQL promises only with the ORDER
    // BY. The table name is pasted into the SQL as it stands, so pass plain literals.
    return OnPostgres() ? std::string("SELECT column_name FROM information_schema.columns WHERE table_schema = "
                                      "current_schema() AND table_name = '") +
                              table + "' ORDER BY ordinal_position"
                        : std::string("SELECT name FROM pragma_table_info('") + table + "')";
}

TEST_P(RepoEngineTest, FirstStatusMakesTheTablesAndStartsAtEight)
{
    DropUpgradeTables(*this);
    NGDB::LUpgradeFactoryImpl f(m_handle);
    EXPECT_EQ(f.Count(), 0);
    EXPECT_FALSE(f.Create());
    const QVFC::LIdent repo = Uid(0xabcd), other = Uid(0x1234);
    // The first call answers 1 but stores 8: the answer says that the record was just started, and
    // the stored status shows from the next call on.
    EXPECT_EQ(f.GetUpdateStatus(repo), 1u);
    EXPECT_EQ(Outside(TableCount()), "5\n");
    // Identifiers are written as hex with the low byte first, so 0xabcd becomes CDAB0000 and
    // 0x1234 below becomes 34120000.
    EXPECT_EQ(Outside("SELECT \"US_STATUS\", \"R_QVC_UID\" FROM \"UPGRADE_STATUS\""), "8|CDAB0000\n");
    EXPECT_EQ(f.GetUpdateStatus(repo), 8u);

    // Status rows are only ever added; the first one counts.
    ASSERT_TRUE(f.SetUpdateStatus(other, 5));
    ASSERT_TRUE(f.SetUpdateStatus(other, 6));
    EXPECT_EQ(Outside("SELECT COUNT(*) FROM \"UPGRADE_STATUS\" WHERE \"R_QVC_UID\" = '34120000'"), "2\n");
    EXPECT_EQ(f.GetUpdateStatus(other), 5u);
}

TEST_P(RepoEngineTest, AnOldCaseTableGainsItsColumns)
{
    DropUpgradeTables(*this);
    Run("CREATE TABLE \"UPGRADE_CASES\" (\"UC_REPID\" varchar(16) NULL, \"UC_CASEID\" varchar(16) NULL)");
    NGDB::LUpgradeFactoryImpl f(m_handle);
    // Has to run before GetUpdateStatus, while the table still lacks UC_NEW_CASEID. The answer is
    // true all the same.
    EXPECT_TRUE(f.MarkCaseDeleted(5)) << "nothing to mark without the column";
    // The call that makes missing tables also adds the missing columns, behind the two that are
    // there. It counts as a first call and answers 1.
    EXPECT_EQ(f.GetUpdateStatus(Uid(1)), 1u);
    EXPECT_EQ(Outside(ColumnsOf("UPGRADE_CASES")), "UC_REPID\nUC_CASEID\nUC_NEW_CASEID\nUC_STATUS\n");
    // Mended once, left alone after.
    EXPECT_EQ(f.GetUpdateStatus(Uid(1)), 8u);
    EXPECT_EQ(Outside(ColumnsOf("UPGRADE_CASES")), "UC_REPID\nUC_CASEID\nUC_NEW_CASEID\nUC_STATUS\n");
}

TEST_P(RepoEngineTest, CaseMarksKeepOneRowPerOldCase)
{
    DropUpgradeTables(*this);
    NGDB::LUpgradeFactoryImpl f(m_handle);
    // The marks below need the tables, so the test stops here if they were not made.
    ASSERT_EQ(f.GetUpdateStatus(Uid(1)), 1u);
    const QVFC::LIdent repo = Uid(1), other = Uid(2);
    ASSERT_TRUE(f.MarkCaseFailed(repo, Uid(0x11)));
    // A failed case has status 2 and no new case. The NULL test prints as t in psql and as 1 in
    // sqlite3.
    EXPECT_EQ(Outside("SELECT \"UC_CASEID\", \"UC_NEW_CASEID\" IS NULL, \"UC_STATUS\" FROM \"UPGRADE_CASES\""),
              std::string("11000000|") + (OnPostgres() ? "t" : "1") + "|2\n");
    // Same repository and old case as the failed mark above: that row turns into 77 with status 1,
    // and no second row for 11000000 appears below.
    ASSERT_TRUE(f.MarkCaseUpgraded(repo, Uid(0x11), 77));
    ASSERT_TRUE(f.MarkCaseUpgraded(other, Uid(0x22), 77));
    ASSERT_TRUE(f.MarkCaseUpgraded(repo, Uid(0x33), 78));
    EXPECT_EQ(Outside("SELECT \"UC_REPID\", \"UC_CASEID\", \"UC_NEW_CASEID\", \"UC_STATUS\" FROM \"UPGRADE_CASES\" "
                      "ORDER BY 1, 2"),
              "01000000|11000000|77|1\n01000000|33000000|78|1\n02000000|22000000|77|1\n");

    // Deleting a new case marks its rows of every source repository.
    ASSERT_TRUE(f.MarkCaseDeleted(77));
    // Status 4 replaces 1 in both rows that point to 77. Case 0x33 went to 78 and keeps its 1.
    EXPECT_EQ(Outside("SELECT \"UC_CASEID\", \"UC_STATUS\" FROM \"UPGRADE_CASES\" ORDER BY 1"),
              "11000000|4\n22000000|4\n33000000|1\n");
    ASSERT_TRUE(f.MarkCaseFailed(repo, Uid(0x44)));

    std::vector<QVFC::LIdent> list(3, Uid(9));
    // The three Uid(9) entries must be gone, as the list is replaced and not appended to. Status
    // doesn't matter: 0x11 is deleted (4), 0x33 upgraded (1) and 0x44 failed (2), and all three
    // are listed.
    EXPECT_EQ(f.ListUpgradedCases(repo, list), 3);
    std::sort(list.begin(), list.end());
    EXPECT_EQ(list, (std::vector<QVFC::LIdent>{Uid(0x11), Uid(0x33), Uid(0x44)}));
    EXPECT_TRUE(f.OldCaseExists(other, Uid(0x22)));
    // Case 0x11 is known, but under repository 1: the lookup goes by the pair.
    EXPECT_FALSE(f.OldCaseExists(other, Uid(0x11)));
}

TEST_P(RepoEngineTest, MapsOfUsersGroupsAndRoles)
{
    DropUpgradeTables(*this);
    NGDB::LUpgradeFactoryImpl f(m_handle);
    ASSERT_EQ(f.GetUpdateStatus(Uid(1)), 1u);
    const QVFC::LIdent repo = Uid(1), other = Uid(2);
    QVFC::LIdent longUid;
    const uint8_t bytes[] = {0xde, 0xad, 0xbe, 0xef, 0x01, 0x02, 0x03, 0x04};
    // Eight bytes instead of the four of Uid, so the stored text has 16 digits, in the order of
    // the bytes.
    longUid.SetBytes(bytes, sizeof bytes);
    ASSERT_TRUE(f.AddUpgradedUser(repo, longUid, 10));
    // A second row for the same old user is accepted; the listing below keeps the first, 10.
    ASSERT_TRUE(f.AddUpgradedUser(repo, longUid, 11));
    ASSERT_TRUE(f.AddUpgradedUser(repo, QVFC::LIdent(), 12));
    ASSERT_TRUE(f.AddUpgradedUser(other, Uid(5), 13));
    EXPECT_EQ(Outside("SELECT \"UUM_OLDUID\", \"UUM_NEWUID\" FROM \"UPGRADE_USERMAP\" WHERE \"UUM_REPID\" = "
                      "'01000000' ORDER BY 2"),
              "DEADBEEF01020304|10\nDEADBEEF01020304|11\n|12\n");
    std::map<QVFC::LIdent, int32_t> users = {{Uid(99), 99}};
    // Of the three rows of this repository two share a key, so the answer is 2, the size of the
    // map. The entry for 99 put in beforehand must be gone.
    EXPECT_EQ(f.ListUpgradedUsers(repo, users), 2);
    EXPECT_EQ(users, (std::map<QVFC::LIdent, int32_t>{{longUid, 10}, {QVFC::LIdent(), 12}}));

    ASSERT_TRUE(f.AddUpgradedQuarrel(repo, Uid(7), 70));
    ASSERT_TRUE(f.AddUpgradedQuarrel(other, Uid(8), 80));
    std::map<QVFC::LIdent, int32_t> groups;
    // Quarrel 7 belongs to the other repository and must not show.
    EXPECT_EQ(f.ListUpgradedQuarrels(other, groups), 1);
    EXPECT_EQ(groups, (std::map<QVFC::LIdent, int32_t>{{Uid(8), 80}}));

    // Old roles are plain numbers, not identifiers, hence the different map type.
    ASSERT_TRUE(f.AddUpgradedRole(repo, 3, 30));
    ASSERT_TRUE(f.AddUpgradedRole(repo, 4, 40));
    std::map<int32_t, int32_t> roles = {{1, 1}};
    EXPECT_EQ(f.ListUpgradedRoles(repo, roles), 2);
    EXPECT_EQ(roles, (std::map<int32_t, int32_t>{{3, 30}, {4, 40}}));
}

TEST_P(RepoEngineTest, WritesWithoutTheTablesFailAndSaySo)
{
    DropUpgradeTables(*this);
    NGDB::LUpgradeFactoryImpl f(m_handle);
    // Made before the writes so that its text covers them.
    qvtest::LogWatch log;
    EXPECT_FALSE(f.AddUpgradedUser(Uid(1), Uid(2), 3));
    EXPECT_FALSE(f.AddUpgradedQuarrel(Uid(1), Uid(2), 3));
    EXPECT_FALSE(f.AddUpgradedRole(Uid(1), 2, 3));
    EXPECT_FALSE(f.MarkCaseUpgraded(Uid(1), Uid(2), 3));
    EXPECT_FALSE(f.MarkCaseFailed(Uid(1), Uid(2)));
    std::map<int32_t, int32_t> roles = {{1, 1}};
    // Reading without the table gives 0 and no exception.
    EXPECT_EQ(f.ListUpgradedRoles(Uid(1), roles), 0);
    const std::string text = log.Text();
    // Each of the five refused writes above has its own line in the log. Their order is not
    // checked.
    for (const char* line : {"Unable to append user to db map.", "Unable to append quarrel to db map.",
                             "Unable to append role to db map.", "Unable to append case to db map.",
                             "LUpgradeFactoryImpl::MarkCaseFailed failed"})
        EXPECT_NE(text.find(line), std::string::npos) << line;
}

TEST_P(RepoEngineTest, TheBuilderServesTheUpgradeAndSessionFactories)
{
    QVFC::TPtr<NGDB::LFactoryBuilderImpl> builder = new NGDB::LFactoryBuilderImpl();
    // The builder works on the database the fixture has opened, through its own handle.
    builder->GetHandle()->SetDatabase(m_db);
    QVFC::TPtr<QVDB::IFactory> upgrade = builder->GetFactory(QVDB::eUpgradeFactory);
    QVFC::TPtr<QVDB::IFactory> sessions = builder->GetFactory(QVDB::eWebSessionFactory);
    QVFC::TPtr<QVDB::IFactory> reports = builder->GetFactory(QVDB::eWebSessionReportFactory);
    EXPECT_TRUE(dynamic_cast<QVDB::IUpgradeFactory*>(upgrade.get()));
    EXPECT_TRUE(dynamic_cast<QVDB::IWebSessionFactory*>(sessions.get()));
    EXPECT_TRUE(dynamic_cast<QVDB::IWebSessionReportFactory*>(reports.get()));
    EXPECT_EQ(upgrade->GetFactoryId(), 22);
    EXPECT_EQ(sessions->GetFactoryId(), 23);
    EXPECT_EQ(reports->GetFactoryId(), 24);
    // Asking again while the first pointer is held gives the same object.
    EXPECT_EQ(builder->GetFactory(QVDB::eWebSessionFactory).get(), sessions.get());
    // One past the last id above, 24: an unknown id answers with a null pointer.
    EXPECT_FALSE(builder->GetFactory(25));
    (void)builder->Close();
}

}  // namespace
}  // namespace upgradetests
}  // namespace ngdbtest
