// User sessions on a repository made by the repository database on the
// PostgreSQL test server: the session manager handed out by the repository
// record, its rows in the GUID-typed key read back with psql, and the time-out
// rules against the server's clock. The boundary cases run inside one
// transaction, in which the server's clock stands still, so that a row
// stamped 600 seconds back is exactly 600 seconds old when it is judged.
#include "repository/business/builder.h"
#include "repository/business/repository.h"
#include "repository/business/usersessionmanager.h"
#include "repository/business/websession.h"

#include "serverrepo.h"
#include "storedlogin.h"

#include "repository/firebird/iuser.h"
#include "repository/manager/repositorydb.h"
#include "util/db/sandoriandbcreator.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace ngdbtest {
namespace sessionserver {
namespace {

class SessionServerTest : public ServerRepositoryTest {
protected:
    SessionServerTest() : ServerRepositoryTest("ngdb_session_repo") {}

    void SetUp() override
    {
        ServerRepositoryTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        const QVDB::SConnect record = Record();
        m_builder = new NGDB::LFactoryBuilderImpl(&record);
        ASSERT_TRUE(m_builder->Init(nullptr, nullptr, false));
        ASSERT_TRUE(m_builder->GetRepository());
    }
    void TearDown() override
    {
        if (m_builder)
            (void)m_builder->Close();
        m_builder = nullptr;
        ServerRepositoryTest::TearDown();
    }

    // A statement on the builder's own connection (inside its transaction).
    void Run(const std::string& sql)
    {
        std::string error;
        ASSERT_TRUE(m_builder->GetHandle()->GetDB()->RunStatement(sql, &error)) << sql << ": " << error;
    }

    uint32_t AddUser(const char* name)
    {
        Run(std::string("INSERT INTO \"QVUSER\" (\"U_LASTNAME\", \"U_FIRSTNAME\", \"U_USERNAME\", \"U_PASSWORD\", "
                        "\"U_GUID\", \"U_STATE\", \"U_LOGGEDIN\") VALUES ('Last', 'First', '") +
            name + "', 'x', 'g', 'A', 0)");
        ado::Variant uid;
        EXPECT_TRUE(m_builder->GetHandle()->GetDB()->ExecuteScalar(
            std::string("SELECT \"U_UID\" FROM \"QVUSER\" WHERE \"U_USERNAME\" = '") + name + "'", uid));
        return static_cast<uint32_t>(uid.AsLong());
    }

    // Stamps the session `seconds` before the server's (standing) clock.
    void Stamp(const QVFC::LString& id, int seconds)
    {
        Run("UPDATE \"QVWEBSESSION\" SET \"WS_LASTUPDATED\" = (now() AT TIME ZONE 'UTC') - interval '" +
            std::to_string(seconds) + " seconds' WHERE \"WS_SESSIONID\" = '" + std::string(id) + "'");
    }

    QVFC::TPtr<QVDB::IUserSessionManager> Manager() { return m_builder->GetRepository()->GetUserSessionManager(); }

    QVFC::TPtr<NGDB::LFactoryBuilderImpl> m_builder;
};

TEST_F(SessionServerTest, LogonSessionWithItsReportsOnTheServer)
{
    const uint32_t ann = AddUser("ann");
    QVFC::TPtr<QVDB::IUserSessionManager> m = Manager();
    ASSERT_TRUE(dynamic_cast<NGDB::LLANUserSessionManager*>(m.get()));
    ASSERT_TRUE(m->Create(ann, QVDB::SLoginRequirements(1, "Quorant", "machine-token", "desk-1")));
    const std::string id = m->GetSessionId();
    EXPECT_EQ(Psql("SELECT \"WS_SESSIONID\", \"WS_USERID\", \"WS_ACCESSTOKEN\", \"WS_CLIENTAPPLICATION\", "
                   "\"WS_CLIENTMACHINE\", abs(extract(epoch from ((now() AT TIME ZONE 'UTC') - "
                   "\"WS_LASTUPDATED\"))) < 120 FROM \"QVWEBSESSION\""),
              id + "|" + std::to_string(ann) + "|machine-token|Quorant|desk-1|t\n");
    ASSERT_TRUE(m->SetCase(4, "conn", "C:\\Cases\\O'Brien"));
    uint32_t user = 0, flags = 0;
    ASSERT_TRUE(m->FindSession(id, user, flags));
    EXPECT_EQ(user, ann);

    // A report of the session, named in braces, belongs to the session row.
    auto* reports = dynamic_cast<QVDB::IWebSessionReportFactory*>(
        m_builder->GetFactory(QVDB::eWebSessionReportFactory).get());
    ASSERT_TRUE(reports);
    QVFC::TPtr<QVDB::IEntity> made = reports->Create();
    QVFC::TPtr<QVDB::IWebSessionReport> report(dynamic_cast<QVDB::IWebSessionReport*>(made.get()));
    report->sessionId = id;
    report->reportGuid = "{5E1A0C3B-0000-4000-8000-000000000001}";
    report->reportType = 10;
    ASSERT_FALSE(reports->Add(report).IsEmpty());
    std::vector<QVDB::SWebSessionReportEntry> list;
    reports->FindBySession(list, id);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].sessionId, id);
    EXPECT_EQ(reports->GetReportType(id, report->reportGuid), 10);

