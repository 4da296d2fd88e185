// The options controller: one object per kind made and loaded on first
// request, SaveAll's order and events, the case events it follows, and its
// destruction that writes nothing.
#include "caselib/framework/optionscontroller.h"

#include "caselib/framework/bndctrlevent.h"
#include "caselib/framework/tests/casefake.h"
#include "caselib/framework/tests/frameworkfixture.h"
#include "transcript/themes/thememanager.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>

namespace {

using namespace fwtest;

// A report event as the reports library sends it, read by the reader the
// test installs.
class TestReportEvent : public CDrxEvent {
public:
    // The event type and code are fixed to the pair the controller listens for, so a test varies
    // only the action and kind.
    TestReportEvent(int32_t action, int32_t kind) : CDrxEvent(9300, 37), action(action), kind(kind) {}
    int32_t action;
    int32_t kind;
};

// On an event of another class it returns false and leaves both outputs as they were.
bool ReadTestReportEvent(const CDrxEvent& event, int32_t* action, int32_t* kind)
{
    auto* report = dynamic_cast<const TestReportEvent*>(&event);
    if (!report)
        return false;
    *action = report->action;
    *kind = report->kind;
    return true;
}

// An event of another class gives an empty list, which cannot equal an expected pair and so fails
// the comparison.
std::vector<int32_t> KindAndDetail(CDrxEvent& event)
{
    auto* options = dynamic_cast<COptionsControllerEvent*>(&event);
    return options ? std::vector<int32_t>{options->m_nKind, options->m_nDetail} : std::vector<int32_t>{};
}

class OptionsControllerTest : public FrameworkTest {
protected:
    // The theme manager is a singleton whose key prefix a case event changes, so it is destroyed
    // here to keep that prefix out of the next test.
    void TearDown() override
    {
        m_controller.reset();
        CThemeManager::DestroyInstance(false);
        FrameworkTest::TearDown();
    }
    // Made on first use, so a test can store registry values or install fakes first. Case and
    // report events reach the controller only once this has been called.
    COptionsController& Controller()
    {
        if (!m_controller) {
            m_controller = std::dynamic_pointer_cast<COptionsController>(GetOptionsController());
        }
        return *m_controller;
    }
    void FireProject(int32_t code, const std::string& guid = "{CASE-GUID}")
    {
        class Sender : public CEventProducer {
        public:
            std::string ProducerName() const override { return "TestProjectSender"; }
        } sender;
        // The event and its sender live on the stack, so delivery must be finished when Fire
        // returns. That is why tests can check the effect right after the call.
        CBndCtrlEvent event(ProjectEvent::kSource, code);
        event.m_strGuid = guid;
        sender.Fire(&event);
    }

