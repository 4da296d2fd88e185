// A user's memberships of business entities, quarrels, quarrel services and
// sessions on a repository of the tests' own server, with the repository's
// own stored procedures.
#include "repository/firebird/user/tests/userfixture.h"

#include <algorithm>

namespace {

using namespace fbusertest;

// Each test works on one user object, "ann", as the factory read it. Memberships are changed
// through that object or written from outside, then checked through its lists or through the
// outside connection, which sees only committed rows.
class UserMembers : public UserRepo {
protected:
    void SetUp() override
    {
        UserRepo::SetUp();
        // Without this a skipped run would go on to insert a user with no connection.
        if (IsSkipped() || HasFatalFailure())
            return;
        user = AddUser("00000000000000A1", "ann");
        ASSERT_TRUE(user);
    }
    // Released with the fixture object, which is after TearDown has disconnected the database, so
    // letting go of a user must not need the connection.
    QVFC::TPtr<QVDB::IUser> user;
};

TEST_F(UserMembers, BusinessMembershipGoesThroughTheProceduresAndLists)
{
    AddBusiness("00000000000000E1", "Firm One");
    const QVFC::LIdent firm = Ident("00000000000000E1");
    EXPECT_TRUE(user->AddBusiness(firm));
    // No such business: the procedure says no, which is no failure.
    EXPECT_FALSE(user->AddBusiness(Ident("00000000000000E9")));
    // One row shows both that the accepted membership was committed and that the refused one left
    // nothing behind.
    EXPECT_EQ(Count("QVBusinessEntityUser WHERE beu_uuid = '00000000000000A1'"), 1);

    // The lists append.
    std::vector<QVDB::SBusinessEntry> list;
    user->GetBusinesses(list);
    user->GetBusinesses(list);
    // One membership read twice gives two entries, so a caller that reuses a list has to clear it
    // first.
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].uid, firm);
    EXPECT_EQ(list[1].name, "Firm One");

    EXPECT_TRUE(user->RemoveBusiness(firm));
    EXPECT_EQ(Count("QVBusinessEntityUser"), 0);
}

TEST_F(UserMembers, ABusinessIdentifierThatIsNotHexadecimalListsEmpty)
{
    AddBusiness("zz-not-hex");
    Exec("INSERT INTO QVBusinessEntityUser (beu_beuid, beu_uuid) VALUES ('zz-not-hex', '00000000000000A1')");
    std::vector<QVDB::SBusinessEntry> list;
    user->GetBusinesses(list);
    // The row is still listed, with an empty identifier; it is neither dropped nor turned into an
    // exception.
    ASSERT_EQ(list.size(), 1u);
    EXPECT_TRUE(list[0].uid.IsEmpty());
}

TEST_F(UserMembers, QuarrelListsLeaveOutCaseQuarrels)
{
    AddQuarrel(10, 0, "Ordinary");
    AddQuarrel(11, 1, "Case quarrel");
    AddQuarrel(12, 2, "Other kind");
    for (int q : {10, 11, 12})
        EXPECT_TRUE(user->AddQuarrel(QVDB::QuarrelUid(q)));
    // All three memberships are stored, so quarrel 11 is missing below because the listing leaves
    // it out, not because adding it failed.
    EXPECT_EQ(Count("QVQuarrelUser WHERE qu_uuid = '00000000000000A1'"), 3);

    std::vector<QVDB::SQuarrelEntry> quarrels;
    user->GetQuarrels(quarrels);
    std::vector<uint32_t> numbers;
    for (const auto& q : quarrels)
        numbers.push_back(q.uid.AsNumber());
    // Sorted first, so the comparison does not depend on the order in which the rows come back.
    std::sort(numbers.begin(), numbers.end());
    // Only type 1 is left out; types 0 and 2 both stay.
    EXPECT_EQ(numbers, (std::vector<uint32_t>{10, 12}));

    EXPECT_TRUE(user->RemoveQuarrel(QVDB::QuarrelUid(10)));
    EXPECT_TRUE(user->RemoveQuarrel(QVDB::QuarrelUid(10)));  // gone already: still true
    EXPECT_EQ(Count("QVQuarrelUser WHERE qu_quid = 10"), 0);

    // A second membership of the same quarrel is refused by the key.
    const QVDB::LExceptionImpl e = CatchRepo([&] { user->AddQuarrel(QVDB::QuarrelUid(11)); });
    EXPECT_EQ(e.GetCode(), QVDB::kCodeExists);
    EXPECT_EQ(e.GetWhere(), "IUser::AddQuarrel");
}

TEST_F(UserMembers, SessionQuarrelsAreTheOrdinaryQuarrelsOfTheSession)
{
    AddQuarrel(10, 0);
    AddQuarrel(11, 1);
    AddQuarrel(12, 0, "Not mine");
    // Each quarrel of the session tests one condition: 10 is ordinary and the user's, 11 is the
    // user's but of type 1, and 12 is ordinary but not the user's. Only 10 meets both.
    Exec({"INSERT INTO QVQuarrelUser (qu_quid, qu_uuid) VALUES (10, '00000000000000A1')",
          "INSERT INTO QVQuarrelUser (qu_quid, qu_uuid) VALUES (11, '00000000000000A1')",
          "INSERT INTO QVSession (sn_uid, sn_name) VALUES ('00000000000000D1', 'S')",
          "INSERT INTO QVSessionQuarrel (sq_snuid, sq_quid) VALUES ('00000000000000D1', 10)",
          "INSERT INTO QVSessionQuarrel (sq_snuid, sq_quid) VALUES ('00000000000000D1', 11)",
          "INSERT INTO QVSessionQuarrel (sq_snuid, sq_quid) VALUES ('00000000000000D1', 12)"});
    std::vector<QVDB::SQuarrelEntry> list;
    user->GetSessionQuarrels(Ident("00000000000000D1"), list);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].uid.AsNumber(), 10u);
    EXPECT_EQ(list[0].name, "Team");
    EXPECT_EQ(list[0].type, 0);
}

