// The content selection list: the items of one content type of the open
// case with a check box per row and a three-state check box in the header,
// the checks being the members of one content type of a data group.
//
// The list keeps no rows of its own. A data source (IDataSource, one per
// content type, contentsources.h) reads the case and answers the row
// count, texts, ids, dates and the sort order; the list asks it again
// whenever the row count is set (SetDataSource, Refresh) and brings every
// row's check in line with the bound selection (a CGroupContentSet of the
// edited group, not owned). Ticking a row or the header changes that set.
//
// Ownership: the list owns its data source (replaced by SetDataSource,
// deleted with the list). Threads: the user-interface thread. Failures: a
// source's CSDException* while rows are shown is logged and the list
// emptied; from SetDataSource it reaches the caller.
#pragma once

#include "binderdb/binderdbmanager.h"
#include "bundle/bundleevents.h"
#include "widgets/checklist.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CBinderDB;
class CGroupContentSet;

namespace ObjReg {
class CObjectRegistry;
}

// What a data source asks of the list it feeds.
class IDataSourceCallback {
public:
    virtual ~IDataSourceCallback() = default;
    // Row count from the source again, repaint, and message 1229 posted to
    // the parent window.
    virtual void Refresh() = 0;
    // Deselects and unfocuses every selected row.
    virtual void ClearSelection() = 0;
    // Selects and focuses the row and scrolls it into view.
    virtual void SelectRow(int row) = 0;
    virtual void SetColumnTitle(const std::string& text, int column) = 0;
    virtual void SetColumnTitleFromResource(int stringId, int column) = 0;
    // Width percent / 100 of the client width, applied above 9 pixels.
    virtual void SetColumnWidthPercent(int column, int percent) = 0;
    // The open case database; null without one.
    virtual CBinderDB* GetDatabase() = 0;
    virtual std::shared_ptr<ObjReg::CObjectRegistry> GetObjectRegistry() const = 0;
};

