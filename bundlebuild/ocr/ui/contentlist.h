// CImageSelectionListCtrl: a check-box list whose rows are not stored in
// the control: a data source (owned) gives the count, each row's text,
// identity, image and colour when the view needs them, and the check state
// lives in a check model that a subclass supplies through the four virtual
// operations below. Column 0 holds the check box, column 1 the text.
// CImageContentDataSource lists the image exhibits of the open bundle;
// COCRContentSelectionListCtrl keeps its checks in a COCRSelectionState.
//
// An application exception (CSDException*) out of the source while a row is
// shown empties the list and says so once, after the view has finished
// painting.
//
// Threads: the user-interface thread.
#pragma once

#include "bundlebuild/ocr/ui/ocrselection.h"

#include <QTreeView>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CContentSelectionModel;

// What the data source tells its list.
class IImageListSourceCallback {
public:
    virtual ~IImageListSourceCallback() = default;
    // The rows changed: the count is read again and the list repainted.
    virtual void OnDataChanged() = 0;
    virtual void ClearSelection() = 0;
    virtual void SelectItem(int index) = 0;
};

inline constexpr char kContentListExceptionText[] =
    "An exception was thrown while displaying the data. All items have been removed from the list.";
// The message the list posts its parent when the rows changed.
inline constexpr int kContentListChangedMessage = 1229;
// The longest text a row shows (the list's display buffer less its end).
inline constexpr size_t kContentListTextChars = 259;

class CImageSelectionListCtrl : public QTreeView, public IImageListSourceCallback {
public:
    class IDataSource {
    public:
        virtual ~IDataSource() = default;
        // The number of rows after reading them again.
        virtual int Refresh() = 0;
        virtual int GetCount() = 0;
        virtual std::string GetItemText(int index) = 0;
        virtual CContentId GetItemId(int index) = 0;
        // The row's image in the list's images; -1 for none.
        virtual int GetImageIndex(int) { return -1; }
        virtual bool HasItemColors() { return false; }
        // An RGB colour (0x00BBGGRR), for column 0's background and the
        // other columns' text.
        virtual uint32_t GetItemColor(int, int) { return 0; }
        COCRId GetOCRId(int index) { return COCRId(GetItemId(index)); }
    };
    class CImageContentDataSource;

    explicit CImageSelectionListCtrl(QWidget* parent = nullptr);
    ~CImageSelectionListCtrl() override;

    // The bitmap whose images the rows' image indexes name; taken at the
    // next SetDataSource (-1: none).
    void SetItemBitmap(int resourceId) { m_itemBitmap = resourceId; }
    int GetItemBitmap() const { return m_itemBitmap; }
    // Takes the source (the one before is deleted) and shows its rows.
    void SetDataSource(std::unique_ptr<IDataSource> source);
    IDataSource* GetDataSource() const { return m_source.get(); }
    // -1 without a source.
    int GetSourceItemCount() const;
    // Type 0 with an empty id without a source.
    CContentId GetItemId(int index) const;
    void SetColumnCaption(int column, const std::string& caption);
    std::string GetColumnCaption(int column) const;

    // The rows the list shows now, and what one shows.
    int GetItemCount() const;
    std::string GetItemText(int row) const;
    bool GetCheck(int row) const;
    // Records the state in the model, then shows it.
    void SetCheck(int row, bool checked);
    void CheckAll(bool checked);
    // 1 none checked, 0 all checked, 2 some.
    int GetHeaderCheckState() const;
    // The colour of a cell: the source's when it has colours, else 0.
    uint32_t GetItemColor(int row, int column) const;

    // IImageListSourceCallback
    void OnDataChanged() override;
    void ClearSelection() override;
    void SelectItem(int index) override;

protected:
    // The check model, kept by the subclass.
    virtual bool SyncItemCheck(int row) const = 0;
    virtual void SetItemChecked(int row, bool checked) = 0;
    virtual void CheckAllItems(bool checked) = 0;
    virtual bool AreNoneChecked() const = 0;
    virtual bool AreAllChecked() const = 0;

private:
    friend class CContentSelectionModel;
    // An exception out of the source: the rows go, the user is told.
    void OnSourceFailed();

    std::unique_ptr<IDataSource> m_source;
    CContentSelectionModel* m_model = nullptr;
    int m_itemBitmap = -1;
    bool m_failurePosted = false;
};

// The image exhibits of the open bundle, in the bundle's order, keyed by
// (0, GUID); every count reads the bundle again. Refresh with a sink also
// records each row's check as the exhibit's OCR flag.
class CImageSelectionListCtrl::CImageContentDataSource : public CImageSelectionListCtrl::IDataSource {
public:
    int Refresh(COCRSelectionState* sink);
    int Refresh() override { return Refresh(nullptr); }
    int GetCount() override { return Refresh(nullptr); }
    // The exhibit's name, then a blank and its title when the title
    // differs; empty outside the rows or for an exhibit no longer there.
    std::string GetItemText(int index) override;
    CContentId GetItemId(int index) override;
    int GetImageIndex(int) override { return 0; }
    // The rows of the last reading, without reading again.
    int GetItemCount() const { return int(m_items.size()); }

private:
    std::vector<COCRId> m_items;
};

// The OCR status dialog's list: the checks are the dialog's selection state.
class COCRContentSelectionListCtrl : public CImageSelectionListCtrl {
public:
    explicit COCRContentSelectionListCtrl(COCRSelectionState& state, QWidget* parent = nullptr)
        : CImageSelectionListCtrl(parent), m_state(state)
    {
    }

protected:
    bool SyncItemCheck(int row) const override;
    void SetItemChecked(int row, bool checked) override;
    void CheckAllItems(bool checked) override;
    bool AreNoneChecked() const override;
    bool AreAllChecked() const override;

private:
    COCRSelectionState& m_state;
};
