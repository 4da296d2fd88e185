// The repository user's own statements on both engines: its row, its
// memberships, its cases with their flags, its roles and permissions and
// its preferences, read back with the engine's own tool.
#include "repofixture.h"

#include "repository/business/entities.h"
#include "repository/business/user.h"
#include "repository/firebird/exception.h"
#include "repository/firebird/tests/missingcase.h"

#include <algorithm>
#include <ctime>

namespace ngdbtest {
namespace {

// Runs LUserImpl against rows put in with plain SQL and checks both its answers and, through
// Outside, what it left in the tables. Most tests call SeedUsersAndCases first and then address a
// user by number through User. The expected numbers depend on that seed and on the order in which
// rows are inserted. Times go into the SQL as whole seconds since the epoch, made here as text; a
// negative offset gives a moment in the past.
std::string Now(long long offset = 0)
{
    return std::to_string(static_cast<long long>(std::time(nullptr)) + offset);
}

// Users 1 ann, 2 bob, 3 cy; cases 1 One, 2 Two (open to all), 3 Three
// (held), 4 Four; quarrels 10 (type 0: ann, cases 1 and 2), 11 (type 1,
// case 1's own: ann), 12 (type 0: bob, case 4).
void SeedUsersAndCases(RepoEngineTest& t)
{
    // No U_UID is given: the tests count on the engine numbering the rows 1, 2, 3 in this order.
    // The same holds for the cases below, so a new row belongs at the end.
    t.Run("INSERT INTO \"QVUSER\" (\"U_LASTNAME\", \"U_FIRSTNAME\", \"U_EMAIL\", \"U_USERNAME\", \"U_PASSWORD\", "
          "\"U_STATE\", \"U_LOGGEDIN\") VALUES ('Lee', 'Ann', 'a@x', 'ann', 'pw', 'A', 1), "
          "('Ray', 'Bob', 'b@x', 'bob', 'pw', 'A', 1), ('Yu', 'Cy', 'c@x', 'cy', 'pw', 'A', 0)");
    // C_STATE 2 is what makes Two open to all, and 4 is what makes Three held.
    t.Run("INSERT INTO \"QVCASE\" (\"C_BEUID\", \"C_NUMBER\", \"C_NAME\", \"C_LOCATION\", \"C_STATE\", \"C_RUID\", "
          "\"C_CATALOG\") VALUES (1, 'N1', 'One', 'L1', 0, 0, 'cat1'), (1, 'N2', 'Two', 'L2', 2, 0, 'cat2'), "
          "(1, 'N3', 'Three', 'L3', 4, 0, 'cat3'), (1, 'N4', 'Four', 'L4', 0, 0, 'cat4')");
    // Quarrels get explicit numbers from 10 up, so they can't be mistaken for case or user numbers
    // in a result.
    t.Run("INSERT INTO \"QVQUARREL\" (\"Q_UID\", \"Q_NAME\", \"Q_TYPE\") VALUES (10, 'Team', 0), "
          "(11, '<_case_implicit_1>', 1), (12, 'Other', 0)");
    // Case 1 is in two quarrels, 10 and 11, and ann is in both, which shows whether a listing
    // repeats a case.
    t.Run("INSERT INTO \"QVQUARRELCASE\" (\"QC_QUID\", \"QC_CUID\") VALUES (10, 1), (10, 2), (11, 1), (12, 4)");
    t.Run("INSERT INTO \"QVQUARRELUSER\" (\"QU_QUID\", \"QU_UUID\") VALUES (10, 1), (11, 1), (12, 2)");
}

// Sets the number and the name by hand. The name stays ann for any number unless the caller passes
// another, so User(m_handle, 2) is bob by number only.
QVFC::TPtr<NGDB::LUserImpl> User(const QVFC::TPtr<NGDB::IDatabase>& handle, uint32_t number,
                                 const char* userName = "ann")
{
    QVFC::TPtr<NGDB::LUserImpl> user = new NGDB::LUserImpl(handle);
    user->uid = Uid(number);
    user->userName = userName;
    return user;
}

// Sorted, because the tests don't rely on the order of the list. Duplicates are kept, so a case
// listed twice fails the comparison.
std::vector<std::string> CaseNames(const std::vector<QVDB::SCaseEntry>& list)
{
    std::vector<std::string> names;
    for (const auto& e : list)
        names.push_back(e.name);
    std::sort(names.begin(), names.end());
    return names;
}

// Writes the entries in list order as service/permission:state, each followed by a space, such as
// "S/P1:3 S/P2:1 ". Where the order is not fixed, the caller has to sort the list first.
std::string Perms(const std::vector<QVDB::SPermissionEntry>& list)
{
    std::string text;
    for (const auto& e : list)
        text += std::string(e.serviceId) + "/" + std::string(e.permissionId) + ":" + std::to_string(e.state) + " ";
    return text;
}

// Makes the engine refuse rows of table whose column holds value (an SQL
// literal), as a full disk or a broken connection would refuse them.
void RefuseRows(RepoEngineTest& t, const std::string& table, const std::string& column, const std::string& value)
{
    // PostgreSQL tests the rows already there when the constraint is added, so the table must not
    // yet hold the refused value. SQLite can't add a CHECK to an existing table and gets a
    // trigger, which fires on inserts only.
    if (OnPostgres())
        t.Run("ALTER TABLE \"" + table + "\" ADD CONSTRAINT refused_" + column + " CHECK (\"" + column + "\" <> " +
              value + ")");
    else
        t.Run("CREATE TRIGGER refused_" + column + " BEFORE INSERT ON \"" + table + "\" WHEN NEW.\"" + column +
              "\" = " + value +
              " BEGIN SELECT RAISE(ABORT, 'refused'); END");
}

TEST_P(RepoEngineTest, UserRowIsStoredDeletedWithItsPrefsAndLoggedOff)
{
    SeedUsersAndCases(*this);
    QVFC::TPtr<NGDB::LUserImpl> ann = User(m_handle, 1);
    // The quote shows that values reach the SQL properly escaped or bound.
    ann->lastName = "O'Hara";
    ann->firstName = "Anne";
    ann->email = "anne@x";
    ann->userName = "anne";
    ann->password.SetText("c3RvcmVk");
    ann->country = "AU";
    ann->state = 'P';
    ann->legacyGuid = "{LEGACY}";
    EXPECT_TRUE(ann->Store());
    EXPECT_EQ(Outside("SELECT \"U_LASTNAME\", \"U_FIRSTNAME\", \"U_EMAIL\", \"U_USERNAME\", \"U_PASSWORD\", "
                      "\"U_COUNTRY\", \"U_STATE\", \"U_LEGACYGUID\" FROM \"QVUSER\" WHERE \"U_UID\" = 1"),
              "O'Hara|Anne|anne@x|anne|c3RvcmVk|AU|P|{LEGACY}\n");
    // Store changes an existing row and adds none: after the delete below, only users 2 and 3 are
    // left.
    EXPECT_FALSE(User(m_handle, 99)->Store()) << "no row to store";

    ann->Logoff();
    // Ann goes from 1 to 0, bob stays logged on, and cy was 0 from the start.
    EXPECT_EQ(Outside("SELECT \"U_LOGGEDIN\" FROM \"QVUSER\" ORDER BY \"U_UID\""), "0\n1\n0\n");

    ann->SetPref("k", "v");
    // The same key under another user, to see that Delete takes ann's preferences alone.
    User(m_handle, 2)->SetPref("k", "bob's");
    EXPECT_TRUE(ann->Delete());
    EXPECT_EQ(Outside("SELECT \"U_UID\" FROM \"QVUSER\" ORDER BY 1"), "2\n3\n");
    EXPECT_EQ(Outside("SELECT \"UP_UUID\", \"UP_VALUE\" FROM \"QVUSERPREF\""), "2|bob's\n");
}

TEST_P(RepoEngineTest, UserMembershipsOfBusinessesAndQuarrels)
{
    SeedUsersAndCases(*this);
    Run("INSERT INTO \"QVBUSINESSENTITY\" (\"BE_NAME\", \"BE_DISPLAYNAME\") VALUES ('F', 'Firm'), ('G', 'Guild')");
    // The pairs are firm, then user: ann is in firm 2 and bob in firm 1.
    Run("INSERT INTO \"QVBUSINESSENTITYUSER\" (\"BEU_BEUID\", \"BEU_UUID\") VALUES (2, 1), (1, 2)");
    QVFC::TPtr<NGDB::LUserImpl> ann = User(m_handle, 1);
    std::vector<QVDB::SBusinessEntry> firms(1);  // lists are appended to
    ann->GetBusinesses(firms);
    // The blank entry put in beforehand and the one firm of ann. The check has to stop the test,
    // as firms[1] is read next.
    ASSERT_EQ(firms.size(), 2u);
    EXPECT_EQ(firms[1].uid, Uid(2));
    // The entry carries the display name, not BE_NAME, which is G here.
    EXPECT_EQ(firms[1].name, "Guild");

    std::vector<QVDB::SQuarrelEntry> quarrels;
    // Ann is in quarrels 10 and 11; 11 has type 1 and is left out.
    ann->GetQuarrels(quarrels);
    ASSERT_EQ(quarrels.size(), 1u) << "the case's own quarrel is not listed";
    EXPECT_EQ(quarrels[0].uid, Uid(10));
    EXPECT_EQ(quarrels[0].name, "Team");
    EXPECT_TRUE(ann->AddQuarrel(Uid(12)));
    EXPECT_TRUE(ann->RemoveQuarrel(Uid(10)));
    // From 10 and 11, adding 12 and removing 10 leaves 11 and 12. The unlisted quarrel 11 is
    // untouched.
    EXPECT_EQ(Outside("SELECT \"QU_QUID\" FROM \"QVQUARRELUSER\" WHERE \"QU_UUID\" = 1 ORDER BY 1"), "11\n12\n");
}

TEST_P(RepoEngineTest, UserCasesByFlagsByQuarrelsAndOpenToAll)
{
    SeedUsersAndCases(*this);
    // Ann has flag 1 on case 1 and flag 4 on case 4. Bob has flag 4 on case 3, which must not show
    // up in ann's lists.
    Run("INSERT INTO \"QVCASEUSER\" (\"CU_CUID\", \"CU_UUID\", \"CU_DATE\", \"CU_STATE\") VALUES (1, 1, " + Now() +
        ", 1), (4, 1, " + Now() + ", 4), (3, 2, " + Now() + ", 4)");
    QVFC::TPtr<NGDB::LUserImpl> ann = User(m_handle, 1);
    std::vector<QVDB::SCaseEntry> offline;
    ann->GetCases(offline, 4);
    ASSERT_EQ(CaseNames(offline), (std::vector<std::string>{"Four"}));
    EXPECT_EQ(offline[0].number, "N4");
    EXPECT_EQ(offline[0].location, "L4");
    EXPECT_EQ(offline[0].catalog, "cat4");
    std::vector<QVDB::SCaseEntry> flagged;
    // 5 is 4 and 1 together, and one matching bit is enough: One has just the 1 and Four just the
    // 4.
    ann->GetCases(flagged, 5);
    EXPECT_EQ(CaseNames(flagged), (std::vector<std::string>{"Four", "One"}));

    // Cases of ann's quarrels and every case open to all; Two is both, and
    // listed once.
    std::vector<QVDB::SCaseEntry> all;
    // With flags 0 the rows of QVCASEUSER don't count, so Four is missing here. One is reached
    // through both 10 and 11 and still listed once.
    ann->GetCases(all, 0);
    EXPECT_EQ(CaseNames(all), (std::vector<std::string>{"One", "Two"}));
    std::vector<QVDB::SCaseEntry> bobs;
    User(m_handle, 2)->GetCases(bobs, 0);
    // Four comes from quarrel 12 and Two is open to all. Bob's flag on Three does not bring it in.
    EXPECT_EQ(CaseNames(bobs), (std::vector<std::string>{"Four", "Two"}));
}

// A case the repository does not have: each call answers as the Firebird
// back end does (one table for both), and nothing is written.
TEST_P(RepoEngineTest, AMissingCaseAnswersAsOnEveryBackEnd)
{
    // Ties the codes of this back end to the shared table at compile time: changing one side alone
    // stops the build.
    static_assert(NGDB::LUserImpl::kOpenNoCase == repotest::kMissingOpenCase);
    static_assert(NGDB::LCaseImpl::kLockFailed == repotest::kMissingLock);
    SeedUsersAndCases(*this);
    QVFC::TPtr<NGDB::LUserImpl> ann = User(m_handle, 1);
    QVFC::TPtr<NGDB::LCaseImpl> gone(new NGDB::LCaseImpl(m_handle));
    gone->uid = Uid(77);
    QVFC::LIdent who = Uid(1);
    for (const repotest::SMissingCaseRow& row : repotest::kMissingCaseRows) {
        SCOPED_TRACE(row.name);
        // A row whose call has no branch in the switch leaves this -1 as the answer.
        int32_t answer = -1;
        switch (row.call) {
        case repotest::EMissingCaseCall::eOpenCase: answer = ann->OpenCase(Uid(77)); break;
        case repotest::EMissingCaseCall::eLock: answer = gone->Lock(who); break;
        // RenewLease answers with a bool, turned into 1 or 0 to fit the number in the table.
        case repotest::EMissingCaseCall::eRenewLease: answer = gone->RenewLease(who) ? 1 : 0; break;
        }
        EXPECT_EQ(answer, row.answer);
        // Counted after every row, so that the trace names the call that wrote something.
        EXPECT_EQ(Outside("SELECT COUNT(*) FROM \"QVCASEUSER\""), "0\n");
    }
    // The refused open must not enter the user's own list either.
    EXPECT_TRUE(ann->GetOpenCases().empty());
}

TEST_P(RepoEngineTest, UserOpenCaseAnswersAndFlags)
{
    SeedUsersAndCases(*this);
    QVFC::TPtr<NGDB::LUserImpl> ann = User(m_handle, 1);
    EXPECT_EQ(ann->OpenCase(Uid(1)), NGDB::LUserImpl::kOpened);
    // The second open is told apart from the first and adds neither a row nor a list entry.
    EXPECT_EQ(ann->OpenCase(Uid(1)), NGDB::LUserImpl::kOpenAlready);
    EXPECT_EQ(ann->GetOpenCases(), (std::vector<QVFC::LIdent>{Uid(1)}));
    EXPECT_EQ(Outside("SELECT \"CU_CUID\", \"CU_UUID\", \"CU_STATE\" FROM \"QVCASEUSER\""), "1|1|1\n");
    EXPECT_EQ(ann->GetCaseFlags(Uid(1)), 1);
    // No row for the user and the case reads as no flags.
    EXPECT_EQ(ann->GetCaseFlags(Uid(4)), 0);

    EXPECT_EQ(ann->OpenCase(Uid(3)), NGDB::LUserImpl::kOpenHeld) << "case state bit 4";
    EXPECT_EQ(ann->OpenCase(Uid(77)), NGDB::LUserImpl::kOpenNoCase);

    // Case 4: bob holds it exclusively (the only row, so the first).
    Run("INSERT INTO \"QVCASEUSER\" (\"CU_CUID\", \"CU_UUID\", \"CU_DATE\", \"CU_STATE\") VALUES (4, 2, " + Now() +
        ", 9)");
    // The row is dated now, so the upkeep of expired opens leaves it alone and it refuses ann.
    EXPECT_EQ(ann->OpenCase(Uid(4)), NGDB::LUserImpl::kOpenHeld);
    // Case 2: offline for ann.
    Run("INSERT INTO \"QVCASEUSER\" (\"CU_CUID\", \"CU_UUID\", \"CU_DATE\", \"CU_STATE\") VALUES (2, 1, " + Now() +
        ", 4)");
    // Ann's own row can stand in the way too: flag 4 without an open answers kOpenOffline.
    EXPECT_EQ(ann->OpenCase(Uid(2)), NGDB::LUserImpl::kOpenOffline);
    // None of the four refusals since the last look, cases 3, 77, 4 and 2, has entered the list.
    EXPECT_EQ(ann->GetOpenCases(), (std::vector<QVFC::LIdent>{Uid(1)}));

    // Closing changes no row; a case not in the list closes as well.
    EXPECT_TRUE(ann->CloseCase(Uid(1)));
    EXPECT_TRUE(ann->CloseCase(Uid(1)));
    EXPECT_TRUE(ann->GetOpenCases().empty());
    // The list of open cases lives in the object and the flags in the table, so the 1 written by
    // OpenCase outlasts the close.
    EXPECT_EQ(ann->GetCaseFlags(Uid(1)), 1);

    EXPECT_TRUE(ann->SetCaseFlags(Uid(1), 5));
    EXPECT_EQ(ann->GetCaseFlags(Uid(1)), 5);
    // Clears the given bits only: 5 without 1 leaves 4.
    EXPECT_TRUE(ann->ResetCaseFlags(Uid(1), 1));
    EXPECT_EQ(ann->GetCaseFlags(Uid(1)), 4);
    // Zero is a special value here: it doesn't clear "no bits" but removes the row, although flag
    // 4 was still set.
    EXPECT_TRUE(ann->ResetCaseFlags(Uid(1), 0));
    EXPECT_EQ(Outside("SELECT COUNT(*) FROM \"QVCASEUSER\" WHERE \"CU_CUID\" = 1"), "0\n");
}

TEST_P(RepoEngineTest, UserOpenCaseLetsExpiredOpensGo)
{
    SeedUsersAndCases(*this);
    // Bob's exclusive open ran out a minute ago: the lease upkeep clears it.
    Run("INSERT INTO \"QVCASEUSER\" (\"CU_CUID\", \"CU_UUID\", \"CU_DATE\", \"CU_STATE\") VALUES (1, 2, " + Now(-60) +
        ", 9)");
    // The same kind of row as bob's in the test before, dated sixty seconds back. It has to go
    // before the case is judged, or the answer would be kOpenHeld; only ann's new row remains.
    EXPECT_EQ(User(m_handle, 1)->OpenCase(Uid(1)), NGDB::LUserImpl::kOpened);
    EXPECT_EQ(Outside("SELECT \"CU_UUID\", \"CU_STATE\" FROM \"QVCASEUSER\" ORDER BY 1"), "1|1\n");
}

TEST_P(RepoEngineTest, UserLeaseRenewalIsTheExclusiveOpen)
{
    SeedUsersAndCases(*this);
    QVFC::TPtr<NGDB::LUserImpl> ann = User(m_handle, 1);
    // Works without an OpenCase before it: the renewal makes the row itself.
    EXPECT_TRUE(ann->RenewCaseLease(Uid(1)));
    // Masked, so that other flags in the row don't matter.
    EXPECT_EQ(ann->GetCaseFlags(Uid(1)) & NGDB::LUserImpl::kCaseUserExclusive, NGDB::LUserImpl::kCaseUserExclusive);
    // Bob's fresh lease refuses ann's.
    Run("INSERT INTO \"QVCASEUSER\" (\"CU_CUID\", \"CU_UUID\", \"CU_DATE\", \"CU_STATE\") VALUES (4, 2, " + Now() +
        ", 1)");
    // Bob's row has flag 1 and is not exclusive, yet it is enough, since ann asks for the case to
    // herself.
    EXPECT_FALSE(ann->RenewCaseLease(Uid(4)));
}

TEST_P(RepoEngineTest, UserRolesInBusinessesAndCases)
{
    SeedUsersAndCases(*this);
    // Numbered 1, 2, 3 in this order. Type 0 is a named role and type 1 a role that only carries
    // grants.
    Run("INSERT INTO \"QVROLE\" (\"RL_NAME\", \"RL_TYPE\", \"RL_STATE\") VALUES ('Everyone', 0, 0), "
        "('Reader', 0, 0), ('Grants', 1, 0)");
    // Ann has a named role and a grant role in firm 1; the lookup must answer with 2 and pass over
    // 3.
    Run("INSERT INTO \"QVBUSINESSUSERROLE\" (\"BUR_BEUID\", \"BUR_UUID\", \"BUR_RLUID\") VALUES (1, 1, 2), (1, 1, 3)");
    // A role in a case hangs on the case's own quarrel, 11 for case 1.
    Run("INSERT INTO \"QVQUARRELUSERROLE\" (\"QUR_QUID\", \"QUR_UUID\", \"QUR_RLUID\") VALUES (11, 1, 2), (11, 1, 3)");
    QVFC::TPtr<NGDB::LUserImpl> ann = User(m_handle, 1);

    QVFC::TPtr<QVDB::IRole> role = ann->GetBusinessRole(Uid(1));
    ASSERT_TRUE(role);
    EXPECT_EQ(role->number, 2);
    EXPECT_EQ(role->name, "Reader");
    EXPECT_FALSE(ann->GetBusinessRole(Uid(9)));
    // Role 2 is exchanged for 1 and the grant role 3 stays.
    EXPECT_TRUE(ann->SetBusinessRole(Uid(1), 1));
    EXPECT_EQ(Outside("SELECT \"BUR_RLUID\" FROM \"QVBUSINESSUSERROLE\" ORDER BY 1"), "1\n3\n")
        << "only the named role changes";

    role = ann->GetCaseRole(Uid(1));
    ASSERT_TRUE(role);
    EXPECT_EQ(role->name, "Reader");
    role = ann->GetCaseRole(Uid(2));
    ASSERT_TRUE(role) << "a case open to all gives role 1";
    EXPECT_EQ(role->number, 1);
    // Case 4 is not open to all, and ann has no role there.
    EXPECT_FALSE(ann->GetCaseRole(Uid(4)));
    EXPECT_TRUE(ann->SetCaseRole(Uid(1), 1));
    EXPECT_EQ(Outside("SELECT \"QUR_RLUID\" FROM \"QVQUARRELUSERROLE\" ORDER BY 1"), "1\n3\n");
}

TEST_P(RepoEngineTest, UserPermissionsMergeAndFallBack)
{
    SeedUsersAndCases(*this);
    // The numbers 1 to 4 follow this order; roles 2, 3 and 4 are grant roles and 1 is a named one.
    Run("INSERT INTO \"QVROLE\" (\"RL_NAME\", \"RL_TYPE\", \"RL_STATE\") VALUES ('Everyone', 0, 0), "
        "('Case grants', 1, 0), ('More grants', 1, 0), ('Firm grants', 1, 0)");
    // PM_STATE 2 marks a permission as given in cases open to all: S/P1 and T/P1, but not S/P2.
    Run("INSERT INTO \"QVPERMISSION\" (\"PM_SUID\", \"PM_UID\", \"PM_NAME\", \"PM_STATE\") VALUES "
        "('S', 'P1', 'Read', 2), ('S', 'P2', 'Write', 0), ('T', 'P1', 'Print', 2)");
    // Read as role, service, permission, state. S/P1 is given by role 2 with state 1 and by role 3
    // with state 2, to show how the states are joined.
    Run("INSERT INTO \"QVROLEPERMISSION\" (\"RP_RLUID\", \"RP_SUID\", \"RP_PMUID\", \"RP_STATE\") VALUES "
        "(2, 'S', 'P1', 1), (3, 'S', 'P1', 2), (3, 'S', 'P2', 1), (4, 'T', 'P1', 1), (1, 'S', 'P2', 2)");
    // Ann: roles 2 and 3 in case 1's own quarrel; role 4 in firm 1.
    Run("INSERT INTO \"QVQUARRELUSERROLE\" (\"QUR_QUID\", \"QUR_UUID\", \"QUR_RLUID\") VALUES (11, 1, 2), (11, 1, 3)");
    Run("INSERT INTO \"QVBUSINESSENTITYUSER\" (\"BEU_BEUID\", \"BEU_UUID\") VALUES (1, 1)");
    Run("INSERT INTO \"QVBUSINESSUSERROLE\" (\"BUR_BEUID\", \"BUR_UUID\", \"BUR_RLUID\") VALUES (1, 1, 4)");
    QVFC::TPtr<NGDB::LUserImpl> ann = User(m_handle, 1);

    std::vector<QVDB::SPermissionEntry> list;
    ann->GetAllCasePerms(Uid(1), list, false);
    // 1 and 2 joined make 3. The firm's T/P1 is missing because the case has grants of its own.
    EXPECT_EQ(Perms(list), "S/P1:3 S/P2:1 ") << "states of one permission joined";
    ASSERT_FALSE(list.empty());
    EXPECT_EQ(list[0].name, "Read");
    list.clear();
    ann->GetAllCasePerms(Uid(4), list, false);
    EXPECT_EQ(Perms(list), "T/P1:1 ") << "no grants in the case: the firms' roles";
    list.clear();
    // S/P2:2 is the grant of role 1, the role everyone has in an open case, and T/P1:1 comes from
    // role 4.
    ann->GetAllCasePerms(Uid(2), list, false);
    EXPECT_EQ(Perms(list), "S/P2:2 T/P1:1 ") << "open to all: role 1 and the firms' grant roles";
    list.clear();
    ann->GetAllCasePerms(Uid(2), list, true);
    EXPECT_EQ(Perms(list), "T/P1:1 ") << "the open-to-all mark ignored";

    list.clear();
    // Unlike GetAllCasePerms this gives one entry per grant, so S/P1 appears twice, with 1 and
    // with 2.
    ann->GetCasePerms(Uid(1), list);
    // Two entries share a permission, so the state is part of the sort key.
    std::sort(list.begin(), list.end(), [](const auto& a, const auto& b) {
        return std::string(a.permissionId) + std::to_string(a.state) < std::string(b.permissionId) + std::to_string(b.state);
    });
    EXPECT_EQ(Perms(list), "S/P1:1 S/P1:2 S/P2:1 ");
    list.clear();
    ann->GetCasePerms(Uid(2), list);
    // Both entries are P1, so the service has to decide the order.
    std::sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.serviceId < b.serviceId; });
    // The 3 comes from no role. S/P2 has PM_STATE 0 and is left out.
    EXPECT_EQ(Perms(list), "S/P1:3 T/P1:3 ") << "every permission marked for cases open to all";
    list.clear();
    ann->GetBusinessPerms(Uid(1), list);
    EXPECT_EQ(Perms(list), "T/P1:1 ");