class CContentSelectionListCtrl : public CCheckboxSelectionListCtrlEx,
                                  public IDataSourceCallback,
                                  public CBinderDBShell {
public:
    // Posted to the parent window by Refresh (WM_USER + 205).
    static constexpr int kWmContentListRefreshed = 0x0400 + 205;
    // The source file name of log texts and exceptions.
    static constexpr const char* kSource = "ContentSelectionListCtrl";

    class IDataSource {
    public:
        virtual ~IDataSource() = default;
        // (Re)reads the content; the number of rows.
        virtual int Reset(bool force) = 0;
        virtual int GetCount() = 0;
        virtual std::string GetText(int row, int column) = 0;
        // -1 for a row out of range.
        virtual int32_t GetItemId(int row) = 0;
        // Id -1 and an empty GUID out of range.
        virtual CContentId GetContentId(int row) = 0;
        virtual int32_t GetDataType() = 0;
        virtual int GetImage(int /*row*/) { return -1; }
        virtual bool HasItemData() { return false; }
        virtual bool IsCheckable(int /*row*/) { return true; }
        virtual intptr_t GetItemData(int /*row*/) { return 0; }
        // True when the source titled the columns itself.
        virtual bool DefineColumns() { return false; }
        // True when the source set the column widths itself.
        virtual bool SetColumnWidths() { return false; }
    };

    class ISortableDataSource : public IDataSource {
    public:
        // Year << 16 | month << 8 | day; 0 when the column has no date.
        virtual uint32_t GetDate(int row, int column) = 0;
        virtual void SortByColumn(int column, bool ascending) = 0;
    };

    // Rows are a vector of record positions, 0, 1, 2, ... after ResizeRows,
    // permuted by sorting.
    class IVectorSortableDataSource : public ISortableDataSource {
    public:
        explicit IVectorSortableDataSource(IDataSourceCallback* callback) : m_pCallback(callback) {}
        // "%b %d, %Y" of the packed date (time 0:00); empty when it is not
        // a valid date.
        virtual std::string FormatDate(int row, int column);
        virtual void RebuildRows() { ResizeRows(GetCount()); }
        virtual void ResizeRows(int count);

        int GetSortColumn() const { return m_nSortColumn; }
        bool IsAscending() const { return m_bAscending; }
        const std::vector<int>& Rows() const { return m_rows; }

    protected:
        // A stable sort of the rows by the key of each record position.
        template <class Key>
        void SortRows(const std::vector<Key>& keyOfPosition, bool ascending);

        IDataSourceCallback* m_pCallback;
        int m_nSortColumn = 1;
        bool m_bAscending = true;
        std::vector<int> m_rows;
    };

    class CTranscriptDataSource;
    class CDocumentDataSource;
    class CResearchDataSource;
    class CPleadingDataSource;
    class CKeyFactDataSource;
    class CCharacterDataSource;
    class COutlineDataSource;

    // columns: the number of list columns (column 0 is the check column).
    CContentSelectionListCtrl(std::shared_ptr<ObjReg::CObjectRegistry> registry, int columns,
                              QWidget* parent = nullptr);
    ~CContentSelectionListCtrl() override;

    // Takes the source (the previous one is deleted); the row count is the
    // source's Reset(reset), 0 without a source. Throws what Reset throws.
    void SetDataSource(IDataSource* source, bool reset);
    IDataSource* GetDataSource() const { return m_pSource.get(); }
    // The members of this content type in the edited group; null: nothing
    // counts as selected.
    void SetSelection(CGroupContentSet* selection);
    CGroupContentSet* GetSelection() const { return m_pSelection; }
    // The bitmap resource of the row images, loaded by SetDataSource.
    void SetImageBitmap(int bitmapId) { m_nImageBitmap = bitmapId; }
    void SetDefaultImage(int image) { m_nDefaultImage = image; }

    // Columns anew: the count, the default titles and width ratios.
    void SetColumnLayout(int columns);
    // The checks from the selection again, then a repaint.
    void RedrawList() override;

    // Selects everything through the all flag, or nothing.
    void CheckAll(bool state);
    int GetHeaderCheckboxState() override;
    // The ids of the selected, checkable rows, in row order.
    void GetCheckedItemIds(std::vector<int32_t>& ids);
    // The rows with their checks from the source and the selection.
    void SetItemCountEx(int count);
    int32_t GetRowItemId(int row);

    // IDataSourceCallback
    void Refresh() override;
    void ClearSelection() override;
    void SelectRow(int row) override;
    void SetColumnTitle(const std::string& text, int column) override;
    void SetColumnTitleFromResource(int stringId, int column) override;
    void SetColumnWidthPercent(int column, int percent) override;
    CBinderDB* GetDatabase() override;
    std::shared_ptr<ObjReg::CObjectRegistry> GetObjectRegistry() const override;

    // The list's hooks.
    int GetItemImage(int row) override;
    bool IsItemEnabled(int row) override;
    void NotifySelectionChanged(int row, bool selected) override;
    void NotifyAllSelectionChanged(bool selected) override;
    bool SortTextItems(int column, bool ascending, int low, int high) override;

private:
    // The check of a row from the selection, and its texts.
    void ShowRow(int row);
    bool IsIdSelected(int32_t id) const;
    // No rows and no row states (a source that failed while shown).
    void EmptyRows();

    std::unique_ptr<IDataSource> m_pSource;
    CGroupContentSet* m_pSelection = nullptr;
    int m_nImageBitmap = -1;
    int m_nDefaultImage = -1;
    bool m_bImagesLoaded = false;
};

template <class Key>
void CContentSelectionListCtrl::IVectorSortableDataSource::SortRows(const std::vector<Key>& keyOfPosition,
                                                                   bool ascending)
{
    auto less = [&](int a, int b) {
        return ascending ? keyOfPosition[size_t(a)] < keyOfPosition[size_t(b)]
                         : keyOfPosition[size_t(b)] < keyOfPosition[size_t(a)];
    };
    std::stable_sort(m_rows.begin(), m_rows.end(), less);
}
