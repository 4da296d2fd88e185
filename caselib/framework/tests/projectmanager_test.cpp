// The project manager: opening through the registered instance manager,
// the per-case managers it registers, its events with a subscriber, the
// close, the deletion of a local project's files, the lock file, the
// permission questions and the default colours.
#include "caselib/framework/projectmanager.h"

#include "base/caughtexception.h"
#include "base/sdexception.h"

#include "caselib/framework/bndctrlevent.h"
#include "caselib/framework/optionscontroller.h"
#include "caselib/framework/tests/casefake.h"
#include "caselib/framework/tests/frameworkfixture.h"
#include "testsupport/logwatch.h"
#include "transcript/themes/thememanager.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <fstream>

namespace {

using namespace fwtest;

// An instance manager whose open answers what the test says and whose case
// database is the test's.
class ScriptedInstances : public CBinderDBInstExManager {
public:
    // The database is borrowed from the fixture, whose unique_ptr owns it, so it must stay alive
    // as long as this object may be asked for it or told to close.
    explicit ScriptedInstances(OpenCaseDB* db) : m_db(db) {}
    ~ScriptedInstances() override { m_db = nullptr; }
    // Ignores the id and hands out the database only between a successful Open and the next
    // CloseAll. Otherwise the caller gets null, as with a manager that has no connection.
    CBinderDB* GetBinderDB(int32_t) override { return m_open ? m_db : nullptr; }
    bool IsOpen() override { return m_open; }
    // The scripted answer alone decides the result: the requirements are not examined beyond the
    // colour provider, and the database is marked open only for kOpened. With answer 2, for
    // example, opens goes up by one, m_open becomes false and 2 is returned unchanged.
    int Open(const CCommonBinderDbRequirements& common, std::shared_ptr<CBinderDBRequirements>) override
    {
        ++opens;
        colours = common.colourProvider;
        m_open = answer == kOpened;
        if (m_open && m_db)
            m_db->SetOpen(true);
        return answer;
    }
    // Counts the call even when nothing is open, which lets a test see that a close without a case
    // still reaches the instance manager.
    void CloseAll() override
    {
        ++closes;
        m_open = false;
        if (m_db)
            m_db->SetOpen(false);
    }
    std::string GetLastErrorText() const override { return error; }

