/*
 * Draws and runs a list whose rows carry a tick box, in three layers. The bottom one keeps the
 * ticks in m_rowStates by row index, apart from the tree items, paints cells through its delegate
 * and turns a left click into a changed state and a message to the parent window. The middle one
 * sorts, moving items, states and current row together. The top one adds a header tick box that
 * sums up the rows, and builds its columns on the first insertion; its column count must be set
 * before labels and ratios, because a new count clears both.
 */
#include "widgets/checklist.h"

#include "base/sdlogger.h"
#include "widgets/resfile.h"
#include "util/ui/dialoghelpers.h"
#include "util/ui/qttext.h"

#include <algorithm>
#include <utility>
#include <vector>

#include <QFocusEvent>
#include <QCursor>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionButton>
#include <QStyleOptionHeader>
#include <QStyledItemDelegate>

namespace {

constexpr int kItemDataRole = Qt::UserRole;
constexpr int kImageRole = Qt::UserRole + 1;
constexpr int kBoxSize = 14;
// Leaves 3 pixels on each side of the 14 pixel box.
constexpr int kCheckColumnWidth = 20;

// A cell narrowed to a centred box of 14 pixels each way.
QRect CentredBox(const QRect& cell)
{
    // Each direction is narrowed only when it is larger than the box, so a smaller cell keeps its
    // size. A cell 20 wide at left 100 gives left 100 + 10 - 7 = 103 and width 14. setLeft keeps
    // the right edge and so changes the width, which is why setWidth has to follow it.
    QRect box = cell;
    if (box.width() > kBoxSize) {
        box.setLeft(box.left() + box.width() / 2 - kBoxSize / 2);
        box.setWidth(kBoxSize);
    }
    if (box.height() > kBoxSize) {
        box.setTop(box.top() + box.height() / 2 - kBoxSize / 2);
        box.setHeight(kBoxSize);
    }
    return box;
}

void PaintCheckBox(QPainter& painter, const QRect& box, Qt::CheckState state, bool enabled, const QWidget* widget)
{
    QStyleOptionButton option;
    option.rect = box;
    option.state = enabled ? QStyle::State_Enabled : QStyle::State_None;
    // State_NoChange is what makes the style draw the third, partly ticked look. The style is that
    // of the given widget, which is the list for a cell and the header for the header's box.
    option.state |= state == Qt::Checked         ? QStyle::State_On
                    : state == Qt::PartiallyChecked ? QStyle::State_NoChange
                                                    : QStyle::State_Off;
    widget->style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &option, &painter, widget);
}

// The check column's header picture: a small tick in a box (our own art).
QPixmap CheckColumnPicture()
{
    QPixmap picture(9, 9);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setPen(QColor(0x40, 0x40, 0x40));
    // With a one pixel pen the outline is one pixel larger than the given width and height, so 8
    // by 8 reaches the edge of the 9 by 9 picture.
    p.drawRect(0, 0, 8, 8);
    p.drawLine(2, 4, 3, 6);
    p.drawLine(3, 6, 6, 2);
    return picture;
}

QColor FromColorRef(intptr_t value)
{
    // Red is the lowest byte, then green, then blue: 0x00FF8000 gives red 0, green 128, blue 255.
    // Bits above the lowest 24 are dropped.
    const auto v = static_cast<uint32_t>(value);
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

}  // namespace

// The list's cells go through its drawing operations.
class CChecklistDelegate : public QStyledItemDelegate {
public:
    // The list is also the QObject parent and so deletes the delegate; setItemDelegate does not
    // take ownership.
    explicit CChecklistDelegate(CCheckboxSelectionListCtrl* list) : QStyledItemDelegate(list), m_list(list) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        CListCellDraw draw;
        draw.painter = painter;
        draw.row = index.row();
        draw.column = index.column();
        draw.cell = option.rect;
        // OnCustomDraw may change pen and font on the painter it is handed; save and restore keep
        // that from reaching the next cell.
        painter->save();
        const int answer = m_list->OnCustomDraw(draw);
        painter->restore();
        if (answer == kCdrfSkipDefault)
            return;
        // The list keeps its own current row; the view's selection and focus
        // frame take no part.
        QStyleOptionViewItem cell(option);
        cell.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
        // When the list leaves the drawing to the view, it can still hand back a background and a
        // text colour through draw. The background has to be filled before the base class paints
        // text and icon over it.
        if (draw.background)
            painter->fillRect(cell.rect, *draw.background);
        if (draw.text) {
            cell.palette.setColor(QPalette::Text, *draw.text);
            cell.palette.setColor(QPalette::WindowText, *draw.text);
        }
        QStyledItemDelegate::paint(painter, cell, index);
    }

private:
    CCheckboxSelectionListCtrl* m_list;
};

// ---- CCheckboxSelectionListCtrl ---------------------------------------------------

CCheckboxSelectionListCtrl::CCheckboxSelectionListCtrl(QWidget* parent) : TWnd<QTreeWidget>(parent)
{
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    // The view's own selection is off; ticks live in m_rowStates and the current row in
    // m_nCurrentRow.
    setSelectionMode(QAbstractItemView::NoSelection);
    setColumnCount(0);
    setItemDelegate(new CChecklistDelegate(this));
    // Columns keep the widths they are given.
    header()->setStretchLastSection(false);
    header()->setMinimumSectionSize(0);
    QObject::connect(header(), &QHeaderView::sectionClicked, this, [this](int section) { HeaderSectionClicked(section); });
    header()->setSectionsClickable(true);
}

CCheckboxSelectionListCtrl::~CCheckboxSelectionListCtrl() = default;

