// Quarrels and the quarrel factory on a fresh repository: what the changes
// wrote, read back with isql; what the lists give for rows isql wrote.
#include "repository/firebird/lquarrel.h"
#include "repository/firebird/tests/org_fixture.h"

namespace {

using qvdbtest::Hex;

// Drives the quarrel factory and the quarrels it hands out over the fixture's connection, then
// reads the tables with isql, which connects by itself and so sees committed rows alone. The base
// class makes and connects the database first; the factory is built on that connection. New
// quarrels start as plain objects that Add turns into rows, while FindByUID loads an object whose
// member, case and role calls work on its row's number. Without db->Start() a change is committed
// by the time the call returns, which the isql queries rely on; the last test covers the other
// way.
class Quarrels : public qvdbtest::OrgRepository {
protected:
    void SetUp() override
    {
        OrgRepository::SetUp();
        // A skip or a failed ASSERT in the base SetUp merely returns from it, so control arrives
        // here with db still null or not connected. The check keeps the factory from being built
        // on that.
        if (IsSkipped() || HasFatalFailure())
            return;
        factory = new QVDB::LQuarrelFactoryImpl(db);
    }
    // Makes an object without a row: Create hands out an IEntity, the cast finds the quarrel in
    // it, and q holds the object after e is gone. The caller passes it to Add to have it written.
    QVFC::TPtr<QVDB::IQuarrel> NewQuarrel(const char* name, int32_t type)
    {
        QVFC::TPtr<QVDB::IEntity> e = factory->Create();
        QVFC::TPtr<QVDB::IQuarrel> q = dynamic_cast<QVDB::IQuarrel*>(e.get());
        q->name = name;
        q->type = type;
        return q;
    }
    int32_t Number(const QVFC::LIdent& uid) { return static_cast<int32_t>(uid.AsNumber()); }
    QVFC::TPtr<QVDB::LQuarrelFactoryImpl> factory;
};

TEST_F(Quarrels, AddTakesTheGeneratorsNumberOrTheWantedOne)
{
    QVFC::TPtr<QVDB::IQuarrel> team = NewQuarrel("Team O'Neil", 0);
    const QVFC::LIdent first = factory->Add(team, nullptr);
    ASSERT_EQ(first.GetLength(), 4);
    EXPECT_TRUE(team->uid.IsEmpty());  // the object is not changed
    // The same object is added again: Add does not look for an earlier row of the same name, so a
    // second row arises under the generator's next number.
    const QVFC::LIdent second = factory->Add(team, nullptr);
    EXPECT_EQ(Number(second), Number(first) + 1);

    QVFC::LIdent wanted = QVDB::QuarrelUid(500);
    QVFC::TPtr<QVDB::IQuarrel> cq = NewQuarrel("Case quarrel", 1);
    EXPECT_EQ(Number(factory->Add(cq, &wanted)), 500);
    // Already there: nothing written, whatever the quarrel passed.
    QVFC::TPtr<QVDB::IQuarrel> other = NewQuarrel("Other", 0);
    EXPECT_EQ(Number(factory->Add(other, &wanted)), 500);
    // Number 0 is written, and answered with the empty identifier.
    QVFC::LIdent zero;
    EXPECT_TRUE(factory->Add(other, &zero).IsEmpty());

    const qvdbtest::Rows rows = Query("SELECT q_uid, q_name, q_type FROM QVQuarrel ORDER BY q_uid;");
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].at("Q_UID"), "0");
    EXPECT_EQ(rows[0].at("Q_NAME"), "Other");
    EXPECT_EQ(rows[1].at("Q_UID"), std::to_string(Number(first)));
    EXPECT_EQ(rows[1].at("Q_NAME"), "Team O'Neil");
    EXPECT_EQ(rows[3].at("Q_UID"), "500");
    EXPECT_EQ(rows[3].at("Q_NAME"), "Case quarrel");
    EXPECT_EQ(rows[3].at("Q_TYPE"), "1");

    QVFC::TPtr<QVDB::IQuarrel> none;
    EXPECT_TRUE(factory->Add(none, nullptr).IsEmpty());
    EXPECT_EQ(Query("SELECT COUNT(*) AS N FROM QVQuarrel;").at(0).at("N"), "4");
}

