/*
 * Puts a sort bar above a transcript tree and, in the viewer, stacks a video pane and a clip pane
 * above that pair. A bundle-opened event loads the tree, and a forced sort then brings the rows in
 * line with the bar's caption. In the viewer, a double-click on a caption's link area or the video
 * player command turns the ShowVideoPane option on and fires a play event. The panel consumes that
 * event, makes or re-prepares the two panes, shows them as the option says and starts playback.
 * The two video panes are made and dropped together, and null pointers mean that no video is open.
 */
#include "shell/txnavpane.h"

#include "base/caughtexception.h"
#include "base/sdexception.h"
#include "base/sdlogger.h"
#include "bundle/bundlemanager.h"
#include "bundle/pubbundle.h"
#include "adapters/ui/cmdids.h"
#include "adapters/ui/commands.h"
#include "adapters/ui/wndmsg.h"
#include "shell/contentid.h"
#include "shell/framepage.h"
#include "shell/mainframe.h"
#include "shell/navpane.h"
#include "shell/optionscontroller.h"
#include "shell/sortbar.h"
#include "util/messagebox.h"
#include "video/historicalvideoevents.h"
#include "video/ui/mediaclippane.h"
#include "video/ui/videopanes.h"

#include <QFocusEvent>
#include <QMouseEvent>
#include <QResizeEvent>

#include <algorithm>
#include <initializer_list>

// ---------------------------------------------------------------- shared

std::optional<TreeSortOrder> SortOrderOfCommand(int command)
{
    // Both date orders share the first value 2 and differ only in the second: ID_SORT_BY_DATE
    // gives {2, 1}, ID_SORT_BY_REVERSE_DATE gives {2, 0}.
    switch (command) {
    case ID_SORT_BY_TITLE:
        return TreeSortOrder{1, 1};
    case ID_SORT_BY_DATE:
        return TreeSortOrder{2, 1};
    case ID_SORT_BY_REVERSE_DATE:
        return TreeSortOrder{2, 0};
    default:
        // An empty result makes SortByCommand leave the rows in the order they have.
        return std::nullopt;
    }
}

void SortByCommand(CNavTreeCtrl* tree, CSortByToolBar* bar, int command, bool force, bool showOnBar)
{
    const std::optional<TreeSortOrder> order = SortOrderOfCommand(command);
    if (order && tree != nullptr)
        tree->SortChildren(nullptr, *order, force);
    // The caption does not depend on the sort above: it changes even when there is no tree to
    // sort.
    if (showOnBar && bar != nullptr)
        bar->SetSortCaption(command, false);
}

// The map covers a range of ids, so ID_SORT_BY_DATE reaches OnSortCommand only while its value
// lies between the two ends.
QV_BEGIN_MESSAGE_MAP(CSortedTreePane, CWnd)
    QV_ON_COMMAND_RANGE(ID_SORT_BY_TITLE, ID_SORT_BY_REVERSE_DATE, OnSortCommand)
QV_END_MESSAGE_MAP()

CSortedTreePane::~CSortedTreePane()
{
    // A deleted QWidget leaves its parent's list of children, so the base destructor does not meet
    // these two again. Either pointer may be null when Create or AttachTree stopped early, and
    // delete accepts that.
    delete m_pTreeWnd;
    m_pTreeWnd = nullptr;
    delete m_pSortBar;
    m_pSortBar = nullptr;
}

void CSortedTreePane::AttachTree(CNavTreeCtrl* tree)
{
    // From here on this class owns the tree, even if the sort bar cannot be made. Without a bar
    // the pane still works: resizeEvent gives the tree the full height and the commands still
    // sort.
    m_pTreeWnd = tree;
    // The menu is registered before the bar is built, because the bar is given the menu's id.
    RegisterSortMenuResources();
    m_pSortBar = new CSortByToolBar(ColorRef(255, 255, 255), ColorRef(180, 210, 248), kIdrSortMenu, this);
    if (!m_pSortBar->Create(this)) {
        delete m_pSortBar;
        m_pSortBar = nullptr;
        return;
    }
    m_pSortBar->SetPopupIcon(kIdiSortPopup);
    // This sets the caption only. The rows are sorted later, when SortAsShown reads the caption
    // back.
    m_pSortBar->SetSortCaption(ID_SORT_BY_TITLE, false);
}

