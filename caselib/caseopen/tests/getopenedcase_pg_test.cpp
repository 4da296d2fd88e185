// An older case of a repository server opened through the wizard's road on
// the tests' PostgreSQL server: the case is copied on its server by its
// cloner, the copy upgraded and opened, the original left at its version,
// and the copy dropped at the end of the run. Read back with psql.
#include "caselib/caseopen/getopenedcase.h"

#include "caselib/caseopen/securecasedbcloner.h"
#include "caselib/caseopen/tests/caseopenfixture.h"

#include "binderdb/annotationsets.h"
#include "binderdb/binderdb.h"
#include "binderdb/getdataandlogfolderssqlproc.h"
#include "binderdb/sqlsvrpasswordmgmt.h"
#include "repository/manager/tests/reposfakes.h"
#include "util/db/sandoriandbcreator.h"
#include "util/db/sqlserverpassword.h"

#include <unistd.h>

namespace {

using namespace caseopentest;

std::string PgServer() { return qvtest::PgServerText(); }

std::string Databases(const std::string& prefix)
{
    const auto out = qvtest::Psql("postgres", "SELECT string_agg(datname, ',' ORDER BY datname) FROM pg_database WHERE "
                                      "datname LIKE '" + prefix + "%';");
    return out ? *out : "<psql failed>";
}

// The repository's connection names the test server.
class ServerBuilder : public rmgrtest::FakeBuilder {
public:
    explicit ServerBuilder(QVFC::TPtr<rmgrtest::FakeCaseFactory> cases) : FakeBuilder(std::move(cases))
    {
        m_server.type = QVDB::SConnectBase::eDirect;
        m_server.host = std::getenv("QV_TEST_PGHOST") ? std::getenv("QV_TEST_PGHOST") : "";
        const char* port = std::getenv("QV_TEST_PGPORT");
        m_server.port = static_cast<uint16_t>(std::atoi(port ? port : "5432"));
    }
    QVDB::SConnect* GetConnect() override { return &m_server; }

private:
    QVDB::SConnect m_server;
};

// The repository's case record: this user has it open, and its state may
// be set (the upgrade holds the case in state 8 meanwhile).
class OpenedByUs : public rmgrtest::FakeCase {
public:
    OpenedByUs() : FakeCase(1) {}
    void GetUsers(std::vector<QVDB::SUserEntry>& list, int32_t bits) override
    {
        if ((bits & m_state) != 0)
            list.push_back({rmgrtest::Num(5), "Ann"});
    }
    bool SetUserFlags(const QVFC::LIdent&, int32_t bits) override
    {
        m_state |= bits;
        states.push_back(m_state);
        return true;
    }
    bool ResetUserFlags(const QVFC::LIdent&, int32_t bits) override
    {
        m_state &= ~bits;
        return true;
    }
    std::vector<int32_t> states;

private:
    int32_t m_state = QVDB::ICase::kUserHasOpen;
};

class ServerCaseOpenTest : public CaseOpenFixture {
protected:
    void SetUp() override
    {
        if (!std::getenv("QV_TEST_PGHOST"))
            GTEST_SKIP() << "no test server";
        CaseOpenFixture::SetUp();
        StoreLogin();
        m_catalog = "qvopen_" + std::to_string(getpid());
        DropAll();
        ASSERT_TRUE(qvtest::Psql("postgres", "CREATE DATABASE " + m_catalog + ";"));
        std::ifstream in(std::string(QV_BINDERDB_TEST_DATA) + "/case17_1.pg.sql");
        std::stringstream script;
        script << in.rdbuf();
        ASSERT_TRUE(qvtest::Psql(m_catalog, script.str()));

        // The case's project file names the server database.
        const std::string project = m_dir.Path() + "/network/Jones.qvp";
        std::filesystem::create_directories(m_dir.Path() + "/network/Jones.dir");
        NGRepos::CCaseProjectFile file;
        file.SetContentRoot(m_dir.Path() + "/network/Jones.dir");
        file.SetTitle("Jones");
        auto source = std::make_unique<CQVDataSqlServer>();
        source->m_strServer = PgServer();
        source->m_strDatabaseName = m_catalog;
        file.SetDataSource(std::move(source));
        ASSERT_TRUE(file.Save(project));
        std::filesystem::create_directories(m_dir.Path() + "/server");
        SDDB_SQL_PROC::SetCaseBackupFolder(m_dir.Path() + "/server");

        NGRepos::SRepositoryInfo info;
        info.m_Id = rmgrtest::Num(77);
        info.m_strName = "Firm";
        info.m_Connect.type = QVDB::SConnectBase::eDirect;
        info.m_Connect.host = "dbhost";
        int32_t result = -1;
        m_repository = m_ctlr->AddRepository(info, result);
        ASSERT_NE(m_repository, nullptr);
        auto cases = QVFC::TPtr<rmgrtest::FakeCaseFactory>(new rmgrtest::FakeCaseFactory());
        m_record = new OpenedByUs();
        cases->cases.push_back(m_record);
        m_repository->Online().SetBuilder(new ServerBuilder(cases));
        ASSERT_TRUE(m_repository->Online().AddUserInfo("S1", new rmgrtest::FakeSessionManager(),
                                                       new rmgrtest::FakeUser(5)));
        QVDB::SCaseEntry entry;
        entry.uid = rmgrtest::Num(1);
        entry.name = "Jones";
        entry.location = project;
        entry.catalog = m_catalog;
        m_case = std::make_unique<NGRepos::CCase>(m_repository, entry);
        m_case->m_strCatalog = m_catalog;
    }
    void TearDown() override
    {
        if (!std::getenv("QV_TEST_PGHOST"))
            return;
        bnd::CBinderProjectManager::DestroyInstance();
        m_case.reset();
        DropAll();
        SDDB_SQL_PROC::SetCaseBackupFolder({});
        CaseOpenFixture::TearDown();
    }
    void DropAll()
    {
        const std::string list = Databases(m_catalog);
        std::stringstream names(list);
        std::string name;
        while (std::getline(names, name, ',')) {
            while (!name.empty() && (name.back() == '\n' || name.back() == '\r'))
                name.pop_back();
            if (!name.empty())
                (void)CSandorianDBCreator::DetachSqlDb(PgServer(), name, "postgres", "", "", false, true);
        }
    }
    void StoreLogin()
    {
        namespace reg = platform::registry;
        reg::HKEY key = nullptr;
        ASSERT_EQ(reg::CreateKey(reg::HKEY_CURRENT_USER, "SOFTWARE\\Quovella\\Harl Quovella\\SSLoginInfo",
                                 reg::KEY_ALL_ACCESS, &key),
                  reg::ERROR_SUCCESS);
        reg::UniqueKey closer(key);
        qv_password_management_writer::CPasswordManagementWriter writer(0);
        std::string storedUser, storedPassword;
        ASSERT_TRUE(writer.Encrypt("postgres", storedUser));
        ASSERT_TRUE(writer.Encrypt("unused", storedPassword));
        ASSERT_EQ(reg::SetString(key, CPasswordManagementBlowfishUser::MakeKeyNameFromServer("%s_User", PgServer()),
                                 storedUser),
                  reg::ERROR_SUCCESS);
        ASSERT_EQ(reg::SetString(key,
                                 CPasswordManagementBlowfishUser::MakeKeyNameFromServer("%s_Password", PgServer()),
                                 storedPassword),
                  reg::ERROR_SUCCESS);
    }

