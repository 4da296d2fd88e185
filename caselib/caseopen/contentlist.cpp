/*
 * Fills a check list from a data source and keeps the rows, their ticks and the header box in step
 * with one bound CGroupContentSet. SetDataSource, Refresh and SortTextItems all end in
 * SetItemCountEx, which rebuilds every row through ShowRow and then calls RedrawList. User ticks
 * travel the other way, through NotifySelectionChanged into the set. Rows are known to the source
 * by index and to the set by id, so the list must be refilled whenever the source's count or order
 * changes.
 */
#include "caselib/caseopen/contentlist.h"

#include "base/caughtexception.h"
#include "base/objectregistry.h"
#include "base/sdexception.h"
#include "base/sdlogger.h"
#include "binderdb/binderdb.h"
#include "binderdb/datagroup.h"
#include "adapters/ui/commands.h"
#include "util/oledate.h"
#include "util/ui/qttext.h"

#include <QHeaderView>
#include <QTreeWidgetItem>

namespace {

// The column titles the character and outline sources take from the
// string resources; registered by the library unless the program has.
void RegisterContentListStrings()
{
    const std::pair<int, const char*> strings[] = {
        {24499, "Name"}, {3596, "Organization"}, {3595, "Role"},
        {6788, "Title"}, {6786, "Created"},      {6787, "Modified"},
    };
    // Runs for every list constructed; ids already registered are skipped, so repeated runs change
    // nothing.
    for (const auto& [id, text] : strings)
        if (FindStringResource(id) == nullptr)
            RegisterStringResource(id, text);
}

}  // namespace

// ---------------------------------------------------------------- sources

std::string CContentSelectionListCtrl::IVectorSortableDataSource::FormatDate(int row, int column)
{
    // 0x07E80305 unpacks to year 2024, month 3, day 5 and gives "Mar 05, 2024". A nonzero result
    // from SetDate is treated as no date and gives an empty text.
    const uint32_t packed = GetDate(row, column);
    COleDateTime date;
    if (packed == 0 || date.SetDate(int32_t(packed >> 16), int32_t((packed >> 8) & 0xFF), int32_t(packed & 0xFF)) != 0)
        return std::string();
    return date.Format("%b %d, %Y");
}

void CContentSelectionListCtrl::IVectorSortableDataSource::ResizeRows(int count)
{
    // A negative count is taken as zero. The loop then overwrites every position, so an earlier
    // sort order is lost and the source has to sort again afterwards.
    m_rows.resize(count > 0 ? size_t(count) : 0);
    for (size_t i = 0; i < m_rows.size(); ++i)
        m_rows[i] = int(i);
}

// ---------------------------------------------------------------- list

CContentSelectionListCtrl::CContentSelectionListCtrl(std::shared_ptr<ObjReg::CObjectRegistry> registry, int columns,
                                                     QWidget* parent)
    : CCheckboxSelectionListCtrlEx(true, columns, parent)
{
    SetObjectRegistry(registry);
    RegisterContentListStrings();
    SetColumnLayout(columns);
}

void CContentSelectionListCtrl::SetColumnLayout(int columns)
{
    DeleteAllColumns();
    SetColumnCount(columns);
    SetColumnLabel("", 0);
    SetColumnLabel("Title", 1);
    SetColumnLabel("Date", 2);
    std::vector<float> ratios;
    // Each listed layout sums to 1 with nothing for check column 0. Any other count gives all
    // columns, the check column included, the same 1.0.
    switch (columns) {
    case 3: ratios = {0.0f, 0.75f, 0.25f}; break;
    case 4: ratios = {0.0f, 0.5f, 0.25f, 0.25f}; break;
    case 5: ratios = {0.0f, 0.5f, 0.17f, 0.17f, 0.16f}; break;
    default: ratios.assign(columns > 0 ? size_t(columns) : 0, 1.0f); break;
    }
    for (size_t i = 0; i < ratios.size(); ++i)
        SetColumnRatio(int(i), ratios[i]);
}

void CContentSelectionListCtrl::RedrawList()
{
    if (m_pSource) {
        try {
            for (int row = 0; row < GetItemCount(); ++row) {
                const bool checkable = m_pSource->IsCheckable(row);
                CCheckboxSelectionListCtrlEx::SelectItem(row, !checkable || IsIdSelected(m_pSource->GetItemId(row)));
            }
        } catch (CSDException* caught) {
            LogSDException(TakeException(caught).release(), kSource, __LINE__, true);
            // The exception may come when only some ticks are updated, so the rows are dropped
            // rather than left half old and half new. The header update below still runs, then
            // with zero rows.
            EmptyRows();
        } catch (CException* caught) {
            LogMFCException(TakeException(caught).release(), kSource, __LINE__);
            EmptyRows();
        } catch (...) {
            LogUnknownException(kSource, __LINE__);
            EmptyRows();
        }
    }
    UpdateHeaderState();
    CCheckboxSelectionListCtrlEx::RedrawList();
}