std::vector<CCmdTarget*> CSortedTreePane::RouteBefore() const
{
    // The tree first; the sort bar's own commands come back to this pane.
    if (m_pTreeWnd == nullptr)
        return {};
    return {m_pTreeWnd};
}

void CSortedTreePane::SortAsShown(bool force)
{
    // The bar's caption is where this pane keeps the chosen order, so it is read here and not
    // written: the null bar and the last false leave it alone.
    SortByCommand(m_pTreeWnd, nullptr, m_pSortBar != nullptr ? m_pSortBar->GetSortCaptionId() : 0, force, false);
}

void CSortedTreePane::OnSortCommand(int command)
{
    // The caption has to follow the command, since SortAsShown uses it after the next load.
    SortByCommand(m_pTreeWnd, m_pSortBar, command, false, true);
}

void CSortedTreePane::resizeEvent(QResizeEvent* event)
{
    CWnd::resizeEvent(event);
    int top = 0;
    // The bar keeps its preferred height and the tree takes the rest. With a bar of 24 and a pane
    // of 300, the tree starts at 24 and is 276 high; in a pane only 10 high it gets 0 instead of
    // -14.
    if (m_pSortBar != nullptr) {
        top = m_pSortBar->sizeHint().height();
        m_pSortBar->setGeometry(0, 0, event->size().width(), top);
        m_pSortBar->repaint();
    }
    if (m_pTreeWnd != nullptr)
        m_pTreeWnd->setGeometry(0, top, event->size().width(), std::max(0, event->size().height() - top));
}

void CSortedTreePane::focusInEvent(QFocusEvent* event)
{
    CWnd::focusInEvent(event);
    // The original reason is passed on, so the tree can tell a Tab key from a mouse click.
    if (m_pTreeWnd != nullptr)
        m_pTreeWnd->setFocus(event->reason());
}

namespace {

const char* VideoSyncInvalidText()
{
    // The text is registered on first use, and a text already stored under this id is kept. The
    // pointer returned belongs to the stored string, so the caller must not free it.
    if (FindStringResource(kIdsVideoSyncInvalid) == nullptr)
        RegisterStringResource(kIdsVideoSyncInvalid,
                               "Unable to play video, video synchronization information for this transcript is invalid");
    return FindStringResource(kIdsVideoSyncInvalid)->c_str();
}

CBasePubMainFrm* MainFrameOf(QWidget* widget)
{
    // The cast gives null when the widget's top-level window is not a main frame, so callers must
    // be ready for that.
    return widget != nullptr ? dynamic_cast<CBasePubMainFrm*>(widget->window()) : nullptr;
}

// The viewer's Transcripts panel of the frame a widget lives in.
CViewerTxNavigationPanel* TranscriptsPanelOf(QWidget* widget)
{
    // Each step may come up empty: no frame, no navigation pane, no panel 0, or a panel 0 whose
    // window is of another class. All of these end in null, which VideoShowing reads as no video
    // on show.
    CBasePubMainFrm* frame = MainFrameOf(widget);
    CNavigationPane* pane = frame != nullptr ? frame->GetNavigationPaneWnd() : nullptr;
    CNavigationPanePanel* panel = pane != nullptr ? pane->GetPanel(0) : nullptr;
    return panel != nullptr ? dynamic_cast<CViewerTxNavigationPanel*>(panel->pWindow) : nullptr;
}

}  // namespace

// ---------------------------------------------------------------- the pane

CPubTxNavigationPane::CPubTxNavigationPane(QWidget* parent) : CSortedTreePane(parent) {}

CPubTxNavigationPane::~CPubTxNavigationPane() = default;

