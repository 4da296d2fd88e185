// The tree windows beneath the navigation trees and the video header strips,
// in three layers over a QTreeWidget:
//
// - CTreeCtrlFacade turns the user's gestures on entries (click, double
//   click, Enter, expand, collapse, selection by keyboard or program, right
//   click) into overridable operations with neutral defaults, and gives the
//   focus back to a window a click handler opened. It also carries the tree
//   operations the trees use (insert, walk, state, text, item data).
// - CCustomTreeCtrl turns item painting into a pre-paint and a post-paint
//   operation that receive the painter and a custom-draw record.
// - CTextStyleTreeCtrl lets every entry carry a styled caption (mark-up for
//   CXHtmlDraw) in up to three forms (normal, selected, selected while the
//   tree has no focus) and remembers where a link was drawn in it.
//
// An entry (HTREEITEM) is the QTreeWidgetItem itself. Entries are removed
// through CTextStyleTreeCtrl::DeleteItem and DeleteAllItems so that their
// captions go with them.
//
// Threads: the user-interface thread.
#pragma once

#include "adapters/ui/window.h"

#include <QColor>
#include <QPixmap>
#include <QPointer>
#include <QRect>
#include <QTreeWidget>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

using HTREEITEM = QTreeWidgetItem*;
using COLORREF = uint32_t;  // 0x00BBGGRR

