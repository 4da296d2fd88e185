// The host's road on the PostgreSQL test server: a new repository made by
// the repository database, a builder over a record and its stored login,
// Init, GetFactory, and entities written and read back with psql.
#include "repository/business/builder.h"
#include "repository/business/repository.h"

#include "serverrepo.h"
#include "storedlogin.h"

#include "repository/firebird/ibusiness.h"
#include "repository/firebird/icase.h"
#include "repository/manager/repositorydb.h"
#include "util/db/sandoriandbcreator.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace ngdbtest {
namespace {

class BuilderServerTest : public ServerRepositoryTest {
protected:
    BuilderServerTest() : ServerRepositoryTest("ngdb_builder_repo") {}
};

TEST_F(BuilderServerTest, HostRoadFromInitToAStoredCase)
{
    m_registry.StoreLogin(m_server, "postgres", "");
    const QVDB::SConnect record = Record();
    QVFC::TPtr<QVDB::IFactoryBuilder> builder = new NGDB::LFactoryBuilderImpl(&record);
    ASSERT_TRUE(builder->Init(nullptr, nullptr, false));
    EXPECT_TRUE(builder->IsAvailable());
    // The repository record of a made repository passed its version check.
    auto* repository = dynamic_cast<NGDB::LRepositoryImpl*>(builder->GetRepository().get());
    ASSERT_TRUE(repository);
    EXPECT_EQ(repository->GetVersion(), 1.0f);
    EXPECT_EQ(repository->GetMinorVersion(), 12);
    EXPECT_EQ(repository->GetAuthMode(), 1);

    const QVFC::LIdent firmUid = AddFirm(*builder);
    ASSERT_FALSE(firmUid.IsEmpty());

    QVFC::TPtr<QVDB::IFactory> factory = builder->GetFactory(QVDB::eCaseFactory);
    auto* cases = dynamic_cast<QVDB::ICaseFactory*>(factory.get());
    ASSERT_TRUE(cases);
    QVFC::TPtr<QVDB::IEntity> made = cases->Create();
    QVFC::TPtr<QVDB::ICase> c(dynamic_cast<QVDB::ICase*>(made.get()));
    ASSERT_TRUE(c);
    c->beuid = firmUid;
    c->number = "N-1";
    c->name = "Road's end";
    c->country = "AU";
    c->estStart = QVFC::LDate(2026 - 1900, 5, 1, 10, 0, 0, -1);
    const QVFC::LIdent uid = cases->Add(c, nullptr);
    ASSERT_FALSE(uid.IsEmpty());

    EXPECT_EQ(Psql("SELECT \"C_NUMBER\", \"C_NAME\", \"C_ESTSTART\", \"C_BEUID\" = " +
                   std::to_string(firmUid.AsNumber()) + " FROM \"QVCASE\" WHERE \"C_UID\" = " +
                   std::to_string(uid.AsNumber())),
              "N-1|Road's end|2026-06-01 10:00:00|t\n");
    QVFC::TPtr<QVDB::ICase> found = cases->FindByUID(uid);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->name, "Road's end");
    EXPECT_EQ(cases->CountWithState(0), 1);

    // Close keeps the closed database in the handle; a new Connect opens a
    // new one there, and the factory made before reads through it.
    CSandorianDB* first = dynamic_cast<NGDB::LFactoryBuilderImpl&>(*builder).GetHandle()->GetDB();
    EXPECT_TRUE(builder->Close());
    EXPECT_FALSE(builder->IsAvailable());
    ASSERT_TRUE(builder->Connect(nullptr));
    EXPECT_NE(dynamic_cast<NGDB::LFactoryBuilderImpl&>(*builder).GetHandle()->GetDB(), first);
    EXPECT_EQ(cases->Count(), 1);
}

TEST_F(BuilderServerTest, TheEnsureFlagMakesAMissingRepository)
{
    const std::string fresh = "ngdb_builder_ensured";
    CSandorianDBCreator::DetachSqlDb(m_server, fresh, "postgres", "", "", false, true);
    m_registry.StoreLogin(m_server, "postgres", "");
    QVDB::SConnect record = Record();
    record.database = fresh;
    QVFC::TPtr<NGDB::LFactoryBuilderImpl> builder = new NGDB::LFactoryBuilderImpl(&record, true);
    EXPECT_TRUE(builder->Init(nullptr, nullptr, false));
    const std::string made = builder->GetConnect()->database;
    auto* cases = dynamic_cast<QVDB::ICaseFactory*>(builder->GetFactory(QVDB::eCaseFactory).get());
    ASSERT_TRUE(cases);
    EXPECT_EQ(cases->Count(), 0) << "a new, empty repository";
    builder = nullptr;
    CSandorianDBCreator::DetachSqlDb(m_server, made, "postgres", "", "", false, true);
}

TEST_F(BuilderServerTest, AWrongLoginFailsTheConnection)
{
    m_registry.StoreLogin(m_server, "nobody_here", "x");
    const QVDB::SConnect record = Record();
    QVFC::TPtr<NGDB::LFactoryBuilderImpl> builder = new NGDB::LFactoryBuilderImpl(&record);
    EXPECT_FALSE(builder->Init(nullptr, nullptr, false));
    EXPECT_TRUE(builder->GetHandle()->GetDB()) << "the unopened database stays in the handle";
    EXPECT_FALSE(builder->IsAvailable());
}

}  // namespace
}  // namespace ngdbtest
