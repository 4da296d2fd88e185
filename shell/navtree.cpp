/*
 * Turns gestures, menu commands and bundle events on a tree widget into calls on the item object
 * behind the entry concerned. The address of that object travels in the entry's item data, while a
 * map in the tree holds the owning pointer. A removed object is unbound, unindexed and parked at
 * once, and it is destroyed when the outermost dispatch scope has closed and the event bus is
 * idle. Binding a root entry also files its object under number and text, so lookups read two hash
 * indexes instead of the rows. An entry therefore has to be in the tree before an object is bound
 * to it.
 */
#include "shell/navtree.h"

#include "base/sdlogger.h"
#include "shell/chrome.h"
#include "widgets/resfile.h"
#include "shell/txtreeitems.h"
#include "util/eventbus.h"

#include <QApplication>
#include <QEvent>
#include <QMenu>
#include <QPointer>
#include <QSignalBlocker>
#include <QTimer>
#include <QToolTip>

#include <cassert>
#include <cxxabi.h>
#include <cstdlib>
#include <memory>
#include <typeinfo>

#include <algorithm>

namespace {

constexpr int kImageSize = 16;

// Cuts the strip into 16 x 16 pictures; green (0, 255, 0) is transparent.
std::vector<QPixmap> SplitImageStrip(const QPixmap& strip)
{
    std::vector<QPixmap> images;
    if (strip.isNull())
        return images;
    // The conversion guarantees 32-bit pixels, which is what lets each scan line be read as an
    // array of QRgb below. The colour test there masks out the alpha byte, so green matches at
    // whatever opacity.
    QImage all = strip.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < all.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(all.scanLine(y));
        for (int x = 0; x < all.width(); ++x)
            if ((line[x] & 0x00FFFFFF) == 0x0000FF00)
                line[x] = 0;
    }
    // Only full cells are cut: a strip 50 pixels wide gives pictures at x = 0, 16 and 32, and the
    // last 2 pixels are dropped. A strip narrower than 16 gives an empty list, which Create treats
    // as a failure.
    for (int x = 0; x + kImageSize <= all.width(); x += kImageSize)
        images.push_back(QPixmap::fromImage(all.copy(x, 0, kImageSize, kImageSize)));
    return images;
}

// The sort callback's rule: the item's answer, reversed for a descending
// order unless the item asked to keep it.
int CompareForOrder(NavTreeItems::CTreeItem* a, NavTreeItems::CTreeItem* b, const TreeSortOrder& order)
{
    // An entry without an object compares equal to everything, so it gives the sort no reason to
    // move it.
    if (!a || !b)
        return 0;
    bool absolute = false;
    // With an answer of -1 and a descending order the result is 1; if Compare sets absolute, the
    // result stays -1 in both directions.
    const int answer = a->Compare(*b, order.nSortKey, absolute);
    if (absolute || order.bAscending || answer == 0)
        return answer;
    return -answer;
}

}  // namespace

QV_BEGIN_MESSAGE_MAP(CNavTreeCtrl, CTreeCtrlFacade)
    QV_ON_COMMAND(ID_EDIT_CLEAR, OnEditClear)
    QV_ON_UPDATE_COMMAND(ID_EDIT_CLEAR, OnUpdateEditClear)
    QV_ON_COMMAND(ID_EDIT_COPY, OnEditCopy)
    QV_ON_UPDATE_COMMAND(ID_EDIT_COPY, OnUpdateEditCopy)
    QV_ON_COMMAND(ID_EDIT_CUT, OnEditCut)
    QV_ON_UPDATE_COMMAND(ID_EDIT_CUT, OnUpdateEditCut)
    QV_ON_COMMAND(ID_NAVTREE_PROPERTIES, OnProperties)
    QV_ON_UPDATE_COMMAND(ID_NAVTREE_PROPERTIES, OnUpdateProperties)
    QV_ON_COMMAND(ID_NAVTREE_OPEN, OnOpen)
    QV_ON_UPDATE_COMMAND(ID_NAVTREE_OPEN, OnUpdateOpen)
QV_END_MESSAGE_MAP()

CNavTreeCtrl::CNavTreeCtrl(QWidget* parent) : CTextStyleTreeCtrl(parent) {}

