// Command routing, the update pass, menus, accelerators and toolbars.
#include "adapters/ui/commands.h"
#include "adapters/ui/frame.h"

#include "reporthook.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QSet>
#include <QShortcut>
#include <QTest>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

// A target whose commands and update answers a test sets.
class CScriptedTarget : public CCmdTarget {
public:
    CScriptedTarget(std::string name, std::vector<std::string>* log) : m_name(std::move(name)), m_log(log) {}

    std::set<int> commands;
    std::map<int, bool> updates;  // id -> enable

    bool OnCmdMsg(int id, CCmdUI* ui) override
    {
        if (ui != nullptr) {
            auto it = updates.find(id);
            if (it == updates.end())
                return false;
            ui->Enable(it->second);
            return true;
        }
        if (!commands.contains(id))
            return false;
        m_log->push_back(m_name);
        return true;
    }
    bool HasCommandHandler(int id) const override { return commands.contains(id); }

private:
    std::string m_name;
    std::vector<std::string>* m_log;
};

constexpr int kCloseAll = 32771;
constexpr int kSaveAsFormat = 33058;
constexpr int kZoomIn = 32870;

// The frame of the program's shape: bars, pane (active panel, then bar),
// active page, then the frame's own map with its catch-all.
class CTestFrame : public CFrameWnd {
    QV_DECLARE_MESSAGE_MAP()
public:
    std::vector<std::string> log;
    CScriptedTarget bar{"bar", &log};
    CScriptedTarget panel{"panel", &log};
    CScriptedTarget navBar{"navbar", &log};
    CScriptedTarget page{"page", &log};
    std::set<int> fallbackIds;

    std::vector<CCmdTarget*> GetCommandRoute() override
    {
        std::vector<CCmdTarget*> route = CFrameWnd::GetCommandRoute();  // bars, then this
        route.insert(route.end() - 1, {&bar, &panel, &navBar, &page});
        return route;
    }

    void OnCloseAll() { log.push_back("frame"); }
    void OnSaveAsFormat() { log.push_back("frame"); }
    void OnUpdateCatchAll(CCmdUI& ui) { ui.Enable(false); }

protected:
    bool OnCommand(int id) override
    {
        if (!fallbackIds.contains(id))
            return false;
        log.push_back("fallback");
        return true;
    }
};

QV_BEGIN_MESSAGE_MAP(CTestFrame, CFrameWnd)
    QV_ON_COMMAND(kCloseAll, OnCloseAll)
    QV_ON_COMMAND(kSaveAsFormat, OnSaveAsFormat)
    QV_ON_UPDATE_COMMAND(kSaveAsFormat, OnUpdateCatchAll)
QV_END_MESSAGE_MAP()

}  // namespace

TEST(CommandRoute, FirstTargetOnTheRouteRunsTheCommand)
{
    const int id = 40000;
    struct Case {
        std::vector<std::string> handlers;  // who has a handler for id
        std::string runs;
    } cases[] = {
        {{"bar", "panel", "navbar", "page", "fallback"}, "bar"},
        {{"panel", "navbar", "page"}, "panel"},
        {{"navbar", "page", "fallback"}, "navbar"},
        {{"page", "fallback"}, "page"},
        {{"fallback"}, "fallback"},
        {{}, ""},
    };
    for (const Case& c : cases) {
        CTestFrame frame;
        for (const std::string& who : c.handlers) {
            CScriptedTarget* target = who == "bar" ? &frame.bar : who == "panel" ? &frame.panel
                                    : who == "navbar" ? &frame.navBar : who == "page" ? &frame.page : nullptr;
            if (target != nullptr)
                target->commands.insert(id);
            else
                frame.fallbackIds.insert(id);
        }
        EXPECT_EQ(frame.RouteCommand(id), !c.runs.empty());
        EXPECT_EQ(frame.log, c.runs.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.runs})
            << "first handler " << c.runs;
    }
    // The frame's map comes after the page.
    CTestFrame frame;
    EXPECT_TRUE(frame.RouteCommand(kCloseAll));
    frame.page.commands.insert(kCloseAll);
    EXPECT_TRUE(frame.RouteCommand(kCloseAll));
    EXPECT_EQ(frame.log, (std::vector<std::string>{"frame", "page"}));
}

