/*
 * Shows a transcript's video clips in a collapsible pane with a caption bar, a toolbar and a
 * sortable list, and turns the user's commands into edits, stored rows and play or selection
 * events. Viewer selection events arrive in Consume and set the ranges a new clip is made from.
 * Each row owns its clip, while m_records holds bare row pointers in store order, which a sort of
 * the list does not touch. Changes go through StoreRows, StoreRemovals or StoreDescriptions, which
 * write only the affected entries while list and store agree and fall back to the whole list after
 * a failed write. Create must run before there are rows to change, and LoadClips decides whether
 * writing is allowed.
 */
#include "video/ui/mediaclippane.h"

#include "base/sdlogger.h"
#include "adapters/ui/cmdids.h"
#include "txview/viewerselection.h"
#include "util/messagebox.h"
#include "util/ui/dialoghelpers.h"
#include "util/ui/messagebox.h"
#include "util/ui/qttext.h"
#include "video/cliparchiver.h"
#include "video/historicalvideoevents.h"
#include "video/ui/clipsave.h"
#include "video/ui/videoservices.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <initializer_list>

namespace {

constexpr int kClipPaneId = AFX_IDW_PANE_FIRST + 2;
constexpr int kClipHeaderId = AFX_IDW_PANE_FIRST;
constexpr int kClipToolBarId = AFX_IDW_TOOLBAR;
// These heights depend on each other: the caption runs from 10 for 19 pixels and so ends at 29,
// the collapsed height, where OnPaint draws a line. The toolbar starts just below it at 30. Change
// them together, with the 30, 31 and 32 in Layout and OnPaint.
constexpr int kClipCaptionTop = 10;
constexpr int kClipCaptionHeight = 19;
constexpr int kClipToolBarTop = 30;
constexpr int kClipCollapsedHeight = 29;
constexpr int kClipLocationWidth = 125;
constexpr int kClipDescriptionWidth = 280;
// The hex forms in these two notes have blue in the high byte: 0xFFD2AF is red 175, green 210,
// blue 255.
const QColor kClipCaptionLine(175, 210, 255);  // 0xFFD2AF
const QColor kClipListEdge(101, 147, 207);     // 0xCF9365

constexpr const char* kNewClipDescription = "New video clip";
constexpr const char* kStoreFailedText =
    "The video clips could not be saved. The changes stay in the list and are saved again with the next change "
    "or when the video is closed.";


// The commands the program's menus have too (Edit > Properties, the
// transcript's Save As).
bool IsSharedCommand(int id)
{
    // The pane takes these two ids from the general command route only while the focus is inside
    // it, so that the menus can still reach the transcript with them. A new command that a menu
    // shares belongs here too.
    return id == ID_EDIT_PROPERTIES || id == ID_TX_SAVE_AS;
}

std::string RangeCaption(const char* title, const CTranscriptRange& range)
{
    char text[160];
    std::snprintf(text, sizeof text, "%s: %d:%d - %d:%d", title, static_cast<int>(range.GetStart().GetPage()),
                  static_cast<int>(range.GetStart().GetLine()), static_cast<int>(range.GetEnd().GetPage()),
                  static_cast<int>(range.GetEnd().GetLine()));
    return text;
}

// The range the Location column shows: the printed pages, or the page
// indices counted from 1 when the printed numbers were not available.
CTranscriptRange ShownRange(const CVideoClipForUI& clip)
{
    if (!IsEmptyRange(clip.GetDisplayRange()))
        return clip.GetDisplayRange();
    const CTranscriptRange& range = clip.GetClipRange();
    if (IsEmptyRange(range))
        return range;
    const CTranscriptPoint& a = range.GetStart();
    const CTranscriptPoint& b = range.GetEnd();
    return CTranscriptRange(CTranscriptPoint(a.GetPage() + 1, a.GetLine(), a.GetColumn()),
                            CTranscriptPoint(b.GetPage() + 1, b.GetLine(), b.GetColumn()));
}

}  // namespace

// ---- caption bar ------------------------------------------------------------

int CMediaClipHeader::Create(QWidget* parent, unsigned)
{
    return CreateCaption(parent, kClipHeaderId, "CMediaClipHeader", QStringLiteral(" Video Clips   "));
}

// ---- toolbar ------------------------------------------------------------------

CMediaClipCmdToolBar::CMediaClipCmdToolBar() : CToolBar(nullptr) {}

// Answers 1 on success and 0 when the window cannot be made. The buttons have no target yet at
// that point; the pane sets the router after this call.
int CMediaClipCmdToolBar::Create(QWidget* parent)
{
    setParent(parent);
    SetDlgCtrlID(kClipToolBarId);
    setObjectName("CMediaClipCmdToolBar");
    if (!CreateWnd()) {
        SDLOG_DEBUG("Unable to create CMediaClipCmdToolBar");
        return 0;
    }
    StylePaneToolBar(*this);
    QStyle* s = style();
    // The order here is the order of the buttons on the bar. The ids must be ones the pane's
    // message map handles, since the buttons are routed to that map.
    const struct {
        int id;
        const char* text;
        QStyle::StandardPixmap image;
    } buttons[] = {
        {ID_CLIP_NEW, "New Clip", QStyle::SP_FileIcon},
        {ID_EDIT_PROPERTIES, "Properties", QStyle::SP_FileDialogDetailedView},
        {ID_CLIP_REMOVE, "Remove Clip", QStyle::SP_TrashIcon},
        {ID_CLIP_PLAY, "Play Clip", QStyle::SP_MediaPlay},
        {ID_TX_SAVE_AS, "Save As", QStyle::SP_DialogSaveButton},
    };
    for (const auto& button : buttons) {
        QAction* action = AddCommand(button.id, button.text);
        action->setIcon(s->standardIcon(button.image));
        m_buttons.push_back(action);
    }
    show();
    return 1;
}