CNavTreeCtrl::~CNavTreeCtrl()
{
    // The window goes: every item object first, whatever is under way.
    DeleteItemObjects(nullptr);
    CTextStyleTreeCtrl::DeleteAllItems();
    // The members are emptied in this order so that the indexes, which hold bare pointers, are
    // gone before the objects are. Clearing m_removed destroys objects that FreeRemoved put off
    // because the bus was dispatching, and clearing m_items destroys those that never had an
    // entry. A callback still queued on the bus holds a QPointer and does nothing once the window
    // is gone.
    m_dispatchDepth = 0;
    m_rootsByNumber.clear();
    m_rootsByText.clear();
    m_rootKeys.clear();
    m_removed.clear();
    m_items.clear();
}

bool CNavTreeCtrl::Create(QWidget* parent, int id, uint32_t style)
{
    // The pictures are loaded before anything is changed, so a missing bitmap leaves the widget
    // with its old parent and id.
    std::vector<QPixmap> images = SplitImageStrip(LoadBitmapResource(kIdbNavTreeImages));
    if (images.empty())
        return false;
    setParent(parent);
    SetDlgCtrlID(id);
    setRootIsDecorated((style & (TVS_LINESATROOT | TVS_HASBUTTONS)) != 0);
    setItemsExpandable(true);
    if (style & TVS_INFOTIP)
        setMouseTracking(true);
    if (!CreateWnd())
        return false;
    SetImageList(std::move(images), TVSIL_STATE);
    // Subscribing comes after both failure returns, so a tree whose window could not be made
    // receives no bundle events.
    Subscribe(DrxEventType::kBundle, BundleEvent::kBundleOpened);
    Subscribe(DrxEventType::kBundle, BundleEvent::kBundleClosing);
    if (style & WS_VISIBLE)
        show();
    return true;
}

void CNavTreeCtrl::Consume(CDrxEvent* event)
{
    // The scope opens before the handlers run, so objects that a handler removes outlive the whole
    // delivery.
    DispatchScope scope(*this);
    if (!event || event->GetType() != DrxEventType::kBundle)
        return;
    if (event->GetCode() == BundleEvent::kBundleOpened)
        OnBundleOpened();
    else if (event->GetCode() == BundleEvent::kBundleClosing)
        OnBundleClosing();
}

std::string CNavTreeCtrl::ConsumerName() const
{
    // The class name of the window object, a subclass's own.
    const char* mangled = typeid(*this).name();
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
    return status == 0 && name ? std::string(name.get()) : std::string(mangled);
}

void CNavTreeCtrl::OnBundleOpened() {}
void CNavTreeCtrl::OnBundleClosing() {}

int32_t CNavTreeCtrl::GetDefaultContextMenuId()
{
    return -1;
}

NavTreeItems::CTreeItem* CNavTreeCtrl::GetItemObject(HTREEITEM item) const
{
    return reinterpret_cast<NavTreeItems::CTreeItem*>(GetItemData(item));
}

void CNavTreeCtrl::SetItemObject(HTREEITEM item, NavTreeItems::CTreeItem* object)
{
    // Adopt has to come before binding, since the entry stores a bare address and nothing here
    // would own an object the map does not know.
    assert(object == nullptr || m_items.count(object) == 1);
    if (!item)
        return;
    // An object that is replaced leaves the index but stays owned by the tree. Binding the same
    // object again skips this step, because IndexRoot drops its old key itself.
    if (NavTreeItems::CTreeItem* before = GetItemObject(item); before && before != object)
        UnindexRoot(before);
    SetItemData(item, reinterpret_cast<uintptr_t>(object));
    if (object)
        IndexRoot(item, object);
}

void CNavTreeCtrl::IndexRoot(HTREEITEM entry, NavTreeItems::CTreeItem* object)
{
    // Bound again (a new caption, a new id): the old key goes first.
    UnindexRoot(object);
    // Child entries are not indexed, and neither is an entry that has not been inserted into this
    // tree yet, as its treeWidget() is not this one.
    if (entry->parent() != nullptr || entry->treeWidget() != this)
        return;
    const CContentId* id = object->GetContentId();
    if (!id)
        return;
    // The key is a copy of the id as it stands at binding. UnindexRoot needs these old values to
    // find the right buckets even if the object's id has changed since. An id with number 7 and
    // text "a" goes into both indexes; one with number -1 and text "a" goes into the text index
    // only.
    RootKey key{entry, id->GetNumber(), id->GetIdText()};
    if (key.number != -1)
        m_rootsByNumber.emplace(key.number, object);
    m_rootsByText.emplace(key.text, object);
    m_rootKeys.emplace(object, std::move(key));
}

