/*
 * Gives a Qt tree widget a handle-based interface, custom painting and captions drawn from markup.
 * Mouse, keyboard and expansion events pass through the facade before its On... operations run:
 * m_nQuiet silences expansion changes made by the code itself, and m_bMouseSelect keeps a mouse
 * selection from being reported as a selection change. Painting goes from the delegate to a
 * pre-paint step, Qt's own drawing and a post-paint step, where the styled tree draws its caption
 * over hidden plain text. Captions and link rectangles are kept in maps keyed by entry address, so
 * styled entries must be removed through DeleteItem or DeleteAllItems, which clear those maps.
 */
#include "shell/styledtree.h"

#include "shell/xhtmldraw.h"
#include "util/ui/qttext.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QStyledItemDelegate>

#include <algorithm>
#include <cstdio>

// A marker for InsertItem with every bit set, which is no entry's address. It may be compared but
// must not be dereferenced.
HTREEITEM const TVI_FIRST = reinterpret_cast<HTREEITEM>(~uintptr_t{0});

namespace {

// These roles hold the facade's own values in column 0 of an entry. The once flag records that an
// expansion was accepted; the expanded flag follows what is shown, quiet changes included.
constexpr int kDataRole = Qt::UserRole;
constexpr int kExpandedOnceRole = Qt::UserRole + 1;
constexpr int kExpandedRole = Qt::UserRole + 2;  // as last shown, kept across sorting
constexpr int kStateImageRole = Qt::UserRole + 3;

// Paints every entry through the tree's pre-paint and post-paint steps.
class CCustomDrawDelegate : public QStyledItemDelegate {
public:
    explicit CCustomDrawDelegate(CCustomTreeCtrl* tree) : QStyledItemDelegate(tree), m_tree(tree) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem opt(option);
        HTREEITEM item = m_tree->itemFromIndex(index);
        // The drop target of a drag is drawn as the selection.
        const bool selected = m_tree->IsDrawnSelected(item);
        if (selected)
            opt.state |= QStyle::State_Selected;
        else
            opt.state &= ~QStyle::State_Selected;

        NMTVCUSTOMDRAW draw;
        draw.item = item;
        draw.rc = option.rect;
        draw.uItemState = (selected ? CDIS_SELECTED : 0) | ((option.state & QStyle::State_HasFocus) ? CDIS_FOCUS : 0);
        const QPalette::ColorGroup group = m_tree->hasFocus() ? QPalette::Active : QPalette::Inactive;
        draw.clrText = opt.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text);
        draw.clrTextBk = opt.palette.color(group, selected ? QPalette::Highlight : QPalette::Base);
        // Counts the ancestors: 0 for a top-level entry, 2 for a grandchild.
        for (HTREEITEM p = item ? item->parent() : nullptr; p; p = p->parent())
            ++draw.iLevel;
        const QColor givenText = draw.clrText;

        // The pre-paint step may change the colours in draw, and the post-paint step gets the same
        // structure with those changes.
        const uint32_t answer = m_tree->PrePaintItem(*painter, draw);
        if (!(answer & CDRF_SKIPDEFAULT)) {
            // Both text roles are set because Qt picks one or the other by the selected state.
            // Without a change the palette keeps its separate colours per group.
            if (draw.clrText != givenText) {
                opt.palette.setColor(QPalette::Text, draw.clrText);
                opt.palette.setColor(QPalette::HighlightedText, draw.clrText);
            }
            // The focus frame, when asked for, is the post-paint step's.
            opt.state &= ~QStyle::State_HasFocus;
            QStyledItemDelegate::paint(painter, opt, index);
        }
        if (answer & CDRF_NOTIFYPOSTPAINT) {
            painter->save();
            m_tree->PostPaintItem(*painter, draw);
            painter->restore();
        }
    }

private:
    // The tree is the delegate's QObject parent and deletes it, so this pointer is not owned here.
    CCustomTreeCtrl* m_tree;
};

}  // namespace