    // The implicit business role (4, the only grant role) gets exactly the
    // list; an empty list removes every grant.
    EXPECT_TRUE(ann->SetBusinessPerms(Uid(1), {{"S", "P9", "", 7}}));
    EXPECT_EQ(Outside("SELECT \"RP_SUID\", \"RP_PMUID\", \"RP_STATE\" FROM \"QVROLEPERMISSION\" WHERE \"RP_RLUID\" = "
                      "4"),
              "S|P9|7\n");
    EXPECT_TRUE(ann->SetBusinessPerms(Uid(1), {}));
    EXPECT_EQ(Outside("SELECT COUNT(*) FROM \"QVROLEPERMISSION\" WHERE \"RP_RLUID\" = 4"), "0\n");
}

TEST_P(RepoEngineTest, UserCasesWithAPermission)
{
    SeedUsersAndCases(*this);
    // Role 1 is given in a quarrel and role 2 in a firm; both carry the same permission, so only
    // the place of the role differs.
    Run("INSERT INTO \"QVROLE\" (\"RL_NAME\", \"RL_TYPE\", \"RL_STATE\") VALUES ('Case', 1, 0), ('Firm', 1, 0)");
    Run("INSERT INTO \"QVROLEPERMISSION\" (\"RP_RLUID\", \"RP_SUID\", \"RP_PMUID\", \"RP_STATE\") VALUES "
        "(1, 'S', 'P', 1), (2, 'S', 'P', 1)");
    // (a) bob's role in quarrel 12 reaches case 4; (b) ann's firm role
    // reaches the cases of her ordinary quarrel 10 that are not open to all
    // (One), (c) and every case open to all (Two).
    Run("INSERT INTO \"QVQUARRELUSERROLE\" (\"QUR_QUID\", \"QUR_UUID\", \"QUR_RLUID\") VALUES (12, 2, 1)");
    Run("INSERT INTO \"QVBUSINESSUSERROLE\" (\"BUR_BEUID\", \"BUR_UUID\", \"BUR_RLUID\") VALUES (1, 1, 2)");
    QVDB::SPermissionEntry wanted;
    wanted.serviceId = "S";
    wanted.permissionId = "P";
    std::vector<QVDB::SCaseEntry> anns;
    User(m_handle, 1)->GetCasesWithPerm(wanted, anns);
    // Four is missing, as the role in quarrel 12 is bob's.
    EXPECT_EQ(CaseNames(anns), (std::vector<std::string>{"One", "Two"}));
    std::vector<QVDB::SCaseEntry> bobs;
    User(m_handle, 2)->GetCasesWithPerm(wanted, bobs);
    // Two is open to all but missing: bob's role belongs to a quarrel, and it takes a firm role to
    // reach the open cases.
    EXPECT_EQ(CaseNames(bobs), (std::vector<std::string>{"Four"}));
    // Same service, but a permission that no role grants.
    wanted.permissionId = "Q";
    std::vector<QVDB::SCaseEntry> none;
    User(m_handle, 1)->GetCasesWithPerm(wanted, none);
    EXPECT_TRUE(none.empty());
}