// Used before a refill and after a source throws, so that no state of a former row is met by a new
// one.
void CContentSelectionListCtrl::EmptyRows()
{
    clear();
    m_rowStates.clear();
}

CContentSelectionListCtrl::~CContentSelectionListCtrl() = default;

void CContentSelectionListCtrl::SetDataSource(IDataSource* source, bool reset)
{
    SDLOG_DEBUG("void CContentSelectionListCtrl::SetDataSource(CContentSelectionListCtrl::IDataSource*, bool)");
    // Deletes the former source at once. The argument must be a heap object that the list does not
    // already hold, since passing the held one again would delete it.
    m_pSource.reset(source);
    // Loads the images once: a failed load is tried again with the next source, while after a
    // success a later bitmap id is not loaded.
    if (m_nImageBitmap >= 0 && !m_bImagesLoaded)
        m_bImagesLoaded = AddImage(unsigned(m_nImageBitmap)) >= 0;
    if (!AreColumnsSetUp()) {
        SetupColumns();
        // Inserting the first row would do it again and rebuild the last column.
        InsertItemWithSubitem(0, "", false, 0, -1);
        // The row served only to get the columns set up. Any row state it left goes with EmptyRows
        // at the start of SetItemCountEx.
        clear();
    }
    // Reset runs outside the try blocks; if it throws, the new source is already held but the list
    // has not been refilled.
    SetItemCountEx(m_pSource ? m_pSource->Reset(reset) : 0);
}

void CContentSelectionListCtrl::SetSelection(CGroupContentSet* selection)
{
    // Only the pointer is kept, so the set must stay alive until another one, or null, is bound.
    // The rows stay and just their ticks are worked out again.
    m_pSelection = selection;
    RedrawList();
}

bool CContentSelectionListCtrl::IsIdSelected(int32_t id) const
{
    return m_pSelection != nullptr && m_pSelection->IsSelected(id);
}

int32_t CContentSelectionListCtrl::GetRowItemId(int row)
{
    return m_pSource ? m_pSource->GetItemId(row) : -1;
}

void CContentSelectionListCtrl::SetItemCountEx(int count)
{
    EmptyRows();
    try {
        for (int row = 0; row < count; ++row) {
            auto* item = new QTreeWidgetItem;
            // The item must be in the tree first, because ShowRow looks it up by its row number.
            addTopLevelItem(item);
            ShowRow(row);
        }
    } catch (CSDException* caught) {
        LogSDException(TakeException(caught).release(), kSource, __LINE__, true);
        EmptyRows();
    } catch (CException* caught) {
        LogMFCException(TakeException(caught).release(), kSource, __LINE__);
        EmptyRows();
    } catch (...) {
        LogUnknownException(kSource, __LINE__);
        EmptyRows();
    }
    // Also reached after a failure, so the header box matches the emptied list.
    RedrawList();
}

void CContentSelectionListCtrl::ShowRow(int row)
{
    QTreeWidgetItem* item = topLevelItem(row);
    if (item == nullptr || !m_pSource)
        return;
    // Column 0: the check follows the selection (a row that cannot be
    // ticked shows ticked).
    const bool checkable = m_pSource->IsCheckable(row);
    const int32_t id = m_pSource->GetItemId(row);
    CCheckboxSelectionListCtrlEx::SelectItem(row, !checkable || IsIdSelected(id));
    item->setData(0, Qt::UserRole, static_cast<qlonglong>(m_pSource->HasItemData() ? m_pSource->GetItemData(row) : id));
    for (int column = 1; column < columnCount(); ++column)
        item->setText(column, ToQString(m_pSource->GetText(row, column)));
    const int image = m_pSource->GetImage(row);
    const std::vector<QPixmap>& images = GetImageList();
    // The default acts as a lower bound: with default 2, image 1 shows 2 and image 5 shows 5. If
    // both are -1 the row gets no icon.
    const int shown = image >= 0 && image >= m_nDefaultImage ? image : m_nDefaultImage;
    if (columnCount() > 1 && shown >= 0 && size_t(shown) < images.size())
        item->setIcon(1, QIcon(images[size_t(shown)]));
}

// Changes the set and redraws, without the change notification that a click on the header sends.
void CContentSelectionListCtrl::CheckAll(bool state)
{
    if (m_pSelection != nullptr) {
        if (state)
            m_pSelection->SelectAll();
        else
            m_pSelection->Clear();
    }
    RedrawList();
}

int CContentSelectionListCtrl::GetHeaderCheckboxState()
{
    SDLOG_DEBUG("int CContentSelectionListCtrl::GetHeaderCheckboxState()");
    if (m_pSelection == nullptr)
        return kHeaderSomeSelected;
    const size_t rows = size_t(GetItemCount());
    const bool all = m_pSelection->GetAllFlag();
    const size_t excluded = m_pSelection->GetExcluded().size();
    const size_t included = m_pSelection->GetIncluded().size();
    // Only set sizes are compared with the row count, so the set should hold just ids of listed
    // rows. With 10 rows, the all flag and 3 excluded give "some"; no flag and 10 included give
    // "all". An empty list passes both tests when the flag is set, and this one, coming first,
    // makes it "none".
    if ((all && excluded == rows) || (!all && included == 0))
        return kHeaderNoneSelected;
    if ((all && excluded == 0) || (!all && included == rows))
        return kHeaderAllSelected;
    return kHeaderSomeSelected;
}