TEST_F(UserMembers, QuarrelServicesAreBoundAndListed)
{
    AddQuarrel(10, 0);
    // The doubled quote is SQL's escape, so the stored identifier is X'; DROP with one quote. This
    // row names no type or state, which leaves both NULL for the checks below.
    Exec({"INSERT INTO QVService (s_uid, s_name, s_type, s_state) VALUES ('TM', 'Transcripts', 'T', 'S')",
          "INSERT INTO QVService (s_uid, s_name) VALUES ('X''; DROP', 'Odd')"});
    const QVFC::LIdent quarrel = QVDB::QuarrelUid(10);
    // No membership of quarrel 10 was written for the user: binding a service does not depend on
    // one.
    EXPECT_TRUE(user->AddQuarrelService(quarrel, "TM"));
    // The identifier is a bound value, whatever it holds.
    EXPECT_TRUE(user->AddQuarrelService(quarrel, "X'; DROP"));
    std::vector<QVDB::SServiceEntry> list;
    user->GetQuarrelServices(quarrel, list);
    ASSERT_EQ(list.size(), 2u);
    // The rows may come in any order; sorting by identifier puts "TM" before "X'; DROP" for the
    // indexed checks.
    std::sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.uid < b.uid; });
    EXPECT_EQ(list[0].uid, "TM");
    EXPECT_EQ(list[0].type, 'T');
    EXPECT_EQ(list[0].state, 'S');
    EXPECT_EQ(list[1].uid, "X'; DROP");
    // NULL codes give 0.
    EXPECT_EQ(list[1].type, 0);
    EXPECT_EQ(list[1].state, 0);

    EXPECT_TRUE(user->RemoveQuarrelService(quarrel, "X'; DROP"));
    // Removing a service that was never bound also returns true, so the result does not tell
    // whether a row was deleted.
    EXPECT_TRUE(user->RemoveQuarrelService(quarrel, "none"));
    EXPECT_EQ(Value("SELECT qus_suid FROM QVQuarrelUserService"), "TM");
}

TEST_F(UserMembers, SessionsComeOncePerQuarrelAndClosedOnesOnRequest)
{
    AddQuarrel(10, 0);
    AddQuarrel(11, 0);
    // The open session D1 is reached through quarrels 10 and 11, the closed D2 through 10 alone.
    // That makes two entries without closed sessions and three with them.
    Exec({"INSERT INTO QVQuarrelUser (qu_quid, qu_uuid) VALUES (10, '00000000000000A1')",
          "INSERT INTO QVQuarrelUser (qu_quid, qu_uuid) VALUES (11, '00000000000000A1')",
          "INSERT INTO QVSession (sn_uid, sn_name) VALUES ('00000000000000D1', 'Open')",
          "INSERT INTO QVSession (sn_uid, sn_name, sn_closed) VALUES ('00000000000000D2', 'Closed', 1)",
          "INSERT INTO QVSessionQuarrel (sq_snuid, sq_quid) VALUES ('00000000000000D1', 10)",
          "INSERT INTO QVSessionQuarrel (sq_snuid, sq_quid) VALUES ('00000000000000D1', 11)",
          "INSERT INTO QVSessionQuarrel (sq_snuid, sq_quid) VALUES ('00000000000000D2', 10)"});
    std::vector<QVDB::SSessionEntry> open;
    user->GetSessions(false, open);
    ASSERT_EQ(open.size(), 2u);
    EXPECT_EQ(open[0].name, "Open");
    // Both entries are the same session, so the name can be checked on one and the identifier on
    // the other whatever their order.
    EXPECT_EQ(open[1].uid, Ident("00000000000000D1"));
    // The session was inserted without a business entity, which reads as an empty identifier.
    EXPECT_TRUE(open[0].beuid.IsEmpty());
    std::vector<QVDB::SSessionEntry> all;
    user->GetSessions(true, all);
    EXPECT_EQ(all.size(), 3u);
}

TEST_F(UserMembers, SessionMembershipGoesThroughTheProcedures)
{
    Exec("INSERT INTO QVSession (sn_uid, sn_name) VALUES ('00000000000000D1', 'Hearing')");
    const QVFC::LIdent session = Ident("00000000000000D1");
    EXPECT_TRUE(user->AddSession(session));
    // An unknown session is answered with false, not with an exception, as for businesses.
    EXPECT_FALSE(user->AddSession(Ident("00000000000000D9")));
    std::vector<QVDB::SSessionEntry> list;
    user->GetSessions(false, list);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].name, "Hearing");
    // The session's own quarrel is no quarrel of the user's lists.
    std::vector<QVDB::SQuarrelEntry> quarrels;
    user->GetQuarrels(quarrels);
    EXPECT_TRUE(quarrels.empty());
    EXPECT_TRUE(user->RemoveSession(session));
    // Emptied so that whatever is in the list afterwards comes from the call below.
    list.clear();
    // Asks for closed sessions too, so an empty list means the membership is gone and not that the
    // session is merely hidden as closed.
    user->GetSessions(true, list);
    EXPECT_TRUE(list.empty());
}

}  // namespace