void CNavTreeCtrl::UnindexRoot(const NavTreeItems::CTreeItem* object)
{
    const auto found = m_rootKeys.find(object);
    if (found == m_rootKeys.end())
        return;
    // Several objects can share a number or a text, so erasing by value would also drop the
    // others. The bucket is searched for this one object, which is in it at most once.
    const auto drop = [object](auto& index, const auto& value) {
        auto [first, last] = index.equal_range(value);
        for (auto it = first; it != last; ++it)
            if (it->second == object) {
                index.erase(it);
                return;
            }
    };
    if (found->second.number != -1)
        drop(m_rootsByNumber, found->second.number);
    drop(m_rootsByText, found->second.text);
    m_rootKeys.erase(found);
}

HTREEITEM CNavTreeCtrl::IndexedRootEntry(NavTreeItems::CTreeItem* object) const
{
    const auto found = m_rootKeys.find(object);
    if (found == m_rootKeys.end())
        return nullptr;
    HTREEITEM entry = found->second.entry;
    // The stored entry may have been bound to another object or moved below a parent since it was
    // indexed, so both facts are checked again before it is handed out.
    return entry->parent() == nullptr && GetItemObject(entry) == object ? entry : nullptr;
}

HTREEITEM CNavTreeCtrl::FirstInTreeOrder(const std::vector<HTREEITEM>& entries) const
{
    if (entries.size() < 2)
        return entries.empty() ? nullptr : entries.front();
    // Rare (one id given to two roots): their rows decide.
    HTREEITEM first = nullptr;
    // Hash buckets have no useful order, so the lowest row wins: candidates at rows 5 and 2 give
    // the one at row 2. Rows compare only between siblings, which holds here because the callers
    // pass root entries.
    int firstRow = 0;
    for (HTREEITEM entry : entries) {
        const int row = indexFromItem(entry).row();
        if (!first || row < firstRow) {
            first = entry;
            firstRow = row;
        }
    }
    return first;
}

std::vector<HTREEITEM> CNavTreeCtrl::ChildrenOf(HTREEITEM item) const
{
    std::vector<HTREEITEM> children;
    if (!item) {
        const int count = topLevelItemCount();
        children.reserve(size_t(count));
        for (int i = 0; i < count; ++i)
            children.push_back(topLevelItem(i));
        return children;
    }
    const int count = item->childCount();
    children.reserve(size_t(count));
    for (int i = 0; i < count; ++i)
        children.push_back(item->child(i));
    return children;
}

void CNavTreeCtrl::AdoptObject(std::unique_ptr<NavTreeItems::CTreeItem> item)
{
    // std::move is only a cast here, and the pointer changes hands inside emplace. item.get()
    // therefore still yields the address, whichever argument is evaluated first.
    if (item)
        m_items.emplace(item.get(), std::move(item));
}

void CNavTreeCtrl::Retire(NavTreeItems::CTreeItem* object)
{
    // Null and objects already retired are not in the map, so callers may pass what GetItemObject
    // returned without testing it.
    auto it = m_items.find(object);
    if (it == m_items.end())
        return;
    // Until it is deleted the object is nobody's: no entry, no listener and
    // no event reaches it.
    object->SetTreeItem(nullptr);
    UnindexRoot(object);
    // The listener and consumer roles are side interfaces that only some items have, so they are
    // found by dynamic_cast while the object is still whole.
    if (auto* listener = dynamic_cast<ITreeItemEventHandling*>(object))
        m_listeners.erase(std::remove(m_listeners.begin(), m_listeners.end(), listener), m_listeners.end());
    if (auto* consumer = dynamic_cast<CEventConsumer*>(object))
        consumer->UnsubscribeAll();
    // Ownership moves to m_removed before the map node is erased; the other way round, the erase
    // would destroy the object on the spot.
    m_removed.push_back(std::move(it->second));
    m_items.erase(it);
}