    // Logoff removes the row, and the report with it.
    EXPECT_TRUE(m->Delete());
    EXPECT_EQ(Psql("SELECT (SELECT COUNT(*) FROM \"QVWEBSESSION\") + (SELECT COUNT(*) FROM \"QVWEBSESSIONREPORT\")"),
              "0\n");
    EXPECT_FALSE(m->FindSession(id, user, flags));
}

TEST_F(SessionServerTest, TimeOutBoundariesAgainstTheServerClock)
{
    QVFC::TPtr<QVDB::IUserSessionManager> mine = Manager();
    QVFC::TPtr<QVDB::IUserSessionManager> other = Manager();
    QVFC::TPtr<QVDB::IUserSessionManager> kept = Manager();
    const uint32_t ann = AddUser("ann"), bob = AddUser("bob");
    ASSERT_TRUE(mine->Create(ann, QVDB::SLoginRequirements()));
    ASSERT_TRUE(other->Create(bob, QVDB::SLoginRequirements()));
    ASSERT_TRUE(kept->Create(bob, QVDB::SLoginRequirements()));
    auto* sessions =
        dynamic_cast<QVDB::IWebSessionFactory*>(m_builder->GetFactory(QVDB::eWebSessionFactory).get());
    ASSERT_TRUE(sessions);
    sessions->SetFlag(kept->GetSessionId(), 0x80000000u);
    uint32_t user = 0, flags = 0;

    ASSERT_TRUE(m_builder->StartTrans());
    Stamp(kept->GetSessionId(), 100000);
    // Exactly the time-out old: still there (the age must exceed it).
    Stamp(other->GetSessionId(), 600);
    ASSERT_TRUE(mine->Touch());
    EXPECT_TRUE(mine->FindSession(other->GetSessionId(), user, flags));
    // One second more: the next touch of any client removes it.
    Stamp(other->GetSessionId(), 601);
    ASSERT_TRUE(mine->Touch());
    EXPECT_FALSE(mine->FindSession(other->GetSessionId(), user, flags));
    EXPECT_FALSE(other->Touch());
    ASSERT_TRUE(mine->FindSession(kept->GetSessionId(), user, flags)) << "a keep flag outlasts any age";
    EXPECT_EQ(flags, 0x80000000u);
    EXPECT_TRUE(m_builder->Commit());
    EXPECT_EQ(Psql("SELECT COUNT(*) FROM \"QVWEBSESSION\""), "2\n");
}

TEST_F(SessionServerTest, LiveSessionsAreYoungerThanTheTimeOut)
{
    const uint32_t ann = AddUser("ann");
    auto* repository = dynamic_cast<NGDB::LRepositoryImpl*>(m_builder->GetRepository().get());
    ASSERT_TRUE(repository);
    repository->SetClientIdentity("desk");
    QVFC::TPtr<QVDB::IUserSessionManager> first = Manager();
    QVFC::TPtr<QVDB::IUserSessionManager> second = Manager();
    for (auto* m : {&first, &second}) {
        ASSERT_TRUE((*m)->Create(ann, QVDB::SLoginRequirements(1, "app", "desk", "m")));
        ASSERT_TRUE((*m)->SetCase(7, "", ""));
    }
    QVFC::LIdent caseUid, userUid;
    caseUid.SetNumber(7);
    userUid.SetNumber(ann);

    ASSERT_TRUE(m_builder->StartTrans());
    Stamp(first->GetSessionId(), 599);
    Stamp(second->GetSessionId(), 599);
    EXPECT_FALSE(repository->CheckWebSessionAccess(caseUid, userUid)) << "two live sessions of this client";
    Stamp(second->GetSessionId(), 600);
    EXPECT_TRUE(repository->CheckWebSessionAccess(caseUid, userUid)) << "600 seconds old is no longer live";
    // A repository time-out of its own moves the line.
    ASSERT_TRUE(repository->SetSessionTimeout(1000));
    EXPECT_FALSE(repository->CheckWebSessionAccess(caseUid, userUid));
    EXPECT_TRUE(m_builder->Rollback());
}

}  // namespace
}  // namespace sessionserver
}  // namespace ngdbtest
