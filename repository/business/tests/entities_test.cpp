// The business and case objects' own statements on the repository tables,
// read back with the engine's own tool.
#include "repofixture.h"

#include "repository/business/entities.h"
#include "repository/business/factories.h"

#include <algorithm>
#include <ctime>

namespace ngdbtest {
namespace {

// Runs the statements of the case and business objects against seeded tables, on the engine the
// fixture's parameter selects. Apart from the copy test, which stays in memory, each test inserts
// rows with Run, fetches an object by identifier through its factory, calls it, and checks the
// returned list or the table text that Outside reads back. Seeding has to come first, because the
// tests count on identifiers 1, 2 and 3 being handed out in insertion order. Lists compared by
// name or by position are sorted beforehand, so the order in which an engine returns rows does not
// matter.
std::vector<std::string> UserNames(const std::vector<QVDB::SUserEntry>& list)
{
    std::vector<std::string> names;
    for (const auto& e : list)
        names.push_back(e.name);
    // Sorting keeps duplicates, so a user returned twice still fails the comparison.
    std::sort(names.begin(), names.end());
    return names;
}

// Users 1 Ann Lee, 2 Bob Ray, 3 (no names) c@x; case 1, quarrels 10 (type
// 0), 11 (type 1, the case's own) and 12 (type 0, other case).
void SeedUsersAndQuarrels(RepoEngineTest& t)
{
    // No U_UID is given: the table numbers the users 1, 2 and 3 in the order of the VALUES, and
    // the link rows below rely on that.
    t.Run("INSERT INTO \"QVUSER\" (\"U_LASTNAME\", \"U_FIRSTNAME\", \"U_EMAIL\", \"U_USERNAME\", \"U_STATE\", "
          "\"U_LOGGEDIN\") VALUES ('Lee', 'Ann', 'a@x', 'ann', 'A', 1), ('Ray', 'Bob', 'b@x', 'bob', 'P', 0), "
          "('', '', 'c@x', 'c', 'I', 0)");
    t.Run("INSERT INTO \"QVCASE\" (\"C_BEUID\", \"C_NUMBER\", \"C_NAME\", \"C_STATE\", \"C_RUID\") VALUES "
          "(1, '1', 'One', 0, 0), (1, '2', 'Two', 0, 0)");
    t.Run("INSERT INTO \"QVQUARREL\" (\"Q_UID\", \"Q_NAME\", \"Q_TYPE\") VALUES (10, 'Team', 0), "
          "(11, '<_case_implicit_11>', 1), (12, 'Else', 0)");
    // Case 1 gets both an ordinary quarrel and its own, so a listing that ignored Q_TYPE would
    // return two.
    t.Run("INSERT INTO \"QVQUARRELCASE\" (\"QC_QUID\", \"QC_CUID\") VALUES (10, 1), (11, 1), (12, 2)");
    // User 2 reaches case 1 through quarrel 11 alone, and user 3 has no link to case 1 at all.
    t.Run("INSERT INTO \"QVQUARRELUSER\" (\"QU_QUID\", \"QU_UUID\") VALUES (10, 1), (11, 2), (12, 3)");
}

// The factory is a local and is gone when the case is returned, so the tests work with a case that
// outlives it. The result is null if the case was not seeded, hence the callers' ASSERT_TRUE.
QVFC::TPtr<QVDB::ICase> CaseOne(const QVFC::TPtr<NGDB::IDatabase>& handle)
{
    NGDB::LCaseFactoryImpl f(handle);
    return f.FindByUID(Uid(1));
}

TEST_P(RepoEngineTest, CaseQuarrelsSkipTheCasesOwnAndLinkAndUnlink)
{
    SeedUsersAndQuarrels(*this);
    QVFC::TPtr<QVDB::ICase> c = CaseOne(m_handle);
    ASSERT_TRUE(c);
    std::vector<QVDB::SQuarrelEntry> quarrels;
    c->GetQuarrels(quarrels);
    // Of the links (10, 1), (11, 1) and (12, 2), the last belongs to case 2 and quarrel 11 is
    // dropped for its type 1, which leaves 10.
    ASSERT_EQ(quarrels.size(), 1u);
    EXPECT_EQ(quarrels[0].uid, Uid(10));
    EXPECT_EQ(quarrels[0].name, "Team");

    // Quarrel 12 is still linked to case 2 at this point: a quarrel may serve several cases.
    EXPECT_TRUE(c->AddQuarrel(Uid(12)));
    EXPECT_TRUE(c->RemoveQuarrel(Uid(10)));
    // Starting from 10 and 11, adding 12 and removing 10 leaves 11 and 12. The case's own quarrel
    // is hidden from GetQuarrels but its link is untouched.
    EXPECT_EQ(Outside("SELECT \"QC_QUID\" FROM \"QVQUARRELCASE\" WHERE \"QC_CUID\" = 1 ORDER BY 1"), "11\n12\n");
}

// The second argument of GetUsers decides where the users come from: a nonzero mask selects by the
// state in QVCASEUSER, while 0 turns to the members of the case's quarrels or, for a case open to
// all, to every user.
TEST_P(RepoEngineTest, CaseUsersByMaskLeaseAndQuarrel)
{
    SeedUsersAndQuarrels(*this);
    // Read once, so that the date seeded here can be compared exactly with the one read back at
    // the end.
    const long long now = static_cast<long long>(std::time(nullptr));
    // Ann open with a running lease, Bob open with an expired one, c offline
    // with an expired one.
    Run("INSERT INTO \"QVCASEUSER\" (\"CU_CUID\", \"CU_UUID\", \"CU_DATE\", \"CU_STATE\") VALUES (1, 1, " +
        std::to_string(now) + ", 1), (1, 2, " + std::to_string(now - 100) + ", 1), (1, 3, " +
        std::to_string(now - 100) + ", 4)");
    QVFC::TPtr<QVDB::ICase> c = CaseOne(m_handle);
    ASSERT_TRUE(c);

    std::vector<QVDB::SUserEntry> open;
    c->GetUsers(open, 1);
    // User 2 has the same state 1, but a date 100 seconds back is past the lease.
    EXPECT_EQ(UserNames(open), (std::vector<std::string>{"Ann Lee"}));
    std::vector<QVDB::SUserEntry> offline;
    c->GetUsers(offline, 4);
    // This user's date is just as old and is still returned. With both names empty, the e-mail
    // address serves as the name.
    EXPECT_EQ(UserNames(offline), (std::vector<std::string>{"c@x"})) << "offline whatever the lease";
    std::vector<QVDB::SUserEntry> members;
    c->GetUsers(members, 0);
    // User 2 is a member only through quarrel 11, so the case's own quarrel counts here although
    // GetQuarrels skips it.
    EXPECT_EQ(UserNames(members), (std::vector<std::string>{"Ann Lee", "Bob Ray"})) << "users of its quarrels";
    // Set on the object without a Store, so GetUsers must go by the member and not by the row.
    c->state = QVDB::ICase::kStateOpenToAll;
    std::vector<QVDB::SUserEntry> everyone;
    c->GetUsers(everyone, 0);
    EXPECT_EQ(everyone.size(), 3u);

    EXPECT_EQ(c->GetUserFlags(Uid(3)), 4);
    // No row for the user gives 0, the same as a row with no flags set would.
    EXPECT_EQ(c->GetUserFlags(Uid(9)), 0);

    std::vector<QVDB::SCaseUserEntry> rows;
    c->GetCaseUserData(rows);
    ASSERT_EQ(rows.size(), 3u);
    // After sorting by user, rows[0] belongs to user 1 and rows[2] to user 3.
    std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.userUid < b.userUid; });
    EXPECT_EQ(rows[0].date.GetTime(), now);
    EXPECT_EQ(rows[2].state, 4);
}

