// The road from the chosen case to the open case database over a real local
// case: a current case opened and locked, the refusals (locked by another
// local user, a declined or failed upgrade), and an older case upgraded on a
// copy that is reopened, chosen again without a second upgrade and deleted
// at the end of the run, the original left as it was.
#include "caselib/caseopen/getopenedcase.h"

#include "caselib/caseopen/securecasedbcloner.h"
#include "caselib/caseopen/tests/caseopenfixture.h"
#include "caselib/framework/caseinterfaces.h"
#include "caselib/reports/percasemakers.h"
#include "caselib/reports/qvreportctlr.h"
#include "caselib/reports/qvwordindexmanager.h"

#include "binderdb/binderdb.h"
#include "binderdb/annotationsets.h"
#include "binderdb/binderdbevent.h"
#include "caselib/framework/domainctlrs.h"
#include "testsupport/logwatch.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

using namespace caseopentest;

class GetOpenedCaseTest : public CaseOpenFixture {
protected:
    // Another holder of the lock file (flock is per open file, as another
    // process's would be).
    int LockAsAnotherUser()
    {
        const int fd = ::open((m_dir.Path() + "/cases/Smith.lck").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        EXPECT_GE(fd, 0);
        EXPECT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
        return fd;
    }
    bool LockedByUs()
    {
        const int fd = ::open((m_dir.Path() + "/cases/Smith.lck").c_str(), O_RDWR | O_CLOEXEC);
        if (fd < 0)
            return false;
        const bool locked = flock(fd, LOCK_EX | LOCK_NB) != 0;
        ::close(fd);
        return locked;
    }
};

TEST_F(GetOpenedCaseTest, NoSelectionGivesTheRememberedDatabase)
{
    CCaseOpenState state;
    EXPECT_EQ(state.GetOpenedCase(), nullptr);
    EXPECT_EQ(state.GetCurrentContext(), nullptr);
}

TEST_F(GetOpenedCaseTest, ACurrentCaseOpensOnceUnderItsLockAndIsNotStoredAsUpgraded)
{
    qvtest::LogWatch log(1);
    BoxRecorder boxes;
    CCaseOpenState state;
    state.SetSelectedCase(m_case);
    CBinderDB* db = state.GetOpenedCase();
    ASSERT_NE(db, nullptr);
    EXPECT_EQ(db->GetConnected(), 1);
    EXPECT_EQ(db->GetProjectPath(), m_project);
    // Its content lies beside its project file.
    EXPECT_EQ(db->GetProjectFolder(), ContentRoot());
    EXPECT_TRUE(std::filesystem::is_directory(ContentRoot() + "/Results"));
    EXPECT_EQ(db, GetCurrentBinderDB());
    EXPECT_TRUE(bnd::CBinderProjectManager::GetInstance()->IsLockFileOpen());
    EXPECT_TRUE(LockedByUs());
    EXPECT_TRUE(log.Text().find("Successfully opened HQV case without upgrade") != std::string::npos);
    EXPECT_TRUE(state.GetUpgradedCases().empty());
    EXPECT_EQ(state.GetSelectedCase(), m_case);
    ASSERT_NE(state.GetCurrentContext(), nullptr);
    EXPECT_EQ(state.GetCurrentContext()->m_strCasePath, m_project);
    EXPECT_EQ(state.GetCurrentContext()->m_pCloner, nullptr);
    EXPECT_EQ(m_ctlr->GetActiveCase(), m_case);
    EXPECT_NE(GetObjectRegistry()->GetRegisteredObject(ObjReg::TypeId(typeid(IBinderUserInfo))), nullptr);
    EXPECT_TRUE(boxes.boxes.empty());

    // The same selection again: the remembered database, nothing reopened.
    EXPECT_EQ(state.GetOpenedCase(), db);
    EXPECT_EQ(Version(Database()), "17.6\n");

    // Closing the project lets the lock go; the lock file itself stays.
    ASSERT_TRUE(NGGlobal::CloseCurrentProject(false));
    EXPECT_FALSE(LockedByUs());
    EXPECT_TRUE(std::filesystem::exists(m_dir.Path() + "/cases/Smith.lck"));
    EXPECT_EQ(m_ctlr->GetActiveCase(), nullptr);
}

TEST_F(GetOpenedCaseTest, ACaseOpenedByAnotherLocalUserIsRefusedUntilItIsClosed)
{
    BoxRecorder boxes;
    const int other = LockAsAnotherUser();
    CCaseOpenState state;
    state.SetSelectedCase(m_case);
    EXPECT_EQ(state.GetOpenedCase(), nullptr);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "Local Case 'Smith' is opened by another local user.\r\n\r\nTwo or more local "
                                   "users cannot access the same local case.");
    EXPECT_EQ(boxes.boxes[0].style, kMbOk);
    EXPECT_FALSE(bnd::CBinderProjectManager::GetInstance()->IsProjectOpen());
    EXPECT_EQ(m_ctlr->GetActiveCase(), nullptr);