// Looks the action up by its command id among those Create kept; null for an id without a button,
// or before Create has run.
QAction* CMediaClipCmdToolBar::GetButton(int id) const
{
    for (QAction* action : m_buttons)
        if (CommandIdOfAction(action) == id)
            return action;
    return nullptr;
}

// The width is ignored because the buttons never wrap here. Layout, GetDesiredHeight and OnPaint
// all take the bar's height from this method, which keeps the list, the pane and the drawn lines
// in step.
int CMediaClipCmdToolBar::HeightForWidth(int) const
{
    // A bar docked across the pane takes one row of buttons, as tall as its
    // hint allows within its own bounds.
    return std::clamp(sizeHint().height(), minimumHeight(), maximumHeight());
}

// ---- list -------------------------------------------------------------------

CReportMediaListItem::CReportMediaListItem() = default;

CReportMediaListItem::~CReportMediaListItem() = default;

// The row takes ownership. A null clip leaves the old texts standing; ReleaseClip is the way to
// empty a row.
void CReportMediaListItem::SetClip(std::unique_ptr<CVideoClipForUI> clip)
{
    m_pClip = std::move(clip);
    if (m_pClip)
        RefreshFromClip(*m_pClip);
}

// Destroys the clip, so pointers that GetClip or GetSelectedClips gave out for this row are dead
// afterwards. The row itself stays in the list until it is deleted.
void CReportMediaListItem::ReleaseClip()
{
    setText(0, QString());
    setText(1, QString());
    m_pClip.reset();
}

// Kept apart from RefreshFromClip because an edit changes the description alone; the location text
// of a clip is set once, when the row gets it.
void CReportMediaListItem::RefreshDescription(const CVideoClipForUI& clip)
{
    setText(1, ToQString(clip.GetDescription()));
}

void CReportMediaListItem::RefreshFromClip(const CVideoClipForUI& clip)
{
    setText(0, ToQString(clip.GetLocationText()));
    RefreshDescription(clip);
}

bool CReportMediaListItem::operator<(const QTreeWidgetItem& other) const
{
    // Without a tree the row compares as if by Location. The range order applies to column 0 with
    // a clip on both sides; the Description column, foreign items and emptied rows fall back to
    // the base class's comparison.
    const int column = treeWidget() != nullptr ? treeWidget()->sortColumn() : 0;
    const auto* row = dynamic_cast<const CReportMediaListItem*>(&other);
    if (column != 0 || row == nullptr || m_pClip == nullptr || row->m_pClip == nullptr)
        return QTreeWidgetItem::operator<(other);
    // "5:7 - 5:12" before "143:7 - 143:12": by the range, not its text.
    const CTranscriptRange a = ShownRange(*m_pClip);
    // Both sides go through ShownRange, so the order follows the numbers the user sees. Equal
    // starts are settled by the end: 12:3 - 12:9 comes before 12:3 - 12:20, which a text
    // comparison would reverse.
    const CTranscriptRange b = ShownRange(*row->m_pClip);
    if (a.GetStart() != b.GetStart())
        return a.GetStart() < b.GetStart();
    return a.GetEnd() < b.GetEnd();
}

void CPubXTPReportPaintManager::Apply(QTreeWidget& list)
{
    QPalette palette = list.palette();
    palette.setColor(QPalette::Highlight, kClipCaptionLine);
    // Selected rows keep the normal text colour, as the highlight is a pale blue on which the
    // usual light highlighted text would be hard to read.
    palette.setColor(QPalette::HighlightedText, palette.color(QPalette::Text));
    palette.setColor(QPalette::AlternateBase, kPaneBarColour);
    list.setPalette(palette);
    QPalette header = list.header()->palette();
    header.setColor(QPalette::Button, kPaneBarColour);
    header.setColor(QPalette::Window, kPaneBarColour);
    list.header()->setPalette(header);
}

CMediaClipList::CMediaClipList() = default;

// Answers the rows in the order the list shows them, which after a click on a column header
// differs from m_records. Indices into this result must not be used as store positions.
std::vector<CReportMediaListItem*> CMediaClipList::Rows() const
{
    std::vector<CReportMediaListItem*> rows;
    for (int i = 0; i < topLevelItemCount(); ++i)
        if (auto* row = dynamic_cast<CReportMediaListItem*>(topLevelItem(i)))
            rows.push_back(row);
    return rows;
}

// ---- the clip dialog ------------------------------------------------------------

