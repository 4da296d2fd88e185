/*
 * Shows repositories and cases as a tree, two levels deep in repository order and flat in the
 * others. Refill is the entry point: it clears the tree, fills it from the repository manager or
 * from a given list of cases, and sorts the cases. Each row carries the address of a record owned
 * by m_records, which tells its kind and points at the repository or case; selection, tooltips,
 * sorting and check marks all go through that record. The images must be created before a fill, as
 * rows copy their icon on insertion. With check boxes on, a repository's mark and those of its
 * cases are kept in step.
 */
#include "caselib/caseopen/casetree.h"

#include "base/sdlogger.h"
#include "binderdb/binderdb.h"
#include "caselib/framework/reposctlr.h"
#include "repository/manager/reposcase.h"
#include "repository/manager/reposrepository.h"
#include "util/ui/qttext.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>

#include <algorithm>

namespace caseopen {

namespace {

// Item data of the tree's own, numbered from Qt::UserRole up to stay clear of Qt's roles: the
// image index and the address of the row's record.
constexpr int kImageRole = Qt::UserRole + 1;
constexpr int kRecordRole = Qt::UserRole + 2;

// One slot shared by all trees, created on first use; empty until SetLocalInstanceCheck puts
// something in.
CCaseTreeCtrl::InstanceCheck& InstanceCheckSlot()
{
    static CCaseTreeCtrl::InstanceCheck check;
    return check;
}

// An installed check replaces the real test completely; an empty slot falls back to
// IsLocalInstanceAvailable.
bool LocalInstanceInstalled()
{
    const CCaseTreeCtrl::InstanceCheck& check = InstanceCheckSlot();
    return check ? check() : IsLocalInstanceAvailable();
}

// The repository layer numbers its display texts on its own: 1 puts the
// client-matter first, 2 appends it.
int32_t DisplayModeOf(CCaseOpenDlgSettings::ESortMode mode)
{
    switch (mode) {
    case CCaseOpenDlgSettings::ecRepos:
        return 2;
    case CCaseOpenDlgSettings::ecMatter:
        return 1;
    // The alphabetical and favorites lists use neither of the client-matter forms.
    default:
        return 0;
    }
}

// Paints the icon in code, at the 16 by 16 size the tree sets as its icon size. An index that is
// not a repository image is taken for a case image.
QIcon DrawImage(int index)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing, false);
    switch (index) {
    case CReposTreeIconRef::eServerRepository:
    case CReposTreeIconRef::eRemoteAccessRepository:
        painter.setBrush(index == CReposTreeIconRef::eServerRepository ? QColor(70, 110, 170) : QColor(60, 150, 90));
        painter.drawRect(4, 1, 8, 14);
        painter.setPen(Qt::white);
        painter.drawLine(6, 4, 10, 4);
        painter.drawLine(6, 7, 10, 7);
        break;
    case CReposTreeIconRef::eLocalRepository:
        painter.setBrush(QColor(190, 160, 60));
        painter.drawRect(1, 3, 14, 9);
        painter.drawRect(5, 12, 6, 2);
        break;
    default: {
        // Indexed by the distance from eOfflineCase, so the three case images must be consecutive
        // with that one first: it gives 0, the grey. A further case image needs a further color
        // here.
        static const QColor cases[] = {QColor(150, 150, 150), QColor(70, 110, 170), QColor(190, 140, 50)};
        painter.setBrush(cases[index - CReposTreeIconRef::eOfflineCase]);
        painter.drawRect(2, 4, 12, 10);
        painter.drawRect(5, 2, 6, 2);
        break;
    }
    }
    // The painter has to let go of the pixmap before the icon takes a copy of it.
    painter.end();
    return QIcon(pixmap);
}

// The caller gets a borrowed pointer: the shared pointer ends with this call, so another owner
// must keep the controller alive while the result is used.
NGRepos::CReposManager* RepositoryManager()
{
    return bnd::CRepositoryCtlr::GetCtlr(nullptr, nullptr).get();
}

