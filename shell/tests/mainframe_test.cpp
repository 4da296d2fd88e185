// The main frame base: tab activation order, Close All, finding pages by
// content id, opening failures, the command route and the update pass,
// placement with a failing write, the navigation pane's client.
#include "frametestutil.h"

#include "platform/registry/registry_testing.h"
#include "adapters/ui/modal.h"
#include "adapters/ui/wndmsg.h"
#include "shell/bundletoolbar.h"
#include "shell/doctree.h"
#include "shell/navpane.h"
#include "shell/txnavpane.h"

#include "testsupport/qtwarnings.h"
#include "util/ui/dialoghelpers.h"

#include <QApplication>
#include <QDockWidget>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>

#include <gtest/gtest.h>

using namespace frametest;
namespace reg = platform::registry;

// Drives a main frame through its real tab client, command router, profile values and navigation
// dock, and checks the visible result of each step. FrameTest cases start from a frame that is
// already created, with message boxes answered and recorded in place of being shown. PlacementTest
// cases build their own frames, since a stored placement has to be written before CreateFrame
// runs. For routing, the logger targets, the page and the frame write to one shared list, so the
// route is read back as a sequence of names. The navigation pane is driven through client calls
// and fired events, and the widths it asks for are read from the frame's list of resizes.
QV_BEGIN_MESSAGE_MAP(Page, CTabPageWnd)
    QV_ON_COMMAND_RANGE(40000, 40005, OnPageCommand)
    QV_ON_UPDATE_COMMAND(33017, OnUpdateEnable)
    QV_ON_MESSAGE(WM_COMMAND, OnWmCommand)
QV_END_MESSAGE_MAP()

QV_BEGIN_MESSAGE_MAP(Frame, CBasePubMainFrm)
    QV_ON_COMMAND_RANGE(40000, 40006, OnFrameCommand)
QV_END_MESSAGE_MAP()

namespace {

// Targets that log their name for the commands of their range.
class BarLogger : public CToolBar {
    QV_DECLARE_MESSAGE_MAP()
public:
    // Dereferences log without a check, so the test must set log before any command in the range
    // is routed.
    void OnRange(int) { log->push_back(name); }
    std::string name;
    std::vector<std::string>* log = nullptr;
};

// Base of the two panel loggers. The handler is shared, while each class has a message map of its
// own and so its own range.
class PanelLogger : public CWnd {
    QV_DECLARE_MESSAGE_MAP()
public:
    void OnRange(int) { log->push_back(name); }
    std::string name;
    std::vector<std::string>* log = nullptr;
};

// Adds only a wider map to PanelLogger. Because it would answer every id the test sends, one wrong
// step of the route into the inactive panel shows up in the log as its name.
class InactiveLogger : public PanelLogger {
    QV_DECLARE_MESSAGE_MAP()
};

class NavLogger : public CNavigationPane {
    QV_DECLARE_MESSAGE_MAP()
public:
    // Logs a fixed name, so a command that the pane handles itself can be told from one its panel
    // handled.
    void OnRange(int) { log->push_back("navbar"); }
    std::vector<std::string>* log = nullptr;
};

}  // namespace

// Ranges: the bar 40000, the active panel up to 40003, the bar of panels up
// to 40004, the page up to 40005, the frame up to 40006; the inactive
// panel every one of them.
QV_BEGIN_MESSAGE_MAP(BarLogger, CToolBar)
    QV_ON_COMMAND_RANGE(40000, 40000, OnRange)
QV_END_MESSAGE_MAP()
QV_BEGIN_MESSAGE_MAP(PanelLogger, CWnd)
    QV_ON_COMMAND_RANGE(40000, 40003, OnRange)
QV_END_MESSAGE_MAP()
QV_BEGIN_MESSAGE_MAP(InactiveLogger, PanelLogger)
    QV_ON_COMMAND_RANGE(40000, 40006, OnRange)
QV_END_MESSAGE_MAP()
QV_BEGIN_MESSAGE_MAP(NavLogger, CNavigationPane)
    QV_ON_COMMAND_RANGE(40000, 40004, OnRange)
QV_END_MESSAGE_MAP()