bool CPubTxNavigationPane::Create(QWidget* parent)
{
    setObjectName("CPubTxNavigationPane");
    setParent(parent);
    SetDlgCtrlID(AFX_IDW_PANE_FIRST);
    if (!CreateWnd())
        return false;
    // The tree is made here and not in the constructor, because a virtual call from a constructor
    // would not reach the override that makes the viewer's tree.
    m_pTree = CreateTreeCtrl();
    if (m_pTree == nullptr ||
        !m_pTree->Create(this, AFX_IDW_PANE_FIRST,
                         WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_LINESATROOT | TVS_SHOWSELALWAYS | TVS_INFOTIP)) {
        // AttachTree has not taken the tree yet, so the base destructor would not delete it. It is
        // deleted here, and a null result from CreateTreeCtrl passes through delete without
        // effect.
        delete m_pTree;
        m_pTree = nullptr;
        return false;
    }
    AttachTree(m_pTree);
    // Subscribing comes last, so a bundle event finds both the tree and the sort bar in place.
    Subscribe(DrxEventType::kBundle, BundleEvent::kBundleOpened);
    Subscribe(DrxEventType::kBundle, BundleEvent::kBundleClosing);
    show();
    return true;
}

CTxNavTreeCtrl* CPubTxNavigationPane::CreateTreeCtrl()
{
    return new CTxNavTreeCtrl;
}

void CPubTxNavigationPane::Consume(CDrxEvent* event)
{
    if (event->GetType() == DrxEventType::kBundle && event->GetCode() == BundleEvent::kBundleOpened)
        OnBundleOpened();
}

void CPubTxNavigationPane::OnBundleOpened()
{
    if (m_pTree == nullptr)
        return;
    // LoadTranscripts ends with a sort in the tree's own stored order, so the bar's choice has to
    // be applied after it.
    m_pTree->LoadTranscripts();
    SortAsShown(true);
}

std::optional<CContentId> CPubTxNavigationPane::GetSelectedTranscript()
{
    if (m_pTree == nullptr)
        return std::nullopt;
    // A drop highlight wins over the selection, so a command can act on a highlighted row while
    // another one stays selected.
    HTREEITEM item = m_pTree->GetDropHilightItem();
    if (item == nullptr)
        item = m_pTree->GetSelectedItem();
    auto* transcript = dynamic_cast<NavTreeItems::CTxTreeItem*>(m_pTree->GetItemObject(item));
    if (transcript == nullptr)
        return std::nullopt;
    // The id is copied out, so the caller's value stays good after the tree item is gone.
    return *transcript->GetContentId();
}

// ---------------------------------------------------------------- the viewer's items

