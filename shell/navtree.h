// CNavTreeCtrl: the tree window of the navigation pane's panels. One item
// object (NavTreeItems::CTreeItem) stands behind every entry that has item
// data, and every gesture and menu command on an entry becomes a call of
// that object's operations. Entries without item data are placeholders
// (CTreeItem::SetHasChildren). The transcript and document trees derive
// from it and add the handling of their content's events.
//
// Ownership: the tree owns the item objects from their making (Adopt) to
// their end; an entry's item data only names its object. Objects go when
// their entry is removed (RemoveEntry, or DeleteItemObjects for what lies
// below an entry), when all entries are deleted and with the window. A
// removal during a gesture, a command or an event delivery takes the
// objects off their entries at once but deletes them only when that
// dispatch has ended, so an item that removes itself, or whose event
// removes it, never runs on freed memory.
// Commands (delete, copy, cut, properties, open) reach the tree only while
// it has the keyboard focus; they act on the drop target, else the
// selected entry.
//
// Root entries are found by content id through an index kept as items are
// bound to root entries (SetItemObject) and retired, never by a walk over
// every root: trees of thousands of transcripts or documents answer each
// bundle event in constant time. An item whose content id changes while it
// has an entry binds itself again.
//
// Threads: the user-interface thread.
#pragma once

#include "adapters/ui/cmdids.h"
#include "shell/styledtree.h"
#include "shell/treeitem.h"
#include "util/eventbus.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class ITreeItemEventHandling;
class QMenu;

// How a tree's children are sorted: key 0 unsorted, 1 by title, 2 by date.
struct TreeSortOrder {
    int32_t nSortKey = 1;
    uint8_t bAscending = 1;
    bool operator==(const TreeSortOrder& other) const
    {
        return nSortKey == other.nSortKey && (bAscending != 0) == (other.bAscending != 0);
    }
};

// Image indices of the state image list (bitmap 8140) that the items use.
namespace NavTreeImage {
inline constexpr int kRedCross = 0;
inline constexpr int kPage = 1;
inline constexpr int kPageWithTag = 2;
inline constexpr int kPageWithMagnifier = 3;
inline constexpr int kFolder = 4;
inline constexpr int kTag = 5;
inline constexpr int kPerson = 6;
inline constexpr int kGroup = 7;
inline constexpr int kVideoCamera = 8;
inline constexpr int kTextPage = 9;
inline constexpr int kPageWithArrow = 10;
inline constexpr int kSignatureCheck = 11;
inline constexpr int kClapperboard = 12;
inline constexpr int kCount = 13;
}  // namespace NavTreeImage

inline constexpr int kIdbNavTreeImages = 8140;

// Commands of the tree's map.
inline constexpr int ID_NAVTREE_PROPERTIES = ID_EDIT_PROPERTIES;

class CNavTreeCtrl : public CTextStyleTreeCtrl, public CEventConsumer {
    QV_DECLARE_MESSAGE_MAP()
public:
    explicit CNavTreeCtrl(QWidget* parent = nullptr);
    ~CNavTreeCtrl() override;

    // Makes the state image list from bitmap 8140, places the window in
    // parent with the id and style, and subscribes to the bundle's opened
    // (25000/21) and closing (25000/22) events. False when the image list
    // or the window cannot be made.
    virtual bool Create(QWidget* parent, int id, uint32_t style);
    // Sorts parent's direct children (null: the root entries) by the
    // order's key through the items' Compare; nothing when the order is the
    // current one and force is false. Key 0 stores the order and sorts
    // nothing.
    virtual void SortChildren(HTREEITEM parent, const TreeSortOrder& order, bool force);
    virtual void OnBundleOpened();
    virtual void OnBundleClosing();
    // UpdateText on every root item, then a forced sort of the root entries.
    virtual void RefreshItems();
    // The menu of a right click on empty space; -1 for none.
    virtual int32_t GetDefaultContextMenuId();

    void Consume(CDrxEvent* event) override;
    // The class name of the window object.
    std::string ConsumerName() const override;

    // Deleting all entries deletes every item object first.
    bool DeleteAllItems() override;

    // Takes ownership of a new item object; the object, for binding to its
    // entry.
    template <class T>
    T* Adopt(std::unique_ptr<T> item)
    {
        T* object = item.get();
        AdoptObject(std::unique_ptr<NavTreeItems::CTreeItem>(std::move(item)));
        return object;
    }
    // The item object of an entry; null for a placeholder or no entry.
    NavTreeItems::CTreeItem* GetItemObject(HTREEITEM item) const;
    // Binds an entry to an object this tree owns (null unbinds); a root
    // entry's object is indexed by its content id as it stands now.
    void SetItemObject(HTREEITEM item, NavTreeItems::CTreeItem* object);
    // Removes the entry with everything below it and their objects.
    void RemoveEntry(HTREEITEM entry);

    // The first root entry whose item is of the class (ofClass answers) and
    // whose content id names the same item: numbers when the item's number
    // is not -1, else the id texts. Null when none does. Through the index.
    HTREEITEM FindRootItem(const std::function<bool(NavTreeItems::CTreeItem&)>& ofClass, const CContentId& id);
    HTREEITEM FindRootItemByText(const std::function<bool(NavTreeItems::CTreeItem&)>& ofClass,
                                 const std::string& idText);
    template <class T>
    HTREEITEM FindRootItem(const CContentId& id)
    {
        return FindRootItem([](NavTreeItems::CTreeItem& item) { return dynamic_cast<T*>(&item) != nullptr; }, id);
    }
    template <class T>
    HTREEITEM FindRootItemByText(const std::string& idText)
    {
        return FindRootItemByText([](NavTreeItems::CTreeItem& item) { return dynamic_cast<T*>(&item) != nullptr; },
                                  idText);
    }