    ::close(other);
    state.SetSelectedCase(nullptr);
    state.SetSelectedCase(m_case);
    EXPECT_NE(state.GetOpenedCase(), nullptr);
    EXPECT_TRUE(LockedByUs());
}

TEST_F(GetOpenedCaseTest, AnOlderCaseIsUpgradedOnACopyThatIsReopenedAndDeletedAtTheEnd)
{
    MakeOlder("17_1");
    qvtest::LogWatch log(1);
    BoxRecorder boxes;
    std::string copyProject;
    {
        CCaseOpenState state;
        state.SetSelectedCase(m_case);
        CBinderDB* db = state.GetOpenedCase();
        ASSERT_NE(db, nullptr) << (boxes.boxes.empty() ? std::string() : boxes.boxes.back().text);
        EXPECT_TRUE(log.Text().find("Successfully opened and upgraded backed-up HQV case") != std::string::npos);
        EXPECT_EQ(db->GetMajorVersion(), 17);
        EXPECT_EQ(db->GetMinorVersion(), 6);
        copyProject = db->GetProjectPath();
        EXPECT_NE(copyProject, m_project);
        EXPECT_EQ(copyProject.rfind(Copies() + "/qvcasecopy-", 0), 0u) << copyProject;
        // The original is left as it was: its database and its content root.
        EXPECT_EQ(Version(Database()), "17.1\n");
        EXPECT_FALSE(std::filesystem::exists(ContentRoot() + "/Outlines"));
        EXPECT_TRUE(std::filesystem::exists(copyProject.substr(0, copyProject.size() - 4) + ".dir/Outlines"));
        EXPECT_EQ(Version(copyProject.substr(0, copyProject.size() - 4) + ".mdf"), "17.6\n");

        // The selection is the copy's case now; the context is kept.
        NGRepos::CCase* copy = state.GetSelectedCase();
        ASSERT_NE(copy, nullptr);
        EXPECT_NE(copy, m_case);
        EXPECT_EQ(copy->GetPath(), copyProject);
        ASSERT_EQ(state.GetUpgradedCases().size(), 1u);
        const auto context = state.GetUpgradedCases().begin()->second;
        EXPECT_EQ(context->m_nMode, IVersionUpgrade::CDBUpgradeContext::kModeUpgradeCopy);
        EXPECT_TRUE(context->m_bUpgradedCopy);
        EXPECT_TRUE(context->m_bOpenedFromCopy);
        EXPECT_EQ(context->m_pCase, m_case);
        EXPECT_EQ(context->m_pCopyCase, copy);

        // Chosen again in the same run: the copy opens, no second copy.
        state.SetSelectedCase(nullptr);
        EXPECT_EQ(state.GetCurrentContext(), nullptr);
        state.SetSelectedCase(m_case);
        EXPECT_EQ(state.GetSelectedCase(), copy);
        EXPECT_EQ(state.GetCurrentContext(), context);
        CBinderDB* again = state.GetOpenedCase();
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(again->GetProjectPath(), copyProject);
        EXPECT_EQ(CopyFolders().size(), 1u);
        EXPECT_EQ(Version(Database()), "17.1\n");
    }
    // The end of the run: the copy is closed and deleted, the original stays.
    EXPECT_FALSE(std::filesystem::exists(copyProject));
    EXPECT_TRUE(CopyFolders().empty());
    EXPECT_FALSE(bnd::CBinderProjectManager::GetInstance()->IsProjectOpen());
    EXPECT_EQ(Version(Database()), "17.1\n");
    EXPECT_TRUE(std::filesystem::exists(m_project));
    // Nothing of the copy is left among the user's cases, and nothing was asked.
    const std::string backups = m_dir.Path() + "/cases/Upgrade Backup";
    EXPECT_TRUE(!std::filesystem::exists(backups) || std::filesystem::is_empty(backups));
    EXPECT_TRUE(boxes.boxes.empty()) << boxes.boxes.front().text;
}