    // Set by a test before it opens. It is a plain int so that codes such as 2 and 3 can be
    // returned as well as the named constants.
    int answer = kOpened;
    std::string error;
    int opens = 0;
    int closes = 0;
    // Holds the provider from the latest Open for comparison and is not owned here.
    IBinderColourProvider* colours = nullptr;

private:
    OpenCaseDB* m_db;
    bool m_open = false;
};

class CopyFlagCallback : public IVersionUpgrade::IVersionUpgradeCallback {
public:
    // The mode has to reach the base class inside a finished rules object, while the copy flag is
    // a base member that can be set afterwards in the body.
    CopyFlagCallback(bool copied, int mode)
        : IVersionUpgradeCallback(std::make_shared<CDBUpgradeRules>(0, MakeContext(mode)))
    {
        m_nCopyFlag = copied ? 1 : 0;
    }
    bool DoProcess(IVersionUpgrade::CUpgradableResource*) override { return false; }

private:
    // Static because it runs while the base class is still being constructed, before this object's
    // own part exists.
    static std::shared_ptr<IVersionUpgrade::CDBUpgradeContext> MakeContext(int mode)
    {
        auto context = std::make_shared<IVersionUpgrade::CDBUpgradeContext>();
        context->m_nMode = mode;
        return context;
    }
};

class FakeWordIndex : public IWordIndexManager {
public:
    std::shared_ptr<CSearchSD> GetSearchClient(NDocumentsTbl::EDocType, const char*, const char*,
                                               const char*) override
    {
        return nullptr;
    }
    void Freeze() override {}
    void Unfreeze() override {}
    bool IsFrozen() override { return false; }
    void SetDirectEventDelivery(bool) override {}
    bool IsDirectEventDelivery() override { return false; }
    bool IsBuilding() override { return false; }
    bool IsUpdateAllowed() override { return false; }
    void MarkClosing() override {}
    // Answers at once that the build is finished, so code that waits for the index is not held up.
    bool WaitForBuild(uint32_t, bool) override { return true; }
    bool UpdateIndexFor(const char*, bool, bool, bool, bool) override { return true; }
    bool UpdateIndex(bool, bool, bool, bool) override { return true; }
    void SetRealtimeInterval(int32_t) override {}
    bnd::IWordIndexWindow* GetParentWindow() override { return nullptr; }
};
class FakeReports : public IReportManager {
public:
    // Joins the three arguments into one string, so that comparing the vector checks the number of
    // calls as well as their contents.
    void CleanupReportResults(const std::string& caseName, const std::string& folder, bool remote) override
    {
        cleanups.push_back(caseName + "|" + folder + "|" + (remote ? "remote" : "local"));
    }
    std::vector<std::string> cleanups;
};
class FakeRTXFactory : public IIndexableRTXFileFactory {};
class FakeMonitor : public IReplicationMonitor {
public:
    // Counts live monitors in an int owned by the caller: up here, down in the destructor. A test
    // can thus tell a replaced monitor (count 1) from a leaked one (count 2). The int must outlive
    // the monitor.
    explicit FakeMonitor(int* alive) : m_alive(alive) { ++*m_alive; }
    ~FakeMonitor() override { --*m_alive; }

private:
    int* m_alive;
};

class PermissionUser : public IBinderUserInfo {
public:
    // The id is matched against an item's owner, the level is the access level, and ped switches
    // the single role permission this user can hold.
    PermissionUser(int32_t id, int32_t level, bool ped) : m_id(id), m_level(level), m_ped(ped) {}
    int32_t GetUserId() const override { return m_id; }
    QVFC::LIdent GetUserIdent() const override { return {}; }
    std::string GetUserName() const override { return "U"; }
    int32_t GetUserType() const override { return 1; }
    int32_t GetAccessLevel() const override { return m_level; }
    // Any code other than "PED" is refused, so a permission check that asked for a different code
    // would fail the tests that expect true.
    bool HasRolePermission(const std::string& code) const override { return m_ped && code == "PED"; }

private:
    int32_t m_id, m_level;
    bool m_ped;
};

// Gives the recorder no extra numbers for an event, as the tests using it look only at how many
// events came and at their codes.
std::vector<int32_t> NoWords(CDrxEvent&) { return {}; }

class ProjectManagerTest : public FrameworkTest {
protected:
    // Prepares everything an open relies on: the case folder, a closed database, the registered
    // instance manager and the makers. No case is opened here, so a test can change the script or
    // subscribe first.
    void SetUp() override
    {
        FrameworkTest::SetUp();
        m_project = m_dir.Path() + "/Smith.mdf";
        // The open creates Results beneath this folder and fails when the folder is absent, so it
        // has to exist for the ordinary tests.
        ASSERT_EQ(mkdir((m_dir.Path() + "/Smith.dir").c_str(), 0700), 0);
        m_db = std::make_unique<OpenCaseDB>(m_project, "{SMITH}", "Smith v. Jones");
        // Starts closed so that ScriptedInstances::Open is what marks it open.
        m_db->SetOpen(false);
        m_instances = std::make_shared<ScriptedInstances>(m_db.get());
        ASSERT_TRUE(GetObjectRegistry()->Register(m_instances, false));
        bnd::SPerCaseManagerMakers makers;
        // The makers note their arguments in the fixture through the captured this pointer. They
        // must therefore be withdrawn before the fixture goes, which TearDown does.
        makers.wordIndexManager = [this](bool remote, const bnd::SWordIndexManagerArgs& args) {
            wordIndexRemote = remote;
            wordIndexOwner = args.owner;
            return std::make_shared<FakeWordIndex>();
        };
        // The fixture shares ownership of the reports object, so its recorded cleanups can be read
        // whatever the manager does with its own reference.
        makers.reportController = [this](bool) {
            reports = std::make_shared<FakeReports>();
            return reports;
        };
        makers.realtimeFileFactory = [] { return std::make_shared<FakeRTXFactory>(); };
        // The monitor is handed over as a unique_ptr, so the fixture can follow its lifetime only
        // through the monitors counter.
        makers.replicationMonitor = [this](CBinderDB*, bool online) {
            monitorOnline = online;
            return std::make_unique<FakeMonitor>(&monitors);
        };
        bnd::SetPerCaseManagerMakers(makers);
        m_manager = bnd::CBinderProjectManager::GetInstance();
        ASSERT_NE(m_manager, nullptr);
    }
    // The order matters: the project manager goes first, while the instance manager, the registry
    // and the counters it may still touch exist. The makers are cleared next because they hold a
    // pointer to this fixture, and the base class is torn down last.
    void TearDown() override
    {
        bnd::CBinderProjectManager::DestroyInstance();
        bnd::SetPerCaseManagerMakers({});
        CThemeManager::DestroyInstance(false);
        m_instances.reset();
        FrameworkTest::TearDown();
    }
    // Pairs the requirements for creating a local database with those for opening m_project. A
    // null callback, the default, means that no upgrade information comes with the open.
    std::shared_ptr<CBinderDBRequirements> Requirements(
        std::shared_ptr<IVersionUpgrade::IVersionUpgradeCallback> callback = nullptr)
    {
        auto open = std::make_unique<COpenImplicitBinderDbRequirements>();
        open->m_strProjectPath = m_project;
        open->m_pUpgradeCallback = std::move(callback);
        return std::make_shared<CBinderDBRequirements>(std::make_unique<CCreateLocalDbRequirements>(), std::move(open));
    }
    // Null requirements stand for the default ones without an upgrade callback. The login, upgrade
    // and progress objects are the fixture's and are passed as non-null pointers, since the
    // manager refuses a missing one with an exception.
    bool Open(std::shared_ptr<CBinderDBRequirements> requirements = nullptr, bool offline = false)
    {
        bnd::SOpenProjectInfo info;
        info.offline = offline;
        return m_manager->OpenBinderProject(requirements ? requirements : Requirements(), &m_login, &m_upgrade,
                                            &m_progress, info);
    }
    // Looks an object up by its interface type and reduces the result to present or absent.
    bool Has(const std::type_info& type)
    {
        return static_cast<bool>(GetObjectRegistry()->GetRegisteredObject(ObjReg::TypeId(type)));
    }

