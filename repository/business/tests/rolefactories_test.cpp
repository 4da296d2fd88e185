// The role, search, group and document-type factories on the repository
// tables, what they write read back with the engine's own tool.
#include "repofixture.h"

#include "repository/business/rolefactories.h"
#include "repository/firebird/exception.h"

namespace ngdbtest {
namespace {

TEST_P(RepoEngineTest, RoleListsAndCountByType)
{
    Run("INSERT INTO \"QVROLE\" (\"RL_NAME\", \"RL_TYPE\", \"RL_STATE\") VALUES ('own', 1, 0)");
    Run("INSERT INTO \"QVROLE\" (\"RL_NAME\", \"RL_TYPE\", \"RL_STATE\") VALUES ('other own', 1, 0)");
    NGDB::LRoleFactoryImpl f(m_handle);
    EXPECT_EQ(f.GetFactoryId(), QVDB::eRoleFactory);
    EXPECT_EQ(f.Count(), 0) << "implicit roles do not count";
    std::vector<QVDB::SRoleEntry> named;
    f.GetRoles(named);
    EXPECT_TRUE(named.empty());

    Run("INSERT INTO \"QVROLE\" (\"RL_NAME\", \"RL_TYPE\", \"RL_STATE\") VALUES ('Reader', 0, 0)");
    EXPECT_EQ(f.Count(), 1);
    f.GetRoles(named);
    ASSERT_EQ(named.size(), 1u);
    EXPECT_EQ(named[0].number, 3);
    EXPECT_EQ(named[0].name, "Reader");

    std::vector<QVDB::SRoleEntry> all{{99, "kept", 0}};
    f.GetAllRoles(all);
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[0].name, "kept");
    EXPECT_EQ(all[1].name, "own");
    EXPECT_EQ(all[1].type, 1);

    QVFC::TPtr<QVDB::IRole> found = f.FindByUID(3);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->number, 3);
    EXPECT_EQ(found->name, "Reader");
    EXPECT_EQ(found->type, 0);
    EXPECT_FALSE(f.FindByUID(42));
}

TEST_P(RepoEngineTest, RoleAddGivesTheNewNumber)
{
    NGDB::LRoleFactoryImpl f(m_handle);
    QVFC::TPtr<QVDB::IRole> none;
    EXPECT_EQ(f.Add(none), -1);
    EXPECT_EQ(Outside("SELECT COUNT(*) FROM \"QVROLE\""), "0\n");

    QVFC::TPtr<QVDB::IEntity> made = f.Create();
    QVFC::TPtr<QVDB::IRole> role(dynamic_cast<QVDB::IRole*>(made.get()));
    ASSERT_TRUE(role);
    role->name = "O'Neill's";
    role->type = 0;
    const int32_t number = f.Add(role);
    ASSERT_GT(number, 0);
    EXPECT_EQ(role->number, number);
    EXPECT_EQ(Outside("SELECT \"RL_UID\", \"RL_NAME\", \"RL_TYPE\" FROM \"QVROLE\""),
              std::to_string(number) + "|O'Neill's|0\n");
}

TEST_P(RepoEngineTest, RoleObjectWritesItsGrants)
{
    Run("INSERT INTO \"QVROLE\" (\"RL_NAME\", \"RL_TYPE\", \"RL_STATE\") VALUES ('Reader', 0, 0)");
    NGDB::LRoleFactoryImpl f(m_handle);
    QVFC::TPtr<QVDB::IRole> role = f.FindByUID(1);
    ASSERT_TRUE(role);
    EXPECT_TRUE(role->AddPermission("svc", "p'1", 5));
    EXPECT_TRUE(role->HasPermission("svc", "p'1"));
    EXPECT_FALSE(role->HasPermission("svc", "p1"));
    EXPECT_TRUE(role->SetPermissionState("svc", "p'1", 8));
    EXPECT_EQ(Outside("SELECT \"RP_RLUID\", \"RP_STATE\" FROM \"QVROLEPERMISSION\""), "1|13\n");
    EXPECT_TRUE(role->ResetPermissionState("svc", "p'1", 1));
    EXPECT_EQ(Outside("SELECT \"RP_STATE\" FROM \"QVROLEPERMISSION\""), "12\n");
    EXPECT_TRUE(role->RemovePermission("svc", "p'1"));
    EXPECT_EQ(Outside("SELECT COUNT(*) FROM \"QVROLEPERMISSION\""), "0\n");

    role->name = "Writer";
    EXPECT_TRUE(role->Store(0));
    EXPECT_EQ(Outside("SELECT \"RL_NAME\" FROM \"QVROLE\""), "Writer\n");
    EXPECT_TRUE(role->Delete());
    EXPECT_EQ(Outside("SELECT COUNT(*) FROM \"QVROLE\""), "0\n");
}

TEST_P(RepoEngineTest, SearchGroupAndDocTypeFactoriesHoldNothing)
{
    NGDB::LSearchFactoryImpl s(m_handle);
    EXPECT_EQ(s.GetFactoryId(), QVDB::eSearchFactory);
    EXPECT_EQ(s.Count(), -1);
    EXPECT_FALSE(s.Create());

    NGDB::LDocTypeFactoryImpl d(m_handle);
    EXPECT_EQ(d.GetFactoryId(), QVDB::eDocTypeFactory);
    EXPECT_EQ(d.Count(), -1);
    std::vector<QVDB::SDocTypeEntry> types(1);
    d.GetTypes(types);
    EXPECT_EQ(types.size(), 1u);

    NGDB::LGroupFactoryImpl g(m_handle);
    EXPECT_EQ(g.GetFactoryId(), QVDB::eGroupFactory);
    EXPECT_EQ(g.Count(), -1);
    EXPECT_FALSE(g.FindByUID(Uid(1)));
    QVFC::TPtr<QVDB::IEntity> made = g.Create();
    QVFC::TPtr<QVDB::IGroup> group(dynamic_cast<QVDB::IGroup*>(made.get()));
    ASSERT_TRUE(group);
    EXPECT_FALSE(group->Store(0));
    try {
        (void)g.Add(group, nullptr);
        ADD_FAILURE() << "adding a group returned";
    } catch (const QVDB::Exception& e) {
        EXPECT_EQ(std::string(e.GetWhere()), "IGroupFactory::Add");
    }
}

}  // namespace
}  // namespace ngdbtest