TEST_P(RepoEngineTest, UserSessionPermissionsAreNotServed)
{
    QVFC::TPtr<NGDB::LUserImpl> ann = User(m_handle, 1);
    try {
        ann->GetSessionPerms(0, 0);
        // Reached only if the call returned normally.
        FAIL() << "no exception";
    } catch (const QVDB::Exception& e) {
        EXPECT_EQ(e.GetCategory(), QVDB::kCategoryNotImplemented);
        // The exception names the interface method, not the class that threw it.
        EXPECT_EQ(std::string(e.GetWhere()), "IUser::GetSessionPerms");
    }
    EXPECT_THROW(ann->SetSessionPerms(0, 0), QVDB::Exception);
    EXPECT_THROW(ann->GetAllSessionPerms(0, 0), QVDB::Exception);
}

TEST_P(RepoEngineTest, UserPrefsOneRowPerKeyAndTheLastRowWins)
{
    SeedUsersAndCases(*this);
    QVFC::TPtr<NGDB::LUserImpl> ann = User(m_handle, 1);
    ann->SetPref("Colour", "red");
    // Replaces the first value instead of adding a row, and the quote must survive.
    ann->SetPref("Colour", "it's blue");
    EXPECT_EQ(Outside("SELECT \"UP_UUID\", \"UP_KEY\", \"UP_VALUE\" FROM \"QVUSERPREF\""), "1|Colour|it's blue\n");
    EXPECT_EQ(ann->GetPref("Colour"), "it's blue");
    EXPECT_EQ(ann->GetPref("colour"), "") << "keys compare exactly";
    EXPECT_EQ(User(m_handle, 2)->GetPref("Colour"), "") << "another user's";

    // Put in with SQL, as SetPref would not leave two rows for one key.
    Run("INSERT INTO \"QVUSERPREF\" (\"UP_UUID\", \"UP_KEY\", \"UP_VALUE\") VALUES (1, 'Twice', 'one'), "
        "(1, 'Twice', 'two')");
    EXPECT_EQ(ann->GetPref("Twice"), "two");

    // An entry already in the map wins over the stored one: Colour stays "kept", and only Twice is
    // added.
    std::map<QVFC::LString, QVFC::LString> prefs{{"Colour", "kept"}};
    ann->GetAllPrefs(prefs);
    EXPECT_EQ(prefs.size(), 2u);
    EXPECT_EQ(prefs["Colour"], "kept");

    // Only the keys in the map are written: Colour stays, and the two rows of Twice become one.
    ann->SetAllPrefs({{"A", "1"}, {"Twice", "three"}});
    EXPECT_EQ(Outside("SELECT \"UP_KEY\", \"UP_VALUE\" FROM \"QVUSERPREF\" ORDER BY 1, 2"),
              "A|1\nColour|it's blue\nTwice|three\n");
    ann->RemovePref("A");
    // A removed key reads the same as one never set or set to empty text.
    EXPECT_EQ(ann->GetPref("A"), "");
}