TEST_P(RepoEngineTest, CaseUsersWithDetailsAndRoles)
{
    SeedUsersAndQuarrels(*this);
    Run("INSERT INTO \"QVROLE\" (\"RL_UID\", \"RL_NAME\", \"RL_TYPE\", \"RL_STATE\") VALUES (1, 'Editor', 0, 0), "
        "(2, '<_case_implicit_2>', 1, 0)");
    // User 1 holds both roles in quarrel 10 and user 2 holds role 1 in quarrel 11. That makes
    // three rows, and dropping the one with the type 1 role leaves the two expected below.
    Run("INSERT INTO \"QVQUARRELUSERROLE\" (\"QUR_QUID\", \"QUR_UUID\", \"QUR_RLUID\") VALUES (10, 1, 1), "
        "(10, 1, 2), (11, 2, 1)");
    QVFC::TPtr<QVDB::ICase> c = CaseOne(m_handle);
    ASSERT_TRUE(c);
    std::vector<QVDB::SUserEntryEx> all;
    // A null quarrel pointer means all quarrels of the case, its own included, which is how user 2
    // gets in.
    c->GetUsersEx(all, nullptr);
    ASSERT_EQ(all.size(), 2u) << "ordinary roles only";
    std::sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.uid < b.uid; });
    EXPECT_EQ(all[0].userName, "ann");
    EXPECT_EQ(all[0].state, 'A');
    EXPECT_TRUE(all[0].loggedIn);
    EXPECT_EQ(all[0].roleName, "Editor");
    EXPECT_EQ(all[1].name, "Bob Ray");

    const QVFC::LIdent team = Uid(10);
    std::vector<QVDB::SUserEntryEx> ofTeam;
    // With quarrel 10 given, user 2's role in quarrel 11 no longer counts.
    c->GetUsersEx(ofTeam, &team);
    ASSERT_EQ(ofTeam.size(), 1u);
    EXPECT_EQ(ofTeam[0].name, "Ann Lee");
}