// A tree state without a box also maps to unchecked; removing a box is done separately in
// UpdateCheckFromChilren.
Qt::CheckState QtCheckOf(int state)
{
    switch (state) {
    case CCaseTreeCtrl::eChecked:
        return Qt::Checked;
    case CCaseTreeCtrl::eMixed:
        return Qt::PartiallyChecked;
    default:
        return Qt::Unchecked;
    }
}

}  // namespace

// All or nothing: one failed image empties the list, so an index never refers to a shifted image.
// Calling it again rebuilds the list.
bool CReposTreeIconRef::Create()
{
    m_images.clear();
    for (int i = 0; i < eImageCount; ++i) {
        QIcon icon = DrawImage(i);
        if (icon.isNull()) {
            m_images.clear();
            return false;
        }
        m_images.push_back(icon);
    }
    return true;
}

// Before Create, or for an index out of range, the answer is an empty icon, which lets rows be
// inserted without images.
QIcon CReposTreeIconRef::Image(int index) const
{
    if (index < 0 || index >= static_cast<int>(m_images.size()))
        return QIcon();
    return m_images[static_cast<size_t>(index)];
}

CCaseTreeCtrl::CCaseTreeCtrl(QWidget* parent) : QTreeWidget(parent)
{
    setHeaderHidden(true);
    setColumnCount(1);
    setIconSize(QSize(16, 16));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setExpandsOnDoubleClick(true);
}

CCaseTreeCtrl::~CCaseTreeCtrl()
{
    // Nobody hears of a selection that goes with the window.
    blockSignals(true);
    ClearItems();
}

// Returns the previous check so that the caller can put it back; passing an empty one restores the
// default test. It takes effect at the next fill, not on rows already shown.
CCaseTreeCtrl::InstanceCheck CCaseTreeCtrl::SetLocalInstanceCheck(InstanceCheck check)
{
    InstanceCheck old = std::move(InstanceCheckSlot());
    InstanceCheckSlot() = std::move(check);
    return old;
}

bool CCaseTreeCtrl::CreateImageList()
{
    SDLOG_DEBUG("CCaseTreeCtrl::CreateImageList");
    return m_images.Create();
}

QIcon CCaseTreeCtrl::GetPageIcon() const
{
    return m_images.Image(CReposTreeIconRef::eLocalCase);
}

// An item without a record reads as 0 and so gives null. The result stays valid until ClearItems
// runs, which every Refill does.
const CCaseTreeCtrl::SItemData* CCaseTreeCtrl::ItemData(const QTreeWidgetItem* item)
{
    if (item == nullptr)
        return nullptr;
    return reinterpret_cast<const SItemData*>(item->data(0, kRecordRole).value<quintptr>());
}

// An icon cannot tell which image it was made from, so the index is kept beside it. -1 stands for
// no item.
int CCaseTreeCtrl::ItemImage(const QTreeWidgetItem* item)
{
    return item == nullptr ? -1 : item->data(0, kImageRole).toInt();
}

void CCaseTreeCtrl::ClearItems()
{
    // The items go first so nothing reads a freed record.
    clear();
    m_records.clear();
}

void CCaseTreeCtrl::Refill(CCaseOpenDlgSettings::ESortMode mode, bool keepMarks)
{
    SDLOG_DEBUG("CCaseTreeCtrl::Refill");
    // Set before anything else, because the fill, the display texts and the sort all read the mode
    // from the member.
    m_sortMode = mode;
    ClearItems();
    // Repository order alone has parent rows, so the expanders are turned off for the flat lists.
    const bool repos = mode == CCaseOpenDlgSettings::ecRepos;
    setRootIsDecorated(repos);
    setItemsExpandable(repos);
    setAllColumnsShowFocus(!repos);
    // The full list ignores keepMarks; it matters just for the limited list.
    if (m_listKind == 0)
        FillCaseList();
    else
        FillLimitedCaseList(keepMarks);
    SortItems();
}