bool CCheckboxSelectionListCtrl::GetUniformSelection(bool& selected)
{
    // An empty list counts as uniform but leaves selected untouched, so the caller must give it a
    // value first, as AreAllSelected and AreNoneSelected do.
    const int count = GetItemCount();
    if (count == 0)
        return true;
    const bool first = IsItemSelected(0);
    for (int row = 1; row < count; ++row)
        if (IsItemSelected(row) != first)
            return false;
    selected = first;
    return true;
}

bool CCheckboxSelectionListCtrl::IsItemSelected(int row)
{
    // A row with no entry in the map is not selected, and a partly selected row counts as selected
    // here. GetItemTriState tells the two kinds of selected row apart.
    const auto it = m_rowStates.find(row);
    return it != m_rowStates.end() && (it->second == kSelected || it->second == kPartlySelected);
}

bool CCheckboxSelectionListCtrl::SelectItem(int row, bool select)
{
    // Clearing a row erases its entry instead of storing kNotSelected; GetHeaderCheckboxState
    // depends on that, as it counts entries. The answer is true for a selection even of a row
    // already selected, but for a clearing only when there was something to clear.
    if (select) {
        m_rowStates[row] = kSelected;
        return true;
    }
    if (!IsItemSelected(row))
        return false;
    m_rowStates.erase(row);
    return true;
}

void CCheckboxSelectionListCtrl::SetItemPartial(int row)
{
    m_rowStates[row] = kPartlySelected;
}

void CCheckboxSelectionListCtrl::SelectAll()
{
    // Entries left on indices past the last row go too, so afterwards the map holds exactly one
    // entry per row.
    m_rowStates.clear();
    for (int row = 0; row < GetItemCount(); ++row)
        m_rowStates[row] = kSelected;
}

void CCheckboxSelectionListCtrl::DeselectAll()
{
    m_rowStates.clear();
}

bool CCheckboxSelectionListCtrl::IsItemEnabled(int)
{
    return true;
}

int CCheckboxSelectionListCtrl::GetItemImage(int)
{
    return -1;
}

void CCheckboxSelectionListCtrl::RedrawList()
{
    if (GetItemCount() > 0)
        viewport()->update();
}

bool CCheckboxSelectionListCtrl::AddColumn(const CListColumnInfo& column)
{
    // m_nColumnCount is -1 until the first column exists and has to agree with the view's own
    // count. Code that calls setColumnCount directly must set it as well, as SetupColumns and
    // DeleteAllColumns do, or the next AddColumn is refused.
    const int index = m_nColumnCount == -1 ? 0 : m_nColumnCount;
    // Columns go at the end; the list holds no more than it was given.
    if (index != columnCount())
        return false;
    setColumnCount(index + 1);
    // The view resets these whenever its model changes shape.
    header()->setSectionsClickable(true);
    header()->setMinimumSectionSize(0);
    QTreeWidgetItem* head = headerItem();
    head->setText(index, ToQString(column.text));
    head->setTextAlignment(index, column.format | Qt::AlignVCenter);
    setColumnWidth(index, column.cx);
    m_nColumnCount = index + 1;
    return true;
}

bool CCheckboxSelectionListCtrl::SetCheckColumn(int column, bool showBitmap)
{
    if (column < 0 || column >= m_nColumnCount)
        return false;
    m_nCheckColumn = column;
    if (showBitmap)
        ShowCheckColumnBitmap(true);
    return true;
}

void CCheckboxSelectionListCtrl::SetHighlightCurrentRow(bool highlight)
{
    m_bHighlightCurrentRow = highlight;
}

int CCheckboxSelectionListCtrl::GetCurrentRow()
{
    return m_nCurrentRow;
}

void CCheckboxSelectionListCtrl::SetCurrentRow(int row)
{
    m_nCurrentRow = row;
}

void CCheckboxSelectionListCtrl::ShowCheckColumnBitmap(bool withoutText)
{
    if (m_nCheckColumn < 0 || m_nCheckColumn >= columnCount())
        return;
    QTreeWidgetItem* head = headerItem();
    head->setIcon(m_nCheckColumn, QIcon(CheckColumnPicture()));
    head->setTextAlignment(m_nCheckColumn, Qt::AlignCenter);
    if (withoutText)
        head->setText(m_nCheckColumn, QString());
}

void CCheckboxSelectionListCtrl::SetReadOnly(bool readOnly)
{
    if (readOnly == m_bReadOnly)
        return;
    m_bReadOnly = readOnly;
    RedrawList();
}

QRect CCheckboxSelectionListCtrl::GetCellRect(int row, int column)
{
    QTreeWidgetItem* item = topLevelItem(row);
    if (item == nullptr)
        return {};
    const int columns = columnCount();
    // The first cell is measured from the row's left edge to just before column 1: with column 1
    // at x = 20 it ends at 19. This relies on column 1 being shown directly after column 0. An
    // unknown row has already given an empty rectangle, which DrawCheckCell replaces with the
    // delegate's cell.
    if (column == 0 && columns > 1) {
        const QRect first = visualItemRect(item);
        return QRect(QPoint(first.left(), first.top()), QPoint(columnViewportPosition(1) - 1, first.bottom()));
    }
    if (columns <= 1)
        return visualItemRect(item);
    return visualRect(indexFromItem(item, column));
}

CCheckboxSelectionListCtrl::CheckLook CCheckboxSelectionListCtrl::CheckCellLook(int state, bool rowEnabled,
                                                                               bool windowEnabled, bool readOnly)
{
    // The box starts out partly ticked, and two cases move it away from that: an enabled row that
    // is selected or not selected. A disabled row therefore shows the partly ticked box whatever
    // its state. Greying is separate and depends on the window and the read-only mode, not on the
    // row.
    CheckLook look{Qt::PartiallyChecked, windowEnabled && !readOnly};
    if (rowEnabled && state == kSelected)
        look.box = Qt::Checked;
    else if (rowEnabled && state == kNotSelected)
        look.box = Qt::Unchecked;
    return look;
}

