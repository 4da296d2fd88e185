// The repository's table query sets on SQLite: keys given by the server,
// what the records write (read back with sqlite3), the narrowed forms, the
// lease time-out and the passwords of all users.
#include "repository/manager/repositoryquerysets.h"
#include "repotest.h"

#include "foundation/lpassword.h"

#include <ctime>

namespace {

using namespace NGRepos;
using repotest::RepositoryFileTest;

// Writes and reads the repository's tables through the query sets, on the database that the base
// fixture opens as m_db, and checks what was stored with Sql. AddBusiness and AddCase make parent
// rows and hand back the key that AddNewRecord put into m_nUID. A query set is used in a fixed
// order: Open, then MoveFirst to load a record into its members, then UpdateCurrentRecord to write
// changed members back. Expected keys rest on what a new repository holds: six roles, one
// repository row, and no quarrels or businesses.
class RepositoryQuerySetTest : public RepositoryFileTest {
protected:
    int32_t AddCase(int32_t business, const std::string& name) {
        CRepCaseQuerySet set(m_db.get());
        set.m_nBEUID = business;
        set.m_strNumber = "N-" + name;
        set.m_strName = name;
        set.m_strCountry = "AU";
        // EXPECT and not ASSERT, because ASSERT returns without a value and cannot stand in a
        // function that returns one.
        EXPECT_TRUE(set.AddNewRecord());
        return set.m_nUID;
    }
    int32_t AddBusiness(const std::string& name) {
        CBusinessEntityQuerySet set(m_db.get());
        set.m_strName = name;
        EXPECT_TRUE(set.AddNewRecord());
        return set.m_nUID;
    }
};

TEST_F(RepositoryQuerySetTest, NewRowsTakeTheServersKey) {
    CRepRoleQuerySet role(m_db.get());
    role.m_strName = "Auditor";
    role.m_nType = 0;
    role.m_nState = 0;
    ASSERT_TRUE(role.AddNewRecord());
    // The key is read from the member right after the insert, without another query. The selects
    // below check that it is also the key of the stored row.
    EXPECT_EQ(role.m_nUID, 7);
    CRepQuarrelQuerySet quarrel(m_db.get());
    quarrel.m_strName = "Team";
    quarrel.m_nType = 0;
    ASSERT_TRUE(quarrel.AddNewRecord());
    EXPECT_EQ(quarrel.m_nUID, 1);
    CRepositoryTblQuerySet repo(m_db.get());
    repo.m_strName = "Second";
    repo.m_nVersion = 1;
    repo.m_nMinorVersion = 12;
    ASSERT_TRUE(repo.AddNewRecord());
    EXPECT_EQ(repo.m_nUID, 2);
    EXPECT_EQ(Sql("SELECT RL_UID || ':' || RL_NAME FROM QVROLE WHERE RL_NAME = 'Auditor'"), "7:Auditor\n");
    EXPECT_EQ(Sql("SELECT R_UID || ':' || R_NAME || ':' || R_MINORVERSION FROM QVREPOSITORY WHERE R_UID = 2"),
              "2:Second:12\n");
}

TEST_F(RepositoryQuerySetTest, KeyIsWrittenOnlyWhenAsked) {
    CBusinessEntityQuerySet set(m_db.get());
    set.m_strName = "Keyed";
    set.m_nUID = 40;
    // Without this call the value in m_nUID is ignored on insert, as the second set shows: it asks
    // for 90 and gets 41, the next key after 40.
    set.SetWriteKey(true);
    ASSERT_TRUE(set.AddNewRecord());
    EXPECT_EQ(set.m_nUID, 40);
    CBusinessEntityQuerySet plain(m_db.get());
    plain.m_strName = "Plain";
    plain.m_nUID = 90;  // not written
    ASSERT_TRUE(plain.AddNewRecord());
    EXPECT_EQ(plain.m_nUID, 41);
    // A new business is billable unless told otherwise.
    EXPECT_EQ(Sql("SELECT BE_UID || ':' || BE_NAME || ':' || BE_BILLABLE FROM QVBUSINESSENTITY ORDER BY BE_UID"),
              "40:Keyed:1\n41:Plain:1\n");
}

TEST_F(RepositoryQuerySetTest, CaseRecordRoundTripsWithEmptyDatesAsNull) {
    const int32_t business = AddBusiness("Firm");
    // The quote in the name would break a statement that pasted the value in without escaping it.
    const int32_t id = AddCase(business, "R v O'Neil");
    CRepCaseQuerySetById set(m_db.get(), static_cast<uint32_t>(id));
    ASSERT_TRUE(set.Open());
    ASSERT_TRUE(set.MoveFirst());
    EXPECT_EQ(set.m_strName, "R v O'Neil");
    EXPECT_EQ(set.m_nBEUID, business);
    // AddCase sets no start date. It has to come back as an invalid date, not as some day zero.
    EXPECT_EQ(set.m_dtEstStart.GetStatus(), COleDateTime::invalid);
    set.m_strCatalog = "repo_case_1";
    set.m_nState = 4;
    ASSERT_TRUE(set.UpdateCurrentRecord());
    // An unset date is stored as NULL and prints as "null", but an empty string is stored as an
    // empty string, so nothing follows the last colon.
    EXPECT_EQ(Sql("SELECT C_NAME || ':' || C_STATE || ':' || C_CATALOG || ':' || ifnull(C_ESTSTART, 'null') || ':' || "
                  "ifnull(C_CITY, 'null') FROM QVCASE"),
              "R v O'Neil:4:repo_case_1:null:\n");
    CRepPessimisticCaseQuerySet lock(m_db.get(), static_cast<uint32_t>(id));
    ASSERT_TRUE(lock.Open());
    // This set is used through GetFieldLong on the open result, so a false MoveFirst does not mean
    // that the case is missing.
    EXPECT_FALSE(lock.MoveFirst());  // no record to load
    EXPECT_EQ(lock.GetFieldLong(repSchema::kCase, repSchema::Case::C_STATE), 4);
}

TEST_F(RepositoryQuerySetTest, NarrowedSetsFindTheImplicitQuarrelAndRoles) {
    const int32_t business = AddBusiness("Firm");
    const int32_t caseId = AddCase(business, "One");
    // A second case without a quarrel, there to show that the sets narrow by case.
    AddCase(business, "Two");
    ASSERT_TRUE(m_db->RunStatement("INSERT INTO QVUSER (U_LASTNAME, U_FIRSTNAME, U_USERNAME, U_PASSWORD, U_GUID) "
                                   "VALUES ('L', 'F', 'u1', 'x', 'g1'), ('L', 'F', 'u2', 'x', 'g2')"));
    // Quarrels 1 (ordinary) and 2 (implicit) both belong to case 1, so the type has to decide
    // between them. User 1 is in quarrel 2 with roles 2 and 7, and in the business with roles 3
    // and 7. User 2 has just business role 4, which must not turn up for user 1.
    ASSERT_TRUE(m_db->RunStatement("INSERT INTO QVQUARREL (Q_NAME, Q_TYPE) VALUES ('team', 0), ('implicit', 1);"
                                   "INSERT INTO QVQUARRELCASE VALUES (1, 1), (2, 1);"
                                   "INSERT INTO QVQUARRELUSER VALUES (2, 1);"
                                   "INSERT INTO QVROLE (RL_NAME, RL_TYPE, RL_STATE) VALUES ('imp', 1, 0);"
                                   "INSERT INTO QVQUARRELUSERROLE VALUES (2, 1, 2), (2, 1, 7);"
                                   "INSERT INTO QVBUSINESSUSERROLE VALUES (1, 1, 3), (1, 1, 7), (1, 2, 4)"));
    CRepQuarrelCaseQuerySetByCaseAndQuarrelType implicit(m_db.get(), static_cast<uint32_t>(caseId));
    ASSERT_TRUE(implicit.Open());
    ASSERT_TRUE(implicit.MoveFirst());
    EXPECT_EQ(implicit.m_nUID, 2);
    EXPECT_FALSE(implicit.MoveNext());
    CRepQuarrelQuerySetByCaseTypeAndUser member(m_db.get(), 1, 1);
    ASSERT_TRUE(member.Open());
    EXPECT_TRUE(member.MoveFirst());
    // User 2 is in no quarrel, so the set opens without error and is empty.
    CRepQuarrelQuerySetByCaseTypeAndUser stranger(m_db.get(), 1, 2);
    ASSERT_TRUE(stranger.Open());
    EXPECT_FALSE(stranger.MoveFirst());

    CDefaultRoleQuerySetByCaseAndUser ordinary(m_db.get(), 1, 1);
    ASSERT_TRUE(ordinary.Open());
    ASSERT_TRUE(ordinary.MoveFirst());
    EXPECT_EQ(ordinary.m_strName, "Editor User");  // role 3; role 7 is implicit
    EXPECT_FALSE(ordinary.MoveNext());
    CDefaultRoleQuerySetByCaseQuarrelAndUser inCase(m_db.get(), 1, 1, 2);
    ASSERT_TRUE(inCase.Open());
    // Not narrowed by role type: the ordinary role 2 and the implicit role 7 both count. The next
    // set adds the type and keeps 7.
    EXPECT_EQ(inCase.GetCount(), 2);
    CDefaultRoleQuerySetByCaseQuarrelUserAndType implicitRole(m_db.get(), 1, 1, 2);
    ASSERT_TRUE(implicitRole.Open());
    ASSERT_TRUE(implicitRole.MoveFirst());
    EXPECT_EQ(implicitRole.m_nUID, 7);
    EXPECT_EQ(implicitRole.GetLastParameters().size(), 4u);  // values bound, not pasted

    CBusinessEntityRoleQuerySetByBusinessUserAndRoleType businessRole(m_db.get(), 1, 1);
    ASSERT_TRUE(businessRole.Open());
    ASSERT_TRUE(businessRole.MoveFirst());
    EXPECT_EQ(businessRole.m_nRLUID, 7);
    CRepRoleQuerySetByState byState(m_db.get());
    ASSERT_TRUE(byState.Open());
    ASSERT_TRUE(byState.MoveFirst());
    EXPECT_EQ(byState.m_strName, "External User");
}

TEST_F(RepositoryQuerySetTest, TimeOutKeepsALeaseExactlyAsOldAsIt) {
    // The set below is given 1000000 as the time and 30 as the time-out, so the limit is 999970.
    // The first lease is 31 seconds old and stale, the second is exactly 30 and kept, the third is
    // new. Passing the time in keeps the result free of the real clock.
    ASSERT_TRUE(m_db->RunStatement("INSERT INTO QVCASEUSER VALUES (1, 1, 999969, 1), (1, 2, 999970, 1), "
                                   "(2, 1, 1000000, 4)"));
    CRepCaseUserQuerySetByTimeOut stale(m_db.get(), 30, 1000000);
    ASSERT_TRUE(stale.Open());
    ASSERT_TRUE(stale.MoveFirst());
    EXPECT_EQ(stale.m_nUUID, 1);
    EXPECT_EQ(stale.m_nDate, 999969);
    EXPECT_FALSE(stale.MoveNext());
    CRepCaseUserQuerySetByCaseAndUser lease(m_db.get(), 1, 2);
    ASSERT_TRUE(lease.Open());
    ASSERT_TRUE(lease.MoveFirst());
    lease.m_nState = 9;
    ASSERT_TRUE(lease.UpdateCurrentRecord());
    // Filtering on user 2 shows that the change reached the lease that was loaded by case and
    // user.
    EXPECT_EQ(Sql("SELECT CU_STATE FROM QVCASEUSER WHERE CU_UUID = 2"), "9\n");
}

TEST_F(RepositoryQuerySetTest, ServerTimeIsTheUtcClock) {
    const int32_t server = GetRepositorySqlTime(m_db.get());
    const int32_t local = static_cast<int32_t>(std::time(nullptr));
    // Both sides count seconds since 1970 in UTC. The 5 seconds allow for the query and the tick
    // between the two readings.
    EXPECT_LE(std::abs(server - local), 5);
    // No database: the local clock.
    EXPECT_LE(std::abs(GetRepositorySqlTime(nullptr) - local), 5);
}

TEST_F(RepositoryQuerySetTest, DisablingPasswordsTwiceIsOnceAndEnablingRestoresThem) {
    QVFC::LPassword one;
    one.SetPlainText("secret1");
    QVFC::LPassword two;
    two.SetPlainText("other");
    ASSERT_TRUE(m_db->RunStatement("INSERT INTO QVUSER (U_LASTNAME, U_FIRSTNAME, U_USERNAME, U_PASSWORD, U_GUID) "
                                   "VALUES ('L', 'F', 'u1', '" + one.GetText() + "', 'g1'), ('L', 'F', 'u2', '" +
                                   two.GetText() + "', 'g2')"));
    // Reads the stored texts through a new query set each time, so that no record loaded before
    // the change is seen again.
    auto passwords = [&] {
        std::vector<std::string> all;
        CRepUserQuerySet set(m_db.get());
        EXPECT_TRUE(set.Open());
        for (bool ok = set.MoveFirst(); ok; ok = set.MoveNext())
            all.push_back(set.m_strPassword);
        return all;
    };
    CRepUserQuerySet(m_db.get()).DisableAllPasswords();
    const auto disabled = passwords();
    ASSERT_EQ(disabled.size(), 2u);
    EXPECT_NE(disabled[0], one.GetText());
    // The stored text must differ, and it must not decode to the old password either.
    EXPECT_NE(QVFC::LPassword(disabled[0].c_str(), true).GetPlainText(), "secret1");
    // A second disabling has to leave the texts as they are; if it changed them again, enabling
    // once would not bring the passwords back.
    CRepUserQuerySet(m_db.get()).DisableAllPasswords();
    EXPECT_EQ(passwords(), disabled);
    CRepUserQuerySet(m_db.get()).EnableAllPasswords();
    const auto enabled = passwords();
    EXPECT_EQ(QVFC::LPassword(enabled[0].c_str(), true).GetPlainText(), "secret1");
    EXPECT_EQ(QVFC::LPassword(enabled[1].c_str(), true).GetPlainText(), "other");
}

}  // namespace
