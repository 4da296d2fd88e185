// The main frame base: a frame whose client is the tabbed workspace
// (CQvTabWnd), with a status bar, the navigation docking pane (id AFX_IDW_PANE_FIRST, on
// the left, no title, at least 30 wide), the remembered window placement,
// the command route, finding and opening tab pages by content id, and the
// tab menu's Close All commands. The viewer frame derives from it.
//
// Placement: "Maximized" (integer) and "FrameRect" (16 bytes: left, top,
// right, bottom as 32-bit little-endian integers) in the application
// profile's section "PersistentFrameWnd" (adapters/ui/profile.h), read when
// the window is made and written when it goes. A failed write is logged
// and leaves the earlier values. A rectangle that lies off the screen or is
// smaller than 10 x 10 on it is ignored. The docking layout "NormalLayout"
// (saved window state bytes) is read and applied when present; nothing
// here writes it.
//
// Command route: the command bars, the navigation pane (its active panel's
// window, then the bar), the active tab page, the frame's own maps; then
// OnCommand: the active page's WM_COMMAND handler, system commands. The
// frame's map holds the catch-all update that disables the print and
// save-as commands nobody earlier answers.
//
// Threads: the user-interface thread.
#pragma once

#include "adapters/ui/cmdids.h"
#include "adapters/ui/frame.h"
#include "shell/contentid.h"
#include "shell/navpane.h"
#include "util/eventbus.h"

#include <QPointer>
#include <QRect>
#include <QSize>

#include <cstdint>
#include <optional>
#include <string>
#include <typeinfo>
#include <vector>

class CQvTabWnd;
class IFramePage;
class QDockWidget;
class QStatusBar;

// The screen's size in pixels.
class CDisplayIC {
public:
    CDisplayIC();
    int HorizontalResolution() const { return m_size.width(); }
    int VerticalResolution() const { return m_size.height(); }

private:
    QSize m_size;
};

// Edges of a window rectangle (right and bottom excluded).
struct CFrameRect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    int32_t Width() const { return right - left; }
    int32_t Height() const { return bottom - top; }
    bool operator==(const CFrameRect&) const = default;
};

// "FrameRect"'s bytes.
std::vector<uint8_t> FrameRectBytes(const CFrameRect& rect);
// None unless exactly 16 bytes.
std::optional<CFrameRect> FrameRectFromBytes(const std::vector<uint8_t>& bytes);

// A frame that remembers where it was.
template <class Base>
class CPersistentFrameWnd : public Base {
public:
    using Base::Base;

    const std::string m_strSection = "PersistentFrameWnd";
    const std::string m_strMaximized = "Maximized";
    const std::string m_strRect = "FrameRect";

    [[nodiscard]] virtual bool SavePlacement(const std::string& section);
    virtual void LoadPlacement(const std::string& section);

    // The placement step before the window shows: the stored rectangle
    // when it lies on the screen, else the default placement.
    void PreCreateWindow();

    const CFrameRect& GetFrameRect() const { return m_rect; }
    int32_t GetMaximizedRead() const { return m_nMaximizedRead; }

protected:
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // Saves once, when the window goes.
    void SaveOnDestroy();

    CFrameRect m_rect;
    int32_t m_nMaximizedRead = 0;
    bool m_bMaximizedNow = false;

private:
    void StoreRect();
    bool m_bSaved = false;
};

// The panel-activated event (25100/1): the panel record that became active.
class CNavPanelActivatedEvent : public CDrxEvent {
public:
    static constexpr int32_t kType = DrxEventType::kNavigationPane;
    static constexpr int32_t kCode = DrxEventCode::kActivate;
    explicit CNavPanelActivatedEvent(CNavigationPanePanel& panel) : CDrxEvent(kType, kCode), m_panel(panel) {}
    CNavigationPanePanel& GetPanel() const { return m_panel; }

private:
    CNavigationPanePanel& m_panel;
};