void CCheckboxSelectionListCtrl::DrawCheckBox(QPainter& painter, const QRect& box, Qt::CheckState state,
                                              bool enabled) const
{
    PaintCheckBox(painter, box, state, enabled, this);
}

int CCheckboxSelectionListCtrl::DrawCheckCell(CListCellDraw& draw)
{
    const int row = draw.row;
    QRect cell = GetCellRect(row, draw.column);
    if (cell.isEmpty())
        cell = draw.cell;
    const QPalette& colours = palette();
    QColor background;
    // The focused current row is tested before the enabled state, so a disabled current row is
    // highlighted here too while the list has the focus.
    if (m_bHighlightCurrentRow && row == m_nCurrentRow && hasFocus())
        background = colours.color(QPalette::Highlight);
    else if (isEnabled() && IsItemEnabled(row))
        background = colours.color(QPalette::Base);
    else
        background = colours.color(QPalette::Button);
    draw.painter->fillRect(cell, background);
    const CheckLook look = CheckCellLook(GetItemTriState(row), IsItemEnabled(row), isEnabled(), m_bReadOnly);
    DrawCheckBox(*draw.painter, CentredBox(cell), look.box, look.enabled);
    // The delegate must paint nothing more, or the cell's stored text, "0" or "1" in rows from
    // InsertItemWithSubitem, would appear over the box.
    return kCdrfSkipDefault;
}

int CCheckboxSelectionListCtrl::DrawTextCell(CListCellDraw& draw)
{
    // Without highlighting the view draws the cell itself, icon included; the drawing below puts
    // down text alone.
    if (!m_bHighlightCurrentRow)
        return kCdrfDoDefault;
    const QPalette& colours = palette();
    QColor background = colours.color(QPalette::Base);
    QColor text = colours.color(QPalette::Text);
    // The order of the tests ranks them: a disabled window hides the current row, and a current
    // row without the focus gets the button colour but keeps the normal text colour.
    if (!isEnabled()) {
        background = colours.color(QPalette::Button);
    } else if (draw.row == m_nCurrentRow && hasFocus()) {
        background = colours.color(QPalette::Highlight);
        text = colours.color(QPalette::HighlightedText);
    } else if (draw.row == m_nCurrentRow) {
        background = colours.color(QPalette::Button);
    }
    const QRect cell = GetCellRect(draw.row, draw.column);
    draw.painter->fillRect(cell, background);
    draw.painter->setPen(text);
    draw.painter->setFont(font());
    draw.painter->drawText(cell, int(Qt::AlignLeft | Qt::AlignVCenter), ToQString(GetItemText(draw.row, draw.column)));
    return kCdrfSkipDefault;
}

void CCheckboxSelectionListCtrl::NotifySelectionChanged(int row, bool selected)
{
    CWindow* target = NotifyTarget();
    if (target == nullptr)
        return;
    CNmListView record;
    record.hdr.hwndFrom = this;
    record.hdr.idFrom = ControlId(this);
    record.hdr.code = kLvnSelectionToggled;
    record.iItem = row;
    record.uNewState = selected ? 1u : 0u;
    // The record is on the stack, so it has to be sent and not posted: the receiver must be done
    // with the pointer before this returns, and must not keep it.
    SendMessage(target, kWmNotify, record.hdr.idFrom, reinterpret_cast<intptr_t>(&record));
}

bool CCheckboxSelectionListCtrl::RedrawAllOnToggle()
{
    return true;
}

int CCheckboxSelectionListCtrl::OnCustomDraw(CListCellDraw& draw)
{
    return draw.column == m_nCheckColumn ? DrawCheckCell(draw) : DrawTextCell(draw);
}

void CCheckboxSelectionListCtrl::OnClick(const QPoint& point)
{
    // The first visible row whose bounds hold the point.
    int hit = -1;
    if (QTreeWidgetItem* item = itemAt(point)) {
        const int row = indexOfTopLevelItem(item);
        // Bounds are the row's columns, not the empty space right of them.
        const int right = columnCount() > 0 ? columnViewportPosition(columnCount() - 1) + columnWidth(columnCount() - 1) : 0;
        if (row >= 0 && point.x() < right)
            hit = row;
    }
    if (hit != -1) {
        // Both the row that loses the current mark and the one that gains it need repainting; -1
        // means there was none before.
        if (hit != m_nCurrentRow) {
            if (m_nCurrentRow != -1)
                RepaintRow(m_nCurrentRow);
            m_nCurrentRow = hit;
            RepaintRow(hit);
        }
        bool toggle = !m_bReadOnly;
        if (toggle && !m_bToggleOnRowClick) {
            int left = 0;
            for (int column = 0; column < m_nCheckColumn; ++column)
                left += columnWidth(column);
            const int right = left + (m_nCheckColumn >= 0 ? columnWidth(m_nCheckColumn) : 0);
            toggle = m_nCheckColumn >= 0 && left < point.x() && point.x() < right;
        }
        if (toggle) {
            // A partly selected row counts as selected, so a click clears it instead of completing
            // it. The state changes before the notification, so a receiver that asks the list
            // finds the new one.
            const bool select = !IsItemSelected(hit);
            SelectItem(hit, select);
            // The clicked row's tick cell alone is repainted unless the list asks for more, as the
            // sortable list does while it is sorted by ticks.
            if (RedrawAllOnToggle())
                RedrawList();
            else
                viewport()->update(GetCellRect(hit, m_nCheckColumn));
            NotifySelectionChanged(hit, select);
        }
    }
    // Posted for a left click on a row or beside the rows, and in a read-only list too. It carries
    // no data, so the receiver has to ask the list for the current row.
    if (CWindow* target = NotifyTarget())
        PostMessage(target, kWmChecklistClicked, 0, 0);
}

