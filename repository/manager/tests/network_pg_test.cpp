// The road of a network repository on the PostgreSQL test server: the
// connection's builder (the one the case library installs) over a
// repository made by the administrator's script, a logon by password with its
// user session, a case opened and kept leased by the background thread,
// the session touched, the case closed, logoff and the manager's end. What
// the server holds is read back with psql.
#include "bgtimers.h"
#include "pgrepository.h"

#include "repository/business/tests/storedlogin.h"
#include "repository/firebird/ibusiness.h"
#include "repository/firebird/icase.h"
#include "repository/manager/connectionrules.h"
#include "repository/manager/networkconnection.h"
#include "repository/manager/ras/rasbuilder.h"
#include "repository/manager/reposmanager.h"
#include "repository/manager/reposrepository.h"
#include "testsupport/tool.h"
#include "util/db/sandoriandbcreator.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

namespace {

using namespace std::chrono_literals;

std::string PgEnv(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

class NetRoadServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (PgEnv("QV_TEST_PGHOST").empty())
            GTEST_SKIP() << "no test server (run through ctest, fixture ado_pg)";
        m_server = PgEnv("QV_TEST_PGHOST") + "," + PgEnv("QV_TEST_PGPORT");
        CSandorianDBCreator::DetachSqlDb(m_server, m_name, "postgres", "", "", false, true);
        ASSERT_TRUE(repotest::CreatePgRepository(m_name, "Road repository"));
        m_registry.StoreLogin(m_server, "postgres", "");
        NGDBRAS::InstallNetworkFactoryBuilder();
        NGRepos::LBGThread::SetDefaultTiming(m_timers, 1000);
    }
    void TearDown() override
    {
        NGRepos::CRepNetwork::SetFactoryBuilderMaker(nullptr);
        NGRepos::CRepNetwork::SetSessionFlagSetter(nullptr);
        NGRepos::LBGThread::SetDefaultTiming(nullptr, 1000);
        if (!m_server.empty())
            CSandorianDBCreator::DetachSqlDb(m_server, m_name, "postgres", "", "", false, true);
    }

    std::string Psql(const std::string& sql) const
    {
        const auto out =
            qvtest::RunToolText({"psql", "-h", PgEnv("QV_TEST_PGHOST"), "-p", PgEnv("QV_TEST_PGPORT"), "-U", "postgres",
                                 "-d", m_name, "-X", "-A", "-t", "-F", "|", "-c", sql});
        return out ? *out : "<failed>";
    }

    ngdbtest::ScopedRegistry m_registry;
    std::shared_ptr<bgtest::ManualTimers> m_timers = std::make_shared<bgtest::ManualTimers>();
    std::string m_server;
    std::string m_name = "qvrepomanager_netroad_repo";
};

