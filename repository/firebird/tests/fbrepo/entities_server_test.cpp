// Roles, sessions, services and the search factory on a fresh repository of
// the tests' Firebird server, each write checked with isql.
#include "repository/firebird/tests/fbrepo/repo_fixture.h"

#include <algorithm>

namespace {

using namespace qvdbtest;

using RoleTest = RepoTest;
using SessionTest = RepoTest;
using ServiceTest = RepoTest;

// The cast gives null if the entity is of another kind, so callers check the result before using
// it. The parameter is held by value and keeps the entity alive until the returned pointer has its
// own hold.
template <class T>
QVFC::TPtr<T> Made(QVFC::TPtr<QVDB::IEntity> entity)
{
    return QVFC::TPtr<T>(dynamic_cast<T*>(entity.get()));
}

TEST_F(RoleTest, CountAndListsTellNamedRolesFromTheRest)
{
    // Neither row is a named role: one has type 1, and the other's NULL is not equal to 0 in SQL.
    // Count therefore stays at 6.
    Exec("INSERT INTO QVRole (rl_uid, rl_name, rl_type) VALUES (50, 'implicit', 1);\n"
         "INSERT INTO QVRole (rl_uid, rl_name, rl_type) VALUES (51, 'untyped', NULL);");
    QVFC::TPtr<QVDB::IRoleFactory> roles = Factory<QVDB::IRoleFactory>(QVDB::eRoleFactory);
    EXPECT_EQ(roles->Count(), 6);

    std::vector<QVDB::SRoleEntry> named;
    roles->GetRoles(named);
    roles->GetRoles(named);  // appends
    // Two calls with six roles each give 12, so a caller who wants a new list has to clear the
    // vector first.
    ASSERT_EQ(named.size(), 12u);
    EXPECT_TRUE(std::none_of(named.begin(), named.end(), [](const auto& e) { return e.number >= 50; }));
    const auto cm = std::find_if(named.begin(), named.end(), [](const auto& e) { return e.number == 1; });
    ASSERT_NE(cm, named.end());
    EXPECT_EQ(cm->name, "Case Manager");

    std::vector<QVDB::SRoleEntry> all;
    roles->GetAllRoles(all);
    // GetAllRoles adds the two rows inserted above to the six named ones.
    ASSERT_EQ(all.size(), 8u);
    for (const auto& e : all) {
        if (e.number == 50) {
            EXPECT_EQ(e.type, 1);
        }
        // The NULL type reads as 0 here although GetRoles leaves the same row out, so the type in
        // this list does not tell whether a role is a named one.
        if (e.number == 51) {
            EXPECT_EQ(e.type, 0);  // NULL
        }
    }
}

TEST_F(RoleTest, FindAddStoreAndDelete)
{
    QVFC::TPtr<QVDB::IRoleFactory> roles = Factory<QVDB::IRoleFactory>(QVDB::eRoleFactory);
    QVFC::TPtr<QVDB::IRole> open = roles->FindByUID(1);
    ASSERT_TRUE(open);
    EXPECT_EQ(open->number, 1);
    EXPECT_EQ(open->GetName(), "Case Manager");
    EXPECT_EQ(open->type, 0);
    // A number without a role gives a null pointer and not an exception.
    EXPECT_FALSE(roles->FindByUID(999));

    QVFC::TPtr<QVDB::IRole> empty;
    // A null role is answered with -1, while a successful Add returns 1.
    EXPECT_EQ(roles->Add(empty), -1);
    QVFC::TPtr<QVDB::IRole> role = Made<QVDB::IRole>(roles->Create());
    ASSERT_TRUE(role);
    role->GetName() = "O'Brien's";
    role->type = 1;
    // The number is set only to show that Add ignores it: no row 42 appears in the table.
    role->number = 42;
    EXPECT_EQ(roles->Add(role), 1);
    // Adding the same object twice makes two rows with different identifiers. The return value is
    // 1 both times and is not the new identifier, and the object keeps its 42, so the test has to
    // look the real numbers up in the table.
    EXPECT_EQ(roles->Add(role), 1);
    EXPECT_EQ(role->number, 42);
    Rows rows = Query("SELECT rl_uid, rl_type FROM QVRole WHERE rl_name = 'O''Brien''s' ORDER BY rl_uid;");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_NE(rows[0].at("RL_UID"), rows[1].at("RL_UID"));
    EXPECT_EQ(rows[0].at("RL_TYPE"), "1");
    EXPECT_EQ(Value("SELECT COUNT(*) FROM QVRole WHERE rl_uid = 42;"), "0");

    QVFC::TPtr<QVDB::IRole> added = roles->FindByUID(std::stoi(rows[0].at("RL_UID")));
    ASSERT_TRUE(added);
    added->GetName() = "Renamed";
    added->type = 0;
    // Store writes name and type together to the row the role was found by.
    EXPECT_TRUE(added->Store(0));
    EXPECT_EQ(Value("SELECT rl_name || '/' || rl_type FROM QVRole WHERE rl_uid = " + rows[0].at("RL_UID") + ";"),
              "Renamed/0");
    EXPECT_TRUE(added->Delete());
    EXPECT_EQ(Value("SELECT COUNT(*) FROM QVRole WHERE rl_uid = " + rows[0].at("RL_UID") + ";"), "0");
    // Delete removes the row only; the object in memory keeps its values.
    EXPECT_EQ(added->GetName(), "Renamed");

    // CopyFrom takes number and type with identifier and name.
    QVFC::TPtr<QVDB::IRole> copy = Made<QVDB::IRole>(roles->Create());
    copy->CopyFrom(*open);
    EXPECT_EQ(copy->number, 1);
    EXPECT_EQ(copy->GetName(), "Case Manager");
    EXPECT_TRUE(copy->IsSame(*open));
}

TEST_F(RoleTest, GrantsAreAddedChangedAndRemoved)
{
    // The quotes in both identifiers check that each of the grant operations passes text to the
    // database correctly. State 2 is chosen to differ from the grant states used below.
    Exec("INSERT INTO QVPermission (pm_suid, pm_uid, pm_name, pm_state) VALUES ('S''Q', 'P''Q', 'Quoted', 2);");
    QVFC::TPtr<QVDB::IRoleFactory> roles = Factory<QVDB::IRoleFactory>(QVDB::eRoleFactory);
    QVFC::TPtr<QVDB::IRole> role = roles->FindByUID(5);
    ASSERT_TRUE(role);
    const std::string grant = "SELECT rp_state FROM QVRolePermission WHERE rp_rluid = 5 AND rp_suid = 'S''Q' AND "
                              "rp_pmuid = 'P''Q';";

    EXPECT_FALSE(role->HasPermission("S'Q", "P'Q"));
    EXPECT_TRUE(role->AddPermission("S'Q", "P'Q", 1));
    EXPECT_EQ(Value(grant), "1");
    EXPECT_TRUE(role->HasPermission("S'Q", "P'Q"));
    // The whole identifier has to match; the beginning "P" is not enough.
    EXPECT_FALSE(role->HasPermission("S'Q", "P"));
    // The given bits are added to the state already there: 1 with 4 set becomes 5. The reset below
    // clears its bits and leaves the rest, so 5 without 1 is 4.
    EXPECT_TRUE(role->SetPermissionState("S'Q", "P'Q", 4));
    EXPECT_EQ(Value(grant), "5");
    EXPECT_TRUE(role->ResetPermissionState("S'Q", "P'Q", 1));
    EXPECT_EQ(Value(grant), "4");
    // Changing or removing a grant that does not exist is no error: the three calls answer true.
    EXPECT_TRUE(role->SetPermissionState("S'Q", "none", 4));
    EXPECT_TRUE(role->ResetPermissionState("S'Q", "none", 4));
    EXPECT_TRUE(role->RemovePermission("S'Q", "none"));

    // Listed with the catalogue's state, not the grant's.
    Exec("UPDATE QVRolePermission SET rp_state = 3 WHERE rp_rluid = 5 AND rp_suid = 'S''Q';");
    std::vector<QVDB::SPermissionEntry> list;
    role->GetPermissions(list);
    const auto quoted = std::find_if(list.begin(), list.end(), [](const auto& e) { return e.serviceId == "S'Q"; });
    ASSERT_NE(quoted, list.end());
    EXPECT_EQ(quoted->permissionId, "P'Q");
    EXPECT_EQ(quoted->name, "Quoted");
    // The grant was just set to 3, so the 2 can only come from QVPermission.
    EXPECT_EQ(quoted->state, 2);

    // A second grant of the same permission is the database's refusal.
    const Caught dup = CatchRepo([&] { role->AddPermission("S'Q", "P'Q", 1); });
    EXPECT_TRUE(dup.thrown);
    // The duplicate arrives as kCodeExists, so a host can tell it from other database errors.
    EXPECT_EQ(dup.code, QVDB::kCodeExists);
    EXPECT_EQ(dup.where, "IRole::AddPermission");

    EXPECT_TRUE(role->RemovePermission("S'Q", "P'Q"));
    EXPECT_EQ(Value("SELECT COUNT(*) FROM QVRolePermission WHERE rp_suid = 'S''Q';"), "0");
    EXPECT_FALSE(role->HasPermission("S'Q", "P'Q"));
}

TEST_F(SessionTest, AddFindCountListAndDelete)
{
    QVFC::TPtr<QVDB::ISessionFactory> sessions = Factory<QVDB::ISessionFactory>(QVDB::eSessionFactory);
    EXPECT_EQ(sessions->Count(), 0);
    QVFC::TPtr<QVDB::ISession> session = Made<QVDB::ISession>(sessions->Create());
    ASSERT_TRUE(session);
    session->GetName() = "Hearing 'one'";

    // Without an identifier nothing is stored. Add makes up none of its own and returns an empty
    // one.
    EXPECT_TRUE(sessions->Add(session, nullptr).ToHex().empty());
    EXPECT_EQ(Value("SELECT COUNT(*) FROM QVSession;"), "0");

    const QVFC::LIdent id = Hex("0A0B0C0D0E0F1011");
    EXPECT_EQ(sessions->Add(session, &id).ToHex(), "0a0b0c0d0e0f1011");
    // Add does not write the identifier into the entity, so the caller has to keep the returned
    // one or load the session with FindByUID.
    EXPECT_TRUE(session->uid.ToHex().empty());
    // The table holds the digits in upper case while ToHex gives lower case, so the SQL must use
    // upper case to find the row.
    Rows rows = Query("SELECT sn_name, sn_closed FROM QVSession WHERE sn_uid = '0A0B0C0D0E0F1011';");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].at("SN_NAME"), "Hearing 'one'");
    EXPECT_EQ(rows[0].at("SN_CLOSED"), "0");

    // An identifier in use: returned, the row left alone.
    session->GetName() = "Other";
    // The return value is the same as for a new row, so it does not tell the caller whether the
    // session was stored. Compare AddQuarrel, which throws on a duplicate.
    EXPECT_EQ(sessions->Add(session, &id).ToHex(), "0a0b0c0d0e0f1011");
    EXPECT_EQ(Value("SELECT sn_name FROM QVSession;"), "Hearing 'one'");

    QVFC::TPtr<QVDB::ISession> found = sessions->FindByUID(id);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->uid.ToHex(), "0a0b0c0d0e0f1011");
    EXPECT_EQ(found->GetName(), "Hearing 'one'");
    EXPECT_FALSE(sessions->FindByUID(Hex("FFFF")));
    // Store answers false even for a session read from the table.
    EXPECT_FALSE(found->Store(0));
    EXPECT_TRUE(found->Reserved16().ToHex().empty());

    Exec("INSERT INTO QVSession (sn_uid, sn_name, sn_beuid, sn_closed) VALUES ('0102', 'Closed', '0304', 1);");
    // Closed sessions are counted and listed like open ones.
    EXPECT_EQ(sessions->Count(), 2);
    std::vector<QVDB::SSessionEntry> list;
    sessions->GetSessions(list);
    ASSERT_EQ(list.size(), 2u);
    // The second row has '0304' in sn_beuid, yet the list entry leaves the field empty, so its
    // value cannot be had from GetSessions.
    for (const auto& e : list)
        EXPECT_TRUE(e.beuid.ToHex().empty());
    EXPECT_TRUE(std::any_of(list.begin(), list.end(), [](const auto& e) { return e.name == "Closed"; }));

    EXPECT_TRUE(found->Delete());
    EXPECT_EQ(Value("SELECT COUNT(*) FROM QVSession WHERE sn_uid = '0A0B0C0D0E0F1011';"), "0");
}