std::string FormatHtmlColor(COLORREF color)
{
    // A COLORREF holds red in its lowest byte, so the bytes are written from low to high. The
    // quotes are part of the result: 0x00F8D2B4 gives "#B4D2F8", nine characters, which fits the
    // buffer.
    char text[16];
    std::snprintf(text, sizeof text, "\"#%02X%02X%02X\"", color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
    return text;
}

// --- CTreeCtrlFacade -------------------------------------------------------

QV_BEGIN_MESSAGE_MAP(CTreeCtrlFacade, CCmdTarget)
    QV_ON_MESSAGE(WM_TREE_RESTORE_FOCUS, OnRestoreFocusMessage)
QV_END_MESSAGE_MAP()

CTreeCtrlFacade::CTreeCtrlFacade(QWidget* parent) : TWnd<QTreeWidget>(parent)
{
    setColumnCount(1);
    setHeaderHidden(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Qt measures one row and uses its height for all, so a taller entry would get no extra room.
    setUniformRowHeights(true);
    // Qt's own double-click toggle stays; the facade suppresses it when an
    // activation was handled.
    connect(this, &QTreeWidget::itemExpanded, this, &CTreeCtrlFacade::OnQtExpanded);
    connect(this, &QTreeWidget::itemCollapsed, this, &CTreeCtrlFacade::OnQtCollapsed);
    connect(this, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current, QTreeWidgetItem*) { OnQtCurrentChanged(current); });
}

CTreeCtrlFacade::~CTreeCtrlFacade() = default;

// Creates the entry unattached, then inserts it at the computed position, from where the tree owns
// it. The entry after is the sibling it follows: if that has index 2, the new one gets 3. A null
// after, or one that is no child of parent, appends.
HTREEITEM CTreeCtrlFacade::InsertItem(const std::string& text, HTREEITEM parent, HTREEITEM after)
{
    auto* item = new QTreeWidgetItem(QStringList(ToQString(text)));
    const int count = parent ? parent->childCount() : topLevelItemCount();
    int position = count;
    if (after == TVI_FIRST) {
        position = 0;
    } else if (after) {
        const int at = parent ? parent->indexOfChild(after) : indexOfTopLevelItem(after);
        if (at >= 0)
            position = at + 1;
    }
    if (parent)
        parent->insertChild(position, item);
    else
        insertTopLevelItem(position, item);
    return item;
}

HTREEITEM CTreeCtrlFacade::GetRootItem() const
{
    return topLevelItemCount() ? topLevelItem(0) : nullptr;
}

HTREEITEM CTreeCtrlFacade::GetChildItem(HTREEITEM item) const
{
    // A null handle stands for the invisible root, so GetChildItem(nullptr) starts a walk over the
    // top level that GetNextSiblingItem continues.
    if (!item)
        return GetRootItem();
    return item->childCount() ? item->child(0) : nullptr;
}

HTREEITEM CTreeCtrlFacade::GetNextSiblingItem(HTREEITEM item) const
{
    if (!item)
        return nullptr;
    if (HTREEITEM parent = item->parent()) {
        const int at = parent->indexOfChild(item) + 1;
        return at < parent->childCount() ? parent->child(at) : nullptr;
    }
    // Top-level entries have no parent item, so the tree is asked for the index. An entry it does
    // not hold gives -1, at becomes 0, and the test at > 0 turns it away.
    const int at = indexOfTopLevelItem(item) + 1;
    return at > 0 && at < topLevelItemCount() ? topLevelItem(at) : nullptr;
}

HTREEITEM CTreeCtrlFacade::GetPrevSiblingItem(HTREEITEM item) const
{
    if (!item)
        return nullptr;
    if (HTREEITEM parent = item->parent()) {
        const int at = parent->indexOfChild(item) - 1;
        return at >= 0 ? parent->child(at) : nullptr;
    }
    const int at = indexOfTopLevelItem(item) - 1;
    return at >= 0 ? topLevelItem(at) : nullptr;
}

HTREEITEM CTreeCtrlFacade::GetParentItem(HTREEITEM item) const
{
    return item ? item->parent() : nullptr;
}

bool CTreeCtrlFacade::ItemHasChildren(HTREEITEM item) const
{
    return item ? item->childCount() > 0 : topLevelItemCount() > 0;
}

unsigned CTreeCtrlFacade::GetCount() const
{
    unsigned count = 0;
    // Visits entries at every level, collapsed ones included, so the cost grows with the tree. The
    // cast is there because the iterator takes a non-const tree; nothing is changed.
    for (QTreeWidgetItemIterator it(const_cast<CTreeCtrlFacade*>(this)); *it; ++it)
        ++count;
    return count;
}

// Qt's current entry may be unselected, for example after the focus arrives and the caret lands on
// the first one, so both conditions must hold.
HTREEITEM CTreeCtrlFacade::GetSelectedItem() const
{
    HTREEITEM item = currentItem();
    return item && item->isSelected() ? item : nullptr;
}

bool CTreeCtrlFacade::SelectItem(HTREEITEM item)
{
    // Clearing is not reported: OnQtCurrentChanged ignores a null current entry, so
    // OnSelectionChanged does not run.
    if (!item) {
        clearSelection();
        setCurrentItem(nullptr);
        return true;
    }
    setCurrentItem(item);
    item->setSelected(true);
    return true;
}

// Marks the entry for drawing only; Qt's selection and current entry stay as they are. The whole
// viewport is repainted because the old target, the new one and the selected entry may all change
// their look.
bool CTreeCtrlFacade::SelectDropTarget(HTREEITEM item)
{
    m_dropHilite = item;
    viewport()->update();
    return true;
}

bool CTreeCtrlFacade::IsDrawnSelected(HTREEITEM item) const
{
    if (!item)
        return false;
    // While there is a drop target, the entry that is really selected is drawn unselected.
    if (m_dropHilite)
        return item == m_dropHilite;
    return item->isSelected();
}

// The signal arrives inside setExpanded, so OnQtExpanded or OnQtCollapsed runs before the counter
// drops: it records kExpandedRole and then stops. A counter instead of a flag lets such calls
// nest.
void CTreeCtrlFacade::SetExpandedQuietly(HTREEITEM item, bool expanded)
{
    ++m_nQuiet;
    item->setExpanded(expanded);
    --m_nQuiet;
}

// Until an expansion has been accepted, expanding goes through CanExpand and OnItemExpanded; once
// kExpandedOnceRole is set it is quiet, and so is collapsing from here. Codes other than expand
// and toggle collapse the entry. The result is true even when CanExpand refuses.
bool CTreeCtrlFacade::Expand(HTREEITEM item, int code)
{
    if (!item)
        return false;
    bool expand = code == TVE_EXPAND || (code == TVE_TOGGLE && !item->isExpanded());
    if (!expand) {
        SetExpandedQuietly(item, false);
        return true;
    }
    if (item->data(0, kExpandedOnceRole).toBool())
        SetExpandedQuietly(item, true);
    else
        item->setExpanded(true);
    return true;
}

uint32_t CTreeCtrlFacade::GetItemState(HTREEITEM item, uint32_t mask) const
{
    if (!item)
        return 0;
    uint32_t state = 0;
    if (item->isSelected())
        state |= TVIS_SELECTED;
    if (item == m_dropHilite)
        state |= TVIS_DROPHILITED;
    if (item->isExpanded())
        state |= TVIS_EXPANDED;
    if (item->data(0, kExpandedOnceRole).toBool())
        state |= TVIS_EXPANDEDONCE;
    // The image index sits in bits 12 to 15, so index 3 becomes 0x3000. Only 1 to 15 are reported;
    // index 0 and "no image" both leave the bits clear.
    const int image = GetItemStateImage(item);
    if (image > 0 && image < 16)
        state |= INDEXTOSTATEIMAGEMASK(static_cast<uint32_t>(image));
    return state & mask;
}

// Changes only the bits named in mask. An expansion set here is quiet, so CanExpand and
// OnItemExpanded are not asked.
bool CTreeCtrlFacade::SetItemState(HTREEITEM item, uint32_t state, uint32_t mask)
{
    if (!item)
        return false;
    if (mask & TVIS_EXPANDEDONCE)
        item->setData(0, kExpandedOnceRole, (state & TVIS_EXPANDEDONCE) != 0);
    if (mask & TVIS_EXPANDED)
        SetExpandedQuietly(item, (state & TVIS_EXPANDED) != 0);
    if (mask & TVIS_SELECTED)
        item->setSelected((state & TVIS_SELECTED) != 0);
    if (mask & TVIS_STATEIMAGEMASK) {
        // 0x3000 gives index 3. Clear bits mean no image, so they become -1 and not 0, which would
        // pick the first picture.
        const int image = static_cast<int>((state & TVIS_STATEIMAGEMASK) >> 12);
        SetItemStateImage(item, image == 0 ? -1 : image);
    }
    // Clearing the bit on an entry that is not the drop target leaves the real target in place.
    if (mask & TVIS_DROPHILITED)
        SelectDropTarget((state & TVIS_DROPHILITED) ? item : (m_dropHilite == item ? nullptr : m_dropHilite));
    return true;
}

// Keeps the icon and the stored index in step; an index outside the list is stored as -1 with no
// icon. The entry holds its own icon, so the state list must be set beforehand, and a later
// SetImageList does not alter icons already given.
void CTreeCtrlFacade::SetItemStateImage(HTREEITEM item, int index)
{
    if (!item)
        return;
    if (index < 0 || index >= static_cast<int>(m_stateImages.size()))
        index = -1;
    item->setIcon(0, index < 0 ? QIcon() : QIcon(m_stateImages[static_cast<size_t>(index)]));
    item->setData(0, kStateImageRole, index);
}

int CTreeCtrlFacade::GetItemStateImage(HTREEITEM item) const
{
    if (!item)
        return -1;
    // An entry that was never given an image has no value here, and toInt would turn that into 0,
    // a real index.
    const QVariant index = item->data(0, kStateImageRole);
    return index.isValid() ? index.toInt() : -1;
}

std::string CTreeCtrlFacade::GetItemText(HTREEITEM item) const
{
    return item ? FromQString(item->text(0)) : std::string();
}

bool CTreeCtrlFacade::SetItemText(HTREEITEM item, const std::string& text)
{
    if (!item)
        return false;
    item->setText(0, ToQString(text));
    return true;
}

uintptr_t CTreeCtrlFacade::GetItemData(HTREEITEM item) const
{
    return item ? static_cast<uintptr_t>(item->data(0, kDataRole).value<quintptr>()) : 0;
}

bool CTreeCtrlFacade::SetItemData(HTREEITEM item, uintptr_t data)
{
    if (!item)
        return false;
    item->setData(0, kDataRole, QVariant::fromValue<quintptr>(data));
    return true;
}

bool CTreeCtrlFacade::GetItemRect(HTREEITEM item, QRect* rect, bool textOnly) const
{
    if (!item || !rect)
        return false;
    // Every ancestor must be expanded, not just the parent; otherwise the entry is not shown and
    // has no rectangle.
    for (HTREEITEM p = item->parent(); p; p = p->parent())
        if (!p->isExpanded())
            return false;
    const QModelIndex index = indexFromItem(item);
    QRect row = visualRect(index);
    if (!row.isValid())
        return false;
    if (!textOnly) {
        *rect = row;
        return true;
    }
    // The style works out the text part from an option filled much as for painting. HasDecoration
    // makes it leave room for the icon; without it the text rectangle would start where the icon
    // is.
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = row;
    option.index = index;
    option.text = item->text(0);
    option.features |= QStyleOptionViewItem::HasDisplay;
    if (!item->icon(0).isNull())
        option.features |= QStyleOptionViewItem::HasDecoration;
    const QWidget* self = this;
    *rect = style()->subElementRect(QStyle::SE_ItemViewItemText, &option, self);
    return rect->isValid();
}

HTREEITEM CTreeCtrlFacade::HitTest(const QPoint& point) const
{
    return itemAt(point);
}

// Sorts the direct children of parent, or the top level when it is null; deeper entries move with
// their parents and keep their order. The comparison gets the item data values, not handles, and a
// negative answer puts its first argument before the second.
bool CTreeCtrlFacade::SortChildrenCB(HTREEITEM parent, const std::function<int(uintptr_t, uintptr_t)>& compare)
{
    QTreeWidgetItem* holder = parent ? parent : invisibleRootItem();
    HTREEITEM current = currentItem();
    const bool wasSelected = current && current->isSelected();
    // Moving entries is no user's selection change and no expansion.
    QSignalBlocker block(this);
    QList<QTreeWidgetItem*> children = holder->takeChildren();
    // The items' answers need not make a consistent order (an entry
    // without an item equals every other); the merge below stays in bounds
    // and stable whatever they answer, which std::stable_sort does not
    // promise.
    std::vector<QTreeWidgetItem*> order(children.begin(), children.end());
    std::vector<QTreeWidgetItem*> scratch(order.size());
    // Merges runs of 1, 2, 4 and so on, so five entries take three passes. In the first pass the
    // fifth has no partner: mid and right are both 5, and it is just copied.
    for (size_t width = 1; width < order.size(); width *= 2) {
        for (size_t left = 0; left < order.size(); left += 2 * width) {
            const size_t mid = std::min(left + width, order.size());
            const size_t right = std::min(left + 2 * width, order.size());
            // The right run's entry goes first only when it compares strictly less. A tie takes
            // the left one, which keeps equal entries in their earlier order.
            size_t i = left, j = mid, k = left;
            while (i < mid && j < right)
                scratch[k++] = compare(GetItemData(order[j]), GetItemData(order[i])) < 0 ? order[j++] : order[i++];
            while (i < mid)
                scratch[k++] = order[i++];
            while (j < right)
                scratch[k++] = order[j++];
        }
        // After the swap, order holds this pass's result, so the final answer is there whatever
        // the number of passes.
        order.swap(scratch);
    }
    children = QList<QTreeWidgetItem*>(order.begin(), order.end());
    holder->addChildren(children);
    // Taking entries out forgets their expansion: put it back.
    std::vector<QTreeWidgetItem*> stack(children.begin(), children.end());
    while (!stack.empty()) {
        QTreeWidgetItem* node = stack.back();
        stack.pop_back();
        // The stored flag is still right at this point: with the signals blocked, neither the
        // removal nor this call reaches OnQtExpanded or OnQtCollapsed, which write it.
        node->setExpanded(node->data(0, kExpandedRole).toBool());
        for (int i = 0; i < node->childCount(); ++i)
            stack.push_back(node->child(i));
    }
    if (current && current->treeWidget() == this) {
        // Making the entry current also selects it, so its earlier selected state is put back
        // afterwards.
        setCurrentItem(current);
        current->setSelected(wasSelected);
    }
    return true;
}

void CTreeCtrlFacade::SetImageList(std::vector<QPixmap> images, int kind)
{
    (kind == TVSIL_STATE ? m_stateImages : m_normalImages) = std::move(images);
    viewport()->update();
}

// Points at the tree's own vector, whose contents the next SetImageList for that kind replaces. An
// empty list counts as none, which lets the styled tree fall back from normal to state images.
const std::vector<QPixmap>* CTreeCtrlFacade::GetImageList(int kind) const
{
    const std::vector<QPixmap>& list = kind == TVSIL_STATE ? m_stateImages : m_normalImages;
    return list.empty() ? nullptr : &list;
}

bool CTreeCtrlFacade::DeleteTreeItem(HTREEITEM item)
{
    if (!item || item->treeWidget() != this)
        return false;
    // The drop target goes when it is the entry or below it.
    for (HTREEITEM p = m_dropHilite; p; p = p->parent())
        if (p == item)
            m_dropHilite = nullptr;
    if (m_contextItem == item)
        m_contextItem = nullptr;
    // The destructor takes the entry out of the tree and deletes the entries below it, so their
    // handles become invalid too.
    delete item;
    return true;
}

bool CTreeCtrlFacade::DeleteAllTreeItems()
{
    m_dropHilite = nullptr;
    m_contextItem = nullptr;
    clear();
    return true;
}

// Allows every expansion; the second argument tells whether the entry was expanded before. A false
// answer makes OnQtExpanded close the entry again.
bool CTreeCtrlFacade::CanExpand(HTREEITEM, bool)
{
    return true;
}
void CTreeCtrlFacade::OnItemExpanded(HTREEITEM) {}
void CTreeCtrlFacade::OnItemCollapsing(HTREEITEM) {}
void CTreeCtrlFacade::OnItemCollapsed(HTREEITEM) {}
void CTreeCtrlFacade::OnItemClicked(HTREEITEM) {}
void CTreeCtrlFacade::OnSelectionChanged(HTREEITEM) {}
void CTreeCtrlFacade::OnItemActivated(HTREEITEM, bool&) {}
void CTreeCtrlFacade::OnItemContextMenu(HTREEITEM, const QPoint&) {}
void CTreeCtrlFacade::OnBackgroundContextMenu(const QPoint&) {}

// With this answer ApplyFocusRule leaves the focus alone.
bool CTreeCtrlFacade::KeepFocusElsewhere(HTREEITEM, bool)
{
    return false;
}

intptr_t CTreeCtrlFacade::OnRestoreFocus(intptr_t, QWidget* window)
{
    if (window)
        window->setFocus(Qt::OtherFocusReason);
    return 0;
}

intptr_t CTreeCtrlFacade::OnRestoreFocusMessage(intptr_t wParam, intptr_t lParam)
{
    // Only the window the tree remembered, and only while it lives: a
    // message cannot make the tree touch a stale pointer.
    QWidget* window = reinterpret_cast<QWidget*>(lParam);
    if (!window || window != m_restoreFocus.data())
        window = nullptr;
    return OnRestoreFocus(wParam, window);
}

// Lets an operation move the focus from the tree to another widget of the same window and keep it
// there. The focus is given back through a posted message, not directly, so that it happens after
// the current mouse event has been handled. The item is null when the operation removed the entry.
void CTreeCtrlFacade::ApplyFocusRule(HTREEITEM item, bool byDoubleClick, QWidget* focusBefore, bool treeHadFocus)
{
    QWidget* focusNow = QApplication::focusWidget();
    if (!KeepFocusElsewhere(item, byDoubleClick) || focusNow == focusBefore || !treeHadFocus || !focusNow)
        return;
    if (focusNow->window() != window())
        return;
    m_restoreFocus = focusNow;
    PostMessage(this, WM_TREE_RESTORE_FOCUS, 0, reinterpret_cast<intptr_t>(focusNow));
}

void CTreeCtrlFacade::mousePressEvent(QMouseEvent* event)
{
    // A right click selects nothing; its menu comes on release.
    if (event->button() == Qt::RightButton) {
        event->accept();
        return;
    }
    // A selection the press makes is the click operation's business.
    m_bMouseSelect = true;
    TWnd<QTreeWidget>::mousePressEvent(event);
    m_bMouseSelect = false;
}

void CTreeCtrlFacade::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    if (event->button() == Qt::RightButton) {
        event->accept();
        HTREEITEM hit = HitTest(point);
        const QPoint screen = viewport()->mapToGlobal(point);
        // Set only while the menu operation runs; DeleteTreeItem clears it if the operation
        // deletes this entry.
        m_contextItem = hit;
        if (!hit) {
            OnBackgroundContextMenu(screen);
        } else {
            OnItemContextMenu(hit, screen);
        }
        m_contextItem = nullptr;
        return;
    }
    // The flag covers Qt's handling only. It must be off before OnItemClicked, so that a
    // SelectItem made there is reported as a selection change.
    m_bMouseSelect = true;
    TWnd<QTreeWidget>::mouseReleaseEvent(event);
    m_bMouseSelect = false;
    if (event->button() != Qt::LeftButton)
        return;
    if (HTREEITEM hit = HitTest(point)) {
        QWidget* focusBefore = QApplication::focusWidget();
        const bool hadFocus = hasFocus();
        // Becomes invalid when the row is removed, which the bare pointer in hit could not show.
        const QPersistentModelIndex alive = indexFromItem(hit);
        OnItemClicked(hit);
        // The click may have removed the entry (a reload, a deletion).
        ApplyFocusRule(alive.isValid() ? hit : nullptr, false, focusBefore, hadFocus);
    }
}