namespace NavTreeItems {

bool CViewerTxTreeItem::OnDoubleClick()
{
    // The base action runs for every double-click; the video is an extra for clicks inside the
    // link rectangle.
    CRootTxTreeItem::OnDoubleClick();
    QRect link;
    auto* tree = dynamic_cast<CTextStyleTreeCtrl*>(m_pTree);
    if (tree != nullptr && tree->GetItemLinkRect(m_hItem, link) && link.contains(m_clickPoint))
        PlayFromStart();
    // The point is used once. Without the reset, a later call that had no SetClickPoint before it
    // would be tested against the old position and could start the video again.
    m_clickPoint = QPoint(-1, -1);
    return true;
}

void CViewerTxTreeItem::PlayFromStart()
{
    // The option must be on before the event goes out: the panel's play handler calls
    // UpdateVideoPaneVisibility, which would hide the panes if it still read false.
    CVideoDataOptions* options = COptionsController::GetInstance()->GetVideoDataOptions();
    options->ShowVideoPane = true;
    (void)options->Save(false);  // a failure is logged; the view keeps the choice
    // The six -1 values name no passage, and the panel hands its event's start and end positions
    // on to PlayVideo. Only the text of the id travels; the panel builds a new id from it with the
    // number 0.
    CQvHistoricalVideoPlayEvent event(-1, -1, -1, -1, -1, -1, GetContentId()->GetIdText());
    Fire(&event);
}

bool CViewerTxTreeItem::VideoShowing() const
{
    // QWidget::isVisible is also false while a parent window is hidden, so an existing pane inside
    // a hidden panel does not count as showing.
    CViewerTxNavigationPanel* panel = TranscriptsPanelOf(m_pTree);
    return panel != nullptr && panel->GetVideoPane() != nullptr && panel->GetVideoPane()->isVisible();
}

int32_t CViewerTxTreeItem::OnContextCmd(uint32_t command)
{
    if (command != ID_VIDEO_PLAYER)
        return CRootTxTreeItem::OnContextCmd(command);
    // The command is a toggle driven by what is on screen, not by the saved option.
    if (VideoShowing()) {
        CVideoDataOptions* options = COptionsController::GetInstance()->GetVideoDataOptions();
        // The option goes off before the close event, so a visibility update that reads it from
        // now on does not bring the panes back.
        options->ShowVideoPane = false;
        (void)options->Save(true);  // a failure is logged; the view keeps the choice
        CQvHistoricalVideoCloseEvent event{std::string()};
        Fire(&event);
    } else {
        // The qualified call opens the transcript without this class's own double-click, whose
        // test of the click position has no meaning for a menu command.
        CTxTreeItem::OnDoubleClick();
        PlayFromStart();
    }
    // CTxNavTreeCtrl::OnCmdMsg takes a result other than 0 as handled.
    return 1;
}

void CViewerTxTreeItem::UpdateCommandUI(CCmdUI& ui)
{
    if (ui.Id() != ID_VIDEO_PLAYER) {
        CRootTxTreeItem::UpdateCommandUI(ui);
        return;
    }
    // The bundle is asked again at each update, so the command follows the current record. No
    // manager, no bundle, no record or a record without media all disable it.
    CBundleManager* manager = CBundleManager::ExistingInstance();
    CPubBundle* bundle = manager != nullptr ? manager->FindCurrentBundle() : nullptr;
    CPubBundleTranscript record;
    if (bundle != nullptr && bundle->GetTranscript(*GetContentId(), record) && record.bIsMediaPresent) {
        ui.Enable(true);
        ui.SetCheck(VideoShowing());
    } else {
        ui.Enable(false);
    }
}

}  // namespace NavTreeItems

// ---------------------------------------------------------------- the viewer's tree

QV_BEGIN_MESSAGE_MAP(CViewerTxNavTreeCtrl, CTxNavTreeCtrl)
    QV_ON_COMMAND(ID_VIDEO_PLAYER, OnVideoPlayer)
    QV_ON_UPDATE_COMMAND(ID_VIDEO_PLAYER, OnUpdateVideoPlayer)
QV_END_MESSAGE_MAP()

NavTreeItems::CTxTreeItem* CViewerTxNavTreeCtrl::CreateTranscriptItem(const CContentId& id)
{
    // Loading and inserting both make their rows through this override, so the root transcripts of
    // this tree all know the video command. Adopt takes the unique_ptr, so the pointer returned
    // does not own the item.
    return Adopt(std::make_unique<NavTreeItems::CViewerTxTreeItem>(this, id));
}

bool CViewerTxNavTreeCtrl::OnCmdMsg(int id, CCmdUI* ui)
{
    // "Video Player" outside the tree: the active transcript page decides;
    // with a document page or none it is off.
    if (id == ID_VIDEO_PLAYER && !HasCommandFocus()) {
        // A null ui means that the command is to be carried out, not that its state is asked for.
        // False lets it route on to another window.
        if (ui == nullptr)
            return false;
        CBasePubMainFrm* frame = MainFrameOf(this);
        IFramePage* page = frame != nullptr ? frame->GetActivePage() : nullptr;
        // Returning false leaves the command's state to the transcript page.
        if (page != nullptr && !page->IsDocumentPage())
            return false;
        ui->Enable(false);
        return true;
    }
    return CTxNavTreeCtrl::OnCmdMsg(id, ui);
}

