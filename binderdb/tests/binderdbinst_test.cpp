// Opening a case from requirements through the instance manager: instance
// 0, second connections, the answers of a failed open, and the
// instantiators' checks of their requirements.
#include "binderdb/binderdbinst.h"

#include "binderdb/localbinderdb.h"
#include "binderdb/tests/projectfilefixture.h"
#include "platform/fs/fs.h"
#include "testsupport/files.h"
#include "testsupport/rasfake.h"
#include "testsupport/tool.h"

#include <gtest/gtest.h>

namespace {

std::shared_ptr<CBinderDBRequirements> ImplicitLocal(const std::string& project) {
    return qvtest::ImplicitLocalCase(project, "Smith");
}

class InstanceManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        CBinderCaseCreator::SetProjectFileFactory([] { return std::make_unique<qvtest::FakeProjectFile>(); });
        m_project = m_dir.Path() + "/Smith.xyz";
        std::string error;
        ASSERT_TRUE(CBinderCaseCreator::CreateNewQuovellaProjectUsingBAK(m_project, QV_CASE_TEMPLATE, "Data", "Log",
                                                                         nullptr, error))
            << error;
    }
    void TearDown() override {
        m_manager.CloseAll();
        CBinderCaseCreator::SetProjectFileFactory({});
    }

    qvtest::TempDir m_dir{"qvinst-"};
    std::string m_project;
    CBinderDBInstExManager m_manager;
};

TEST_F(InstanceManagerTest, OpensANewCaseAsInstanceZeroWithSecondConnectionsOnDemand) {
    ASSERT_EQ(m_manager.Open({m_project, true}, ImplicitLocal(m_project)), CBinderDBInstExManager::kOpened);
    EXPECT_TRUE(m_manager.IsOpen());
    CBinderDB* main = m_manager.GetBinderDB(0);
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->GetConnected(), 1);
    EXPECT_NE(dynamic_cast<CLocalBinderDB*>(main), nullptr);

    CBinderDB* worker = m_manager.GetBinderDB(3);
    ASSERT_NE(worker, nullptr);
    EXPECT_NE(worker, main);
    EXPECT_EQ(worker->GetConnected(), 1);
    EXPECT_EQ(m_manager.GetBinderDB(3), worker);
    // The second connection sees what the first writes.
    ASSERT_TRUE(main->RunStatement("UPDATE CaseInfo SET MinorVersion = 7"));
    ado::Variant minor;
    ASSERT_TRUE(worker->ExecuteScalar("SELECT MinorVersion FROM CaseInfo", minor));
    EXPECT_EQ(minor.AsLong(), 7);

    m_manager.CloseAll();
    EXPECT_FALSE(m_manager.IsOpen());
    EXPECT_EQ(m_manager.GetBinderDB(0), nullptr);
    EXPECT_EQ(m_manager.GetBinderDB(3), nullptr);
}

TEST_F(InstanceManagerTest, AnExplicitOpenNamesTheCaseAsAsked) {
    auto open = std::make_unique<COpenExplicitLocalBinderDbRequirements>();
    qvtest::FakeProjectFile project;
    ASSERT_TRUE(project.Load(m_project));
    open->m_dataSource = *project.GetDataSource();
    open->m_strProjectPath = m_project;
    open->m_strCaseName = "Smith v Jones";
    auto requirements =
        std::make_shared<CBinderDBRequirements>(std::make_unique<CCreateLocalDbRequirements>(), std::move(open));
    ASSERT_EQ(m_manager.Open({m_project, true}, requirements), CBinderDBInstExManager::kOpened);
    EXPECT_EQ(m_manager.GetBinderDB(0)->GetCaseFileName(), "Smith v Jones");
}