QTreeWidgetItem* CCaseTreeCtrl::InsertItem(QTreeWidgetItem* parent, const std::string& text, int image, int32_t kind,
                                           void* object)
{
    auto* item = new QTreeWidgetItem;
    item->setText(0, ToQString(text));
    item->setIcon(0, m_images.Image(image));
    item->setData(0, kImageRole, image);
    // The item stores the record's raw address, so each record is allocated on its own: when the
    // vector grows, the pointers move but the records stay where they are.
    m_records.push_back(std::make_unique<SItemData>(SItemData{kind, object}));
    item->setData(0, kRecordRole, QVariant::fromValue(reinterpret_cast<quintptr>(m_records.back().get())));
    const std::string tip = GetTooltipText(*m_records.back());
    if (!tip.empty())
        item->setToolTip(0, ToQString(tip));
    // From here the tree owns the item; a null parent makes it a top-level row.
    if (parent != nullptr)
        parent->addChild(item);
    else
        addTopLevelItem(item);
    return item;
}

QTreeWidgetItem* CCaseTreeCtrl::InsertReposItem(NGRepos::CRepository* repository)
{
    SDLOG_DEBUG("CCaseTreeCtrl::InsertReposItem");
    // Flat orders have no repository rows; the null answer makes a caller insert the case at top
    // level.
    if (m_sortMode != CCaseOpenDlgSettings::ecRepos) {
        SDLOG_ERROR("CCaseTreeCtrl::InsertReposItem - calling function when sort is not ecRepos");
        return nullptr;
    }
    // Local is tested before remote access, so a repository that is both shows the local image.
    int image = CReposTreeIconRef::eServerRepository;
    if (repository->IsLocal())
        image = CReposTreeIconRef::eLocalRepository;
    else if (repository->IsRemoteAccess())
        image = CReposTreeIconRef::eRemoteAccessRepository;
    QTreeWidgetItem* item = InsertItem(nullptr, repository->GetDisplayName(false), image, eRepositoryItem, repository);
    if (HasCheckBoxes())
        SetItemCheck(item, eUnchecked);
    return item;
}

void CCaseTreeCtrl::FillCaseList()
{
    SDLOG_DEBUG("CCaseTreeCtrl::FillCaseList");
    NGRepos::CReposManager* manager = RepositoryManager();
    if (manager == nullptr) {
        SDLOG_ERROR("Unable to acquire repository manager.");
        return;
    }
    const bool installed = LocalInstanceInstalled();
    for (const std::unique_ptr<NGRepos::CRepository>& owned : manager->m_Repositories) {
        NGRepos::CRepository* repository = owned.get();
        // Without a local instance the local repository is left out together with its cases.
        if (!installed && repository->IsLocal())
            continue;
        QTreeWidgetItem* parent = nullptr;
        // Inserted before its cases are looked at, so a repository with no case to show still has
        // a row. In the flat orders the parent stays null.
        if (m_sortMode == CCaseOpenDlgSettings::ecRepos)
            parent = InsertReposItem(repository);
        for (const std::unique_ptr<NGRepos::CCase>& ownedCase : repository->Cases()) {
            NGRepos::CCase* theCase = ownedCase.get();
            if (theCase->m_bRemoved)
                continue;
            if (m_sortMode == CCaseOpenDlgSettings::ecMyCases && !theCase->IsInMyCases())
                continue;
            int image = CReposTreeIconRef::eNetworkCase;
            // The repository decides first: a case in a local repository has the local image even
            // when it is offline. An offline case of another repository is dropped below when no
            // local instance is installed, while its repository's row stays.
            if (repository->IsLocal())
                image = CReposTreeIconRef::eLocalCase;
            else if (theCase->IsOffline())
                image = CReposTreeIconRef::eOfflineCase;
            // Local and offline cases live on the local instance.
            if (!installed && (theCase->IsOffline() || repository->IsLocal()))
                continue;
            InsertItem(parent, theCase->GetDisplayText(DisplayModeOf(m_sortMode)), image, eCaseItem, theCase);
        }
    }
}