    std::shared_ptr<COptionsController> m_controller;
};

TEST_F(OptionsControllerTest, IsRegisteredOnceUnderItsInterface)
{
    auto first = GetOptionsController();
    ASSERT_TRUE(first);
    EXPECT_EQ(first, GetOptionsController());
    EXPECT_EQ(GetObjectRegistry()->GetRegisteredObject(ObjReg::TypeId(typeid(IOptionsManager))), first);
    EXPECT_TRUE(dynamic_cast<COptionsController*>(first.get()));
}

TEST_F(OptionsControllerTest, AnAccessorMakesAndLoadsItsObjectOnce)
{
    PutDword("\\Settings\\General", "ReportsHitsPerPage", 7);
    CGeneralOptions* general = Controller().GetGeneralOptions();
    ASSERT_NE(general, nullptr);
    EXPECT_EQ(general->ReportsHitsPerPage, 7);
    // A later stored value is not read again: the object was loaded once.
    PutDword("\\Settings\\General", "ReportsHitsPerPage", 9);
    EXPECT_EQ(Controller().GetGeneralOptions(), general);
    EXPECT_EQ(general->ReportsHitsPerPage, 7);
    EXPECT_EQ(general->GetObjectRegistry(), GetObjectRegistry());
    EXPECT_EQ(Controller().GetLaunchOptions(), Controller().GetLaunchOptions());
    // One tool is there although nothing was stored, so the launch options start with a default
    // entry.
    EXPECT_EQ(Controller().GetLaunchOptions()->Tools.size(), 1u);
}

TEST_F(OptionsControllerTest, SaveAllFiresOneEventPerObjectInItsOrder)
{
    EventRecorder recorder(9400, {37}, KindAndDetail);
    // SaveAll only saves objects that were already requested; it does not create any, so there is
    // nothing to announce yet.
    Controller().SaveAll(true);
    EXPECT_TRUE(recorder.seen.empty());

    Controller().GetGeneralOptions();
    Controller().GetSearchOptions();
    Controller().SaveAll(true);
    ASSERT_EQ(recorder.seen.size(), 2u);
    // Search (kind 5) comes before general (kind 4) although general was requested first: the
    // order is SaveAll's own.
    EXPECT_EQ(recorder.seen[0].words, (std::vector<int32_t>{5, 0}));
    EXPECT_EQ(recorder.seen[1].words, (std::vector<int32_t>{4, 0}));

    recorder.seen.clear();
    Controller().SaveAll(false);
    EXPECT_TRUE(recorder.seen.empty());
    EXPECT_EQ(StoredDword("\\Settings\\SearchOpts", "AutoConflateReportHits"), 1u);
}

TEST_F(OptionsControllerTest, GeneralSaveCarriesItsChangeMask)
{
    EventRecorder recorder(9400, {37}, KindAndDetail);
    CGeneralOptions* general = Controller().GetGeneralOptions();
    general->QuickMarksColor = 0x00FF00;
    ASSERT_TRUE(general->SaveAndNotify(true));
    general->ShowAnnotations = false;
    ASSERT_TRUE(general->SaveAndNotify(true));
    ASSERT_EQ(recorder.seen.size(), 2u);
    EXPECT_EQ(recorder.seen[0].words, (std::vector<int32_t>{4, 2}));
    // Detail 1 and not 3, because the first successful save cleared the colour change.
    EXPECT_EQ(recorder.seen[1].words, (std::vector<int32_t>{4, 1}));
}

TEST_F(OptionsControllerTest, CaseOpenedMakesThenReloadsTheScriptingOptions)
{
    const std::string project = m_dir.Path() + "/Smith.mdf";
    // The case's folder sits beside the project file under the same base name. It must exist
    // before Case.ini is opened, since a file stream does not create directories.
    ASSERT_EQ(mkdir((m_dir.Path() + "/Smith.dir").c_str(), 0700), 0);
    {
        std::ofstream ini(m_dir.Path() + "/Smith.dir/Case.ini");
        ini << "[AutoLink]\n";
    }
    OpenCaseDB db(project, "{CASE-GUID}");
    // The database manager is how the scripting options find the open case, so it has to be
    // registered before the opened event is fired.
    ASSERT_TRUE(GetObjectRegistry()->Register(std::make_shared<FakeDBManager>(&db), false));
    Controller();

    // Closing before the scripting options exist does nothing.
    FireProject(ProjectEvent::kClosing);
    // ExistingScriptingOptions only looks and never creates, so a null here shows that the closing
    // event did not make the object either.
    EXPECT_EQ(Controller().ExistingScriptingOptions(), nullptr);

    FireProject(ProjectEvent::kOpened);
    CScriptingOptions* scripting = Controller().ExistingScriptingOptions();
    ASSERT_NE(scripting, nullptr);
    EXPECT_EQ(CThemeManager::GetInstance()->GetKeyPrefix(), "CasePrintSettings\\{CASE-GUID}");

    CScriptDescription script;
    script.m_strScriptName = "InMemoryOnly";
    script.m_strScriptPath = "/opt/x.qsl";
    // Added in memory only. The next opened event reloads from Case.ini, whose AutoLink section is
    // empty, so the entry has to disappear.
    scripting->AutoLinks.push_back(script);
    FireProject(ProjectEvent::kOpened, "{OTHER}");
    // The reload fills the same object again, so a pointer obtained earlier stays valid across
    // cases.
    EXPECT_EQ(Controller().ExistingScriptingOptions(), scripting);
    EXPECT_TRUE(scripting->AutoLinks.empty());
    // The prefix follows the id carried by the event; the fake database still has {CASE-GUID}.
    EXPECT_EQ(CThemeManager::GetInstance()->GetKeyPrefix(), "CasePrintSettings\\{OTHER}");

    // Closing saves them with notification.
    EventRecorder recorder(9400, {37}, KindAndDetail);
    scripting->AutoLinks.push_back(script);
    FireProject(ProjectEvent::kClosing);
    ASSERT_EQ(recorder.seen.size(), 1u);
    EXPECT_EQ(recorder.seen[0].words, (std::vector<int32_t>{6, 0}));
    std::ifstream in(m_dir.Path() + "/Smith.dir/Case.ini");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("InMemoryOnly"), std::string::npos) << text;
}