TEST_P(RepoEngineTest, CaseUserRowsAreAddedOneByOne)
{
    SeedUsersAndQuarrels(*this);
    QVFC::TPtr<QVDB::ICase> c = CaseOne(m_handle);
    ASSERT_TRUE(c);
    // An empty list must write no row at all.
    c->AddCaseUserData({});
    EXPECT_EQ(Outside("SELECT COUNT(*) FROM \"QVCASEUSER\""), "0\n");
    QVDB::SCaseUserEntry a;
    a.userUid = Uid(1);
    a.date = QVFC::LDate(1700000000);
    a.state = 5;
    QVDB::SCaseUserEntry b = a;
    b.userUid = Uid(2);
    b.state = 4;
    c->AddCaseUserData({a, b});
    // The entries carry no case identifier: the 1 in the first column comes from the case object
    // itself.
    EXPECT_EQ(Outside("SELECT \"CU_CUID\", \"CU_UUID\", \"CU_DATE\", \"CU_STATE\" FROM \"QVCASEUSER\" ORDER BY 2"),
              "1|1|1700000000|5\n1|2|1700000000|4\n");
}

TEST_P(RepoEngineTest, CaseStoreAndDelete)
{
    SeedUsersAndQuarrels(*this);
    QVFC::TPtr<QVDB::ICase> c = CaseOne(m_handle);
    ASSERT_TRUE(c);
    // The apostrophe has to reach the row unchanged, without ending the SQL text early.
    c->name = "It's renamed";
    c->state = 4;
    // The year counts from 1900 and the month from 0, so 130, 0, 2 is 2 January 2030. The final -1
    // leaves daylight saving to be worked out.
    c->estStart = QVFC::LDate(2030 - 1900, 0, 2, 3, 4, 5, -1);
    EXPECT_TRUE(c->Store(0));
    EXPECT_EQ(Outside("SELECT \"C_NAME\", \"C_STATE\", \"C_ESTSTART\" FROM \"QVCASE\" WHERE \"C_UID\" = 1"),
              "It's renamed|4|2030-01-02 03:04:05\n");

    QVFC::TPtr<QVDB::ICase> gone = new NGDB::LCaseImpl(m_handle);
    gone->uid = Uid(99);
    // Store on a case only updates, so identifier 99 yields false instead of a new row.
    EXPECT_FALSE(gone->Store(0)) << "no row to update";

    EXPECT_TRUE(c->Delete());
    EXPECT_EQ(Outside("SELECT \"C_UID\" FROM \"QVCASE\""), "2\n");
}