namespace {

// Members are destroyed in reverse order: the frame goes first, while the modal hook, the list of
// box texts and the profile scope still exist. Keep m_frame last.
class FrameTest : public ::testing::Test {
protected:
    // A failed ASSERT here makes gtest skip the test body, so the tests may take a created frame
    // for granted.
    void SetUp() override
    {
        RegisterMenuResource(kMenuId, {{0, "File", {{40000, "Zero", {}}}}});
        ASSERT_TRUE(m_frame.CreateFrame());
    }
    // Runs before the members are destroyed, so the earlier report hook is already back when the
    // frame goes.
    void TearDown() override { SetSDReportHook(m_oldReport); }

    // Gives the ids in the order of the tab client's children, the active page first. The cast is
    // dereferenced unchecked, so each child has to be a CTabPageWnd.
    std::vector<std::string> Ids() const
    {
        std::vector<std::string> ids;
        for (CWindow* child : m_frame.GetTabClient()->Children())
            ids.push_back(dynamic_cast<CTabPageWnd*>(child)->GetContentIdText());
        return ids;
    }
    // An empty string stands for no active page.
    std::string Active() const
    {
        IFramePage* page = m_frame.GetActivePage();
        return page ? page->GetContentIdText() : "";
    }

    ProfileScope m_profile;
    // The report hook is installed by this initialiser, before the frame is constructed; the value
    // it returns is what TearDown puts back.
    SDReportHook m_oldReport = InstallModalReportHook();
    std::vector<std::string> m_boxes;
    // Answers each dialog with Ok, so no test waits for a user. Only message boxes leave their
    // text in m_boxes, which is declared earlier so that it outlives this hook.
    CScopedModalHook m_modal{[this](QDialog& dialog) {
        if (auto* box = dynamic_cast<QMessageBox*>(&dialog))
            m_boxes.push_back(box->text().toStdString());
        return int(QMessageBox::Ok);
    }};
    Frame m_frame;
};

TEST_F(FrameTest, ZOrderIsActivationOrder)
{
    EXPECT_EQ(m_frame.ConsumerName(), "frametest::Frame");
    Page* a = m_frame.Open("A");
    m_frame.Open("B");
    m_frame.Open("C");
    // Each opened page goes to the front, so the list is the reverse of the opening order.
    EXPECT_EQ(Ids(), (std::vector<std::string>{"C", "B", "A"}));
    m_frame.GetTabClient()->ActivateChild(a);
    // Activating A moves it alone; C and B keep their order behind it.
    EXPECT_EQ(Ids(), (std::vector<std::string>{"A", "C", "B"}));
    // Next puts the active page last.
    m_frame.GetTabClient()->MDINext();
    EXPECT_EQ(Ids(), (std::vector<std::string>{"C", "B", "A"}));
    EXPECT_EQ(Active(), "C");
    // After a close the first page left is active.
    EXPECT_TRUE(m_frame.GetTabClient()->CloseChild(m_frame.GetActivePage()->GetPageWindow()));
    EXPECT_EQ(Ids(), (std::vector<std::string>{"B", "A"}));
    EXPECT_EQ(Active(), "B");
    // The tab row follows.
    EXPECT_EQ(m_frame.GetTabClient()->GetWorkspace()->count(), 2);
    // The tabs stay in the order they were made while the children are reordered, so the active
    // page's tab has to be looked up by the current index, not taken as the first.
    EXPECT_EQ(m_frame.GetTabClient()->GetWorkspace()->tabText(m_frame.GetTabClient()->GetWorkspace()->currentIndex()),
              QString("Page B"));
}

TEST_F(FrameTest, CloseAllLeavesOnlyTheRefusingPage)
{
    m_frame.Open("A");
    m_frame.Open("B")->canClose = false;
    m_frame.Open("C");
    // True means that the command was handled, not that each page closed: B refuses and the result
    // is the same.
    EXPECT_TRUE(m_frame.RouteCommand(CQvTabWnd::kCloseAllCommand));
    EXPECT_EQ(Ids(), std::vector<std::string>{"B"});
    // Again, with the refuser alone and active: the loop ends.
    EXPECT_TRUE(m_frame.RouteCommand(CQvTabWnd::kCloseAllCommand));
    EXPECT_EQ(Ids(), std::vector<std::string>{"B"});
    // The refuser is still the active page, so the cast finds it and it can now be allowed to
    // close.
    dynamic_cast<Page*>(m_frame.GetActivePage())->canClose = true;
    m_frame.RouteCommand(CQvTabWnd::kCloseAllCommand);
    EXPECT_TRUE(Ids().empty());
    m_frame.RouteCommand(CQvTabWnd::kCloseAllCommand);  // nothing open: nothing to do
}

// Sends the press straight to the bar and returns once it is handled. No release follows, so the
// menu has to open on the press and must not block.
void RightPress(QTabBar* bar, const QPoint& at)
{
    QMouseEvent press(QEvent::MouseButtonPress, at, bar->mapToGlobal(at), Qt::RightButton, Qt::RightButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(bar, &press);
}

// Finds a popup by looking through the top-level widgets. A menu left open by an earlier step
// would be found too, so the tests close theirs.
QMenu* OpenMenu()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* menu = qobject_cast<QMenu*>(w); menu && menu->isVisible())
            return menu;
    return nullptr;
}