    std::string m_catalog;
    QVFC::TPtr<OpenedByUs> m_record;
    NGRepos::CRepository* m_repository = nullptr;
    std::unique_ptr<NGRepos::CCase> m_case;
};

TEST_F(ServerCaseOpenTest, AnOlderServerCaseIsUpgradedOnACopyOnItsServer)
{
    BoxRecorder boxes;
    std::string copy;
    {
        CCaseOpenState state;
        state.SetSelectedCase(m_case.get());
        CBinderDB* db = state.GetOpenedCase();
        ASSERT_NE(db, nullptr) << (boxes.boxes.empty() ? std::string() : boxes.boxes.back().text);
        EXPECT_EQ(db->GetMajorVersion(), 17);
        EXPECT_EQ(db->GetMinorVersion(), 6);
        // Held in state 8 while the copy was upgraded, then open again.
        EXPECT_EQ(m_record->states, (std::vector<int32_t>{8, 1}));
        ASSERT_EQ(state.GetUpgradedCases().size(), 1u);
        const auto context = state.GetUpgradedCases().begin()->second;
        EXPECT_TRUE(context->m_bOpenedFromCopy);
        EXPECT_FALSE(context->m_bLocal);
        copy = context->m_strDatabaseName;
        EXPECT_EQ(copy.rfind(m_catalog + "_copy_", 0), 0u) << copy;
        EXPECT_EQ(m_case->m_strCatalog, copy);
        EXPECT_EQ(qvtest::Psql(copy, "SELECT \"Version\" || '.' || \"MinorVersion\" FROM \"CaseInfo\";"), "17.6\n");
        // The shared case is left at its version.
        EXPECT_EQ(qvtest::Psql(m_catalog, "SELECT \"Version\" || '.' || \"MinorVersion\" FROM \"CaseInfo\";"), "17.1\n");
    }
    EXPECT_EQ(Databases(m_catalog), m_catalog + "\n");
    EXPECT_EQ(qvtest::Psql(m_catalog, "SELECT \"Version\" || '.' || \"MinorVersion\" FROM \"CaseInfo\";"), "17.1\n");
    EXPECT_TRUE(std::filesystem::is_empty(m_dir.Path() + "/server/Backup") ||
                !std::filesystem::exists(m_dir.Path() + "/server/Backup"));
}

}  // namespace