// Matches by address, so cases of one repository share a row even when they are scattered through
// the list.
QTreeWidgetItem* CCaseTreeCtrl::FindOrInsertReposItem(NGRepos::CRepository* repository)
{
    for (int i = 0; i < topLevelItemCount(); ++i) {
        const SItemData* data = ItemData(topLevelItem(i));
        if (data != nullptr && data->kind == eRepositoryItem && data->object == repository)
            return topLevelItem(i);
    }
    return InsertReposItem(repository);
}

void CCaseTreeCtrl::FillLimitedCaseList(bool keepMarks)
{
    SDLOG_DEBUG("CCaseTreeCtrl::FillLimitedCaseList");
    if (m_availableCases == nullptr) {
        SDLOG_ERROR("CCaseTreeCtrl::FillLimitedCaseList called without defining available cases");
        return;
    }
    // The manager is needed to be there but is not read; the cases come from the list alone.
    if (RepositoryManager() == nullptr) {
        SDLOG_ERROR("Unable to acquire repository manager.");
        return;
    }
    for (NGRepos::CCase* theCase : *m_availableCases) {
        if (theCase == nullptr || theCase->m_bRemoved)
            continue;
        if (m_sortMode == CCaseOpenDlgSettings::ecMyCases && !theCase->IsInMyCases())
            continue;
        NGRepos::CRepository* repository = theCase->GetRepository();
        QTreeWidgetItem* parent = nullptr;
        if (m_sortMode == CCaseOpenDlgSettings::ecRepos) {
            // Without a repository there is no parent row in this order, so the case is skipped;
            // the flat orders still list it.
            if (repository == nullptr) {
                SDLOG_ERROR("Unable to acquire cases repository.");
                continue;
            }
            parent = FindOrInsertReposItem(repository);
        }
        // An offline case starts checked whatever keepMarks says, a reserved one just when marks
        // are kept, and a local one starts unchecked. With keepMarks false, a reserved network
        // case is therefore unchecked.
        int image = CReposTreeIconRef::eNetworkCase;
        int check = eUnchecked;
        if (repository != nullptr && repository->IsLocal()) {
            image = CReposTreeIconRef::eLocalCase;
        } else if (theCase->IsOffline()) {
            image = CReposTreeIconRef::eOfflineCase;
            check = eChecked;
        } else if (keepMarks && theCase->m_bReserved) {
            check = eChecked;
        }
        QTreeWidgetItem* item =
            InsertItem(parent, theCase->GetDisplayText(DisplayModeOf(m_sortMode)), image, eCaseItem, theCase);
        SetItemCheck(item, check);
        // Brings the repository's box up to date after each case. If the first case is checked the
        // repository becomes checked; an unchecked second one turns it to mixed.
        OnCheckChanged(item);
    }
}

bool CCaseTreeCtrl::CaseLess(const NGRepos::CCase* first, const NGRepos::CCase* second, bool byMatter)
{
    return first->Compare(*second, byMatter) < 0;
}

