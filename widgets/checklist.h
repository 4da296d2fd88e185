// Report-style lists in which every row carries a three-state selection
// check box (not selected, selected, partly selected), drawn by the list in
// its check column. Three layers:
//
// - CCheckboxSelectionListCtrl: the row states, the drawing of the check
//   column and of the current row, toggling by click, and the notifications
//   to the parent window.
// - CSortableCheckboxSelectionListCtrl: sorting by the text of a clicked
//   column header, with the header's sort arrow.
// - CCheckboxSelectionListCtrlEx: a fixed layout (a 20-pixel check column
//   titled "Selected", then labelled columns sharing the rest of the width
//   by ratios), a three-state check box in the check column's header
//   (CCheckboxHeader) that shows and sets the selection of every row, a
//   small image list and text colours per cell.
//
// Row states live in a map keyed by row index: inserting or deleting rows
// does not move them; only sorting (SortTextItems, SwapRows) does.
//
// Notifications go to the parent window (the nearest CWindow above the
// list): kWmNotify is sent with a CNmListView (code
// kLvnSelectionToggled) when a click or the header check box changes the
// selection; kWmChecklistClicked is posted after every left click and
// kWmChecklistDblClick after a double click.
//
// The platform's cell drawing is translated to an item delegate: each cell
// is offered to DrawCheckCell or DrawTextCell with a CListCellDraw record;
// an answer of kCdrfDoDefault lets the list draw the cell itself with the
// record's colours.
//
// Threads: the user-interface thread.
#pragma once

#include "adapters/ui/window.h"

#include <QColor>
#include <QHeaderView>
#include <QPixmap>
#include <QRect>
#include <QTreeWidget>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

class QStyleOptionViewItem;

// Messages to the parent window.
inline constexpr int kWmNotify = 0x004E;                    // wParam: control id, lParam: CNmListView*
inline constexpr int kWmChecklistClicked = 0x0400 + 202;    // posted after every left click
inline constexpr int kWmChecklistDblClick = 0x0400 + 203;   // posted: wParam row, lParam column
inline constexpr int kLvnSelectionToggled = -356;

// The notification record, laid out as the platform's list notification.
struct CNmListView {
    struct Header {
        QWidget* hwndFrom = nullptr;
        intptr_t idFrom = 0;
        int code = 0;
    } hdr;
    int iItem = -1;     // the row; -1 for every row
    int iSubItem = 0;   // not set by the lists
    unsigned uNewState = 0;  // 1 selected, 0 not
    unsigned uOldState = 0;
    unsigned uChanged = 0;
    QPoint ptAction;
    intptr_t lParam = 0;
};

// A column to add: the platform's column record, as far as the lists use it.
struct CListColumnInfo {
    std::string text;
    int cx = 0;
    Qt::Alignment format = Qt::AlignLeft;
    int iSubItem = 0;
};

// Answers of the cell drawing.
inline constexpr int kCdrfDoDefault = 0x0;
inline constexpr int kCdrfSkipDefault = 0x4;

// One cell being drawn.
struct CListCellDraw {
    QPainter* painter = nullptr;
    int row = -1;
    int column = -1;
    QRect cell;
    // Set by a handler that answers kCdrfDoDefault to colour the default
    // drawing.
    std::optional<QColor> text;
    std::optional<QColor> background;
};

// Sort flags of a header item, as the platform names them.
inline constexpr int kHdfSortDown = 0x0200;
inline constexpr int kHdfSortUp = 0x0400;

// The header check box's states.
enum eHeaderCheckboxStates { kHeaderAllSelected = 0, kHeaderNoneSelected = 1, kHeaderSomeSelected = 2 };

class CCheckboxSelectionListCtrl : public TWnd<QTreeWidget> {
public:
    enum RowState : uint8_t { kNotSelected = 0, kSelected = 1, kPartlySelected = 2 };
    // The header picture of the check column (9 x 9).
    static constexpr int kIdbCheckColumn = 694;

    explicit CCheckboxSelectionListCtrl(QWidget* parent = nullptr);
    ~CCheckboxSelectionListCtrl() override;

