// The navigation bar in the main frame's docking pane: panels stacked one
// below the other, each under a drawn header of its own. The active panel's
// window fills the space below its header; the other headers follow below
// it. A header strip at the top holds the bar's own button, which asks the
// frame to minimise the bar to a thin strip with a vertical caption, or to
// expand it again. The frame resizes the pane through the bar's client
// interface and hears of panel activations through it; the bar counts as
// minimised whenever the frame leaves it 30 pixels or less.
//
// Commands are offered to the window of each active panel, then to the
// bar's own map.
//
// The viewer's bar holds two panels: "Transcripts" (the transcript tree
// under its sort bar, with the video panes above it once a video plays)
// and "Documents" (the exhibits' tree).
//
// Threads: the user-interface thread.
#pragma once

#include "adapters/ui/window.h"
#include "shell/contentid.h"
#include "util/eventbus.h"

#include <QFont>
#include <QImage>
#include <QPoint>
#include <QPointer>
#include <QRect>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CNavigationPane;
struct CNavigationPanePanel;
class CPubDocNavPanel;
class CViewerTxNavigationPanel;

// A rectangle with the platform's edges: right and bottom are outside it.
struct CNavRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool IsEmpty() const { return right <= left || bottom <= top; }
    bool Contains(const QPoint& p) const { return left <= p.x() && p.x() < right && top <= p.y() && p.y() < bottom; }
    QRect ToQRect() const { return IsEmpty() ? QRect() : QRect(left, top, Width(), Height()); }
    bool operator==(const CNavRect&) const = default;
};

// A button of the bar: its own (minimise or expand) or a panel's close box.
struct CNavigationPaneButton {
    enum Kind { kMinimize = 0, kExpand = 1, kCloseBox = 2 };
    int nKind = kMinimize;
    CNavRect rcButton;
    bool bPressed = false;
    bool bHot = false;
    CNavigationPanePanel* pOwner = nullptr;  // none for the bar's button
    bool bButtonVisible = true;
};

// A panel of the bar; the record is also the panel's close box (never
// shown: panels are made with it hidden).
struct CNavigationPanePanel : CNavigationPaneButton {
    bool bVisible = true;
    CWindow* pWindow = nullptr;  // not owned; the bar is its parent
    CNavRect rcContent;
    CNavRect rcHeader;
    uint64_t nStamp = 0;  // activation order over every bar of the process
    int nIndex = 0;
    std::string strCaption;
    bool bActive = false;
    CNavigationPane* pBar = nullptr;
    QPoint ptArrow;  // header right - 14, header top + 8
    // Watches the window, which the bar does not own.
    QPointer<QWidget> windowGuard;

    // The panel's window; none when there is none or it is gone.
    CWindow* GetWindow() const { return windowGuard ? pWindow : nullptr; }
};

// The panels a navigation-pane action names.
enum NavPanePanel : int32_t { kNavPanelTranscripts = 0, kNavPanelDocuments = 1 };
// What a navigation-pane action does to its panel (or, minimising, to the bar).
enum NavPaneAction : int32_t { kNavPaneShowAndActivate = 0, kNavPaneHide = 1, kNavPaneMinimize = 2, kNavPaneShow = 3 };

// A navigation-pane action (25100/37): a NavPanePanel and a NavPaneAction,
// carried as the event's 32-bit numbers.
class CNavPaneActionEvent : public CDrxEvent {
public:
    static constexpr int32_t kType = DrxEventType::kNavigationPane;
    static constexpr int32_t kCode = DrxEventCode::kNotify;
    CNavPaneActionEvent(int32_t panel, int32_t action) : CDrxEvent(kType, kCode), nPanel(panel), nAction(action) {}
    int32_t nPanel;
    int32_t nAction;
};

// Sent to a panel's window when its close box hides it.
inline constexpr int WM_NAV_PANEL_CLOSED = 2124;  // WM_USER + 1100

class CNavigationPane : public CWnd {
public:
    static constexpr int kMinimizedWidth = 30;
    // The bar button's tooltip tool.
    static constexpr int kButtonToolId = 69;
    static constexpr int kHeaderHeight = 22;
    // Arrow pictures by resource id: chevrons left, right (8 x 7), up and
    // down (7 x 8).
    static constexpr int kIdbArrowLeft = 8136;
    static constexpr int kIdbArrowRight = 8133;
    static constexpr int kIdbArrowUp = 8135;
    static constexpr int kIdbArrowDown = 8134;

    class INavigationPaneClient {
    public:
        virtual ~INavigationPaneClient() = default;
        // Make the bar this wide (the bar passes 30).
        virtual void OnNavPaneMinimize(int width) = 0;
        virtual void OnNavPaneRestore() = 0;
        // The record stays the bar's; a panel's window knows itself by it.
        virtual void OnNavPanelActivated(CNavigationPanePanel& panel) = 0;
    };