TEST(CommandRoute, UpdateStates)
{
    const int id = 40001;
    CTestFrame frame;
    // None: disabled.
    EXPECT_EQ(frame.Router().UpdateCommand(id).Enabled(), false);
    // A command handler anywhere on the route enables.
    frame.page.commands.insert(id);
    EXPECT_EQ(frame.Router().UpdateCommand(id).Enabled(), true);
    // The first update handler decides, whatever comes after it.
    frame.navBar.updates[id] = false;
    frame.page.updates[id] = true;
    EXPECT_EQ(frame.Router().UpdateCommand(id).Enabled(), false);
    frame.bar.updates[id] = true;
    EXPECT_EQ(frame.Router().UpdateCommand(id).Enabled(), true);

    // The frame's catch-all disables though the frame handles the command...
    EXPECT_EQ(frame.Router().UpdateCommand(kSaveAsFormat).Enabled(), false);
    EXPECT_FALSE(frame.Router().RunCommand(kSaveAsFormat));
    EXPECT_TRUE(frame.log.empty());
    // ...unless a page answers the update first.
    frame.page.updates[kSaveAsFormat] = true;
    EXPECT_TRUE(frame.Router().RunCommand(kSaveAsFormat));
    EXPECT_EQ(frame.log, (std::vector<std::string>{"frame"}));
}

TEST(CommandRoute, UpdateSetsCheckAndTextOfTheAction)
{
    struct CWordIndexToggle : CCmdTarget {
        bool shown = true;
        bool OnCmdMsg(int, CCmdUI* ui) override
        {
            if (ui != nullptr) {
                ui->SetCheck(shown);
                ui->SetText(shown ? "Hide &Word Index" : "Show &Word Index");
            }
            return ui != nullptr;
        }
    } target;
    CCommandRouter router([&] { return std::vector<CCmdTarget*>{&target}; });
    QObject owner;
    QAction* action = router.MakeAction(32901, QStringLiteral("Word Index"), &owner);
    router.UpdateAction(action);
    EXPECT_TRUE(action->isEnabled());  // the handler left Enable alone
    EXPECT_TRUE(action->isCheckable());
    EXPECT_TRUE(action->isChecked());
    EXPECT_EQ(action->text(), QStringLiteral("Hide &Word Index"));
    target.shown = false;
    router.UpdateAction(action);
    EXPECT_FALSE(action->isChecked());
    EXPECT_EQ(action->text(), QStringLiteral("Show &Word Index"));
}

TEST(CommandRoute, ExceptionInACommandIsShownAndCountsAsHandled)
{
    struct CThrowing : CCmdTarget {
        bool OnCmdMsg(int, CCmdUI* ui) override
        {
            if (ui == nullptr)
                ThrowUserError("Cannot save.");
            return false;
        }
    } target;
    CReportRecorder reports;
    CCommandRouter router([&] { return std::vector<CCmdTarget*>{&target}; });
    EXPECT_TRUE(router.RouteCommand(1));
    EXPECT_EQ(reports.texts, (std::vector<std::string>{"Cannot save."}));
}

TEST(MenuTable, MenuRunsTheRoutedCommandAfterItsUpdate)
{
    CTestFrame frame;
    const int kFileMenu = 128;
    RegisterMenuResource(kFileMenu, {
        {0, "&File", {{kCloseAll, "Close &All\tCtrl+W", {}}, {0, "", {}}, {kSaveAsFormat, "Save &As", {}},
                      {0, "&Recent", {{40002, "One", {}}}}}},
    });
    ASSERT_TRUE(LoadMenuBar(frame.menuBar(), kFileMenu, frame.Router()));
    EXPECT_FALSE(LoadMenuBar(frame.menuBar(), 99999, frame.Router()));

    QMenu* file = frame.menuBar()->actions().at(0)->menu();
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->title(), QStringLiteral("&File"));
    const QList<QAction*> items = file->actions();
    ASSERT_EQ(items.size(), 4);
    EXPECT_TRUE(items[1]->isSeparator());
    EXPECT_EQ(items[3]->menu()->actions().at(0)->text(), QStringLiteral("One"));

    // The update pass runs as the menu opens.
    emit file->aboutToShow();
    EXPECT_TRUE(items[0]->isEnabled());
    EXPECT_FALSE(items[2]->isEnabled());

    items[0]->trigger();
    EXPECT_EQ(frame.log, (std::vector<std::string>{"frame"}));
    // Enabled on screen but disabled by the time it runs: not run.
    items[2]->setEnabled(true);
    items[2]->trigger();
    EXPECT_EQ(frame.log.size(), 1u);
}

