// The case's exclusive lock and the operations on the repository's
// procedures, on both engines, read back with the engine's own tool.
#include "repofixture.h"

#include "repository/business/entities.h"
#include "repository/business/factories.h"

#include <ctime>

namespace ngdbtest {
namespace {

// Gives a Unix time as decimal text, ready to be joined into an INSERT. The tests use
// Seconds(-100) for a row whose lease has run out and Seconds(0) for one still current.
std::string Seconds(long long offset)
{
    return std::to_string(static_cast<long long>(std::time(nullptr)) + offset);
}

// Case 1 (state as given), users 1 and 2.
QVFC::TPtr<QVDB::ICase> LockFixture(RepoEngineTest& t, const QVFC::TPtr<NGDB::IDatabase>& handle, int state)
{
    // The insert names no identifier, so the lookup below relies on the engine giving 1 to the
    // first case row. Call this once per test, before another row goes into QVCASE.
    t.Run("INSERT INTO \"QVCASE\" (\"C_BEUID\", \"C_NUMBER\", \"C_NAME\", \"C_STATE\", \"C_RUID\") VALUES (1, '1', "
          "'One', " +
          std::to_string(state) + ", 0)");
    NGDB::LCaseFactoryImpl f(handle);
    return f.FindByUID(Uid(1));
}

TEST_P(RepoEngineTest, LockOfALockedCaseTouchesNothing)
{
    // State 4 is the bit a successful Lock adds, as the next test shows when 2 becomes 6. The case
    // therefore counts as locked although no user row names a holder.
    QVFC::TPtr<QVDB::ICase> c = LockFixture(*this, m_handle, 4);
    ASSERT_TRUE(c);
    QVFC::LIdent user = Uid(1);
    EXPECT_EQ(c->Lock(user), NGDB::LCaseImpl::kLockAlreadyLocked);
    EXPECT_EQ(Outside("SELECT \"C_STATE\" FROM \"QVCASE\""), "4\n");
    EXPECT_EQ(Outside("SELECT COUNT(*) FROM \"QVCASEUSER\""), "0\n");
}

TEST_P(RepoEngineTest, LockClearsExpiredOpensAndMarksTheHolder)
{
    // State 2 is a bit that has nothing to do with the lock and must survive it: locking gives 2 +
    // 4 = 6, and unlocking takes the 4 away and leaves 2.
    QVFC::TPtr<QVDB::ICase> c = LockFixture(*this, m_handle, 2);
    ASSERT_TRUE(c);
    // User 2 opened the case long ago and stopped renewing.
    Run("INSERT INTO \"QVCASEUSER\" (\"CU_CUID\", \"CU_UUID\", \"CU_DATE\", \"CU_STATE\") VALUES (1, 2, " +
        Seconds(-100) + ", 1)");
    QVFC::LIdent user = Uid(1);
    EXPECT_EQ(c->Lock(user), NGDB::LCaseImpl::kLockTaken);
    EXPECT_EQ(Outside("SELECT \"C_STATE\" FROM \"QVCASE\""), "6\n");
    // User 2's row was 100 seconds old and had to go before the lock could be granted. The one row
    // left is the holder's, marked with flag 8.
    EXPECT_EQ(Outside("SELECT \"CU_UUID\", \"CU_STATE\" FROM \"QVCASEUSER\" ORDER BY 1"), "1|8\n");
    EXPECT_EQ(c->GetUserFlags(user), 8);

    EXPECT_TRUE(c->Unlock(user));
    EXPECT_EQ(Outside("SELECT \"C_STATE\" FROM \"QVCASE\""), "2\n");
    EXPECT_EQ(Outside("SELECT COUNT(*) FROM \"QVCASEUSER\""), "0\n") << "nothing left of the holder's row";
    EXPECT_TRUE(c->Unlock(user)) << "an unlocked case stays unlocked";
}

TEST_P(RepoEngineTest, LockRefusedWhileAnotherUserHasItOpen)
{
    QVFC::TPtr<QVDB::ICase> c = LockFixture(*this, m_handle, 0);
    ASSERT_TRUE(c);
    // The same row as in the expired case, but dated now, so its lease still holds and must block
    // user 1.
    Run("INSERT INTO \"QVCASEUSER\" (\"CU_CUID\", \"CU_UUID\", \"CU_DATE\", \"CU_STATE\") VALUES (1, 2, " +
        Seconds(0) + ", 1)");
    QVFC::LIdent user = Uid(1);
    EXPECT_EQ(c->Lock(user), NGDB::LCaseImpl::kLockOpenByOther);
    EXPECT_EQ(Outside("SELECT \"C_STATE\" FROM \"QVCASE\""), "0\n") << "the lock bit is not kept";
    // A refused Lock leaves the other user's row as it was and adds none for the user who asked.
    EXPECT_EQ(Outside("SELECT \"CU_UUID\", \"CU_STATE\" FROM \"QVCASEUSER\""), "2|1\n");
}

TEST_P(RepoEngineTest, LockOfACaseWithoutARowFails)
{
    // Built directly instead of through the factory, because there is no row to find. The uid set
    // by hand gives Lock something to look for, and the result must differ from the one for a case
    // that is already locked.
    QVFC::TPtr<QVDB::ICase> c = new NGDB::LCaseImpl(m_handle);
    c->uid = Uid(42);
    QVFC::LIdent user = Uid(1);
    EXPECT_EQ(c->Lock(user), NGDB::LCaseImpl::kLockFailed);
    EXPECT_EQ(Outside("SELECT COUNT(*) FROM \"QVCASEUSER\""), "0\n");
}

TEST_P(RepoEngineTest, UserFlagsAndLeaseRenewal)
{
    QVFC::TPtr<QVDB::ICase> c = LockFixture(*this, m_handle, 0);
    ASSERT_TRUE(c);
    // An offline row never expires; an expired open one goes.
    Run("INSERT INTO \"QVCASEUSER\" (\"CU_CUID\", \"CU_UUID\", \"CU_DATE\", \"CU_STATE\") VALUES (1, 2, " +
        Seconds(-100) + ", 4), (1, 3, " + Seconds(-100) + ", 1)");
    const QVFC::LIdent user = Uid(1);
    // User 1 has no row yet, so setting a flag has to create one.
    EXPECT_TRUE(c->SetUserFlags(user, 1));
    EXPECT_EQ(c->GetUserFlags(user), 1);
    EXPECT_TRUE(c->RenewLease(user));
    // Users 2 and 3 have rows of the same age, and only the flag decides: 4 stays, 1 goes. The
    // check comes after both SetUserFlags and RenewLease, so it does not tell which of them
    // removed user 3.
    EXPECT_EQ(Outside("SELECT \"CU_UUID\", \"CU_STATE\" FROM \"QVCASEUSER\" ORDER BY 1"), "1|1\n2|4\n");
    EXPECT_TRUE(c->ResetUserFlags(user, 1));
    EXPECT_EQ(c->GetUserFlags(user), 0);
}

}  // namespace
}  // namespace ngdbtest