void CTreeCtrlFacade::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->accept();
        return;
    }
    HTREEITEM hit = HitTest(event->position().toPoint());
    if (!hit || hit != GetSelectedItem()) {
        // The first click selects; a double click elsewhere does nothing.
        event->accept();
        return;
    }
    QWidget* focusBefore = QApplication::focusWidget();
    const bool hadFocus = hasFocus();
    bool handled = false;
    const QPersistentModelIndex alive = indexFromItem(hit);
    OnItemActivated(hit, handled);
    // The entry is gone, so neither hit nor Qt's double-click handling may be used on it.
    if (!alive.isValid()) {
        event->accept();
        ApplyFocusRule(nullptr, true, focusBefore, hadFocus);
        return;
    }
    if (!handled)
        TWnd<QTreeWidget>::mouseDoubleClickEvent(event);
    else
        event->accept();
    ApplyFocusRule(hit, true, focusBefore, hadFocus);
}

void CTreeCtrlFacade::keyPressEvent(QKeyEvent* event)
{
    // Both keys stop here even when nothing is selected, so Qt's own handling of them does not
    // follow. The handled answer is not used, as there is no double-click toggle to suppress.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (HTREEITEM selected = GetSelectedItem()) {
            bool handled = false;
            OnItemActivated(selected, handled);
        }
        event->accept();
        return;
    }
    TWnd<QTreeWidget>::keyPressEvent(event);
}

