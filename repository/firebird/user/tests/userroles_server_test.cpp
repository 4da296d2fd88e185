// A user's roles and permissions on a repository of the tests' own server
// (with its named roles and permission catalogue, and its procedures that
// make implicit roles).
#include "repository/firebird/user/tests/userfixture.h"

#include <algorithm>

namespace userrolestest {

using namespace fbusertest;

// These are kept as text because the tests need them both inside SQL statements and, through
// Ident, as identifiers.
constexpr char kFirm[] = "00000000000000E1";
constexpr char kCase[] = "00000000000000C1";

QVDB::SPermissionEntry Perm(const char* service, const char* permission, int32_t state, const char* name = "")
{
    QVDB::SPermissionEntry entry;
    entry.serviceId = service;
    entry.permissionId = permission;
    entry.state = state;
    entry.name = name;
    return entry;
}

// The name is left out, so comparisons cover service, permission and state: Perm("TM", "ADM", 1)
// becomes "TM/ADM=1".
std::vector<std::string> Keys(const std::vector<QVDB::SPermissionEntry>& list)
{
    std::vector<std::string> keys;
    for (const auto& e : list)
        keys.push_back(e.serviceId + "/" + e.permissionId + "=" + std::to_string(e.state));
    return keys;
}

class UserRoles : public UserRepo {
protected:
    void SetUp() override
    {
        UserRepo::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        user = AddUser("00000000000000A1", "ann");
        ASSERT_TRUE(user);
        // The business exists, but the user is not yet a member. Tests that need membership call
        // AddBusiness on the user themselves.
        AddBusiness(kFirm);
        firm = Ident(kFirm);
        // This is just the identifier. The case has no row until a test calls AddCase.
        caseUid = Ident(kCase);
    }
    // The grants of the user's implicit business role, from outside.
    std::vector<std::string> ImplicitBusinessGrants()
    {
        std::vector<std::string> keys;
        // Type 1 picks the implicit roles. The query names no business, so it would mix the grants
        // of a user who has such roles in several. The ordering lets tests compare against a list
        // sorted by permission.
        for (const Row& r : Query("SELECT rp_suid, rp_pmuid, rp_state FROM QVRolePermission, QVBusinessUserRole, "
                                  "QVRole WHERE rp_rluid = bur_rluid AND rl_uid = bur_rluid AND rl_type = 1 "
                                  "AND bur_uuid = '00000000000000A1' ORDER BY rp_suid, rp_pmuid"))
            keys.push_back(r.at("RP_SUID") + "/" + r.at("RP_PMUID") + "=" + r.at("RP_STATE"));
        return keys;
    }