CCreateClipDialog::CCreateClipDialog(QWidget* parent) : CDialog(parent)
{
    SetDlgCtrlID(IDD_CREATE_CLIP);
    setObjectName("CCreateClipDialog");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Description"), this));
    m_pEdit = new QLineEdit(this);
    SetControlId(m_pEdit, IDC_CLIP_DESCRIPTION);
    // The store keeps no longer text.
    m_pEdit->setMaxLength(static_cast<int>(CVideoClipForUIArchiver::kMaxDescriptionChars));
    m_pEdit->setMinimumWidth(320);
    layout->addWidget(m_pEdit);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    QObject::connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    m_strCaption = "Create Video Clip";
}

// Only keeps the values; DoModal puts them into the window through OnInitDialog. Call it before
// DoModal, or the dialog opens with its default caption and the description it last held.
void CCreateClipDialog::SetClipInfo(const CTranscriptRange& range, const std::string& description, bool create)
{
    m_strCaption = RangeCaption(create ? "Create Video Clip" : "Edit Video Clip", range);
    m_strDescription = description;
}

void CCreateClipDialog::OnInitDialog()
{
    setWindowTitle(ToQString(m_strCaption));
    m_pEdit->setText(ToQString(m_strDescription));
    // The proposed text is selected whole, so that typing replaces it at once.
    m_pEdit->selectAll();
    m_pEdit->setFocus();
}

// The edited text is taken over on OK alone. After a cancel GetDescription would still give the
// text from SetClipInfo, so callers have to check the result first.
int CCreateClipDialog::DoModal()
{
    OnInitDialog();
    const int result = RunModal(*this);
    if (result == QDialog::Accepted)
        m_strDescription = FromQString(m_pEdit->text());
    return result;
}

// ---- pane -------------------------------------------------------------------

// The toolbar's buttons reach the pane's own commands, whatever has the
// focus.
class CMediaClipPane::CToolBarTarget : public CCmdTarget {
public:
    explicit CToolBarTarget(CMediaClipPane& pane) : m_pane(pane) {}
    // Names CWnd's version on purpose: the pane's own override would refuse Properties and Save As
    // while the focus is in the transcript, and it asks the toolbar first. A click on the pane's
    // button must work wherever the focus is.
    bool OnCmdMsg(int id, CCmdUI* ui) override { return m_pane.CWnd::OnCmdMsg(id, ui); }
    bool HasCommandHandler(int id) const override { return m_pane.CWnd::HasCommandHandler(id); }

private:
    CMediaClipPane& m_pane;
};

QV_BEGIN_MESSAGE_MAP(CMediaClipPane, CWnd)
    QV_ON_COMMAND(ID_CLIP_NEW, OnNewClip)
    QV_ON_UPDATE_COMMAND(ID_CLIP_NEW, OnUpdateNewClip)
    QV_ON_COMMAND(ID_EDIT_PROPERTIES, OnEditClip)
    QV_ON_UPDATE_COMMAND(ID_EDIT_PROPERTIES, OnUpdateEditClip)
    QV_ON_COMMAND(ID_CLIP_REMOVE, OnRemoveClip)
    QV_ON_UPDATE_COMMAND(ID_CLIP_REMOVE, OnUpdateRemoveClip)
    QV_ON_COMMAND(ID_CLIP_PLAY, OnPlayClip)
    QV_ON_UPDATE_COMMAND(ID_CLIP_PLAY, OnUpdatePlayClip)
    QV_ON_COMMAND(ID_TX_SAVE_AS, OnSaveAs)
    QV_ON_UPDATE_COMMAND(ID_TX_SAVE_AS, OnUpdateSaveAs)
QV_END_MESSAGE_MAP()

CMediaClipPane::CMediaClipPane()
    : m_pToolBarTarget(std::make_unique<CToolBarTarget>(*this)),
      m_toolBarRouter([this] { return std::vector<CCmdTarget*>{m_pToolBarTarget.get()}; })
{
    // Subscribed from construction on, before there is a window, so a selection made before Create
    // is already known when New Clip is first asked about.
    Subscribe(kViewerSelectionEvent, kViewerTextSelected);
    Subscribe(kViewerSelectionEvent, kViewerSelectionCleared);
    RegisterEvent(DrxEventType::kHistoricalVideo, kHistoricalVideoEventCode);
}

CMediaClipPane::~CMediaClipPane()
{
    SDLOG_DEBUG(__PRETTY_FUNCTION__);
    // Every change was stored as it was made; the whole list once more at
    // the end, so that one a failed write kept back reaches the store.
    if (m_bLoaded && !SaveClips())
        SDLogPPErrorF("The video clips of transcript %s were not saved when the pane closed.",
                      m_contentId.GetIdText().c_str());
    // The header and outside listeners are cut off before the parts go, so nothing calls Layout or
    // reports a visibility change on a half-destroyed pane. The save above has to come first, as
    // it reads m_records, which is cleared next.
    m_headerConnection.disconnect();
    m_visibilitySignal.disconnect_all_slots();
    // The parts go before the router their buttons run through.
    m_records.clear();
    // Deleted here and not left to Qt: the widget base class deletes its children only after this
    // class's members, among them the router and its target, are gone.
    delete m_pToolBar;
    m_pToolBar = nullptr;
    delete m_pList;
    m_pList = nullptr;
    delete m_pHeader;
    m_pHeader = nullptr;
}

