// Permissions, a quarrel's members with details and the annotation lock test
// on the PostgreSQL test server, through the builder over a repository made
// by the repository database, read back with psql.
#include "repository/business/builder.h"

#include "serverrepo.h"
#include "storedlogin.h"

#include "repository/firebird/ibusiness.h"
#include "repository/firebird/icase.h"
#include "repository/firebird/icontent.h"
#include "repository/firebird/ipermission.h"
#include "repository/firebird/iquarrel.h"
#include "repository/firebird/irole.h"
#include "repository/manager/repositorydb.h"
#include "util/db/sandoriandbcreator.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace ngdbtest {
namespace {

// Runs the factories end to end on a PostgreSQL repository: a builder is initialised from a
// connection record, and each factory is then taken from it by identifier. The single test builds
// up its data step by step, from permissions to a firm, a role, a user, a quarrel, a case and an
// annotation, and later steps use the identifiers of earlier ones, so their order matters. Rows
// for which the test calls no factory are inserted through psql, which also reads results back.
class ContentServerTest : public ServerRepositoryTest {
protected:
    ContentServerTest() : ServerRepositoryTest("ngdb_content_repo") {}
};

// The bare pointer owns nothing, so the builder must stay alive while it is used. A factory that
// lacks the interface gives null, which the callers assert on.
template <class Interface>
Interface* Factory(QVDB::IFactoryBuilder& builder, QVDB::EFactoryId id)
{
    return dynamic_cast<Interface*>(builder.GetFactory(id).get());
}

// The entity stays held by made until the typed pointer has been built, so it cannot vanish in
// between. A wrong type gives a null pointer.
template <class Interface>
QVFC::TPtr<Interface> Made(QVDB::IFactory& factory)
{
    QVFC::TPtr<QVDB::IEntity> made = factory.Create();
    return QVFC::TPtr<Interface>(dynamic_cast<Interface*>(made.get()));
}

TEST_F(ContentServerTest, PermissionsMembersAndOfflineOwnersThroughTheBuilder)
{
    // The connection record below names host, port and database but no user, so the login has to
    // be stored before Init connects.
    m_registry.StoreLogin(m_server, "postgres", "");
    QVDB::SConnect record(QVDB::SConnectBase::eDirect);
    record.host = Env("QV_TEST_PGHOST");
    record.port = static_cast<uint16_t>(std::atoi(Env("QV_TEST_PGPORT").c_str()));
    record.database = m_name;
    QVFC::TPtr<QVDB::IFactoryBuilder> builder = new NGDB::LFactoryBuilderImpl(&record);
    ASSERT_TRUE(builder->Init(nullptr, nullptr, false));

    // The catalogue a new repository starts with, then one row more.
    auto* permissions = Factory<QVDB::IPermissionFactory>(*builder, QVDB::ePermissionFactory);
    ASSERT_TRUE(permissions);
    // Taken as a baseline instead of a fixed number, so a larger starting catalogue does not break
    // the later checks.
    const int32_t catalogue = permissions->Count();
    EXPECT_GT(catalogue, 0);
    std::vector<QVDB::SPermissionEntry> replicate;
    // The 2 is matched as a bit and not for equality: the one entry found has state 3, which is 2
    // + 1.
    permissions->GetPermissions(replicate, 2);
    ASSERT_EQ(replicate.size(), 1u);
    EXPECT_EQ(replicate[0].permissionId, "CXR");
    EXPECT_EQ(replicate[0].state, 3);
    EXPECT_TRUE(permissions->Add({"TM", "XQ", "Quote's", 5}));
    EXPECT_EQ(permissions->Count(), catalogue + 1);
    // State 5 was passed to Add, yet the column is NULL (psql prints true as t): Add leaves the
    // state unwritten.
    EXPECT_EQ(Psql("SELECT \"PM_NAME\", \"PM_STATE\" IS NULL FROM \"QVPERMISSION\" WHERE \"PM_UID\" = 'XQ'"),
              "Quote's|t\n");
    // PostgreSQL refuses a text longer than its column instead of cutting it, so Add must report
    // false and the count must stay as it was.
    EXPECT_FALSE(permissions->Add({"TM", "XR", std::string(101, 'n'), 0})) << "a name the column cannot hold";
    EXPECT_EQ(permissions->Count(), catalogue + 1);

    // A firm, a named role in it, a user who is a member with that role,
    // and a quarrel the user belongs to.
    const QVFC::LIdent firmUid = AddFirm(*builder);
    ASSERT_FALSE(firmUid.IsEmpty());
    auto* roles = Factory<QVDB::IRoleFactory>(*builder, QVDB::eRoleFactory);
    ASSERT_TRUE(roles);
    QVFC::TPtr<QVDB::IRole> role = Made<QVDB::IRole>(*roles);
    ASSERT_TRUE(role);
    role->name = "Partner";
    const int32_t roleNumber = roles->Add(role);
    ASSERT_GT(roleNumber, 0);
    const std::string added = Psql("INSERT INTO \"QVUSER\" (\"U_LASTNAME\", \"U_FIRSTNAME\", \"U_EMAIL\", "
                                   "\"U_USERNAME\", \"U_PASSWORD\", \"U_STATE\", \"U_LOGGEDIN\", \"U_GUID\") VALUES "
                                   "('Lee', 'Ann', 'a@x', 'ann', 'x', 'A', 1, 'g1') RETURNING \"U_UID\"");
    // psql prints the returned number first and the command tag after it; atoi stops at the line
    // end. An error message would give 0 and fail the next assertion, which shows the text.
    const uint32_t userNumber = static_cast<uint32_t>(std::atoi(added.c_str()));
    ASSERT_GT(userNumber, 0u) << added;
    const QVFC::LIdent user = Uid(userNumber);
    const std::string firmNumber = std::to_string(firmUid.AsNumber());
    const std::string userText = std::to_string(userNumber);
    // Without a column list the values must follow the table's column order, here firm and then
    // user. The tag "INSERT 0 1" confirms one row.
    ASSERT_EQ(Psql("INSERT INTO \"QVBUSINESSENTITYUSER\" VALUES (" + firmNumber + ", " + userText + ")"),
              "INSERT 0 1\n");
    ASSERT_EQ(Psql("INSERT INTO \"QVBUSINESSUSERROLE\" VALUES (" + firmNumber + ", " + userText + ", " +
                   std::to_string(roleNumber) + ")"),
              "INSERT 0 1\n");
    auto* quarrels = Factory<QVDB::IQuarrelFactory>(*builder, QVDB::eQuarrelFactory);
    ASSERT_TRUE(quarrels);
    QVFC::TPtr<QVDB::IQuarrel> team = Made<QVDB::IQuarrel>(*quarrels);
    ASSERT_TRUE(team);
    team->name = "Team";
    // Add comes before AddUser, because the membership row needs the quarrel's new identifier.
    ASSERT_FALSE(quarrels->Add(team, nullptr).IsEmpty());
    ASSERT_TRUE(team->AddUser(user));
    std::vector<QVDB::SUserEntryEx> members;
    // The firm decides which role is shown: no role was given within the quarrel, so Partner can
    // only come from the user's role in that firm.
    team->GetUsersEx(members, &firmUid);
    ASSERT_EQ(members.size(), 1u);
    EXPECT_EQ(members[0].name, "Ann Lee");
    EXPECT_EQ(members[0].userName, "ann");
    EXPECT_EQ(members[0].state, 'A');
    EXPECT_TRUE(members[0].loggedIn);
    EXPECT_EQ(members[0].roleName, "Partner");

    // The user takes a case offline: annotations of theirs cannot be locked.
    auto* cases = Factory<QVDB::ICaseFactory>(*builder, QVDB::eCaseFactory);
    ASSERT_TRUE(cases);
    QVFC::TPtr<QVDB::ICase> c = Made<QVDB::ICase>(*cases);
    ASSERT_TRUE(c);
    c->beuid = firmUid;
    c->number = "N-1";
    c->name = "One";
    c->country = "AU";
    const QVFC::LIdent caseUid = cases->Add(c, nullptr);
    ASSERT_FALSE(caseUid.IsEmpty());
    auto* annotations = Factory<QVDB::IAnnotationFactory>(*builder, QVDB::eAnnotationFactory);
    ASSERT_TRUE(annotations);
    // The annotation is never added to the repository: the lock test needs just its case and its
    // owner.
    QVFC::TPtr<QVDB::IAnnotation> note = Made<QVDB::IAnnotation>(*annotations);
    ASSERT_TRUE(note);
    note->caseUid = caseUid;
    note->ownerUid = user;
    QVFC::LIdent anyone;
    EXPECT_EQ(note->Lock(anyone), 0) << "no case-user row";
    // The values are case, user, date 0 and state 5, which is 4 + 1. The date is long past any
    // lease, yet the row still changes the answer of Lock from 0 to 1.
    ASSERT_EQ(Psql("INSERT INTO \"QVCASEUSER\" VALUES (" + std::to_string(caseUid.AsNumber()) + ", " + userText +
                   ", 0, 5)"),
              "INSERT 0 1\n");
    EXPECT_EQ(note->Lock(anyone), 1);
}

}  // namespace
}  // namespace ngdbtest