// Appends to ids without clearing it. Rows that cannot be ticked are left out although they show a
// tick, and an exception from the source reaches the caller.
void CContentSelectionListCtrl::GetCheckedItemIds(std::vector<int32_t>& ids)
{
    if (m_pSelection == nullptr || GetHeaderCheckboxState() == kHeaderNoneSelected || !m_pSource)
        return;
    for (int row = 0; row < GetItemCount(); ++row) {
        const int32_t id = m_pSource->GetItemId(row);
        if (IsIdSelected(id) && m_pSource->IsCheckable(row))
            ids.push_back(id);
    }
}

void CContentSelectionListCtrl::Refresh()
{
    if (!m_pSource)
        return;
    // Asks for GetCount, not Reset, so the source must have its new content ready before it calls
    // Refresh.
    SetItemCountEx(m_pSource->GetCount());
    viewport()->repaint();
    // Posted rather than sent, so the target handles it later and not inside the source's own
    // call.
    if (CWindow* target = NotifyTarget())
        PostMessage(target, kWmContentListRefreshed, 0, 0);
}

// Concerns the highlighted rows only; the ticks and the bound set stay as they are.
void CContentSelectionListCtrl::ClearSelection()
{
    for (QTreeWidgetItem* item : selectedItems())
        item->setSelected(false);
    setCurrentItem(nullptr);
    SetCurrentRow(-1);
}

void CContentSelectionListCtrl::SelectRow(int row)
{
    QTreeWidgetItem* item = topLevelItem(row);
    if (item == nullptr)
        return;
    item->setSelected(true);
    setCurrentItem(item);
    SetCurrentRow(row);
    scrollToItem(item);
}

void CContentSelectionListCtrl::SetColumnTitle(const std::string& text, int column)
{
    SetColumnLabel(text, column);
}

void CContentSelectionListCtrl::SetColumnTitleFromResource(int stringId, int column)
{
    const std::string* text = FindStringResource(stringId);
    SetColumnLabel(text != nullptr ? *text : std::string(), column);
}

void CContentSelectionListCtrl::SetColumnWidthPercent(int column, int percent)
{
    // The result is cut to whole pixels: 25 percent of 400 gives 100, while 5 percent of 150 gives
    // 7 and leaves the column as it was.
    const int width = int(double(percent) / 100.0 * double(viewport()->width()));
    if (width > 9 && column >= 0 && column < columnCount())
        setColumnWidth(column, width);
}

CBinderDB* CContentSelectionListCtrl::GetDatabase()
{
    return GetBinderDB(IBinderDBManager::eMainInstance);
}

std::shared_ptr<ObjReg::CObjectRegistry> CContentSelectionListCtrl::GetObjectRegistry() const
{
    // The qualifier is needed: without it the method would call itself.
    return CBinderDBShell::GetObjectRegistry();
}

int CContentSelectionListCtrl::GetItemImage(int row)
{
    const int image = m_pSource ? m_pSource->GetImage(row) : -1;
    return image < 0 ? m_nDefaultImage : image;
}

bool CContentSelectionListCtrl::IsItemEnabled(int row)
{
    return m_pSource ? m_pSource->IsCheckable(row) : true;
}

void CContentSelectionListCtrl::NotifySelectionChanged(int row, bool selected)
{
    // A negative row stands for all rows.
    if (row < 0) {
        NotifyAllSelectionChanged(selected);
        return;
    }
    if (m_pSource && m_pSelection != nullptr && m_pSource->IsCheckable(row))
        m_pSelection->SetSelected(m_pSource->GetItemId(row), selected);
    // The set is changed first, because the header state is computed from it.
    UpdateHeaderState();
    CCheckboxSelectionListCtrlEx::NotifySelectionChanged(row, selected);
}

void CContentSelectionListCtrl::NotifyAllSelectionChanged(bool selected)
{
    if (m_pSelection != nullptr) {
        if (selected)
            m_pSelection->SelectAll();
        else
            m_pSelection->Clear();
    }
    UpdateHeaderState();
    // Calls the base directly; this class's own override would see the -1 and come back here
    // without end.
    CCheckboxSelectionListCtrlEx::NotifySelectionChanged(-1, selected);
}

bool CContentSelectionListCtrl::SortTextItems(int column, bool ascending, int, int)
{
    // Without a source, or with one that cannot sort, the cast gives null and false is returned.
    auto* sortable = dynamic_cast<ISortableDataSource*>(m_pSource.get());
    if (sortable == nullptr)
        return false;
    sortable->SortByColumn(column, ascending);
    // Refills in the new order through GetCount, since a Reset could reread the content. Ticks
    // follow their items because they are looked up by id.
    SetItemCountEx(m_pSource->GetCount());
    return true;
}