void CNavTreeCtrl::FreeRemoved()
{
    if (m_dispatchDepth > 0 || m_removed.empty())
        return;
    // A depth of zero is not enough: the bus may be in the middle of a delivery that started
    // outside this tree and still be using a removed item. Deletion then waits for the end of that
    // delivery.
    CEventBus* bus = CEventBus::ExistingInstance();
    if (bus && bus->IsDispatching()) {
        // One callback serves all removals of a delivery, so ten removed items still queue it
        // once. The flag is cleared before FreeRemoved runs again, because that call may have to
        // queue anew.
        if (!m_freeQueued) {
            m_freeQueued = true;
            bus->WhenDispatchEnds([tree = QPointer<CNavTreeCtrl>(this)] {
                if (tree) {
                    tree->m_freeQueued = false;
                    tree->FreeRemoved();
                }
            });
        }
        return;
    }
    // A destructor may remove more.
    while (!m_removed.empty()) {
        // The batch is moved into a local vector first, so a destructor that retires further
        // objects appends to m_removed and not to the vector being destroyed. The loop then picks
        // up the newcomers.
        std::vector<std::unique_ptr<NavTreeItems::CTreeItem>> removed = std::move(m_removed);
        m_removed.clear();
        removed.clear();
    }
}

CNavTreeCtrl::DispatchScope::~DispatchScope()
{
    // Scopes nest: a removal inside a command may take the depth to 3 or more, and only the step
    // from 1 to 0 frees anything.
    if (--m_tree.m_dispatchDepth == 0)
        m_tree.FreeRemoved();
}

void CNavTreeCtrl::RemoveEntry(HTREEITEM entry)
{
    if (!entry)
        return;
    {
        DispatchScope scope(*this);
        // What lies below goes first, then the entry's own object, then the entry. Retire must
        // precede DeleteItem because the index keeps a bare pointer to the entry, which would
        // dangle otherwise.
        DeleteItemObjects(entry);
        NavTreeItems::CTreeItem* object = GetItemObject(entry);
        SetItemData(entry, 0);
        Retire(object);
        DeleteItem(entry);
    }
}

void CNavTreeCtrl::DeleteItemObjects(HTREEITEM item)
{
    DispatchScope scope(*this);
    // This clears the selection of the whole tree, even when the selected entry lies outside the
    // part being emptied.
    SelectItem(nullptr);
    std::vector<HTREEITEM> stack = ChildrenOf(item);
    // Depth first, in order; the data is cleared so no stale pointer stays
    // behind an entry that lives on.
    std::reverse(stack.begin(), stack.end());
    // The stack holds siblings in reverse so that the first is popped first. With roots A and B
    // and a child A1 below A, the order is A, A1, B: a parent is retired before its children.
    while (!stack.empty()) {
        HTREEITEM node = stack.back();
        stack.pop_back();
        NavTreeItems::CTreeItem* object = GetItemObject(node);
        SetItemData(node, 0);
        Retire(object);
        const std::vector<HTREEITEM> children = ChildrenOf(node);
        stack.insert(stack.end(), children.rbegin(), children.rend());
    }
}

bool CNavTreeCtrl::DeleteAllItems()
{
    DispatchScope scope(*this);
    DeleteItemObjects(nullptr);
    // Objects made but never given an entry go too.
    while (!m_items.empty())
        Retire(const_cast<NavTreeItems::CTreeItem*>(m_items.begin()->first));
    return CTextStyleTreeCtrl::DeleteAllItems();
}

HTREEITEM CNavTreeCtrl::FindRootItem(const std::function<bool(NavTreeItems::CTreeItem&)>& ofClass,
                                     const CContentId& id)
{
    // An item with a number matches by number, one without by text.
    std::vector<HTREEITEM> matches;
    // The index reflects the id at binding time, so the object's present id is compared once more
    // before a match counts. The class test must not bind or remove root entries, as that would
    // invalidate the iterators of the loops below.
    const auto consider = [&](NavTreeItems::CTreeItem* object) {
        HTREEITEM entry = IndexedRootEntry(object);
        const CContentId* itemId = entry ? object->GetContentId() : nullptr;
        if (itemId && itemId->SameTreeItem(id) && ofClass(*object))
            matches.push_back(entry);
    };
    if (id.GetNumber() != -1) {
        auto [first, last] = m_rootsByNumber.equal_range(id.GetNumber());
        for (auto it = first; it != last; ++it)
            consider(it->second);
    }
    // Items that have a number are skipped here even if their text is equal; only those with -1
    // match by text. The two passes therefore cannot report the same object twice.
    auto [first, last] = m_rootsByText.equal_range(id.GetIdText());
    for (auto it = first; it != last; ++it)
        if (m_rootKeys.at(it->second).number == -1)
            consider(it->second);
    return FirstInTreeOrder(matches);
}