void CTreeCtrlFacade::focusInEvent(QFocusEvent* event)
{
    // The view puts its caret on the first entry when the focus arrives;
    // that selects nothing and is no selection change.
    m_bMouseSelect = true;
    TWnd<QTreeWidget>::focusInEvent(event);
    m_bMouseSelect = false;
}

void CTreeCtrlFacade::contextMenuEvent(QContextMenuEvent* event)
{
    // Menus come from the right button's release only.
    event->accept();
}

void CTreeCtrlFacade::OnQtExpanded(QTreeWidgetItem* item)
{
    // Recorded before the quiet test, so that SortChildrenCB can restore quiet expansions as well.
    item->setData(0, kExpandedRole, true);
    if (m_nQuiet)
        return;
    const bool once = item->data(0, kExpandedOnceRole).toBool();
    // The operations may remove the entry itself.
    const QPersistentModelIndex alive = indexFromItem(item);
    const bool allowed = CanExpand(item, once);
    if (!alive.isValid())
        return;
    // Qt has already opened the entry, so a refusal closes it again. The quiet close resets
    // kExpandedRole, and the once flag stays as it was, so a first expansion that was refused is
    // asked about again next time.
    if (!allowed) {
        SetExpandedQuietly(item, false);
        return;
    }
    // Set before OnItemExpanded, so that an Expand call on this entry from inside it is quiet.
    item->setData(0, kExpandedOnceRole, true);
    OnItemExpanded(item);
}