TEST_F(SessionTest, QuarrelsAndUsers)
{
    Exec("INSERT INTO QVSession (sn_uid, sn_name) VALUES ('00000000000000A5', 'S');\n"
         "INSERT INTO QVQuarrel (q_uid, q_name, q_type) VALUES (100, 'Named', 0);\n"
         "INSERT INTO QVQuarrel (q_uid, q_name, q_type) VALUES (101, 'Case''s', 1);\n"
         "INSERT INTO QVUser (u_uid, u_username) VALUES ('00000000000000B1', 'bob');");
    QVFC::TPtr<QVDB::ISessionFactory> sessions = Factory<QVDB::ISessionFactory>(QVDB::eSessionFactory);
    QVFC::TPtr<QVDB::ISession> session = sessions->FindByUID(Hex("00000000000000A5"));
    ASSERT_TRUE(session);

    EXPECT_TRUE(session->AddQuarrel(QVDB::QuarrelUid(100)));
    EXPECT_TRUE(session->AddQuarrel(QVDB::QuarrelUid(101)));
    // Both links are stored, but GetQuarrels below returns one: quarrel 101 has type 1 and is left
    // out of the list.
    EXPECT_EQ(Value("SELECT COUNT(*) FROM QVSessionQuarrel WHERE sq_snuid = '00000000000000A5';"), "2");
    std::vector<QVDB::SQuarrelEntry> quarrels;
    session->GetQuarrels(quarrels);
    ASSERT_EQ(quarrels.size(), 1u);
    EXPECT_EQ(quarrels[0].uid.AsNumber(), 100u);
    EXPECT_EQ(quarrels[0].name, "Named");
    EXPECT_EQ(quarrels[0].type, 0);

    const Caught dup = CatchRepo([&] { session->AddQuarrel(QVDB::QuarrelUid(100)); });
    EXPECT_TRUE(dup.thrown);
    EXPECT_EQ(dup.code, QVDB::kCodeExists);
    EXPECT_EQ(dup.where, "ISession::AddQuarrel");
    // Removing a quarrel the session does not have is answered with true and changes nothing.
    EXPECT_TRUE(session->RemoveQuarrel(QVDB::QuarrelUid(555)));
    EXPECT_TRUE(session->RemoveQuarrel(QVDB::QuarrelUid(101)));
    // RemoveQuarrel also works on quarrel 101, which the list did not show, and leaves the link to
    // 100 in place.
    EXPECT_EQ(Value("SELECT sq_quid FROM QVSessionQuarrel WHERE sq_snuid = '00000000000000A5';"), "100");

    // A session's users are the members of its implicit quarrel.
    const std::string members = "SELECT COUNT(*) FROM QVQuarrelUser, QVSessionQuarrel WHERE qu_quid = sq_quid "
                                "AND sq_snuid = '00000000000000A5' AND qu_uuid = '00000000000000B1';";
    // The query joins memberships to the session's quarrels, so the 1 means that the user belongs
    // to one quarrel linked to this session, whichever it is. After RemoveUser no such membership
    // may be left.
    EXPECT_TRUE(session->AddUser(Hex("00000000000000B1")));
    EXPECT_EQ(Value(members), "1");
    // An unknown user gives false and not an exception.
    EXPECT_FALSE(session->AddUser(Hex("00000000000000B2")));  // no such user
    EXPECT_TRUE(session->RemoveUser(Hex("00000000000000B1")));
    EXPECT_EQ(Value(members), "0");
}

