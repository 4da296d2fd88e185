// The repository database on PostgreSQL: EnsureDB creating, finding and
// failing, and what a new repository holds (read back with psql).
#include "repotest_pg.h"

namespace {

using namespace NGRepos;
using repotest::PgRepositoryTest;

TEST_F(PgRepositoryTest, NewRepositoryHoldsSeedRowsAndKeys) {
    // The fixture's Sql returns psql's text with its closing newline, so each expected value ends
    // in one.
    EXPECT_EQ(Sql("SELECT count(*) FROM pg_tables WHERE tablename LIKE 'QV%'"), "18\n");
    EXPECT_EQ(Sql("SELECT \"RL_NAME\" || ':' || \"RL_STATE\" FROM \"QVROLE\" WHERE \"RL_STATE\" = 1"),
              "External User:1\n");
    EXPECT_EQ(Sql("SELECT count(*) FROM \"QVROLE\""), "6\n");
    EXPECT_EQ(Sql("SELECT count(*) FROM \"QVPERMISSION\""), "9\n");
    // Ordering inside string_agg fixes the sequence by role id; without it PostgreSQL may join the
    // names in any order.
    EXPECT_EQ(Sql("SELECT string_agg(\"RL_NAME\", ',' ORDER BY \"RL_UID\") FROM \"QVROLEPERMISSION\" JOIN \"QVROLE\" "
                  "ON \"RL_UID\" = \"RP_RLUID\" WHERE \"RP_PMUID\" = 'AOM'"),
              "Case Manager,Power User,Editor User\n");
    EXPECT_EQ(Sql("SELECT \"R_NAME\" || ':' || \"R_VERSION\" || '.' || \"R_MINORVERSION\" FROM \"QVREPOSITORY\""),
              "<uninitialised repository>:1.12\n");
    EXPECT_EQ(Sql("SELECT count(*) FROM pg_constraint WHERE contype = 'f'"), "17\n");
    // In pg_constraint 'c' is ON DELETE CASCADE and 'a' is no action, so removing a business
    // removes its user links, while a role with permissions cannot simply be deleted.
    EXPECT_EQ(Sql("SELECT confdeltype FROM pg_constraint WHERE conname = 'FK_QVBUSINESSENTITYUSER_QVBUSINESSENTITY'"),
              "c\n");
    EXPECT_EQ(Sql("SELECT confdeltype FROM pg_constraint WHERE conname = 'FK_QVROLEPERMISSION_QVROLE'"), "a\n");
    EXPECT_EQ(Sql("SELECT count(*) FROM pg_constraint WHERE conname IN ('FK_QVWEBSESSION_QVUSER_On_WS_USERID', "
                  "'FK_QVWEBSESSIONREPORT_QVWEBSESSION_On_WSR_SESSIONID')"),
              "2\n");
}

TEST_F(PgRepositoryTest, EnsureDBFindsAnExistingRepository) {
    // A marker in the existing data: had EnsureDB made the repository afresh, the code would no
    // longer read 'kept'.
    ASSERT_TRUE(m_db->ExecuteSql("UPDATE \"QVREPOSITORY\" SET \"R_CODE\" = 'kept'"));
    CRepositoryDBPtr other = new CRepositoryDB;
    std::string name = m_name;
    EXPECT_EQ(other->EnsureDB("postgres", "", name, repotest::Server()), CRepositoryDB::eExisted);
    EXPECT_EQ(Sql("SELECT \"R_CODE\" FROM \"QVREPOSITORY\""), "kept\n");
}

TEST_F(PgRepositoryTest, EnsureDBFailsOnAnUnreachableServer) {
    CRepositoryDBPtr other = new CRepositoryDB;
    std::string name = "ngrepo_nowhere";
    // A host that starts with a slash is taken as a socket folder, so this fails at once without
    // any network.
    EXPECT_EQ(other->EnsureDB("postgres", "", name, "/nonexistent-socket-folder"), CRepositoryDB::eFailed);
    // Here the server can be reached but the database does not exist: Open answers false and does
    // not create it.
    EXPECT_FALSE(other->Open("postgres", "", "ngrepo_nowhere_db", repotest::Server(), nullptr));
}

}  // namespace