TEST_F(FrameTest, CloseAllButThisFromTheTabMenu)
{
    // The presses are aimed by the bar's width and its tab rectangles, so the frame is shown and
    // laid out first.
    m_frame.show();
    m_frame.Open("A");
    m_frame.Open("B");
    m_frame.Open("C");
    CQvTabWnd::CQvSingleWorkspace* bar = m_frame.GetTabClient()->GetWorkspace();
    // Outside every tab: no item, no menu, and the command does nothing.
    RightPress(bar, QPoint(bar->width() - 2, bar->height() / 2));
    EXPECT_EQ(bar->GetItemUnderMouse(), nullptr);
    EXPECT_EQ(OpenMenu(), nullptr);
    // The command works on the tab of the last right press. That press hit no tab, so there is no
    // page to keep and the three pages stay.
    m_frame.RouteCommand(CQvTabWnd::kCloseAllButThisCommand);
    EXPECT_EQ(Ids().size(), 3u);

    // Over A's tab (the first made, not the active one).
    RightPress(bar, bar->tabRect(0).center());
    QMenu* menu = OpenMenu();
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->actions().size(), 2);
    EXPECT_EQ(menu->actions()[0]->text(), QString("Close All"));
    EXPECT_TRUE(menu->actions()[1]->isEnabled());
    // The second entry closes the pages other than the pressed one. A was in the background, so it
    // also has to become active once C is gone.
    menu->actions()[1]->trigger();
    menu->close();
    EXPECT_EQ(Ids(), std::vector<std::string>{"A"});
    EXPECT_EQ(Active(), "A");

    // From the active tab's menu, with a page that refuses among the others.
    m_frame.Open("B")->canClose = false;
    m_frame.Open("C");
    RightPress(bar, bar->tabRect(bar->currentIndex()).center());
    // Only the remembered tab matters here. The menu is closed unused, and the next check shows
    // that the item outlives it, so the command can be routed directly.
    if (QMenu* again = OpenMenu())
        again->close();
    EXPECT_EQ(m_frame.GetTabClient()->GetWorkspace()->GetItemUnderMouse(), m_frame.GetTabClient()->GetActiveChild());
    m_frame.RouteCommand(CQvTabWnd::kCloseAllButThisCommand);
    // A closes, B refuses and C is the page kept, so two are left with C still in front.
    EXPECT_EQ(Ids(), (std::vector<std::string>{"C", "B"}));
    EXPECT_EQ(Active(), "C");
}

TEST_F(FrameTest, PagesAreFoundByKindAndExactIdText)
{
    // Two pages share one id text and differ only in kind; the second argument of Open makes the
    // document.
    Page* transcript = m_frame.Open("G-1");
    Page* document = m_frame.Open("G-1", true);
    m_frame.Open("T-2");
    // The numbers 5, -1 and 0 in the ids sought play no part in the match. Only the kind and the
    // text count, and the text is case-sensitive, as "g-1" shows below.
    EXPECT_EQ(m_frame.FindPage(CContentId(5, "G-1"), CPubDataTypes::Transcript), transcript);
    EXPECT_EQ(m_frame.FindPage(CContentId(-1, "G-1"), CPubDataTypes::Document), document);
    EXPECT_EQ(m_frame.FindPage(CContentId(0, "T-2"), CPubDataTypes::Document), nullptr);
    EXPECT_EQ(m_frame.FindPage(CContentId(0, "g-1"), CPubDataTypes::Transcript), nullptr);
    EXPECT_EQ(m_frame.FindExistingPage(typeid(Page), CContentId(0, "T-2"))->GetContentIdText(), "T-2");
    // The text matches but the class does not, so nothing is found.
    EXPECT_EQ(m_frame.FindExistingPage(typeid(OtherPage), CContentId(0, "T-2")), nullptr);
    {
        LogWatch log;
        // 2 is neither kind. The lookup gives null and logs the type, although pages with this id
        // are open.
        EXPECT_EQ(m_frame.FindPage(CContentId(0, "G-1"), 2), nullptr);
        EXPECT_NE(log.Text().find("Unable to process page of type 2"), std::string::npos) << log.Text();
    }
}