TEST(Accelerators, RunThroughTheRouterAndADisabledOneDoesNotRun)
{
    CTestFrame frame;
    const int kKeys = 129;
    RegisterAcceleratorResource(kKeys, {{QKeySequence(QStringLiteral("Ctrl+W")), kCloseAll},
                                        {QKeySequence(QStringLiteral("Ctrl+S")), kSaveAsFormat}});
    std::vector<QShortcut*> shortcuts = InstallAccelerators(&frame, kKeys, frame.Router());
    ASSERT_EQ(shortcuts.size(), 2u);
    EXPECT_TRUE(InstallAccelerators(&frame, 99999, frame.Router()).empty());

    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    frame.activateWindow();
    QTest::keyClick(&frame, Qt::Key_S, Qt::ControlModifier);
    emit shortcuts[1]->activated();
    EXPECT_TRUE(frame.log.empty());

    QTest::keyClick(&frame, Qt::Key_W, Qt::ControlModifier);
    if (frame.log.empty())  // the platform did not deliver the key to the window
        emit shortcuts[0]->activated();
    EXPECT_EQ(frame.log, (std::vector<std::string>{"frame"}));
}

TEST(Accelerators, WindowsKeysOfTheSystemMenusAlsoAnswerToTheDesktopsKeys)
{
    const QKeySequence ctrlF4(Qt::CTRL | Qt::Key_F4);
    const QKeySequence altF4(Qt::ALT | Qt::Key_F4);
    EXPECT_EQ(DesktopKeysFor(QKeySequence(Qt::CTRL | Qt::Key_C)), QList<QKeySequence>{QKeySequence(Qt::CTRL | Qt::Key_C)});
    const QList<QKeySequence> close = DesktopKeysFor(ctrlF4);
    EXPECT_EQ(close.front(), ctrlF4);
    for (const QKeySequence& desktop : QKeySequence::keyBindings(QKeySequence::Close))
        EXPECT_TRUE(close.contains(desktop)) << desktop.toString().toStdString();
    const QList<QKeySequence> quit = DesktopKeysFor(altF4);
    for (const QKeySequence& desktop : QKeySequence::keyBindings(QKeySequence::Quit))
        EXPECT_TRUE(quit.contains(desktop)) << desktop.toString().toStdString();
    // No key twice: two shortcuts on one key would both be ambiguous.
    EXPECT_EQ(QSet<QKeySequence>(close.begin(), close.end()).size(), close.size());
    // A desktop key another entry already has stays that entry's.
    for (const QKeySequence& desktop : QKeySequence::keyBindings(QKeySequence::Close))
        if (desktop != ctrlF4) {
            EXPECT_FALSE(DesktopKeysFor(ctrlF4, {desktop}).contains(desktop));
        }

    // In a table: one shortcut carries all of an entry's keys.
    const int kKeys = 130;
    RegisterAcceleratorResource(kKeys, {{ctrlF4, kCloseAll}});
    CTestFrame frame;
    std::vector<QShortcut*> shortcuts = InstallAccelerators(&frame, kKeys, frame.Router());
    ASSERT_EQ(shortcuts.size(), 1u);
    EXPECT_EQ(shortcuts[0]->keys(), close);
}

namespace {

class CChildFrame : public CFrameWnd {
public:
    int closedChildren = 0;

protected:
    void CloseActiveChild() override { ++closedChildren; }
};

}  // namespace