TEST_F(ServiceTest, ServicesAreReadNeverWritten)
{
    Exec("INSERT INTO QVService (s_uid, s_name, s_type, s_state) VALUES ('O''Svc', 'Quoted', 'T', 'A');\n"
         "INSERT INTO QVService (s_uid, s_name, s_type, s_state) VALUES ('BARE', 'Bare', NULL, '');");
    QVFC::TPtr<QVDB::IServiceFactory> services = Factory<QVDB::IServiceFactory>(QVDB::eServiceFactory);
    // The count is read from the table, so the test does not depend on how many services a fresh
    // repository has.
    const int32_t count = std::stoi(Value("SELECT COUNT(*) FROM QVService;"));
    EXPECT_EQ(services->Count(), count);

    QVFC::TPtr<QVDB::IService> svc = services->FindByUID("O'Svc");
    ASSERT_TRUE(svc);
    EXPECT_EQ(svc->serviceId, "O'Svc");
    EXPECT_EQ(svc->GetName(), "Quoted");
    EXPECT_EQ(svc->type, 'T');
    EXPECT_EQ(svc->state, 'A');
    // A service is identified by the text in serviceId; the uid it has as an entity stays empty.
    EXPECT_TRUE(svc->uid.ToHex().empty());
    EXPECT_FALSE(services->FindByUID("absent"));

    // A NULL code gives no character; an empty one reads as CHAR's blank.
    QVFC::TPtr<QVDB::IService> bare = services->FindByUID("BARE");
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->type, '\0');
    EXPECT_EQ(bare->state, ' ');

    // The new name exists in memory only. Store and Delete both answer false, and the query below
    // still finds "Quoted".
    svc->GetName() = "Changed";
    EXPECT_FALSE(svc->Store(0));
    EXPECT_FALSE(svc->Delete());
    svc->Reserved(0);
    EXPECT_EQ(Value("SELECT s_name FROM QVService WHERE s_uid = 'O''Svc';"), "Quoted");
    EXPECT_TRUE(services->Reserved(1, 2).empty());
    EXPECT_TRUE(Made<QVDB::IService>(services->Create()));

    QVFC::TPtr<QVDB::ISearchFactory> search = Factory<QVDB::ISearchFactory>(QVDB::eSearchFactory);
    // The search factory has no entities of its own: Create gives null, and Count gives -1 instead
    // of a 0 that would look like an empty table.
    EXPECT_FALSE(search->Create());
    EXPECT_EQ(search->Count(), -1);
}

}  // namespace