void CTreeCtrlFacade::OnQtCollapsed(QTreeWidgetItem* item)
{
    item->setData(0, kExpandedRole, false);
    if (m_nQuiet)
        return;
    OnItemCollapsing(item);
    OnItemCollapsed(item);
}

void CTreeCtrlFacade::OnQtCurrentChanged(QTreeWidgetItem* current)
{
    // A mouse selection is the click operation's business.
    if (m_bMouseSelect || !current)
        return;
    OnSelectionChanged(current);
}

// --- CCustomTreeCtrl -------------------------------------------------------

CCustomTreeCtrl::CCustomTreeCtrl(QWidget* parent) : CTreeCtrlFacade(parent)
{
    setItemDelegate(new CCustomDrawDelegate(this));
}

CCustomTreeCtrl::~CCustomTreeCtrl() = default;

uint32_t CCustomTreeCtrl::OnItemPrePaint(QPainter&, NMTVCUSTOMDRAW&)
{
    return CDRF_NOTIFYPOSTPAINT;
}

void CCustomTreeCtrl::OnItemPostPaint(QPainter&, NMTVCUSTOMDRAW&) {}

// --- CTextStyleTreeCtrl ----------------------------------------------------

CTextStyleTreeCtrl::CTextStyleTreeCtrl(QWidget* parent) : CCustomTreeCtrl(parent) {}