TEST_F(FrameTest, PagesThatCannotOpenLeaveNothing)
{
    auto* failing = new Page("F");
    failing->failCreate = true;
    EXPECT_FALSE(m_frame.OpenContent(failing));
    auto* throwing = new Page("T");
    throwing->throwInTitle = true;
    EXPECT_FALSE(m_frame.OpenContent(throwing));
    // A page whose opening the user cancelled is no failure: nothing is said.
    auto* declined = new Page("D");
    declined->userCancels = true;
    EXPECT_FALSE(m_frame.OpenContent(declined));
    // Three attempts give two boxes, in order: the general message for the failed creation, then
    // the text for the page that threw. The cancelled one adds none.
    EXPECT_EQ(m_boxes, (std::vector<std::string>{"Could not open content file.", "The page has no title."}));
    EXPECT_TRUE(Ids().empty());
}

// Commands go to the command bars, the navigation pane's active panel, the
// pane itself, the active page and the frame, the first handler winning;
// then to the active page's WM_COMMAND handler.
TEST_F(FrameTest, CommandRouteOrder)
{
    // One list for the loggers, the page and the frame, so the order of entries is the order of
    // handling.
    std::vector<std::string>& log = m_frame.log;
    auto* bar = new BarLogger;
    // As a child of the frame, the bar is deleted with it.
    bar->setParent(&m_frame);
    bar->name = "bar";
    bar->log = &log;
    m_frame.AddCommandBar(bar);
    auto* nav = new NavLogger;
    nav->log = &log;
    ASSERT_TRUE(nav->Create(m_frame.GetNavigationDock(), &m_frame));
    auto* active = new PanelLogger;
    active->name = "panel";
    active->log = &log;
    auto* inactive = new InactiveLogger;
    inactive->name = "inactive panel";
    inactive->log = &log;
    // The first panel added becomes active by itself; no call to activate it is needed.
    nav->AddPanel("First", active, 0);
    nav->AddPanel("Second", inactive, 1);
    m_frame.SetNavigationPaneWnd(nav);
    // The active panel's range is narrower than the inactive one's.
    m_frame.Open("A");

    for (int id = 40000; id <= 40006; ++id)
        EXPECT_TRUE(m_frame.RouteCommand(id)) << id;
    // Seven ids give seven entries, so one target answers each. 40000 lies in every range and
    // stops at the bar, 40001 to 40003 stop at the panel, 40004 at the pane, 40005 at the page and
    // 40006 at the frame.
    EXPECT_EQ(log, (std::vector<std::string>{"bar", "panel", "panel", "panel", "navbar", "page", "frame"}));
    log.clear();
    // Nobody's map: the page's WM_COMMAND answers 40001 only.
    EXPECT_FALSE(m_frame.RouteCommand(40007));
    // The page's WM_COMMAND handler is asked last. It logs the id but does not claim it, so the
    // route still reports false.
    EXPECT_EQ(log, std::vector<std::string>{"page WM_COMMAND 40007"});
    EXPECT_TRUE(m_frame.RouteCommand(SC_RESTORE));  // system commands are the frame's
}