class CBasePubMainFrm : public CPersistentFrameWnd<CFrameWnd>,
                        public CNavigationPane::INavigationPaneClient,
                        public CEventConsumer,
                        public CEventProducer {
    QV_DECLARE_MESSAGE_MAP()
public:
    static constexpr int kNavigationPaneId = AFX_IDW_PANE_FIRST;
    static constexpr int kStatusBarId = 0xE801;
    static constexpr int kDefaultRestoreWidth = 180;

    CBasePubMainFrm();
    ~CBasePubMainFrm() override;

    // Placement, then the window's creation (OnCreateFrame); false when it
    // failed.
    bool CreateFrame();

    virtual CNavigationPane* GetNavigationPaneWnd() const { return m_pNavigationPane; }
    // The first child in z-order of exactly that class whose content id
    // text equals the id's; null when none.
    virtual IFramePage* FindExistingPage(const std::type_info& pageClass, const CContentId& id) const;
    // The first transcript (0) or document (1) page with the id's text;
    // null, with a debug line, for any other data type.
    virtual IFramePage* FindPage(const CContentId& id, int32_t dataType) const;
    virtual void CreateTabClient();
    // Takes the page; true when it is shown. A page that cannot be made is
    // deleted and "Could not open content file." shown; an application
    // exception on the way is shown.
    virtual bool OpenContent(IFramePage* page);
    // False, the page left outside the client, when its window cannot be
    // made.
    virtual bool CreateTabPage(IFramePage* page, int resourceId, int menuId, int acceleratorId);
    virtual void UpdateTitle() {}
    virtual int GetMenuResourceId() const = 0;
    // 0 or -1.
    virtual int OnCreateFrame();
    virtual intptr_t OnDockingPaneNotify(intptr_t /*code*/, QDockWidget* /*pane*/) { return 0; }

    // The navigation pane's client.
    void OnNavPaneMinimize(int width) override;
    void OnNavPaneRestore() override;
    void OnNavPanelActivated(CNavigationPanePanel& panel) override;

    void CloseAllPages();
    void CloseAllButThis();
    // Ctrl+F4 (and the desktop's close key): the active page closes when it
    // may.
    void CloseActiveChild() override;
    void OnUpdateCatchAll(CCmdUI& ui);

    std::vector<CCmdTarget*> GetCommandRoute() override;

    CQvTabWnd* GetTabClient() const { return m_pTabClient; }
    QDockWidget* GetNavigationDock() const { return m_pNavigationDock; }
    QStatusBar* GetStatusBarWnd() const { return m_pStatusBar; }
    IFramePage* GetActivePage() const;
    int GetFrameMenu() const { return m_nFrameMenu; }
    int GetSavedNavigationWidth() const { return m_nSavedNavigationWidth; }

    // The name of the frame's run-time class.
    std::string ConsumerName() const override;
    std::string ProducerName() const override { return "CBasePubMainFrm"; }

    // The question put before the window closes while the open bundle holds
    // changes not yet in its package (the bundle's modified flag).
    static constexpr char kSaveOnCloseQuestion[] =
        "The bundle has changes that have not been saved.\n\nSave them before closing?";
    // Whether the window may close: true without an open bundle or with its
    // modified flag clear. Otherwise asks Save / Discard / Cancel: Save
    // writes the bundle into the package it came from, or runs the bundle's
    // Save As when it has none, and answers whether the changes are now
    // saved (a failed or cancelled save keeps the window); Discard answers
    // true with nothing written; Cancel (or closing the box) false.
    virtual bool QueryCloseBundle();

protected:
    int OnCreate() override { return OnCreateFrame(); }
    // Closes the transcript page of that id, when one is open.
    void ClosePageOf(const CContentId& id);
    // Closing asks QueryCloseBundle first; a refusal keeps the window.
    void closeEvent(QCloseEvent* event) override;
    bool OnCommand(int id) override;
    // Moves the navigation dock to the width; the layout settles at once.
    virtual void ResizeNavigationDock(int width);
    // The navigation pane window the derived frame made.
    void SetNavigationPaneWnd(CNavigationPane* pane) { m_pNavigationPane = pane; }

private:
    QStatusBar* m_pStatusBar = nullptr;
    QDockWidget* m_pNavigationDock = nullptr;
    int m_nSavedNavigationWidth = 0;
    CQvTabWnd* m_pTabClient = nullptr;
    int m_nFrameMenu = 0;
    QPointer<CNavigationPane> m_pNavigationPane;
    std::vector<QObject*> m_shortcuts;
};