CTextStyleTreeCtrl::~CTextStyleTreeCtrl()
{
    m_normal.clear();
    m_selected.clear();
    m_unfocused.clear();
    m_linkRects.clear();
}

// An entry in m_normal counts as styled for OnItemPrePaint, even if its text is empty. Without an
// unfocused text an earlier one stays in place, whereas ChangeItemStyledText drops it and also
// repaints the entry.
void CTextStyleTreeCtrl::SetItemStyledText(HTREEITEM item, const std::string& normal, const std::string& selected,
                                           const std::optional<std::string>& unfocused)
{
    if (!item)
        return;
    m_normal[item] = normal;
    m_selected[item] = selected;
    if (unfocused)
        m_unfocused[item] = *unfocused;
}

void CTextStyleTreeCtrl::ChangeItemStyledText(HTREEITEM item, const std::string& normal, const std::string& selected,
                                              const std::optional<std::string>& unfocused)
{
    if (!item)
        return;
    m_normal.erase(item);
    m_selected.erase(item);
    m_unfocused.erase(item);
    SetItemStyledText(item, normal, selected, unfocused);
    QRect text;
    if (GetItemRect(item, &text, true))
        viewport()->update(text);
}

void CTextStyleTreeCtrl::ForgetCaptions(HTREEITEM item)
{
    // The entries below go with the entry: their captions must go too, or
    // a later entry at the same address would show them.
    std::vector<HTREEITEM> stack{item};
    while (!stack.empty()) {
        HTREEITEM node = stack.back();
        stack.pop_back();
        m_normal.erase(node);
        m_selected.erase(node);
        m_unfocused.erase(node);
        m_linkRects.erase(node);
        for (int i = 0; i < node->childCount(); ++i)
            stack.push_back(node->child(i));
    }
}