    std::string m_project;
    std::unique_ptr<OpenCaseDB> m_db;
    std::shared_ptr<ScriptedInstances> m_instances;
    bnd::CBinderProjectManager* m_manager = nullptr;
    bnd::IQuovellaUserLogin m_login;
    bnd::IUpgradeProject m_upgrade;
    bnd::IBinderDBProgress m_progress;
    // Starts as true, the opposite of what a local open should pass, so that a maker that was not
    // called cannot look like a correct call.
    bool wordIndexRemote = true;
    bnd::IWordIndexManagerDelegate* wordIndexOwner = nullptr;
    std::shared_ptr<FakeReports> reports;
    bool monitorOnline = false;
    int monitors = 0;
};

TEST_F(ProjectManagerTest, OpenRegistersThePerCaseManagersAndAnnouncesTheCase)
{
    // Code 21 announces an opened case, 24 one that is closing and 22 one that has closed. The
    // recorder must exist before the open to hear them.
    EventRecorder recorder(7800, {21, 22, 24}, NoWords);
    ASSERT_TRUE(Open());
    EXPECT_TRUE(m_manager->IsProjectOpen());
    EXPECT_TRUE(Has(typeid(IWordIndexManager)));
    EXPECT_TRUE(Has(typeid(IReportManager)));
    EXPECT_TRUE(Has(typeid(IIndexableRTXFileFactory)));
    EXPECT_FALSE(wordIndexRemote);
    // The manager passes itself as the word index's owner, and below as the colour provider.
    EXPECT_EQ(wordIndexOwner, m_manager);
    EXPECT_EQ(monitors, 1);
    EXPECT_TRUE(monitorOnline);
    EXPECT_EQ(m_instances->colours, static_cast<IBinderColourProvider*>(m_manager));

    // The results folder is made and the earlier results handed over.
    struct stat status {};
    EXPECT_EQ(stat((m_dir.Path() + "/Smith.dir/Results").c_str(), &status), 0);
    EXPECT_TRUE(S_ISDIR(status.st_mode));
    ASSERT_TRUE(reports);
    // One call is expected, with the case folder itself and not the Results folder beneath it.
    EXPECT_EQ(reports->cleanups, std::vector<std::string>{"Smith v. Jones|" + m_dir.Path() + "/Smith.dir|local"});

    // A single event also shows that opening with no earlier case sends neither 24 nor 22. The
    // assertion stops the test before seen[0] could be read from an empty vector.
    ASSERT_EQ(recorder.seen.size(), 1u);
    EXPECT_EQ(recorder.seen[0].code, 21);
}

TEST_F(ProjectManagerTest, OpenedEventCarriesTheCasesTexts)
{
    class Listener : public CEventConsumer {
    public:
        // Subscribes on construction, so the listener has to be created before Open.
        Listener() { Subscribe(7800, 21); }
        std::string ConsumerName() const override { return "TestListener"; }
        void Consume(CDrxEvent* event) override
        {
            // The texts are copied out while the event is being delivered. An event of another
            // class leaves the string empty, and the comparison below then fails.
            if (auto* ctrl = dynamic_cast<CBndCtrlEvent*>(event))
                texts = ctrl->m_strGuid + "|" + ctrl->m_strPath + "|" + ctrl->m_strName;
        }
        std::string texts;
    } listener;
    ASSERT_TRUE(Open());
    EXPECT_EQ(listener.texts, "{SMITH}|" + m_project + "|Smith v. Jones");
}

TEST_F(ProjectManagerTest, CloseSendsClosingThenClosedAndUnregistersTheCasesObjects)
{
    ASSERT_TRUE(Open());
    // The user is registered by the test and not by the open, to show that a close also removes an
    // object the manager did not make.
    ASSERT_TRUE(GetObjectRegistry()->Register(std::make_shared<PermissionUser>(3, 2, false), false));
    class Listener : public CEventConsumer {
    public:
        // Takes the address of the counter so that its value is read at the time of each event,
        // not when the listener is made.
        explicit Listener(int* monitors) : m_monitors(monitors)
        {
            Subscribe(7800, 24);
            Subscribe(7800, 22);
        }
        std::string ConsumerName() const override { return "TestListener"; }
        void Consume(CDrxEvent* event) override
        {
            auto* ctrl = dynamic_cast<CBndCtrlEvent*>(event);
            // A fatal assertion is possible here because Consume returns void. It leaves this
            // function only, and the test body goes on.
            ASSERT_NE(ctrl, nullptr);
            auto registry = GetObjectRegistry();
            // Captures what a subscriber would find during delivery: the code, "+" or "-" for the
            // flag, the case's GUID, the live monitors and whether the report manager is still
            // registered.
            seen.push_back(std::to_string(ctrl->GetCode()) + (ctrl->m_bFlag ? "+" : "-") + ctrl->m_strGuid +
                           " monitors=" + std::to_string(*m_monitors) + " reports=" +
                           (registry->GetRegisteredObject(ObjReg::TypeId(typeid(IReportManager))) ? "1" : "0"));
        }
        std::vector<std::string> seen;

    private:
        int* m_monitors;
    } listener(&monitors);

    EXPECT_TRUE(m_manager->CloseBinderProject(true));
    // At 24 the monitor is alive and the reports are registered, so subscribers can still work
    // with the case. By 22 the monitor is gone, but the reports can still be looked up; they are
    // unregistered after that event. The flag is set on the first event and clear on the second.
    EXPECT_EQ(listener.seen, (std::vector<std::string>{"24+{SMITH} monitors=1 reports=1",
                                                       "22-{SMITH} monitors=0 reports=1"}));
    EXPECT_FALSE(m_manager->IsProjectOpen());
    EXPECT_FALSE(Has(typeid(IWordIndexManager)));
    EXPECT_FALSE(Has(typeid(IReportManager)));
    EXPECT_FALSE(Has(typeid(IBinderUserInfo)));
    // The realtime file factory stays until the registry goes.
    EXPECT_TRUE(Has(typeid(IIndexableRTXFileFactory)));
}

TEST_F(ProjectManagerTest, CloseWithNoCaseSendsNothingButStillTearsDown)
{
    // Registered by hand because no open has taken place, so there is something for the close to
    // remove.
    ASSERT_TRUE(GetObjectRegistry()->Register(std::make_shared<FakeWordIndex>(), false));
    EventRecorder recorder(7800, {21, 22, 24}, NoWords);
    // The count is taken just before the close and compared with "greater than", so neither
    // earlier calls nor the exact number of CloseAll calls matter.
    const int closes = m_instances->closes;
    EXPECT_TRUE(m_manager->CloseBinderProject(false));
    EXPECT_TRUE(recorder.seen.empty());
    EXPECT_FALSE(Has(typeid(IWordIndexManager)));
    EXPECT_GT(m_instances->closes, closes);
}

TEST_F(ProjectManagerTest, OpeningWhileOpenClosesTheOldCaseFirst)
{
    ASSERT_TRUE(Open());
    // Created after the first open, so that open's 21 is not among the three events checked below.
    EventRecorder recorder(7800, {21, 22, 24}, NoWords);
    ASSERT_TRUE(Open());
    ASSERT_EQ(recorder.seen.size(), 3u);
    EXPECT_EQ(recorder.seen[0].code, 24);
    EXPECT_EQ(recorder.seen[1].code, 22);
    EXPECT_EQ(recorder.seen[2].code, 21);
    // The count would be 2 if the second open had kept the first case's monitor.
    EXPECT_EQ(monitors, 1);
}

TEST_F(ProjectManagerTest, UpgradedCopyAndItsReopenAreNotAnnounced)
{
    EventRecorder recorder(7800, {21}, NoWords);
    // With the copy flag set the open succeeds, yet no per-case managers are registered and 21 is
    // not sent.
    ASSERT_TRUE(Open(Requirements(std::make_shared<CopyFlagCallback>(true, 0))));
    EXPECT_FALSE(Has(typeid(IWordIndexManager)));
    EXPECT_FALSE(Has(typeid(IIndexableRTXFileFactory)));
    EXPECT_TRUE(recorder.seen.empty());

    // The reopen has the copy flag clear and mode 1. This time the managers are registered, but
    // the same recorder still has no 21.
    ASSERT_TRUE(Open(Requirements(std::make_shared<CopyFlagCallback>(false, 1))));
    EXPECT_TRUE(Has(typeid(IWordIndexManager)));
    EXPECT_TRUE(recorder.seen.empty());
}

TEST_F(ProjectManagerTest, OpenFailuresAreReportedAsTheInstanceManagerTellsThem)
{
    // This answer makes the open return false, with the instance manager's own text kept for
    // GetLastErrorText. The answers in the table below lead to an exception instead.
    m_instances->answer = CBinderDBInstExManager::kOpenFailed;
    m_instances->error = "The case is locked.";
    EXPECT_FALSE(Open());
    EXPECT_EQ(m_manager->GetLastErrorText(), "The case is locked.");
    EXPECT_FALSE(Has(typeid(IWordIndexManager)));

    struct Row {
        int answer;
        const char* text;
    };
    const Row rows[] = {{2, "This project is in a future format and cannot be opened.\n"},
                        {3, "This project is in an old format and cannot be upgraded.\n"},
                        {CBinderDBInstExManager::kNotCreated, "Unable to open project.\n"}};
    // A missing exception is noted without leaving the loop, so the remaining answers are still
    // tried.
    for (const auto& row : rows) {
        m_instances->answer = row.answer;
        try {
            Open();
            ADD_FAILURE() << "no exception for " << row.answer;
        } catch (CSDException* caught) {
            // The exception is thrown as a pointer, so it is handed to TakeException at once and
            // read only through the result.
            const auto e = TakeException(caught);
            EXPECT_EQ(e->GetType(), kSDErrorDatabase);
            EXPECT_EQ(e->GetUserString(), row.text);
        }
    }
}

TEST_F(ProjectManagerTest, ResultsFolderThatCannotBeMadeIsAFileErrorAfterTheOpen)
{
    // Without its parent folder, Results cannot be created, although the scripted database open
    // still succeeds.
    ASSERT_EQ(rmdir((m_dir.Path() + "/Smith.dir").c_str()), 0);
    try {
        Open();
        ADD_FAILURE();
    } catch (CSDException* caught) {
        const auto e = TakeException(caught);
        EXPECT_EQ(e->GetType(), kSDErrorFile);
        // rfind with position 0 can match only at the start, so this tests the beginning of the
        // text. The path is looked for separately.
        EXPECT_EQ(e->GetUserString().rfind("Unable to create Report Results folder", 0), 0u);
        EXPECT_NE(e->GetUserString().find(m_dir.Path() + "/Smith.dir/Results"), std::string::npos);
    }
    // The folder is made after the database has been opened, and the exception does not undo that.
    // A caller that catches it still has an open project to close.
    EXPECT_TRUE(m_manager->IsProjectOpen());
}

TEST_F(ProjectManagerTest, MissingCallbackOrInstanceManagerIsAnInternalError)
{
    bnd::SOpenProjectInfo info;
    try {
        // Only the login callback is null here, and that is enough for the refusal.
        m_manager->OpenBinderProject(Requirements(), nullptr, &m_upgrade, &m_progress, info);
        ADD_FAILURE();
    } catch (CSDException* caught) {
        const auto e = TakeException(caught);
        EXPECT_EQ(e->GetType(), kSDErrorGeneral);
        EXPECT_EQ(e->GetUserString(), "Internal Error.");
    }
    // The registry entry goes by interface type. The fixture's shared_ptr keeps the object itself
    // alive, so the failure comes from the lookup alone.
    GetObjectRegistry()->Unregister(ObjReg::TypeId(typeid(IBinderDBManager)));
    try {
        Open();
        ADD_FAILURE();
    } catch (CSDException* caught) {
        const auto e = TakeException(caught);
        EXPECT_EQ(e->GetUserString(), "Failed to retrieve the DB connection manager.");
    }
}

TEST_F(ProjectManagerTest, AlreadyOpenCaseIsRecognisedWithoutRegardToCase)
{
    // With no case open even the project's own path does not match.
    EXPECT_FALSE(m_manager->CompareProjWithOpenProj(m_project));
    ASSERT_TRUE(Open());
    std::string upper = m_project;
    // Raises the whole path, folders included. The cast to unsigned char is needed because toupper
    // is undefined for negative values other than EOF, which a plain char may hold.
    for (char& c : upper)
        c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    EXPECT_TRUE(m_manager->CompareProjWithOpenProj(upper));
    EXPECT_FALSE(m_manager->CompareProjWithOpenProj(m_dir.Path() + "/Other.mdf"));
}

TEST_F(ProjectManagerTest, OfflineOpenMakesTheCaseOfflineForThePermissionRules)
{
    // With no case open the answer is online, so the change below comes from the offline open.
    EXPECT_TRUE(IsCaseOnline());
    ASSERT_TRUE(Open(nullptr, true));
    EXPECT_FALSE(IsCaseOnline());
    EXPECT_FALSE(monitorOnline);

    struct Row {
        int32_t level;
        bool ped;
        int32_t owner;
        bool expected;
    };
    // The user's id is 5 in all rows, so owner 5 means an own item and owner 9 someone else's. For
    // example, {3, false, 9} is refused although level 3 is reached, because "PED" is lacking,
    // while {3, true, 9} is allowed.
    const Row rows[] = {
        {2, false, 5, true},  {1, false, 5, false},  // own items need level 2
        {2, false, 9, false},                        // others' need level 3
        {3, false, 9, false}, {3, true, 9, true},    // offline: and "PED"
    };
    for (const auto& row : rows) {
        // Removes the user of the row before, so that the lookup finds the one registered for this
        // row.
        GetObjectRegistry()->Unregister(ObjReg::TypeId(typeid(IBinderUserInfo)));
        ASSERT_TRUE(GetObjectRegistry()->Register(std::make_shared<PermissionUser>(5, row.level, row.ped), false));
        EXPECT_EQ(CanEditItemOf(row.owner), row.expected) << row.level << " " << row.ped << " " << row.owner;
    }
    GetObjectRegistry()->Unregister(ObjReg::TypeId(typeid(IBinderUserInfo)));
    // With no user registered the id falls back to 1, and editing an item of owner 9 is refused.
    EXPECT_EQ(GetCurrentUserId(), 1);
    EXPECT_FALSE(CanEditItemOf(9));
}

TEST_F(ProjectManagerTest, OnlineCaseLetsLevelThreeEditOthersItems)
{
    ASSERT_TRUE(Open());
    ASSERT_TRUE(GetObjectRegistry()->Register(std::make_shared<PermissionUser>(5, 3, false), false));
    // The same level without "PED" is refused in the offline table above, so the role permission
    // matters only offline.
    EXPECT_TRUE(CanEditItemOf(9));
    EXPECT_EQ(FormatPermissionMessage("delete", "annotations"),
              "The current user does not have permission to delete annotations.");
}

TEST_F(ProjectManagerTest, ColoursComeFromTheGeneralOptions)
{
    // The value is stored before anything reads the options, to show that asking for a colour does
    // not load them.
    PutDword("\\Settings\\General", "AnnotationColor", 0x0000FF);
    // No general options loaded: both defaults, and no controller made.
    EXPECT_EQ(m_manager->GetAnnotationColor(), 0xFFFF00u);
    EXPECT_EQ(m_manager->GetQuickMarkColor(), 0xFFFF00u);
    // Must be checked before GetOptionsController is called below, as the point is that the colour
    // getters leave no controller behind.
    EXPECT_FALSE(Has(typeid(IOptionsManager)));

    auto controller = std::dynamic_pointer_cast<COptionsController>(GetOptionsController());
    ASSERT_TRUE(controller);
    // Loads the general options, from which the colours are taken from here on.
    controller->GetGeneralOptions();
    EXPECT_EQ(m_manager->GetAnnotationColor(), 0x0000FFu);
    // Nothing is stored for this colour, so it is the options' own default of 0xFFFF, which
    // differs from the 0xFFFF00 given while no options are loaded.
    EXPECT_EQ(m_manager->GetQuickMarkColor(), 0xFFFFu);
    EXPECT_EQ(m_manager->GetDefaultIssueColor(), 0x0000FFu);
}

TEST_F(ProjectManagerTest, DeletingAProjectRemovesItsFilesAndFolder)
{
    const std::string folder = m_dir.Path() + "/cases";
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    // The Other files share the folder and the extensions, so a deletion that swept by extension
    // instead of by project name would be noticed.
    for (const char* name : {"Smith.mdf", "Smith.mdf-wal", "Smith.mdf-shm", "Smith.lck", "Smith_log.ldf", "Other.mdf",
                             "Other.mdf-wal"})
        std::ofstream(folder + "/" + name) << "x";
    ASSERT_EQ(mkdir((folder + "/Smith.dir").c_str(), 0700), 0);
    // A file inside a nested folder makes the removal work through the tree, since a directory
    // that is not empty cannot simply be removed.
    ASSERT_EQ(mkdir((folder + "/Smith.dir/Results").c_str(), 0700), 0);
    std::ofstream(folder + "/Smith.dir/Results/r.dat") << "x";

    qvtest::LogWatch log(0);
    EXPECT_TRUE(m_manager->DeleteQuovellaProject(folder + "/Smith.mdf"));
    struct stat status {};
    // stat fails for a path that is gone, so a nonzero result means the entry was deleted.
    for (const char* name : {"Smith.mdf", "Smith.mdf-wal", "Smith.mdf-shm", "Smith.lck", "Smith_log.ldf", "Smith.dir"})
        EXPECT_NE(stat((folder + "/" + name).c_str(), &status), 0) << name;
    EXPECT_EQ(stat((folder + "/Other.mdf").c_str(), &status), 0);
    EXPECT_EQ(stat((folder + "/Other.mdf-wal").c_str(), &status), 0);
    // The project file contains just "x" and cannot be read as a database. That failure is logged
    // and stops neither the removal of the files nor the true result.
    EXPECT_NE(log.Text().find("Detach database failed as unable to read project file"), std::string::npos);
}

TEST_F(ProjectManagerTest, LockFileIsHeldExclusively)
{
    const std::string lock = m_dir.Path() + "/Smith.lck";
    ASSERT_TRUE(m_manager->OpenLockFile(lock));
    struct stat status {};
    EXPECT_EQ(stat(lock.c_str(), &status), 0);
    // A second open gives a separate open file description. flock ties its lock to that
    // description, so the two compete even within one process, whereas a duplicated descriptor
    // would share the lock.
    const int other = open(lock.c_str(), O_RDWR);
    ASSERT_GE(other, 0);
    // LOCK_NB makes the call fail at once; without it the test would wait for a lock that its own
    // process holds.
    EXPECT_NE(flock(other, LOCK_EX | LOCK_NB), 0);
    m_manager->CloseLockFile();
    // The same descriptor now gets the lock, so closing the lock file has released it.
    EXPECT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
    close(other);
}

TEST_F(ProjectManagerTest, ClosingTheCaseClosesItsLockFile)
{
    ASSERT_TRUE(Open());
    // The lock file is opened by a separate call and not by Open, yet the close of the case has to
    // release it too.
    ASSERT_TRUE(m_manager->OpenLockFile(m_dir.Path() + "/Smith.lck"));
    ASSERT_TRUE(m_manager->CloseBinderProject(false));
    EXPECT_FALSE(m_manager->IsLockFileOpen());
}

}  // namespace