TEST_F(Quarrels, ListsLeaveTheCaseQuarrelsOut)
{
    AddUser("00000000000000A1", "Ann", "Lee", nullptr);
    // Type 1 marks a case quarrel, the kind the lists have to drop. The two rows named Alpha
    // differ in type, and the user belongs to one quarrel of each of the types 0, 1 and 2, so a
    // lookup that forgets the type returns a row too many.
    Sql("INSERT INTO QVQuarrel VALUES (1, 'Alpha', 0);"
        "INSERT INTO QVQuarrel VALUES (2, 'Alpha', 1);"
        "INSERT INTO QVQuarrel VALUES (3, 'Beta', 2);"
        "INSERT INTO QVQuarrel VALUES (4, 'Case', 1);"
        "INSERT INTO QVQuarrel (q_uid, q_name, q_type) VALUES (5, 'Null type', NULL);"
        "INSERT INTO QVQuarrel VALUES (6, 'Gamma', 0);"
        "INSERT INTO QVQuarrelUser VALUES (1, '00000000000000A1');"
        "INSERT INTO QVQuarrelUser VALUES (2, '00000000000000A1');"
        "INSERT INTO QVQuarrelUser VALUES (3, '00000000000000A1');");
    // Count takes type 0 alone, rows 1 and 6, while GetQuarrels takes the non-null types other
    // than 1 and so also returns row 3 of type 2.
    EXPECT_EQ(factory->Count(), 2);

    auto numbers = [&](const std::vector<QVDB::SQuarrelEntry>& list) {
        std::map<int32_t, std::pair<std::string, int32_t>> byNumber;
        for (const auto& e : list)
            byNumber[Number(e.uid)] = {e.name, e.type};
        return byNumber;
    };
    std::vector<QVDB::SQuarrelEntry> all;
    factory->GetQuarrels(all);
    auto got = numbers(all);
    EXPECT_EQ(got.size(), 3u);  // the NULL type matches neither = nor <>
    EXPECT_EQ(got.count(1) + got.count(3) + got.count(6), 3u);

    std::vector<QVDB::SQuarrelEntry> named;
    factory->FindByName("Alpha", named);
    ASSERT_EQ(named.size(), 1u);
    EXPECT_EQ(Number(named[0].uid), 1);
    factory->FindByName("Alpha' OR '1'='1", named);
    // The text is compared as one whole name and matches no row. The size stays 1 because
    // FindByName appends to the list it is given; the entry is the one from the first call.
    EXPECT_EQ(named.size(), 1u);

    std::vector<QVDB::SQuarrelEntry> mine;
    factory->FindByUser(Hex("00000000000000A1"), mine);
    got = numbers(mine);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[3], std::make_pair(std::string("Beta"), 2));

    // Lookup by number does not filter by type: it finds the case quarrel the lists leave out, and
    // also row 5, whose NULL type is read as 0.
    QVFC::TPtr<QVDB::IQuarrel> cq = factory->FindByUID(QVDB::QuarrelUid(4));
    ASSERT_TRUE(cq);
    EXPECT_EQ(cq->type, 1);
    EXPECT_EQ(std::string(cq->GetName()), "Case");
    QVFC::TPtr<QVDB::IQuarrel> untyped = factory->FindByUID(QVDB::QuarrelUid(5));
    ASSERT_TRUE(untyped);
    EXPECT_EQ(untyped->type, 0);
    EXPECT_FALSE(factory->FindByUID(QVDB::QuarrelUid(77)));
}