void CCheckboxSelectionListCtrl::OnDblClick(const QPoint& point)
{
    const QModelIndex index = indexAt(point);
    // A double click off the rows is still reported, with -1 for both row and column.
    if (CWindow* target = NotifyTarget())
        PostMessage(target, kWmChecklistDblClick, index.isValid() ? index.row() : -1,
                    index.isValid() ? index.column() : -1);
}

int CCheckboxSelectionListCtrl::GetItemTriState(int row) const
{
    const auto it = m_rowStates.find(row);
    // An index without an entry, even one with no row behind it, reads as kNotSelected. The debug
    // line below is written on each call, and painting a tick cell makes such a call.
    const int state = it == m_rowStates.end() ? int(kNotSelected) : int(it->second);
    SDLogPPDebugF("GetItemTriState (item %d) %d\n", row, state);
    return state;
}

std::string CCheckboxSelectionListCtrl::GetItemText(int row, int column) const
{
    QTreeWidgetItem* item = topLevelItem(row);
    return item != nullptr && column >= 0 && column < columnCount() ? FromQString(item->text(column)) : std::string();
}

intptr_t CCheckboxSelectionListCtrl::GetItemData(int row) const
{
    QTreeWidgetItem* item = topLevelItem(row);
    // A missing row gives 0, which the caller cannot tell from a stored 0. The value sits on
    // column 0, where InsertItemWithSubitem puts it as a qlonglong.
    return item != nullptr ? static_cast<intptr_t>(item->data(0, kItemDataRole).toLongLong()) : 0;
}

void CCheckboxSelectionListCtrl::HeaderSectionClicked(int section)
{
    // The header moves its arrow to any clicked section by itself; the arrow
    // belongs to the list's sort column alone.
    ApplySortArrow();
    OnHeaderItemClick(section);
}

void CCheckboxSelectionListCtrl::ApplySortArrow()
{
    // An arrow column of -1 takes the arrow off the header.
    header()->setSortIndicator(m_nArrowColumn, m_arrowOrder);
}

CWindow* CCheckboxSelectionListCtrl::NotifyTarget() const
{
    return WindowFromWidget(parentWidget());
}

void CCheckboxSelectionListCtrl::RepaintRow(int row)
{
    if (QTreeWidgetItem* item = topLevelItem(row))
        viewport()->update(visualItemRect(item));
}

void CCheckboxSelectionListCtrl::mouseReleaseEvent(QMouseEvent* event)
{
    // The base class finishes its own handling before OnClick changes rows. Qt delivers a second
    // release after a double click, so OnClick runs both before and after OnDblClick, and a ticked
    // row that toggles is cleared and ticked again.
    TWnd<QTreeWidget>::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton)
        OnClick(event->position().toPoint());
}

void CCheckboxSelectionListCtrl::mouseDoubleClickEvent(QMouseEvent* event)
{
    TWnd<QTreeWidget>::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton)
        OnDblClick(event->position().toPoint());
}

void CCheckboxSelectionListCtrl::focusInEvent(QFocusEvent* event)
{
    // The look of the current row depends on hasFocus, so gaining and losing the focus both need a
    // repaint.
    TWnd<QTreeWidget>::focusInEvent(event);
    RedrawList();
}

void CCheckboxSelectionListCtrl::focusOutEvent(QFocusEvent* event)
{
    TWnd<QTreeWidget>::focusOutEvent(event);
    RedrawList();
}

// ---- CSortableCheckboxSelectionListCtrl -------------------------------------------

CSortableCheckboxSelectionListCtrl::CSortableCheckboxSelectionListCtrl(bool sortable, QWidget* parent)
    : CCheckboxSelectionListCtrl(parent), m_nSortColumn(sortable ? 0 : -1)
{
    // The arrow only; the list sorts its rows itself.
    header()->setSortIndicatorShown(true);
    // Section -1 shows no arrow. A sortable list starts with sort column 0, but that alone neither
    // sorts the rows nor marks the header.
    header()->setSortIndicator(-1, Qt::AscendingOrder);
}

namespace {

// A row's sort text, read once for a sort: the case-insensitive order is
// QString's, the equality that spares an exchange the bytes'.
struct SortKey {
    std::string text;
    QString order;
    // The row the key was read from; it travels with the key and tells afterwards which item
    // belongs at the key's position.
    int row;
};

// The quicksort of the rows low..high over their keys, exchanging keys as
// SwapRows would exchange the rows (never two equal texts), so that the
// rows end in the order the exchanges give.
void QuicksortKeys(std::vector<SortKey>& keys, bool ascending, int low, int high)
{
    // The pivot is held apart from the array, since the exchanges may move the key it came from.
    // For b, a, c ascending the pivot is a: the scans stop at b and a, these change places, and a
    // second call on positions 1 and 2 finds b and c in order.
    const QString pivot = keys[size_t((low + high) / 2)].order;
    auto compare = [](const QString& a, const QString& b) { return QString::compare(a, b, Qt::CaseInsensitive); };
    int lo = low;
    int hi = high;
    while (lo <= hi) {
        // The tests against low and high keep both scans inside the range, and the strict
        // comparisons stop them at keys equal to the pivot.
        if (ascending) {
            while (lo < high && compare(keys[size_t(lo)].order, pivot) < 0)
                ++lo;
            while (hi > low && compare(keys[size_t(hi)].order, pivot) > 0)
                --hi;
        } else {
            while (lo < high && compare(keys[size_t(lo)].order, pivot) > 0)
                ++lo;
            while (hi > low && compare(keys[size_t(hi)].order, pivot) < 0)
                --hi;
        }
        if (lo <= hi) {
            // Equal in order does not mean equal in bytes: two rows "Smith" and "smith" both stop
            // the scans and are exchanged here, while two rows "Smith" stay. The indices move on
            // either way, which the loop needs to end.
            if (keys[size_t(lo)].text != keys[size_t(hi)].text)
                std::swap(keys[size_t(lo)], keys[size_t(hi)]);
            ++lo;
            --hi;
        }
    }
    if (low < hi)
        QuicksortKeys(keys, ascending, low, hi);
    if (lo < high)
        QuicksortKeys(keys, ascending, lo, high);
}

}  // namespace

