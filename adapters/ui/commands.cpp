/*
 * Turns menu items, toolbar buttons and shortcut keys into integer commands and delivers them to
 * command targets. The actions and shortcuts made here end in CCommandRouter::RunCommand, which
 * runs the update pass and then walks the route for a handler. An action carries its id in a
 * dynamic property, so a later update pass can tell which command it stands for. The resource
 * tables are process-wide and must be registered before a lookup can find them. Routers are held
 * by pointer or reference and have to outlive the widgets using them.
 */
#include "adapters/ui/commands.h"

#include "base/caughtexception.h"
#include "base/sdexception.h"
#include "util/ui/qttext.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>
#include <QTimer>

#include <map>

namespace {

constexpr char kCommandIdProperty[] = "qvCommandId";

std::map<int, std::vector<MenuItem>>& MenuTables()
{
    static std::map<int, std::vector<MenuItem>> tables;
    return tables;
}

std::map<int, std::vector<Accelerator>>& AcceleratorTables()
{
    static std::map<int, std::vector<Accelerator>> tables;
    return tables;
}

std::map<int, std::string>& StringTable()
{
    static std::map<int, std::string> table;
    return table;
}

}  // namespace

// A null action and one without the property both give 0, as toInt on an invalid QVariant does, so
// 0 can't serve as a real command id.
int CommandIdOfAction(const QAction* action)
{
    return action == nullptr ? 0 : action->property(kCommandIdProperty).toInt();
}

CCommandRouter::CCommandRouter(Route route, Fallback fallback)
    : m_route(std::move(route)), m_fallback(std::move(fallback))
{
}

bool CCommandRouter::RouteCommand(int id)
{
    // A target throws only from a handler it ran: the command was handled,
    // and the exception is shown where it is caught.
    bool handled = false;
    DispatchGuarded([&] {
        handled = true;
        if (m_route)
            for (CCmdTarget* target : m_route())
                if (target != nullptr && target->OnCmdMsg(id, nullptr))
                    return;
        // Replaces the early true only once every target has declined. If the fallback throws, the
        // assignment never happens and the command still counts as handled.
        handled = m_fallback && m_fallback(id);
    });
    return handled;
}

// Each normal return leaves Enabled set, which RunCommand and UpdateAction rely on when they
// dereference it without a check.
CCmdUI CCommandRouter::UpdateCommand(int id)
{
    CCmdUI ui(id);
    std::vector<CCmdTarget*> targets;
    if (m_route)
        targets = m_route();
    try {
        for (CCmdTarget* target : targets)
            if (target != nullptr && target->OnCmdMsg(id, &ui)) {
                if (!ui.Enabled())
                    ui.Enable(true);
                return ui;
            }
    } catch (CSDException* caught) {
        LogSDException(TakeException(caught).release(), __FILE__, __LINE__, true);
        ui.Enable(false);
        return ui;
    }
    // No update handler answered, so a command handler anywhere on the route decides.
    // HasCommandHandler only looks; the command does not run here.
    bool handler = false;
    for (CCmdTarget* target : targets)
        if (target != nullptr && target->HasCommandHandler(id)) {
            handler = true;
            break;
        }
    ui.Enable(handler);
    return ui;
}

bool CCommandRouter::RunCommand(int id)
{
    // Asks afresh, because the state an action last showed may be out of date and a shortcut shows
    // none.
    if (!*UpdateCommand(id).Enabled())
        return false;
    return RouteCommand(id);
}

void CCommandRouter::UpdateAction(QAction* action)
{
    const int id = CommandIdOfAction(action);
    if (id == 0)
        return;
    const CCmdUI ui = UpdateCommand(id);
    action->setEnabled(*ui.Enabled());
    // An unset check or text keeps what the action has. Once a handler has set a check, the action
    // stays checkable.
    if (ui.Checked()) {
        action->setCheckable(true);
        action->setChecked(*ui.Checked());
    }
    if (ui.Text())
        action->setText(ToQString(*ui.Text()));
}

QAction* CCommandRouter::MakeAction(int id, const QString& text, QObject* parent)
{
    auto* action = new QAction(text, parent);
    action->setProperty(kCommandIdProperty, id);
    // The action is also the connection's context, so the connection ends with it; the captured
    // router must live as long as the action can fire.
    QObject::connect(action, &QAction::triggered, action, [this, id] { RunCommand(id); });
    return action;
}

// The toolbar's own router lists just the toolbar. Commands it has no handler for reach m_owner
// through OnCmdMsg and RouteAfter, where a null owner is skipped. The timer is a child of the
// toolbar and goes with it.
CToolBar::CToolBar(CCmdTarget* owner, QWidget* parent)
    : TWnd<QToolBar>(parent),
      m_owner(owner),
      m_ownRouter([this] { return std::vector<CCmdTarget*>{this}; }),
      m_router(&m_ownRouter),
      m_idleTimer(new QTimer(this))
{
    m_idleTimer->setInterval(kIdleUpdateMs);
    QObject::connect(m_idleTimer, &QTimer::timeout, this, [this] { UpdateButtons(); });
    m_idleTimer->start();
}