inline constexpr COLORREF ColorRef(uint8_t r, uint8_t g, uint8_t b)
{
    return static_cast<COLORREF>(r) | (static_cast<COLORREF>(g) << 8) | (static_cast<COLORREF>(b) << 16);
}
inline QColor ColorFromRef(COLORREF c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

// Where an inserted entry goes among its siblings (the parent null: the
// root level).
inline HTREEITEM const TVI_ROOT = nullptr;
inline HTREEITEM const TVI_LAST = nullptr;
extern HTREEITEM const TVI_FIRST;

// Entry states.
inline constexpr uint32_t TVIS_SELECTED = 0x0002;
inline constexpr uint32_t TVIS_DROPHILITED = 0x0008;
inline constexpr uint32_t TVIS_EXPANDED = 0x0020;
inline constexpr uint32_t TVIS_EXPANDEDONCE = 0x0040;
inline constexpr uint32_t TVIS_STATEIMAGEMASK = 0xF000;
// State image n (1 to 15) of the state image list; 0 is none.
inline constexpr uint32_t INDEXTOSTATEIMAGEMASK(uint32_t n) { return n << 12; }

// Expand codes.
inline constexpr int TVE_COLLAPSE = 1;
inline constexpr int TVE_EXPAND = 2;
inline constexpr int TVE_TOGGLE = 3;

// Image lists of a tree.
inline constexpr int TVSIL_NORMAL = 0;
inline constexpr int TVSIL_STATE = 2;

// Tree window styles that have a form here.
inline constexpr uint32_t TVS_HASBUTTONS = 0x0001;
inline constexpr uint32_t TVS_HASLINES = 0x0002;
inline constexpr uint32_t TVS_LINESATROOT = 0x0004;
inline constexpr uint32_t TVS_SHOWSELALWAYS = 0x0020;
inline constexpr uint32_t TVS_INFOTIP = 0x0800;
inline constexpr uint32_t WS_VISIBLE = 0x10000000;
inline constexpr uint32_t WS_CHILD = 0x40000000;
inline constexpr uint32_t WS_TABSTOP = 0x00010000;

// Custom-draw answers and item states.
inline constexpr uint32_t CDRF_DODEFAULT = 0x00;
inline constexpr uint32_t CDRF_SKIPDEFAULT = 0x04;
inline constexpr uint32_t CDRF_NOTIFYPOSTPAINT = 0x10;
inline constexpr uint32_t CDRF_NOTIFYITEMDRAW = 0x20;
inline constexpr uint32_t CDIS_SELECTED = 0x0001;
inline constexpr uint32_t CDIS_FOCUS = 0x0010;

// The private message that gives the focus back to a window (lParam).
inline constexpr int WM_TREE_RESTORE_FOCUS = 0x0DC5;

// The record handed to the paint operations of one entry.
struct NMTVCUSTOMDRAW {
    HTREEITEM item = nullptr;
    QRect rc;                // the entry's row
    uint32_t uItemState = 0; // CDIS_*
    QColor clrText;          // what the plain text is drawn in
    QColor clrTextBk;        // the background behind it
    int iLevel = 0;
};

// The colour as mark-up text: double quote, "#RRGGBB", double quote.
std::string FormatHtmlColor(COLORREF color);

class CTreeCtrlFacade : public TWnd<QTreeWidget> {
    QV_DECLARE_MESSAGE_MAP()
public:
    explicit CTreeCtrlFacade(QWidget* parent = nullptr);
    ~CTreeCtrlFacade() override;

    // Tree operations. Texts are Windows-1252.
    HTREEITEM InsertItem(const std::string& text, HTREEITEM parent = TVI_ROOT, HTREEITEM after = TVI_LAST);
    HTREEITEM GetRootItem() const;
    HTREEITEM GetChildItem(HTREEITEM item) const;  // item null: the first root
    HTREEITEM GetNextSiblingItem(HTREEITEM item) const;
    HTREEITEM GetPrevSiblingItem(HTREEITEM item) const;
    HTREEITEM GetParentItem(HTREEITEM item) const;
    bool ItemHasChildren(HTREEITEM item) const;
    unsigned GetCount() const;

    // The selected (caret) entry; SelectItem(null) clears the selection.
    HTREEITEM GetSelectedItem() const;
    bool SelectItem(HTREEITEM item);
    // The drop target of a drag, drawn as the selection while it is set.
    HTREEITEM GetDropHilightItem() const { return m_dropHilite; }
    bool SelectDropTarget(HTREEITEM item);

    // TVE_EXPAND, TVE_COLLAPSE, TVE_TOGGLE. A collapse, and an expansion of
    // an entry expanded once before, run quietly (no operation is called);
    // the first expansion runs as the user's would.
    bool Expand(HTREEITEM item, int code);
    // TVIS_SELECTED, TVIS_DROPHILITED, TVIS_EXPANDED, TVIS_EXPANDEDONCE and
    // the state image (TVIS_STATEIMAGEMASK).
    uint32_t GetItemState(HTREEITEM item, uint32_t mask) const;
    bool SetItemState(HTREEITEM item, uint32_t state, uint32_t mask);

    // The picture shown before the entry's text: index into the state
    // image list, -1 for none (also for an index the list lacks).
    void SetItemStateImage(HTREEITEM item, int index);
    int GetItemStateImage(HTREEITEM item) const;

    std::string GetItemText(HTREEITEM item) const;
    bool SetItemText(HTREEITEM item, const std::string& text);
    uintptr_t GetItemData(HTREEITEM item) const;
    bool SetItemData(HTREEITEM item, uintptr_t data);

    // The entry's row, or with textOnly the area its text is drawn in, in
    // the viewport's coordinates; false for no entry or one not laid out
    // (inside a collapsed parent).
    bool GetItemRect(HTREEITEM item, QRect* rect, bool textOnly) const;
    // The entry on the row at point (viewport coordinates), or null.
    HTREEITEM HitTest(const QPoint& point) const;

    // Sorts the direct children of parent (null: the root entries) by the
    // comparison of their item data; stable.
    bool SortChildrenCB(HTREEITEM parent, const std::function<int(uintptr_t, uintptr_t)>& compare);

    // Image lists: TVSIL_NORMAL or TVSIL_STATE; the tree keeps a copy.
    void SetImageList(std::vector<QPixmap> images, int kind);
    const std::vector<QPixmap>* GetImageList(int kind) const;

    // The entry being right-clicked, while its menu operation runs.
    HTREEITEM GetContextItem() const { return m_contextItem; }

    // Whether the entry is drawn as selected: the drop target, or the
    // selected entry while there is no drop target.
    bool IsDrawnSelected(HTREEITEM item) const;

protected:
    // Gesture operations; defaults are neutral.
    virtual bool CanExpand(HTREEITEM item, bool expandedOnce);
    virtual void OnItemExpanded(HTREEITEM item);
    virtual void OnItemCollapsing(HTREEITEM item);
    virtual void OnItemCollapsed(HTREEITEM item);
    virtual void OnItemClicked(HTREEITEM item);
    virtual void OnSelectionChanged(HTREEITEM item);
    virtual void OnItemActivated(HTREEITEM item, bool& handled);
    virtual void OnItemContextMenu(HTREEITEM item, const QPoint& screenPoint);
    virtual void OnBackgroundContextMenu(const QPoint& screenPoint);
    // Gives the focus to window when it is still a window; answers 0.
    virtual intptr_t OnRestoreFocus(intptr_t wParam, QWidget* window);
    // True: after the click or activation the focus stays where the
    // operation put it (given back to it once the tree's own mouse
    // handling is over).
    virtual bool KeepFocusElsewhere(HTREEITEM item, bool byDoubleClick);

    // The raw removals beneath the caption bookkeeping of the styled tree.
    bool DeleteTreeItem(HTREEITEM item);
    bool DeleteAllTreeItems();

    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    intptr_t OnRestoreFocusMessage(intptr_t wParam, intptr_t lParam);
    void OnQtExpanded(QTreeWidgetItem* item);
    void OnQtCollapsed(QTreeWidgetItem* item);
    void OnQtCurrentChanged(QTreeWidgetItem* current);
    // Runs the focus rule after a click or an activation.
    void ApplyFocusRule(HTREEITEM item, bool byDoubleClick, QWidget* focusBefore, bool treeHadFocus);
    // Expands or collapses with no operation called.
    void SetExpandedQuietly(HTREEITEM item, bool expanded);

    HTREEITEM m_contextItem = nullptr;
    HTREEITEM m_dropHilite = nullptr;
    int m_nQuiet = 0;            // expansion changes made by the tree itself
    bool m_bMouseSelect = false; // a mouse press (or the focus arriving) moves the caret
    std::vector<QPixmap> m_normalImages;
    std::vector<QPixmap> m_stateImages;
    QPointer<QWidget> m_restoreFocus;
};

class CCustomTreeCtrl : public CTreeCtrlFacade {
public:
    explicit CCustomTreeCtrl(QWidget* parent = nullptr);
    ~CCustomTreeCtrl() override;

    // The paint steps of one entry (called by the tree's item delegate).
    uint32_t PrePaintItem(QPainter& dc, NMTVCUSTOMDRAW& draw) { return OnItemPrePaint(dc, draw); }
    void PostPaintItem(QPainter& dc, NMTVCUSTOMDRAW& draw) { OnItemPostPaint(dc, draw); }

protected:
    // Answers the custom-draw result: CDRF_NOTIFYPOSTPAINT by default.
    virtual uint32_t OnItemPrePaint(QPainter& dc, NMTVCUSTOMDRAW& draw);
    virtual void OnItemPostPaint(QPainter& dc, NMTVCUSTOMDRAW& draw);
};

class CTextStyleTreeCtrl : public CCustomTreeCtrl {
public:
    explicit CTextStyleTreeCtrl(QWidget* parent = nullptr);
    ~CTextStyleTreeCtrl() override;

    // Sets the normal and the selected caption, and the unfocused one only
    // when given. No repaint.
    virtual void SetItemStyledText(HTREEITEM item, const std::string& normal, const std::string& selected,
                                   const std::optional<std::string>& unfocused = std::nullopt);
    // Replaces the three captions and repaints the entry's text; the link
    // rectangle stays as it was.
    virtual void ChangeItemStyledText(HTREEITEM item, const std::string& normal, const std::string& selected,
                                      const std::optional<std::string>& unfocused = std::nullopt);
    // Removes the entry, everything below it, and their captions and link
    // rectangles.
    virtual bool DeleteItem(HTREEITEM item);
    virtual bool DeleteAllItems();
    // The link drawn in the entry's caption, in viewport coordinates; false
    // when none was drawn or the entry has no text area.
    virtual bool GetItemLinkRect(HTREEITEM item, QRect& rect);

    // The mark-up the entry is drawn with (its plain text when the chosen
    // form is missing).
    std::string GetDisplayText(HTREEITEM item, bool selected, bool treeHasFocus) const;
    bool HasNormalCaption(HTREEITEM item) const { return m_normal.count(item) != 0; }

protected:
    uint32_t OnItemPrePaint(QPainter& dc, NMTVCUSTOMDRAW& draw) override;
    void OnItemPostPaint(QPainter& dc, NMTVCUSTOMDRAW& draw) override;

private:
    void ForgetCaptions(HTREEITEM item);

    std::unordered_map<HTREEITEM, std::string> m_normal;
    std::unordered_map<HTREEITEM, std::string> m_selected;
    std::unordered_map<HTREEITEM, std::string> m_unfocused;
    std::unordered_map<HTREEITEM, QRect> m_linkRects;  // relative to the text area
};