bool CSortableCheckboxSelectionListCtrl::SortTextItems(int column, bool ascending, int low, int high)
{
    if (column < 0 || column >= m_nColumnCount)
        return false;
    const int count = GetItemCount();
    // -1 stands for the last row, and other bounds are clamped to the rows there are. False comes
    // back when fewer than two rows remain or the column is unknown; a range already in order
    // answers true.
    if (high == -1)
        high = count - 1;
    low = std::max(low, 0);
    high = std::min(high, count - 1);
    if (high <= low)
        return false;

    // The texts are read once and sorted apart from the list; the rows then
    // move once, all together. Exchanging rows in the list one by one costs
    // a removal and an insertion in the view each time, which made a sort
    // grow with the square of the row count.
    std::vector<SortKey> keys;
    keys.reserve(size_t(count));
    for (int row = 0; row < count; ++row) {
        if (row < low || row > high) {
            // Rows outside the range get an empty key just so that positions in keys match row
            // numbers; the quicksort does not touch them.
            keys.push_back({std::string(), QString(), row});
            continue;
        }
        std::string text = GetSortText(column, row);
        QString order = ToQString(text);
        keys.push_back({std::move(text), std::move(order), row});
    }
    QuicksortKeys(keys, ascending, low, high);

    // Where each row of the range went.
    std::vector<int> moved(size_t(count), 0);
    bool same = true;
    for (int at = 0; at < count; ++at) {
        // moved maps an old row to its new one, the reverse of what keys holds. If keys ends with
        // rows 2, 0, 1, then moved[2] = 0, moved[0] = 1 and moved[1] = 2, and a tick on row 2 goes
        // to row 0.
        moved[size_t(keys[size_t(at)].row)] = at;
        same = same && keys[size_t(at)].row == at;
    }
    // Nothing has moved, so the view is spared the removal and re-insertion of its rows.
    if (same)
        return true;

    // The items move whole: texts, images and data of every column.
    QList<QTreeWidgetItem*> items = invisibleRootItem()->takeChildren();
    QList<QTreeWidgetItem*> sorted;
    sorted.reserve(items.size());
    // takeChildren has handed the items to this code, and they belong to no tree until
    // addTopLevelItems; a return in between would lose them. Each old row occurs once in keys, so
    // each item is put back once.
    for (const SortKey& key : keys)
        sorted.append(items[key.row]);
    addTopLevelItems(sorted);

    // The states go with their rows (a partly selected row stays so);
    // states kept past the last row stay where they are. The header's
    // summary does not change: the same states, on other rows.
    std::map<int, uint8_t> states;
    // A new map is filled rather than the old one changed in place, where a write to a new row
    // could overwrite a state not yet moved.
    for (const auto& [row, state] : m_rowStates)
        states[row >= 0 && row < count ? moved[size_t(row)] : row] = state;
    m_rowStates = std::move(states);
    if (m_nCurrentRow >= 0 && m_nCurrentRow < count)
        m_nCurrentRow = moved[size_t(m_nCurrentRow)];
    return true;
}

std::string CSortableCheckboxSelectionListCtrl::GetSortText(int column, int row)
{
    // Ascending order by ticks puts selected rows first, partly selected ones among them, since
    // "a" comes before "z".
    if (column == m_nCheckColumn)
        return IsItemSelected(row) ? "a" : "z";
    return GetItemText(row, column);
}

void CSortableCheckboxSelectionListCtrl::SwapRows(int a, int b)
{
    const int count = GetItemCount();
    if (a < 0 || b < 0 || a >= count || b >= count)
        return;
    // Both states are taken before either row changes; a partly selected
    // row stays partly selected where it goes.
    const int stateA = GetItemTriState(a);
    const int stateB = GetItemTriState(b);
    if (a != b) {
        // The items move whole: texts, images and data of every column.
        const int first = std::min(a, b);
        const int second = std::max(a, b);
        // The later row is taken out first so that the earlier index still holds. For rows 1 and 3
        // of five, 3 and then 1 are taken, old 3 goes in at 1, and old 1 goes in at 3, where by
        // then three rows stand before it.
        QTreeWidgetItem* itemSecond = takeTopLevelItem(second);
        QTreeWidgetItem* itemFirst = takeTopLevelItem(first);
        insertTopLevelItem(first, itemSecond);
        insertTopLevelItem(second, itemFirst);
    }
    // The states are keyed by row and do not travel with the items, so they are crossed over by
    // hand.
    SetRowState(a, stateB);
    SetRowState(b, stateA);
    if (m_nCurrentRow == a)
        m_nCurrentRow = b;
    else if (m_nCurrentRow == b)
        m_nCurrentRow = a;
}