HTREEITEM CNavTreeCtrl::FindRootItemByText(const std::function<bool(NavTreeItems::CTreeItem&)>& ofClass,
                                           const std::string& idText)
{
    std::vector<HTREEITEM> matches;
    // Unlike FindRootItem, this accepts items with a number as well, since every indexed item is
    // filed by text.
    auto [first, last] = m_rootsByText.equal_range(idText);
    for (auto it = first; it != last; ++it) {
        NavTreeItems::CTreeItem* object = it->second;
        HTREEITEM entry = IndexedRootEntry(object);
        const CContentId* itemId = entry ? object->GetContentId() : nullptr;
        if (itemId && itemId->GetIdText() == idText && ofClass(*object))
            matches.push_back(entry);
    }
    return FirstInTreeOrder(matches);
}

void CNavTreeCtrl::RefreshItems()
{
    for (HTREEITEM root : ChildrenOf(nullptr))
        if (NavTreeItems::CTreeItem* object = GetItemObject(root))
            object->UpdateText();
    // The order itself has not changed, so the sort has to be forced for new texts to take effect.
    SortChildren(nullptr, m_sortOrder, true);
}

void CNavTreeCtrl::SortChildren(HTREEITEM parent, const TreeSortOrder& order, bool force)
{
    // One order is kept for the whole tree, not one per parent. Sorting a second parent by the
    // order already stored therefore needs force.
    if (order == m_sortOrder && !force)
        return;
    m_sortOrder = order;
    if (order.nSortKey == 0)
        return;
    SortChildrenCB(parent, [this](uintptr_t a, uintptr_t b) {
        return CompareForOrder(reinterpret_cast<NavTreeItems::CTreeItem*>(a),
                               reinterpret_cast<NavTreeItems::CTreeItem*>(b), m_sortOrder);
    });
}

void CNavTreeCtrl::PlaceSorted(HTREEITEM entry)
{
    if (!entry || entry->treeWidget() != this || m_sortOrder.nSortKey == 0)
        return;
    QTreeWidgetItem* holder = entry->parent() ? entry->parent() : invisibleRootItem();
    const int last = holder->childCount() - 1;
    // The shortcut relies on the entry being last and the siblings before it being in order
    // already.
    if (holder->child(last) != entry) {
        // Not the new last entry: the whole sort decides.
        SortChildren(entry->parent(), m_sortOrder, true);
        return;
    }
    NavTreeItems::CTreeItem* object = GetItemObject(entry);
    // What the stable sort does with the last entry: it goes before the
    // first sibling it sorts strictly before.
    int low = 0;
    int high = last;
    // Equal entries send the search to the right, so a newcomer lands behind its equals. With
    // titles A, C, C, E and a new C at row 4, middle is 2 (equal, low = 3), then 3 (C before E,
    // high = 3), and the entry moves to row 3.
    while (low < high) {
        const int middle = low + (high - low) / 2;
        if (CompareForOrder(object, GetItemObject(holder->child(middle)), m_sortOrder) < 0)
            high = middle;
        else
            low = middle + 1;
    }
    if (low == last)
        return;
    HTREEITEM current = currentItem();
    const bool wasSelected = current && current->isSelected();
    // Taking an entry out of the widget loses its expanded state, so it is noted here and set
    // again after the insertion.
    const bool expanded = entry->isExpanded();
    {
        // Moving an entry is no user's selection change and no expansion.
        QSignalBlocker block(this);
        holder->takeChild(last);
        holder->insertChild(low, entry);
        entry->setExpanded(expanded);
    }
    // Qt passes the current role to another entry when the current one is taken out, so it is
    // given back here. setCurrentItem can also select, hence the earlier selected state is
    // restored separately.
    if (current == entry) {
        setCurrentItem(current);
        current->setSelected(wasSelected);
    }
}

