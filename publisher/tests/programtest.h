// What the program-level suites share: a home of their own for the
// program's settings, log and temporary files, and picking a command from
// the menu bar as a user does.
#pragma once

#include "adapters/ui/commands.h"
#include "shell/navpane.h"
#include "shell/quorantapp.h"
#include "shell/txnavpane.h"
#include "testsupport/env.h"
#include "testsupport/qtevents.h"
#include "testsupport/tool.h"
#include "viewer/viewerframe.h"
#include "viewer/viewerstart.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

namespace qvprogramtest {

// The XDG folders, the registry and TMPDIR below one private folder, put
// back when the object goes.
class CProgramHome {
public:
    explicit CProgramHome(const char* prefix)
        : m_home(prefix),
          m_state("XDG_STATE_HOME", (m_home.Path() + "/state").c_str()),
          m_data("XDG_DATA_HOME", (m_home.Path() + "/data").c_str()),
          m_config("XDG_CONFIG_HOME", (m_home.Path() + "/config").c_str()),
          m_registry("QUOVELLA_REGISTRY_DIR", (m_home.Path() + "/registry").c_str()),
          m_tmp("TMPDIR", m_home.Path().c_str())
    {
    }
    const std::string& Path() const { return m_home.Path(); }

private:
    qvtest::TempDir m_home;
    qvtest::ScopedEnv m_state;
    qvtest::ScopedEnv m_data;
    qvtest::ScopedEnv m_config;
    qvtest::ScopedEnv m_registry;
    qvtest::ScopedEnv m_tmp;
};

// The program started as a user starts it, on a command line: its main
// window once the start-up has settled, nullptr when it did not start.
class CStartedProgram {
public:
    explicit CStartedProgram(const std::vector<std::string>& commandLine) : m_app(&m_steps)
    {
        m_app.SetCommandLine(commandLine);
        if (!m_app.InitInstance())
            return;
        m_frame = dynamic_cast<CViewerMainFrame*>(m_app.GetMainWnd());
        qvtest::Settle(3);
    }
    CViewerMainFrame* Frame() const { return m_frame; }
    CQuorantApp& App() { return m_app; }

private:
    CViewerAppSteps m_steps;
    CQuorantApp m_app;
    CViewerMainFrame* m_frame = nullptr;
};

// The menu bar's action for a command, as a user picks it.
inline QAction* MenuAction(QWidget& frame, int id)
{
    std::function<QAction*(const QList<QAction*>&)> find = [&](const QList<QAction*>& actions) -> QAction* {
        for (QAction* action : actions) {
            if (CommandIdOfAction(action) == id)
                return action;
            if (action->menu() != nullptr)
                if (QAction* inner = find(action->menu()->actions()))
                    return inner;
        }
        return nullptr;
    };
    auto* menuBar = frame.findChild<QMenuBar*>();
    return menuBar != nullptr ? find(menuBar->actions()) : nullptr;
}

// Picks the command from its menu after the menu's own update pass; false
// when the menu has no such command or it is disabled.
inline bool PickFromMenu(QWidget& frame, int id)
{
    QAction* action = MenuAction(frame, id);
    if (action == nullptr)
        return false;
    if (auto* owner = qobject_cast<QMenu*>(action->parent()))
        emit owner->aboutToShow();
    if (!action->isEnabled())
        return false;
    action->trigger();
    return true;
}

// The Transcripts panel's tree of the program's main window, or null.
inline CTxNavTreeCtrl* TranscriptTree(CViewerMainFrame& frame)
{
    auto* pane = dynamic_cast<CViewerNavigationPane*>(frame.GetNavigationPaneWnd());
    return pane != nullptr ? pane->GetTranscriptsPanel()->GetTxPane()->GetTree() : nullptr;
}

// Opens the tree's first transcript as a double click does and lets the
// windows settle; false when the tree has none or it does not open.
inline bool OpenFirstTranscript(CViewerMainFrame& frame)
{
    CTxNavTreeCtrl* tree = TranscriptTree(frame);
    if (tree == nullptr || tree->GetRootItem() == nullptr ||
        !tree->GetItemObject(tree->GetRootItem())->OnDoubleClick())
        return false;
    qvtest::Settle(3);
    return true;
}

// Opens the transcript with this content id from the tree as a double click
// does and lets the windows settle; false when the tree lacks it or it does
// not become the active transcript.
inline bool OpenTranscriptFromTree(CViewerMainFrame& frame, const std::string& idText)
{
    CTxNavTreeCtrl* tree = TranscriptTree(frame);
    if (tree == nullptr)
        return false;
    for (HTREEITEM item = tree->GetRootItem(); item != nullptr; item = tree->GetNextSiblingItem(item)) {
        const CContentId* content = tree->GetItemObject(item)->GetContentId();
        if (content == nullptr || content->GetIdText() != idText)
            continue;
        if (!tree->GetItemObject(item)->OnDoubleClick())
            return false;
        qvtest::Settle(3);
        CContentId active;
        return frame.GetActiveTranscriptId(active) && active.GetIdText() == idText;
    }
    return false;
}

}  // namespace qvprogramtest