bool CViewerTxNavTreeCtrl::HasCommandHandler(int id) const
{
    // This has to give the same answer as OnCmdMsg, or the command would be announced here and
    // then turned down.
    if (id == ID_VIDEO_PLAYER && !HasCommandFocus())
        return false;
    return CTxNavTreeCtrl::HasCommandHandler(id);
}

void CViewerTxNavTreeCtrl::OnUpdateVideoPlayer(CCmdUI& ui)
{
    // The item decides for itself, through its virtual UpdateCommandUI. With no row to act on the
    // command is off.
    if (NavTreeItems::CTreeItem* object = GetItemObject(GetCommandTarget()))
        object->UpdateCommandUI(ui);
    else
        ui.Enable(false);
}

void CViewerTxNavTreeCtrl::OnVideoPlayer()
{
    if (NavTreeItems::CTreeItem* object = GetItemObject(GetCommandTarget()))
        object->OnContextCmd(ID_VIDEO_PLAYER);
}

void CViewerTxNavTreeCtrl::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    // The point is stored before the base handler runs, because the item's OnDoubleClick compares
    // it with the link rectangle and then clears it.
    if (auto* item = dynamic_cast<NavTreeItems::CViewerTxTreeItem*>(GetItemObject(HitTest(at))))
        item->SetClickPoint(at);
    CTxNavTreeCtrl::mouseDoubleClickEvent(event);
}

// ---------------------------------------------------------------- the viewer's panel

CViewerTxNavigationPanel::CViewerTxNavigationPanel(QWidget* parent) : CWnd(parent) {}

CViewerTxNavigationPanel::~CViewerTxNavigationPanel()
{
    DeletePanes();
}

bool CViewerTxNavigationPanel::Create(QWidget* parent)
{
    setObjectName("CViewerTxNavigationPanel");
    setParent(parent);
    SetDlgCtrlID(AFX_IDW_PANE_FIRST);
    if (!CreateWnd())
        return false;
    // The transcript pane makes its tree inside its own Create, so a failure there is cleaned up
    // here and fails the whole panel.
    m_pTxPane = new CViewerTxNavigationPane;
    if (!m_pTxPane->Create(this)) {
        delete m_pTxPane;
        m_pTxPane = nullptr;
        return false;
    }
    // The events arrive only once the transcript pane exists. The video panes are still null at
    // this point, and the handlers allow for that.
    Subscribe(DrxEventType::kHistoricalVideo, kHistoricalVideoEventCode);
    Subscribe(CTabPageEvent::kType, CTabPageEvent::kDestroyed);
    Subscribe(DrxEventType::kBundle, BundleEvent::kBundleClosing);
    Subscribe(DrxEventType::kOptionsController, kOptionsChangedCode);
    show();
    return true;
}

void CViewerTxNavigationPanel::DeletePanes()
{
    // The close request may come from inside the pane (its close button,
    // its window's timer): the panes go once that call has returned.
    for (QWidget* pane : std::initializer_list<QWidget*>{m_pVideoPane, m_pClipPane}) {
        // One of the two may be null, as when the video pane's first Init fails before the clip
        // pane is made.
        if (pane != nullptr) {
            pane->hide();
            pane->deleteLater();
        }
    }
    // The pointers are cleared at once although the objects live until the event loop deletes
    // them. The next play event therefore builds a new pair and does not reuse one that is about
    // to go.
    m_pVideoPane = nullptr;
    m_pClipPane = nullptr;
}