// --- gestures ---------------------------------------------------------------

bool CNavTreeCtrl::CanExpand(HTREEITEM item, bool expandedOnce)
{
    NavTreeItems::CTreeItem* object = GetItemObject(item);
    if (!object)
        return true;
    // The wait cursor is pushed on a stack in QApplication, so each path from here must reach the
    // matching restore. The placeholder is dropped before OnExpanding, which can then add the real
    // children.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Only a placeholder goes: an entry with an item is a real child that
    // arrived before the first expansion.
    if (!expandedOnce)
        if (HTREEITEM placeholder = GetChildItem(item); placeholder && GetItemObject(placeholder) == nullptr)
            DeleteItem(placeholder);
    object->OnExpanding(expandedOnce);
    QApplication::restoreOverrideCursor();
    return true;
}

void CNavTreeCtrl::OnItemClicked(HTREEITEM item)
{
    QToolTip::hideText();
    if (NavTreeItems::CTreeItem* object = GetItemObject(item))
        object->OnClick();
}

void CNavTreeCtrl::OnSelectionChanged(HTREEITEM item)
{
    if (NavTreeItems::CTreeItem* object = GetItemObject(item))
        object->OnSelect();
}

void CNavTreeCtrl::OnItemActivated(HTREEITEM item, bool& handled)
{
    // A false from OnDoubleClick means the gesture is used up. On true, or without an object,
    // handled keeps the value the caller gave it.
    if (NavTreeItems::CTreeItem* object = GetItemObject(item))
        if (!object->OnDoubleClick())
            handled = true;
}

void CNavTreeCtrl::OnItemContextMenu(HTREEITEM item, const QPoint& screenPoint)
{
    NavTreeItems::CTreeItem* object = GetItemObject(item);
    ShowContextMenu(object ? object->GetContextMenuId() : -1, item, screenPoint);
}

void CNavTreeCtrl::OnBackgroundContextMenu(const QPoint& screenPoint)
{
    ShowContextMenu(GetDefaultContextMenuId(), nullptr, screenPoint);
}

void CNavTreeCtrl::ShowContextMenu(int32_t menuId, HTREEITEM item, const QPoint& screenPoint)
{
    if (menuId == -1) {
        if (item)
            SelectItem(item);
        return;
    }
    // The menu stays open after the click is over, so its commands would
    // find only the selection: the clicked entry is the drop target (drawn
    // as selected, and the commands' target) until the menu has closed and
    // its command has run.
    SelectDropTarget(item);
    QMenu* menu = PopupMenu(menuId, screenPoint);
    if (!menu) {
        SelectDropTarget(nullptr);
        return;
    }
    connect(menu, &QMenu::aboutToHide, this, [this, item] {
        // A menu announces its hiding before the chosen action is triggered, so clearing at once
        // would lose the command's target. The zero timer runs after that. The comparison leaves
        // the drop target alone if a later right click has already moved it to another entry.
        QTimer::singleShot(0, this, [this, item] {
            if (GetDropHilightItem() == item)
                SelectDropTarget(nullptr);
        });
    });
}

QMenu* CNavTreeCtrl::PopupMenu(int32_t menuId, const QPoint& screenPoint)
{
    // The menu's commands route through the main frame, which offers them
    // to the navigation pane and so to this tree while it has the focus.
    return ShowPopupMenu(menuId, this, mapFromGlobal(screenPoint));
}

bool CNavTreeCtrl::viewportEvent(QEvent* event)
{
    // Qt delivers the viewport's mouse events here and not through event(), so this path needs a
    // scope of its own.
    DispatchScope scope(*this);
    if (event->type() == QEvent::Leave)
        QToolTip::hideText();
    return CTextStyleTreeCtrl::viewportEvent(event);
}

bool CNavTreeCtrl::event(QEvent* event)
{
    // A deferred delete ends the window inside this call.
    if (event->type() == QEvent::DeferredDelete)
        return CTextStyleTreeCtrl::event(event);
    DispatchScope scope(*this);
    return CTextStyleTreeCtrl::event(event);
}

// --- commands ---------------------------------------------------------------