// A store the engine refuses leaves the old value or grants in place and
// the refusal is reported where the operation has a result.
TEST_P(RepoEngineTest, UserRefusedWritesKeepWhatWasStored)
{
    SeedUsersAndCases(*this);
    // Gets number 1 and is ann's grant role in firm 1, so it is the one SetBusinessPerms writes
    // to.
    Run("INSERT INTO \"QVROLE\" (\"RL_NAME\", \"RL_TYPE\", \"RL_STATE\") VALUES ('Firm grants', 1, 0)");
    Run("INSERT INTO \"QVBUSINESSUSERROLE\" (\"BUR_BEUID\", \"BUR_UUID\", \"BUR_RLUID\") VALUES (1, 1, 1)");
    Run("INSERT INTO \"QVROLEPERMISSION\" (\"RP_RLUID\", \"RP_SUID\", \"RP_PMUID\", \"RP_STATE\") VALUES "
        "(1, 'S', 'P1', 1)");
    QVFC::TPtr<NGDB::LUserImpl> ann = User(m_handle, 1);
    ann->SetPref("Colour", "red");
    // Set up only after "red" is stored. The value goes into the SQL as a literal, hence the inner
    // quotes.
    RefuseRows(*this, "QVUSERPREF", "UP_VALUE", "'boom'");
    RefuseRows(*this, "QVROLEPERMISSION", "RP_STATE", "-1");

    ann->SetPref("Colour", "boom");
    // SetPref has no result, so reading back is the only check. The old row must not be lost when
    // the new one is refused.
    EXPECT_EQ(ann->GetPref("Colour"), "red");
    // The first entry is acceptable and the second, with state -1, is refused. The whole call is
    // undone: P1 is back and P2 is not left behind.
    EXPECT_FALSE(ann->SetBusinessPerms(Uid(1), {{"S", "P2", "", 1}, {"S", "P3", "", -1}}));
    EXPECT_EQ(Outside("SELECT \"RP_PMUID\", \"RP_STATE\" FROM \"QVROLEPERMISSION\""), "P1|1\n");
    // The same list without the refused entry goes through, so a failed call doesn't block the
    // next one.
    EXPECT_TRUE(ann->SetBusinessPerms(Uid(1), {{"S", "P2", "", 1}}));
    EXPECT_EQ(Outside("SELECT \"RP_PMUID\", \"RP_STATE\" FROM \"QVROLEPERMISSION\""), "P2|1\n");
    ann->SetPref("Colour", "blue");
    EXPECT_EQ(ann->GetPref("Colour"), "blue");
}