bool CViewerTxNavigationPanel::OpenHistoricalVideoPane(const CContentId& id)
{
    // A pane that cannot be prepared leaves nothing behind; the reason is
    // shown to the user.
    try {
        // An existing pair is kept and only prepared again for the new transcript further down. A
        // new pair is initialised before its windows are made, so invalid synchronization data is
        // reported before anything appears.
        if (m_pVideoPane == nullptr && m_pClipPane == nullptr) {
            m_pVideoPane = new CHistoricalVideoPane;
            if (!m_pVideoPane->Init(id)) {
                SDLogPPDebug("CViewerTxNavigationPanel::OpenHistoricalVideoPane - HistoricalVideoPane init failed");
                MessageBoxF("%s", VideoSyncInvalidText());
                DeletePanes();
                return false;
            }
            // Connected before Create, so a change of visibility while the window is being made
            // already leads to a new layout.
            m_pVideoPane->GetVisibilitySignal().connect([this](bool) { Relayout(); });
            m_pClipPane = new CMediaClipPane;
            if (!m_pClipPane->Init(id)) {
                SDLogPPDebug("CViewerTxNavigationPanel::OpenHistoricalVideoPane - HistoricalVideoPane init failed");
                MessageBoxF("%s", VideoSyncInvalidText());
                DeletePanes();
                return false;
            }
            m_pClipPane->GetVisibilitySignal().connect([this](bool) { Relayout(); });
            if (!m_pVideoPane->Create(this) || !m_pClipPane->Create(this)) {
                SDLogPPDebug("CHistoricalVideoPane::Create failed");
                DeletePanes();
                return false;
            }
            Relayout();
        }
        // True only when both panes accept the transcript; Consume starts playback on nothing
        // less.
        if (m_pVideoPane->Init(id) && m_pClipPane->Init(id))
            return true;
        SDLogPPDebug("CHistoricalVideoPane::Init failed");
        return false;
    } catch (CSDException* caught) {
        // The panes go before the report, so nothing half-prepared is left while the user reads
        // it. The release hands the exception over to ReportSDException.
        auto exception = TakeException(caught);
        DeletePanes();
        ReportSDException(exception.release(), nullptr, true);
        return false;
    }
}

void CViewerTxNavigationPanel::ArrangePanes(int width, int height)
{
    // Visible panes are stacked from the top, hidden ones take no room and the tree gets what is
    // left. In a panel 600 high, a video pane wanting 300 and a clip pane wanting 200 start at 0
    // and 300, and the tree starts at 500 with a height of 100.
    int top = 0;
    if (m_pVideoPane != nullptr && m_pVideoPane->isVisible()) {
        const int h = std::min(m_pVideoPane->GetDesiredHeight(width, height), height);
        m_pVideoPane->setGeometry(0, 0, width, h);
        top += h;
    }
    if (m_pClipPane != nullptr && m_pClipPane->isVisible()) {
        const int h = std::min(m_pClipPane->GetDesiredHeight(width, height), height);
        m_pClipPane->setGeometry(0, top, width, h);
        top += h;
    }
    if (m_pTxPane != nullptr)
        m_pTxPane->setGeometry(0, top, width, std::max(0, height - top));
}

void CViewerTxNavigationPanel::UpdateVideoPaneVisibility()
{
    if (m_pVideoPane == nullptr)
        return;
    // The option says what should be visible and isVisible says what is; panes change only where
    // the two differ. The layout is redone in either case, which also places a pair made a moment
    // ago.
    const bool show = COptionsController::GetInstance()->GetVideoDataOptions()->ShowVideoPane;
    if (!show && m_pVideoPane->isVisible()) {
        // The stop command is sent through the frame while the pane is still visible, before it is
        // hidden.
        if (CBasePubMainFrm* frame = MainFrameOf(this))
            frame->RouteCommand(ID_VIDEO_STOP);
        if (m_pClipPane != nullptr)
            m_pClipPane->hide();
        m_pVideoPane->hide();
    } else if (show && !m_pVideoPane->isVisible()) {
        if (m_pClipPane != nullptr)
            m_pClipPane->show();
        m_pVideoPane->show();
    }
    Relayout();
}

void CViewerTxNavigationPanel::ClosePanes()
{
    if (m_pVideoPane == nullptr)
        return;
    // Once the pointers are null, the layout gives the whole panel back to the transcript tree.
    DeletePanes();
    Relayout();
}