bool CNavTreeCtrl::HasCommandFocus() const
{
    return hasFocus();
}

HTREEITEM CNavTreeCtrl::GetCommandTarget() const
{
    if (!HasCommandFocus())
        return nullptr;
    // The drop target wins over the selection: with B selected and the menu opened on A, a delete
    // acts on A.
    if (HTREEITEM drop = GetDropHilightItem())
        return drop;
    return GetSelectedItem();
}

bool CNavTreeCtrl::IsTreeCommand(int id)
{
    // This list has to agree with the message map: a mapped command missing here would skip the
    // focus test in OnCmdMsg and HasCommandHandler.
    return id == ID_EDIT_CLEAR || id == ID_EDIT_COPY || id == ID_EDIT_CUT || id == ID_NAVTREE_PROPERTIES ||
           id == ID_NAVTREE_OPEN;
}

bool CNavTreeCtrl::OnCmdMsg(int id, CCmdUI* ui)
{
    // Without the focus the tree's commands go on along the route, and
    // their update handlers decide nothing here.
    if (IsTreeCommand(id) && !HasCommandFocus())
        return false;
    // An item may remove itself while its command runs; this scope keeps it alive until the
    // handler has returned.
    DispatchScope scope(*this);
    return CTextStyleTreeCtrl::OnCmdMsg(id, ui);
}

bool CNavTreeCtrl::HasCommandHandler(int id) const
{
    if (IsTreeCommand(id) && !HasCommandFocus())
        return false;
    return CTextStyleTreeCtrl::HasCommandHandler(id);
}

void CNavTreeCtrl::OnEditClear()
{
    // The command asks for confirmation and passes false to carry out the deletion, while the
    // update handler passes true and uses only the answer. The clipboard and properties commands
    // follow the same pattern with their last argument.
    if (NavTreeItems::CTreeItem* object = GetItemObject(GetCommandTarget()))
        if (object->ConfirmDelete())
            object->Delete(false);
}

void CNavTreeCtrl::OnUpdateEditClear(CCmdUI& ui)
{
    NavTreeItems::CTreeItem* object = GetItemObject(GetCommandTarget());
    ui.Enable(object && object->Delete(true));
}

void CNavTreeCtrl::OnEditCopy()
{
    if (NavTreeItems::CTreeItem* object = GetItemObject(GetCommandTarget()))
        object->CopyToClipboard(true, false);
}

void CNavTreeCtrl::OnUpdateEditCopy(CCmdUI& ui)
{
    NavTreeItems::CTreeItem* object = GetItemObject(GetCommandTarget());
    ui.Enable(object && object->CopyToClipboard(true, true));
}

void CNavTreeCtrl::OnEditCut()
{
    // Cut shares CopyToClipboard with copy; the first argument is true for copy and false for cut.
    if (NavTreeItems::CTreeItem* object = GetItemObject(GetCommandTarget()))
        object->CopyToClipboard(false, false);
}

void CNavTreeCtrl::OnUpdateEditCut(CCmdUI& ui)
{
    NavTreeItems::CTreeItem* object = GetItemObject(GetCommandTarget());
    ui.Enable(object && object->CopyToClipboard(false, true));
}

void CNavTreeCtrl::OnProperties()
{
    if (NavTreeItems::CTreeItem* object = GetItemObject(GetCommandTarget()))
        object->ShowProperties(false);
}

void CNavTreeCtrl::OnUpdateProperties(CCmdUI& ui)
{
    // The item sets the state of the command itself. With no target object, ui is left as it came,
    // whereas the clear, copy and cut handlers disable it.
    if (NavTreeItems::CTreeItem* object = GetItemObject(GetCommandTarget()))
        object->UpdateCommandUI(ui);
}

void CNavTreeCtrl::OnOpen()
{
    // The open command does what a double click does, but ignores the answer, as there is no
    // default gesture to hold back.
    if (NavTreeItems::CTreeItem* object = GetItemObject(GetCommandTarget()))
        object->OnDoubleClick();
}

void CNavTreeCtrl::OnUpdateOpen(CCmdUI& ui)
{
    if (NavTreeItems::CTreeItem* object = GetItemObject(GetCommandTarget()))
        object->UpdateCommandUI(ui);
}