TEST_F(FrameTest, UpdateStatesThroughTheFrame)
{
    CCommandRouter& router = m_frame.Router();
    {
        LogWatch log;
        // Enabled() is dereferenced here and below, so the update pass has to settle a state even
        // for an id that nobody handles.
        EXPECT_FALSE(*router.UpdateCommand(33017).Enabled());  // catch-all, no page
        EXPECT_NE(log.Text().find("OnUpdateCatchAll - ID: 33017"), std::string::npos);
    }
    EXPECT_FALSE(*router.UpdateCommand(33070).Enabled());
    EXPECT_FALSE(*router.UpdateCommand(49999).Enabled());  // nobody
    // There is no update handler for this id. Having a command handler on the route is enough to
    // enable it, unlike 49999 above.
    EXPECT_TRUE(*router.UpdateCommand(40006).Enabled());   // the frame's command
    m_frame.Open("A");
    EXPECT_TRUE(*router.UpdateCommand(33017).Enabled());   // the page answers first
    EXPECT_FALSE(*router.UpdateCommand(33018).Enabled());  // the page is silent: catch-all
    // A disabled command does not run.
    EXPECT_FALSE(router.RunCommand(33018));

    // Without a bundle (and without a saving controller) the bundle
    // toolbar's commands are disabled.
    auto* toolbar = new CViewerBundleToolbar(&m_frame);
    ASSERT_TRUE(toolbar->Create());
    m_frame.AddCommandBar(toolbar);
    EXPECT_FALSE(*router.UpdateCommand(CViewerBundleToolbar::kSaveAsCommand).Enabled());
    EXPECT_FALSE(*router.UpdateCommand(CViewerBundleToolbar::kPropertiesCommand).Enabled());
    ASSERT_EQ(toolbar->actions().size(), 3);
    EXPECT_EQ(toolbar->actions()[0]->toolTip(), QString("Save Bundle As"));
}

// ---- placement ----------------------------------------------------------------

class PlacementTest : public ::testing::Test {
protected:
    // A failed ASSERT leaves only this helper, not the test that called it.
    void Store(const CFrameRect& rect) { ASSERT_TRUE(WriteProfileBinary("PersistentFrameWnd", "FrameRect", FrameRectBytes(rect))); }
    // A missing value and an empty one both come back as an empty vector.
    std::vector<uint8_t> Stored() { return GetProfileBinary("PersistentFrameWnd", "FrameRect").value_or(std::vector<uint8_t>{}); }
    ProfileScope m_profile;
    CDisplayIC m_display;
};

TEST_F(PlacementTest, StoredRectangleIsUsedOnlyWhenOnTheScreen)
{
    // The rows are built from the real resolution, so the edge cases hold on whatever display runs
    // the test.
    const int w = m_display.HorizontalResolution();
    const int h = m_display.VerticalResolution();
    ASSERT_GT(w, 100);
    struct Row {
        const char* name;
        CFrameRect stored;
        bool used;
    };
    // The right and bottom edges must lie strictly inside the screen: w is refused, w - 1 is
    // accepted. The 5 x 5 row is on the screen and is refused for its size.
    const Row rows[] = {
        {"inside", {10, 20, 410, 320}, true},
        {"bottom-right on the right edge", {10, 20, w, 320}, false},
        {"bottom-right on the bottom edge", {10, 20, 410, h}, false},
        {"last pixel inside", {10, 20, w - 1, h - 1}, true},
        {"off the screen", {-2000, -2000, -1000, -1000}, false},
        {"5 x 5", {10, 20, 15, 25}, false},
    };
    for (const Row& row : rows) {
        // Has to come before CreateFrame, which reads the value, and is repeated for each row so
        // that no earlier frame's placement is used.
        Store(row.stored);
        Frame frame;
        const QRect before = frame.geometry();
        ASSERT_TRUE(frame.CreateFrame());
        // The stored form holds edges, QRect takes a size: {10, 20, 410, 320} becomes 400 by 300
        // at (10, 20).
        const QRect expected(row.stored.left, row.stored.top, row.stored.Width(), row.stored.Height());
        EXPECT_EQ(frame.geometry() == expected, row.used) << row.name;
        if (!row.used) {
            // A refused rectangle is dropped whole, not clipped: the frame keeps the geometry it
            // had before creation.
            EXPECT_EQ(frame.geometry(), before) << row.name;
        }
    }
}