void CViewerTxNavigationPanel::Consume(CDrxEvent* event)
{
    if (const auto* video = CQvHistoricalVideoMessageEvent::From(event)) {
        switch (video->GetKind()) {
        case EHistoricalVideoKind::kPlay: {
            const auto* play = static_cast<const CQvHistoricalVideoPlayEvent*>(video);
            // On success both pane pointers are set, which is why m_pVideoPane is used below
            // without a test. The panes are shown and laid out before playback starts.
            if (OpenHistoricalVideoPane(CContentId(0, play->GetContentId()))) {
                UpdateVideoPaneVisibility();
                m_pVideoPane->PlayVideo(play->nStartPage, play->nStartLine, play->nStartColumn, play->nEndPage,
                                        play->nEndLine, play->nEndColumn);
            }
            break;
        }
        case EHistoricalVideoKind::kClose:
            ClosePanes();
            break;
        case EHistoricalVideoKind::kNeedVideoPath:
            // The clip pane asks before it saves clips: it gets the path of
            // the media file loaded, and so does the event.
            if (m_pVideoPane != nullptr)
                if (auto* path = dynamic_cast<CQvHistoricalVideoPathEvent*>(event)) {
                    // The answer is written into the event itself, so it is cast again from the
                    // non-const pointer.
                    path->strVideoPath = m_pVideoPane->GetCurrentVideoPath();
                    if (m_pClipPane != nullptr)
                        m_pClipPane->SetCurrentVideoPath(path->strVideoPath);
                }
            break;
        default:
            break;
        }
        return;
    }
    if (auto* page = dynamic_cast<CTabPageEvent*>(event)) {
        // Only the page of the transcript being played closes the panes; closing another
        // transcript's page leaves the video running.
        if (m_pVideoPane != nullptr && m_pClipPane != nullptr && page->nPageKind == 0 &&
            m_pVideoPane->IsPlaying(page->strContentId))
            ClosePanes();
        return;
    }
    if (event->GetType() == DrxEventType::kBundle && event->GetCode() == BundleEvent::kBundleClosing) {
        ClosePanes();
        return;
    }
    if (auto* options = dynamic_cast<COptionsControllerEvent*>(event))
        if (options->GetKind() == 2)
            UpdateVideoPaneVisibility();
}

bool CViewerTxNavigationPanel::OnCmdMsg(int id, CCmdUI* ui)
{
    SDLogPPDebugF("OnCmdMsg(%d)", id);
    // The order sets the precedence: the first target to return true ends the routing, so the
    // video pane is asked before the transcript tree. Null panes are passed over.
    for (CCmdTarget* target : std::initializer_list<CCmdTarget*>{m_pVideoPane, m_pClipPane, m_pTxPane})
        if (target != nullptr && target->OnCmdMsg(id, ui))
            return true;
    return CWnd::OnCmdMsg(id, ui);
}

bool CViewerTxNavigationPanel::HasCommandHandler(int id) const
{
    // The list and its order match OnCmdMsg; a pane added to one has to be added to the other.
    for (const CCmdTarget* target : std::initializer_list<const CCmdTarget*>{m_pVideoPane, m_pClipPane, m_pTxPane})
        if (target != nullptr && target->HasCommandHandler(id))
            return true;
    return CWnd::HasCommandHandler(id);
}

void CViewerTxNavigationPanel::resizeEvent(QResizeEvent* event)
{
    CWnd::resizeEvent(event);
    ArrangePanes(event->size().width(), event->size().height());
}

void CViewerTxNavigationPanel::focusInEvent(QFocusEvent* event)
{
    CWnd::focusInEvent(event);
    // The pane passes the focus on to its tree, so the keyboard ends up on the rows.
    if (m_pTxPane != nullptr)
        m_pTxPane->setFocus(event->reason());
}

std::optional<CContentId> CViewerTxNavigationPanel::GetSelectedTranscript()
{
    // Before Create has succeeded there is no pane, and so no selection.
    return m_pTxPane != nullptr ? m_pTxPane->GetSelectedTranscript() : std::nullopt;
}