// Sorts by the cases' own comparison instead of the displayed text, so the items are taken out,
// sorted and put back. Between those steps the local vector holds the sole pointers to them. The
// sort is stable: cases that compare equal stay in the order they were filled.
void CCaseTreeCtrl::SortItems()
{
    const bool byMatter = m_sortMode == CCaseOpenDlgSettings::ecMatter;
    const auto sortChildren = [byMatter](std::vector<QTreeWidgetItem*>& items) {
        std::stable_sort(items.begin(), items.end(), [byMatter](QTreeWidgetItem* a, QTreeWidgetItem* b) {
            const SItemData* first = ItemData(a);
            const SItemData* second = ItemData(b);
            // Rows that are not both cases count as equal, which avoids casting a repository to a
            // case.
            if (first == nullptr || second == nullptr || first->kind != eCaseItem || second->kind != eCaseItem)
                return false;
            return CaseLess(static_cast<const NGRepos::CCase*>(first->object),
                            static_cast<const NGRepos::CCase*>(second->object), byMatter);
        });
    };
    if (m_sortMode != CCaseOpenDlgSettings::ecRepos) {
        std::vector<QTreeWidgetItem*> items;
        while (topLevelItemCount() > 0)
            items.push_back(takeTopLevelItem(0));
        sortChildren(items);
        for (QTreeWidgetItem* item : items)
            addTopLevelItem(item);
        return;
    }
    // Repositories keep the order of the fill; just the cases beneath each one are sorted.
    for (int i = 0; i < topLevelItemCount(); ++i) {
        QTreeWidgetItem* repository = topLevelItem(i);
        QList<QTreeWidgetItem*> taken = repository->takeChildren();
        std::vector<QTreeWidgetItem*> items(taken.begin(), taken.end());
        sortChildren(items);
        for (QTreeWidgetItem* item : items)
            repository->addChild(item);
        // Repositories start open when there are boxes to mark, and closed otherwise.
        repository->setExpanded(HasCheckBoxes());
    }
}

const CCaseTreeCtrl::SItemData* CCaseTreeCtrl::GetSelectedItemData() const
{
    const QList<QTreeWidgetItem*> selected = selectedItems();
    // The tree allows a single selection, so the first entry is the whole of it.
    return selected.isEmpty() ? nullptr : ItemData(selected.front());
}

NGRepos::CCase* CCaseTreeCtrl::GetSelectedCase() const
{
    const SItemData* data = GetSelectedItemData();
    // A selected repository row answers null here, and so an empty path in GetSelectedCasePath.
    if (data == nullptr || data->kind != eCaseItem)
        return nullptr;
    return static_cast<NGRepos::CCase*>(data->object);
}

std::string CCaseTreeCtrl::GetSelectedCasePath() const
{
    const NGRepos::CCase* theCase = GetSelectedCase();
    return theCase == nullptr ? std::string() : theCase->GetPath();
}

std::string CCaseTreeCtrl::GetTooltipText(const SItemData& data)
{
    if (data.object == nullptr)
        return std::string();
    if (data.kind == eRepositoryItem)
        return static_cast<const NGRepos::CRepository*>(data.object)->GetHost();
    // Any kind other than a repository is cast to a case, so a new kind of row needs its own
    // branch before this line.
    return static_cast<const NGRepos::CCase*>(data.object)->GetLocationText();
}

int CCaseTreeCtrl::GetItemCheck(const QTreeWidgetItem* item) const
{
    if (item == nullptr || !HasCheckBoxes())
        return eNoCheck;
    switch (item->checkState(0)) {
    case Qt::Checked:
        return eChecked;
    case Qt::PartiallyChecked:
        return eMixed;
    // An item that has no check state stored reads as unchecked too.
    default:
        return eUnchecked;
    }
}

// Taking away the user-checkable flag stops Qt from toggling the box on its own; otherwise a click
// would be handled both by Qt and by mousePressEvent. Does not inform the parent or the children:
// callers follow it with OnCheckChanged where that is wanted.
void CCaseTreeCtrl::SetItemCheck(QTreeWidgetItem* item, int state)
{
    if (item == nullptr || !HasCheckBoxes())
        return;
    // The item's own check box only: the tree computes the parents itself.
    item->setFlags(item->flags() & ~Qt::ItemIsAutoTristate & ~Qt::ItemIsUserCheckable);
    item->setCheckState(0, QtCheckOf(state));
}

void CCaseTreeCtrl::ToggleCheck(QTreeWidgetItem* item)
{
    if (item == nullptr || !HasCheckBoxes())
        return;
    // A mixed box becomes checked, so the first click on a partly marked repository marks all its
    // cases and the second clears them.
    SetItemCheck(item, GetItemCheck(item) == eChecked ? eUnchecked : eChecked);
    OnCheckChanged(item);
}