TEST_F(PlacementTest, FirstStartTakesTheDefaultAndClosingWritesSixteenBytes)
{
    {
        Frame frame;
        const QRect before = frame.geometry();
        ASSERT_TRUE(frame.CreateFrame());
        EXPECT_EQ(frame.geometry(), before);
        EXPECT_EQ(frame.GetFrameRect(), CFrameRect{});
        frame.setGeometry(30, 40, 300, 200);
        frame.close();
    }
    // Four 32-bit numbers, low byte first: left 30, top 40, right 30 + 300 = 330, stored as 74 + 1
    // * 256, and bottom 40 + 200 = 240. The right edge is left plus width, one more than
    // QRect::right() would give.
    EXPECT_EQ(Stored(), (std::vector<uint8_t>{30, 0, 0, 0, 40, 0, 0, 0, 74, 1, 0, 0, 240, 0, 0, 0}));
    // The default of -1 tells a missing value from a stored 0.
    EXPECT_EQ(GetProfileInt("PersistentFrameWnd", "Maximized", -1), 0);
    // A stored value of another length gives no rectangle.
    ASSERT_TRUE(WriteProfileBinary("PersistentFrameWnd", "FrameRect", {1, 2, 3}));
    Frame frame;
    // Called without CreateFrame, so only the reading of the three-byte value is tested.
    frame.LoadPlacement("PersistentFrameWnd");
    EXPECT_EQ(frame.GetFrameRect(), CFrameRect{});
}

TEST_F(PlacementTest, FailedWriteKeepsTheEarlierPlacementAndIsLogged)
{
    Store({10, 20, 410, 320});
    const std::vector<uint8_t> earlier = Stored();
    LogWatch log;
    {
        Frame frame;
        ASSERT_TRUE(frame.CreateFrame());
        // Moves the frame away from the stored rectangle, so a write that got through would change
        // the bytes compared below.
        frame.setGeometry(50, 60, 200, 100);
        // Armed only around the one save and set back to -1 straight after, so that later writes
        // are not affected.
        reg::testing::FailWriteStatementAfter(0);
        EXPECT_FALSE(frame.SavePlacement("PersistentFrameWnd"));
        reg::testing::FailWriteStatementAfter(-1);
        EXPECT_EQ(Stored(), earlier);
    }
    EXPECT_NE(log.Text().find("Unable to write the profile value PersistentFrameWnd"), std::string::npos) << log.Text();
}

TEST_F(PlacementTest, NormalLayoutIsReadButNeverWritten)
{
    QByteArray state;
    {
        Frame frame;
        ASSERT_TRUE(frame.CreateFrame());
        // A real layout taken from one frame serves as the stored value for the next.
        state = frame.saveState();
    }
    // The first frame has been created and destroyed and has stored no layout, so the test must
    // write one itself.
    EXPECT_FALSE(GetProfileBinary("", "NormalLayout"));
    ASSERT_TRUE(WriteProfileBinary("", "NormalLayout", std::vector<uint8_t>(state.begin(), state.end())));
    Frame frame;
    ASSERT_TRUE(frame.CreateFrame());
    EXPECT_EQ(frame.dockWidgetArea(frame.GetNavigationDock()), Qt::LeftDockWidgetArea);
}

// ---- the navigation pane --------------------------------------------------------

class PanelActivations : public CEventConsumer {
public:
    PanelActivations() { Subscribe(CNavPanelActivatedEvent::kType, CNavPanelActivatedEvent::kCode); }
    // Keeps the addresses of the panels, not copies, so they may be compared only while the pane
    // that owns the panels lives.
    void Consume(CDrxEvent* event) override
    {
        if (auto* activated = dynamic_cast<CNavPanelActivatedEvent*>(event))
            panels.push_back(&activated->GetPanel());
    }
    std::string ConsumerName() const override { return "PanelActivations"; }
    std::vector<CNavigationPanePanel*> panels;
};

class Actions : public CEventProducer {
public:
    std::string ProducerName() const override { return "Actions"; }
    // The event lives on the stack, so delivery has to be finished when Fire returns. The tests
    // rely on this and check the result on the next line.
    void Send(int panel, int action)
    {
        CNavPaneActionEvent event(panel, action);
        Fire(&event);
    }
};