    // True when every row gives IsItemSelected the same answer, which goes
    // to selected; true and selected untouched for an empty list.
    virtual bool GetUniformSelection(bool& selected);
    virtual bool IsItemSelected(int row);
    // select: state 1, true. Deselect: the row's state goes, true; false
    // (nothing changed) when the row was not selected.
    virtual bool SelectItem(int row, bool select);
    virtual void SetItemPartial(int row);
    virtual void SelectAll();
    virtual void DeselectAll();
    // Hook: a row that is not enabled is drawn greyed; clicks still toggle it.
    virtual bool IsItemEnabled(int row);
    // Hook: the image of a row the list draws itself; -1 none.
    virtual int GetItemImage(int row);
    virtual void RedrawList();
    // Appends the column; false (count unchanged) when the list refuses it.
    virtual bool AddColumn(const CListColumnInfo& column);
    // False when the column is not one of the added ones.
    virtual bool SetCheckColumn(int column, bool showBitmap);
    virtual void SetHighlightCurrentRow(bool highlight);
    virtual int GetCurrentRow();
    virtual void SetCurrentRow(int row);
    // The check column's header item shows the check picture, centred;
    // withoutText: its text goes.
    virtual void ShowCheckColumnBitmap(bool withoutText);
    virtual void SetReadOnly(bool readOnly);
    // Column 0 of a list with several columns: the row from its left edge
    // to column 1's; one column: the row; others: the cell.
    virtual QRect GetCellRect(int row, int column);
    virtual int DrawCheckCell(CListCellDraw& draw);
    virtual int DrawTextCell(CListCellDraw& draw);
    virtual void NotifySelectionChanged(int row, bool selected);
    // Hook: whether a click toggle repaints the whole list or only the cell.
    virtual bool RedrawAllOnToggle();
    // The list's cell drawing: the check column to DrawCheckCell, the
    // others to DrawTextCell.
    virtual int OnCustomDraw(CListCellDraw& draw);
    // A left click at a point of the viewport.
    virtual void OnClick(const QPoint& point);
    virtual void OnDblClick(const QPoint& point);

    // The stored state: 0, 1 or 2 (logged at debug level).
    int GetItemTriState(int row) const;
    // The box a check cell shows: a row not enabled, or partly selected,
    // shows the mixed box; the box is greyed when the window is disabled or
    // the list read only.
    struct CheckLook {
        Qt::CheckState box;
        bool enabled;
        bool operator==(const CheckLook&) const = default;
    };
    static CheckLook CheckCellLook(int state, bool rowEnabled, bool windowEnabled, bool readOnly);
    const std::map<int, uint8_t>& GetRowStates() const { return m_rowStates; }
    int GetColumnCount() const { return m_nColumnCount; }
    int GetCheckColumn() const { return m_nCheckColumn; }
    bool IsReadOnly() const { return m_bReadOnly; }
    bool GetHighlightCurrentRow() const { return m_bHighlightCurrentRow; }

    // A click anywhere on a row toggles it; off: only in the check column.
    bool m_bToggleOnRowClick = true;

    // Row helpers over the list's items.
    int GetItemCount() const { return topLevelItemCount(); }
    std::string GetItemText(int row, int column) const;
    intptr_t GetItemData(int row) const;

protected:
    // Draws the style's check box in box.
    void DrawCheckBox(QPainter& painter, const QRect& box, Qt::CheckState state, bool enabled) const;
    // The parent window notifications go to.
    CWindow* NotifyTarget() const;
    // A left click on a header item.
    virtual void OnHeaderItemClick(int section) { (void)section; }
    void HeaderSectionClicked(int section);
    // Shows the header's sort arrow where the list keeps it.
    void ApplySortArrow();

    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

    std::map<int, uint8_t> m_rowStates;
    int m_nColumnCount = -1;
    int m_nCheckColumn = -1;
    bool m_bHighlightCurrentRow = true;
    int m_nCurrentRow = -1;
    bool m_bReadOnly = false;
    // The header's sort arrow: its column (-1 none) and direction.
    int m_nArrowColumn = -1;
    Qt::SortOrder m_arrowOrder = Qt::AscendingOrder;

private:
    friend class CChecklistDelegate;
    void RepaintRow(int row);
};

class CSortableCheckboxSelectionListCtrl : public CCheckboxSelectionListCtrl {
public:
    explicit CSortableCheckboxSelectionListCtrl(bool sortable, QWidget* parent = nullptr);

    // Quicksort of rows low..high (-1: the last; the range is held to the
    // rows there are) by the column's texts, each read once through
    // GetSortText; the rows, their states and the current row end where
    // the exchanges of SwapRows would put them. False for a column outside
    // the added ones or fewer than two rows.
    virtual bool SortTextItems(int column, bool ascending, int low, int high);
    // The check column sorts "a" for selected rows, "z" for the others.
    virtual std::string GetSortText(int column, int row);
    // Exchanges two rows whole: texts, images, item data, selection state
    // (a partly selected row stays so); the current row goes with its row.
    virtual void SwapRows(int a, int b);
    // A left click on a column header while sorting is on.
    virtual void OnColumnClick(int column);