bool CMediaClipPane::Init(CContentId id)
{
    SDLOG_DEBUG(__PRETTY_FUNCTION__);
    // True only when a list already exists and the id differs. For an Init before Create there is
    // nothing to replace, and Create loads the clips itself.
    const bool another = m_pList != nullptr && id.GetIdText() != m_contentId.GetIdText();
    if (another && m_bLoaded && !m_bStoreInStep)
        StoreWhole();  // the old transcript's list, before the new one's comes in
    // The save above writes under m_contentId, so the id may change only after it; the other way
    // round, the old transcript's clips would be written over the new one's.
    m_contentId = id;
    const bool opened = m_document.Open(id);
    if (another) {
        // The remembered selection belongs to the old transcript. Left in place, it would let New
        // Clip make a clip of the new transcript from the old one's lines.
        m_selectionRange = CTranscriptRange();
        m_displayRange = CTranscriptRange();
        LoadClips();
    }
    return opened;
}

bool CMediaClipPane::Create(QWidget* parent, unsigned)
{
    SDLOG_DEBUG(__PRETTY_FUNCTION__);
    setObjectName("CMediaClipPane");
    setParent(parent);
    SetDlgCtrlID(kClipPaneId);
    const auto options = VideoServices().GetVideoDataOptions(false);
    // The pane is shown when there are no options at all, and otherwise as they say.
    setVisible(!options || options->ShowVideoPane);
    if (!CreateWnd())
        return false;

    m_pList = new CMediaClipList;
    m_pList->setParent(this);
    m_pList->setObjectName("CMediaClipList");
    m_pList->SetDlgCtrlID(IDC_CLIP_LIST);
    if (!m_pList->CreateWnd())
        return false;
    // Column 0 is Location and column 1 Description; the rows' setText calls and the sort in
    // operator< rely on these numbers.
    m_pList->setColumnCount(2);
    m_pList->setHeaderLabels({QStringLiteral("Location"), QStringLiteral("Description")});
    m_pList->setColumnWidth(0, kClipLocationWidth);
    m_pList->setColumnWidth(1, kClipDescriptionWidth);
    m_pList->setRootIsDecorated(false);
    m_pList->setUniformRowHeights(true);
    m_pList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_pList->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Sortable by a click on a column; unsorted until then, in the order
    // the clips were made.
    m_pList->header()->setSortIndicator(-1, Qt::AscendingOrder);
    // Turning sorting on sorts at once by the indicator's column, so the indicator has to be set
    // to no column before this line.
    m_pList->setSortingEnabled(true);
    CPubXTPReportPaintManager::Apply(*m_pList);
    QObject::connect(m_pList, &QTreeWidget::clicked, this, [this](const QModelIndex&) { OnListClick(); });
    QObject::connect(m_pList, &QTreeWidget::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.isValid())
            OnListDoubleClick(index.row(), index.column());
    });

    m_pToolBar = new CMediaClipCmdToolBar;
    if (!m_pToolBar->Create(this))
        return false;
    m_pToolBar->SetRouter(&m_toolBarRouter);

    // The header is made last. Layout returns at once while m_pHeader is null, so resize events
    // during the steps above do not lay out a pane that is only partly built.
    m_pHeader = new CMediaClipHeader;
    m_headerConnection = m_pHeader->m_signal.connect([this](bool expanded) { OnVideoVisibleChanged(expanded); });
    if (!m_pHeader->Create(this))
        return false;

    LoadClips();
    Layout(width(), height());
    return true;
}

// Answers 0 before Create has made the list and 29 when collapsed. Expanded, a width of 400 gives
// 3 * 400 / 4 + 30 = 330, plus the toolbar's height.
int CMediaClipPane::GetDesiredHeight(int width, int) const
{
    if (m_pList == nullptr)
        return 0;
    if (!m_bExpanded)
        return kClipCollapsedHeight;
    int height = (3 * width) / 4 + kClipToolBarTop;
    if (m_pToolBar != nullptr)
        height += m_pToolBar->HeightForWidth(width);
    return height;
}

void CMediaClipPane::Layout(int cx, int cy)
{
    if (m_pHeader == nullptr)
        return;
    m_pHeader->setGeometry(0, kClipCaptionTop, cx, kClipCaptionHeight);
    m_pHeader->update();
    if (!m_bExpanded) {
        // Collapsed, the pane shows the caption alone. The parts are hidden, not destroyed, so the
        // rows and the selection are still there when it is expanded again.
        for (QWidget* part : std::initializer_list<QWidget*>{m_pList, m_pToolBar})
            if (part != nullptr)
                part->hide();
        update();
        return;
    }
    int barHeight = 0;
    int barWidth = cx;
    if (m_pToolBar != nullptr) {
        m_pToolBar->show();
        barHeight = m_pToolBar->HeightForWidth(cx);
        m_pToolBar->setGeometry(0, kClipToolBarTop, barWidth, barHeight);
        m_pToolBar->update();
    }
    if (m_pList != nullptr) {
        m_pList->show();
        // The list starts 32 below the bar's height: 30 for the caption area and 2 for the lines
        // OnPaint draws above it. With a bar of 26 and a pane of 400 the list gets top 58 and
        // height 342; a pane too short for it gets height 0 instead of a negative one.
        m_pList->setGeometry(0, barHeight + 32, barWidth, std::max(0, cy - barHeight - 32));
        m_pList->viewport()->update();
    }
    update();
}