TEST_F(NetRoadServerTest, ConnectLogonOpenKeepAliveCloseAndEnd)
{
    NGRepos::CReposManagerInitializationRequirements requirements;
    requirements.m_pConnectionRules = new NGRepos::CPublisherConnectionRules;
    NGRepos::CReposManager manager(requirements);
    NGRepos::SRepositoryInfo info;
    info.m_Id.SetNumber(5);
    info.m_strName = "Road repository";
    info.m_Connect = QVDB::SConnect(QVDB::SConnectBase::eDirect);
    info.m_Connect.host = PgEnv("QV_TEST_PGHOST");
    info.m_Connect.port = static_cast<uint16_t>(std::atoi(PgEnv("QV_TEST_PGPORT").c_str()));
    info.m_Connect.instance.clear();
    info.m_Connect.database = m_name;
    auto repository = std::make_unique<NGRepos::CRepository>(&manager, info);
    NGRepos::CRepNetwork& online = repository->Online();

    // Connect: the installed builder reaches the server directly.
    ASSERT_TRUE(online.Connect(nullptr, nullptr, false));
    ASSERT_TRUE(online.GetBuilder()->GetRepository());
    EXPECT_FALSE(online.GetBuilder()->IsRemoteAccess());

    // A user, a firm and a case of the firm.
    QVFC::TPtr<QVDB::IFactory> userHold = online.GetBuilder()->GetFactory(QVDB::eUserFactory);
    auto* users = dynamic_cast<QVDB::IUserFactory*>(userHold.get());
    ASSERT_TRUE(users);
    QVFC::TPtr<QVDB::IEntity> madeUser = users->Create();
    QVFC::TPtr<QVDB::IUser> ann(dynamic_cast<QVDB::IUser*>(madeUser.get()));
    ann->firstName = "Ann";
    ann->lastName = "Lee";
    ann->userName = "ann";
    ann->password.SetPlainText("Tr0ub4dor");
    ann->state = 'A';
    const QVFC::LIdent annId = users->Add(ann, nullptr);
    ASSERT_FALSE(annId.IsEmpty());
    QVFC::TPtr<QVDB::IFactory> firmHold = online.GetBuilder()->GetFactory(QVDB::eBusinessFactory);
    auto* firms = dynamic_cast<QVDB::IBusinessFactory*>(firmHold.get());
    QVFC::TPtr<QVDB::IEntity> madeFirm = firms->Create();
    QVFC::TPtr<QVDB::IBusiness> firm(dynamic_cast<QVDB::IBusiness*>(madeFirm.get()));
    firm->name = "Firm";
    firm->address1 = "1 Road";
    firm->suburb = "S";
    firm->city = "C";
    firm->postcode = "1000";
    firm->country = "AU";
    firm->type = 'F';
    const QVFC::LIdent firmId = firms->Add(firm, nullptr);
    QVFC::TPtr<QVDB::IFactory> caseHold = online.GetBuilder()->GetFactory(QVDB::eCaseFactory);
    auto* cases = dynamic_cast<QVDB::ICaseFactory*>(caseHold.get());
    QVFC::TPtr<QVDB::IEntity> madeCase = cases->Create();
    QVFC::TPtr<QVDB::ICase> roadCase(dynamic_cast<QVDB::ICase*>(madeCase.get()));
    roadCase->beuid = firmId;
    roadCase->number = "N-1";
    roadCase->name = "Road";
    roadCase->country = "AU";
    const QVFC::LIdent caseId = cases->Add(roadCase, nullptr);
    ASSERT_FALSE(caseId.IsEmpty());

    // Logon by password: a session row with the requirements.
    repository->m_strUserName = "ann";
    repository->m_strPassword = "Tr0ub4dor";
    const QVDB::SLoginRequirements needs(1, "Road app", "token-1", "road-host");
    std::string sessionId;
    const QVDB::SLoginResult logon = online.Logon(&needs, false, false, &sessionId, QVFC::TPtr<QVDB::IUser>());
    ASSERT_EQ(logon.m_nCode, NGRepos::CRepNetwork::eLogonOK);
    ASSERT_FALSE(sessionId.empty());
    EXPECT_EQ(Psql("SELECT \"WS_USERID\", \"WS_CLIENTAPPLICATION\" FROM \"QVWEBSESSION\" WHERE \"WS_SESSIONID\" = '" +
                   sessionId + "'"),
              std::to_string(annId.AsNumber()) + "|Road app\n");
    NGRepos::LBGThread* thread = manager.GetBackgroundThread();
    ASSERT_TRUE(thread->WaitForIdle(10s));
    EXPECT_EQ(thread->SessionCount(), 1u);
    online.SetSessionFlag(sessionId);
    EXPECT_EQ(Psql("SELECT \"WS_FLAGS\" FROM \"QVWEBSESSION\""), "1\n");

    // The case opened: recorded for the user and registered for its lease.
    QVDB::SCaseEntry entry;
    entry.uid = caseId;
    entry.name = "Road";
    NGRepos::CCase theCase(repository.get(), entry);
    const QVFC::TPtr<QVDB::ICase> qvdbCase = theCase.GetQVDBCase(sessionId);
    ASSERT_TRUE(qvdbCase);
    const QVFC::TPtr<QVDB::IUser> user = online.User(sessionId);
    ASSERT_EQ(repository->OpenRepositoryCase(&theCase, user, qvdbCase), 1);
    ASSERT_TRUE(thread->WaitForIdle(10s));
    EXPECT_EQ(thread->CaseCount(), 1u);
    const std::string leaseQuery = "SELECT \"CU_STATE\" FROM \"QVCASEUSER\" WHERE \"CU_CUID\" = " +
                                   std::to_string(caseId.AsNumber()) + " AND \"CU_UUID\" = " +
                                   std::to_string(annId.AsNumber());
    EXPECT_EQ(Psql(leaseQuery), "1\n");

    // A lease pass renews the lease to the server's clock (20 seconds old:
    // still running, so the pass's sweep of stale leases leaves it).
    Psql("UPDATE \"QVCASEUSER\" SET \"CU_DATE\" = CAST(EXTRACT(EPOCH FROM now()) AS bigint) - 20");
    const long before = std::atol(Psql("SELECT \"CU_DATE\" FROM \"QVCASEUSER\"").c_str());
    ASSERT_GT(before, 0);
    ASSERT_TRUE(m_timers->At(0)->Fire());
    ASSERT_TRUE(thread->WaitForIdle(10s));
    const long leased = std::atol(Psql("SELECT \"CU_DATE\" FROM \"QVCASEUSER\"").c_str());
    EXPECT_GE(leased, before + 15) << "renewed to the server's clock";
    EXPECT_EQ(Psql(leaseQuery), "1\n") << "still open";
    EXPECT_TRUE(m_timers->At(0)->Armed());

    // The keep-alive touches the session and comes back.
    // Five minutes old: not stale yet (600 seconds), but older than a touch
    // leaves it.
    Psql("UPDATE \"QVWEBSESSION\" SET \"WS_LASTUPDATED\" = (now() AT TIME ZONE 'UTC') - interval '5 minutes'");
    const std::string fresh =
        "SELECT count(*) FROM \"QVWEBSESSION\" WHERE \"WS_LASTUPDATED\" > (now() AT TIME ZONE 'UTC') - interval "
        "'1 minute'";
    ASSERT_EQ(Psql(fresh), "0\n");
    bgtest::ManualTimers::Timer* touch = m_timers->At(1);
    ASSERT_TRUE(touch);
    EXPECT_EQ(touch->lastMs, 450000u);
    ASSERT_TRUE(touch->Fire());
    ASSERT_TRUE(thread->WaitForIdle(10s));
    EXPECT_TRUE(touch->Armed()) << "restarted after the touch";
    EXPECT_EQ(Psql(fresh), "1\n");

    // Close, logoff, end.
    repository->CloseRepositoryCase(&theCase, sessionId);
    ASSERT_TRUE(thread->WaitForIdle(10s));
    EXPECT_EQ(thread->CaseCount(), 0u);
    theCase.ReleaseQVDBCase();
    EXPECT_TRUE(online.Logoff(sessionId));
    ASSERT_TRUE(thread->WaitForIdle(10s));
    EXPECT_EQ(thread->SessionCount(), 0u);
    EXPECT_EQ(Psql("SELECT count(*) FROM \"QVWEBSESSION\""), "0\n");
    repository.reset();
    EXPECT_TRUE(manager.DeInitialize());
    EXPECT_FALSE(manager.HasBackgroundThread());
}

}  // namespace