void CSortableCheckboxSelectionListCtrl::SetRowState(int row, int state)
{
    // kNotSelected ends up as SelectItem(row, false), which erases the entry, so the map does not
    // come to hold that value.
    if (state == kPartlySelected)
        SetItemPartial(row);
    else
        SelectItem(row, state == kSelected);
}

void CSortableCheckboxSelectionListCtrl::OnColumnClick(int column)
{
    // A sort column of -1, as the constructor sets for a list that is not sortable, switches
    // sorting by header click off; SetSortColumn with a real column switches it on.
    if (m_nSortColumn == -1)
        return;
    // A new column starts ascending; another click on the same column turns the order round.
    if (column != m_nSortColumn)
        SetSortColumn(column, true);
    else
        SetSortColumn(column, !m_bAscending);
}

void CSortableCheckboxSelectionListCtrl::SetSortColumn(int column, bool ascending)
{
    if (columnCount() == 0 && GetItemCount() == 0 && m_nColumnCount == -1) {
        // No columns yet: the window is not set up; remember only.
        m_nSortColumn = column;
        m_bAscending = ascending;
        return;
    }
    // One column at a time bears the arrow, so the old one is cleared before the new one is
    // marked. Passing -1 removes the arrow and leaves the rows in the order they have.
    if (column != m_nSortColumn) {
        if (m_nSortColumn != -1)
            SetHeaderSortFlags(m_nSortColumn, 0);
        m_nSortColumn = column;
    }
    m_bAscending = ascending;
    if (m_nSortColumn != -1) {
        SetHeaderSortFlags(m_nSortColumn, ascending ? kHdfSortUp : kHdfSortDown);
        // Runs even when column and direction are unchanged, so the same call can sort again after
        // rows were added or altered.
        SortTextItems(m_nSortColumn, ascending, 0, -1);
    }
    RedrawList();
}

int CSortableCheckboxSelectionListCtrl::GetHeaderSortFlags(int column) const
{
    // Reads the arrow from the header rather than from m_nSortColumn, so it tells what is shown.
    const QHeaderView* head = header();
    if (column < 0 || head->sortIndicatorSection() != column)
        return 0;
    return head->sortIndicatorOrder() == Qt::AscendingOrder ? kHdfSortUp : kHdfSortDown;
}

void CSortableCheckboxSelectionListCtrl::SetHeaderSortFlags(int column, int flags)
{
    if (flags == 0) {
        // Taking the flags off a column that does not bear the arrow leaves the arrow where it is.
        if (m_nArrowColumn == column)
            m_nArrowColumn = -1;
    } else {
        m_nArrowColumn = column;
        m_arrowOrder = flags == kHdfSortUp ? Qt::AscendingOrder : Qt::DescendingOrder;
    }
    ApplySortArrow();
}

bool CSortableCheckboxSelectionListCtrl::RedrawAllOnToggle()
{
    return m_nSortColumn == m_nCheckColumn;
}

// ---- CCheckboxHeader ----------------------------------------------------------------

CCheckboxHeader::CCheckboxHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent)
{
    setSectionsClickable(true);
    setHighlightSections(false);
}

void CCheckboxHeader::SetCheckColumn(int column)
{
    m_nCheckColumn = column;
    viewport()->update();
}

void CCheckboxHeader::SetCheckState(int state)
{
    // Just stores the summary and repaints; the header does not look at the rows itself, so the
    // list has to hand in each change.
    m_nState = state;
    viewport()->update();
}

void CCheckboxHeader::SetDisabled(bool disabled)
{
    // Does not repaint; SetReadOnly updates the header's viewport itself afterwards.
    m_bDisabled = disabled;
}

Qt::CheckState CCheckboxHeader::BoxFor(int state)
{
    switch (state) {
    case kHeaderAllSelected: return Qt::Checked;
    case kHeaderSomeSelected: return Qt::PartiallyChecked;
    default: return Qt::Unchecked;
    }
}

void CCheckboxHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    if (logicalIndex != m_nCheckColumn) {
        QHeaderView::paintSection(painter, rect, logicalIndex);
        return;
    }
    painter->save();
    painter->setClipRect(rect);
    QStyleOptionHeader option;
    initStyleOption(&option);
    option.rect = rect;
    option.section = logicalIndex;
    // Text, icon and sort arrow are taken out so that the style draws the bare section, and the
    // box goes on top. The check column therefore bears no arrow even when the list is sorted by
    // it.
    option.text.clear();
    option.icon = QIcon();
    option.sortIndicator = QStyleOptionHeader::None;
    if (rect.contains(viewport()->mapFromGlobal(QCursor::pos())) && underMouse())
        option.state |= QStyle::State_MouseOver;
    style()->drawControl(QStyle::CE_HeaderSection, &option, painter, this);
    PaintCheckBox(*painter, CentredBox(rect), BoxFor(m_nState), !m_bDisabled && isEnabled(), this);
    painter->restore();
}

// ---- CCheckboxSelectionListCtrlEx ---------------------------------------------------

CCheckboxSelectionListCtrlEx::CCheckboxSelectionListCtrlEx(bool sortable, const int& columnCount, QWidget* parent)
    : CSortableCheckboxSelectionListCtrl(sortable, parent), m_pHeader(new CCheckboxHeader(this))
{
    // setHeader deletes the header the base constructors set up, and with it their settings and
    // click connection, so these are made again on the new one.
    setHeader(m_pHeader);
    m_pHeader->setStretchLastSection(false);
    m_pHeader->setMinimumSectionSize(0);
    m_pHeader->setSortIndicatorShown(true);
    m_pHeader->setSortIndicator(-1, Qt::AscendingOrder);
    QObject::connect(m_pHeader, &QHeaderView::sectionClicked, this,
                     [this](int section) { HeaderSectionClicked(section); });
    // Prepares labels and ratios; the columns themselves come with the first insertion, when their
    // widths are taken from the viewport.
    SetColumnCount(columnCount);
}

