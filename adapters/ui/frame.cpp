/*
 * Connects a main window to command routing: its router asks the frame for the targets on each
 * command and offers the frame's OnCommand what they leave. Added command bars are switched to
 * that router and, by default, come before the frame on the route.
 */
#include "adapters/ui/frame.h"

#include <QShortcut>

// The lambdas call the virtual methods when a command is routed, not during construction, so a
// derived frame's overrides apply.
CFrameWnd::CFrameWnd(QWidget* parent)
    : TWnd<QMainWindow>(parent),
      m_router([this] { return GetCommandRoute(); }, [this](int id) { return OnCommand(id); })
{
}

void CFrameWnd::AddCommandBar(CToolBar* bar)
{
    bar->SetRouter(&m_router);
    m_commandBars.emplace_back(bar);
}

std::vector<CToolBar*> CFrameWnd::CommandBars() const
{
    std::vector<CToolBar*> bars;
    for (const QPointer<CToolBar>& bar : m_commandBars)
        if (bar)
            bars.push_back(bar.data());
    return bars;
}

std::vector<CCmdTarget*> CFrameWnd::GetCommandRoute()
{
    const std::vector<CToolBar*> bars = CommandBars();
    std::vector<CCmdTarget*> route(bars.begin(), bars.end());
    route.push_back(this);
    return route;
}

std::vector<QShortcut*> CFrameWnd::InstallSystemKeys(const QList<QKeySequence>& taken)
{
    std::vector<QShortcut*> made;
    auto install = [&](const QKeySequence& key, std::function<void()> run) {
        // A taken key drops the whole shortcut, including its desktop counterpart.
        if (taken.contains(key))
            return;
        auto* shortcut = new QShortcut(this);
        shortcut->setKeys(DesktopKeysFor(key, taken));
        QObject::connect(shortcut, &QShortcut::activated, this, std::move(run));
        made.push_back(shortcut);
    };
    install(QKeySequence(Qt::CTRL | Qt::Key_F4), [this] { CloseActiveChild(); });
    // As the system menu's Close: the frame is asked, and may refuse.
    install(QKeySequence(Qt::ALT | Qt::Key_F4), [this] { close(); });
    return made;
}