    explicit CNavigationPane(QWidget* parent = nullptr);
    ~CNavigationPane() override;

    // Makes the fonts, stores the client (not owned) and creates the window
    // (OnCreate) as a child of parent; false when the creation failed.
    bool Create(QWidget* parent, INavigationPaneClient* client);

    // Makes the bar the window's parent; the first panel added becomes
    // active without a word to the client. The record lives as long as the
    // bar.
    CNavigationPanePanel* AddPanel(const std::string& caption, CWindow* window, int index);
    // Makes exactly this panel active with a new stamp, tells the client,
    // then lays the bar out again.
    void SetActivePanel(CNavigationPanePanel* panel);
    // The first active panel; none when there is none.
    CNavigationPanePanel* GetActivePanel() const;
    // The panel made with that index; none when there is none.
    CNavigationPanePanel* GetPanel(int index) const;
    const std::vector<std::unique_ptr<CNavigationPanePanel>>& GetPanels() const { return m_panels; }
    // Hiding the active panel activates the visible one active last, or,
    // with none visible, asks the client to minimise the bar.
    void HidePanel(CNavigationPanePanel* panel);
    // Makes the panel visible again (not active) and lays the bar out.
    void ShowPanel(CNavigationPanePanel* panel);
    bool IsMinimized() const { return width() <= kMinimizedWidth; }
    INavigationPaneClient* GetClient() const { return m_pClient; }

    // Lays the bar out for its present size, places the panel windows and
    // repaints: what a resize does.
    void RecalcLayout();

    // What the layout made, for the frame and tests.
    const CNavRect& GetFrameRect() const { return m_rcFrame; }
    const CNavRect& GetHeaderStripRect() const { return m_rcHeaderStrip; }
    const CNavigationPaneButton& GetBarButton() const { return m_barButton; }
    const std::vector<CNavigationPaneButton*>& GetButtons() const { return m_buttons; }
    // The text of the bar button's tool ("Expand ..." or "Minimize ...").
    const std::string& GetButtonToolText() const { return m_tool.text; }
    int GetHotHeader() const { return m_nHotHeader; }
    int GetPressedHeader() const { return m_nPressedHeader; }
    const QFont& GetCaptionFont() const { return m_captionFont; }

    // The arrow picture of a resource id above (our own art); a null image
    // for another id.
    static QImage ArrowBitmap(int id);

    std::vector<CCmdTarget*> RouteBefore() const override;

protected:
    void OnPaint(QPainter& painter) override;
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    struct Tool {
        int id = kButtonToolId;
        CNavRect rect;
        std::string text;
    };

    void Layout();
    void PlacePanelWindows();
    // The index in m_panels of the visible panel whose header holds p; -1.
    int HeaderAt(const QPoint& p) const;
    // The visible button that holds p; none.
    CNavigationPaneButton* ButtonAt(const QPoint& p) const;
    void PaintHeaderStrip(QPainter& painter) const;
    void PaintPanelHeader(QPainter& painter, const CNavigationPanePanel& panel, bool hot) const;
    void PaintButton(QPainter& painter, const CNavigationPaneButton& button) const;
    void RepaintHeader(int index);
    void RepaintButton(const CNavigationPaneButton& button);

    std::vector<std::unique_ptr<CNavigationPanePanel>> m_panels;
    bool m_bMinimized = false;
    CNavRect m_rcFrame;
    CNavRect m_rcHeaderStrip;
    QFont m_captionFont;
    QFont m_verticalFont;
    int m_nHotHeader = -1;
    int m_nPressedHeader = -1;
    CNavigationPaneButton m_barButton;
    std::vector<CNavigationPaneButton*> m_buttons;
    Tool m_tool;
    bool m_bTrackingLeave = false;
    INavigationPaneClient* m_pClient = nullptr;
};

// The viewer's bar: "Transcripts" (0) and "Documents" (1); obeys the
// navigation-pane action event.
class CViewerNavigationPane : public CNavigationPane, public CEventConsumer, public ISelectedTranscriptSource {
public:
    explicit CViewerNavigationPane(QWidget* parent = nullptr);
    ~CViewerNavigationPane() override;

    std::string ConsumerName() const override { return "CViewerNavigationPane"; }
    // The navigation-pane action (CNavPaneActionEvent): show, hide,
    // minimise or reveal panel 0 or 1.
    void OnPaneAction(const CNavPaneActionEvent& action);

    CViewerTxNavigationPanel* GetTranscriptsPanel() const { return m_pTranscripts; }
    CPubDocNavPanel* GetDocumentsPanel() const { return m_pDocuments; }
    // The transcripts panel's.
    std::optional<CContentId> GetSelectedTranscript() override;

protected:
    int OnCreate() override;

private:
    CViewerTxNavigationPanel* m_pTranscripts = nullptr;
    CPubDocNavPanel* m_pDocuments = nullptr;
};