CCheckboxSelectionListCtrlEx::~CCheckboxSelectionListCtrlEx() = default;

bool CCheckboxSelectionListCtrlEx::AreAllSelected()
{
    // An empty list has nothing selected.
    bool selected = false;
    return GetItemCount() > 0 && GetUniformSelection(selected) && selected;
}

bool CCheckboxSelectionListCtrlEx::AreNoneSelected()
{
    // An empty list has nothing selected.
    bool selected = false;
    return GetUniformSelection(selected) && !selected;
}

void CCheckboxSelectionListCtrlEx::SetupColumns()
{
    const int configured = m_nConfiguredCount;
    // Surplus columns go, and the last configured one is built again.
    if (configured > 0 && columnCount() >= configured) {
        // With 3 configured and 5 present, 2 stay and the loop adds the third anew, skipping those
        // that are there. With 1 configured none stay, and m_nColumnCount goes back to -1, its
        // mark for no columns, so that AddColumn starts at 0 again.
        setColumnCount(configured - 1);
        m_nColumnCount = configured - 1 > 0 ? configured - 1 : -1;
    }
    const int viewWidth = viewport()->width();
    for (int i = 0; i < configured; ++i) {
        if (i < columnCount())
            continue;
        CListColumnInfo column;
        column.iSubItem = i;
        column.format = Qt::AlignLeft;
        if (i == 0) {
            column.text = "Selected";
            column.cx = kCheckColumnWidth;
        } else if (size_t(i) < m_labels.size() && size_t(i) < m_ratios.size()) {
            column.text = m_labels[size_t(i)];
            // The ratio applies to what the tick column leaves: in a viewport 420 wide, a ratio of
            // 0.5 gives (420 - 20) * 0.5 = 200 pixels.
            column.cx = static_cast<int>(static_cast<float>(viewWidth - kCheckColumnWidth) * m_ratios[size_t(i)]);
        } else {
            SDLogPPError("ChkbxSelListCtrlEx: Number of column labels is less than the number of columns.");
        }
        AddColumn(column);
    }
    SetCheckColumn(0, false);
    m_pHeader->SetCheckColumn(0);
    // Column 0 needs no arrow, as the header draws the tick box there instead.
    if (m_nSortColumn > 0)
        SetHeaderSortFlags(m_nSortColumn, m_bAscending ? kHdfSortUp : kHdfSortDown);
}

QColor CCheckboxSelectionListCtrlEx::GetItemTextColor(int row, int)
{
    // The item's data value doubles as its text colour, red in the lowest byte, so a row inserted
    // with data 0 has black text.
    return FromColorRef(GetItemData(row));
}

int CCheckboxSelectionListCtrlEx::GetHeaderCheckboxState()
{
    // States left on indices past the last row (rows deleted since) say
    // nothing about the rows there are.
    const int count = GetItemCount();
    int stored = 0;
    bool partly = false;
    for (const auto& [row, state] : m_rowStates) {
        if (row < 0 || row >= count)
            continue;
        ++stored;
        partly |= state == kPartlySelected;
    }
    if (stored == 0)
        return kHeaderNoneSelected;
    // Unselected rows have no entry, so comparing the number of entries with the number of rows is
    // enough. With 4 rows, 4 full entries mean all; 3 entries, or 4 with one partly selected, mean
    // some.
    if (stored != count || partly)
        return kHeaderSomeSelected;
    return kHeaderAllSelected;
}

void CCheckboxSelectionListCtrlEx::NotifyAllSelectionChanged(bool selected)
{
    // Row -1 tells the parent that the change is for the whole list, so it gets one message
    // instead of one per row.
    NotifySelectionChanged(-1, selected);
}

void CCheckboxSelectionListCtrlEx::UpdateHeaderState()
{
    m_pHeader->SetCheckState(GetHeaderCheckboxState());
}

bool CCheckboxSelectionListCtrlEx::SelectItem(int row, bool select)
{
    SDLogPPDebug("bool CCheckboxSelectionListCtrlEx::SelectItem(int row, bool select)");
    const bool result = CSortableCheckboxSelectionListCtrl::SelectItem(row, select);
    // Each call recounts the entries for the header box, so ticking many rows one by one costs
    // more as the map grows; SelectAll counts once.
    UpdateHeaderState();
    return result;
}

void CCheckboxSelectionListCtrlEx::SetItemPartial(int row)
{
    CSortableCheckboxSelectionListCtrl::SetItemPartial(row);
    UpdateHeaderState();
}

void CCheckboxSelectionListCtrlEx::SelectAll()
{
    CSortableCheckboxSelectionListCtrl::SelectAll();
    UpdateHeaderState();
}

void CCheckboxSelectionListCtrlEx::SetReadOnly(bool readOnly)
{
    CSortableCheckboxSelectionListCtrl::SetReadOnly(readOnly);
    m_pHeader->SetDisabled(readOnly);
    m_pHeader->viewport()->update();
}