    // Stores the column (-1: sorting off) and direction; with a window,
    // moves the header's sort arrow, sorts and repaints.
    void SetSortColumn(int column, bool ascending);
    int GetSortColumn() const { return m_nSortColumn; }
    bool IsAscending() const { return m_bAscending; }
    // kHdfSortUp, kHdfSortDown or 0 for a header item.
    int GetHeaderSortFlags(int column) const;

    bool RedrawAllOnToggle() override;

protected:
    void OnHeaderItemClick(int section) override { OnColumnClick(section); }
    void SetHeaderSortFlags(int column, int flags);
    // Gives a row state 0, 1 or 2 through the overridable operations.
    void SetRowState(int row, int state);

    int m_nSortColumn;
    bool m_bAscending = true;
};

// The header of a CCheckboxSelectionListCtrlEx: its check column's item is
// drawn as a three-state check box over the item's background.
class CCheckboxHeader : public QHeaderView {
public:
    explicit CCheckboxHeader(QWidget* parent = nullptr);

    void SetCheckColumn(int column);
    int GetCheckColumn() const { return m_nCheckColumn; }
    void SetCheckState(int state);
    int GetCheckState() const { return m_nState; }
    void SetDisabled(bool disabled);
    bool IsDisabled() const { return m_bDisabled; }

    // The box drawn for a state: Qt's check state (0 on, 1 off, 2 partial).
    static Qt::CheckState BoxFor(int state);

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;

private:
    int m_nCheckColumn = 0;
    int m_nState = kHeaderNoneSelected;
    bool m_bDisabled = false;
};

class CCheckboxSelectionListCtrlEx : public CSortableCheckboxSelectionListCtrl {
public:
    CCheckboxSelectionListCtrlEx(bool sortable, const int& columnCount, QWidget* parent = nullptr);
    ~CCheckboxSelectionListCtrlEx() override;

    // The uniform selection is all selected (an empty list: false).
    virtual bool AreAllSelected();
    virtual bool AreNoneSelected();
    // Builds the configured columns: surplus ones go and the last configured
    // one is built again; those before it keep their settings. Column 0 is
    // "Selected", 20 wide; column i its label, (client width - 20) times its
    // ratio wide.
    virtual void SetupColumns();
    // Hook: the row's item data as a colour value (0x00BBGGRR).
    virtual QColor GetItemTextColor(int row, int column);
    virtual int GetHeaderCheckboxState();
    virtual void NotifyAllSelectionChanged(bool selected);

    bool SelectItem(int row, bool select) override;
    void SetItemPartial(int row) override;
    void SelectAll() override;
    void SetReadOnly(bool readOnly) override;
    int DrawTextCell(CListCellDraw& draw) override;

    // Builds the columns when they are not set up, then inserts a row at
    // row with the check cell's text "1" or "0" (the state is not set) and
    // data, and gives column 1 text and image (when image >= 0). The
    // inserted row's index.
    int InsertItemWithSubitem(int row, const char* text, bool flag, intptr_t data, int image);
    void SetColumnLabel(const std::string& label, int column);
    // Adds a picture of the program to the small image list (16 x 16
    // pieces, green transparent); -1 when it cannot be loaded, else the
    // first new image's index.
    int AddImage(unsigned bitmapId);
    void SetColumnCount(int n);
    void DeleteAllColumns();
    void SetColumnRatio(int column, float ratio);

    CCheckboxHeader* GetCheckboxHeader() const { return m_pHeader; }
    const std::vector<std::string>& GetColumnLabels() const { return m_labels; }
    const std::vector<float>& GetColumnRatios() const { return m_ratios; }
    bool AreColumnsSetUp() const { return m_bColumnsSetUp; }
    int GetConfiguredColumnCount() const { return m_nConfiguredCount; }
    const std::vector<QPixmap>& GetImageList() const { return m_images; }

    // A left click on a header item: the check column's sets every row,
    // the others sort.
    void OnHeaderClick(int section, Qt::MouseButton button);

protected:
    void OnHeaderItemClick(int section) override { OnHeaderClick(section, Qt::LeftButton); }
    void UpdateHeaderState();

private:
    std::vector<std::string> m_labels;
    std::vector<float> m_ratios;
    CCheckboxHeader* m_pHeader;  // owned by the list
    std::vector<QPixmap> m_images;
    bool m_bColumnsSetUp = false;
    int m_nConfiguredCount = -1;
};
