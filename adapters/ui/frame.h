// The main frame's command side: its router walks the list of targets the
// frame supplies (GetCommandRoute), then OnCommand's fallback. The default
// list is the frame's command bars in the order added, then the frame; a
// program's frame overrides it to put its navigation pane (active panel,
// then bar) and its active page between them. Update-only entries such as
// a catch-all that disables go in the frame's own map: they are reached
// last, so any earlier target that answers decides first.
//
// Threads: the user-interface thread.
#pragma once

#include "adapters/ui/commands.h"
#include "adapters/ui/window.h"

#include <QMainWindow>
#include <QKeySequence>
#include <QList>
#include <QPointer>

class QShortcut;

#include <vector>

class CFrameWnd : public TWnd<QMainWindow> {
public:
    explicit CFrameWnd(QWidget* parent = nullptr);

    CCommandRouter& Router() { return m_router; }
    bool RouteCommand(int id) { return m_router.RouteCommand(id); }

    // The bar runs its buttons through the frame's router; it joins the
    // front of the default route.
    void AddCommandBar(CToolBar* bar);
    // The bars still alive, in the order added.
    std::vector<CToolBar*> CommandBars() const;

    virtual std::vector<CCmdTarget*> GetCommandRoute();

    // The keys of the platform's system menus: Ctrl+F4 closes the active
    // child window (CloseActiveChild), Alt+F4 closes the frame; each answers
    // to the desktop's own key as well (DesktopKeysFor). Keys in taken (the
    // frame's accelerators) stay theirs. Call once the accelerators are in.
    std::vector<QShortcut*> InstallSystemKeys(const QList<QKeySequence>& taken = {});

protected:
    // What nobody on the route handled; true when handled here.
    virtual bool OnCommand(int /*id*/) { return false; }
    // Ctrl+F4: the frame's active child window is asked to close.
    virtual void CloseActiveChild() {}

private:
    CCommandRouter m_router;
    // Guarded: a bar that is a child of the frame goes in QWidget's
    // destructor, after this member.
    std::vector<QPointer<CToolBar>> m_commandBars;
};