TEST_F(Quarrels, MembersCasesAndRolesAreWrittenAndRead)
{
    AddUser("00000000000000A1", "Ann", "Lee", "ann@x");
    AddUser("00000000000000A2", "", "Lee", "lee@x");
    AddUser("00000000000000A3", " ", " ", "blank@x");
    Sql("INSERT INTO QVQuarrel VALUES (9, 'Team', 0);"
        "INSERT INTO QVRole (rl_uid, rl_name) VALUES (5, 'Five');"
        "INSERT INTO QVRole (rl_uid, rl_name) VALUES (7, 'Seven');"
        "INSERT INTO QVCase (c_uid, c_number, c_name, c_comment, c_state) VALUES ('00000000000000C1', 'N-1',"
        " 'Smith', 'A long comment', 6);"
        "INSERT INTO QVCase (c_uid, c_name) VALUES ('00000000000000C2', 'Jones');");
    QVFC::TPtr<QVDB::IQuarrel> q = factory->FindByUID(QVDB::QuarrelUid(9));
    ASSERT_TRUE(q);
    for (const char* u : {"00000000000000A1", "00000000000000A2", "00000000000000A3"})
        EXPECT_TRUE(q->AddUser(Hex(u)));
    EXPECT_TRUE(q->AddCase(Hex("00000000000000C1")));
    EXPECT_TRUE(q->AddCase(Hex("00000000000000C2")));
    q->AddUserRoles(Hex("00000000000000A1"), {});
    q->AddUserRoles(Hex("00000000000000A1"), {5, 7});
    const qvdbtest::Rows roles = Query("SELECT qur_quid, qur_uuid, qur_rluid FROM QVQuarrelUserRole ORDER BY qur_rluid;");
    ASSERT_EQ(roles.size(), 2u);
    EXPECT_EQ(roles[0].at("QUR_QUID"), "9");
    EXPECT_EQ(roles[0].at("QUR_UUID"), "00000000000000A1");
    EXPECT_EQ(roles[0].at("QUR_RLUID"), "5");
    EXPECT_EQ(roles[1].at("QUR_RLUID"), "7");
    EXPECT_EQ(Query("SELECT COUNT(*) AS N FROM QVQuarrelUser WHERE qu_quid = 9;").at(0).at("N"), "3");
    EXPECT_EQ(Query("SELECT COUNT(*) AS N FROM QVQuarrelCase WHERE qc_quid = 9;").at(0).at("N"), "2");

    std::vector<QVDB::SUserEntry> users;
    q->GetUsers(users);
    // ToHex writes lower-case digits, unlike the identifiers isql shows, so the keys below are in
    // lower case. Names come from first and last name; an empty first name leaves no leading
    // space, and two blank names fall back to the e-mail address.
    std::map<std::string, std::string> names;
    for (const auto& u : users)
        names[u.uid.ToHex()] = u.name;
    EXPECT_EQ(names["00000000000000a1"], "Ann Lee");
    EXPECT_EQ(names["00000000000000a2"], "Lee");
    EXPECT_EQ(names["00000000000000a3"], "blank@x");

    std::vector<QVDB::SCaseEntry> cases;
    q->GetCases(cases);
    ASSERT_EQ(cases.size(), 2u);
    std::map<std::string, QVDB::SCaseEntry> byUid;
    for (const auto& c : cases)
        byUid[c.uid.ToHex()] = c;
    EXPECT_EQ(std::string(byUid["00000000000000c1"].number), "N-1");
    EXPECT_EQ(std::string(byUid["00000000000000c1"].comment), "A long comment");
    EXPECT_EQ(byUid["00000000000000c1"].state, 6);
    EXPECT_EQ(std::string(byUid["00000000000000c2"].comment), "");

    std::vector<uint32_t> got;
    q->GetUserRoles(Hex("00000000000000A2"), got);
    EXPECT_TRUE(got.empty());
    q->GetUserRoles(Hex("00000000000000A1"), got);
    // Called twice with the same list: the roles are appended each time, so 5 and 7 come back
    // doubled. A caller who wants the present roles alone has to start from an empty list.
    q->GetUserRoles(Hex("00000000000000A1"), got);
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<uint32_t>{5, 5, 7, 7}));

    // Removing a membership leaves the member's roles; removing a stranger is fine.
    EXPECT_TRUE(q->RemoveUser(Hex("00000000000000A1")));
    EXPECT_TRUE(q->RemoveUser(Hex("00000000000000FF")));
    EXPECT_TRUE(q->RemoveCase(Hex("00000000000000C2")));
    EXPECT_EQ(Query("SELECT COUNT(*) AS N FROM QVQuarrelUser WHERE qu_quid = 9;").at(0).at("N"), "2");
    EXPECT_EQ(Query("SELECT COUNT(*) AS N FROM QVQuarrelUserRole;").at(0).at("N"), "2");
    EXPECT_EQ(Query("SELECT qc_cuid FROM QVQuarrelCase;").at(0).at("QC_CUID"), "00000000000000C1");

    // A role the repository does not have is the database's refusal.
    const auto e = qvdbtest::CatchRepository([&] { q->AddUserRoles(Hex("00000000000000A2"), {5, 99}); });
    EXPECT_EQ(e.GetCategory(), 2);
    EXPECT_EQ(std::string(e.GetWhere()), "IQuarrel::AddUserRoles");
    // Roles are written one by one. Without an outer transaction, 5 is committed before 99 is
    // refused, so after this exception a caller finds part of the list stored.
    EXPECT_EQ(Query("SELECT COUNT(*) AS N FROM QVQuarrelUserRole WHERE qur_uuid = '00000000000000A2';").at(0).at("N"),
              "1");  // the first insert stays
}