void CMediaClipPane::OnVideoVisibleChanged(bool visible)
{
    // The flag is set before Layout reads it, and listeners are told last, so one that asks
    // GetDesiredHeight in answer already gets the new height.
    m_bExpanded = visible;
    Layout(width(), height());
    m_visibilitySignal(visible);
}

bool CMediaClipPane::FocusInside() const
{
    const QWidget* focus = QApplication::focusWidget();
    return focus != nullptr && (focus == this || isAncestorOf(focus));
}

bool CMediaClipPane::OnCmdMsg(int id, CCmdUI* ui)
{
    // The child parts are asked before the pane, null ones skipped as they may not exist yet. The
    // focus test comes after them and guards only the pane's own handlers.
    for (CCmdTarget* part : std::initializer_list<CCmdTarget*>{m_pHeader, m_pToolBar, m_pList})
        if (part != nullptr && part->OnCmdMsg(id, ui))
            return true;
    if (IsSharedCommand(id) && !FocusInside())
        return false;
    return CWnd::OnCmdMsg(id, ui);
}

bool CMediaClipPane::HasCommandHandler(int id) const
{
    // Must stay the same test as in OnCmdMsg, or the pane would claim a handler for a command it
    // then turns down.
    if (IsSharedCommand(id) && !FocusInside())
        return false;
    return CWnd::HasCommandHandler(id);
}

void CMediaClipPane::Consume(CDrxEvent* event)
{
    const auto* selection = dynamic_cast<const CViewerSelectionEvent*>(event);
    if (selection == nullptr || selection->GetType() != kViewerSelectionEvent)
        return;
    // Another transcript's tab: its lines are not this video's.
    if (selection->m_strContentId != m_contentId.GetIdText())
        return;
    if (selection->GetCode() == kViewerTextSelected) {
        // Two forms of one selection are kept: the first locates video and becomes the clip's
        // range, the second holds the printed numbers for the caption and the Location column.
        // They are set and cleared together so that they always describe the same lines.
        m_selectionRange = CTranscriptRange(selection->m_start, selection->m_end);
        m_displayRange = CTranscriptRange(selection->m_startNumbered, selection->m_endNumbered);
    } else if (selection->GetCode() == kViewerSelectionCleared) {
        m_selectionRange = CTranscriptRange();
        m_displayRange = CTranscriptRange();
    }
}

// ---- the list and the store -----------------------------------------------

void CMediaClipPane::AppendRow(const CVideoClipForUI& clip)
{
    auto* row = new CReportMediaListItem;
    // The clip is set before the row joins the list, since a sorted list may compare the new row
    // straight away. The list owns the row and may show it anywhere; its place in m_records is its
    // place in the store.
    row->SetClip(std::make_unique<CVideoClipForUI>(clip));
    m_pList->addTopLevelItem(row);
    m_records.push_back(row);
}

void CMediaClipPane::LoadClips()
{
    SDLOG_DEBUG(__PRETTY_FUNCTION__);
    if (m_pList == nullptr)
        return;
    // Clearing the list deletes the rows, which leaves the pointers in m_records dangling until
    // the next line drops them; nothing may use m_records in between.
    m_pList->clear();
    m_records.clear();
    std::vector<CVideoClipForUI> clips;
    CVideoClipForUIArchiver archiver;
    const bool loaded = archiver.LoadClips(clips, m_contentId.GetIdText());
    // Whatever was read is shown even when the load failed; m_bLoaded then keeps it from being
    // written back.
    for (const CVideoClipForUI& clip : clips)
        AppendRow(clip);
    DeselectAll();
    m_pList->viewport()->update();
    // A store that could not be read is left as it is: no change and not
    // the pane's end may write a list that lacks what it holds.
    m_bLoaded = loaded;
    // Keys past a gap in the numbers would come back with the next added
    // clip: the next change writes the whole list.
    m_bStoreInStep = loaded && CVideoClipForUIArchiver::IsDense(m_contentId.GetIdText(), clips.size());
    m_bStoreFailureShown = false;
}

bool CMediaClipPane::SaveClips()
{
    SDLOG_DEBUG(__PRETTY_FUNCTION__);
    CVideoClipForUIArchiver archiver;
    // Writes the whole list and touches no flags. The destructor can therefore call it and log a
    // failure, where StoreWhole would open a message box.
    return archiver.SaveClips(GetClips(), m_contentId.GetIdText());
}

std::vector<CVideoClipForUI> CMediaClipPane::GetClips() const
{
    // Copies in m_records order, which makes a clip's index here its store position as long as no
    // row has lost its clip.
    std::vector<CVideoClipForUI> clips;
    clips.reserve(m_records.size());
    for (const CReportMediaListItem* row : m_records)
        if (row->GetClip() != nullptr)
            clips.push_back(*row->GetClip());
    return clips;
}