TEST_P(RepoEngineTest, UserCaseListIsChunkedUnder512Characters)
{
    SeedUsersAndCases(*this);
    QVFC::TPtr<NGDB::LUserImpl> ann = User(m_handle, 1);
    std::vector<QVFC::LIdent> cases;
    // Large numbers, so that each code has its full eight characters; the lengths below depend on
    // it.
    for (uint32_t n = 1; n <= 100; ++n)
        cases.push_back(Uid(0x10000000u + n));
    // Items of 9 characters: 56 of them (504) fill a chunk, as a 57th would
    // reach 512.
    ASSERT_EQ(cases[0].ToCode().size(), 8u);
    ann->SetMyCases(cases);
    // 56 items of 9 characters make 504, the other 44 make 396, and the empty third value marks
    // the end of the list.
    EXPECT_EQ(Outside("SELECT \"UP_KEY\", LENGTH(\"UP_VALUE\") FROM \"QVUSERPREF\" ORDER BY 1"),
              "MyCases.0|504\nMyCases.1|396\nMyCases.2|0\n");
    std::vector<QVFC::LIdent> back;
    ann->GetMyCases(back);
    EXPECT_EQ(back, cases);

    // A shorter list ends at its own terminator; an empty one writes
    // nothing.
    ann->SetMyCases({Uid(5)});
    ann->SetMyCases({});
    back.clear();
    ann->GetMyCases(back);
    EXPECT_EQ(back, (std::vector<QVFC::LIdent>{Uid(5)}));

    // Any of " |,.;:" separates; a hyphen inside a token is ignored; a
    // token outside the alphabet is skipped.
    const QVFC::LString code = Uid(7).ToCode();
    // Three tokens, split by "|" and ";": the code of 7 with a hyphen after its third character,
    // an unusable one, and the code of 8.
    ann->SetPref("MyCases.0", code.substr(0, 3) + "-" + code.substr(3) + "|" + "not*valid" + ";" + Uid(8).ToCode());
    // SetPref writes one key and no end mark, so the test sets it.
    ann->SetPref("MyCases.1", "");
    back.clear();
    ann->GetMyCases(back);
    EXPECT_EQ(back, (std::vector<QVFC::LIdent>{Uid(7), Uid(8)}));
}