TEST_F(GetOpenedCaseTest, ADeclinedUpgradeOpensNothingAndChangesNothing)
{
    MakeOlder("16_0");
    BoxRecorder boxes([](const std::string&) { return kIdNo; });
    CCaseOpenState state;
    state.SetSelectedCase(m_case);
    EXPECT_EQ(state.GetOpenedCase(), nullptr);
    EXPECT_FALSE(boxes.boxes.empty());
    EXPECT_FALSE(bnd::CBinderProjectManager::GetInstance()->IsProjectOpen());
    EXPECT_FALSE(bnd::CBinderProjectManager::GetInstance()->IsLockFileOpen());
    EXPECT_TRUE(state.GetUpgradedCases().empty());
    EXPECT_EQ(Version(Database()), "16.0\n");
}

TEST_F(GetOpenedCaseTest, AFailedCopyLeavesTheOriginalUntouched)
{
    MakeOlder("16_0");
    // At the question, the copy's folder is replaced by a file, so the copy
    // cannot be written; going on without a copy is then declined.
    CCaseOpenState* current = nullptr;
    BoxRecorder boxes([&](const std::string& text) {
        if (current && current->GetCurrentContext() && text.find("backup copy") != std::string::npos) {
            const std::filesystem::path folder =
                std::filesystem::path(current->GetCurrentContext()->m_strTargetName).parent_path();
            std::filesystem::remove_all(folder);
            std::ofstream(folder.string()) << "in the way";
            return kIdYes;
        }
        return kIdNo;
    });
    {
        CCaseOpenState state;
        current = &state;
        state.SetSelectedCase(m_case);
        EXPECT_EQ(state.GetOpenedCase(), nullptr);
        EXPECT_TRUE(state.GetUpgradedCases().empty());
        current = nullptr;
    }
    EXPECT_GE(boxes.boxes.size(), 2u);
    EXPECT_FALSE(bnd::CBinderProjectManager::GetInstance()->IsProjectOpen());
    EXPECT_EQ(Version(Database()), "16.0\n");
    EXPECT_FALSE(std::filesystem::exists(ContentRoot() + "/Outlines"));
}

}  // namespace