namespace ngdbtest {
namespace {

TEST_P(RepoEngineTest, MembersOfBusinessesAndCasesThroughTheProcedures)
{
    // The role has to exist before AddUser, which gives a new member this role. As the first role
    // row it gets identifier 1, the last number in the "1|7|1" expected below.
    Run("INSERT INTO \"QVROLE\" (\"RL_NAME\", \"RL_TYPE\", \"RL_STATE\") VALUES ('External User', 0, 1)");
    Run("INSERT INTO \"QVUSER\" (\"U_UID\", \"U_LASTNAME\", \"U_FIRSTNAME\", \"U_USERNAME\") VALUES (7, 'Doe', "
        "'Jo', 'jo')");
    Run("INSERT INTO \"QVBUSINESSENTITY\" (\"BE_NAME\", \"BE_DISPLAYNAME\", \"BE_BILLABLE\") VALUES ('Firm', "
        "'Firm', TRUE)");
    QVFC::TPtr<QVDB::ICase> c = LockFixture(*this, m_handle, 0);
    ASSERT_TRUE(c);
    NGDB::LBusinessFactoryImpl firms(m_handle);
    QVFC::TPtr<QVDB::IBusiness> firm = firms.FindByUID(Uid(1));
    ASSERT_TRUE(firm);

    const QVFC::LIdent user = Uid(7);
    EXPECT_TRUE(firm->AddUser(user));
    EXPECT_TRUE(firm->AddUser(user)) << "a member already";
    // The exact text also proves that the second AddUser wrote nothing, since a duplicate would
    // show as a second line. The same holds for the role row.
    EXPECT_EQ(Outside("SELECT \"BEU_BEUID\", \"BEU_UUID\" FROM \"QVBUSINESSENTITYUSER\""), "1|7\n");
    EXPECT_EQ(Outside("SELECT \"BUR_BEUID\", \"BUR_UUID\", \"BUR_RLUID\" FROM \"QVBUSINESSUSERROLE\""), "1|7|1\n");
    EXPECT_TRUE(firm->RemoveUser(user));
    EXPECT_EQ(Outside("SELECT COUNT(*) FROM \"QVBUSINESSENTITYUSER\""), "0\n");

    EXPECT_TRUE(c->AddUser(user));
    // The case was inserted with plain SQL and has no quarrel, so AddUser must supply one. The
    // join follows user 7 through QVQUARRELUSER to the quarrel and from there to case 1. Type 1
    // marks a quarrel that stands for a case.
    EXPECT_EQ(Outside("SELECT \"Q_TYPE\" FROM \"QVQUARREL\", \"QVQUARRELUSER\", \"QVQUARRELCASE\" WHERE \"Q_UID\" = "
                      "\"QU_QUID\" AND \"Q_UID\" = \"QC_QUID\" AND \"QC_CUID\" = 1 AND \"QU_UUID\" = 7"),
              "1\n")
        << "the user belongs to the case's own quarrel";
    std::vector<QVDB::SUserEntry> members;
    c->GetUsers(members, 0);
    ASSERT_EQ(members.size(), 1u);
    EXPECT_EQ(members[0].uid, user);
    // The name is put together from first name and last name, in that order; the user name 'jo'
    // plays no part.
    EXPECT_EQ(members[0].name, "Jo Doe");
    EXPECT_TRUE(c->RemoveUser(user));
    EXPECT_EQ(Outside("SELECT COUNT(*) FROM \"QVQUARRELUSER\""), "0\n");
}

}  // namespace
}  // namespace ngdbtest