// The three identifiers have different values, 3, 4 and 8, so a copy that mixed up two of them
// would show.
TEST_P(RepoEngineTest, CaseCopyTakesEveryField)
{
    NGDB::LCaseImpl from(m_handle);
    from.uid = Uid(3);
    from.name = "N";
    from.beuid = Uid(4);
    from.number = "7";
    from.actEnd = QVFC::LDate(12345);
    from.comment = "c";
    from.state = 2;
    from.ruid = Uid(8);
    from.catalog = "cat";
    QVFC::TPtr<QVDB::ICase> to = new NGDB::LCaseImpl(m_handle);
    to->CopyFrom(static_cast<const QVDB::ICase&>(from));
    EXPECT_EQ(to->uid, Uid(3));
    EXPECT_EQ(to->name, "N");
    EXPECT_EQ(to->beuid, Uid(4));
    EXPECT_EQ(to->actEnd.GetTime(), 12345);
    EXPECT_EQ(to->ruid, Uid(8));
    EXPECT_EQ(to->catalog, "cat");
    EXPECT_EQ(to->state, 2);
}

TEST_P(RepoEngineTest, BusinessMembersAndDelete)
{
    SeedUsersAndQuarrels(*this);
    Run("INSERT INTO \"QVBUSINESSENTITY\" (\"BE_NAME\", \"BE_DISPLAYNAME\", \"BE_BILLABLE\") VALUES ('Firm', "
        "'Firm', TRUE), ('Other', 'Other', TRUE)");
    Run("INSERT INTO \"QVBUSINESSENTITYUSER\" (\"BEU_BEUID\", \"BEU_UUID\") VALUES (1, 1), (1, 2), (2, 3)");
    Run("INSERT INTO \"QVBUSINESSUSERROLE\" (\"BUR_BEUID\", \"BUR_UUID\", \"BUR_RLUID\") VALUES (1, 2, 5)");
    // User 2 holds role 5 in firm 1 and role 5 grants this permission, so the search has to follow
    // both tables to find that user.
    Run("INSERT INTO \"QVROLEPERMISSION\" (\"RP_RLUID\", \"RP_SUID\", \"RP_PMUID\", \"RP_STATE\") VALUES "
        "(5, 'TM', 'ADM', 1)");
    NGDB::LBusinessFactoryImpl f(m_handle);
    QVFC::TPtr<QVDB::IBusiness> b = f.FindByUID(Uid(1));
    ASSERT_TRUE(b);
    std::vector<QVDB::SUserEntry> users;
    b->GetUsers(users);
    EXPECT_EQ(UserNames(users), (std::vector<std::string>{"Ann Lee", "Bob Ray"}));
    std::vector<QVDB::SUserEntry> admins;
    b->GetUsersWithPerm("TM", "ADM", admins);
    EXPECT_EQ(UserNames(admins), (std::vector<std::string>{"Bob Ray"}));
    std::vector<QVDB::SUserEntry> none;
    // Pasted into the statement as it stands, this text would make the condition true for other
    // rows. An empty result shows it is compared as one plain value.
    b->GetUsersWithPerm("TM' OR '1'='1", "ADM", none);
    EXPECT_TRUE(none.empty());

    // Store returns false for a business and leaves the row alone; changes go through the
    // factory's Replace.
    EXPECT_FALSE(b->Store(0));
    EXPECT_EQ(Outside("SELECT \"BE_NAME\" FROM \"QVBUSINESSENTITY\" WHERE \"BE_UID\" = 1"), "Firm\n");
    EXPECT_TRUE(b->Delete());
    EXPECT_EQ(Outside("SELECT \"BE_UID\" FROM \"QVBUSINESSENTITY\""), "2\n");
}

}  // namespace
}  // namespace ngdbtest