// Passes a change one level on: from a repository down to its cases, or from a case up to its
// repository. SetItemCheck does not call back here, so the two directions cannot set each other
// off.
void CCaseTreeCtrl::OnCheckChanged(QTreeWidgetItem* item)
{
    const SItemData* data = ItemData(item);
    if (data == nullptr)
        return;
    if (data->kind == eRepositoryItem) {
        const int state = GetItemCheck(item);
        for (int i = 0; i < item->childCount(); ++i)
            SetItemCheck(item->child(i), state);
    } else if (item->parent() != nullptr) {
        UpdateCheckFromChilren(item->parent());
    }
}

void CCaseTreeCtrl::UpdateCheckFromChilren(QTreeWidgetItem* item)
{
    if (m_sortMode != CCaseOpenDlgSettings::ecRepos)
        return;
    if (item == nullptr || item == invisibleRootItem()) {
        SDLOG_ERROR("CCaseTreeCtrl::UpdateCheckFromChilren - can't update checks for root item");
        return;
    }
    const SItemData* data = ItemData(item);
    if (data == nullptr || data->kind != eRepositoryItem) {
        SDLOG_ERROR("CCaseTreeCtrl::UpdateCheckFromChilren - can't update checks for non-repos item");
        return;
    }
    // Takes the first child's state and stops at the first one that differs. Unchecked, unchecked,
    // checked ends as mixed at the third; a repository without children keeps eNoCheck.
    int state = eNoCheck;
    for (int i = 0; i < item->childCount(); ++i) {
        const int child = GetItemCheck(item->child(i));
        if (i == 0) {
            state = child;
        } else if (child != state) {
            state = eMixed;
            break;
        }
    }
    // SetItemCheck would draw an unchecked box for this state, so the stored value is removed
    // instead and the box disappears.
    if (state == eNoCheck)
        item->setData(0, Qt::CheckStateRole, QVariant());
    else
        SetItemCheck(item, state);
}

void CCaseTreeCtrl::mouseDoubleClickEvent(QMouseEvent* event)
{
    QTreeWidget::mouseDoubleClickEvent(event);
    // With boxes shown, a double click is for marking and does not accept the case.
    if (HasCheckBoxes())
        return;
    const QPoint point = event->position().toPoint();
    QTreeWidgetItem* item = itemAt(point);
    const SItemData* data = ItemData(item);
    if (data == nullptr || data->kind != eCaseItem)
        return;
    if (!IsFullRow()) {
        // Outside full-row mode only the icon and the label count.
        const QRect row = visualItemRect(item);
        // Estimates where the label ends. With a row starting at 0, a 16 pixel icon and a text 100
        // pixels wide the end is 124, so a double click at 124 counts and one at 125 does not.
        const int labelEnd = row.left() + iconSize().width() + 8 + fontMetrics().horizontalAdvance(item->text(0));
        if (point.x() > labelEnd)
            return;
    }
    emit OkCommand();
}

void CCaseTreeCtrl::mousePressEvent(QMouseEvent* event)
{
    // Handles the box before the base class, which still gets the event and selects the row. With
    // a 16 pixel icon and a row starting at 0, a click at 19 toggles and one at 20 just selects.
    if (HasCheckBoxes() && event->button() == Qt::LeftButton) {
        const QPoint point = event->position().toPoint();
        if (QTreeWidgetItem* item = itemAt(point)) {
            const QRect row = visualItemRect(item);
            // The check box leads the row.
            if (point.x() < row.left() + iconSize().width() + 4)
                ToggleCheck(item);
        }
    }
    QTreeWidget::mousePressEvent(event);
}

void CCaseTreeCtrl::keyPressEvent(QKeyEvent* event)
{
    // Space acts on the row with the keyboard focus. It is consumed even when there is no current
    // row, so the base class does not also react to it.
    if (event->key() == Qt::Key_Space && HasCheckBoxes()) {
        if (QTreeWidgetItem* item = currentItem())
            ToggleCheck(item);
        return;
    }
    QTreeWidget::keyPressEvent(event);
}

}  // namespace caseopen