    // Moves a new entry, appended as the last of its siblings, to where a
    // forced sort by the current order would put it among siblings already
    // in that order (after every entry that does not sort after it): one
    // binary search instead of a sort of them all. Nothing with key 0.
    void PlaceSorted(HTREEITEM entry);

    // Clears the selection and deletes the item objects of every entry below
    // item (null: the root), depth first; the entries stay until deleted.
    void DeleteItemObjects(HTREEITEM item);

    // Held while the tree or its items act on a gesture, command or event:
    // objects removed meanwhile are deleted when the last scope ends.
    class DispatchScope {
    public:
        explicit DispatchScope(CNavTreeCtrl& tree) : m_tree(tree) { ++m_tree.m_dispatchDepth; }
        ~DispatchScope();
        DispatchScope(const DispatchScope&) = delete;
        DispatchScope& operator=(const DispatchScope&) = delete;

    private:
        CNavTreeCtrl& m_tree;
    };

    const TreeSortOrder& GetSortOrder() const { return m_sortOrder; }

    // The item-event listeners (transcript items join on insertion and
    // leave when deleted); the tree only keeps the list.
    std::vector<ITreeItemEventHandling*>& GetListeners() { return m_listeners; }

    // The entry a command acts on: the drop target, else the selected
    // entry; null when the tree does not have the focus or nothing is
    // selected.
    HTREEITEM GetCommandTarget() const;

    // The tree's commands are its own only while it has the focus.
    bool OnCmdMsg(int id, CCmdUI* ui) override;
    bool HasCommandHandler(int id) const override;

protected:
    bool CanExpand(HTREEITEM item, bool expandedOnce) override;
    void OnItemClicked(HTREEITEM item) override;
    void OnSelectionChanged(HTREEITEM item) override;
    void OnItemActivated(HTREEITEM item, bool& handled) override;
    void OnItemContextMenu(HTREEITEM item, const QPoint& screenPoint) override;
    void OnBackgroundContextMenu(const QPoint& screenPoint) override;

    // Shows the menu (-1: none; the right-clicked entry is selected
    // instead). While the menu is open and until its command has run, the
    // right-clicked entry is the drop target, so the command acts on it.
    // The program's popup is the chrome's ShowPopupMenu; tests replace it.
    virtual void ShowContextMenu(int32_t menuId, HTREEITEM item, const QPoint& screenPoint);
    virtual QMenu* PopupMenu(int32_t menuId, const QPoint& screenPoint);

    // Whether the tree has the keyboard focus for its commands.
    virtual bool HasCommandFocus() const;

    void OnEditClear();
    void OnUpdateEditClear(CCmdUI& ui);
    void OnEditCopy();
    void OnUpdateEditCopy(CCmdUI& ui);
    void OnEditCut();
    void OnUpdateEditCut(CCmdUI& ui);
    void OnProperties();
    void OnUpdateProperties(CCmdUI& ui);
    void OnOpen();
    void OnUpdateOpen(CCmdUI& ui);

    // Leaving the window hides the tooltip at once.
    bool viewportEvent(QEvent* event) override;
    bool event(QEvent* event) override;

private:
    void AdoptObject(std::unique_ptr<NavTreeItems::CTreeItem> item);
    // Takes the object off its entry and out of the listeners; it is
    // deleted by FreeRemoved.
    void Retire(NavTreeItems::CTreeItem* object);
    // Deletes the removed objects unless a dispatch is under way (then
    // when it ends).
    void FreeRemoved();

    // The tree's own command ids.
    static bool IsTreeCommand(int id);

    // The content-id index of the objects bound to root entries.
    void IndexRoot(HTREEITEM entry, NavTreeItems::CTreeItem* object);
    void UnindexRoot(const NavTreeItems::CTreeItem* object);
    // The entry of an indexed object, when it is still a root entry bound
    // to it; null otherwise.
    HTREEITEM IndexedRootEntry(NavTreeItems::CTreeItem* object) const;
    // Of the candidates that pass, the first in tree order.
    HTREEITEM FirstInTreeOrder(const std::vector<HTREEITEM>& entries) const;
    // The direct children of an entry (null: the roots), walked by
    // position: stepping from sibling to sibling looks each one up anew.
    std::vector<HTREEITEM> ChildrenOf(HTREEITEM item) const;

    std::vector<ITreeItemEventHandling*> m_listeners;
    TreeSortOrder m_sortOrder;
    std::unordered_map<const NavTreeItems::CTreeItem*, std::unique_ptr<NavTreeItems::CTreeItem>> m_items;
    std::vector<std::unique_ptr<NavTreeItems::CTreeItem>> m_removed;
    struct RootKey {
        HTREEITEM entry = nullptr;
        int32_t number = -1;
        std::string text;
    };
    // Items with a number (not -1) by number; every indexed item by text.
    std::unordered_multimap<int32_t, NavTreeItems::CTreeItem*> m_rootsByNumber;
    std::unordered_multimap<std::string, NavTreeItems::CTreeItem*> m_rootsByText;
    std::unordered_map<const NavTreeItems::CTreeItem*, RootKey> m_rootKeys;
    int m_dispatchDepth = 0;
    bool m_freeQueued = false;
};