int CCheckboxSelectionListCtrlEx::DrawTextCell(CListCellDraw& draw)
{
    const int row = draw.row;
    // An enabled focused current row and an ordinary row just pass colours and leave text and icon
    // to the delegate, while a disabled focused current row is painted here in full.
    if (m_bHighlightCurrentRow && row == m_nCurrentRow && hasFocus()) {
        if (IsItemEnabled(row)) {
            draw.text = palette().color(QPalette::HighlightedText);
            draw.background = palette().color(QPalette::Highlight);
            return kCdrfDoDefault;
        }
        const QRect cell = GetCellRect(row, draw.column);
        QPainter& painter = *draw.painter;
        painter.fillRect(cell, palette().color(QPalette::Button));
        painter.setPen(GetItemTextColor(row, draw.column));
        painter.setFont(font());
        // The text starts 24 pixels in, which leaves room for a 16 pixel image and a gap of 8.
        painter.drawText(cell.adjusted(24, 0, 0, 0), int(Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine),
                         ToQString(GetItemText(row, draw.column)));
        const int image = GetItemImage(row);
        if (!m_images.empty() && image >= 0 && size_t(image) < m_images.size())
            painter.drawPixmap(cell.topLeft(), m_images[size_t(image)]);
        return kCdrfSkipDefault;
    }
    draw.text = GetItemTextColor(row, draw.column);
    return kCdrfDoDefault;
}

int CCheckboxSelectionListCtrlEx::InsertItemWithSubitem(int row, const char* text, bool flag, intptr_t data, int image)
{
    // The columns have to exist before the row is filled, since the text goes in only when there
    // is more than one column.
    if (!m_bColumnsSetUp) {
        SetupColumns();
        m_bColumnsSetUp = true;
    }
    // A row of -1 becomes 0 and one past the end appends; the answer is the index really used.
    row = std::clamp(row, 0, GetItemCount());
    auto* item = new QTreeWidgetItem;
    // The flag is stored as text and does not tick the row; a tick needs SelectItem.
    item->setText(0, flag ? QStringLiteral("1") : QStringLiteral("0"));
    item->setData(0, kItemDataRole, static_cast<qlonglong>(data));
    insertTopLevelItem(row, item);
    if (columnCount() > 1) {
        item->setText(1, ToQString(text != nullptr ? text : ""));
        if (image >= 0) {
            // The index is kept even when no such image has been loaded; the row then simply has
            // no icon.
            item->setData(1, kImageRole, image);
            if (size_t(image) < m_images.size())
                item->setIcon(1, QIcon(m_images[size_t(image)]));
        }
    }
    return row;
}

void CCheckboxSelectionListCtrlEx::SetColumnLabel(const std::string& label, int column)
{
    // The visible header changes only while the columns stand; m_labels keeps the label either
    // way, for the next time SetupColumns builds the column.
    if (m_bColumnsSetUp && column >= 0 && column < columnCount())
        headerItem()->setText(column, ToQString(label));
    if (column >= 0 && size_t(column) < m_labels.size())
        m_labels[size_t(column)] = label;
}

void CCheckboxSelectionListCtrlEx::SetColumnRatio(int column, float ratio)
{
    // Takes effect when the column is next built; a column already there keeps its width.
    if (column >= 0 && size_t(column) < m_ratios.size())
        m_ratios[size_t(column)] = ratio;
}

int CCheckboxSelectionListCtrlEx::AddImage(unsigned bitmapId)
{
    const QPixmap bitmap = LoadBitmapResource(static_cast<int>(bitmapId));
    if (bitmap.isNull())
        return -1;
    QPixmap masked = bitmap;
    // Pure green marks the transparent parts of the bitmap.
    masked.setMask(bitmap.createMaskFromColor(QColor(0, 255, 0)));
    // A strip wider than one image adds one image per 16 pixels.
    const int first = static_cast<int>(m_images.size());
    // A strip 40 wide gives pieces at 0, 16 and 32, the last with 8 real pixels and the rest
    // transparent. The answer is the index of the first piece, and the others follow it. Just the
    // top 16 rows of pixels are used.
    for (int x = 0; x < std::max(masked.width(), 1); x += 16) {
        QPixmap image(16, 16);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.drawPixmap(0, 0, masked, x, 0, 16, 16);
        m_images.push_back(image);
    }
    return first;
}

void CCheckboxSelectionListCtrlEx::SetColumnCount(int n)
{
    // An unchanged count keeps labels, ratios and columns; a new one resets the first two and has
    // the columns set up again on the next insertion.
    if (n == m_nConfiguredCount)
        return;
    m_nConfiguredCount = n;
    m_bColumnsSetUp = false;
    const size_t count = n > 0 ? size_t(n) : 0;
    m_labels.assign(count, std::string());
    m_ratios.assign(count, 1.0f);
    if (!m_ratios.empty())
        m_ratios[0] = 0.0f;
}

void CCheckboxSelectionListCtrlEx::DeleteAllColumns()
{
    setColumnCount(0);
    // Labels and ratios stay, so the next insertion can build the same columns again.
    m_nColumnCount = -1;
    m_bColumnsSetUp = false;
}

void CCheckboxSelectionListCtrlEx::OnHeaderClick(int section, Qt::MouseButton button)
{
    SDLogPPDebug("void CCheckboxSelectionListCtrlEx::OnHeaderClick(int section, Qt::MouseButton button)");
    // Columns other than the first go to sorting, whichever button was used and in a read-only
    // list too.
    if (section != 0) {
        OnColumnClick(section);
        return;
    }
    if (m_pHeader->IsDisabled())
        return;
    if (button == Qt::LeftButton) {
        int state = m_pHeader->GetCheckState();
        // From all or some selected the click clears the list, and from none it selects every row;
        // the parent gets one message for the whole change.
        if (state == kHeaderAllSelected || state == kHeaderSomeSelected) {
            DeselectAll();
            state = kHeaderNoneSelected;
            NotifyAllSelectionChanged(false);
        } else {
            SelectAll();
            state = kHeaderAllSelected;
            NotifyAllSelectionChanged(true);
        }
        m_pHeader->SetCheckState(state);
    } else {
        m_pHeader->SetCheckState(m_pHeader->GetCheckState());
    }
    m_pHeader->viewport()->update();
    viewport()->update();
}
