// The factory builder without a server: completing the record, refusing an
// incomplete one, the factory table and cache, and its life beside the
// objects it made.
#include "repository/business/builder.h"

#include "storedlogin.h"

#include "repository/business/contentfactories.h"
#include "repository/business/factories.h"
#include "repository/business/rolefactories.h"
#include "repository/firebird/icase.h"
#include "testsupport/logwatch.h"

#include <gtest/gtest.h>

namespace ngdbtest {
namespace {

QVDB::SConnect Record(const char* host, uint16_t port, const char* database)
{
    QVDB::SConnect record(QVDB::SConnectBase::eDirect);
    record.host = host;
    record.port = port;
    record.database = database;
    return record;
}

TEST(LFactoryBuilderImplTest, WithoutALoginInitFailsBeforeTheServer)
{
    ScopedRegistry registry;
    // No server listens here; a connection attempt would log its failure.
    const QVDB::SConnect record = Record("/nonexistent-ngdb-socket", 5999, "repo");
    QVFC::TPtr<NGDB::LFactoryBuilderImpl> builder = new NGDB::LFactoryBuilderImpl(&record);
    qvtest::LogWatch log;
    EXPECT_FALSE(builder->Init(nullptr, nullptr, false));
    EXPECT_NE(log.Text().find("LFactoryBuilderImpl::Connect - DBName = repo"), std::string::npos) << log.Text();
    EXPECT_EQ(log.Text().find("Failed to open Repository DB"), std::string::npos);
    EXPECT_FALSE(builder->GetHandle()->GetDB()) << "no database was made";
}

TEST(LFactoryBuilderImplTest, InitTakesTheStoredLoginOfTheServer)
{
    ScopedRegistry registry;
    registry.StoreLogin("dbhost\\REPO,1433", "stored-user", "stored-secret");
    QVDB::SConnect record = Record("dbhost", 1433, "");
    record.instance = "REPO";
    record.user = "given";
    EXPECT_EQ(NGDB::LFactoryBuilderImpl::ServerText(record), "dbhost\\REPO,1433");
    QVFC::TPtr<NGDB::LFactoryBuilderImpl> builder = new NGDB::LFactoryBuilderImpl(&record);
    // No database name: the record is refused after the login is taken.
    EXPECT_FALSE(builder->Init(nullptr, nullptr, false));
    EXPECT_EQ(builder->GetConnect()->user, "stored-user");
    EXPECT_EQ(builder->GetConnect()->password.GetPlainText(), "stored-secret");

    QVDB::SConnect standard = Record("dbhost", QVDB::SConnectBase::kDefaultPort, "");
    EXPECT_EQ(NGDB::LFactoryBuilderImpl::ServerText(standard), "dbhost");
    standard.port = 0;
    EXPECT_EQ(NGDB::LFactoryBuilderImpl::ServerText(standard), "dbhost");
}

TEST(LFactoryBuilderImplTest, ConfigurationFileGivesTheHostWhenTheRecordLacksADatabase)
{
    ScopedRegistry registry;
    qvtest::TempFile ini("ngdb-ini-");
    ASSERT_TRUE(ini.Write(std::string("[DB]\nHost=confighost\nPort=6000\n")));
    const QVDB::SConnect record = Record("given", 1, "");
    QVFC::TPtr<NGDB::LFactoryBuilderImpl> builder = new NGDB::LFactoryBuilderImpl(&record);
    EXPECT_FALSE(builder->Init(nullptr, ini.Path().c_str(), false));
    EXPECT_EQ(builder->GetConnect()->host, "confighost");
    EXPECT_EQ(builder->GetConnect()->port, 6000);
}

TEST(LFactoryBuilderImplTest, FactoryTableAndCache)
{
    QVFC::TPtr<NGDB::LFactoryBuilderImpl> builder = new NGDB::LFactoryBuilderImpl();
    for (int32_t id : {-1, 11, 18, 25, 99})
        EXPECT_FALSE(builder->GetFactory(id)) << id;
    const QVFC::TPtr<QVDB::IFactory> cases = builder->GetFactory(QVDB::eCaseFactory);
    ASSERT_TRUE(cases);
    EXPECT_TRUE(dynamic_cast<QVDB::ICaseFactory*>(cases.get()));
    EXPECT_EQ(cases->GetFactoryId(), QVDB::eCaseFactory);
    EXPECT_EQ(builder->GetFactory(QVDB::eCaseFactory).get(), cases.get()) << "cached";
    EXPECT_TRUE(dynamic_cast<QVDB::IBusinessFactory*>(builder->GetFactory(QVDB::eBusinessFactory).get()));
    EXPECT_TRUE(dynamic_cast<QVDB::IIdentFactory*>(builder->GetFactory(QVDB::eIdentFactory).get()));
    EXPECT_TRUE(dynamic_cast<QVDB::ITranscriptFactory*>(builder->GetFactory(QVDB::eTranscriptFactory).get()));
    EXPECT_TRUE(dynamic_cast<QVDB::IDocumentFactory*>(builder->GetFactory(QVDB::eDocumentFactory).get()));
    EXPECT_TRUE(dynamic_cast<QVDB::IQuarrelFactory*>(builder->GetFactory(QVDB::eQuarrelFactory).get()));
    EXPECT_TRUE(dynamic_cast<QVDB::IRoleFactory*>(builder->GetFactory(QVDB::eRoleFactory).get()));
    EXPECT_TRUE(dynamic_cast<QVDB::ISearchFactory*>(builder->GetFactory(QVDB::eSearchFactory).get()));
    EXPECT_TRUE(dynamic_cast<QVDB::IGroupFactory*>(builder->GetFactory(QVDB::eGroupFactory).get()));
    EXPECT_TRUE(dynamic_cast<QVDB::IDocTypeFactory*>(builder->GetFactory(QVDB::eDocTypeFactory).get()));
    EXPECT_TRUE(builder->Close());
    EXPECT_NE(builder->GetFactory(QVDB::eCaseFactory).get(), cases.get()) << "Close empties the cache";

    // Never connected: the transaction calls do nothing and say so as true.
    EXPECT_TRUE(builder->StartTrans());
    EXPECT_TRUE(builder->Commit());
    EXPECT_TRUE(builder->Rollback());
    EXPECT_FALSE(builder->IsRemoteAccess());
    EXPECT_FALSE(builder->IsAvailable());
    EXPECT_FALSE(builder->GetRepository());
}

TEST(LFactoryBuilderImplTest, TheBuilderEndsWhileItsFactoriesLive)
{
    QVFC::TPtr<NGDB::LFactoryBuilderImpl> builder = new NGDB::LFactoryBuilderImpl();
    QVFC::TPtr<QVDB::IFactory> cases = builder->GetFactory(QVDB::eCaseFactory);
    QVFC::TPtr<NGDB::IDatabase> handle = builder->GetHandle();
    EXPECT_EQ(handle->GetBuilder(), builder.get());
    builder = nullptr;  // the last holder of the builder
    EXPECT_EQ(handle->GetBuilder(), nullptr) << "the builder was destroyed";
    // The factory still works on its handle: an unconnected read is empty.
    EXPECT_EQ(cases->Count(), -1);
}

}  // namespace
}  // namespace ngdbtest