QAction* CToolBar::AddCommand(int id, const QString& text)
{
    auto* action = new QAction(text, this);
    action->setProperty(kCommandIdProperty, id);
    // Through whichever router the bar has when the button is pressed.
    QObject::connect(action, &QAction::triggered, this, [this, id] { m_router->RunCommand(id); });
    addAction(action);
    return action;
}

void CToolBar::UpdateButtons()
{
    if (!isVisible())
        return;
    for (QAction* action : actions())
        m_router->UpdateAction(action);
}

void RegisterMenuResource(int resourceId, std::vector<MenuItem> items)
{
    MenuTables()[resourceId] = std::move(items);
}

// The pointer survives registration of other ids, as std::map does not move its nodes; registering
// the same id again replaces the items behind it.
const std::vector<MenuItem>* FindMenuResource(int resourceId)
{
    auto it = MenuTables().find(resourceId);
    return it == MenuTables().end() ? nullptr : &it->second;
}

void RegisterAcceleratorResource(int resourceId, std::vector<Accelerator> keys)
{
    AcceleratorTables()[resourceId] = std::move(keys);
}

const std::vector<Accelerator>* FindAcceleratorResource(int resourceId)
{
    auto it = AcceleratorTables().find(resourceId);
    return it == AcceleratorTables().end() ? nullptr : &it->second;
}

void RegisterStringResource(int resourceId, std::string text)
{
    StringTable()[resourceId] = std::move(text);
}

const std::string* FindStringResource(int resourceId)
{
    auto it = StringTable().find(resourceId);
    return it == StringTable().end() ? nullptr : &it->second;
}

void FillMenu(QMenu* menu, const std::vector<MenuItem>& items, CCommandRouter& router)
{
    for (const MenuItem& item : items) {
        if (!item.children.empty()) {
            QMenu* sub = menu->addMenu(ToQString(item.text));
            FillMenu(sub, item.children, router);
        } else if (item.command == 0) {
            menu->addSeparator();
        } else {
            menu->addAction(router.MakeAction(item.command, ToQString(item.text), menu));
        }
    }
    // The recursion connects each level separately, so opening a menu updates just its own
    // entries. Separators and submenu titles have id 0, and UpdateAction passes over them.
    QObject::connect(menu, &QMenu::aboutToShow, menu, [menu, &router] {
        for (QAction* action : menu->actions())
            router.UpdateAction(action);
    });
}

bool LoadMenuBar(QMenuBar* bar, int resourceId, CCommandRouter& router)
{
    // Looked up before the bar is cleared, so an unknown id leaves the existing menus in place.
    const std::vector<MenuItem>* items = FindMenuResource(resourceId);
    if (items == nullptr)
        return false;
    bar->clear();
    for (const MenuItem& item : *items) {
        if (item.children.empty() && item.command != 0) {
            bar->addAction(router.MakeAction(item.command, ToQString(item.text), bar));
            continue;
        }
        QMenu* menu = bar->addMenu(ToQString(item.text));
        FillMenu(menu, item.children, router);
    }
    return true;
}

QList<QKeySequence> DesktopKeysFor(const QKeySequence& key, const QList<QKeySequence>& taken)
{
    QList<QKeySequence> keys{key};
    QKeySequence::StandardKey counterpart = QKeySequence::UnknownKey;
    if (key == QKeySequence(Qt::CTRL | Qt::Key_F4))
        counterpart = QKeySequence::Close;
    else if (key == QKeySequence(Qt::ALT | Qt::Key_F4))
        counterpart = QKeySequence::Quit;
    if (counterpart == QKeySequence::UnknownKey)
        return keys;
    // Where the desktop binds Close to Ctrl+F4 and Ctrl+W, Ctrl+F4 yields both, without repeating
    // itself. With Ctrl+W in taken, it yields Ctrl+F4 alone.
    for (const QKeySequence& binding : QKeySequence::keyBindings(counterpart))
        if (!binding.isEmpty() && !keys.contains(binding) && !taken.contains(binding))
            keys.push_back(binding);
    return keys;
}

std::vector<QShortcut*> InstallAccelerators(QWidget* window, int resourceId, CCommandRouter& router)
{
    std::vector<QShortcut*> made;
    const std::vector<Accelerator>* keys = FindAcceleratorResource(resourceId);
    if (keys == nullptr)
        return made;
    // Collected from the whole table first, so that an entry also gives way to keys listed after
    // it.
    QList<QKeySequence> taken;
    for (const Accelerator& key : *keys)
        taken.push_back(key.keys);
    for (const Accelerator& key : *keys) {
        // One shortcut for all of a key's forms: two shortcuts on one key
        // would be ambiguous, and neither would run.
        auto* shortcut = new QShortcut(window);
        shortcut->setKeys(DesktopKeysFor(key.keys, taken));
        const int id = key.command;
        QObject::connect(shortcut, &QShortcut::activated, shortcut, [&router, id] { router.RunCommand(id); });
        made.push_back(shortcut);
    }
    return made;
}