TEST(SystemKeys, CtrlF4ClosesTheActiveChildAndAltF4TheFrameEachWithTheDesktopsKeyToo)
{
    CChildFrame frame;
    frame.show();
    // Ctrl+W is the frame's own accelerator here: the desktop's close key
    // that it would be stays the accelerator's.
    const QKeySequence ctrlW(Qt::CTRL | Qt::Key_W);
    std::vector<QShortcut*> keys = frame.InstallSystemKeys({ctrlW});
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_TRUE(keys[0]->keys().contains(QKeySequence(Qt::CTRL | Qt::Key_F4)));
    EXPECT_FALSE(keys[0]->keys().contains(ctrlW));
    for (const QKeySequence& desktop : QKeySequence::keyBindings(QKeySequence::Close))
        if (desktop != ctrlW) {
            EXPECT_TRUE(keys[0]->keys().contains(desktop)) << desktop.toString().toStdString();
        }
    EXPECT_TRUE(keys[1]->keys().contains(QKeySequence(Qt::ALT | Qt::Key_F4)));
    for (const QKeySequence& desktop : QKeySequence::keyBindings(QKeySequence::Quit))
        EXPECT_TRUE(keys[1]->keys().contains(desktop)) << desktop.toString().toStdString();

    emit keys[0]->activated();
    EXPECT_EQ(frame.closedChildren, 1);
    EXPECT_TRUE(frame.isVisible());
    emit keys[1]->activated();
    EXPECT_FALSE(frame.isVisible());
}

namespace {

class CContentToolBar : public CToolBar {
    QV_DECLARE_MESSAGE_MAP()
public:
    using CToolBar::CToolBar;
    std::vector<std::string>* log = nullptr;
    void OnZoom() { log->push_back("toolbar"); }
};

QV_BEGIN_MESSAGE_MAP(CContentToolBar, CToolBar)
    QV_ON_COMMAND(kZoomIn, OnZoom)
QV_END_MESSAGE_MAP()

}  // namespace

TEST(ToolBar, OffersToItselfThenItsWindowAndUpdatesVisibleButtonsWhenIdle)
{
    std::vector<std::string> log;
    CScriptedTarget window("window", &log);
    window.commands = {kZoomIn, 40010};
    CContentToolBar bar(&window);
    bar.log = &log;
    QAction* zoom = bar.AddCommand(kZoomIn, QStringLiteral("Zoom"));
    QAction* other = bar.AddCommand(40010, QStringLiteral("Other"));
    QAction* orphan = bar.AddCommand(40011, QStringLiteral("Nobody"));

    zoom->trigger();
    other->trigger();
    EXPECT_EQ(log, (std::vector<std::string>{"toolbar", "window"}));

    // Hidden: the idle pass leaves the buttons alone.
    QTest::qWait(3 * CToolBar::kIdleUpdateMs);
    EXPECT_TRUE(orphan->isEnabled());

    bar.show();
    window.updates[40010] = false;
    QTest::qWait(3 * CToolBar::kIdleUpdateMs);
    EXPECT_TRUE(zoom->isEnabled());
    EXPECT_FALSE(other->isEnabled());
    EXPECT_FALSE(orphan->isEnabled());
}

TEST(ToolBar, FrameCommandBarRunsThroughTheFrameRoute)
{
    CTestFrame frame;
    auto* bar = new CToolBar(nullptr, &frame);
    frame.AddCommandBar(bar);
    QAction* closeAll = bar->AddCommand(kCloseAll, QStringLiteral("Close All"));
    closeAll->trigger();
    EXPECT_EQ(frame.log, (std::vector<std::string>{"frame"}));
    EXPECT_EQ(frame.GetCommandRoute().front(), bar);

    // A bar closed before the frame leaves the route; the frame's own
    // children go after its members without a dangling bar.
    auto* gone = new CToolBar(nullptr, &frame);
    frame.AddCommandBar(gone);
    EXPECT_EQ(frame.CommandBars().size(), 2u);
    delete gone;
    EXPECT_EQ(frame.CommandBars(), (std::vector<CToolBar*>{bar}));
}
