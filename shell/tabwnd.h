// The tabbed client of the main frame: one tab per child window (the tab
// pages), one child shown at a time.
//
// Z-order is activation order: the active child is first, the one active
// before it second, and so on; a new child joins first and becomes active.
// MDINext puts the active child last and activates the new first one. When
// the active child goes, the first child left becomes active.
//
// Children hear of activation through WM_MDIACTIVATE (wParam 1 when this
// child became active, 0 when it stopped being active) and of a close
// request through WM_CLOSE; a child whose map has no WM_CLOSE handler is
// closed at once. The tab text is the child's window title.
//
// A right-button press on the tab row remembers the tab under the mouse
// (none outside every tab) and, over a tab, opens menu 131 ("Close All",
// "Close All But This"), unless the client's context menu is off.
//
// Threads: the user-interface thread.
#pragma once

#include "adapters/ui/cmdids.h"
#include "adapters/ui/window.h"

#include <QPixmap>
#include <QPointer>
#include <QTabBar>

#include <vector>

class QStackedWidget;

// The workspace flags the frame gives its tab client.
enum TabWorkspaceFlags : int {
    kWorkspaceFlagsNormal = 0x27,  // at creation and when the navigation pane comes back
    kWorkspaceFlagsPinned = 3,     // while a tab opens with the navigation pane pinned narrow
};

class CQvTabWnd : public CWnd {
public:
    static constexpr int kTabMenuId = 131;
    static constexpr int kCloseAllCommand = ID_WINDOW_CLOSE_ALL;
    static constexpr int kCloseAllButThisCommand = ID_WINDOW_CLOSE_ALL_BUT_THIS;

    // The tab area's look: blue strips and a gradient band on the right, a
    // frame around the pages, the patterned strip behind the tabs, a grey
    // line under the tab row; the tabs' and close buttons' faces.
    class CIE7TabPaintManager {
    public:
        class CIE7TabAppearance {
        public:
            enum class Face { Normal, Hot, Selected };
            enum class Button { Normal, Hot, Pushed };
            CIE7TabAppearance();
            // The face stretched over the tab (grown as the face asks),
            // its 3-pixel borders kept.
            void DrawTabFace(QPainter& painter, const QRect& tab, Face face) const;
            void DrawCloseButton(QPainter& painter, const QRect& button, Button state) const;

        private:
            QPixmap m_faces[3];
            QPixmap m_buttons[3];
        };

        CIE7TabPaintManager();
        void DrawTabArea(QPainter& painter, int left, int top, int right, int bottom, int tabLineY) const;
        const CIE7TabAppearance& Appearance() const { return m_appearance; }

    private:
        CIE7TabAppearance m_appearance;
        QPixmap m_strip;  // bitmap 8131
    };

    // The tab row: remembers the tab under the last right-button press and
    // draws its tabs with the paint manager's faces.
    class CQvSingleWorkspace : public QTabBar {
    public:
        CQvSingleWorkspace(CQvTabWnd* client, const CIE7TabPaintManager& paint);
        CWindow* GetItemUnderMouse() const;
        CQvTabWnd* GetClient() const { return m_client; }
        int HotTab() const { return m_nHot; }
        bool m_bContextMenuOff = false;

    protected:
        void mousePressEvent(QMouseEvent* event) override;
        void mouseMoveEvent(QMouseEvent* event) override;
        void leaveEvent(QEvent* event) override;
        void paintEvent(QPaintEvent* event) override;
        void tabInserted(int index) override;

    private:
        CQvTabWnd* m_client;
        const CIE7TabPaintManager& m_paint;
        QPointer<QWidget> m_itemUnderMouse;
        int m_nHot = -1;
    };

    explicit CQvTabWnd(bool contextMenuOff = false, QWidget* parent = nullptr);
    ~CQvTabWnd() override;

    // The child joins first in z-order, gets a tab and becomes active.
    void AddChild(CWindow* child);
    // Makes the child active and first in z-order (nothing when it is).
    void ActivateChild(CWindow* child);
    void MDINext();
    // Asks the child to close (WM_CLOSE); true when it went.
    [[nodiscard]] bool CloseChild(CWindow* child);
    // The child's window is going: takes it out; the first child left
    // becomes active when it was the active one.
    void RemoveChild(CWindow* child);

    CWindow* GetActiveChild() const { return m_children.empty() ? nullptr : m_children.front(); }
    // Top of the z-order first.
    const std::vector<CWindow*>& Children() const { return m_children; }
    bool HasChild(const CWindow* child) const;

    CQvSingleWorkspace* GetWorkspace() const { return m_workspace; }
    // flags: a TabWorkspaceFlags value.
    void SetWorkspaceFlags(int flags) { m_nWorkspaceFlags = flags; }
    int GetWorkspaceFlags() const { return m_nWorkspaceFlags; }

    // The tab's text follows the child's title.
    void UpdateTabText(CWindow* child);

protected:
    void OnPaint(QPainter& painter) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int TabOf(const CWindow* child) const;
    void ShowActive();

    CIE7TabPaintManager m_paintManager;  // before the workspace, which draws with it
    CQvSingleWorkspace* m_workspace;
    QStackedWidget* m_stack;
    std::vector<CWindow*> m_children;
    int m_nWorkspaceFlags = 0;
    bool m_bSyncing = false;
};

// Registers the tab row's context menu (resource 131).
void RegisterTabMenuResource();