TEST_F(Quarrels, StoreDeleteAndTheMembersOfABusiness)
{
    AddUser("00000000000000A1", "Ann", "Lee", nullptr);
    AddUser("00000000000000A2", "Bob", "Ray", nullptr);
    Sql("INSERT INTO QVQuarrel VALUES (9, 'Team', 0);"
        "INSERT INTO QVQuarrel VALUES (10, 'Other', 0);"
        "UPDATE QVUser SET u_state = 'A', u_lastlogin = '2005-03-07 14:05:09', u_loggedin = 1"
        " WHERE u_uid = '00000000000000A1';"
        "INSERT INTO QVBusinessEntity (be_uid, be_name) VALUES ('00000000000000B1', 'Firm');"
        "INSERT INTO QVRole (rl_uid, rl_name, rl_type) VALUES (5, 'Five', 0);"
        "INSERT INTO QVRole (rl_uid, rl_name, rl_type) VALUES (6, 'Six', 0);"
        "INSERT INTO QVRole (rl_uid, rl_name, rl_type) VALUES (7, 'Hidden', 1);"
        "INSERT INTO QVBusinessEntityUser VALUES ('00000000000000B1', '00000000000000A1');"
        "INSERT INTO QVBusinessEntityUser VALUES ('00000000000000B1', '00000000000000A2');"
        "INSERT INTO QVBusinessUserRole VALUES ('00000000000000B1', '00000000000000A1', 5);"
        "INSERT INTO QVBusinessUserRole VALUES ('00000000000000B1', '00000000000000A1', 6);"
        "INSERT INTO QVBusinessUserRole VALUES ('00000000000000B1', '00000000000000A1', 7);"
        "INSERT INTO QVBusinessUserRole VALUES ('00000000000000B1', '00000000000000A2', 5);"
        "INSERT INTO QVQuarrelUser VALUES (9, '00000000000000A1');"
        "INSERT INTO QVQuarrelUser VALUES (9, '00000000000000A2');");
    QVFC::TPtr<QVDB::IQuarrel> q = factory->FindByUID(QVDB::QuarrelUid(9));
    ASSERT_TRUE(q);

    // One entry stands in the list beforehand. A null business adds nothing, and the real one
    // appends three rows, Ann with roles 5 and 6 and Bob with 5; role 7 has rl_type 1 and is left
    // out, so the size is 1 + 3 = 4.
    std::vector<QVDB::SUserEntryEx> ex(1);
    q->GetUsersEx(ex, nullptr);
    EXPECT_EQ(ex.size(), 1u);
    const QVFC::LIdent business = Hex("00000000000000B1");
    q->GetUsersEx(ex, &business);
    ASSERT_EQ(ex.size(), 4u);
    // The map keeps pointers into ex, so ex must not grow while it is in use. The loop starts at 1
    // to pass over the entry put there beforehand.
    std::multimap<std::string, const QVDB::SUserEntryEx*> byUser;
    for (size_t i = 1; i < ex.size(); ++i)
        byUser.emplace(ex[i].uid.ToHex(), &ex[i]);
    EXPECT_EQ(byUser.count("00000000000000a1"), 2u);  // once per named role
    const QVDB::SUserEntryEx& ann = *byUser.find("00000000000000a1")->second;
    EXPECT_EQ(std::string(ann.name), "Ann Lee");
    EXPECT_EQ(ann.state, 'A');
    EXPECT_TRUE(ann.loggedIn);
    EXPECT_EQ(ann.lastLogin.Year(), 2005);
    EXPECT_EQ(ann.lastLogin.Hour(), 14);
    const QVDB::SUserEntryEx& bob = *byUser.find("00000000000000a2")->second;
    EXPECT_EQ(bob.state, '\0');  // NULL state: no character
    EXPECT_FALSE(bob.loggedIn);
    EXPECT_EQ(std::string(bob.roleName), "Five");

    q->name = "Renamed's";
    q->type = 3;
    EXPECT_TRUE(q->Store(0));
    const qvdbtest::Rows stored = Query("SELECT q_name, q_type FROM QVQuarrel WHERE q_uid = 9;");
    EXPECT_EQ(stored.at(0).at("Q_NAME"), "Renamed's");
    EXPECT_EQ(stored.at(0).at("Q_TYPE"), "3");
    // Delete takes the row although the quarrel still has two members, and leaves quarrel 10
    // alone. The object outlives its row and keeps its uid.
    EXPECT_TRUE(q->Delete());
    const qvdbtest::Rows left = Query("SELECT q_uid FROM QVQuarrel;");
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].at("Q_UID"), "10");
    EXPECT_EQ(q->uid.AsNumber(), 9u);
    q->Reserved(42);
}