TEST_F(InstanceManagerTest, AFailedOpenAnswersNoSuccessAndLeavesNoCase) {
    // Never connected: the project file is missing.
    const std::string missing = m_dir.Path() + "/Jones.xyz";
    EXPECT_EQ(m_manager.Open({missing, true}, ImplicitLocal(missing)), CBinderDBInstExManager::kOpenFailed);
    EXPECT_EQ(m_manager.GetLastErrorText(), "The file \"" + missing + "\" does not exist.\n");
    EXPECT_FALSE(m_manager.IsOpen());

    // Connected, then found no case in the database: still a failure, with
    // no current case left behind.
    ASSERT_TRUE(qvtest::RunToolText({"sqlite3", m_dir.Path() + "/Smith.mdf", "DELETE FROM CaseInfo;"}));
    EXPECT_EQ(m_manager.Open({m_project, true}, ImplicitLocal(m_project)), CBinderDBInstExManager::kOpenFailed);
    EXPECT_EQ(m_manager.GetLastErrorText(), "Open Database failed.");
    EXPECT_FALSE(m_manager.IsOpen());
    EXPECT_EQ(m_manager.GetBinderDB(0), nullptr);

    // A remote-access case in a program without the case library (which
    // installs the real client): binderdb's own stand-in refuses it.
    SetRASClientFactory({});
    auto ras = std::make_shared<CBinderDBRequirements>(std::make_unique<CCreateRasDbRequirements>(),
                                                       std::make_unique<COpenRasBinderDbRequirements>());
    EXPECT_EQ(m_manager.Open({m_project, true}, ras), CBinderDBInstExManager::kOpenFailed);
    EXPECT_EQ(m_manager.GetLastErrorText(), "The remote access server is not available in this version.");
    EXPECT_FALSE(m_manager.IsOpen());
}

TEST_F(InstanceManagerTest, AnOnlineCaseOpensThroughTheServerAndSharesInstanceZero) {
    const std::string mdf = m_dir.Path() + "/Smith.mdf";
    {
        CSandorianDB db;
        ASSERT_TRUE(db.OpenGeneric(("Provider=SQLite;Data Source=" + mdf).c_str()));
        ASSERT_TRUE(db.RunStatement("UPDATE CaseInfo SET CaseId = 12, GUID = 'online-case'"));
        ASSERT_TRUE(db.Close());
    }
    qvtest::CFakeRASServer server("Provider=SQLite;Data Source=" + mdf, m_dir.Path() + "/server", 12);
    server.Install();
    server.SetUpgradeCase(13);
    auto requirements = [&](int32_t caseId) {
        auto create = std::make_unique<CCreateRasDbRequirements>();
        create->m_strLocalProjectFolder = m_dir.Path() + "/online";
        auto open = std::make_unique<COpenRasBinderDbRequirements>();
        open->m_nCaseId = caseId;
        return std::make_shared<CBinderDBRequirements>(std::move(create), std::move(open));
    };
    ASSERT_EQ(m_manager.Open({m_project, true}, requirements(12)), CBinderDBInstExManager::kOpened)
        << m_manager.GetLastErrorText();
    CBinderDB* db = m_manager.GetBinderDB(0);
    ASSERT_NE(db, nullptr);
    EXPECT_TRUE(db->IsRemoteAccess());
    EXPECT_EQ(db->GetGuid(), "online-case");
    EXPECT_EQ(m_manager.GetBinderDB(2), db) << "an online case shares its one database";
    m_manager.CloseAll();
    EXPECT_EQ(server.CountRequests("CloseCase"), 1u);

    EXPECT_EQ(m_manager.Open({m_project, true}, requirements(13)), CBinderDBInstExManager::kUpgradeIssue);
    EXPECT_EQ(m_manager.GetLastErrorText(), "The case must be upgraded on the server first.");
}

TEST_F(InstanceManagerTest, TheCasesVersionDecidesTheOpen) {
    const std::string mdf = m_dir.Path() + "/Smith.mdf";
    struct Case {
        const char* version;
        int answer;
    } cases[] = {
        {"Version = 17, MinorVersion = 7", CBinderDBInstExManager::kOpened},  // a newer minor version
        {"Version = 17, MinorVersion = 5", CBinderDBInstExManager::kUpgradeIssue},
        {"Version = 16, MinorVersion = 9", CBinderDBInstExManager::kUpgradeIssue},
        {"Version = 18, MinorVersion = 0", CBinderDBInstExManager::kUpgradeIssue},
        {"Version = 17, MinorVersion = 6", CBinderDBInstExManager::kOpened},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(qvtest::RunToolText({"sqlite3", mdf,
                                         std::string("UPDATE CaseInfo SET ") + c.version +
                                             ", CaseId = 7, AutoTagColor = 255, GUID = 'case-guid';"}));
        EXPECT_EQ(m_manager.Open({m_project, true}, ImplicitLocal(m_project)), c.answer) << c.version;
        EXPECT_EQ(m_manager.IsOpen(), c.answer == CBinderDBInstExManager::kOpened) << c.version;
        if (c.answer == CBinderDBInstExManager::kOpened) {
            auto* db = dynamic_cast<CLocalBinderDB*>(m_manager.GetBinderDB(0));
            ASSERT_NE(db, nullptr);
            EXPECT_EQ(db->GetCaseId(), 7);
            EXPECT_EQ(db->GetGuid(), "case-guid");
            EXPECT_EQ(db->GetAutoTagColor(), 255);
            EXPECT_EQ(db->GetMajorVersion(), 17);
        } else {
            EXPECT_EQ(m_manager.GetBinderDB(0), nullptr);
        }
        m_manager.CloseAll();
    }
}

