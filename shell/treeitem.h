// NavTreeItems::CTreeItem: the object behind an entry of a navigation tree
// (CNavTreeCtrl). The tree never interprets an entry itself; it calls these
// operations, each with a neutral default, so an item class overrides only
// what it supports. Trees ask an item's class with dynamic_cast.
//
// Ownership: the tree owns its item objects (CNavTreeCtrl::Adopt) and
// deletes them; an item never deletes itself: one that removes its own
// entry asks the tree (RemoveEntry), which deletes it once the gesture,
// command or event under way has ended.
//
// Threads: the user-interface thread.
#pragma once

#include "bundle/bundleevents.h"
#include "shell/styledtree.h"

#include <cstdint>
#include <string>

class CCmdUI;
class CNavTreeCtrl;

namespace NavTreeItems {

class CTreeItem {
public:
    explicit CTreeItem(CNavTreeCtrl* tree) : m_pTree(tree) {}
    virtual ~CTreeItem();
    CTreeItem(const CTreeItem&) = delete;
    CTreeItem& operator=(const CTreeItem&) = delete;

    // Gestures. A false answer from OnDoubleClick tells the tree the
    // gesture was handled (no expand or collapse follows).
    virtual bool OnClick();
    virtual bool OnSelect();
    virtual bool OnDoubleClick();
    // Called when the entry expands, after the tree removed the placeholder
    // on the first expansion; expandedBefore tells whether it had.
    virtual void OnExpanding(bool expandedBefore);

    virtual void SetContentId(const CContentId& id);
    // The context menu's resource id; -1 for none.
    virtual int32_t GetContextMenuId();
    // 1 when the item carried the command out, else 0.
    virtual int32_t OnContextCmd(uint32_t command);
    // Disables the command.
    virtual void UpdateCommandUI(CCmdUI& ui);
    // Negative, 0 or positive against other for the sort key; setting
    // absolute keeps the answer's sign in a descending sort.
    virtual int Compare(const CTreeItem& other, int32_t sortKey, bool& absolute);
    // With onlyAsk, whether the item can be deleted; else deletes it.
    virtual bool Delete(bool onlyAsk);
    virtual bool ShowProperties(bool onlyAsk);
    virtual bool CopyToClipboard(bool copy, bool onlyAsk);
    // All bits set: no annotation.
    virtual uint32_t GetAnnotID();
    virtual int32_t GetContentNumber();
    // The item's content id; null when it has none.
    virtual const CContentId* GetContentId();
    // Asks "Permanently delete the selected <kind>?" (Yes or No, No the
    // default); true without a question when the kind name is empty.
    virtual bool ConfirmDelete();
    // The kind's name for the delete question; the base logs that it is
    // missing and answers empty.
    virtual std::string GetKindName();
    // true: collapses the entry and appends one placeholder child (no text,
    // no item data) so it shows as expandable. false: removes a
    // placeholder first child (real children stay), or, with no child,
    // marks the entry expanded once.
    virtual void SetHasChildren(bool hasChildren);
    virtual void UpdateText();

    HTREEITEM GetTreeItem() const { return m_hItem; }
    void SetTreeItem(HTREEITEM item) { m_hItem = item; }
    CNavTreeCtrl* GetTree() const { return m_pTree; }

protected:
    HTREEITEM m_hItem = nullptr;
    CNavTreeCtrl* const m_pTree;
};

}  // namespace NavTreeItems
