// Command routing and the update pass, menus and accelerators from tables,
// and toolbars whose buttons are commands.
//
// Commands are plain ints. Menus, buttons and accelerators call
// CCommandRouter::RunCommand: the update pass runs first and a disabled
// command does not run; then the command is offered to the route's targets
// in order, the first handler wins, and the router's fallback gets what
// nobody handled.
//
// Update pass: the first target with an update handler decides; otherwise a
// target with a command handler enables; none disables. A handler that
// leaves Enable untouched leaves the command enabled.
//
// Threads: the user-interface thread. A CSDException* leaving a command
// handler is shown; one leaving an update handler is logged (the pass runs
// at idle and would otherwise repeat its box).
#pragma once

#include "adapters/ui/messagemap.h"
#include "adapters/ui/window.h"

#include <QKeySequence>
#include <QToolBar>

#include <functional>
#include <string>
#include <vector>

class QAction;
class QMenu;
class QMenuBar;
class QShortcut;
class QTimer;

// The command id of an action made here; 0 for other actions.
int CommandIdOfAction(const QAction* action);

class CCommandRouter {
public:
    using Route = std::function<std::vector<CCmdTarget*>()>;
    using Fallback = std::function<bool(int id)>;

    CCommandRouter() = default;
    explicit CCommandRouter(Route route, Fallback fallback = {});

    void SetRoute(Route route) { m_route = std::move(route); }
    void SetFallback(Fallback fallback) { m_fallback = std::move(fallback); }

    // Offers the command along the route, then to the fallback; true when
    // someone handled it (also when its handler threw: that was shown).
    bool RouteCommand(int id);
    // The update pass for one command.
    CCmdUI UpdateCommand(int id);
    // Update, then route when enabled; false when disabled or unhandled.
    bool RunCommand(int id);

    // Updates the action from the pass (enabled, check, text).
    void UpdateAction(QAction* action);
    // A new action for the command, run through this router.
    QAction* MakeAction(int id, const QString& text, QObject* parent);

private:
    Route m_route;
    Fallback m_fallback;
};

// A toolbar of command buttons. Its buttons run through its router, which
// by default offers the command to the toolbar itself, and the toolbar
// passes what it does not handle on to its owner window (a content window's
// toolbar); a frame's command bar runs through the frame's router instead.
// When idle, the update pass runs for its buttons while it is visible.
class CToolBar : public TWnd<QToolBar> {
public:
    static constexpr int kIdleUpdateMs = 100;

    explicit CToolBar(CCmdTarget* owner = nullptr, QWidget* parent = nullptr);

    QAction* AddCommand(int id, const QString& text);
    void SetRouter(CCommandRouter* router) { m_router = router; }
    CCommandRouter& Router() { return *m_router; }

    std::vector<CCmdTarget*> RouteAfter() const override { return {m_owner}; }

    // The idle step: the update pass for every button, when visible.
    void UpdateButtons();

private:
    CCmdTarget* m_owner;
    CCommandRouter m_ownRouter;
    CCommandRouter* m_router;
    QTimer* m_idleTimer;
};

// A menu table: an item with children is a submenu; an item with command 0
// and no children is a separator. Texts are Windows-1252, "&" marks the
// mnemonic, and "\t" begins the shortcut text shown at the right.
struct MenuItem {
    int command = 0;
    std::string text;
    std::vector<MenuItem> children;
};

struct Accelerator {
    QKeySequence keys;
    int command;
};

// Tables by resource id; registering an id again replaces its table.
void RegisterMenuResource(int resourceId, std::vector<MenuItem> items);
const std::vector<MenuItem>* FindMenuResource(int resourceId);
void RegisterAcceleratorResource(int resourceId, std::vector<Accelerator> keys);
const std::vector<Accelerator>* FindAcceleratorResource(int resourceId);

// String table entries by resource id (Windows-1252 texts).
void RegisterStringResource(int resourceId, std::string text);
const std::string* FindStringResource(int resourceId);

// Fills the menu from the items; each submenu runs the update pass for its
// commands before it opens.
void FillMenu(QMenu* menu, const std::vector<MenuItem>& items, CCommandRouter& router);
// Replaces the bar's menus with the resource's top-level items; false when
// no such resource is registered.
bool LoadMenuBar(QMenuBar* bar, int resourceId, CCommandRouter& router);
// Shortcuts on the window for the resource's keys, each running its command
// through the router (the update pass first). A Windows key that has a
// desktop counterpart answers to that too (DesktopKeysFor), unless another
// key of the table is that counterpart. Empty when the resource is not
// registered.
std::vector<QShortcut*> InstallAccelerators(QWidget* window, int resourceId, CCommandRouter& router);

// The keys a Windows key stands for here: the key itself, and for the keys
// of the system menus the desktop's own binding of the same action: Ctrl+F4
// (close the window's document) also QKeySequence::Close, Alt+F4 (close the
// window) also QKeySequence::Quit. Keys in taken are left out (another
// entry has them); the key itself is kept whatever taken says.
QList<QKeySequence> DesktopKeysFor(const QKeySequence& key, const QList<QKeySequence>& taken = {});