    QVFC::TPtr<QVDB::IUser> user;
    QVFC::LIdent firm;
    QVFC::LIdent caseUid;
};

TEST_F(UserRoles, BusinessPermissionsBecomeExactlyTheListGiven)
{
    ASSERT_TRUE(user->AddBusiness(firm));
    // The name passed in is ignored. Reading the list back gives the name from the permission
    // catalogue.
    const std::vector<QVDB::SPermissionEntry> three = {Perm("TM", "ADM", 1, "not stored"), Perm("TM", "PED", 2),
                                                       Perm("TM", "CXR", 3)};
    EXPECT_TRUE(user->SetBusinessPerms(firm, three));
    EXPECT_EQ(ImplicitBusinessGrants(), (std::vector<std::string>{"TM/ADM=1", "TM/CXR=3", "TM/PED=2"}));

    // Reading appends, so the one entry already there makes 1 + 3 = 4 and is erased before the
    // comparison.
    std::vector<QVDB::SPermissionEntry> read(1);
    user->GetBusinessPerms(firm, read);
    ASSERT_EQ(read.size(), 4u);
    read.erase(read.begin());
    std::sort(read.begin(), read.end(), [](const auto& a, const auto& b) { return a.permissionId < b.permissionId; });
    EXPECT_EQ(Keys(read), (std::vector<std::string>{"TM/ADM=1", "TM/CXR=3", "TM/PED=2"}));
    EXPECT_EQ(read[0].name, "Administrative Privileges");

    // The new list replaces the old one as a whole: ADM and CXR go, and PED changes from state 2
    // to 1.
    EXPECT_TRUE(user->SetBusinessPerms(firm, {Perm("TM", "PED", 1)}));
    EXPECT_EQ(ImplicitBusinessGrants(), (std::vector<std::string>{"TM/PED=1"}));
    // Here an empty list means no permissions and removes the last grant, whereas an empty list
    // given to SetMyCases leaves the stored one alone.
    EXPECT_TRUE(user->SetBusinessPerms(firm, {}));
    EXPECT_TRUE(ImplicitBusinessGrants().empty());
}

TEST_F(UserRoles, NoImplicitRoleMeansNoChange)
{
    // Not a member: the procedure finds no implicit role.
    EXPECT_FALSE(user->SetBusinessPerms(firm, {Perm("TM", "ADM", 1)}));
    // The case has no row here, and the answer is again false, not an exception.
    EXPECT_FALSE(user->SetCasePerms(caseUid, {Perm("TM", "ADM", 1)}));
    EXPECT_EQ(Count("QVRolePermission WHERE rp_pmuid = 'ADM'"), 0);
    // The refused calls must not leave a half-made implicit role behind either.
    EXPECT_EQ(Count("QVRole WHERE rl_type = 1"), 0);
}

TEST_F(UserRoles, TheNamedBusinessRoleIsReadAndReplaced)
{
    // A user who is not a member has no role here, which shows as an empty pointer.
    EXPECT_FALSE(user->GetBusinessRole(firm));
    ASSERT_TRUE(user->AddBusiness(firm));
    // The member has the default named role.
    QVFC::TPtr<QVDB::IRole> role = user->GetBusinessRole(firm);
    ASSERT_TRUE(role);
    // AddBusiness gives a new member role 6, and later tests rely on that number when they add
    // grants to it.
    EXPECT_EQ(role->number, 6);
    EXPECT_EQ(role->name, "External User");
    EXPECT_EQ(role->type, QVDB::IRole::kTypeNamed);

    ASSERT_TRUE(user->SetBusinessPerms(firm, {Perm("TM", "ADM", 1)}));  // makes the implicit role
    // The named role goes from 6 to 2 in place. The user then has two rows for this business, one
    // named and one implicit, and a change that did not tell them apart would damage the grants.
    EXPECT_TRUE(user->SetBusinessRole(firm, 2));
    EXPECT_EQ(user->GetBusinessRole(firm)->name, "Power User");
    // The implicit role is untouched.
    EXPECT_EQ(ImplicitBusinessGrants(), (std::vector<std::string>{"TM/ADM=1"}));
    EXPECT_EQ(Count("QVBusinessUserRole WHERE bur_uuid = '00000000000000A1'"), 2);

    // With the implicit role alone, nothing changes.
    Exec("DELETE FROM QVBusinessUserRole WHERE bur_rluid = 2");
    // The delete took the named role away and left the implicit one. SetBusinessRole replaces a
    // named role but does not add one, and it still returns true, so the result does not show that
    // a role was set.
    EXPECT_TRUE(user->SetBusinessRole(firm, 3));
    EXPECT_EQ(Count("QVBusinessUserRole WHERE bur_uuid = '00000000000000A1'"), 1);
    EXPECT_FALSE(user->GetBusinessRole(firm));
}

TEST_F(UserRoles, TheCaseRoleComesFromTheCaseQuarrelOrTheOpenCaseRole)
{
    AddCase(kCase);
    EXPECT_FALSE(user->GetCaseRole(caseUid));
    ASSERT_TRUE(user->AddCase(caseUid));
    QVFC::TPtr<QVDB::IRole> role = user->GetCaseRole(caseUid);
    ASSERT_TRUE(role);
    // A new member of a case starts with role 6 too, as in a business.
    EXPECT_EQ(role->number, 6);
    EXPECT_TRUE(user->SetCaseRole(caseUid, 3));
    EXPECT_EQ(user->GetCaseRole(caseUid)->name, "Editor User");

    // On a case open to all, every user has role 1, member or not.
    AddCase("00000000000000C2", QVDB::kCaseOpenToAll);
    // Bob is made a member of nothing, so any role he has on this case comes from its being open.
    QVFC::TPtr<QVDB::IUser> stranger = AddUser("00000000000000A2", "bob");
    QVFC::TPtr<QVDB::IRole> open = stranger->GetCaseRole(Ident("00000000000000C2"));
    ASSERT_TRUE(open);
    EXPECT_EQ(open->number, 1);
    EXPECT_EQ(open->name, "Case Manager");
}

TEST_F(UserRoles, CasePermissionsOfTheImplicitCaseRole)
{
    AddCase(kCase);
    ASSERT_TRUE(user->AddCase(caseUid));
    // The user is a member of the case here, and that is what makes this call succeed where it was
    // refused for an outsider.
    EXPECT_TRUE(user->SetCasePerms(caseUid, {Perm("TM", "AOM", 1), Perm("TM", "HOD", 2)}));
    std::vector<QVDB::SPermissionEntry> perms;
    user->GetCasePerms(caseUid, perms);
    std::sort(perms.begin(), perms.end(), [](const auto& a, const auto& b) { return a.permissionId < b.permissionId; });
    EXPECT_EQ(Keys(perms), (std::vector<std::string>{"TM/AOM=1", "TM/HOD=2"}));

    // An empty list removes them all.
    EXPECT_TRUE(user->SetCasePerms(caseUid, {}));
    // GetCasePerms adds to the list it is given, so the old entries must go first or the check for
    // an empty result would fail.
    perms.clear();
    user->GetCasePerms(caseUid, perms);
    EXPECT_TRUE(perms.empty());

    // On an open case: every permission marked for it, with state 3.
    Exec(std::string("UPDATE QVCase SET c_state = 2 WHERE c_uid = '") + kCase + "'");
    // The user's own grants were removed above, so the entry comes from the open case and not from
    // a role of the user.
    user->GetCasePerms(caseUid, perms);
    EXPECT_EQ(Keys(perms), (std::vector<std::string>{"TM/CXR=3"}));
}

TEST_F(UserRoles, EffectivePermissionsCombineTheGrantsOfEveryRole)
{
    AddCase(kCase);
    AddQuarrel(10, 1);
    // The user reaches the case through quarrel 10, with a named role, 40, and an implicit one,
    // 41. Both grant TM/PED, with states 1 and 2, and role 41 also grants a permission of the same
    // name under another service.
    Exec({"INSERT INTO QVQuarrelCase (qc_quid, qc_cuid) VALUES (10, '00000000000000C1')",
          "INSERT INTO QVRole (rl_uid, rl_name, rl_type) VALUES (40, 'R40', 0)",
          "INSERT INTO QVRole (rl_uid, rl_name, rl_type) VALUES (41, 'R41', 1)",
          "INSERT INTO QVQuarrelUserRole (qur_quid, qur_uuid, qur_rluid) VALUES (10, '00000000000000A1', 40)",
          "INSERT INTO QVQuarrelUserRole (qur_quid, qur_uuid, qur_rluid) VALUES (10, '00000000000000A1', 41)",
          "INSERT INTO QVRolePermission (rp_rluid, rp_suid, rp_pmuid, rp_state) VALUES (40, 'TM', 'PED', 1)",
          "INSERT INTO QVRolePermission (rp_rluid, rp_suid, rp_pmuid, rp_state) VALUES (41, 'TM', 'PED', 2)",
          "INSERT INTO QVPermission (pm_suid, pm_uid, pm_name, pm_state) VALUES ('XS', 'PED', 'Other PED', 0)",
          "INSERT INTO QVRolePermission (rp_rluid, rp_suid, rp_pmuid, rp_state) VALUES (41, 'XS', 'PED', 4)"});
    // The flag makes no difference while the case has grants of its own, so both values must give
    // the same list.
    for (bool ignore : {false, true}) {
        SCOPED_TRACE(ignore);
        std::vector<QVDB::SPermissionEntry> perms(2);
        user->GetAllCasePerms(caseUid, perms, ignore);
        ASSERT_EQ(perms.size(), 4u);
        // The caller's two entries stay first.
        EXPECT_TRUE(perms[0].serviceId.empty());
        perms.erase(perms.begin(), perms.begin() + 2);
        // States 1 and 2 for TM/PED combine to 3 in one entry. XS/PED stays separate with 4,
        // because service and permission together make the key.
        EXPECT_EQ(Keys(perms), (std::vector<std::string>{"TM/PED=3", "XS/PED=4"}));
    }
}

TEST_F(UserRoles, WithoutCaseGrantsTheBusinessRolesCount)
{
    AddCase(kCase);
    ASSERT_TRUE(user->AddBusiness(firm));
    AddBusiness("00000000000000E2");
    ASSERT_TRUE(user->AddBusiness(Ident("00000000000000E2")));
    // Role 6 is the default role the user now holds in both businesses, so this one grant is
    // reached twice.
    Exec({"INSERT INTO QVRolePermission (rp_rluid, rp_suid, rp_pmuid, rp_state) VALUES (6, 'TM', 'IOD', 1)"});
    // This gives the second business an implicit role as well, so that named and implicit grants
    // both count in the result.
    ASSERT_TRUE(user->SetBusinessPerms(Ident("00000000000000E2"), {Perm("TM", "QOD", 2)}));
    std::vector<QVDB::SPermissionEntry> perms;
    user->GetAllCasePerms(caseUid, perms, false);
    // Role 6 in two businesses: one entry.
    EXPECT_EQ(Keys(perms), (std::vector<std::string>{"TM/IOD=1", "TM/QOD=2"}));

    // On an open case: the implicit business grants and role 1's, but only
    // for a user who holds any business role.
    Exec(std::string("UPDATE QVCase SET c_state = 2 WHERE c_uid = '") + kCase + "'");
    perms.clear();
    user->GetAllCasePerms(caseUid, perms, true);
    // QOD comes from the implicit business role and AOM from role 1. IOD, granted through the
    // named role 6, no longer counts once the case is open.
    EXPECT_EQ(Keys(perms), (std::vector<std::string>{"TM/AOM=1", "TM/QOD=2"}));
    QVFC::TPtr<QVDB::IUser> stranger = AddUser("00000000000000A2", "bob");
    perms.clear();
    stranger->GetAllCasePerms(caseUid, perms, false);
    // Bob holds no business role, so he does not get even the grant of role 1.
    EXPECT_TRUE(perms.empty());
}

TEST_F(UserRoles, EffectivePermissionsLeaveTheHostsTransactionToTheHost)
{
    AddCase(kCase);
    ASSERT_TRUE(user->AddBusiness(firm));
    Exec("INSERT INTO QVRolePermission (rp_rluid, rp_suid, rp_pmuid, rp_state) VALUES (6, 'TM', 'IOD', 1)");
    db->Start();
    // This uncommitted row is the probe: if the permission lookup committed or ended the host's
    // transaction, the rollback could not take the row away.
    user->SetPref("written", "in the host's transaction");
    // No case grants: the business roles are read in a second step.
    std::vector<QVDB::SPermissionEntry> perms;
    user->GetAllCasePerms(caseUid, perms, false);
    EXPECT_EQ(Keys(perms), (std::vector<std::string>{"TM/IOD=1"}));
    db->Rollback();
    // A count of 0 shows that the transaction was still open, with the host's write in it, after
    // both reading steps.
    EXPECT_EQ(Count("QVUserPref WHERE up_key = 'written'"), 0);
}

TEST_F(UserRoles, SessionPermissionsAreNotServed)
{
    // Each call is paired with the place its exception must name. The lambdas run inside the loop
    // below, while the user they refer to still exists.
    const std::pair<const char*, std::function<void()>> calls[] = {
        {"IUser::SetSessionPerms", [&] { user->SetSessionPerms(0, 0); }},
        {"IUser::GetSessionPerms", [&] { user->GetSessionPerms(0, 0); }},
        {"IUser::GetAllSessionPerms", [&] { user->GetAllSessionPerms(0, 0); }},
    };
    for (const auto& [where, call] : calls) {
        const QVDB::LExceptionImpl e = CatchRepo(call);
        EXPECT_EQ(e.GetCategory(), QVDB::kCategoryNotImplemented);
        EXPECT_EQ(e.GetCode(), QVDB::kCodeNotImplemented);
        EXPECT_EQ(e.GetWhere(), where);
    }
}

}  // namespace userrolestest