TEST_F(Quarrels, TheGeneratorsFailureIsTheAdds)
{
    // SET TERM lets the body hold semicolons without isql cutting the statement there. The
    // division by zero raises an error as soon as the procedure is run, which Add does to get a
    // number when none is wanted.
    Sql("SET TERM ^;\nALTER PROCEDURE QUARREL_UID_GEN RETURNS (q_uid INTEGER) AS BEGIN q_uid = 1 / 0; SUSPEND; "
        "END^\nSET TERM ;^");
    QVFC::TPtr<QVDB::IQuarrel> team = NewQuarrel("Team", 0);
    const auto e = qvdbtest::CatchRepository([&] { factory->Add(team, nullptr); });
    EXPECT_EQ(e.GetCategory(), 2);
    EXPECT_EQ(std::string(e.GetWhere()), "IQuarrelFactory::Add");
    EXPECT_EQ(Query("SELECT COUNT(*) AS N FROM QVQuarrel;").at(0).at("N"), "0");
}

TEST_F(Quarrels, TheExternalTransactionJoinsEveryChange)
{
    AddUser("00000000000000A1", "Ann", "Lee", nullptr);
    // From here on the changes share one transaction that stays open. The user was inserted before
    // it, through isql's own connection, and was committed there.
    db->Start();
    QVFC::TPtr<QVDB::IQuarrel> team = NewQuarrel("Team", 0);
    const QVFC::LIdent uid = factory->Add(team, nullptr);
    QVFC::TPtr<QVDB::IQuarrel> q = factory->FindByUID(uid);
    ASSERT_TRUE(q);
    q->AddUser(Hex("00000000000000A1"));
    // FindByUID above saw the new quarrel inside the transaction; isql, outside it, must not see
    // it yet. After Rollback neither the quarrel nor its member is left.
    EXPECT_EQ(Query("SELECT COUNT(*) AS N FROM QVQuarrel;").at(0).at("N"), "0");
    db->Rollback();
    EXPECT_EQ(Query("SELECT COUNT(*) AS N FROM QVQuarrel;").at(0).at("N"), "0");
    EXPECT_EQ(Query("SELECT COUNT(*) AS N FROM QVQuarrelUser;").at(0).at("N"), "0");
}

}  // namespace