bool CTextStyleTreeCtrl::DeleteItem(HTREEITEM item)
{
    if (!item || item->treeWidget() != this)
        return false;
    // Must come first, because it walks the child entries that DeleteTreeItem destroys.
    ForgetCaptions(item);
    return DeleteTreeItem(item);
}

bool CTextStyleTreeCtrl::DeleteAllItems()
{
    m_normal.clear();
    m_selected.clear();
    m_unfocused.clear();
    m_linkRects.clear();
    return DeleteAllTreeItems();
}

// Gives a result only after an entry with a link has been painted, since the post-paint step fills
// m_linkRects. The rectangles are stored relative to the text's top left corner, so scrolling does
// not spoil them: a stored (30, 2) with the text at (40, 60) gives (70, 62).
bool CTextStyleTreeCtrl::GetItemLinkRect(HTREEITEM item, QRect& rect)
{
    auto found = m_linkRects.find(item);
    if (found == m_linkRects.end())
        return false;
    QRect text;
    if (!GetItemRect(item, &text, true))
        return false;
    rect = found->second.translated(text.topLeft());
    return true;
}

// A selected entry in a tree without focus takes its unfocused caption if it has one, otherwise
// the selected caption; an unselected entry takes the normal one. An entry missing from the chosen
// map falls back to its plain text.
std::string CTextStyleTreeCtrl::GetDisplayText(HTREEITEM item, bool selected, bool treeHasFocus) const
{
    const std::unordered_map<HTREEITEM, std::string>* map = &m_normal;
    if (selected && !treeHasFocus && m_unfocused.count(item))
        map = &m_unfocused;
    else if (selected)
        map = &m_selected;
    auto found = map->find(item);
    return found != map->end() ? found->second : GetItemText(item);
}