TEST_F(OptionsControllerTest, ScriptingOptionsRequestedWithNoCaseStayEmpty)
{
    CScriptingOptions* scripting = Controller().GetScriptingOptions();
    ASSERT_NE(scripting, nullptr);
    EXPECT_TRUE(scripting->ExhibitLinks.empty());
    EventRecorder recorder(9400, {37}, KindAndDetail);
    Controller().SaveAll(true);
    // The object exists, but without an open case SaveAll announces nothing for it.
    EXPECT_TRUE(recorder.seen.empty());
}

TEST_F(OptionsControllerTest, ReportEventOfActionEightSetsTheCurrentReportKind)
{
    SetReportEventReader(&ReadTestReportEvent);
    Controller();
    class Sender : public CEventProducer {
    public:
        std::string ProducerName() const override { return "TestReportSender"; }
    } sender;
    // Action 3 is not the one the controller acts on, so kind 9 is ignored and the current kind
    // stays 0.
    TestReportEvent other(3, 9);
    sender.Fire(&other);
    EXPECT_EQ(Controller().GetSendAnnotOptions()->m_nCurrentReportKind, 0);
    TestReportEvent current(8, 11);
    sender.Fire(&current);
    EXPECT_EQ(Controller().GetSendAnnotOptions()->m_nCurrentReportKind, 11);
    // The reader is a global pointer to this test's function, so it is taken out again before
    // other tests run.
    SetReportEventReader(nullptr);
    // Passes when the key is absent or holds no values: the current report kind lives in memory
    // and is not stored by the event.
    EXPECT_FALSE(KeyExists("\\Settings\\AnnotSend\\Timeline") && ValueCount("\\Settings\\AnnotSend\\Timeline") > 0);
}

TEST_F(OptionsControllerTest, DestroyingTheControllerWritesNothing)
{
    CGeneralOptions* general = Controller().GetGeneralOptions();
    // This and the next two changes are left unsaved on purpose, so a destructor that saved would
    // leave values behind.
    general->ReportsHitsPerPage = 20;
    Controller().GetLaunchOptions()->Tools.clear();
    Controller().GetConfirmationOptions()->DeleteAnno = 0;
    m_controller.reset();
    // The registry holds a reference too, so dropping m_controller is not enough: the controller
    // is destroyed only when this one goes as well.
    GetObjectRegistry()->Unregister(ObjReg::TypeId(typeid(IOptionsManager)));
    EXPECT_EQ(ValueCount("\\Settings\\General"), 0);
    EXPECT_FALSE(KeyExists("\\Settings\\Launch"));
    EXPECT_EQ(ValueCount("\\Settings\\Confirmation"), 0);
}

}  // namespace
