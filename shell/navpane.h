// The navigation bar in the main frame's docking pane: panels stacked one
// below the other, the active panel's window shown below its header. The
// frame resizes the pane through the bar's client interface and hears of
// panel activation through it.
//
// This is the least bar that runs: header buttons and a minimise button in
// place of the drawn headers, and, in the viewer's bar, flat lists of the
// open bundle's transcripts and documents in place of the trees.
//
// Commands are offered to the window of each active panel, then to the
// bar's own map.
//
// Threads: the user-interface thread.
#pragma once

#include "platform/ui/window.h"
#include "shell/contentid.h"
#include "util/eventbus.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CNavigationPane;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QToolButton;
class QVBoxLayout;

// A panel of the bar.
struct CNavigationPanePanel {
    std::string strCaption;
    CWnd* pWindow = nullptr;  // not owned; the bar is its parent
    int nIndex = 0;
    bool bVisible = true;
    bool bActive = false;
    uint64_t nStamp = 0;  // activation order over every bar of the process
    CNavigationPane* pBar = nullptr;
    QPushButton* pHeader = nullptr;
};

// A navigation-pane action (25100/37): panel 0 Transcripts, 1 Documents;
// action 0 show and activate, 1 hide, 2 minimise the bar, 3 show.
class CNavPaneActionEvent : public CDrxEvent {
public:
    static constexpr int32_t kType = DrxEventType::kNavigationPane;
    static constexpr int32_t kCode = 37;
    CNavPaneActionEvent(int32_t panel, int32_t action) : CDrxEvent(kType, kCode), nPanel(panel), nAction(action) {}
    int32_t nPanel;
    int32_t nAction;
};

class CNavigationPane : public CWnd {
public:
    static constexpr int kMinimizedWidth = 30;

    class INavigationPaneClient {
    public:
        virtual ~INavigationPaneClient() = default;
        virtual void OnNavPaneMinimize(int width) = 0;
        virtual void OnNavPaneRestore() = 0;
        virtual void OnNavPanelActivated(CNavigationPanePanel& panel) = 0;
    };

    explicit CNavigationPane(QWidget* parent = nullptr);
    ~CNavigationPane() override;

    // Stores the client and creates the window (OnCreate).
    bool Create(QWidget* parent, INavigationPaneClient* client);

    // The first panel added becomes active without a word to the client.
    CNavigationPanePanel* AddPanel(const std::string& caption, CWnd* window, int index);
    void SetActivePanel(CNavigationPanePanel* panel);
    CNavigationPanePanel* GetActivePanel() const;
    CNavigationPanePanel* GetPanel(int index) const;
    // Hiding the active panel activates the visible one active last, or,
    // with none visible, asks the client to minimise the bar.
    void HidePanel(CNavigationPanePanel* panel);
    void ShowPanel(CNavigationPanePanel* panel);
    bool IsMinimized() const { return width() <= kMinimizedWidth; }
    INavigationPaneClient* GetClient() const { return m_pClient; }

    std::vector<CCmdTarget*> RouteBefore() const override;

protected:
    void LayoutPanels();
    void resizeEvent(QResizeEvent* event) override;

private:
    std::vector<std::unique_ptr<CNavigationPanePanel>> m_panels;
    INavigationPaneClient* m_pClient = nullptr;
    QVBoxLayout* m_layout;
    QToolButton* m_button;
};

// A panel window listing items of the open bundle; activating one asks the
// frame to open it (COpenPaneItemEvent). Answers message 3030 with the
// selected transcript.
class CBundleItemListPanel : public CWnd, public CEventProducer {
    QV_DECLARE_MESSAGE_MAP()
public:
    CBundleItemListPanel(int32_t dataType, QWidget* parent = nullptr);
    std::string ProducerName() const override { return "CBundleItemListPanel"; }

    // Lists the open bundle's items of the panel's type.
    void Refresh();
    QListWidget* List() const { return m_list; }
    // Fires the open request for the row.
    void OpenRow(int row);

protected:
    intptr_t OnGetSelectedTranscript(intptr_t contentId, intptr_t);

private:
    int32_t m_nDataType;
    QListWidget* m_list;
};

// The viewer's bar: "Transcripts" (0) and "Documents" (1).
class CViewerNavigationPane : public CNavigationPane, public CEventConsumer {
    QV_DECLARE_MESSAGE_MAP()
public:
    explicit CViewerNavigationPane(QWidget* parent = nullptr);
    ~CViewerNavigationPane() override;

    void Consume(CDrxEvent* event) override;
    std::string ConsumerName() const override { return "CViewerNavigationPane"; }

    CBundleItemListPanel* GetTranscriptsPanel() const { return m_pTranscripts; }
    CBundleItemListPanel* GetDocumentsPanel() const { return m_pDocuments; }

protected:
    int OnCreate() override;
    intptr_t OnGetSelectedTranscript(intptr_t contentId, intptr_t second);

private:
    CBundleItemListPanel* m_pTranscripts = nullptr;
    CBundleItemListPanel* m_pDocuments = nullptr;
};