namespace {

using namespace caseopentest;

class OpenCaseTest : public CaseOpenFixture {
protected:
    std::shared_ptr<IVersionUpgrade::CDBUpgradeContext> Context(NGRepos::CCase* theCase)
    {
        auto context = std::make_shared<IVersionUpgrade::CDBUpgradeContext>();
        context->m_pCase = theCase;
        return context;
    }
};

TEST_F(OpenCaseTest, TheCaseAlreadyOpenIsNotClosedAndOpenedAgain)
{
    ASSERT_TRUE(NGGlobal::OpenCase(m_case, Context(m_case), nullptr));
    CBinderDB* db = GetCurrentBinderDB();
    ASSERT_NE(db, nullptr);
    fwtest::EventRecorder closes(7800, {22, 24});
    EXPECT_TRUE(NGGlobal::OpenCase(m_case, Context(m_case), nullptr));
    EXPECT_TRUE(closes.seen.empty());
    EXPECT_EQ(GetCurrentBinderDB(), db);
    EXPECT_FALSE(NGGlobal::OpenCase(nullptr, nullptr, nullptr));
}

TEST_F(OpenCaseTest, ARefusedCloseOpensNothingAndClosesNothing)
{
    const std::string jones = m_dir.Path() + "/cases/Jones.qvp";
    std::string error;
    ASSERT_TRUE(CBinderCaseCreator::CreateNewQuovellaProjectUsingBAK(jones, QV_CASE_TEMPLATE, "Data", "Log", nullptr,
                                                                     error))
        << error;
    NGRepos::CCase other(m_ctlr->m_Repositories[0].get(), jones);
    ASSERT_TRUE(NGGlobal::OpenCase(m_case, Context(m_case), nullptr));
    CBinderDB* db = GetCurrentBinderDB();
    SetCloseCaseCheck("keyfacts", [] { return false; });
    EXPECT_FALSE(NGGlobal::OpenCase(&other, Context(&other), nullptr));
    SetCloseCaseCheck("keyfacts", {});
    EXPECT_EQ(GetCurrentBinderDB(), db);
    ASSERT_NE(db, nullptr);
    EXPECT_EQ(db->GetProjectPath(), m_project);
    EXPECT_EQ(m_ctlr->GetActiveCase(), m_case);
    // Allowed again: the other case replaces it.
    EXPECT_TRUE(NGGlobal::OpenCase(&other, Context(&other), nullptr));
    ASSERT_NE(GetCurrentBinderDB(), nullptr);
    EXPECT_EQ(GetCurrentBinderDB()->GetProjectPath(), jones);
    EXPECT_EQ(m_ctlr->GetActiveCase(), &other);
    ASSERT_TRUE(NGGlobal::CloseCurrentProject(false));
}

// The primary client's road (no context): the open case takes its user.
TEST_F(OpenCaseTest, WithoutAContextTheCaseIsOpenedForItsUser)
{
    BoxRecorder boxes;
    ASSERT_TRUE(NGGlobal::OpenCase(m_case, nullptr, nullptr))
        << (boxes.boxes.empty() ? std::string() : boxes.boxes.back().text);
    ASSERT_NE(GetCurrentBinderDB(), nullptr);
    EXPECT_EQ(GetCurrentBinderDB()->GetProjectPath(), m_project);
    EXPECT_EQ(Sqlite(Database(), "SELECT \"UserUserName\" FROM \"QvUser\" WHERE \"UserId\" = 1;"), "LocalUser\n");
    ASSERT_TRUE(NGGlobal::CloseCurrentProject(false));
    bnd::CUserCtlr::DestroyInstance();
}

TEST(LockFilePathTest, TheExtensionBecomesLck)
{
    EXPECT_EQ(NGGlobal::LockFilePathOf("/cases/Smith.qvp"), "/cases/Smith.lck");
    EXPECT_EQ(NGGlobal::LockFilePathOf("/cases.d/Smith"), "/cases.d/Smith.lck");
    EXPECT_EQ(NGGlobal::LockFilePathOf("C:\\Cases\\Smith v. Jones.qvp"), "C:\\Cases\\Smith v. Jones.lck");
}

}  // namespace

namespace {

using namespace caseopentest;

// Which context a case gets: a case of a server repository a cloner, a
// remote-access case none (its database name from the case), a local case
// none. Nothing can reach these repositories, so the opens fail.
TEST_F(GetOpenedCaseTest, OnlyACaseOnARepositoryServerGetsACloner)
{
    // A project file naming a server that cannot be reached.
    const std::string project = m_dir.Path() + "/network/Jones.qvp";
    std::filesystem::create_directories(m_dir.Path() + "/network/Jones.dir");
    NGRepos::CCaseProjectFile file;
    file.SetContentRoot(m_dir.Path() + "/network/Jones.dir");
    file.SetTitle("Jones");
    auto source = std::make_unique<CQVDataSqlServer>();
    source->m_strServer = m_dir.Path() + "/no-server,5";
    source->m_strDatabaseName = "JonesCatalog";
    file.SetDataSource(std::move(source));
    ASSERT_TRUE(file.Save(project));

    BoxRecorder boxes;
    NGRepos::CRepository direct(m_ctlr.get(), "Settings\\SecureCases\\Direct");
    QVDB::SConnectBase host(QVDB::SConnectBase::eDirect);
    host.host = "repository-host";
    direct.SetConnectionTarget(host);
    ASSERT_FALSE(direct.IsRemoteAccess());
    NGRepos::CCase onServer(&direct, project);
    {
        CCaseOpenState state;
        state.SetSelectedCase(&onServer);
        EXPECT_EQ(state.GetOpenedCase(), nullptr);
        ASSERT_NE(state.GetCurrentContext(), nullptr);
        const auto cloner = std::dynamic_pointer_cast<CSecureCaseDBCloner>(state.GetCurrentContext()->m_pCloner);
        ASSERT_NE(cloner, nullptr);
        EXPECT_EQ(cloner->GetCatalog(), "JonesCatalog");
        EXPECT_EQ(cloner->GetErrorText(), "Failed to initialize master database on server " + m_dir.Path() + "/no-server,5");
        EXPECT_FALSE(state.GetCurrentContext()->m_bLocal);
        EXPECT_EQ(state.GetCurrentContext()->m_strDatabaseName, "JonesCatalog");
    }

    NGRepos::CRepository remote(m_ctlr.get(), "Settings\\SecureCases\\Remote");
    host.host = "https://ras.example.com/hqvras";
    remote.SetConnectionTarget(host);
    ASSERT_TRUE(remote.IsRemoteAccess());
    NGRepos::CCase behindServer(&remote, m_dir.Path() + "/network/Remote.qvp");
    behindServer.m_strCatalog = "RemoteCatalog";
    {
        CCaseOpenState state;
        state.SetSelectedCase(&behindServer);
        EXPECT_EQ(state.GetOpenedCase(), nullptr);
        ASSERT_NE(state.GetCurrentContext(), nullptr);
        EXPECT_EQ(state.GetCurrentContext()->m_pCloner, nullptr);
        EXPECT_EQ(state.GetCurrentContext()->m_strDatabaseName, "RemoteCatalog");
    }

    CCaseOpenState state;
    state.SetSelectedCase(m_case);
    ASSERT_NE(state.GetOpenedCase(), nullptr);
    EXPECT_EQ(state.GetCurrentContext()->m_pCloner, nullptr);
    EXPECT_TRUE(state.GetCurrentContext()->m_bLocal);
}

}  // namespace