size_t CMediaClipPane::StoreIndexOf(const CVideoClipForUI* clip) const
{
    // Compares addresses, not contents, so two clips with the same range and text are kept apart.
    // A clip that is not found gives the number of records, which is no valid index.
    for (size_t i = 0; i < m_records.size(); ++i)
        if (m_records[i]->GetClip() == clip)
            return i;
    return m_records.size();
}

void CMediaClipPane::AfterStore(bool stored)
{
    // A failed write marks the store as out of step, which turns the next change into a write of
    // the whole list and so carries the lost change along. The user is told at the first failure
    // of a row; a success or a fresh load arms the message again.
    m_bStoreInStep = stored;
    if (stored) {
        m_bStoreFailureShown = false;
        return;
    }
    if (!m_bStoreFailureShown) {
        m_bStoreFailureShown = true;
        MessageBoxTypeF(kMbOk | kMbIconExclamation, "%s", kStoreFailedText);
    }
}

void CMediaClipPane::StoreWhole()
{
    // When the store was never read, nothing is written and this counts as a failure, so the user
    // learns that the change was not kept.
    AfterStore(m_bLoaded && SaveClips());
}

void CMediaClipPane::StoreRows(size_t first, size_t storedCount)
{
    // Writing single rows relies on the store holding exactly the list before this change.
    // storedCount is that earlier number of clips, while GetClips already includes the change.
    if (!m_bLoaded || !m_bStoreInStep) {
        StoreWhole();
        return;
    }
    CVideoClipForUIArchiver archiver;
    AfterStore(archiver.StoreRows(GetClips(), m_contentId.GetIdText(), first, storedCount));
}

void CMediaClipPane::StoreRemovals(const std::vector<size_t>& removed, size_t storedCount)
{
    // Nothing removed means nothing to write, not even a pending whole list. The positions in
    // removed refer to the list before the removal, in ascending order; the rows themselves are
    // gone from m_records by now, so the whole-list path needs no positions.
    if (removed.empty())
        return;
    if (!m_bLoaded || !m_bStoreInStep) {
        StoreWhole();
        return;
    }
    CVideoClipForUIArchiver archiver;
    AfterStore(archiver.StoreRemovals(m_contentId.GetIdText(), removed, storedCount));
}

void CMediaClipPane::StoreDescriptions(const std::vector<size_t>& indices)
{
    if (!m_bLoaded || !m_bStoreInStep) {
        StoreWhole();
        return;
    }
    CVideoClipForUIArchiver archiver;
    AfterStore(archiver.StoreDescriptions(GetClips(), m_contentId.GetIdText(), indices));
}

void CMediaClipPane::AddClip(const CTranscriptRange& clipRange, const CTranscriptRange& displayRange,
                             const std::string& description)
{
    SDLOG_DEBUG(__PRETTY_FUNCTION__);
    if (m_pList == nullptr)
        return;
    // Counted before the row is added: with three clips stored, the new one gets index 3 and the
    // store is told it held 3 before.
    const size_t stored = m_records.size();
    AppendRow(CVideoClipForUI(clipRange, displayRange, description));
    StoreRows(stored, stored);
    m_pList->setFocus();
    DeselectAll();
}

std::vector<CVideoClipForUI*> CMediaClipPane::GetSelectedClips() const
{
    // The pointers belong to the rows and last until a row is released or the list is reloaded.
    // Their order is the list's selection order, not the store's; StoreIndexOf gives the store
    // position.
    std::vector<CVideoClipForUI*> clips;
    if (m_pList == nullptr)
        return clips;
    for (QTreeWidgetItem* item : m_pList->selectedItems())
        if (auto* row = dynamic_cast<CReportMediaListItem*>(item))
            if (row->GetClip() != nullptr)
                clips.push_back(row->GetClip());
    return clips;
}

void CMediaClipPane::DeselectAll()
{
    if (m_pList != nullptr)
        m_pList->clearSelection();
}

void CMediaClipPane::RefreshRow(const CVideoClipForUI* clip)
{
    for (CReportMediaListItem* row : m_records)
        if (row->GetClip() == clip)
            row->RefreshDescription(*clip);
}

// ---- commands -----------------------------------------------------------------

void CMediaClipPane::OnUpdateNewClip(CCmdUI& ui)
{
    ui.Enable(!IsEmptyRange(m_selectionRange));
}

void CMediaClipPane::OnUpdateEditClip(CCmdUI& ui)
{
    ui.Enable(!GetSelectedClips().empty());
}

void CMediaClipPane::OnUpdateRemoveClip(CCmdUI& ui)
{
    ui.Enable(!GetSelectedClips().empty());
}

void CMediaClipPane::OnUpdatePlayClip(CCmdUI& ui)
{
    // Playing needs exactly one clip, whereas Edit, Remove and Save As accept several.
    ui.Enable(GetSelectedClips().size() == 1);
}

void CMediaClipPane::OnUpdateSaveAs(CCmdUI& ui)
{
    ui.Enable(!GetSelectedClips().empty());
}