TEST_F(FrameTest, NavigationPaneClient)
{
    EXPECT_GE(m_frame.GetNavigationDock()->minimumWidth(), 30);
    EXPECT_EQ(ControlId(m_frame.GetNavigationDock()), 59648);
    // Restored without ever being pinned: 180.
    m_frame.OnNavPaneRestore();
    // With no saved width, which reads as 0, a restore falls back to 180.
    EXPECT_EQ(m_frame.resizes, std::vector<int>{180});
    {
        // The pane has no title bar, and no negative minimum height from it.
        qvtest::QtWarnings warnings;
        m_frame.show();
        // Lets the pending layout work run while the warnings are still being watched.
        QCoreApplication::processEvents();
        EXPECT_GE(m_frame.GetNavigationDock()->minimumHeight(), 0);
        EXPECT_TRUE(warnings.Seen().empty()) << warnings.All();
    }
    m_frame.resize(800, 600);
    const int width = m_frame.GetNavigationDock()->width();
    m_frame.OnNavPaneMinimize(30);
    // Minimising saves the current width before it asks for 30; the restore below uses that width
    // and sets it back to 0.
    EXPECT_EQ(m_frame.GetSavedNavigationWidth(), width);
    m_frame.OnNavPaneRestore();
    EXPECT_EQ(m_frame.resizes, (std::vector<int>{180, 30, width}));
    EXPECT_EQ(m_frame.GetSavedNavigationWidth(), 0);
}

TEST_F(FrameTest, ViewerNavigationPaneObeysActions)
{
    // Subscribes before the pane exists, so the check that the first activation is silent means
    // something.
    PanelActivations activations;
    auto* pane = new CViewerNavigationPane;
    ASSERT_TRUE(pane->Create(m_frame.GetNavigationDock(), &m_frame));
    m_frame.GetNavigationDock()->setWidget(pane);
    m_frame.SetNavigationPaneWnd(pane);
    pane->resize(200, 400);
    CNavigationPanePanel* transcripts = pane->GetPanel(0);
    CNavigationPanePanel* documents = pane->GetPanel(1);
    ASSERT_TRUE(transcripts && documents);
    EXPECT_EQ(pane->GetActivePanel(), transcripts);
    EXPECT_TRUE(activations.panels.empty());  // the first panel is active without a word

    Actions actions;
    actions.Send(1, 0);  // show and activate Documents
    EXPECT_EQ(pane->GetActivePanel(), documents);
    EXPECT_EQ(activations.panels, std::vector<CNavigationPanePanel*>{documents});
    actions.Send(1, 1);  // hide it: the one active before comes back
    // Hiding the active panel makes the previously active one active again, not simply none.
    EXPECT_EQ(pane->GetActivePanel(), transcripts);
    actions.Send(5, 0);  // no such panel
    actions.Send(0, 1);  // the last visible one: the bar asks to be minimised
    EXPECT_EQ(pane->GetActivePanel(), nullptr);
    // The frame is the pane's client, so the request to minimise ends up in its list of resizes.
    EXPECT_EQ(m_frame.resizes.back(), 30);

    pane->resize(30, 400);
    // The state follows from the width alone: 30 counts as minimised and 31 does not, with no call
    // to restore.
    EXPECT_TRUE(pane->IsMinimized());
    pane->resize(31, 400);
    EXPECT_FALSE(pane->IsMinimized());
}

// The viewer's bar holds the tree panels; the selected-transcript query reaches the Transcripts
// panel, which names nothing while nothing is selected.
TEST_F(FrameTest, ViewerNavigationPaneHoldsTheTreePanels)
{
    auto* pane = new CViewerNavigationPane;
    ASSERT_TRUE(pane->Create(m_frame.GetNavigationDock(), &m_frame));
    ASSERT_NE(pane->GetTranscriptsPanel(), nullptr);
    ASSERT_NE(pane->GetDocumentsPanel(), nullptr);
    EXPECT_EQ(pane->GetPanel(0)->GetWindow(), pane->GetTranscriptsPanel());
    EXPECT_EQ(pane->GetPanel(1)->GetWindow(), pane->GetDocumentsPanel());
    // The tree holds a link back to its panel record, which must be the same record the pane lists
    // at index 1.
    EXPECT_EQ(pane->GetDocumentsPanel()->GetTree()->GetPanel(), pane->GetPanel(1));
    CContentId selected(3, "kept");
    EXPECT_FALSE(pane->GetSelectedTranscript().has_value());
    // An empty result leaves the caller's id in place. An id with empty text would have replaced
    // "kept", so the two cases must not be confused.
    EXPECT_EQ(pane->GetSelectedTranscript().value_or(selected).GetIdText(), "kept");
}

}  // namespace