TEST_P(RepoEngineTest, UserCaseIssuePrefsRoundTrip)
{
    SeedUsersAndCases(*this);
    QVFC::TPtr<NGDB::LUserImpl> ann = User(m_handle, 1);
    // Two issues but three active marks: each list is stored with its own length.
    ann->SetCaseIssues(Uid(5), {5, 7}, {true, false, true}, 7);
    // Case and issues are written as hex with the low byte first, so 5 is 0x05000000, while the
    // primary issue is a plain 7. An active issue is A and an inactive one I.
    EXPECT_EQ(Outside("SELECT \"UP_KEY\", \"UP_VALUE\" FROM \"QVUSERPREF\" ORDER BY 1"),
              "Case.0x05000000.ActiveIssues|A, I, A;\nCase.0x05000000.CurrentIssues|0x05000000, 0x07000000;\n"
              "Case.0x05000000.PrimaryIssue|7\n");
    std::vector<int32_t> issues;
    std::vector<bool> active;
    // Starts at a value that was not stored, so the 7 must come from the preferences.
    int32_t primary = -1;
    ann->GetCaseIssues(Uid(5), issues, active, primary);
    EXPECT_EQ(issues, (std::vector<int32_t>{5, 7}));
    EXPECT_EQ(active, (std::vector<bool>{true, false, true}));
    EXPECT_EQ(primary, 7);

    issues.clear();
    active.clear();
    ann->GetCaseIssues(Uid(6), issues, active, primary);
    EXPECT_TRUE(issues.empty());
    EXPECT_TRUE(active.empty());
    // Nothing is stored for case 6, so the 7 left from the call before must be overwritten with 0.
    EXPECT_EQ(primary, 0);
}

}  // namespace
}  // namespace ngdbtest
