// The Transcripts panel of the navigation pane.
//
// CPubTxNavigationPane: the sort toolbar across the top and the transcript
// tree below it. It loads the tree when a bundle opens, re-applies the sort
// chosen on the toolbar after every load, answers which transcript is
// selected (GetSelectedTranscript) and offers commands to the tree first.
//
// The viewer's panel (CViewerTxNavigationPanel) stacks the video pane and
// the clip pane above such a pane once a transcript's video is played, and
// closes them when the transcript's page or the bundle goes; its tree adds
// "Video Player" to transcripts with media.
//
// Ownership: each window owns the windows it makes. Threads: the
// user-interface thread.
#pragma once

#include "adapters/ui/cmdids.h"
#include "shell/txtree.h"
#include "util/eventbus.h"

#include <cstdint>
#include <optional>
#include <string>

class CHistoricalVideoPane;
class CMediaClipPane;
class CSortByToolBar;
struct CNavigationPanePanel;

inline constexpr int kIdsVideoSyncInvalid = 132;

// What the sort toolbars above the navigation trees share: the order of a
// sort command (none for another command), sorting the tree's roots by one
// (and showing it on the bar), the bar across the top with the tree below
// it, and the bar itself with "Sort by Title" chosen.
std::optional<TreeSortOrder> SortOrderOfCommand(int command);
void SortByCommand(CNavTreeCtrl* tree, CSortByToolBar* bar, int command, bool force, bool showOnBar);

// A window with the sort bar across its top and a navigation tree below it,
// as both panels of the navigation pane are: commands go to the tree
// first, the sort commands sort the tree's roots (unforced) and show on the
// bar, the focus goes to the tree. It deletes the tree, then the bar.
class CSortedTreePane : public CWnd {
    QV_DECLARE_MESSAGE_MAP()
public:
    using CWnd::CWnd;
    ~CSortedTreePane() override;
    CSortByToolBar* GetSortBar() const { return m_pSortBar; }
    std::vector<CCmdTarget*> RouteBefore() const override;

protected:
    // Takes the created tree and makes the sort bar, "Sort by Title" shown.
    void AttachTree(CNavTreeCtrl* tree);
    // Sorts the roots as the bar shows.
    void SortAsShown(bool force);
    void resizeEvent(QResizeEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    void OnSortCommand(int command);

    CSortByToolBar* m_pSortBar = nullptr;
    CNavTreeCtrl* m_pTreeWnd = nullptr;
};

class CPubTxNavigationPane : public CSortedTreePane, public CEventProducer, public CEventConsumer,
                             public ISelectedTranscriptSource {
public:
    explicit CPubTxNavigationPane(QWidget* parent = nullptr);
    ~CPubTxNavigationPane() override;
    std::string ProducerName() const override { return "CPubTxNavigationPane"; }
    std::string ConsumerName() const override { return "CPubTxNavigationPane"; }

    // The pane, its tree and its sort toolbar; false when the pane or the
    // tree cannot be made.
    bool Create(QWidget* parent);
    // Loads the tree and sorts it as the toolbar shows (forced).
    virtual void OnBundleOpened();
    // A new tree, not yet created; the viewer's pane makes its own kind.
    virtual CTxNavTreeCtrl* CreateTreeCtrl();
    void Consume(CDrxEvent* event) override;

    CTxNavTreeCtrl* GetTree() const { return m_pTree; }
    // The transcript item under the drop highlight, else the selected one;
    // none when that is no transcript.
    std::optional<CContentId> GetSelectedTranscript() override;

private:
    CTxNavTreeCtrl* m_pTree = nullptr;  // the base owns it
};

namespace NavTreeItems {

// A transcript of the viewer's tree: a double-click on the caption's video
// mark plays the video from the start; "Video Player" shows or closes it.
class CViewerTxTreeItem : public CRootTxTreeItem {
public:
    using CRootTxTreeItem::CRootTxTreeItem;

    bool OnDoubleClick() override;
    int32_t OnContextCmd(uint32_t command) override;
    void UpdateCommandUI(CCmdUI& ui) override;
    // "ShowVideoPane" on (saved quietly), then a play event from the start.
    void PlayFromStart();
    // The position the double-click was made at, in the tree's viewport.
    void SetClickPoint(const QPoint& point) { m_clickPoint = point; }

private:
    bool VideoShowing() const;
    QPoint m_clickPoint{-1, -1};
};

}  // namespace NavTreeItems

class CViewerTxNavTreeCtrl : public CTxNavTreeCtrl {
    QV_DECLARE_MESSAGE_MAP()
public:
    using CTxNavTreeCtrl::CTxNavTreeCtrl;
    NavTreeItems::CTxTreeItem* CreateTranscriptItem(const CContentId& id) override;
    virtual void OnUpdateVideoPlayer(CCmdUI& ui);

protected:
    bool OnCmdMsg(int id, CCmdUI* ui) override;
    bool HasCommandHandler(int id) const override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void OnVideoPlayer();
};

class CViewerTxNavigationPane : public CPubTxNavigationPane {
public:
    using CPubTxNavigationPane::CPubTxNavigationPane;
    std::string ProducerName() const override { return "CViewerTxNavigationPane"; }
    std::string ConsumerName() const override { return "CViewerTxNavigationPane"; }
    CTxNavTreeCtrl* CreateTreeCtrl() override { return new CViewerTxNavTreeCtrl; }
};

class CViewerTxNavigationPanel : public CWnd, private CEventConsumer, public ISelectedTranscriptSource {
public:
    explicit CViewerTxNavigationPanel(QWidget* parent = nullptr);
    ~CViewerTxNavigationPanel() override;
    std::string ConsumerName() const override { return "CViewerTxNavigationPanel"; }

    bool Create(QWidget* parent);
    // Makes (or re-prepares) the video and clip panes for the transcript;
    // true when they are ready.
    bool OpenHistoricalVideoPane(const CContentId& id);
    void Consume(CDrxEvent* event) override;

    CViewerTxNavigationPane* GetTxPane() const { return m_pTxPane; }
    CHistoricalVideoPane* GetVideoPane() const { return m_pVideoPane; }
    CMediaClipPane* GetClipPane() const { return m_pClipPane; }

    // The transcript tree pane's.
    std::optional<CContentId> GetSelectedTranscript() override;
    bool OnCmdMsg(int id, CCmdUI* ui) override;
    bool HasCommandHandler(int id) const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    void ArrangePanes(int width, int height);
    void Relayout() { ArrangePanes(width(), height()); }
    void UpdateVideoPaneVisibility();
    void ClosePanes();
    void DeletePanes();

    CMediaClipPane* m_pClipPane = nullptr;
    CHistoricalVideoPane* m_pVideoPane = nullptr;
    CViewerTxNavigationPane* m_pTxPane = nullptr;
};