TEST_F(InstanceManagerTest, InstantiatorsCheckTheirRequirements) {
    CBinderDBInstEx inst;
    inst.SetCreateParams({m_project, true});
    auto mixed = std::make_shared<CBinderDBRequirements>(std::make_unique<CCreateLocalDbRequirements>(),
                                                         std::make_unique<COpenRasBinderDbRequirements>());
    EXPECT_EQ(inst.InstantiateAndOpen(mixed), nullptr);
    EXPECT_EQ(inst.GetLastErrorText(), "Requirements were not valid. Instantiate and open specifications differ.");
    EXPECT_EQ(inst.InstantiateAndOpen(nullptr), nullptr);
    EXPECT_EQ(inst.GetLastErrorText(),
              "Requirements were not specified. Cannot perform Instantiate and open operation.");

    EXPECT_FALSE(inst.Open(nullptr));
    EXPECT_EQ(inst.GetLastErrorText(), "Database object is not valid and cannot be opened.");
    CCreateLocalDbRequirements create;
    ASSERT_NE(inst.Instantiate(&create), nullptr);
    COpenBinderDbRequirements methodless(1, 0);
    EXPECT_FALSE(inst.Open(&methodless));
    EXPECT_EQ(inst.GetLastErrorText(), "The database cannot be opened with the parameters supplied.");

    // An explicit open by data source; a second open answers true.
    COpenExplicitLocalBinderDbRequirements open;
    open.m_strProjectPath = m_project;
    open.m_dataSource.m_strServer = kLocalCaseServer;
    open.m_dataSource.m_bAttach = true;
    ASSERT_TRUE(inst.Open(&open));
    EXPECT_TRUE(inst.IsOpen());
    EXPECT_TRUE(inst.Open(&open));
    EXPECT_EQ(inst.GetLastErrorText(), "The Database object is already open.");
    inst.Close();
    EXPECT_FALSE(inst.IsOpen());
    EXPECT_EQ(inst.GetBinderDB(0), nullptr);

    CBinderDBRequirements none(std::make_unique<CCreateLocalDbRequirements>(), nullptr);
    EXPECT_EQ(none.GetProjectPath(), "");
    EXPECT_EQ(ImplicitLocal("/x/y.xyz")->GetProjectPath(), "/x/y.xyz");
}

TEST_F(InstanceManagerTest, TheRegisteredManagerHandsOutTheCurrentCase) {
    auto registry = std::make_shared<ObjReg::CObjectRegistry>();
    auto manager = std::make_shared<CBinderDBInstExManager>();
    ASSERT_TRUE(registry->Register(manager, false));
    CBinderDBShell shell;
    shell.SetObjectRegistry(registry);
    EXPECT_FALSE(shell.IsBinderDBOpen());
    ASSERT_EQ(manager->Open({m_project, true}, ImplicitLocal(m_project)), CBinderDBInstExManager::kOpened);
    EXPECT_TRUE(shell.IsBinderDBOpen());
    EXPECT_EQ(shell.GetBinderDB(0), manager->GetBinderDB(0));
    manager->CloseAll();
    EXPECT_FALSE(shell.IsBinderDBOpen());
}

TEST(CanCloseCurrentCase, AnyInstalledCheckMayRefuse) {
    EXPECT_TRUE(CanCloseCurrentCase());
    bool dialogRefuses = true;
    SetCloseCaseCheck("keyfacts", [&] { return !dialogRefuses; });
    SetCloseCaseCheck("realtime", [] { return true; });
    EXPECT_FALSE(CanCloseCurrentCase());
    dialogRefuses = false;
    EXPECT_TRUE(CanCloseCurrentCase());
    SetCloseCaseCheck("keyfacts", {});
    SetCloseCaseCheck("realtime", {});
    EXPECT_TRUE(CanCloseCurrentCase());
}

}  // namespace