namespace {

using namespace caseopentest;

// The registered case-database manager: found by its interface only once
// registered; its end closes the case it still holds.
class RegisteredManagerTest : public CaseOpenFixture {};

TEST_F(RegisteredManagerTest, TheInstanceManagerIsFoundByItsInterfaceAndClosesWhatItHoldsAtItsEnd)
{
    auto fresh = std::make_shared<ObjReg::CObjectRegistry>();
    EXPECT_EQ(fresh->GetRegisteredObject(ObjReg::TypeId(typeid(IBinderDBManager))), nullptr);
    auto manager = std::dynamic_pointer_cast<IBinderDBManager>(
        GetObjectRegistry()->GetRegisteredObject(ObjReg::TypeId(typeid(IBinderDBManager))));
    ASSERT_NE(manager, nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<CBinderDBInstExManager>(manager), nullptr);

    CCaseOpenState state;
    state.SetSelectedCase(m_case);
    ASSERT_NE(state.GetOpenedCase(), nullptr);
    EXPECT_EQ(manager->GetBinderDB(IBinderDBManager::eMainInstance), GetCurrentBinderDB());
    fwtest::EventRecorder closed(BinderDBEvent::kDatabaseType, {BinderDBEvent::kClosed});
    // Still open when the registry (the wizard's end) lets the manager go.
    ASSERT_TRUE(manager->IsOpen());
    (void)GetObjectRegistry()->Unregister(ObjReg::TypeId(typeid(IBinderDBManager)));
    manager.reset();
    EXPECT_EQ(closed.seen.size(), 1u);
}

}  // namespace

namespace {

// With the reports library's makers installed (as libdossel.so does), the
// open case gets its word-index manager and report controller, and loses
// them again when it closes.
TEST_F(GetOpenedCaseTest, AnOpenedCaseGetsTheReportsLibrarysManagers)
{
    const bnd::SPerCaseManagerMakers before = bnd::GetPerCaseManagerMakers();
    bnd::InstallReportsPerCaseMakers();
    CCaseOpenState state;
    state.SetSelectedCase(m_case);
    ASSERT_NE(state.GetOpenedCase(), nullptr);
    const auto registered = [](const std::type_info& type) {
        return GetObjectRegistry()->GetRegisteredObject(ObjReg::TypeId(type));
    };
    EXPECT_NE(std::dynamic_pointer_cast<bnd::CQVWordIndexManager>(registered(typeid(IWordIndexManager))), nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<bnd::CQVReportCtlr>(registered(typeid(IReportManager))), nullptr);

    ASSERT_TRUE(NGGlobal::CloseCurrentProject(false));
    EXPECT_EQ(registered(typeid(IWordIndexManager)), nullptr);
    EXPECT_EQ(registered(typeid(IReportManager)), nullptr);
    bnd::SetPerCaseManagerMakers(before);
}

}  // namespace
