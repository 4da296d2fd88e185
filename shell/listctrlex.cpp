#include "shell/listctrlex.h"

#include "util/ui/qttext.h"

#include <QFocusEvent>
#include <QFontMetrics>
#include <QHeaderView>

namespace {
constexpr int kImageRole = Qt::UserRole + 1;
}  // namespace

CListCtrlEx::CListCtrlEx(QWidget* parent) : TWnd<QTreeWidget>(parent)
{
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setColumnCount(0);
}

int CListCtrlEx::InsertListColumn(const std::string& title, int column, int subitem, int width, unsigned mask,
                                  int format)
{
    const int count = static_cast<int>(m_subItems.size());
    if (column < 0 || column > count)
        column = count;
    QTreeWidgetItem* header = headerItem();
    std::vector<QString> titles;
    std::vector<Qt::Alignment> alignments;
    std::vector<int> widths;
    for (int i = 0; i < count; ++i) {
        widths.push_back(columnWidth(i));
        titles.push_back(header->text(i));
        alignments.push_back(Qt::Alignment(header->textAlignment(i)));
    }
    const QString text = ToQString(title);
    titles.insert(titles.begin() + column, text);
    const Qt::Alignment align = format == kLvcfmtRight    ? Qt::AlignRight
                                : format == kLvcfmtCenter ? Qt::AlignHCenter
                                                          : Qt::AlignLeft;
    alignments.insert(alignments.begin() + column, align | Qt::AlignVCenter);
    m_subItems.insert(m_subItems.begin() + column, (mask & kLvcfSubItem) ? (subitem == -1 ? column : subitem) : column);

    if (width == -1)
        width = QFontMetrics(header->font(0)).horizontalAdvance(text) + 15;
    widths.insert(widths.begin() + column, width);

    // Qt keeps widths by position: the columns after the new one take
    // theirs along.
    setColumnCount(count + 1);
    for (int i = 0; i <= count; ++i) {
        header->setText(i, titles[i]);
        header->setTextAlignment(i, alignments[i]);
        setColumnWidth(i, widths[i]);
    }
    return column;
}

int CListCtrlEx::ColumnSubItem(int column) const
{
    return column >= 0 && column < static_cast<int>(m_subItems.size()) ? m_subItems[column] : -1;
}

bool CListCtrlEx::SetListItem(int item, int subitem, const std::string& text, int image)
{
    if (subitem == 0) {
        if (item < 0 || item > topLevelItemCount())
            item = topLevelItemCount();
        auto* row = new QTreeWidgetItem;
        row->setText(0, ToQString(text));
        if (image != -1)
            row->setData(0, kImageRole, image);
        insertTopLevelItem(item, row);
        return true;
    }
    QTreeWidgetItem* row = topLevelItem(item);
    if (!row || subitem < 0 || subitem >= columnCount())
        return false;
    row->setText(subitem, ToQString(text));
    if (image != -1)
        row->setData(subitem, kImageRole, image);
    return true;
}

int CListCtrlEx::ItemImage(int item) const
{
    QTreeWidgetItem* row = topLevelItem(item);
    QVariant image = row ? row->data(0, kImageRole) : QVariant();
    return image.isValid() ? image.toInt() : -1;
}

void CListCtrlEx::focusInEvent(QFocusEvent* event)
{
    CWindow* owner = m_bForwardFocus ? WindowFromWidget(parentWidget()) : nullptr;
    if (owner)
        SendMessage(owner, kWmSetFocus, reinterpret_cast<intptr_t>(static_cast<QWidget*>(this)));
    else
        TWnd<QTreeWidget>::focusInEvent(event);
    OnAfterSetFocus();
}

void CListCtrlEx::focusOutEvent(QFocusEvent* event)
{
    CWindow* owner = m_bForwardFocus ? WindowFromWidget(parentWidget()) : nullptr;
    if (owner)
        SendMessage(owner, kWmKillFocus, reinterpret_cast<intptr_t>(static_cast<QWidget*>(this)));
    else
        TWnd<QTreeWidget>::focusOutEvent(event);
}