uint32_t CTextStyleTreeCtrl::OnItemPrePaint(QPainter&, NMTVCUSTOMDRAW& draw)
{
    // An entry without a styled caption keeps Qt's drawing and gets no post-paint step.
    if (!m_normal.count(draw.item))
        return CDRF_DODEFAULT;
    // The plain text disappears in its own background; the selection
    // colour is still painted beneath the caption.
    draw.clrText = draw.clrTextBk;
    return CDRF_NOTIFYPOSTPAINT;
}

void CTextStyleTreeCtrl::OnItemPostPaint(QPainter& dc, NMTVCUSTOMDRAW& draw)
{
    HTREEITEM item = draw.item;
    QRect text;
    if (!GetItemRect(item, &text, true))
        return;
    const bool focus = hasFocus();
    const bool selected = IsDrawnSelected(item);

    XHTMLDRAWSTRUCT settings;
    settings.crText = palette().color(QPalette::Active, QPalette::WindowText);
    settings.crAnchorText = QColor(0, 0, 255);
    settings.crBackground = palette().color(QPalette::Active, QPalette::Base);
    if (selected)
        settings.crBackground = focus ? palette().color(QPalette::Active, QPalette::Highlight)
                                      : palette().color(QPalette::Active, QPalette::Button);
    settings.uFormat = DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX;
    settings.bUseLogFont = true;
    settings.lf = font();
    settings.pImageList = GetImageList(TVSIL_NORMAL) ? GetImageList(TVSIL_NORMAL) : GetImageList(TVSIL_STATE);
    settings.rect = text;

    CXHtmlDraw renderer(1000);
    renderer.Draw(dc, GetDisplayText(item, selected, focus), settings);

    // The delegate took the focus state away from Qt's drawing, so the frame is drawn here, after
    // the caption. A one-pixel outline covers one pixel more than its width and height, so a text
    // area of 100 by 20 is drawn as 99 by 19 to stay inside.
    if (draw.uItemState & CDIS_FOCUS) {
        dc.save();
        QPen pen(palette().color(QPalette::WindowText));
        pen.setStyle(Qt::DotLine);
        dc.setPen(pen);
        dc.setBrush(Qt::NoBrush);
        dc.drawRect(text.adjusted(0, 0, -1, -1));
        dc.restore();
    }
    if (renderer.GotAnchor())
        m_linkRects[item] = renderer.GetAnchorRect().translated(-text.topLeft());
}