void CMediaClipPane::OnNewClip()
{
    SDLOG_DEBUG(__PRETTY_FUNCTION__);
    const CVideoLocation& first = m_document.GetFirstVideoLocation();
    const CVideoLocation& last = m_document.GetLastVideoLocation();
    const int32_t startPage = static_cast<int32_t>(m_selectionRange.GetStart().GetPage());
    const int32_t startLine = static_cast<int32_t>(m_selectionRange.GetStart().GetLine());
    const int32_t endPage = static_cast<int32_t>(m_selectionRange.GetEnd().GetPage());
    const int32_t endLine = static_cast<int32_t>(m_selectionRange.GetEnd().GetLine());
    // The selection holds line numbers, the points line indices: the
    // synchronised lines' numbers are one more.
    const int32_t firstLine = first.nLine + 1;
    const int32_t lastLine = last.nLine + 1;
    if (startPage < first.nPage || (startPage == first.nPage && startLine < firstLine)) {
        MessageBoxF("%s", "The begining of the selection does not have corresponding video sync information.");
        // Forgetting the refused selection also disables New Clip until the user selects again.
        // Cancelling the description dialog further down keeps the selection, so the command can
        // be repeated.
        m_selectionRange = CTranscriptRange();
        return;
    }
    if (endPage > last.nPage || (endPage == last.nPage && endLine > lastLine)) {
        MessageBoxF("%s", "The end of the selection does not have corresponding video sync information.");
        m_selectionRange = CTranscriptRange();
        return;
    }
    const CVideoLocation& begin = m_document.GetVideoLocation(startPage, startLine, 0);
    const CVideoLocation& end = m_document.GetVideoLocation(endPage, endLine, 0);
    // The question is asked only when start and end lie in different sources; any answer but Yes
    // drops the selection.
    if (begin.nSourceIndex != end.nSourceIndex &&
        MessageBoxTypeF(kMbYesNo | kMbIconQuestion, "%s",
                        "The selected text spans more than one video file.  The clip will stop at the end of the "
                        "first video.  Would you like to continue?") != kIdYes) {
        m_selectionRange = CTranscriptRange();
        return;
    }
    CCreateClipDialog dialog(this);
    dialog.SetClipInfo(m_displayRange, kNewClipDescription, true);
    if (dialog.DoModal() != QDialog::Accepted)
        return;
    AddClip(m_selectionRange, m_displayRange, dialog.GetDescription());
}

void CMediaClipPane::OnEditClip()
{
    SDLOG_DEBUG(__PRETTY_FUNCTION__);
    const std::vector<CVideoClipForUI*> clips = GetSelectedClips();
    if (clips.empty())
        return;
    // The dialog proposes the description the clips share: "A" and "A" give "A", "A" and "B" give
    // an empty box. Once emptied the text stays empty, whatever the remaining clips hold.
    std::string description = clips.front()->GetDescription();
    for (const CVideoClipForUI* clip : clips)
        if (clip->GetDescription() != description)
            description.clear();
    // One clip: its printed pages, as the Location column and New Clip show.
    const CTranscriptRange range = clips.size() == 1 ? ShownRange(*clips.front()) : CTranscriptRange();
    CCreateClipDialog dialog(this);
    dialog.SetClipInfo(range, description, false);
    if (dialog.DoModal() != QDialog::Accepted)
        return;
    // The selection is read afresh after the dialog, and each selected clip gets the entered text,
    // even an empty one.
    ApplyDescription(dialog.GetDescription());
}

void CMediaClipPane::ApplyDescription(const std::string& description)
{
    std::vector<size_t> indices;
    // The selected clips are collected once before the loop, so a row that moves because the list
    // is sorted by description does not disturb it. Indices come from m_records and are unaffected
    // by such a move.
    for (CVideoClipForUI* clip : GetSelectedClips()) {
        clip->SetDescription(description);
        RefreshRow(clip);
        indices.push_back(StoreIndexOf(clip));
    }
    if (m_pList != nullptr)
        m_pList->viewport()->update();
    if (!indices.empty())
        StoreDescriptions(indices);
}

void CMediaClipPane::OnRemoveClip()
{
    SDLOG_DEBUG(__PRETTY_FUNCTION__);
    if (m_pList == nullptr)
        return;
    std::vector<CReportMediaListItem*> rows;
    for (QTreeWidgetItem* item : m_pList->selectedItems())
        if (auto* row = dynamic_cast<CReportMediaListItem*>(item))
            rows.push_back(row);
    if (rows.empty())
        return;
    if (MessageBoxTypeF(kMbYesNo, "Remove the selected video clip%s", rows.size() > 1 ? "s?" : "?") != kIdYes)
        return;
    // The count and the positions are taken before anything is erased. Of five clips with the
    // second and fourth selected, removed is 1 and 3 with a count of 5; taken during the erasing,
    // the fourth would already have become 2.
    const size_t storedCount = m_records.size();
    std::vector<size_t> removed;
    for (CReportMediaListItem* row : rows) {
        const auto record = std::find(m_records.begin(), m_records.end(), row);
        if (record != m_records.end())
            removed.push_back(static_cast<size_t>(record - m_records.begin()));
    }
    // The selection's order need not follow the store's, so the positions are put in ascending
    // order for StoreRemovals.
    std::sort(removed.begin(), removed.end());
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        CReportMediaListItem* row = *it;
        const auto record = std::find(m_records.begin(), m_records.end(), row);
        // The record goes before the row is deleted, so m_records never points to a deleted row.
        if (record != m_records.end())
            m_records.erase(record);
        row->ReleaseClip();
        delete row;  // takes it out of the list
    }
    m_pList->viewport()->update();
    StoreRemovals(removed, storedCount);
}

