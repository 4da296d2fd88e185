// The repository procedures' cases, run on SQLite and on PostgreSQL: the
// including file names the fixture ProcTest, with m_db and Sql (the outside
// reader; statements quote names so that both engines read them alike).
#include "repository/manager/repositoryprocs.h"
#include "repository/manager/repositoryquerysets.h"

#include <string>

namespace {

using namespace NGRepos;

// Calls the SP_ procedures through a CRepositoryManager and checks the rows they leave with Sql,
// which reads the database outside m_db. SetUp writes the users, the business and the cases, whose
// keys the tests then name as plain numbers. A new repository already holds roles 1 to 6, so the
// first role a test makes is 7 and later ones count on from there; making another role early in a
// test shifts the numbers expected after it. PutLease and Lease write and read rows of QVCASEUSER,
// whose state is a sum of flags.
class ProcCases : public ProcTest {
protected:
    void SetUp() override {
        ProcTest::SetUp();
        // A skip or a fatal failure in the base SetUp returns from that function alone, so it has
        // to be asked for here before m_db is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        // Users 1 to 3, business 1 owning cases 1 and 2.
        ASSERT_TRUE(m_db->RunStatement(
            "INSERT INTO \"QVUSER\" (\"U_LASTNAME\", \"U_FIRSTNAME\", \"U_USERNAME\", \"U_PASSWORD\", \"U_GUID\") "
            "VALUES ('A', 'a', 'ua', 'x', 'g1'), ('B', 'b', 'ub', 'x', 'g2'), ('C', 'c', 'uc', 'x', 'g3')"));
        // PostgreSQL takes no integer for a boolean column and SQLite stores booleans as integers,
        // hence the two spellings of the billable value.
        ASSERT_TRUE(m_db->RunStatement(
            "INSERT INTO \"QVBUSINESSENTITY\" (\"BE_NAME\", \"BE_ADDRESS1\", \"BE_SUBURB\", \"BE_CITY\", "
            "\"BE_POSTCODE\", \"BE_COUNTRY\", \"BE_DISPLAYNAME\", \"BE_TYPE\", \"BE_BILLABLE\", \"BE_QVC_BEUID\") "
            "VALUES ('Firm', 'a', 's', 'c', 'p', 'AU', 'Firm', 'F', " +
            std::string(m_db->GetDialect().GetEngine() == ado::Engine::Postgres ? "true" : "1") + ", 'q')"));
        // C_BEUID 1 relies on the business above having been given the first key, so the inserts
        // must keep this order.
        ASSERT_TRUE(m_db->RunStatement(
            "INSERT INTO \"QVCASE\" (\"C_BEUID\", \"C_NUMBER\", \"C_NAME\", \"C_COUNTRY\", \"C_STATE\", \"C_RUID\") "
            "VALUES (1, 'N1', 'One', 'AU', 0, 1), (1, 'N2', 'Two', 'AU', 0, 1)"));
    }
    std::string Count(const std::string& table, const std::string& where = "1 = 1") {
        return Sql("SELECT count(*) FROM \"" + table + "\" WHERE " + where);
    }
    // Gives the state and a line end, or an empty string when there is no row: "0\n" is a row
    // without flags, "" is no row at all.
    std::string Lease(int caseId, int user) {
        return Sql("SELECT \"CU_STATE\" FROM \"QVCASEUSER\" WHERE \"CU_CUID\" = " + std::to_string(caseId) +
                   " AND \"CU_UUID\" = " + std::to_string(user));
    }
    // Counts the age in seconds back from the database's clock: at 1000000 an age of 100 is stored
    // as 999900. A failing ASSERT leaves just this helper, so the test runs on, already marked as
    // failed.
    void PutLease(int caseId, int user, int32_t age, int state) {
        const int32_t now = GetRepositorySqlTime(m_db.get());
        ASSERT_TRUE(m_db->RunStatement("INSERT INTO \"QVCASEUSER\" VALUES (" + std::to_string(caseId) + ", " +
                                       std::to_string(user) + ", " + std::to_string(now - age) + ", " +
                                       std::to_string(state) + ")"));
    }
    // A new manager for each call, so what one call knows of an earlier one has to come from the
    // database.
    CRepositoryManager Manager() { return CRepositoryManager(m_db.get()); }
};

TEST_F(ProcCases, BusinessUserGetsTheDefaultRoleOnce) {
    // The user comes first and the business second: the row below reads business 1, user 2,
    // default role 6.
    EXPECT_TRUE(Manager().SP_ADDBUSINESSUSER(2, 1));
    EXPECT_EQ(Sql("SELECT \"BUR_BEUID\", \"BUR_UUID\", \"BUR_RLUID\" FROM \"QVBUSINESSUSERROLE\""), "1|2|6\n");
    EXPECT_TRUE(Manager().SP_ADDBUSINESSUSER(2, 1));  // already a member: nothing changes
    EXPECT_EQ(Count("QVBUSINESSENTITYUSER"), "1\n");
    EXPECT_EQ(Count("QVBUSINESSUSERROLE"), "1\n");
    EXPECT_TRUE(Manager().SP_REMOVEBUSINESSUSER(2, 1));
    EXPECT_EQ(Count("QVBUSINESSENTITYUSER"), "0\n");
    EXPECT_EQ(Count("QVBUSINESSUSERROLE"), "1\n");  // the roles stay
    EXPECT_TRUE(Manager().SP_REMOVEBUSINESSUSER(2, 1));
}

TEST_F(ProcCases, ImplicitBusinessRoleIsMadeOnceAndNamedByItself) {
    // Here the business comes first, then the user.
    const uint32_t role = Manager().SP_GETIMPLICITBUSINESSROLE(1, 3);
    EXPECT_EQ(role, 7u);
    EXPECT_EQ(Sql("SELECT \"RL_NAME\", \"RL_TYPE\", \"RL_STATE\" FROM \"QVROLE\" WHERE \"RL_UID\" = 7"),
              "<_business_implicit_7>|1|0\n");
    // The second call must find role 7 again. The seven roles counted below are the six of a new
    // repository and this one.
    EXPECT_EQ(Manager().SP_GETIMPLICITBUSINESSROLE(1, 3), 7u);
    EXPECT_EQ(Count("QVROLE"), "7\n");
    EXPECT_EQ(Count("QVBUSINESSUSERROLE", "\"BUR_UUID\" = 3"), "1\n");
}

TEST_F(ProcCases, FirstCaseUserMakesTheImplicitQuarrel) {
    // User 1 has an ordinary role (Power User) and an implicit role with one
    // permission in the case's business.
    ASSERT_TRUE(m_db->RunStatement("INSERT INTO \"QVBUSINESSUSERROLE\" VALUES (1, 1, 2)"));
    const uint32_t businessRole = Manager().SP_GETIMPLICITBUSINESSROLE(1, 1);
    ASSERT_EQ(businessRole, 7u);
    ASSERT_TRUE(m_db->RunStatement("INSERT INTO \"QVROLEPERMISSION\" VALUES (7, 'TM', 'HOD', 1)"));

    ASSERT_TRUE(Manager().SP_ADDCASEUSER(1, 1));
    EXPECT_EQ(Sql("SELECT \"Q_UID\", \"Q_NAME\", \"Q_TYPE\" FROM \"QVQUARREL\""), "1|<_case_implicit_1>|1\n");
    EXPECT_EQ(Sql("SELECT \"QC_QUID\", \"QC_CUID\" FROM \"QVQUARRELCASE\""), "1|1\n");
    EXPECT_EQ(Sql("SELECT \"QU_QUID\", \"QU_UUID\" FROM \"QVQUARRELUSER\""), "1|1\n");
    // Role 2 is carried over as it is. The implicit business role 7 is not shared with the case
    // but gets a counterpart, role 8, with its own copy of the permission row.
    EXPECT_EQ(Sql("SELECT \"QUR_RLUID\" FROM \"QVQUARRELUSERROLE\" ORDER BY \"QUR_RLUID\""), "2\n8\n");
    EXPECT_EQ(Sql("SELECT \"RL_NAME\", \"RL_TYPE\" FROM \"QVROLE\" WHERE \"RL_UID\" = 8"), "<_case_implicit_8>|1\n");
    EXPECT_EQ(Sql("SELECT \"RP_RLUID\", \"RP_SUID\", \"RP_PMUID\", \"RP_STATE\" FROM \"QVROLEPERMISSION\" WHERE "
                  "\"RP_RLUID\" = 8"),
              "8|TM|HOD|1\n");
    EXPECT_EQ(Manager().SP_GETIMPLICITCASEROLE(1, 1), 8u);

    // Again: a member already, nothing changes.
    ASSERT_TRUE(Manager().SP_ADDCASEUSER(1, 1));
    EXPECT_EQ(Count("QVQUARRELUSERROLE"), "2\n");
    // A user with no role in the business gets the default role.
    ASSERT_TRUE(Manager().SP_ADDCASEUSER(1, 2));
    // The second user joins the quarrel made for the first, and gets role 6 and an implicit role
    // of its own, 9, the next key after 8.
    EXPECT_EQ(Count("QVQUARREL"), "1\n");
    EXPECT_EQ(Sql("SELECT \"QUR_RLUID\" FROM \"QVQUARRELUSERROLE\" WHERE \"QUR_UUID\" = 2 ORDER BY \"QUR_RLUID\""),
              "6\n9\n");
}

TEST_F(ProcCases, FailingCaseUserLeavesNothingBehind) {
    // User 40 does not exist: its quarrel membership breaks a foreign key
    // after the implicit quarrel was made, and the whole call is undone.
    EXPECT_FALSE(Manager().SP_ADDCASEUSER(2, 40));
    EXPECT_EQ(Count("QVQUARREL"), "0\n");
    EXPECT_EQ(Count("QVQUARRELCASE"), "0\n");
    EXPECT_EQ(Count("QVROLE"), "6\n");
    // Nothing is held over: the next call works.
    EXPECT_TRUE(Manager().SP_ADDCASEUSER(2, 3));
    EXPECT_EQ(Count("QVQUARRELUSER"), "1\n");
}

TEST_F(ProcCases, RemovingTheLastCaseUserRemovesTheQuarrel) {
    // Neither user has a business role, so both get role 6 and an implicit role each: 7 for user
    // 1, 8 for user 2.
    ASSERT_TRUE(Manager().SP_ADDCASEUSER(1, 1));
    ASSERT_TRUE(Manager().SP_ADDCASEUSER(1, 2));
    ASSERT_TRUE(m_db->RunStatement("INSERT INTO \"QVROLEPERMISSION\" VALUES (7, 'TM', 'AOD', 1)"));
    EXPECT_TRUE(Manager().SP_REMOVECASEUSER(1, 1));
    EXPECT_EQ(Count("QVROLE", "\"RL_UID\" = 7"), "0\n");  // user 1's implicit role and its permissions
    EXPECT_EQ(Count("QVROLEPERMISSION", "\"RP_RLUID\" = 7"), "0\n");
    EXPECT_EQ(Count("QVQUARRELUSER"), "1\n");
    EXPECT_EQ(Count("QVQUARREL"), "1\n");
    // User 2 without an implicit role: only the quarrel rows go.
    ASSERT_TRUE(m_db->RunStatement("DELETE FROM \"QVQUARRELUSERROLE\" WHERE \"QUR_RLUID\" = 8"));
    ASSERT_TRUE(m_db->RunStatement("DELETE FROM \"QVROLE\" WHERE \"RL_UID\" = 8"));
    // The user comes first here, the reverse of SP_ADDCASEUSER: user 2 leaves case 1. As the last
    // member, it takes the quarrel with it, while the shared role 6 stays.
    EXPECT_TRUE(Manager().SP_REMOVECASEUSER(2, 1));
    EXPECT_EQ(Count("QVQUARREL"), "0\n");
    EXPECT_EQ(Count("QVROLE"), "6\n");
    EXPECT_EQ(Count("QVQUARRELUSERROLE"), "0\n");
    // A case without an implicit quarrel has nothing to remove.
    EXPECT_TRUE(Manager().SP_REMOVECASEUSER(2, 2));
}

TEST_F(ProcCases, SetFlagsReplacesTheRowsFlags) {
    // The flags are the middle argument. Flags of 0 are refused and make no row.
    EXPECT_FALSE(Manager().SP_SETCASEFLAGS(1, 0, 1));
    EXPECT_EQ(Count("QVCASEUSER"), "0\n");
    EXPECT_TRUE(Manager().SP_SETCASEFLAGS(1, 8, 1));
    EXPECT_EQ(Lease(1, 1), "8\n");
    // Replaced, not added: 8 followed by 1 gives 1, where a union would give 9.
    EXPECT_TRUE(Manager().SP_SETCASEFLAGS(1, 1, 1));
    EXPECT_EQ(Lease(1, 1), "1\n");
    const int32_t now = GetRepositorySqlTime(m_db.get());
    const std::string date = Sql("SELECT \"CU_DATE\" FROM \"QVCASEUSER\"");
    EXPECT_LE(std::abs(std::stoi(date) - now), 5);
}

TEST_F(ProcCases, ExclusiveHolderGivingBackClearsOfflineEverywhere) {
    PutLease(1, 1, 100, 9);
    PutLease(1, 2, 100, 5);
    PutLease(2, 2, 100, 4);  // another case
    // The order is flags, user, case. User 1 gives back 8, so 9 becomes 1; that also takes the
    // offline flag 4 from the case's other rows, so user 2's 5 becomes 1.
    EXPECT_TRUE(Manager().SP_RESETCASEFLAGS(8, 1, 1));
    EXPECT_EQ(Lease(1, 1), "1\n");
    EXPECT_EQ(Lease(1, 2), "1\n");
    EXPECT_EQ(Lease(2, 2), "4\n");
    const int32_t now = GetRepositorySqlTime(m_db.get());
    EXPECT_LE(std::abs(std::stoi(Sql("SELECT \"CU_DATE\" FROM \"QVCASEUSER\" WHERE \"CU_UUID\" = 1")) - now), 5);
    // Taking 9 from a state of 1 leaves no flag, and the caller's row is deleted.
    EXPECT_TRUE(Manager().SP_RESETCASEFLAGS(9, 1, 1));
    EXPECT_EQ(Lease(1, 1), "");
    EXPECT_TRUE(Manager().SP_RESETCASEFLAGS(0, 2, 1));  // flags 0 deletes the row
    EXPECT_EQ(Lease(1, 2), "");
    EXPECT_TRUE(Manager().SP_RESETCASEFLAGS(1, 3, 1));  // no row
}

TEST_F(ProcCases, ExclusiveHolderAlsoOfflineKeepsItsOwnOfflineFlag) {
    PutLease(1, 1, 100, 12);
    PutLease(1, 2, 100, 4);
    EXPECT_TRUE(Manager().SP_RESETCASEFLAGS(8, 1, 1));
    // Another user's row that loses its last flag stays with state 0; compare the caller's row in
    // the test above, which is deleted. The holder's own 12 loses just the 8.
    EXPECT_EQ(Lease(1, 2), "0\n");
    EXPECT_EQ(Lease(1, 1), "4\n");
}

TEST_F(ProcCases, RenewalRemovesStaleLeasesButNotOfflineOnes) {
    PutLease(2, 2, 100, 1);   // stale, open
    PutLease(2, 3, 100, 12);  // stale, offline
    PutLease(1, 1, 20, 1);    // the caller's, fresh
    // Makes the caller's lease 25 seconds old: within the time-out of 30, yet too old to pass the
    // 5 second check below unless the renewal wrote a new date.
    ASSERT_TRUE(m_db->RunStatement("UPDATE \"QVCASEUSER\" SET \"CU_DATE\" = \"CU_DATE\" - 5 WHERE \"CU_UUID\" = 1"));
    // The call names case 1, but the stale lease it clears belongs to case 2.
    EXPECT_TRUE(Manager().SP_RENEWCASELEASE(1, 1, 30));
    EXPECT_EQ(Lease(2, 2), "");
    EXPECT_EQ(Lease(2, 3), "12\n");
    const int32_t now = GetRepositorySqlTime(m_db.get());
    EXPECT_LE(std::abs(std::stoi(Sql("SELECT \"CU_DATE\" FROM \"QVCASEUSER\" WHERE \"CU_UUID\" = 1")) - now), 5);
}

TEST_F(ProcCases, ExclusiveOpenWaitsOutFreshAndOfflineLeases) {
    struct SCase {
        int32_t age;
        int state;
        bool opens;
    };
    // The offline flag alone (4) blocks at 500 seconds, while 12, exclusive and offline, blocks at
    // 10 seconds but no longer at 31.
    for (const SCase& c : {SCase{31, 1, true}, SCase{10, 1, false}, SCase{500, 4, false}, SCase{10, 12, false},
                           SCase{31, 12, true}}) {
        // A round that opened the case left user 1's row behind, which would spoil the next round.
        ASSERT_TRUE(m_db->RunStatement("DELETE FROM \"QVCASEUSER\""));
        PutLease(1, 2, c.age, c.state);
        EXPECT_EQ(OpenCaseExclusive(m_db.get(), 1, 1), c.opens) << c.age << " " << c.state;
        // A refused open must not leave a row for the caller.
        EXPECT_EQ(Lease(1, 1), c.opens ? "8\n" : "") << c.age << " " << c.state;
    }
    // The holder's own row is updated in place.
    ASSERT_TRUE(m_db->RunStatement("DELETE FROM \"QVCASEUSER\""));
    PutLease(1, 1, 40, 1);
    EXPECT_TRUE(OpenCaseExclusive(m_db.get(), 1, 1));
    EXPECT_EQ(Count("QVCASEUSER"), "1\n");
    EXPECT_EQ(Lease(1, 1), "8\n");
}

}  // namespace