void CMediaClipPane::OnPlayClip()
{
    SDLOG_DEBUG(__PRETTY_FUNCTION__);
    const std::vector<CVideoClipForUI*> clips = GetSelectedClips();
    if (clips.empty())
        return;
    // Copied, so the range holds even if a listener to the selection event changes the list before
    // the video is played. A double click arrives here without the one-clip check of
    // OnUpdatePlayClip; with several selected, the first is played.
    const CTranscriptRange range = clips.front()->GetClipRange();
    SendClipSelection(range);
    PlayVideo(static_cast<int32_t>(range.GetStart().GetPage()), static_cast<int32_t>(range.GetStart().GetLine()),
              static_cast<int32_t>(range.GetStart().GetColumn()), static_cast<int32_t>(range.GetEnd().GetPage()),
              static_cast<int32_t>(range.GetEnd().GetLine()), static_cast<int32_t>(range.GetEnd().GetColumn()));
}

void CMediaClipPane::OnListClick()
{
    const std::vector<CVideoClipForUI*> clips = GetSelectedClips();
    // Clicks that build up a selection of several clips send nothing, so the transcript's
    // selection is not moved about meanwhile.
    if (clips.size() == 1)
        SendClipSelection(clips.front()->GetClipRange());
}

void CMediaClipPane::OnListDoubleClick(int row, int column)
{
    if (row >= 0 && column >= 0)
        OnPlayClip();
}

void CMediaClipPane::PlayVideo(int32_t beginPage, int32_t beginLine, int32_t beginColumn, int32_t endPage,
                               int32_t endLine, int32_t endColumn)
{
    SDLOG_DEBUG(__PRETTY_FUNCTION__);
    // The event carries the transcript's id so that receivers can tell which transcript it is
    // about, as Consume does for viewer selections. It lives on the stack for the length of the
    // Fire call.
    CQvHistoricalVideoPlayEvent play(beginPage, beginLine, beginColumn, endPage, endLine, endColumn,
                                     m_contentId.GetIdText());
    Fire(&play);
}

void CMediaClipPane::SendClipSelection(const CTranscriptRange& range)
{
    CQvVideoClipSelectionEvent selection(m_contentId.GetIdText(), range);
    Fire(&selection);
}

void CMediaClipPane::OnSaveAs()
{
    SDLOG_DEBUG(__PRETTY_FUNCTION__);
    // Works on copies, so the command does not depend on the rows while its dialogs are open and
    // clips are being cut.
    std::vector<CVideoClipForUI> clips;
    for (const CVideoClipForUI* clip : GetSelectedClips())
        clips.push_back(*clip);
    if (clips.empty())
        return;
    // The panel answers by setting the path of the media file the video
    // window has loaded.
    CQvHistoricalVideoPathEvent request(m_contentId.GetIdText());
    // Has to come before m_strVideoPath is read below, since the answer is delivered there. An
    // empty path stays empty and is passed on as no loaded video.
    Fire(&request);
    SClipPaneContext context;
    context.transcript = m_contentId;
    // The context borrows the document, the owner and this pane's callback, so it must not outlive
    // the pane; it is used within this call.
    context.document = &m_document;
    context.currentVideoPath =
        m_strVideoPath.empty() ? std::string() : VideoNativePath(m_strVideoPath, VideoServices().GetDrives());
    context.transcriptName = BundleTranscriptName(m_contentId);
    context.owner = this;
    context.selectClipRange = [this](const CTranscriptRange& range) { SendClipSelection(range); };
    RunClipSaveAs(context, clips);
}

void CMediaClipPane::UpdateControls()
{
    if (m_pToolBar != nullptr)
        m_pToolBar->UpdateButtons();
}

void CMediaClipPane::resizeEvent(QResizeEvent*)
{
    Layout(width(), height());
}

void CMediaClipPane::OnPaint(QPainter& painter)
{
    const int w = width();
    painter.fillRect(QRect(0, 0, w, kClipCaptionTop), palette().window());
    painter.setPen(QPen(kClipCaptionLine, 1));
    painter.drawLine(0, 0, w, 0);
    painter.drawLine(0, kClipCollapsedHeight, w, kClipCollapsedHeight);
    // Counts as 0 when collapsed, which puts the two lines below at 30 and 31, beneath the
    // collapsed height of 29. Expanded with a bar of 26 they fall at 56 and 57, right above the
    // list at 58.
    const int barHeight = m_pToolBar != nullptr && m_bExpanded ? m_pToolBar->HeightForWidth(w) : 0;
    painter.setPen(QPen(kClipListEdge, 1));
    painter.drawLine(0, barHeight + 30, w, barHeight + 30);
    painter.setPen(QPen(Qt::white, 1));
    painter.drawLine(0, barHeight + 31, w, barHeight + 31);
}
